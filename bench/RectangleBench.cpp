// The release of a Shift+drag over the whole 6000 x 4000 picture in the real
// window, offscreen, seen through a 1920 x 1080 view: the cells painted as
// one stroke and the view repainted, timed from the release to its end;
// against the document's own rectangle operation, on a document of the
// window's kind (with a stroke history) holding the same picture, with the
// same average fill. compare.py divides them.
#include "bench/BenchWindow.h"

#include "graphics/PictureFormats.h"

using namespace bench;

namespace {

constexpr int Cell = 8;

void SendShifted(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)), Button, Held, Qt::ShiftModifier);
    QCoreApplication::sendEvent(Target, &event);
}

// The drag from the top left corner to the bottom right one is held, its
// outline shown, before the clock runs; the release is timed.
void BM_RectangleRelease(benchmark::State& State) {
    auto form = OpenWindow(State);
    QWidget* image = form->Image1;
    const QPoint last(PictureWidth - 1, PictureHeight - 1);
    for (auto _ : State) {
        State.PauseTiming();
        SendShifted(image, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
        SendShifted(image, QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
        State.ResumeTiming();
        Send(image, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    }
    TBitmap painted = form->Image1->Bitmap();
    if (GetPixel32(painted, 0, 0) != GetPixel32(painted, Cell - 1, Cell - 1) ||
        GetPixel32(painted, PictureWidth - Cell, PictureHeight - Cell) != GetPixel32(painted, last.x(), last.y()))
        State.SkipWithError("the release did not paint the whole picture");
}

void BM_DocumentPaintRect(benchmark::State& State) {
    TBitmap picture;
    LoadPictureFile(Photo(), picture);
    Document document;
    document.Load(picture, "photo.bmp");
    for (auto _ : State)
        document.PaintRect(0, 0, PictureWidth, PictureHeight, Cell);
}

} // namespace

BENCHMARK(BM_RectangleRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentPaintRect)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::Main(argc, argv);
}
