/*
 * Draws strokes on a loaded picture and checks that undo and redo give back exactly the pixels of
 * each stage. Open() starts the window and keeps the picture as loaded; Stroke() paints and keeps
 * a copy of the result, so snapshot n is the picture after the n-th stroke since Open(). The tests
 * then press keys or buttons and compare the working picture with a snapshot. They also follow the
 * cell size controls, which are locked while strokes are on the picture.
 */
#include "tests/gui/GuiFixture.h"

#include "document/StrokeHistory.h"

#include <QToolButton>

// The window with a 40 x 30 picture from the command line, driven by real
// mouse presses on Image1 and real key presses through the window.
class UndoKeysTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // QTest keeps the held buttons in a global, so a press left over from an earlier test
        // would otherwise count here.
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        Picture = WriteBmp("a.bmp", 40, 30, VariedPixels(40, 30));
    }
    void TearDown() override {
        // The bound is a static member shared by all windows; a small one set by a test would
        // otherwise stay for the tests after it.
        TForm1::StrokeHistoryBytes = StrokeHistory::DefaultMaxBytes;
        GuiTest::TearDown();
    }
    void Open() {
        F = &Start(Picture);
        F->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
        // Starts the list anew, so a second Open() in one test counts its snapshots from 0 again.
        Snapshots = {working()};
    }
    const TBitmap& working() { return F->Image1->Bitmap(); }
    // A left stroke through the points; the picture after it is kept.
    void Stroke(std::initializer_list<QPoint> Points) {
        QTest::mousePress(F->Image1, Qt::LeftButton, {}, *Points.begin());
        // The first point is moved to as well, because a press alone paints nothing. A stroke of
        // one point thus still makes one dab. The list must not be empty, since its first and last
        // points are read.
        for (QPoint p : Points)
            QTest::mouseMove(F->Image1, p);
        QTest::mouseRelease(F->Image1, Qt::LeftButton, {}, *(Points.end() - 1));
        Snapshots.push_back(working());
    }
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers) { QTest::keyClick(F->windowHandle(), Key, Modifiers); }
    // Not the plain opposite of Unlocked(): if the three controls disagree, both are false. That
    // is why the tests check the one as well as the other.
    bool Locked() { return !F->UpDown2->isEnabled() && !F->Label4->isEnabled() && F->SpeedButton4->isEnabled(); }
    bool Unlocked() { return F->UpDown2->isEnabled() && F->Label4->isEnabled() && !F->SpeedButton4->isEnabled(); }
    bool Shows(std::size_t Snapshot) { return SamePixels(working(), Snapshots.at(Snapshot)); }

    std::string Picture;
    TForm1* F = nullptr;
    // The picture as loaded, then after each stroke.
    std::vector<TBitmap> Snapshots;
};

constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

TEST_F(UndoKeysTest, TheKeysStepThroughOverlappingStrokesBothWays) {
    Open();
    // The strokes cross each other, so a step back must restore the pixels of the stroke below and
    // not those of the loaded picture.
    Stroke({QPoint(5, 5), QPoint(12, 8), QPoint(20, 10)});
    Stroke({QPoint(15, 8), QPoint(30, 20)});
    Stroke({QPoint(25, 15), QPoint(18, 22), QPoint(10, 25)});
    ASSERT_FALSE(Shows(2));
    struct Step {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::size_t Shows; // snapshot: 0 as loaded, n after stroke n
        bool Locked;
    };
    // Two steps back from 3 give 1, and two steps forward give 3 again. A redo at the end and an
    // undo at the start change nothing, nor does Z without Ctrl. The lock opens only at snapshot 0
    // and closes again with the first redo.
    const Step steps[] = {
        {Qt::Key_Z, Ctrl, 2, true},
        {Qt::Key_Z, Ctrl, 1, true},
        {Qt::Key_Z, CtrlShift, 2, true},
        {Qt::Key_Y, Ctrl, 3, true},
        {Qt::Key_Y, Ctrl, 3, true},
        {Qt::Key_Z, Qt::NoModifier, 3, true},
        {Qt::Key_Z, Qt::AltModifier, 3, true},
        {Qt::Key_Z, Ctrl, 2, true},
        {Qt::Key_Z, Ctrl, 1, true},
        {Qt::Key_Z, Ctrl, 0, false},
        {Qt::Key_Z, Ctrl, 0, false},
        {Qt::Key_Z, CtrlShift, 1, true},
    };
    int n = 0;
    for (const Step& step : steps) {
        Key(step.Key, step.Modifiers);
        EXPECT_TRUE(Shows(step.Shows)) << "step " << n;
        EXPECT_EQ(Locked(), step.Locked) << "step " << n;
        EXPECT_EQ(Unlocked(), !step.Locked) << "step " << n;
        ++n;
    }
}

