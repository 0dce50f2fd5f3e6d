#include "tests/gui/GuiFixture.h"

#include "document/MosaicBrush.h"
#include "widgets/ScaledView.h"
#include "widgets/ViewScale.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>

#include <fstream>

namespace {

int StepOf(int Num, int Den) {
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i)
        if (ZoomSteps[i].Num == Num && ZoomSteps[i].Den == Den)
            return static_cast<int>(i);
    return -1;
}

QRect AsQRect(const TRect& R) {
    return R.IsEmpty() ? QRect() : QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

} // namespace

// The photo's window, driven through the window as the window system drives
// it: Shift+drags on the picture.
class RectangleTest : public PhotoWindowTest {
  protected:
    // Shift+press at p of Image1 and a move to q, where the left button is
    // then held; Shift is up from the press on.
    void ShiftDrag(QPoint P, QPoint Q) {
        QTest::mousePress(F->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, OnPicture(P));
        if (Q != P)
            QTest::mouseMove(F->windowHandle(), OnPicture(Q));
    }
    void Release(QPoint At) { QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture(At)); }
    // The picture after the rectangle X, Y, W, H is painted on the one shown.
    TBitmap Painted(int X, int Y, int W, int H) {
        TBitmap expected = working();
        PaintMosaicRect(expected, X, Y, W, H, 8);
        return expected;
    }
};

// Both corners inclusive, either first, and parts outside the picture: the
// pixels are those of the document's rectangle X, Y, W, H; while the button
// is held the cells are outlined (Show Cells on, the brush's outline not
// shown), the size is shown beside the pointer and nothing is painted.
TEST_F(RectangleTest, TheReleasePaintsTheCellsThatTheRectangleTouches) {
    struct Case {
        const char* Name;
        int Num, Den;
        QPoint Press, To; // Image1's own coordinates
        int X, Y, W, H;   // picture pixels
    };
    const Case cases[] = {
        {"down right", 1, 1, {20, 10}, {61, 43}, 20, 10, 42, 34},
        {"up left", 1, 1, {61, 43}, {20, 10}, 20, 10, 42, 34},
        {"down left", 1, 1, {61, 10}, {20, 43}, 20, 10, 42, 34},
        {"beyond the bottom right", 1, 1, {190, 100}, {230, 150}, 190, 100, 41, 51},
        {"beyond the top left", 1, 1, {5, 5}, {-10, -20}, -10, -20, 16, 26},
        {"one pixel", 1, 1, {33, 33}, {33, 33}, 33, 33, 1, 1},
        {"enlarged 3/1", 3, 1, {30, 31}, {152, 92}, 10, 10, 41, 21},
        {"reduced 1/4", 1, 4, {5, 5}, {40, 25}, 20, 20, 141, 81},
    };
    Open();
    ASSERT_TRUE(F->Image1->ShowsCells());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        F->SpeedButton4->click();
        F->Image1->SetZoomStep(StepOf(c.Num, c.Den));
        const TBitmap expected = Painted(c.X, c.Y, c.W, c.H);
        ShiftDrag(c.Press, c.To);
        ASSERT_TRUE(TForm1Probe::RectangleHeld(*F));
        EXPECT_FALSE(TForm1Probe::Drawing(*F));
        const QRect cells = AsQRect(RectArea(200, 120, c.X, c.Y, c.W, c.H, 8));
        EXPECT_EQ(F->Image1->CellOutlineForTests(), ScaledView::ToView(cells, F->Image1->Scale()));
        EXPECT_EQ(F->ScrollBox1->PointerNote(), QString::fromUtf8("%1 × %2").arg(c.W).arg(c.H));
        EXPECT_TRUE(SamePixels(working(), Source)) << "painted before the release";
        EXPECT_TRUE(Unlocked());
        Release(c.To);
        EXPECT_TRUE(SamePixels(working(), expected));
        EXPECT_FALSE(SamePixels(working(), Source));
        EXPECT_TRUE(Locked());
        EXPECT_FALSE(TForm1Probe::RectangleHeld(*F));
        EXPECT_TRUE(F->ScrollBox1->PointerNote().isEmpty());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

// A rectangle is one stroke among the others: Ctrl+Z takes it back whole,
// Ctrl+Shift+Z puts it back, a right click brings back the picture as loaded.
TEST_F(RectangleTest, ARectangleIsOneStrokeForTheKeysAndTheLock) {
    Open();
    QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture({100, 60}));
    QTest::mouseMove(F->windowHandle(), OnPicture({101, 60}));
    QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, OnPicture({101, 60}));
    const TBitmap afterStroke = working();
    ASSERT_FALSE(SamePixels(afterStroke, Source));
    const TBitmap afterRectangle = Painted(90, 50, 100, 60);
    ShiftDrag({90, 50}, {189, 109});
    Release({189, 109});
    ASSERT_TRUE(SamePixels(working(), afterRectangle));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SamePixels(working(), afterStroke));
    EXPECT_TRUE(Locked());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Unlocked());
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(SamePixels(working(), afterRectangle));
    EXPECT_TRUE(Locked());
    QTest::mouseClick(F->windowHandle(), Qt::RightButton, {}, OnPicture({5, 5}));
    EXPECT_TRUE(SamePixels(working(), Source));
    EXPECT_TRUE(Unlocked());
}

