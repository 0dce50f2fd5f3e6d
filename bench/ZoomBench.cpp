// The zoomed view in the real window, offscreen: a 6000 x 4000 picture seen
// through a 1920 x 1080 view. At 1/4 the whole picture (1500 x 1000) is in
// view. The first repaint after the zoom changed to 1/4 works out the
// averages of every screen pixel; later repaints draw the scaled copy; a
// stroke frame at 1/4 paints one dab and works out again the screen pixels
// that show it. Each is set beside the same operation at 100 %.
#include "BenchWindow.h"

#include <ViewScale.h>

using namespace bench;

namespace {

constexpr int QuarterStep = 3;
static_assert(ZoomSteps[QuarterStep].Num == 1 && ZoomSteps[QuarterStep].Den == 4);

// The whole view painted again at 100 %, with nothing changed.
void BM_ZoomRepaintAtActualSize(benchmark::State& state) {
    auto form = OpenWindow(state);
    for (auto _ : state)
        form->Image1->repaint();
}

// The first repaint at 1/4, right after the zoom changed to it (the change
// itself, which only resizes the control, is not timed).
void BM_ZoomFirstRepaintAtQuarter(benchmark::State& state) {
    auto form = OpenWindow(state);
    TImage* image = form->Image1;
    for (auto _ : state) {
        state.PauseTiming();
        image->SetZoomStep(ActualSizeStep);
        image->SetZoomStep(QuarterStep);
        state.ResumeTiming();
        image->repaint();
    }
    if (image->size() != QSize(1500, 1000))
        state.SkipWithError("the picture is not shown at 1/4");
}

void BM_ZoomLaterRepaintAtQuarter(benchmark::State& state) {
    auto form = OpenWindow(state);
    form->Image1->SetZoomStep(QuarterStep);
    form->Image1->repaint();
    for (auto _ : state)
        form->Image1->repaint();
}

// A left-button stroke over picture points 100 to 1820 of row 500, 8 picture
// pixels a move, one move per frame, with the cell outline: at 1/4 the
// pointer moves 2 screen pixels a frame over the same picture points.
void StrokeFrames(benchmark::State& state, int step) {
    auto form = OpenWindow(state);
    TImage* image = form->Image1;
    image->SetZoomStep(step);
    image->repaint();
    const ViewScale scale = image->Scale();
    auto view = [scale](int p) { return p * scale.Num / scale.Den; };
    Send(image, QEvent::MouseButtonPress, {view(100), view(500)}, Qt::LeftButton, Qt::LeftButton);
    Send(image, QEvent::MouseMove, {view(100), view(500)}, Qt::NoButton, Qt::LeftButton);
    int x = 100, dx = 8;
    for (auto _ : state) {
        x += dx;
        if (x < 100 || x > 1820)
            dx = -dx;
        Send(image, QEvent::MouseMove, {view(x), view(500)}, Qt::NoButton, Qt::LeftButton);
    }
    Send(image, QEvent::MouseButtonRelease, {view(x), view(500)}, Qt::LeftButton, Qt::NoButton);
    TBitmap& painted = image->Bitmap();
    if (GetPixel32(painted, 96, 496) != GetPixel32(painted, 103, 503))
        state.SkipWithError("the stroke painted nothing");
}

void BM_ZoomStrokeFrameAtActualSize(benchmark::State& state) {
    StrokeFrames(state, ActualSizeStep);
}

void BM_ZoomStrokeFrameAtQuarter(benchmark::State& state) {
    StrokeFrames(state, QuarterStep);
}

} // namespace

BENCHMARK(BM_ZoomRepaintAtActualSize);
BENCHMARK(BM_ZoomFirstRepaintAtQuarter);
BENCHMARK(BM_ZoomLaterRepaintAtQuarter);
BENCHMARK(BM_ZoomStrokeFrameAtActualSize);
BENCHMARK(BM_ZoomStrokeFrameAtQuarter);

int main(int argc, char** argv) {
    return bench::Main(argc, argv);
}
