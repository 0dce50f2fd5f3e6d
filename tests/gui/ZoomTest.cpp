#include "tests/gui/GuiFixture.h"

#include "document/MosaicBrush.h"
#include "widgets/ViewScale.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cmath>
#include <fstream>

namespace {

int StepOf(int Num, int Den) {
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i)
        if (ZoomSteps[i].Num == Num && ZoomSteps[i].Den == Den)
            return static_cast<int>(i);
    return -1;
}

// A picture of varied pixels: no two neighbours alike.
std::vector<Rgb> Varied(int Width, int Height) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            pixels.push_back(Rgb{static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(y * 7 + 3 * x),
                                 static_cast<std::uint8_t>((x * y * 13) % 251)});
    return pixels;
}

// What screen pixel (vx, vy) must show at num/den, worked out plainly: the
// picture pixels of the box [vx * den / num, (vx + 1) * den / num), rounded
// down at both ends and cut at the edges, averaged with rounding; enlarged,
// the one pixel at the box's start.
QRgb Expected(const TBitmap& Picture, int Num, int Den, int Vx, int Vy) {
    auto start = [&](int V) { return static_cast<int>(std::floor(static_cast<double>(V) * Den / Num)); };
    const int x0 = start(Vx), y0 = start(Vy);
    const int x1 = std::max(x0 + 1, std::min(start(Vx + 1), Picture.Width()));
    const int y1 = std::max(y0 + 1, std::min(start(Vy + 1), Picture.Height()));
    unsigned sum[3] = {0, 0, 0}, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            for (int c = 0; c < 3; ++c)
                sum[c] += Picture.PixelAddressForTests(x, y)[c];
    return qRgb(int((sum[2] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[0] + n / 2) / n));
}

} // namespace

class ZoomTest : public GuiTest {
  protected:
    TForm1& Shown(const std::string& Picture, QSize Size = QSize(470, 320)) {
        TForm1& f = Start(Picture);
        f.resize(Size);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        return f;
    }
    static void Key(TForm1& F, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::ControlModifier) {
        QTest::keyClick(F.windowHandle(), Key, Modifiers);
        QCoreApplication::sendPostedEvents();
    }
    // The picture pixel under a point of the window, as the image reports it.
    static QPoint PictureUnder(TForm1& F, QPoint InWindow) {
        return F.Image1->ToPicture(F.Image1->mapFrom(&F, InWindow));
    }
    // Every screen pixel of the image as painted.
    static QImage Painted(TImage* Image) { return Image->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static ::testing::AssertionResult ShowsScaled(TImage* Image, int Num, int Den) {
        const QImage shown = Painted(Image);
        const TBitmap& picture = Image->Bitmap();
        if (shown.width() != ZoomSteps[StepOf(Num, Den)].Extent(picture.Width()))
            return ::testing::AssertionFailure() << "width " << shown.width();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) != (Expected(picture, Num, Den, x, y) & 0xFFFFFF))
                    return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " at " << Num << "/" << Den;
        return ::testing::AssertionSuccess();
    }
};

