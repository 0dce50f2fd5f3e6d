/*
 * Sends simulated mouse input to the form and compares the working bitmap, pixel by pixel, with a
 * model that receives the same dabs through PaintMosaicCells. The first tests address the image
 * widget directly; those built on WindowMouseTest go through the native window, so Qt picks the
 * receiver. Every dab the form is expected to paint must also be put into Expected before the two
 * are compared, because differences would carry over to later comparisons. The last tests start
 * the form themselves, to check a form without a picture, the spinner limits and which pixel
 * storage a stroke copies.
 */
#include "tests/gui/GuiFixture.h"

#include "document/MosaicBrush.h"

#include <QDialog>
#include <QToolButton>

#include <cstring>
#include <filesystem>

// A 40 x 30 picture of varied pixels, loaded from the command line.
class StrokeTest : public GuiTest {
  protected:
    // The picture must be on disk before Start opens it. Source stays as the untouched reference,
    // while Expected starts equal to it and collects the dabs.
    void SetUp() override {
        GuiTest::SetUp();
        Picture = WriteBmp("a.bmp", 40, 30, VariedPixels(40, 30));
        F = &Start(Picture);
        Source = F->OpenDocument().SourceBitmap();
        Expected = Source;
    }
    TImage* image() { return F->Image1; }
    const TBitmap& working() { return F->Image1->Bitmap(); }
    // What the working picture must hold after a dab at (x, y).
    void Dab(int X, int Y, int Brush = 3, int Cell = 8) {
        // The rectangle is the whole 40 x 30 picture, so cells over its edge are cut. The
        // defaults, brush 3 and cell 8, must match what the form starts with, or the comparisons
        // fail.
        PaintMosaicCells(Expected, TRect{0, 0, 40, 30}, X, Y, Brush, Cell);
    }
    // Not the plain opposite of Unlocked: when the three controls disagree, both return false, so
    // a test asserts the state it means rather than the negation of the other.
    bool Locked() { return !F->UpDown2->isEnabled() && !F->Label4->isEnabled() && F->SpeedButton4->isEnabled(); }
    bool Unlocked() { return F->UpDown2->isEnabled() && F->Label4->isEnabled() && !F->SpeedButton4->isEnabled(); }

    std::string Picture;
    TForm1* F = nullptr;
    TBitmap Source;
    TBitmap Expected;
};

TEST_F(StrokeTest, APressAndReleaseWithoutAMovePaintsNothingButLocks) {
    ASSERT_TRUE(Unlocked());
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(TForm1Probe::Drawing(*F));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(TForm1Probe::Drawing(*F));
    // Pixels change on a move, not on a press. The lock asserted next therefore comes without any
    // change to the picture.
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Locked());
}

TEST_F(StrokeTest, MovesWithoutAStrokePaintNothing) {
    QTest::mouseMove(image(), QPoint(12, 12));
    QTest::mousePress(image(), Qt::RightButton, {}, QPoint(12, 12));
    QTest::mouseMove(image(), QPoint(20, 14));
    // A right release locks the controls when it ends a stroke, as a later test shows; with no
    // stroke on it must leave them unlocked.
    QTest::mouseRelease(image(), Qt::RightButton, {}, QPoint(20, 14));
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Unlocked());
}

TEST_F(StrokeTest, EveryMoveOfAStrokeIsOneDabAlsoOutsideThePicture) {
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    // With brush 3 and cell 8 a dab is 24 pixels wide. At (44, 31) the middle cell is x 40..47, y
    // 24..31, so the dab spans x 32..55, y 16..39 and is cut to x 32..39, y 16..29. At (-40, 12)
    // it ends left of column 0 and changes nothing.
    for (QPoint p : {QPoint(5, 5), QPoint(-6, 12), QPoint(-40, 12), QPoint(44, 31), QPoint(30, 20)}) {
        QTest::mouseMove(image(), p);
        Dab(p.x(), p.y());
        // Stops at the first mismatch, since Expected accumulates and every later point would fail
        // for the same reason.
        ASSERT_TRUE(SamePixels(working(), Expected)) << p.x() << "," << p.y();
    }
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(-50, -50));
    EXPECT_TRUE(Locked());
    QTest::mouseMove(image(), QPoint(20, 5));
    EXPECT_TRUE(SamePixels(working(), Expected)) << "the release ended the stroke";
    EXPECT_TRUE(SamePixels(F->OpenDocument().SourceBitmap(), Source));
}

