#include "tests/gui/GuiFixture.h"

#include "document/MosaicBrush.h"
#include "widgets/ViewScale.h"

#include <QDialog>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include <fstream>
#include <memory>

namespace {

// Every region Image1 is asked to paint, in order.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(QWidget* Watched) { Watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            Painted.push_back(static_cast<QPaintEvent*>(Event)->region());
        return false;
    }
    std::vector<QRegion> Painted;
};

} // namespace

// A 200 x 120 picture of varied pixels in the shown window, driven through
// the window as the window system drives it.
class CellOutlineTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        std::vector<Rgb> pixels;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                pixels.push_back(Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 2),
                                     static_cast<std::uint8_t>((x * y) % 253)});
        Photo = WriteBmp("photo.bmp", 200, 120, pixels);
    }
    TForm1& Open(const std::string& Settings = std::string()) {
        if (!Settings.empty())
            std::ofstream(Path("quilto.ini")) << Settings;
        F = &Start(Photo);
        F->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(F));
        // Qt drops a move to where the pointer already is: each test starts
        // with the pointer on the tool bar.
        QTest::mouseMove(F->windowHandle(), QPoint(2, 2));
        Source = F->OpenDocument().SourceBitmap();
        return *F;
    }
    TImage* image() { return F->Image1; }
    QPoint OnPicture(int X, int Y) { return image()->mapTo(F, QPoint(X, Y)); }
    void Move(int X, int Y) { QTest::mouseMove(F->windowHandle(), OnPicture(X, Y)); }
    // The outline a dab at (x, y) would paint, at the spinners' positions.
    QRect CellsAt(int X, int Y) {
        const int w = image()->width(), h = image()->height();
        TRect r = DabArea(w, h, TRect{0, 0, w, h}, X, Y, F->UpDown1->Position(), F->UpDown2->Position());
        return r.IsEmpty() ? QRect() : QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    // Red, green, blue of the control as it paints itself.
    Rgb OnScreen(int X, int Y) {
        QColor c = image()->grab().toImage().pixelColor(X, Y);
        return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue())};
    }
    static bool Is(Rgb P, int R, int G, int B) { return P.R == R && P.G == G && P.B == B; }

    std::string Photo;
    std::string SaveAs;
    TForm1* F = nullptr;
    TBitmap Source;
};

TEST_F(CellOutlineTest, TheCellsUnderThePointerAreOutlinedOnTheScreenOnly) {
    Open();
    const QPoint points[] = {{100, 50}, {0, 0}, {1, 1}, {199, 119}, {197, 3}};
    for (QPoint p : points) {
        SCOPED_TRACE(testing::Message() << p.x() << ", " << p.y());
        Move(p.x(), p.y());
        ASSERT_EQ(image()->CellOutlineForTests(), CellsAt(p.x(), p.y()));
    }
    Move(100, 50);
    ASSERT_EQ(image()->CellOutlineForTests(), QRect(88, 40, 24, 24));
    // A dark line on the border pixels, a light one inside, the picture within.
    const QImage shown = image()->grab().toImage();
    for (QPoint dark : {QPoint(88, 40), QPoint(111, 63), QPoint(100, 40), QPoint(88, 50)})
        EXPECT_EQ(shown.pixel(dark), qRgb(0, 0, 0)) << dark.x() << ", " << dark.y();
    for (QPoint light : {QPoint(89, 41), QPoint(110, 62), QPoint(100, 62), QPoint(110, 50)})
        EXPECT_EQ(shown.pixel(light), qRgb(255, 255, 255)) << light.x() << ", " << light.y();
    for (QPoint inside : {QPoint(90, 42), QPoint(100, 50), QPoint(87, 40), QPoint(112, 64)}) {
        Rgb want = PixelAt(Source, inside.x(), inside.y());
        EXPECT_EQ(shown.pixel(inside), qRgb(want.R, want.G, want.B)) << inside.x() << ", " << inside.y();
    }
    EXPECT_TRUE(image()->Bitmap().SharesPixelsWithForTests(Source)) << "the outline reached the working picture";
    EXPECT_TRUE(SamePixels(image()->Bitmap(), Source));
}

