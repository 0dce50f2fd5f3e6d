// The zoomed view in the real window, offscreen: a 6000 x 4000 picture seen
// through a 1920 x 1080 view. At 1/4 the whole picture (1500 x 1000) is in
// view. At 1/4 the view draws the picture at 1/4 that it keeps beside the
// picture, at every repaint; a stroke frame at 1/4 paints one dab and works
// out again the block sums and screen pixels that show it. Each is set beside
// the same operation at 100 %. The block sums and the picture at 1/4 are
// worked out at each load: their work is set beside the whole load of a
// photo-like JPEG and PNG.
#include "bench/BenchWindow.h"

#include "widgets/BlockSums.h"
#include "widgets/ViewScale.h"

using namespace bench;

namespace {

constexpr int QuarterStep = 3;
static_assert(ZoomSteps[QuarterStep].Num == 1 && ZoomSteps[QuarterStep].Den == 4);
static_assert(ZoomSteps[QuarterStep - 1].Num == 1 && ZoomSteps[QuarterStep - 1].Den == 6);

// The whole view painted again at 100 %, with nothing changed.
void BM_ZoomRepaintAtActualSize(benchmark::State& State) {
    auto form = OpenWindow(State);
    for (auto _ : State)
        form->Image1->repaint();
}

// A zoom change as the window makes it for a zoom key (the step, the scroll
// bars' values, the note over the view), followed by what the event loop
// delivers before it paints: the scroll area shows or hides its scroll bars
// in a queued call and lays out its view, while the repaint waits in a
// request of low priority. So the first paint after a change sees the scroll
// bars as they will stay, and is what the timed repaint measures.
void ZoomAsTheWindowDoes(TForm1& Form, int Step) {
    TForm1Probe::Zoom(Form, Step);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The first repaint after a change from one step to another (the change
// itself, made after a repaint at the first step, is not timed).
void FirstRepaintAfterChange(benchmark::State& State, TForm1& Form, int From, int To) {
    TImage* image = Form.Image1;
    for (auto _ : State) {
        State.PauseTiming();
        ZoomAsTheWindowDoes(Form, From);
        image->repaint();
        ZoomAsTheWindowDoes(Form, To);
        State.ResumeTiming();
        image->repaint();
    }
}

// The first repaint at 1/4, right after the zoom changed to it from 100 %.
// It paints the whole view: the scroll bars are gone and the view has grown
// by their width.
void BM_ZoomFirstRepaintAtQuarter(benchmark::State& State) {
    auto form = OpenWindow(State);
    FirstRepaintAfterChange(State, *form, ActualSizeStep, QuarterStep);
    if (form->Image1->size() != QSize(1500, 1000) || form->ScrollBox1->horizontalScrollBar()->isVisible())
        State.SkipWithError("the picture is not shown whole at 1/4");
}

// The same for a change from 1/4 back to 100 %, which shows the scroll bars
// again.
void BM_ZoomFirstRepaintAtActualSize(benchmark::State& State) {
    auto form = OpenWindow(State);
    FirstRepaintAfterChange(State, *form, QuarterStep, ActualSizeStep);
}

// The first repaint at 1/4 after a change from 1/6, at which the whole
// picture is in view too and the scroll bars stay hidden.
void BM_ZoomFirstRepaintAtQuarterFromSixth(benchmark::State& State) {
    auto form = OpenWindow(State);
    FirstRepaintAfterChange(State, *form, QuarterStep - 1, QuarterStep);
}

void BM_ZoomLaterRepaintAtQuarter(benchmark::State& State) {
    auto form = OpenWindow(State);
    form->Image1->SetZoomStep(QuarterStep);
    form->Image1->repaint();
    for (auto _ : State)
        form->Image1->repaint();
}

// A left-button stroke over picture points 100 to 1820 of row 500, 8 picture
// pixels a move, one move per frame, with the cell outline: at 1/4 the
// pointer moves 2 screen pixels a frame over the same picture points.
void StrokeFrames(benchmark::State& State, int Step) {
    auto form = OpenWindow(State);
    TImage* image = form->Image1;
    image->SetZoomStep(Step);
    image->repaint();
    const ViewScale scale = image->Scale();
    auto view = [scale](int P) { return P * scale.Num / scale.Den; };
    Send(image, QEvent::MouseButtonPress, {view(100), view(500)}, Qt::LeftButton, Qt::LeftButton);
    Send(image, QEvent::MouseMove, {view(100), view(500)}, Qt::NoButton, Qt::LeftButton);
    int x = 100, dx = 8;
    for (auto _ : State) {
        x += dx;
        if (x < 100 || x > 1820)
            dx = -dx;
        Send(image, QEvent::MouseMove, {view(x), view(500)}, Qt::NoButton, Qt::LeftButton);
    }
    Send(image, QEvent::MouseButtonRelease, {view(x), view(500)}, Qt::LeftButton, Qt::NoButton);
    TBitmap painted = image->Bitmap();
    if (GetPixel32(painted, 96, 496) != GetPixel32(painted, 103, 503))
        State.SkipWithError("the stroke painted nothing");
}

void BM_ZoomStrokeFrameAtActualSize(benchmark::State& State) {
    StrokeFrames(State, ActualSizeStep);
}

void BM_ZoomStrokeFrameAtQuarter(benchmark::State& State) {
    StrokeFrames(State, QuarterStep);
}

// A 6000 x 4000 photo-like picture (smooth slopes with a little noise),
// written once in a format for the window to load.
const std::string& Photo(SaveType Type) {
    static const TBitmap picture = [] {
        TBitmap p(PictureWidth, PictureHeight);
        std::uint32_t state = 99;
        for (int y = 0; y < PictureHeight; ++y) {
            std::uint8_t* row = p.ScanLine(y);
            for (int x = 0; x < PictureWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                const int noise = static_cast<int>(state >> 29);
                std::uint8_t* pixel = row + std::size_t{4} * static_cast<std::size_t>(x);
                pixel[0] = static_cast<std::uint8_t>(x * 200 / PictureWidth + noise);
                pixel[1] = static_cast<std::uint8_t>((x + y) * 200 / (PictureWidth + PictureHeight) + noise);
                pixel[2] = static_cast<std::uint8_t>(y * 200 / PictureHeight + noise);
            }
        }
        return p;
    }();
    static std::string names[5];
    std::string& name = names[static_cast<int>(Type)];
    if (name.empty()) {
        name = (folder / (std::string("photo") + SaveExtension(Type))).string();
        SavePictureFile(picture, name, Type, 80);
    }
    return name;
}

// The window's whole load of the file, block sums included.
void LoadInWindow(benchmark::State& State, SaveType Type) {
    auto form = OpenWindow(State);
    const std::string& name = Photo(Type);
    for (auto _ : State)
        TForm1Probe::LoadPicture(*form, name);
    if (form->Image1->Bitmap().Width() != PictureWidth)
        State.SkipWithError("the picture was not loaded");
}

void BM_ZoomLoadJpeg(benchmark::State& State) {
    LoadInWindow(State, SaveType::Jpeg);
}

void BM_ZoomLoadPng(benchmark::State& State) {
    LoadInWindow(State, SaveType::Png);
}

// The block sums of the loaded picture alone.
void BM_ZoomBlockSums(benchmark::State& State) {
    auto form = OpenWindow(State);
    TForm1Probe::LoadPicture(*form, Photo(SaveType::Jpeg));
    BlockSums sums;
    for (auto _ : State) {
        sums.Build(TForm1Probe::Doc(*form).WorkingPictureForView());
        benchmark::DoNotOptimize(sums.Row(0));
    }
}

} // namespace

BENCHMARK(BM_ZoomRepaintAtActualSize);
BENCHMARK(BM_ZoomFirstRepaintAtQuarter);
BENCHMARK(BM_ZoomFirstRepaintAtActualSize);
BENCHMARK(BM_ZoomFirstRepaintAtQuarterFromSixth);
BENCHMARK(BM_ZoomLaterRepaintAtQuarter);
BENCHMARK(BM_ZoomStrokeFrameAtActualSize);
BENCHMARK(BM_ZoomStrokeFrameAtQuarter);
BENCHMARK(BM_ZoomLoadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomLoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomBlockSums)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::Main(argc, argv);
}