// A right press while the rectangle is held drops it, and nothing else: the
// strokes stay, the releases record and lock nothing, and the next right
// click is the usual Undo.
TEST_F(RectangleTest, ARightPressCancelsTheRectangleOnly) {
    Open();
    for (bool strokeFirst : {false, true}) {
        SCOPED_TRACE(strokeFirst ? "after a stroke" : "on the picture as loaded");
        F->SpeedButton4->click();
        if (strokeFirst)
            ShiftDrag({10, 10}, {30, 20}), Release({30, 20});
        const TBitmap before = working();
        ShiftDrag({50, 40}, {120, 90});
        QTest::mousePress(F->windowHandle(), Qt::RightButton, {}, OnPicture({120, 90}));
        EXPECT_FALSE(TForm1Probe::RectangleHeld(*F));
        EXPECT_TRUE(F->ScrollBox1->PointerNote().isEmpty());
        EXPECT_EQ(F->Image1->CellOutlineForTests(), AsQRect(DabArea(200, 120, TRect{0, 0, 200, 120}, 120, 90, 3, 8)))
            << "the brush's outline is not back";
        EXPECT_TRUE(SamePixels(working(), before));
        QTest::mouseRelease(F->windowHandle(), Qt::RightButton, {}, OnPicture({120, 90}));
        QTest::mouseMove(F->windowHandle(), OnPicture({150, 100}));
        Release({150, 100});
        EXPECT_TRUE(SamePixels(working(), before));
        EXPECT_EQ(Locked(), strokeFirst);
        EXPECT_EQ(Unlocked(), !strokeFirst);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(SamePixels(working(), Source)) << "the cancelled rectangle was recorded";
    }
}

// The keys keep their meaning during the drag: a folder key loads the next
// picture, Ctrl+V the clipboard's; the rectangle is dropped, and its
// release paints nothing on the picture loaded.
TEST_F(RectangleTest, APictureLoadedByAKeyDropsTheRectangle) {
    Open();
    auto* mime = new QMimeData;
    QImage pasted(5, 4, QImage::Format_RGB32);
    pasted.fill(qRgb(10, 20, 30));
    mime->setImageData(pasted);
    QGuiApplication::clipboard()->setMimeData(mime);
    for (auto [key, modifiers] : {std::pair{Qt::Key_Left, Qt::KeyboardModifiers()}, {Qt::Key_V, Qt::ControlModifier}}) {
        SCOPED_TRACE(key == Qt::Key_Left ? "Left" : "Ctrl+V");
        F->SpeedButton4->click();
        ShiftDrag({0, 0}, {3, 2});
        const QString caption = F->windowTitle();
        Key(key, modifiers);
        ASSERT_NE(F->windowTitle(), caption);
        EXPECT_FALSE(TForm1Probe::RectangleHeld(*F));
        EXPECT_TRUE(F->ScrollBox1->PointerNote().isEmpty());
        const TBitmap loaded = working();
        Release({3, 2});
        EXPECT_TRUE(SamePixels(working(), loaded));
        EXPECT_TRUE(Unlocked());
    }
}