// The pointer may come over the picture without a move of its own there:
// an X server reports a pointer warped onto it, or a window gone from above
// it, as an enter, and Qt drops a move to where the enter put the pointer.
// The outline shows at once, before any click would paint.
TEST_F(CellOutlineTest, ThePointerComingOverThePictureShowsTheOutlineAtOnce) {
    Open();
    const QPointF at(100.4, 50.8);
    QEnterEvent enter(at, image()->mapTo(F, at), image()->mapToGlobal(at));
    QCoreApplication::sendEvent(image(), &enter);
    EXPECT_EQ(image()->CellOutlineForTests(), CellsAt(100, 50));
    const QImage shown = image()->grab().toImage();
    EXPECT_EQ(shown.pixel(CellsAt(100, 50).topLeft()), qRgb(0, 0, 0));
}

TEST_F(CellOutlineTest, AMoveRepaintsOnlyTheOldAndTheNewOutline) {
    Open();
    Move(100, 50);
    PaintRecorder recorder(image());
    Move(130, 70);
    ASSERT_EQ(recorder.Painted.size(), 1u);
    EXPECT_EQ(recorder.Painted[0], QRegion(CellsAt(100, 50)) + CellsAt(130, 70));
    // Within one cell's reach the outline stays: nothing is painted.
    Move(131, 70);
    EXPECT_EQ(recorder.Painted.size(), 1u);
    // Leaving the picture takes the outline away.
    QTest::mouseMove(F->windowHandle(), F->ScrollBox1->viewport()->mapTo(F, QPoint(400, 300)));
    EXPECT_TRUE(image()->CellOutlineForTests().isEmpty());
    ASSERT_EQ(recorder.Painted.size(), 2u);
    EXPECT_EQ(recorder.Painted[1], QRegion(CellsAt(130, 70)));
}

// What the window shows, as the screen holds it after the repaints of the
// moves (not a fresh paint of the whole control): the picture with the
// outline where the pointer is now. The moves repaint rectangles that cross
// the outline in part: beside the old one, across it, and a region of
// several rectangles for a move on both axes. Last, the whole control is
// repainted with the pointer still over it.
TEST_F(CellOutlineTest, TheScreenShowsThePictureAndTheOutlineAtItsLastPlace) {
    Open();
    auto expectShown = [this](const QRect& O) {
        const QPoint origin = image()->mapTo(F, QPoint(0, 0));
        const QImage shown = F->screen()
                                 ->grabWindow(F->winId(), origin.x(), origin.y(), 200, 120)
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), QSize(200, 120));
        const QRect light = O.adjusted(1, 1, -1, -1);
        const QRect within = O.adjusted(2, 2, -2, -2);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                const QPoint at(x, y);
                const Rgb pixel = PixelAt(Source, x, y);
                QRgb want = qRgb(pixel.R, pixel.G, pixel.B);
                if (O.contains(at) && !light.contains(at))
                    want = qRgb(0, 0, 0);
                else if (light.contains(at) && !within.contains(at))
                    want = qRgb(255, 255, 255);
                ASSERT_EQ(shown.pixel(at), want) << x << ", " << y;
            }
    };
    const QPoint moves[] = {{100, 50}, {108, 50}, {116, 58}, {70, 90}, {5, 115}, {196, 4}, {150, 60}};
    for (QPoint p : moves) {
        SCOPED_TRACE(testing::Message() << p.x() << ", " << p.y());
        Move(p.x(), p.y());
        expectShown(CellsAt(p.x(), p.y()));
    }
    image()->repaint();
    expectShown(CellsAt(150, 60));
}

TEST_F(CellOutlineTest, TheSpinnersChangeTheOutlineAtOnce) {
    Open();
    Move(100, 50);
    F->UpDown1->UpButton()->click();
    EXPECT_EQ(image()->CellOutlineForTests(), CellsAt(100, 50));
    EXPECT_EQ(image()->CellOutlineForTests().width(), 32);
    F->UpDown2->DownButton()->click();
    EXPECT_EQ(image()->CellOutlineForTests(), CellsAt(100, 50));
    EXPECT_EQ(image()->CellOutlineForTests().width(), 28);
}

