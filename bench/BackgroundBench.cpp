// The window's work in the background, in the real window offscreen with a
// 6000 x 4000 picture of noise: the longest stall of the event loop (how late
// a repeating timer fires) while the picture is saved as PNG and while it is
// copied with Ctrl+C, against the same measure while the window is idle; and
// Ctrl+C until the clipboard holds the PNG against a level-7 PNG save of the
// same picture. The stalls are the iterations' times (manual time). Each
// benchmark needs processors of its own (the window's thread and the
// workers') and reports n/a where the process may use fewer.
#include "bench/BenchWindow.h"

#include "files/Processors.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace bench;

namespace {

// The timer whose lateness is measured fires this often.
constexpr int TickMilliseconds = 5;
// An idle window is watched this long.
constexpr int IdleMilliseconds = 2000;

bool Needs(benchmark::State& State, int Processors) {
    if (UsableProcessors() >= Processors)
        return true;
    State.SkipWithError(
        ("n/a: needs " + std::to_string(Processors) + " processors, may use " + std::to_string(UsableProcessors()))
            .c_str());
    return false;
}

// Runs the event loop until Done says so, a repeating timer measuring the
// longest gap between its firings beyond its interval; that stall, in
// seconds.
double LongestStall(const std::function<bool()>& Done) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TickMilliseconds);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last - qint64{TickMilliseconds} * 1000000);
        last = now;
        if (Done())
            loop.quit();
    });
    clock.start();
    tick.start();
    loop.exec();
    return static_cast<double>(std::max<qint64>(longest, 0)) * 1e-9;
}

void PressCtrlC(TForm1& Form) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(&Form, &press);
}

// The Save dialog confirmed at once, for the PNG type and Target.
void AnswerSaveDialog(const std::string& Target) {
    TSavePictureDialog::ExecuteSeam = [Target](TSavePictureDialog& Dialog) {
        Dialog.FileName = QString::fromStdString(Target);
        Dialog.FilterIndex = 3;
        return true;
    };
}

void BM_StallWhileIdle(benchmark::State& State) {
    auto form = OpenWindow(State);
    for (auto _ : State) {
        QElapsedTimer since;
        since.start();
        State.SetIterationTime(LongestStall([&] { return since.elapsed() >= IdleMilliseconds; }));
    }
}

// From the Save button to the file written.
void BM_StallWhileSavingPng(benchmark::State& State) {
    if (!Needs(State, 2))
        return;
    auto form = OpenWindow(State);
    const std::string target = (folder / "saved.png").string();
    AnswerSaveDialog(target);
    for (auto _ : State) {
        std::filesystem::remove(target);
        form->SpeedButton2->click();
        State.SetIterationTime(LongestStall([&] { return !TForm1Probe::WorkLeft(*form); }));
    }
    TSavePictureDialog::ExecuteSeam = nullptr;
}

// From Ctrl+C to the clipboard holding the copy.
void BM_StallWhileCopying(benchmark::State& State) {
    if (!Needs(State, 2))
        return;
    auto form = OpenWindow(State);
    for (auto _ : State) {
        QGuiApplication::clipboard()->clear();
        PressCtrlC(*form);
        State.SetIterationTime(LongestStall([&] { return !TForm1Probe::WorkLeft(*form); }));
    }
}

// Ctrl+C until the clipboard holds the PNG, as another program would see it.
void BM_CopyUntilOnClipboard(benchmark::State& State) {
    if (!Needs(State, 4))
        return;
    auto form = OpenWindow(State);
    for (auto _ : State) {
        State.PauseTiming();
        QGuiApplication::clipboard()->clear();
        State.ResumeTiming();
        QEventLoop loop;
        const QMetaObject::Connection changed =
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                if (data != nullptr && data->hasFormat("image/png"))
                    loop.quit();
            });
        PressCtrlC(*form);
        loop.exec();
        QObject::disconnect(changed);
    }
}

// The same picture saved as PNG at level 7, the file written.
void BM_SavePngLevel7(benchmark::State& State) {
    auto form = OpenWindow(State);
    const TBitmap picture = TForm1Probe::Doc(*form).Snapshot();
    const std::string target = (folder / "level7.png").string();
    for (auto _ : State)
        SavePictureFile(picture, target, SaveType::Png, 80);
}

} // namespace

BENCHMARK(BM_StallWhileIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_StallWhileSavingPng)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_StallWhileCopying)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_CopyUntilOnClipboard)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SavePngLevel7)->Unit(benchmark::kMillisecond)->Iterations(1);

// The processors go to standard error and into the report's context, so
// that the JSON on standard output stays whole.
int main(int argc, char** argv) {
    std::fprintf(stderr, "processors this process may use: %d\n", UsableProcessors());
    benchmark::AddCustomContext("processors", std::to_string(UsableProcessors()));
    return bench::Main(argc, argv);
}