// The pointer at screen pixel v of the picture is over picture pixel
// v * den / num rounded down, out to the last pixel (and beyond the edges,
// where a stroke holding the mouse may take it).
TEST_F(ZoomTest, EachStepMapsThePointerToThePicturePixelUnderIt) {
    TForm1& f = Shown(WriteBmp("a.bmp", 50, 20, Varied(50, 20)), QSize(1000, 500));
    struct Case {
        int Num, Den;
        int View;     // screen pixel from the picture's left edge
        int Expected; // picture column reported
    };
    const Case cases[] = {
        {1, 1, 0, 0},   {1, 1, 49, 49},   {1, 16, 0, 0},   {1, 16, 3, 48},  {1, 8, 6, 48},   {1, 6, 8, 48},
        {1, 4, 1, 4},   {1, 4, 12, 48},   {1, 3, 16, 48},  {1, 2, 24, 48},  {2, 3, 1, 1},    {2, 3, 2, 3},
        {2, 3, 33, 49}, {3, 2, 1, 0},     {3, 2, 2, 1},    {3, 2, 74, 49},  {2, 1, 99, 49},  {3, 1, 2, 0},
        {3, 1, 3, 1},   {3, 1, 149, 49},  {4, 1, 199, 49}, {6, 1, 299, 49}, {8, 1, 399, 49}, {16, 1, 15, 0},
        {16, 1, 16, 1}, {16, 1, 799, 49},
    };
    QSignalSpy moves(f.Image1, &TImage::MouseMove);
    for (const Case& c : cases) {
        f.Image1->SetZoomStep(StepOf(c.Num, c.Den));
        ASSERT_EQ(f.Image1->size(), f.Image1->ShownSize());
        QTest::mouseMove(f.Image1, QPoint(c.View, c.View == 0 ? 1 : 0));
        ASSERT_FALSE(moves.isEmpty());
        EXPECT_EQ(moves.takeLast().at(0).toInt(), c.Expected) << c.Num << "/" << c.Den << " at " << c.View;
        QTest::mouseMove(f.Image1, QPoint(c.View, 5));
    }
    for (auto [num, den, view, expected] : {Case{1, 16, -1, -16}, {1, 3, -4, -12}, {3, 1, -1, -1}, {16, 1, 800, 50}})
        EXPECT_EQ(ZoomSteps[StepOf(num, den)].ToPicture(view), expected) << num << "/" << den << " at " << view;
    // The last pixel's row too, at a step that does not divide the height.
    f.Image1->SetZoomStep(StepOf(2, 3));
    EXPECT_EQ(f.Image1->size(), QSize(34, 14));
    QTest::mouseMove(f.Image1, QPoint(33, 13));
    EXPECT_EQ(moves.takeLast().at(1).toInt(), 19);
}

// A stroke over the same picture points gives the same picture whatever the
// zoom, and the cells outline is drawn around the screen pixels of its cells.
TEST_F(ZoomTest, AStrokePaintsTheSamePictureAtEveryZoomAndTheOutlineScales) {
    const std::string name = WriteBmp("a.bmp", 48, 36, Varied(48, 36));
    const QPoint points[] = {{12, 12}, {24, 12}, {36, 24}, {0, 24}, {47, 35}, {60, 12}};
    TBitmap atActualSize;
    QRect outlineAtActualSize;
    struct Case {
        int Num, Den;
    };
    for (Case c : {Case{1, 1}, Case{1, 4}, Case{1, 3}, Case{3, 1}}) {
        SCOPED_TRACE(std::to_string(c.Num) + "/" + std::to_string(c.Den));
        TForm1& f = Shown(name, QSize(700, 400));
        f.Image1->SetZoomStep(StepOf(c.Num, c.Den));
        auto view = [&](QPoint P) { return QPoint(P.x() * c.Num / c.Den, P.y() * c.Num / c.Den); };
        QTest::mouseMove(f.windowHandle(), f.Image1->mapTo(&f, view({24, 12})));
        const QRect outline = f.Image1->CellOutlineForTests();
        QTest::mousePress(f.windowHandle(), Qt::LeftButton, {}, f.Image1->mapTo(&f, view({24, 12}) + QPoint(1, 0)));
        for (QPoint p : points)
            QTest::mouseMove(f.windowHandle(), f.Image1->mapTo(&f, view(p)));
        QTest::mouseRelease(f.windowHandle(), Qt::LeftButton, {}, f.Image1->mapTo(&f, view(points[5])));
        if (c.Num == c.Den) {
            atActualSize = f.Image1->Bitmap();
            outlineAtActualSize = outline;
            ASSERT_FALSE(SamePixels(atActualSize, f.OpenDocument().SourceBitmap()));
            continue;
        }
        EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), atActualSize));
        // The screen pixels that show any pixel of the cells.
        const QRect& o = outlineAtActualSize;
        auto down = [&](int P) { return P * c.Num / c.Den; };
        auto up = [&](int P) { return (P * c.Num + c.Den - 1) / c.Den; };
        EXPECT_EQ(outline,
                  QRect(QPoint(down(o.left()), down(o.top())), QPoint(up(o.right() + 1) - 1, up(o.bottom() + 1) - 1)));
        f.close();
    }
}