// During a stroke the outline follows each dab; the picture gets the dabs
// only, and a save writes the same bytes with the outline on and off.
TEST_F(CellOutlineTest, AStrokeShowsTheOutlineAndASaveIsTheSameWithItOff) {
    TSavePictureDialog::ExecuteSeam = [this](TSavePictureDialog& Dialog) {
        Dialog.FileName = QString::fromStdString(SaveAs);
        Dialog.FilterIndex = 2;
        return true;
    };
    auto strokeAndSave = [this] {
        TBitmap expected = Source;
        Move(59, 40);
        QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture(59, 40));
        for (QPoint p : {QPoint(60, 40), QPoint(75, 44), QPoint(90, 48)}) {
            Move(p.x(), p.y());
            PaintMosaicCells(expected, TRect{0, 0, 200, 120}, p.x(), p.y(), 3, 8);
            EXPECT_EQ(image()->CellOutlineForTests(), image()->ShowsCells() ? CellsAt(p.x(), p.y()) : QRect());
        }
        QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture(90, 48));
        EXPECT_TRUE(SamePixels(image()->Bitmap(), expected));
        // The stroke copied some row segments and shares the others: the
        // screen shows them all, and nothing else once the pointer is gone.
        ASSERT_GT(expected.Width(), 2 * TBitmap::SegmentPixels);
        QTest::mouseMove(F->windowHandle(), QPoint(2, 2));
        const QImage shown = image()->grab().toImage();
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x) {
                Rgb want = PixelAt(expected, x, y);
                ASSERT_EQ(shown.pixel(x, y), qRgb(want.R, want.G, want.B)) << x << ", " << y;
            }
        F->SpeedButton2->click();
        TForm1Probe::FinishWork(*F);
    };
    Open();
    SaveAs = Path("on.bmp");
    strokeAndSave();
    Open("[Option]\nShow Cells=0\n");
    SaveAs = Path("off.bmp");
    strokeAndSave();
    ASSERT_TRUE(std::filesystem::exists(Path("on.bmp")));
    EXPECT_EQ(Slurp(Path("on.bmp")), Slurp(Path("off.bmp")));
    EXPECT_TRUE(Messages.empty());
}

// A modal box over the window takes the pointer: the outline goes until the
// pointer moves over the picture again.
TEST_F(CellOutlineTest, AModalBoxTakesTheOutlineAway) {
    Open();
    Move(100, 50);
    ASSERT_FALSE(image()->CellOutlineForTests().isEmpty());
    auto box = std::make_unique<QDialog>(F);
    box->setModal(true);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_TRUE(image()->CellOutlineForTests().isEmpty());
    box.reset();
    Move(120, 60);
    EXPECT_EQ(image()->CellOutlineForTests(), CellsAt(120, 60));
}

TEST_F(CellOutlineTest, WithTheOptionOffAMovePaintsNothing) {
    Open("[Option]\nShow Cells=0\n");
    PaintRecorder recorder(image());
    Move(100, 50);
    Move(130, 70);
    EXPECT_TRUE(image()->CellOutlineForTests().isEmpty());
    EXPECT_TRUE(recorder.Painted.empty());
}

// Scrolling moves the picture under a pointer that stays: the outline is
// the one for the picture's point now under it.
TEST_F(CellOutlineTest, TheOutlineFollowsThePictureScrolledUnderThePointer) {
    Photo = WriteBmp("tall.bmp", 300, 900, std::vector<Rgb>(std::size_t{300} * 900, Rgb{10, 200, 30}));
    Open();
    QCoreApplication::processEvents();
    ASSERT_GT(F->ScrollBox1->verticalScrollBar()->maximum(), 20);
    Move(60, 30);
    const QPoint at = OnPicture(60, 30);
    ASSERT_EQ(image()->CellOutlineForTests(), CellsAt(60, 30));
    F->ScrollBox1->verticalScrollBar()->setValue(20);
    ASSERT_EQ(image()->mapFrom(F, at), QPoint(60, 50));
    EXPECT_EQ(image()->CellOutlineForTests(), CellsAt(60, 50));
}