TEST_F(StrokeTest, ARightPressMidStrokeRestoresAndTheStrokeGoesOn) {
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(image(), QPoint(5, 5));
    QTest::mousePress(image(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Unlocked());
    QTest::mouseMove(image(), QPoint(30, 20));
    // The dab at (5, 5) was never put into Expected, because the right press wiped it. Expected
    // still equals Source here and needs just this one.
    Dab(30, 20);
    EXPECT_TRUE(SamePixels(working(), Expected));
    QTest::mouseRelease(image(), Qt::RightButton, {}, QPoint(30, 20));
    EXPECT_TRUE(Locked());
    QTest::mouseMove(image(), QPoint(5, 25));
    EXPECT_TRUE(SamePixels(working(), Expected)) << "the right release ended the stroke";
}

TEST_F(StrokeTest, OneUndoRemovesEveryStroke) {
    for (QPoint p : {QPoint(5, 5), QPoint(30, 20)}) {
        QTest::mousePress(image(), Qt::LeftButton, {}, p);
        QTest::mouseMove(image(), p);
        QTest::mouseRelease(image(), Qt::LeftButton, {}, p);
    }
    ASSERT_FALSE(SamePixels(working(), Source));
    F->SpeedButton4->click();
    EXPECT_TRUE(SamePixels(working(), Source));
    // Equal pixels are not enough: undo must go back to sharing the source's storage instead of
    // holding a second copy of it.
    EXPECT_TRUE(working().SharesPixelsWithForTests(F->OpenDocument().SourceBitmap()));
    EXPECT_TRUE(Unlocked());
    // Undo has disabled the button, and click() does nothing on a disabled button. Enabling it by
    // hand lets a second undo run with nothing left to remove.
    F->SpeedButton4->setEnabled(true);
    F->SpeedButton4->click();
    EXPECT_TRUE(SamePixels(working(), Source));
}

TEST_F(StrokeTest, TheBrushSizeChangesWhileTheCellSizeIsLocked) {
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(image(), QPoint(5, 5));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(5, 5));
    Dab(5, 5);
    F->UpDown1->UpButton()->click();
    EXPECT_EQ(F->Label1->text(), "4");
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(25, 18));
    QTest::mouseMove(image(), QPoint(25, 18));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(25, 18));
    // The brush is now 4 while the cell stays at 8, the size the first stroke was painted with.
    Dab(25, 18, 4, 8);
    EXPECT_TRUE(SamePixels(working(), Expected));
}

TEST_F(StrokeTest, AFolderKeyDuringAStrokeUnlocksAndTheReleaseLocksAgain) {
    std::vector<Rgb> other(12, Rgb{200, 100, 50});
    WriteBmp("b.bmp", 4, 3, other);
    Start(Picture);
    // Taken again after the second Start, so that image() and working(), which go through F,
    // follow the form now in use.
    F = Form.get();
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(5, 5));
    // The finished stroke before this one set the lock; this press leaves a new stroke open while
    // the key changes the picture.
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_TRUE(Locked());
    QTest::keyClick(F, Qt::Key_Left);
    EXPECT_EQ(F->windowTitle(), QString::fromUtf8("Quilto v2.0 - b.bmp  [4×3]"));
    EXPECT_TRUE(Unlocked());
    QTest::mouseMove(image(), QPoint(1, 1));
    // b.bmp has a single colour, so 200 shows that the new picture is in place, not that the move
    // painted.
    EXPECT_EQ(PixelAt(working(), 0, 0).R, 200);
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(Locked());
}

