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
    int X = 100;
    int Step = 8;
    int Next() {
        const int at = X;
        X += Step;
        if (X < 100 || X > ViewWidth - 100)
            Step = -Step;
        return at;
    }
};

// A left-button stroke across the view at the default brush (3 cells of 8
// pixels), one move per frame, with the cell outline shown or not.
void StrokeFrames(benchmark::State& State, bool Outline) {
    auto form = OpenWindow(State);
    TForm1Probe::ShowCells(*form, Outline);
    QWidget* image = form->Image1;
    Send(image, QEvent::MouseButtonPress, {100, 500}, Qt::LeftButton, Qt::LeftButton);
    // The first dab gives the working picture the rows of the stroke; frames
    // come after it.
    Send(image, QEvent::MouseMove, {100, 500}, Qt::NoButton, Qt::LeftButton);
    Sweep sweep;
    for (auto _ : State)
        Send(image, QEvent::MouseMove, {sweep.Next(), 500}, Qt::NoButton, Qt::LeftButton);
    Send(image, QEvent::MouseButtonRelease, {sweep.X, 500}, Qt::LeftButton, Qt::NoButton);
    // The cell from (96, 496) lies under the first dab: it must be one colour.
    TBitmap painted = form->Image1->Bitmap();
    if (GetPixel32(painted, 96, 496) != GetPixel32(painted, 103, 503))
        State.SkipWithError("the stroke painted nothing");
}

void BM_StrokeFrame(benchmark::State& State) {
    StrokeFrames(State, true);
}

void BM_StrokeFrameNoOutline(benchmark::State& State) {
    StrokeFrames(State, false);
}

// The pointer moving over the picture without a button, 8 pixels a move: the
// outline moves with every move and is painted at once.
void HoverMoves(benchmark::State& State, bool Outline) {
    auto form = OpenWindow(State);
    TForm1Probe::ShowCells(*form, Outline);
    QWidget* image = form->Image1;
    Sweep sweep;
    for (auto _ : State)
        Send(image, QEvent::MouseMove, {sweep.Next(), 500}, Qt::NoButton, Qt::NoButton);
    if (form->Image1->CellOutlineForTests().isEmpty() == Outline)
        State.SkipWithError("the outline is not as asked");
}

void BM_HoverMove(benchmark::State& State) {
    HoverMoves(State, true);
}

void BM_HoverMoveNoOutline(benchmark::State& State) {
    HoverMoves(State, false);
}

// The least any paint on the control costs: one pixel of it repainted at
// once, with nothing changed. The moves of the outline pay it at least once.
void BM_RepaintOnePixel(benchmark::State& State) {
    auto form = OpenWindow(State);
    for (auto _ : State)
        form->Image1->repaint(QRect(500, 500, 1, 1));
}

// The whole view of the working picture painted again, with nothing changed,
// with the pointer away or over the picture (the outline shown).
void ViewRepaints(benchmark::State& State, bool PointerOver) {
    auto form = OpenWindow(State);
    // The picture shown is the working copy, as during a stroke.
    TImage* image = form->Image1;
    TForm1Probe::Doc(*form).Dab(100, 500, 3, 8, TRect{0, 0, image->width(), image->height()});
    if (PointerOver)
        Send(image, QEvent::MouseMove, {960, 540}, Qt::NoButton, Qt::NoButton);
    for (auto _ : State)
        form->Image1->repaint();
    if (form->Image1->CellOutlineForTests().isEmpty() == PointerOver)
        State.SkipWithError("the outline is not as asked");
}

void BM_ViewRepaint(benchmark::State& State) {
    ViewRepaints(State, false);
}

void BM_ViewRepaintWithOutline(benchmark::State& State) {
    ViewRepaints(State, true);
}

// A dab (which repaints its own rectangle) followed by a repaint of the
// whole view: what a frame would cost if the window painted everything.
void BM_DabAndViewRepaint(benchmark::State& State) {
    auto form = OpenWindow(State);
    TImage* image = form->Image1;
    const TRect client{0, 0, image->width(), image->height()};
    // The first dab gives the working picture the rows it paints; frames come
    // after it.
    Document& document = TForm1Probe::Doc(*form);
    document.Dab(100, 500, 3, 8, client);
    Sweep sweep;
    for (auto _ : State) {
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