// Reduced, each screen pixel is the rounded average of the picture pixels
// under it; enlarged, the picture pixel under it; after a dab the screen
// shows the painted cells, also where the averages were worked out before.
TEST_F(ZoomTest, ThePictureIsDrawnAveragedWhenReducedAndInBlocksWhenEnlarged) {
    TForm1& f = Shown(WriteBmp("a.bmp", 37, 23, Varied(37, 23)), QSize(900, 600));
    for (auto [num, den] : {std::pair{1, 16}, {1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {3, 2}, {2, 1}, {3, 1}}) {
        f.Image1->SetZoomStep(StepOf(num, den));
        EXPECT_TRUE(ShowsScaled(f.Image1, num, den));
    }
    f.Image1->SetZoomStep(StepOf(1, 3));
    ASSERT_TRUE(ShowsScaled(f.Image1, 1, 3));
    QTest::mousePress(f.Image1, Qt::LeftButton, {}, QPoint(5, 4));
    QTest::mouseMove(f.Image1, QPoint(6, 4));
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(6, 4));
    // The outline leaves with the pointer.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.Image1, &leave);
    EXPECT_TRUE(ShowsScaled(f.Image1, 1, 3));
}

// The keys, through the window: each is seen by the message hook; Ctrl+=
// and Ctrl++ step in, Ctrl+- out, Ctrl+0 back to 100 %, each step shown
// for a moment over the view and the picture point under the pointer kept
// there.
TEST_F(ZoomTest, TheKeysStepAroundThePointAndShowTheStep) {
    TForm1& f = Shown(WriteBmp("a.bmp", 2000, 1500, Varied(2000, 1500)));
    f.ScrollBox1->horizontalScrollBar()->setValue(800);
    f.ScrollBox1->verticalScrollBar()->setValue(600);
    std::vector<int> seen;
    App().SetMessageHook([&](QKeyEvent& Key) {
        if (Key.modifiers() & Qt::ControlModifier && Key.key() != Qt::Key_Control)
            seen.push_back(Key.key());
    });
    const QPoint at = f.Image1->mapTo(&f, QPoint(1000, 700));
    QTest::mouseMove(f.windowHandle(), at);
    const QPoint under = PictureUnder(f, at);
    struct Step {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        QString Shown;
    };
    const Step steps[] = {
        {Qt::Key_Equal, Qt::ControlModifier, "150 %"},
        {Qt::Key_Plus, Qt::ControlModifier, "200 %"},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "300 %"},
        {Qt::Key_Minus, Qt::ControlModifier, "200 %"},
        {Qt::Key_0, Qt::ControlModifier, "100 %"},
        {Qt::Key_Minus, Qt::ControlModifier, "66.7 %"},
        {Qt::Key_Minus, Qt::ControlModifier, "50 %"},
        {Qt::Key_Minus, Qt::ControlModifier, "33.3 %"},
    };
    for (const Step& s : steps) {
        Key(f, s.Key, s.Modifiers);
        EXPECT_EQ(static_cast<TScrollBox*>(f.ScrollBox1)->Note(), s.Shown);
        const QPoint now = PictureUnder(f, at);
        // Reduced, the screen pixel under the pointer shows a box of pixels
        // that holds the point.
        const ViewScale scale = f.Image1->Scale();
        const int slack = scale.Enlarges() ? 0 : scale.Den / scale.Num;
        EXPECT_LE(std::abs(now.x() - under.x()), slack) << s.Shown.toStdString();
        EXPECT_LE(std::abs(now.y() - under.y()), slack) << s.Shown.toStdString();
        EXPECT_EQ(f.Image1->size(), f.Image1->ShownSize());
    }
    EXPECT_EQ(seen.size(), std::size(steps));
    App().SetMessageHook(nullptr);
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0 - a.bmp  [2000×1500]");
    QTest::qWait(TScrollBox::NoteMilliseconds + 100);
    EXPECT_EQ(static_cast<TScrollBox*>(f.ScrollBox1)->Note(), QString());
}