TEST_F(UndoKeysTest, ANewStrokeAfterAnUndoDropsTheRedo) {
    Open();
    Stroke({QPoint(5, 5), QPoint(20, 10)});
    Stroke({QPoint(15, 8), QPoint(30, 20)});
    Key(Qt::Key_Z, Ctrl);
    ASSERT_TRUE(Shows(1));
    // A press and a release without a move between them leave no dab, so this must not count as a
    // new stroke.
    QTest::mousePress(F->Image1, Qt::LeftButton, {}, QPoint(30, 25));
    QTest::mouseRelease(F->Image1, Qt::LeftButton, {}, QPoint(30, 25));
    Key(Qt::Key_Z, CtrlShift);
    EXPECT_TRUE(Shows(2)) << "a stroke that painted nothing keeps the redo";
    Key(Qt::Key_Z, Ctrl);
    // Painted on top of snapshot 1 and kept as snapshot 3. From here on snapshot 2 can no longer
    // be reached.
    Stroke({QPoint(35, 25), QPoint(30, 20)});
    Key(Qt::Key_Z, CtrlShift);
    Key(Qt::Key_Y, Ctrl);
    EXPECT_TRUE(Shows(3));
    // One step back from 3 gives 1, not 2: the dropped stroke has left no gap in the history.
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(Shows(1));
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(Shows(0));
    EXPECT_TRUE(Unlocked());
}

// The Undo button, a right press and a load take the picture back to one
// without strokes: nothing is left to take back or to put back.
TEST_F(UndoKeysTest, UndoRightPressAndLoadEmptyTheHistory) {
    std::vector<Rgb> other(12, Rgb{200, 100, 50});
    WriteBmp("b.bmp", 4, 3, other);
    Open();
    Stroke({QPoint(5, 5), QPoint(20, 10)});
    Stroke({QPoint(15, 8), QPoint(30, 20)});
    // Leaves one stroke to undo and one to redo, so the button has both sides to empty.
    Key(Qt::Key_Z, Ctrl);
    F->SpeedButton4->click();
    ASSERT_TRUE(Shows(0));
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_Y}) {
        Key(key, Ctrl);
        EXPECT_TRUE(Shows(0));
        EXPECT_TRUE(Unlocked());
    }

    Stroke({QPoint(5, 5), QPoint(20, 10)});
    QTest::mousePress(F->Image1, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(F->Image1, Qt::RightButton, {}, QPoint(5, 5));
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(Shows(0));
    EXPECT_TRUE(Unlocked());

    Stroke({QPoint(5, 5), QPoint(20, 10)});
    Key(Qt::Key_Left, Qt::NoModifier); // loads b.bmp
    ASSERT_EQ(F->windowTitle(), QString::fromUtf8("Quilto v2.0 - b.bmp  [4×3]"));
    // The new picture has another size and is not in Snapshots, so it is compared with its own
    // copy.
    const TBitmap loaded = working();
    Key(Qt::Key_Z, Ctrl);
    Key(Qt::Key_Z, CtrlShift);
    EXPECT_TRUE(SamePixels(working(), loaded));
    EXPECT_TRUE(Unlocked());
}

// A load while the left button is held: the stroke goes on on the new
// picture, and taking it back gives the new picture as loaded.
TEST_F(UndoKeysTest, AStrokeGoingOnAfterALoadIsTakenBackOnTheNewPicture) {
    // Same size as a.bmp but other pixels: parts saved from the old picture would fit here and be
    // noticed only by their colours. Red wraps at 256, so index 300 has red 44 and blue 42.
    std::vector<Rgb> other(std::size_t{40} * 30);
    for (std::size_t i = 0; i < other.size(); ++i)
        other[i] = Rgb{static_cast<std::uint8_t>(i), 100, static_cast<std::uint8_t>(i / 7)};
    WriteBmp("b.bmp", 40, 30, other);
    Open();
    Stroke({QPoint(5, 5), QPoint(20, 10)});
    QTest::mousePress(F->Image1, Qt::LeftButton, {}, QPoint(10, 10));
    // Makes a dab on the old picture, so the load comes in the middle of a stroke that has already
    // painted.
    QTest::mouseMove(F->Image1, QPoint(10, 10));
    Key(Qt::Key_Left, Qt::NoModifier);
    const TBitmap loaded = working();
    QTest::mouseMove(F->Image1, QPoint(30, 20));
    QTest::mouseRelease(F->Image1, Qt::LeftButton, {}, QPoint(30, 20));
    ASSERT_FALSE(SamePixels(working(), loaded));
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(SamePixels(working(), loaded));
    EXPECT_TRUE(Unlocked());
    // Neither the finished stroke nor the first dab on a.bmp may be applied to the new picture.
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(SamePixels(working(), loaded)) << "the strokes of the picture before are gone";
}

// One dab at (10, 10) saves about 2.4 KB and one at (28, 18) about 2.2 KB.
TEST_F(UndoKeysTest, StrokesBeyondTheBoundStayOnThePictureAndKeepTheLock) {
    // Enough for either dab alone but not for both, about 4.6 KB together, so the second stroke
    // pushes out the first.
    TForm1::StrokeHistoryBytes = 4000;
    Open();
    Stroke({QPoint(10, 10)});
    Stroke({QPoint(28, 18)});
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(Shows(1));
    EXPECT_TRUE(Locked()) << "the first stroke was dropped and is still on the picture";
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(Shows(1));
    EXPECT_TRUE(Locked());

    // Less than a single dab needs, so the only stroke is not kept at all.
    TForm1::StrokeHistoryBytes = 1000;
    Open();
    Stroke({QPoint(10, 10)});
    Key(Qt::Key_Z, Ctrl);
    EXPECT_TRUE(Shows(1)) << "a stroke larger than the bound cannot be taken back";
    EXPECT_TRUE(Locked());
    // The button does not depend on the history: it brings back the loaded picture even when no
    // stroke was kept.
    F->SpeedButton4->click();
    EXPECT_TRUE(Shows(0));
}