// With Show Cells off the rectangle is outlined all the same, in the fill's
// colours (the solid fill's reds), on the screen only; a move repaints the
// outline's lines, not the picture within them.
TEST_F(RectangleTest, TheOutlineShowsInTheFillsColoursWithShowCellsOff) {
    Open("[Option]\nShow Cells=0\n");
    Key(Qt::Key_3, Qt::ControlModifier);
    ShiftDrag({20, 10}, {60, 40});
    ASSERT_EQ(F->Image1->CellOutlineForTests(), QRect(16, 8, 48, 40));
    const QImage shown = F->Image1->grab().toImage();
    EXPECT_EQ(shown.pixel(16, 8), qRgb(160, 0, 0));
    EXPECT_EQ(shown.pixel(63, 30), qRgb(160, 0, 0));
    EXPECT_EQ(shown.pixel(17, 9), qRgb(255, 160, 160));
    const Rgb within = PixelAt(Source, 40, 30);
    EXPECT_EQ(shown.pixel(40, 30), qRgb(within.R, within.G, within.B));
    EXPECT_TRUE(SamePixels(working(), Source));

    struct PaintRecorder : QObject {
        bool eventFilter(QObject*, QEvent* Event) override {
            if (Event->type() == QEvent::Paint)
                Painted += static_cast<QPaintEvent*>(Event)->region();
            return false;
        }
        QRegion Painted;
    } recorder;
    F->Image1->installEventFilter(&recorder);
    QTest::mouseMove(F->windowHandle(), OnPicture({100, 80}));
    F->Image1->removeEventFilter(&recorder);
    EXPECT_EQ(F->Image1->CellOutlineForTests(), QRect(16, 8, 88, 80));
    EXPECT_TRUE(recorder.Painted.contains(QPoint(103, 87)));
    EXPECT_TRUE(recorder.Painted.contains(QPoint(17, 47)));
    EXPECT_FALSE(recorder.Painted.contains(QPoint(40, 30)));
    Release({100, 80});
    TBitmap expected = Source;
    PaintMosaicRect(expected, 20, 10, 81, 71, 8, MosaicFill{FillKind::Solid, &Source, 0});
    EXPECT_TRUE(SamePixels(working(), expected));
}