// The mouse as the window system delivers it: every event goes to the
// window, where Qt decides which widget receives it (its implicit grab gives
// everything to the widget of the first press until all buttons are up).
class WindowMouseTest : public StrokeTest {
  protected:
    void SetUp() override {
        StrokeTest::SetUp();
        // A test above may have left a button held in Qt Test's record of the
        // mouse; these tests start with every button up.
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        // The base SetUp has to create F first, and the window must be shown before windowHandle()
        // can be used to send it events.
        F->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
        // Checks that the two helper points hit the widgets they are named for, so a changed
        // layout fails here and not as a puzzling stroke error.
        ASSERT_EQ(F->childAt(OnPicture(5, 5)), image());
        ASSERT_EQ(F->childAt(BesidePicture()), F->ScrollBox1->viewport());
    }
    void Press(Qt::MouseButton Button, QPoint At) { QTest::mousePress(F->windowHandle(), Button, {}, At); }
    void Move(QPoint At) { QTest::mouseMove(F->windowHandle(), At); }
    void Release(Qt::MouseButton Button, QPoint At) { QTest::mouseRelease(F->windowHandle(), Button, {}, At); }
    // Points in the window's coordinates: on the picture, on the grey scroll
    // box beside it, and outside the window.
    QPoint OnPicture(int X, int Y) { return image()->mapTo(F, QPoint(X, Y)); }
    QPoint BesidePicture() { return F->ScrollBox1->viewport()->mapTo(F, QPoint(100, 20)); }
    static QPoint OutsideWindow() { return QPoint(-30, 100); }
    // A stroke with one dab at (x, y) of the picture (Qt drops a move to
    // where the pointer already is, so the press is one pixel away).
    void Stroke(int X, int Y) {
        // X must be at least 1, or the press lands left of the picture and starts no stroke.
        Press(Qt::LeftButton, OnPicture(X - 1, Y));
        Move(OnPicture(X, Y));
        Release(Qt::LeftButton, OnPicture(X, Y));
        Dab(X, Y);
    }
};

TEST_F(WindowMouseTest, ALeftStrokeHoldsTheMouseWhereverThePointerGoes) {
    Press(Qt::LeftButton, OnPicture(4, 5));
    ASSERT_TRUE(TForm1Probe::Drawing(*F));
    for (QPoint at : {OnPicture(5, 5), OnPicture(38, 2), BesidePicture(), OutsideWindow(), OnPicture(30, 20)}) {
        Move(at);
        // Turns the window point back into picture coordinates, which may lie outside the picture,
        // as the form sees them while it holds the mouse.
        QPoint p = image()->mapFrom(F, at);
        Dab(p.x(), p.y());
        ASSERT_TRUE(SamePixels(working(), Expected)) << p.x() << "," << p.y();
    }
    Release(Qt::LeftButton, OutsideWindow());
    EXPECT_FALSE(TForm1Probe::Drawing(*F));
    EXPECT_TRUE(Locked());
    // A grab left behind after the release would keep sending the mouse to one widget.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    Move(OnPicture(20, 5));
    EXPECT_TRUE(SamePixels(working(), Expected)) << "the release ended the stroke";
}

// Two buttons pressed one after the other, each on the picture, beside it
// or outside the window: a press counts for the picture exactly when it is
// over the picture, or anywhere while a left press on the picture holds the
// mouse.
enum class Where { Picture, Beside, Outside };

// Places are kept as names because the rows are built before a form exists; the test turns them
// into points once the window is shown.
struct TwoPresses {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* Name;
    Qt::MouseButton First;
    Where FirstAt;
    Qt::MouseButton Second;
    Where SecondAt;
    bool Stroke; // a stroke is on after the second press
    bool Undone; // a right press reached the picture
};

// GoogleTest finds this by argument type and prints the name in place of the struct's raw bytes.
void PrintTo(const TwoPresses& C, std::ostream* Out) {
    *Out << C.Name;
}

