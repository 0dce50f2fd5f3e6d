// One frame of a stroke in the real window, offscreen: a mouse move over a
// 6000 x 4000 picture seen through a 1920 x 1080 view, which paints one dab
// and shows it, against a repaint of the whole view alone; and a dab with a
// repaint of the whole view against the same. compare.py divides them.
#include "NoisePicture.h"
#include "Unit1.h"

#include <PictureSaving.h>
#include <TApplication.h>

#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QScrollBar>

#include <cstdint>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;
constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;

TApplication* application = nullptr;
std::filesystem::path folder;

// A picture of noise, written once as a BMP for the window to open.
std::string WritePhoto() {
    const TBitmap picture = NoisePicture(PictureWidth, PictureHeight);
    const std::string name = (folder / "photo.bmp").string();
    SavePictureFile(picture, name, SaveType::Bmp, 80);
    return name;
}

// The window with the picture open, its scroll box showing a view of
// exactly ViewWidth x ViewHeight from the picture's top left corner; the
// benchmark is marked failed when the view cannot have that size.
std::unique_ptr<TForm1> OpenWindow(benchmark::State& state) {
    static const std::string photo = WritePhoto();
    application->SetArguments({application->ExeName(), photo});
    auto form = std::make_unique<TForm1>(*application);
    form->show();
    // The scroll bars come and go with the size: adjust until the view fits.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QSize view = form->ScrollBox1->viewport()->size();
        form->resize(form->width() + ViewWidth - view.width(), form->height() + ViewHeight - view.height());
        QCoreApplication::processEvents();
    }
    form->ScrollBox1->horizontalScrollBar()->setValue(0);
    form->ScrollBox1->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    if (form->ScrollBox1->viewport()->size() != QSize(ViewWidth, ViewHeight))
        state.SkipWithError(("the view is " + std::to_string(form->ScrollBox1->viewport()->width()) + " x " +
                             std::to_string(form->ScrollBox1->viewport()->height()))
                                .c_str());
    return form;
}

// The dab positions of a stroke across the view, eight pixels apart, back
// and forth.
struct Sweep {
    int x = 100;
    int step = 8;
    int Next() {
        const int at = x;
        x += step;
        if (x < 100 || x > ViewWidth - 100)
            step = -step;
        return at;
    }
};

void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A left-button stroke across the view at the default brush (3 cells of 8
// pixels), one move per frame.
void BM_StrokeFrame(benchmark::State& state) {
    auto form = OpenWindow(state);
    QWidget* image = form->Image1;
    Send(image, QEvent::MouseButtonPress, {100, 500}, Qt::LeftButton, Qt::LeftButton);
    // The first dab pays for the copy of the picture; frames come after it.
    Send(image, QEvent::MouseMove, {100, 500}, Qt::NoButton, Qt::LeftButton);
    Sweep sweep;
    for (auto _ : state)
        Send(image, QEvent::MouseMove, {sweep.Next(), 500}, Qt::NoButton, Qt::LeftButton);
    Send(image, QEvent::MouseButtonRelease, {sweep.x, 500}, Qt::LeftButton, Qt::NoButton);
    // The cell from (96, 496) lies under the first dab: it must be one colour.
    TBitmap& painted = form->Image1->Bitmap();
    if (GetPixel32(painted, 96, 496) != GetPixel32(painted, 103, 503))
        state.SkipWithError("the stroke painted nothing");
}

// The whole view of the working picture painted again, with nothing changed.
void BM_ViewRepaint(benchmark::State& state) {
    auto form = OpenWindow(state);
    // The picture shown is the working copy, as during a stroke.
    TImage* image = form->Image1;
    PaintMosaicCells(image->Bitmap(), TRect{0, 0, image->width(), image->height()}, 100, 500, 3, 8);
    for (auto _ : state)
        form->Image1->repaint();
}

// A dab followed by a repaint of the whole view rather than of the dab's
// rectangle: what a frame would cost if the window painted everything.
void BM_DabAndViewRepaint(benchmark::State& state) {
    auto form = OpenWindow(state);
    TImage* image = form->Image1;
    const TRect client{0, 0, image->width(), image->height()};
    // The first dab pays for the copy of the picture; frames come after it.
    PaintMosaicCells(image->Bitmap(), client, 100, 500, 3, 8);
    Sweep sweep;
    for (auto _ : state) {
        PaintMosaicCells(image->Bitmap(), client, sweep.Next(), 500, 3, 8);
        image->repaint();
    }
}

} // namespace

BENCHMARK(BM_StrokeFrame);
BENCHMARK(BM_DabAndViewRepaint);
BENCHMARK(BM_ViewRepaint);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    folder = std::filesystem::temp_directory_path() / ("quilto-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TApplication app(argc, argv);
    app.Title = "Quilto v2.0";
    // The window keeps its settings beside this name, in the scratch folder.
    app.SetExeName((folder / "quilto").string());
    application = &app;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