// Held beyond the view's lower edge, still, the pointer scrolls the view by
// its distance outside at every tick, and the rectangle grows with the
// picture scrolled under it.
TEST_F(RectangleTest, ThePointerBeyondTheViewScrollsItAndTheRectangleFollows) {
    Photo = WriteBmp("tall.bmp", 300, 900, VariedPixels(300, 900));
    Open();
    QScrollBar* bar = F->ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    ASSERT_EQ(bar->value(), 0);
    QWidget* view = F->ScrollBox1->viewport();
    const QPoint below = view->mapTo(F, QPoint(60, view->height() + 6)); // 7 pixels beyond
    QTest::mousePress(F->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, OnPicture({60, 30}));
    QTest::mouseMove(F->windowHandle(), below);
    QSignalSpy scrolled(bar, &QScrollBar::valueChanged);
    for (int tick = 1; tick <= 3; ++tick) {
        ASSERT_TRUE(scrolled.wait(2000)) << "tick " << tick;
        EXPECT_EQ(bar->value(), 7 * tick);
        const int end = F->Image1->mapFrom(F, below).y();
        EXPECT_EQ(F->ScrollBox1->PointerNote(), QString::fromUtf8("1 × %1").arg(end - 30 + 1));
    }
    const QPoint end = F->Image1->mapFrom(F, below);
    const TBitmap expected = Painted(60, 30, 1, end.y() - 30 + 1);
    QTest::mouseRelease(F->windowHandle(), Qt::LeftButton, {}, below);
    EXPECT_TRUE(SamePixels(working(), expected));
    const int after = bar->value();
    QTest::mouseMove(F->windowHandle(), below + QPoint(1, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(scrolled.wait(100)) << "the view went on scrolling after the release";
    EXPECT_EQ(bar->value(), after);
}

// A rectangle whose release never came (a modal box took the mouse, and
// nothing cancelled it) does not outlive the next left press: a press
// without Shift is a stroke as always, which its release ends.
TEST_F(RectangleTest, ALeftPressAfterALostReleaseIsAStrokeOfItsOwn) {
    Open();
    ShiftDrag({10, 10}, {100, 80});
    {
        QDialog box(F);
        box.setModal(true);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QTest::mouseRelease(box.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    }
    TBitmap expected = Source;
    PaintMosaicCells(expected, TRect{0, 0, 200, 120}, 51, 40, 3, 8);
    QTest::mousePress(F->windowHandle(), Qt::LeftButton, {}, OnPicture({50, 40}));
    QTest::mouseMove(F->windowHandle(), OnPicture({51, 40}));
    Release({51, 40});
    EXPECT_TRUE(SamePixels(working(), expected));
    QTest::mouseMove(F->windowHandle(), OnPicture({150, 90}));
    EXPECT_TRUE(SamePixels(working(), expected)) << "the stroke did not end at the release";
    EXPECT_FALSE(TForm1Probe::Drawing(*F));
}

// Each fill paints the rectangle as the document's own rectangle does with
// that fill, the secure one with the picture's key.
TEST_F(RectangleTest, EveryFillPaintsTheRectangleAsTheDocumentDoes) {
    Open();
    const std::pair<Qt::Key, FillKind> fills[] = {
        {Qt::Key_1, FillKind::Average}, {Qt::Key_2, FillKind::Secure}, {Qt::Key_3, FillKind::Solid}};
    for (auto [key, kind] : fills) {
        SCOPED_TRACE(static_cast<int>(kind));
        F->SpeedButton4->click();
        Key(key, Qt::ControlModifier);
        TBitmap expected = Source;
        PaintMosaicRect(expected, 30, 20, 101, 61, 8, MosaicFill{kind, &Source, F->OpenDocument().FillKey()});
        ShiftDrag({130, 80}, {30, 20});
        Release({30, 20});
        EXPECT_TRUE(SamePixels(working(), expected));
    }
}

// The picture area names the gesture beside the picture, on the grey of the
// view; resting on the picture shows nothing over it, which stays as it is
// with the cells outlined under the pointer.
TEST_F(RectangleTest, ThePictureAreasTipShowsBesideThePictureOnly) {
    Open();
    // A tip hidden stays visible a moment with its text: each rest starts
    // from a tip of another text.
    auto rest = [](QWidget* Widget, QPoint At) {
        QToolTip::showText(Widget->mapToGlobal(At), QStringLiteral("before"));
        QHelpEvent event(QEvent::ToolTip, At, Widget->mapToGlobal(At));
        QApplication::sendEvent(Widget, &event);
        return QToolTip::text();
    };
    const QString tip = F->ScrollBox1->toolTip();
    EXPECT_TRUE(tip.contains(QString::fromUtf8("Shift+拖动：矩形")));
    EXPECT_EQ(rest(F->ScrollBox1->viewport(), QPoint(300, 200)), tip);
    EXPECT_NE(rest(F->Image1, QPoint(100, 60)), tip);
    QToolTip::hideText();
}