// Away from the picture, the point at the view's centre stays there.
TEST_F(ZoomTest, WithThePointerAwayTheViewsCentreStays) {
    TForm1& f = Shown(WriteBmp("a.bmp", 2000, 1500, Varied(2000, 1500)));
    QScrollBar* h = f.ScrollBox1->horizontalScrollBar();
    QScrollBar* v = f.ScrollBox1->verticalScrollBar();
    h->setValue(800);
    v->setValue(600);
    QWidget* view = f.ScrollBox1->viewport();
    const QPoint centre = view->mapTo(&f, view->rect().center());
    const QPoint under = PictureUnder(f, centre);
    Key(f, Qt::Key_Equal);
    EXPECT_EQ(PictureUnder(f, centre), under);
    Key(f, Qt::Key_Minus);
    Key(f, Qt::Key_Minus);
    Key(f, Qt::Key_Minus);
    EXPECT_EQ(f.Image1->Scale().Den, 2);
    EXPECT_LE(std::abs(PictureUnder(f, centre).x() - under.x()), 2);
    EXPECT_LE(std::abs(PictureUnder(f, centre).y() - under.y()), 2);
}

// The wheel has no zoom gesture: with Ctrl held, at any zoom, a turn still
// scrolls by a fifth of its delta.
TEST_F(ZoomTest, TheWheelScrollsWhateverTheModifiersAndLeavesTheZoom) {
    TForm1& f = Shown(WriteBmp("a.bmp", 2000, 1500, Varied(2000, 1500)));
    Key(f, Qt::Key_Minus);
    QScrollBar* bar = f.ScrollBox1->verticalScrollBar();
    bar->setValue(100);
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        const QPointF at(5, 5);
        QWheelEvent turn(at, f.Image1->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.Image1, &turn);
    }
    EXPECT_EQ(bar->value(), 148);
    EXPECT_EQ(f.Image1->ZoomStep(), ActualSizeStep - 1);
}