// Whenever a dab would paint, the outline shows where: cells that span
// fewer than 5 screen pixels are outlined by a 7 x 7 square centred on them.
struct SmallCells {
    const char* Name;
    int Brush, Cell, ZoomNum, ZoomDen;
    QPoint At;      // in the control's coordinates
    QRect Outlined; // in the control's coordinates
};

void PrintTo(const SmallCells& C, std::ostream* Out) {
    *Out << C.Name;
}

class SmallCellsTest : public CellOutlineTest, public ::testing::WithParamInterface<SmallCells> {};

TEST_P(SmallCellsTest, TheOutlineIsASevenPixelSquareAtLeast) {
    const SmallCells& c = GetParam();
    Open();
    for (std::size_t step = 0; step < ZoomSteps.size(); ++step)
        if (ZoomSteps[step].Num == c.ZoomNum && ZoomSteps[step].Den == c.ZoomDen)
            image()->SetZoomStep(static_cast<int>(step));
    F->UpDown1->SetPosition(c.Brush);
    F->UpDown2->SetPosition(c.Cell);
    QTest::mouseMove(F->windowHandle(), image()->mapTo(F, c.At));
    ASSERT_EQ(image()->CellOutlineForTests(), c.Outlined);
    const QImage shown = image()->grab().toImage();
    for (QPoint dark : {c.Outlined.topLeft(), c.Outlined.bottomRight()})
        EXPECT_EQ(shown.pixel(dark), qRgb(0, 0, 0)) << dark.x() << ", " << dark.y();
    EXPECT_EQ(shown.pixel(c.Outlined.topLeft() + QPoint(1, 1)), qRgb(255, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(Outline, SmallCellsTest,
                         ::testing::Values(
                             // The cell x 102-103, y 52-53.
                             SmallCells{"Brush1Cell2AtActualSize", 1, 2, 1, 1, {100, 50}, QRect(100, 50, 7, 7)},
                             // x 88-111, y 40-63 of the picture: screen x 5-6, y 2-3 of 13 x 8.
                             SmallCells{"Brush3Cell8AtOneSixteenth", 3, 8, 1, 16, {6, 3}, QRect(3, 0, 7, 7)},
                             // x 0-15, y 40-63: screen x 0, y 2-3; the square is cut by the edge.
                             SmallCells{"AtTheLeftEdgeCutByIt", 3, 8, 1, 16, {0, 3}, QRect(0, 0, 4, 7)},
                             // 4 x 4 screen pixels at 1/4: x 96-111, y 48-63 -> 24-27, 12-15.
                             SmallCells{"FourPixelsGrowToSeven", 1, 16, 1, 4, {25, 13}, QRect(23, 11, 7, 7)},
                             // 5 x 5 stays as it is: brush 1, cell 5 at 100 %.
                             SmallCells{"FivePixelsStay", 1, 5, 1, 1, {100, 50}, QRect(100, 50, 5, 5)}),
                         [](const ::testing::TestParamInfo<SmallCells>& Row) { return std::string(Row.param.Name); });

// During a stroke the pointer may leave the picture while the next dab still
// paints cells inside it (the dab is cut at the edge): those are outlined.
TEST_F(CellOutlineTest, DuringAStrokeTheCellsInsideAreOutlinedFromJustOutside) {
    Open();
    QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture(5, 50));
    for (QPoint p : {QPoint(-3, 50), QPoint(100, -6), QPoint(203, 119), QPoint(-5, -5)}) {
        SCOPED_TRACE(testing::Message() << p.x() << ", " << p.y());
        Move(p.x(), p.y());
        ASSERT_FALSE(CellsAt(p.x(), p.y()).isEmpty());
        EXPECT_EQ(image()->CellOutlineForTests(), CellsAt(p.x(), p.y()));
    }
    Move(-40, 50);
    EXPECT_TRUE(image()->CellOutlineForTests().isEmpty()) << "the next dab paints nothing";
    QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture(-40, 50));
    Move(-3, 50);
    EXPECT_TRUE(image()->CellOutlineForTests().isEmpty()) << "no stroke: the pointer is not over the picture";
}
