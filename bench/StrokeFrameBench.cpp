// One frame of a stroke in the real window, offscreen: a mouse move over a
// 6000 x 4000 picture seen through a 1920 x 1080 view, which paints one dab
// and shows it with the cell outline, against a repaint of the whole view
// alone and against the same frame with the outline off; a dab with a
// repaint of the whole view against the whole view alone; and a move without
// a stroke, which moves only the outline, against the same move with the
// outline off and against the least a repaint of the control costs.
// compare.py divides them.
#include "bench/BenchWindow.h"

using namespace bench;

namespace {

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

// A left-button stroke across the view at the default brush (3 cells of 8
// pixels), one move per frame, with the cell outline shown or not.
void StrokeFrames(benchmark::State& state, bool outline) {
    auto form = OpenWindow(state);
    TForm1Probe::ShowCells(*form, outline);
    QWidget* image = form->Image1;
    Send(image, QEvent::MouseButtonPress, {100, 500}, Qt::LeftButton, Qt::LeftButton);
    // The first dab gives the working picture the rows of the stroke; frames
    // come after it.
    Send(image, QEvent::MouseMove, {100, 500}, Qt::NoButton, Qt::LeftButton);
    Sweep sweep;
    for (auto _ : state)
        Send(image, QEvent::MouseMove, {sweep.Next(), 500}, Qt::NoButton, Qt::LeftButton);
    Send(image, QEvent::MouseButtonRelease, {sweep.x, 500}, Qt::LeftButton, Qt::NoButton);
    // The cell from (96, 496) lies under the first dab: it must be one colour.
    TBitmap painted = form->Image1->Bitmap();
    if (GetPixel32(painted, 96, 496) != GetPixel32(painted, 103, 503))
        state.SkipWithError("the stroke painted nothing");
}

void BM_StrokeFrame(benchmark::State& state) {
    StrokeFrames(state, true);
}

void BM_StrokeFrameNoOutline(benchmark::State& state) {
    StrokeFrames(state, false);
}

// The pointer moving over the picture without a button, 8 pixels a move: the
// outline moves with every move and is painted at once.
void HoverMoves(benchmark::State& state, bool outline) {
    auto form = OpenWindow(state);
    TForm1Probe::ShowCells(*form, outline);
    QWidget* image = form->Image1;
    Sweep sweep;
    for (auto _ : state)
        Send(image, QEvent::MouseMove, {sweep.Next(), 500}, Qt::NoButton, Qt::NoButton);
    if (form->Image1->CellOutlineForTests().isEmpty() == outline)
        state.SkipWithError("the outline is not as asked");
}

void BM_HoverMove(benchmark::State& state) {
    HoverMoves(state, true);
}

void BM_HoverMoveNoOutline(benchmark::State& state) {
    HoverMoves(state, false);
}

// The least any paint on the control costs: one pixel of it repainted at
// once, with nothing changed. The moves of the outline pay it at least once.
void BM_RepaintOnePixel(benchmark::State& state) {
    auto form = OpenWindow(state);
    for (auto _ : state)
        form->Image1->repaint(QRect(500, 500, 1, 1));
}

// The whole view of the working picture painted again, with nothing changed,
// with the pointer away or over the picture (the outline shown).
void ViewRepaints(benchmark::State& state, bool pointerOver) {
    auto form = OpenWindow(state);
    // The picture shown is the working copy, as during a stroke.
    TImage* image = form->Image1;
    TForm1Probe::Doc(*form).Dab(100, 500, 3, 8, TRect{0, 0, image->width(), image->height()});
    if (pointerOver)
        Send(image, QEvent::MouseMove, {960, 540}, Qt::NoButton, Qt::NoButton);
    for (auto _ : state)
        form->Image1->repaint();
    if (form->Image1->CellOutlineForTests().isEmpty() == pointerOver)
        state.SkipWithError("the outline is not as asked");
}

void BM_ViewRepaint(benchmark::State& state) {
    ViewRepaints(state, false);
}

void BM_ViewRepaintWithOutline(benchmark::State& state) {
    ViewRepaints(state, true);
}

// A dab (which repaints its own rectangle) followed by a repaint of the
// whole view: what a frame would cost if the window painted everything.
void BM_DabAndViewRepaint(benchmark::State& state) {
    auto form = OpenWindow(state);
    TImage* image = form->Image1;
    const TRect client{0, 0, image->width(), image->height()};
    // The first dab gives the working picture the rows it paints; frames come
    // after it.
    Document& document = TForm1Probe::Doc(*form);
    document.Dab(100, 500, 3, 8, client);
    Sweep sweep;
    for (auto _ : state) {
        document.Dab(sweep.Next(), 500, 3, 8, client);
        image->repaint();
    }
}

} // namespace

BENCHMARK(BM_StrokeFrame);
BENCHMARK(BM_StrokeFrameNoOutline);
BENCHMARK(BM_HoverMove);
BENCHMARK(BM_HoverMoveNoOutline);
BENCHMARK(BM_RepaintOnePixel);
BENCHMARK(BM_DabAndViewRepaint);
BENCHMARK(BM_ViewRepaint);
BENCHMARK(BM_ViewRepaintWithOutline);

int main(int argc, char** argv) {
    return bench::Main(argc, argv);
}