// Adds the parameter through WithParamInterface because the fixture already brings in the test
// base class, which TestWithParam would add a second time.
class TwoPressTest : public WindowMouseTest, public ::testing::WithParamInterface<TwoPresses> {
  protected:
    QPoint At(Where Where) {
        // The parameter hides the enum's name, but before :: the language looks for types and
        // namespaces, so Where::Picture still means the enum.
        if (Where == Where::Picture)
            return OnPicture(12, 12);
        return Where == Where::Beside ? BesidePicture() : OutsideWindow();
    }
};

TEST_P(TwoPressTest, APressCountsWhereThePointerIs) {
    const TwoPresses& c = GetParam();
    // Paints something first, as an undo of an unchanged picture could not be seen.
    Stroke(5, 5);
    ASSERT_FALSE(SamePixels(working(), Source));
    Press(c.First, At(c.FirstAt));
    Press(c.Second, At(c.SecondAt));
    EXPECT_EQ(TForm1Probe::Drawing(*F), c.Stroke);
    EXPECT_EQ(SamePixels(working(), Source), c.Undone);
    // After an undo the model restarts from the loaded picture, and the dab below is added to
    // that.
    if (c.Undone)
        Expected = Source;
    Move(OnPicture(30, 20));
    if (c.Stroke)
        Dab(30, 20);
    EXPECT_TRUE(SamePixels(working(), Expected)) << (c.Stroke ? "the stroke must paint" : "no stroke may paint");
    Release(c.Second, At(c.SecondAt));
    Release(c.First, At(c.FirstAt));
    EXPECT_FALSE(TForm1Probe::Drawing(*F));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// Stroke and Undone are independent. Left on the picture holds the mouse, so a right press outside
// still undoes and the stroke goes on: both true. Right on the picture holds nothing, so a left
// press beside it starts no stroke: false, true.
INSTANTIATE_TEST_SUITE_P(Mouse, TwoPressTest,
                         ::testing::Values(TwoPresses{"RightBesideThenLeftOnPicture", Qt::RightButton, Where::Beside,
                                                      Qt::LeftButton, Where::Picture, true, false},
                                           TwoPresses{"MiddleBesideThenLeftOnPicture", Qt::MiddleButton, Where::Beside,
                                                      Qt::LeftButton, Where::Picture, true, false},
                                           TwoPresses{"LeftBesideThenRightOnPicture", Qt::LeftButton, Where::Beside,
                                                      Qt::RightButton, Where::Picture, false, true},
                                           TwoPresses{"RightOnPictureThenLeftOutside", Qt::RightButton, Where::Picture,
                                                      Qt::LeftButton, Where::Outside, false, true},
                                           TwoPresses{"RightOnPictureThenLeftBeside", Qt::RightButton, Where::Picture,
                                                      Qt::LeftButton, Where::Beside, false, true},
                                           TwoPresses{"RightOnPictureThenLeftOnPicture", Qt::RightButton,
                                                      Where::Picture, Qt::LeftButton, Where::Picture, true, true},
                                           TwoPresses{"LeftOnPictureThenRightOutside", Qt::LeftButton, Where::Picture,
                                                      Qt::RightButton, Where::Outside, true, true}),
                         [](const ::testing::TestParamInfo<TwoPresses>& row) { return std::string(row.param.Name); });

// A modal box that comes up during a stroke (a picture that fails to load
// by a folder key) gets its own clicks: the picture does not keep the mouse.
TEST_F(WindowMouseTest, AModalBoxDuringAStrokeGetsItsOwnClicks) {
    Stroke(5, 5);
    Press(Qt::LeftButton, OnPicture(30, 20));
    QDialog box(F);
    box.setModal(true);
    // show() returns at once, where exec() would block the test in the box's own loop.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.windowHandle(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(SamePixels(working(), Expected)) << "a right click on the box undid the picture behind it";
    // Releases the button held since the press on the picture, so Qt Test's record ends with none
    // down.
    QTest::mouseRelease(box.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
}

TEST_F(GuiTest, AClickWithoutAPictureLocksTheCellSize) {
    TForm1& f = Start();
    QTest::mouseClick(f.Image1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(f.UpDown2->isEnabled());
    EXPECT_FALSE(f.Label4->isEnabled());
    EXPECT_TRUE(f.SpeedButton4->isEnabled());
    EXPECT_TRUE(f.Image1->Bitmap().Empty());
}

TEST_F(GuiTest, TheSpinnersStopAtTheEndsOfTheirRanges) {
    TForm1& f = Start();
    // The brush starts at 3, so nine clicks reach 12 and the other three must change nothing.
    for (int i = 0; i < 12; ++i)
        f.UpDown1->UpButton()->click();
    EXPECT_EQ(f.UpDown1->Position(), 12);
    EXPECT_EQ(f.Label1->text(), "12");
    for (int i = 0; i < 10; ++i)
        f.UpDown2->DownButton()->click();
    EXPECT_EQ(f.UpDown2->Position(), 2);
    EXPECT_EQ(f.Label2->text(), "2");
    for (int i = 0; i < 40; ++i)
        f.UpDown2->UpButton()->click();
    EXPECT_EQ(f.UpDown2->Position(), 32);
    EXPECT_EQ(f.Label2->text(), "32");
}

// A stroke gives the working picture copies of the row segments (64 pixels
// each) it paints only: a dab at (100, 40) paints x 88..111 of rows 32..55,
// in segment 1 (pixels 64..127). The source keeps its pixels and Undo shares
// every pixel again.
TEST_F(GuiTest, AStrokeCopiesOnlyTheSegmentsItPaints) {
    std::vector<Rgb> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 1000; ++x)
            pixels.push_back(Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 3), 7});
    TForm1& f = Start(WriteBmp("wide.bmp", 1000, 64, pixels));
    const TBitmap& source = f.OpenDocument().SourceBitmap();
    // A second handle on the loaded pixels, to show later that the source still uses its first
    // storage.
    const TBitmap loaded = source;
    ASSERT_EQ(TBitmap::SegmentPixels, 64);
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    auto at = [&](int X, int Y) { return f.Image1->mapTo(&f, QPoint(X, Y)); };
    QTest::mousePress(f.windowHandle(), Qt::LeftButton, {}, at(99, 40));
    QTest::mouseMove(f.windowHandle(), at(100, 40));
    QTest::mouseRelease(f.windowHandle(), Qt::LeftButton, {}, at(100, 40));
    const TBitmap& working = f.Image1->Bitmap();
    EXPECT_NE(PixelAt(working, 90, 40).R, PixelAt(source, 90, 40).R) << "the dab painted nothing";
    for (int y = 0; y < 64; ++y) {
        SCOPED_TRACE(y);
        const bool painted = y >= 32 && y < 56;
        for (int x : {0, 63, 64, 87, 88, 111, 127, 128, 999}) {
            // Storage and content are checked apart. At (64, 40) the address differs, because
            // segment 1 was copied, yet the bytes are equal, because the dab starts at x 88.
            EXPECT_EQ(working.PixelAddressForTests(x, y) == source.PixelAddressForTests(x, y),
                      !painted || x < 64 || x >= 128)
                << x;
            EXPECT_EQ(std::memcmp(working.PixelAddressForTests(x, y), source.PixelAddressForTests(x, y), 3) == 0,
                      !painted || x < 88 || x >= 112)
                << x;
        }
        // Equal pointers mean both bitmaps read the row from the same storage; a row assembled in
        // the two spare buffers would have two addresses.
        std::vector<std::uint8_t> spareA(source.RowBytes()), spareB(loaded.RowBytes());
        EXPECT_EQ(source.ReadRow(y, spareA.data()), loaded.ReadRow(y, spareB.data())) << "the source was copied";
    }
    QTest::mouseClick(f.windowHandle(), Qt::RightButton, {}, at(100, 40));
    EXPECT_TRUE(f.Image1->Bitmap().SharesPixelsWithForTests(source));
    EXPECT_TRUE(source.SharesPixelsWithForTests(loaded));
}
