// The first dab of a stroke after a load and after an Undo, in the real
// window offscreen on a 6000 x 4000 picture, against a later dab of a
// stroke at the same settings (3 cells of 8 pixels) and the same place,
// with warm caches and with caches as cold as a load leaves them.
// Each iteration times one mouse move alone; what leads up to it (the load,
// the Undo, the press, the repaint they ask for) is not timed. compare.py
// divides them. The counter "faults" is the page faults of the process in
// the timed move, on average: the pages of memory the dab was the first to
// write.
#include "bench/BenchWindow.h"

#include <cstdint>
#include <vector>

#include <sys/resource.h>

using namespace bench;

namespace {

// The timed move: 8 pixels along from the press, as in a stroke.
constexpr QPoint Press{100, 500};
constexpr QPoint Dab{108, 500};

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Times the move of a stroke that Preparation has set up the picture for.
template <typename Prepare> void TimeOneDab(benchmark::State& State, TForm1& Form, Prepare Preparation) {
    QWidget* image = Form.Image1;
    long faults = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Preparation();
        QCoreApplication::processEvents();
        Send(image, QEvent::MouseButtonPress, Press, Qt::LeftButton, Qt::LeftButton);
        const long before = PageFaults();
        State.ResumeTiming();
        Send(image, QEvent::MouseMove, Dab, Qt::NoButton, Qt::LeftButton);
        State.PauseTiming();
        faults += PageFaults() - before;
        Send(image, QEvent::MouseButtonRelease, Dab, Qt::LeftButton, Qt::NoButton);
        TBitmap painted = Form.Image1->Bitmap();
        if (GetPixel32(painted, 96, 496) != GetPixel32(painted, 103, 503))
            State.SkipWithError("the dab painted nothing");
        State.ResumeTiming();
    }
    State.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The working picture as a load leaves it: a new copy of the picture just
// decoded, sharing its pixels.
void BM_FirstDabAfterLoad(benchmark::State& State) {
    auto form = OpenWindow(State);
    TimeOneDab(State, *form, [&] { TForm1Probe::LoadPicture(*form, Photo()); });
}

// The working picture as Undo leaves it after a stroke: the picture as
// loaded again, sharing its pixels.
void BM_FirstDabAfterUndo(benchmark::State& State) {
    auto form = OpenWindow(State);
    TimeOneDab(State, *form, [&] {
        TForm1Probe::Doc(*form).Dab(300, 700, 3, 8, TRect{0, 0, PictureWidth, PictureHeight});
        form->SpeedButton4->setEnabled(true);
        form->SpeedButton4->click();
    });
}

// The first dab of a later stroke at the same place: a stroke before it,
// through the window, has already given the working picture the rows it
// writes.
void StrokeBefore(TForm1& Form) {
    QWidget* image = Form.Image1;
    Send(image, QEvent::MouseButtonPress, Press, Qt::LeftButton, Qt::LeftButton);
    Send(image, QEvent::MouseMove, Dab, Qt::NoButton, Qt::LeftButton);
    Send(image, QEvent::MouseButtonRelease, Dab, Qt::LeftButton, Qt::NoButton);
}

void BM_LaterDab(benchmark::State& State) {
    auto form = OpenWindow(State);
    TimeOneDab(State, *form, [&] { StrokeBefore(*form); });
}

// The same later dab after as much memory as a load writes (the decoded
// picture and the working picture's buffer, 2 x 96 MB) has passed through
// the caches: what the first dab after a load meets besides any copying.
void BM_LaterDabColdCaches(benchmark::State& State) {
    auto form = OpenWindow(State);
    std::vector<std::uint8_t> other(std::size_t{2} * PictureWidth * PictureHeight * 4);
    TimeOneDab(State, *form, [&] {
        StrokeBefore(*form);
        for (std::size_t k = 0; k < other.size(); k += 64)
            other[k] = static_cast<std::uint8_t>(other[k] + 1);
        benchmark::DoNotOptimize(other.data());
    });
}

} // namespace

// A load decodes the whole picture: few iterations, each timing one move.
BENCHMARK(BM_FirstDabAfterLoad)->Iterations(10)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstDabAfterUndo)->Iterations(10)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterDab)->Iterations(10)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterDabColdCaches)->Iterations(10)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return bench::Main(argc, argv);
}
