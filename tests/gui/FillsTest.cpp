#include "tests/gui/GuiFixture.h"

#include "document/MosaicBrush.h"

#include <QMenu>
#include <QToolButton>

#include <array>

namespace {

const char* const Items[] = {"平均马赛克", "安全马赛克", "纯色遮盖"};

} // namespace

// Two 64 x 48 pictures of varied pixels in one folder, the first shown in the
// window, driven through the window as the window system drives it.
class FillsTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        for (const char* name : {"a.bmp", "b.bmp"}) {
            std::vector<Rgb> pixels;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    pixels.push_back(Rgb{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                                         static_cast<std::uint8_t>((x * y + name[0]) % 253)});
            WriteBmp(name, 64, 48, pixels);
        }
        F = &Start(Path("a.bmp"));
        F->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
        QTest::mouseMove(F->windowHandle(), QPoint(2, 2));
    }
    QWindow* window() { return F->windowHandle(); }
    QPoint OnPicture(int X, int Y) { return F->Image1->mapTo(F, QPoint(X, Y)); }
    // A right click at the widget's point p; the menu it opens, if any.
    QMenu* RightClick(QWidget* Widget, QPoint P) {
        QTest::mouseClick(window(), Qt::RightButton, {}, Widget->mapTo(F, P));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static QString Checked(QMenu* Menu) {
        for (QAction* item : Menu->actions())
            if (item->isChecked())
                return item->text().section('\t', 0, 0);
        return QString();
    }
    // A stroke pressed at the first point, with a dab at each of the others.
    void Stroke(const std::vector<QPoint>& Points) {
        QTest::mousePress(window(), Qt::LeftButton, {}, OnPicture(Points[0].x(), Points[0].y()));
        for (std::size_t k = 1; k < Points.size(); ++k)
            QTest::mouseMove(window(), OnPicture(Points[k].x(), Points[k].y()));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, OnPicture(Points.back().x(), Points.back().y()));
    }
    // The colour of Image1's pixel (x, y) as it paints itself.
    QColor OnScreen(int X, int Y) { return F->Image1->grab().toImage().pixelColor(X, Y); }

    TForm1* F = nullptr;
};

// Anywhere on the tool bar, on a button (a disabled one too), a label, a
// spinner or the check box, a right click opens the menu of the three fills with the one in use
// checked. Keys typed while it is open are the menu's: the arrow keys move in
// it without stepping through the folder, Escape closes it and not the window.
TEST_F(FillsTest, ARightClickOnTheToolBarOpensTheFillMenuWhichKeepsItsKeys) {
    const QString title = F->windowTitle();
    const std::pair<QWidget*, QPoint> spots[] = {
        {F->Panel1, QPoint(F->Panel1->width() - 3, 3)},
        {F->SpeedButton1, QPoint(5, 5)},
        {F->SpeedButton2, QPoint(5, 5)},
        {F->Label1, QPoint(3, 3)},
        {F->UpDown2, QPoint(3, 3)},
        {F->CheckBox1, QPoint(3, 3)},
    };
    for (const auto& [widget, p] : spots) {
        SCOPED_TRACE(widget->objectName().toStdString());
        QMenu* menu = RightClick(widget, p);
        ASSERT_TRUE(menu);
        // The fills first; below them Ctrl+F's item and its kinds (FindTest).
        ASSERT_EQ(menu->actions().size(), 10);
        // Each item names its key, in the menu's column of keys.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(menu->actions()[k]->text(), QString::fromUtf8(Items[k]) + QString("\tCtrl+%1").arg(k + 1));
        EXPECT_EQ(Checked(menu), QString::fromUtf8(Items[0]));
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left, Qt::Key_PageDown, Qt::Key_PageUp})
            QTest::keyClick(menu, key);
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(F->windowTitle(), title) << "a key in the menu stepped the folder";
        ASSERT_TRUE(F->isVisible()) << "Escape in the menu closed the window";
    }
    EXPECT_EQ(F->OpenDocument().Fill(), FillKind::Average);
    // The folder keys still step once the menu is closed.
    QTest::keyClick(window(), Qt::Key_Right);
    EXPECT_NE(F->windowTitle(), title);
}

