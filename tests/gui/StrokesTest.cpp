#include "GuiFixture.h"

#include <MosaicBrush.h>

#include <QToolButton>

#include <cstring>
#include <filesystem>

namespace {

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ConstScanLine(y), b.ConstScanLine(y), a.RowBytes()) != 0)
            return false;
    return true;
}

} // namespace

// A 40 x 30 picture of varied pixels, loaded from the command line.
class StrokeTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        std::vector<Rgb> pixels;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                pixels.push_back(Rgb{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                                     static_cast<std::uint8_t>((x * y) % 251)});
        picture = WriteBmp("a.bmp", 40, 30, pixels);
        f = &Start(picture);
        source = TForm1Probe::SourceBitmap(*f);
        expected = source;
    }
    TImage* image() { return f->Image1; }
    const TBitmap& working() { return f->Image1->Bitmap(); }
    // What the working picture must hold after a dab at (x, y).
    void Dab(int x, int y, int brush = 3, int cell = 8) {
        PaintMosaicCells(expected, TRect{0, 0, 40, 30}, x, y, brush, cell);
    }
    bool Locked() { return !f->UpDown2->isEnabled() && !f->Label4->isEnabled() && f->SpeedButton4->isEnabled(); }
    bool Unlocked() { return f->UpDown2->isEnabled() && f->Label4->isEnabled() && !f->SpeedButton4->isEnabled(); }

    std::string picture;
    TForm1* f = nullptr;
    TBitmap source;
    TBitmap expected;
};

TEST_F(StrokeTest, APressAndReleaseWithoutAMovePaintsNothingButLocks) {
    ASSERT_TRUE(Unlocked());
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(TForm1Probe::Drawing(*f));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(TForm1Probe::Drawing(*f));
    EXPECT_TRUE(SamePixels(working(), source));
    EXPECT_TRUE(Locked());
}

TEST_F(StrokeTest, MovesWithoutAStrokePaintNothing) {
    QTest::mouseMove(image(), QPoint(12, 12));
    QTest::mousePress(image(), Qt::RightButton, {}, QPoint(12, 12));
    QTest::mouseMove(image(), QPoint(20, 14));
    QTest::mouseRelease(image(), Qt::RightButton, {}, QPoint(20, 14));
    EXPECT_TRUE(SamePixels(working(), source));
    EXPECT_TRUE(Unlocked());
}

TEST_F(StrokeTest, EveryMoveOfAStrokeIsOneDabAlsoOutsideThePicture) {
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    for (QPoint p : {QPoint(5, 5), QPoint(-6, 12), QPoint(-40, 12), QPoint(44, 31), QPoint(30, 20)}) {
        QTest::mouseMove(image(), p);
        Dab(p.x(), p.y());
        ASSERT_TRUE(SamePixels(working(), expected)) << p.x() << "," << p.y();
    }
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(-50, -50));
    EXPECT_TRUE(Locked());
    QTest::mouseMove(image(), QPoint(20, 5));
    EXPECT_TRUE(SamePixels(working(), expected)) << "the release ended the stroke";
    EXPECT_TRUE(SamePixels(TForm1Probe::SourceBitmap(*f), source));
}

TEST_F(StrokeTest, ARightPressMidStrokeRestoresAndTheStrokeGoesOn) {
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(image(), QPoint(5, 5));
    QTest::mousePress(image(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(SamePixels(working(), source));
    EXPECT_TRUE(Unlocked());
    QTest::mouseMove(image(), QPoint(30, 20));
    Dab(30, 20);
    EXPECT_TRUE(SamePixels(working(), expected));
    QTest::mouseRelease(image(), Qt::RightButton, {}, QPoint(30, 20));
    EXPECT_TRUE(Locked());
    QTest::mouseMove(image(), QPoint(5, 25));
    EXPECT_TRUE(SamePixels(working(), expected)) << "the right release ended the stroke";
}

TEST_F(StrokeTest, OneUndoRemovesEveryStroke) {
    for (QPoint p : {QPoint(5, 5), QPoint(30, 20)}) {
        QTest::mousePress(image(), Qt::LeftButton, {}, p);
        QTest::mouseMove(image(), p);
        QTest::mouseRelease(image(), Qt::LeftButton, {}, p);
    }
    ASSERT_FALSE(SamePixels(working(), source));
    f->SpeedButton4->click();
    EXPECT_TRUE(SamePixels(working(), source));
    EXPECT_TRUE(working().SharesPixelsWith(TForm1Probe::SourceBitmap(*f)));
    EXPECT_TRUE(Unlocked());
    f->SpeedButton4->setEnabled(true);
    f->SpeedButton4->click();
    EXPECT_TRUE(SamePixels(working(), source));
}

TEST_F(StrokeTest, TheBrushSizeChangesWhileTheCellSizeIsLocked) {
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(image(), QPoint(5, 5));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(5, 5));
    Dab(5, 5);
    f->UpDown1->UpButton()->click();
    EXPECT_EQ(f->Label1->text(), "4");
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(25, 18));
    QTest::mouseMove(image(), QPoint(25, 18));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(25, 18));
    Dab(25, 18, 4, 8);
    EXPECT_TRUE(SamePixels(working(), expected));
}

TEST_F(StrokeTest, AFolderKeyDuringAStrokeUnlocksAndTheReleaseLocksAgain) {
    std::vector<Rgb> other(12, Rgb{200, 100, 50});
    WriteBmp("b.bmp", 4, 3, other);
    Start(picture);
    f = form.get();
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(image(), Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_TRUE(Locked());
    QTest::keyClick(f, Qt::Key_Left);
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Quilto v2.0 - b.bmp  [4×3]"));
    EXPECT_TRUE(Unlocked());
    QTest::mouseMove(image(), QPoint(1, 1));
    EXPECT_EQ(PixelAt(working(), 0, 0).r, 200);
    QTest::mouseRelease(image(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(Locked());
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