// Ctrl+9: the largest step at which the whole picture fits the view without
// scroll bars, for pictures wider, taller and smaller than the view.
TEST_F(ZoomTest, CtrlNineFitsTheWholePictureWithoutScrollBars) {
    TForm1& first = Shown(WriteBmp("probe.bmp", 2, 2, Varied(2, 2)));
    const QSize view = first.ScrollBox1->maximumViewportSize();
    first.close();
    struct Case {
        const char* Name;
        int Width, Height;
        int Num, Den;
    };
    const Case cases[] = {
        {"wider, just past a third", 3 * view.width() + 1, 10, 1, 4},
        {"taller, exactly half", 10, 2 * view.height(), 1, 2},
        {"smaller", view.width() / 5, view.height() / 5, 4, 1},
        {"much wider", 16 * view.width() + 40, 5, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm1& f = Shown(WriteBmp(std::string(c.Name) + ".bmp", c.Width, c.Height, Varied(c.Width, c.Height)));
        Key(f, Qt::Key_9);
        EXPECT_EQ(f.Image1->ZoomStep(), StepOf(c.Num, c.Den));
        QCoreApplication::sendPostedEvents();
        if (c.Num * 16 != c.Den) {
            EXPECT_FALSE(f.ScrollBox1->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(f.ScrollBox1->verticalScrollBar()->isVisible());
        }
        f.close();
    }
}

// The zoom stays when a folder key loads the next picture, which is shown at
// it; the caption keeps the picture's own size. Ctrl+0 is 100 % again, as
// at the start.
TEST_F(ZoomTest, TheZoomStaysForTheNextPicture) {
    WriteBmp("a.bmp", 40, 30, Varied(40, 30));
    WriteBmp("b.bmp", 64, 48, Varied(64, 48));
    std::ofstream(Path("c.bmp")).close();
    TForm1& f = Shown(Path("a.bmp"));
    EXPECT_EQ(f.Image1->ZoomStep(), ActualSizeStep);
    Key(f, Qt::Key_Minus);
    Key(f, Qt::Key_Minus);
    const int step = f.Image1->ZoomStep();
    Key(f, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0 - b.bmp  [64×48]");
    EXPECT_EQ(f.Image1->ZoomStep(), step);
    EXPECT_EQ(f.Image1->size(), QSize(32, 24));
    EXPECT_TRUE(ShowsScaled(f.Image1, 1, 2));
    // An empty picture (a BMP of 0 bytes) leaves the control as it was, and
    // the caption gives the size of the picture before it, as at 100 %.
    Key(f, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0 - c.bmp  [64×48]");
    Key(f, Qt::Key_0);
    EXPECT_EQ(f.Image1->size(), QSize(64, 48));
}

// At 1/4, 1/8 and 1/16 the view averages from sums it keeps per block of
// the picture: they follow every change, made at 100 % or zoomed out, and
// blocks cut at the right and bottom edges count only their own pixels.
TEST_F(ZoomTest, TheAveragesFromBlockSumsFollowStrokesUndoAndTheEdges) {
    for (QSize size : {QSize(70, 41), QSize(64, 48)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        const std::string name = std::to_string(size.width()) + ".bmp";
        TForm1& f = Shown(WriteBmp(name, size.width(), size.height(), Varied(size.width(), size.height())));
        const TBitmap loaded = f.Image1->Bitmap();
        auto shownAtEachStep = [&] {
            for (int den : {4, 8, 16}) {
                f.Image1->SetZoomStep(StepOf(1, den));
                EXPECT_TRUE(ShowsScaled(f.Image1, 1, den));
            }
        };
        // Strokes at the bottom right corner at 100 %, and at the top right
        // one at 1/4.
        auto stroke = [&](QPoint From, QPoint To) {
            QTest::mousePress(f.Image1, Qt::LeftButton, {}, From);
            QTest::mouseMove(f.Image1, To);
            QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, To);
            // The cell outline leaves with the pointer.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(f.Image1, &leave);
        };
        const QPoint corner(size.width() - 2, size.height() - 2);
        stroke(corner - QPoint(9, 0), corner);
        const TBitmap once = f.Image1->Bitmap();
        ASSERT_FALSE(SamePixels(once, loaded));
        shownAtEachStep();
        f.Image1->SetZoomStep(StepOf(1, 4));
        ASSERT_TRUE(ShowsScaled(f.Image1, 1, 4));
        stroke(QPoint(corner.x() / 4, 0), QPoint(corner.x() / 4, 2));
        ASSERT_FALSE(SamePixels(f.Image1->Bitmap(), once));
        EXPECT_TRUE(ShowsScaled(f.Image1, 1, 4));
        shownAtEachStep();
        Key(f, Qt::Key_Z);
        ASSERT_TRUE(SamePixels(f.Image1->Bitmap(), once));
        EXPECT_TRUE(ShowsScaled(f.Image1, 1, 16));
        Key(f, Qt::Key_Y);
        EXPECT_TRUE(ShowsScaled(f.Image1, 1, 16));
        // Undo: a right click brings back the picture as loaded.
        QTest::mouseClick(f.Image1, Qt::RightButton, {}, QPoint(1, 1));
        ASSERT_TRUE(SamePixels(f.Image1->Bitmap(), loaded));
        shownAtEachStep();
        f.close();
    }
}

// On a screen of a scale other than 1 the pointer lies between the window's
// pixels: the picture point under it is the floor of its position divided by
// the zoom, at every step, not Qt's rounding of the position.
TEST_F(ZoomTest, APointerBetweenPixelsPaintsThePicturePixelItLiesIn) {
    TForm1& f = Shown(WriteBmp("pic.bmp", 60, 40, Varied(60, 40)));
    f.UpDown1->SetPosition(1);
    f.UpDown2->SetPosition(2);
    const QPointF at(18.5, 11.75);
    for (std::size_t step = 0; step < ZoomSteps.size(); ++step) {
        const ViewScale scale = ZoomSteps[step];
        SCOPED_TRACE(testing::Message() << scale.Num << "/" << scale.Den);
        f.SpeedButton4->click();
        f.Image1->SetZoomStep(static_cast<int>(step));
        TBitmap expected = f.OpenDocument().SourceBitmap();
        const int x = static_cast<int>(std::floor(at.x() * scale.Den / scale.Num));
        const int y = static_cast<int>(std::floor(at.y() * scale.Den / scale.Num));
        PaintMosaicCells(expected, TRect{0, 0, 60, 40}, x, y, 1, 2);
        auto send = [&](QEvent::Type Type, Qt::MouseButton Button, Qt::MouseButtons Held) {
            QMouseEvent event(Type, at, f.Image1->mapToGlobal(at), Button, Held, Qt::NoModifier);
            QCoreApplication::sendEvent(f.Image1, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), expected)) << "not the cell of " << x << ", " << y;
    }
}