TEST_F(FillsTest, AnItemOfTheMenuChosenWithTheKeysOrTheMouseIsTheFill) {
    QMenu* menu = RightClick(F->Panel1, QPoint(F->Panel1->width() - 3, 3));
    ASSERT_TRUE(menu);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(F->OpenDocument().Fill(), FillKind::Secure);

    menu = RightClick(F->SpeedButton4, QPoint(4, 4));
    ASSERT_TRUE(menu);
    EXPECT_EQ(Checked(menu), QString::fromUtf8(Items[1]));
    const QPoint solid = menu->actionGeometry(menu->actions()[2]).center();
    QTest::mouseMove(menu->windowHandle(), solid);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, solid);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(F->OpenDocument().Fill(), FillKind::Solid);
}

// Ctrl+1, Ctrl+2 and Ctrl+3 choose the fills, and the outline under the
// pointer shows at once which one the next dab uses.
TEST_F(FillsTest, CtrlDigitsChooseTheFillAndTheOutlineShowsIt) {
    struct Case {
        Qt::Key Key;
        FillKind Fill;
        QColor Dark, Light;
    };
    const Case cases[] = {
        {Qt::Key_2, FillKind::Secure, QColor(0, 96, 0), QColor(144, 255, 144)},
        {Qt::Key_3, FillKind::Solid, QColor(160, 0, 0), QColor(255, 160, 160)},
        {Qt::Key_1, FillKind::Average, QColor(0, 0, 0), QColor(255, 255, 255)},
    };
    QTest::mouseMove(window(), OnPicture(30, 20));
    const QRect outline = F->Image1->CellOutlineForTests();
    ASSERT_FALSE(outline.isEmpty());
    std::vector<QColor> darks;
    for (const Case& c : cases) {
        QTest::keyClick(window(), c.Key, Qt::ControlModifier);
        EXPECT_EQ(F->OpenDocument().Fill(), c.Fill);
        EXPECT_EQ(OnScreen(outline.left(), outline.top()), c.Dark);
        EXPECT_EQ(OnScreen(outline.left() + 1, outline.top() + 1), c.Light);
    }
}

// A stroke with each fill paints what the brush paints with it, reading the
// picture as loaded under the key of this load; Ctrl+Z, Ctrl+Shift+Z, the
// lock and Undo work as with the average.
TEST_F(FillsTest, EveryFillPaintsAStrokeThatCanBeTakenBackAndPutBack) {
    const TBitmap source = F->OpenDocument().SourceBitmap();
    const std::vector<QPoint> points = {{10, 10}, {20, 12}, {30, 30}, {12, 40}};
    for (const auto& [key, kind] : {std::pair{Qt::Key_1, FillKind::Average}, std::pair{Qt::Key_2, FillKind::Secure},
                                    std::pair{Qt::Key_3, FillKind::Solid}}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QTest::keyClick(window(), key, Qt::ControlModifier);
        Stroke(points);
        TBitmap expected = source;
        const MosaicFill fill{kind, &source, F->OpenDocument().FillKey()};
        for (std::size_t k = 1; k < points.size(); ++k)
            PaintMosaicCells(expected, TRect{0, 0, 64, 48}, points[k].x(), points[k].y(), 3, 8, fill);
        EXPECT_TRUE(SamePixels(F->Image1->Bitmap(), expected));
        EXPECT_FALSE(F->UpDown2->isEnabled()) << "the cell size is locked";
        QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(SamePixels(F->Image1->Bitmap(), source));
        QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(SamePixels(F->Image1->Bitmap(), expected));
        F->SpeedButton4->click();
        EXPECT_TRUE(SamePixels(F->Image1->Bitmap(), source));
        EXPECT_TRUE(F->UpDown2->isEnabled());
    }
    EXPECT_TRUE(SamePixels(F->OpenDocument().SourceBitmap(), source));
}

// Each picture loaded draws a new key: the same secure stroke on the same
// picture gives other noise after a load, the same noise within one.
TEST_F(FillsTest, EveryLoadDrawsANewSecureKey) {
    QTest::keyClick(window(), Qt::Key_2, Qt::ControlModifier);
    const std::uint64_t first = F->OpenDocument().FillKey();
    QTest::keyClick(window(), Qt::Key_Right);
    QTest::keyClick(window(), Qt::Key_Left);
    EXPECT_NE(F->OpenDocument().FillKey(), first);
    Stroke({{20, 20}, {40, 20}});
    const TBitmap once = F->Image1->Bitmap();
    F->SpeedButton4->click();
    Stroke({{20, 20}, {40, 20}});
    EXPECT_TRUE(SamePixels(F->Image1->Bitmap(), once)) << "Undo keeps the key";
}
