#include "tests/gui/GuiFixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>

#include "files/TIniFile.h"

#include <fstream>
#include <functional>

// The window on a desktop of the test's choosing: a screen of 1280 x 800 with
// a work area of 1100 x 750, and a window-manager frame of 4 pixels at the
// sides and bottom and 24 at the top, unless a test changes them.
class FitTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        TForm1::DesktopSeam.WorkArea = [this] { return WorkArea; };
        TForm1::DesktopSeam.Screen = [this] { return Screen; };
        TForm1::DesktopSeam.FrameMargins = [this] { return Frame; };
    }
    void TearDown() override {
        GuiTest::TearDown();
        TForm1::DesktopSeam = {};
    }

    TForm1& Shown(TForm1& F) {
        F.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
        return F;
    }
    void WriteIni(const std::string& Text) { std::ofstream(Path("quilto.ini"), std::ios::binary) << Text; }
    std::string Picture(int Width, int Height) {
        // Built with append: "p" + std::to_string(...) trips a false -Wrestrict of g++ 12 at -O3.
        std::string name = "p";
        name.append(std::to_string(Width)).append("x").append(std::to_string(Height)).append(".bmp");
        return WriteBmp(name, Width, Height,
                        std::vector<Rgb>(static_cast<std::size_t>(Width * Height), Rgb{10, 200, 30}));
    }
    // The outer rectangle centred on the work area from the screen's origin.
    QRect Centred(int Width, int Height) const {
        return QRect((WorkArea.width() - Width) / 2, (WorkArea.height() - Height) / 2, Width, Height);
    }
    // The scroll box shows or hides its bars, and so sizes its viewport,
    // from the event loop.
    static QSize Viewport(TForm1& F) {
        QCoreApplication::sendPostedEvents();
        return F.ScrollBox1->viewport()->size();
    }
    static void ExpectBars(TForm1& F, bool Horizontal, bool Vertical) {
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(F.ScrollBox1->horizontalScrollBar()->isVisible(), Horizontal);
        EXPECT_EQ(F.ScrollBox1->verticalScrollBar()->isVisible(), Vertical);
    }

    // The rectangle centred on the whole screen, as the first show centres.
    QRect OnScreenCentre(QSize Outer) const {
        return QRect(std::max(0, (Screen.width() - Outer.width()) / 2),
                     std::max(0, (Screen.height() - Outer.height()) / 2), Outer.width(), Outer.height());
    }
    // What the close wrote: Left, Top, Width, Height.
    QRect SavedOuter() const {
        TIniFile ini(Path("quilto.ini"));
        return QRect(ini.ReadInteger("FormPosition", "SelfLeft", -1), ini.ReadInteger("FormPosition", "SelfTop", -1),
                     ini.ReadInteger("FormPosition", "SelfWidth", -1),
                     ini.ReadInteger("FormPosition", "SelfHeight", -1));
    }
    // The window system reports a change of the frame with a move event.
    static void FrameMoved(TForm1& F) {
        QMoveEvent moved(F.pos(), F.pos());
        QApplication::sendEvent(&F, &moved);
    }
    // FrameWidth and FrameHeight hold the outer size less the viewport.
    static void ExpectFrameSize(TForm1& F) {
        const QSize outer = TForm1Probe::OuterRect(F).size();
        EXPECT_EQ(TForm1Probe::FrameWidth(F), outer.width() - Viewport(F).width());
        EXPECT_EQ(TForm1Probe::FrameHeight(F), outer.height() - Viewport(F).height());
    }

    QSize Screen{1280, 800};
    QSize WorkArea{1100, 750};
    QMargins Frame{4, 24, 4, 4};
};

static QSize Thickness(const QMargins& M) {
    return QSize(M.left() + M.right(), M.top() + M.bottom());
}

// What the window system reports as the frame is believed only when it can
// be a window manager's frame; otherwise the window is placed and saved as
// if it had none.
TEST_F(FitTest, OnlyABelievableFrameShapesTheWindowAndWhatTheCloseSaves) {
    struct Case {
        const char* What;
        QMargins Reported, Believed;
    };
    const Case cases[] = {
        {"the window manager's 1 x 1 frame window, not yet grown: -799 x -599", {0, 0, -799, -599}, {}},
        {"no frame", {}, {}},
        {"a 1 x 1 frame window with the window at its offset in it", {1, 22, -800, -621}, {}},
        {"a side far too thick", {0, 700, 0, 0}, {}},
        {"openbox's frame under Xvfb", {1, 20, 1, 5}, {1, 20, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Frame = c.Reported;
        WriteIni("");
        TForm1& f = Shown(Start());
        const QRect outer = OnScreenCentre(QSize(800, 600));
        EXPECT_EQ(TForm1Probe::OuterRect(f), outer);
        EXPECT_EQ(f.geometry(), outer.marginsRemoved(c.Believed));
        EXPECT_EQ(f.minimumSize(), QSize(470, 320) - Thickness(c.Believed));
        ExpectFrameSize(f);
        f.close();
        EXPECT_EQ(SavedOuter(), outer);

        TForm1& g = Shown(Start(Picture(600, 400)));
        QTest::mouseClick(g.CheckBox1, Qt::LeftButton);
        ASSERT_TRUE(g.CheckBox1->isChecked());
        EXPECT_EQ(Viewport(g), QSize(600, 400));
        const int fw = TForm1Probe::FrameWidth(g), fh = TForm1Probe::FrameHeight(g);
        EXPECT_EQ(TForm1Probe::OuterRect(g), Centred(fw + 600, fh + 400));
        EXPECT_EQ(g.geometry(), Centred(fw + 600, fh + 400).marginsRemoved(c.Believed));
    }
}

// A window manager still busy framing the window reports garbage first; the
// true frame follows.
TEST_F(FitTest, AFrameThatReadsGarbageFirstEndsWithTheExactLayoutSizeCentred) {
    const QMargins openbox(1, 20, 1, 5);
    for (QMargins garbage : {QMargins(0, 0, -799, -599), QMargins(1, 22, -800, -621)}) {
        SCOPED_TRACE(::testing::PrintToString(garbage));
        Frame = garbage;
        WriteIni("");
        TForm1& f = Shown(Start());
        Frame = openbox;
        FrameMoved(f);
        const QRect outer = OnScreenCentre(QSize(800, 600));
        EXPECT_EQ(TForm1Probe::OuterRect(f), outer);
        EXPECT_EQ(f.geometry(), outer.marginsRemoved(openbox));
        EXPECT_EQ(f.minimumSize(), QSize(468, 295));
        ExpectFrameSize(f);
        f.close();
        EXPECT_EQ(SavedOuter(), outer);
    }
}

// Started before the window manager, which frames the window long after the
// first show: the first click on the check box fits the picture exactly,
// because the frame is measured right before the fit.
TEST_F(FitTest, AWindowManagerArrivingLongAfterTheWindowLeavesTheFirstFitExact) {
    Frame = QMargins();
    TForm1& f = Shown(Start(Picture(600, 400)));
    Frame = QMargins(1, 20, 1, 5);
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton);
    ASSERT_TRUE(f.CheckBox1->isChecked());
    EXPECT_EQ(Viewport(f), QSize(600, 400));
    ExpectBars(f, false, false);
    const int fw = TForm1Probe::FrameWidth(f), fh = TForm1Probe::FrameHeight(f);
    EXPECT_EQ(TForm1Probe::OuterRect(f), Centred(fw + 600, fh + 400));
    EXPECT_EQ(f.minimumSize(), QSize(468, 295));
}

// Once the window has its frame, a later change of it (another theme,
// maximising) leaves the window where the window manager has put it and
// only updates what the next fit and the minimum use.
TEST_F(FitTest, ALaterChangeOfTheFrameMovesNothingAndNeverUnmaximises) {
    TForm1& f = Shown(Start(Picture(600, 400)));
    const int fw = TForm1Probe::FrameWidth(f), fh = TForm1Probe::FrameHeight(f);
    const QRect client = f.geometry();
    Frame = QMargins(2, 30, 2, 8);
    FrameMoved(f);
    EXPECT_EQ(f.geometry(), client);
    EXPECT_EQ(TForm1Probe::FrameWidth(f), fw + 4 - 8);
    EXPECT_EQ(TForm1Probe::FrameHeight(f), fh + 38 - 28);
    EXPECT_EQ(f.minimumSize(), QSize(466, 282));

    f.showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.isMaximized());
    Frame = QMargins(0, 20, 0, 0);
    FrameMoved(f);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.isMaximized());
    EXPECT_EQ(TForm1Probe::FrameWidth(f), fw - 8);
    EXPECT_EQ(TForm1Probe::FrameHeight(f), fh + 20 - 28);
    EXPECT_EQ(f.minimumSize(), QSize(470, 300));
}

TEST_F(FitTest, TheFrameIsTheOuterSizeLessTheViewport) {
    TForm1& f = Shown(Start());
    EXPECT_EQ(TForm1Probe::OuterRect(f).size(), QSize(800, 600));
    EXPECT_EQ(TForm1Probe::FrameWidth(f), 800 - Viewport(f).width());
    EXPECT_EQ(TForm1Probe::FrameHeight(f), 600 - Viewport(f).height());
    EXPECT_GE(TForm1Probe::FrameHeight(f), 24 + 4 + 25);
}

TEST_F(FitTest, TurningTheOptionOnFitsTheWindowToThePicture) {
    const int fw = TForm1Probe::FrameWidth(Start()), fh = TForm1Probe::FrameHeight(*Form);
    const int extent = Form->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int wa = WorkArea.width(), ha = WorkArea.height();
    struct Case {
        const char* What;
        QSize Picture;
        QRect Outer;
        QSize Viewport; // empty: not checked
        bool Horizontal, Vertical;
    };
    const Case cases[] = {
        {"smaller than the work area", {600, 400}, Centred(fw + 600, fh + 400), {600, 400}, false, false},
        {"wider and taller", {1300, 900}, QRect(0, 0, wa, ha), {}, true, true},
        {"only wider", {1300, 300}, QRect(0, (ha - fh - 300) / 2, wa, fh + 300 + extent), {wa - fw, 300}, true, false},
        {"only taller", {600, 900}, QRect((wa - fw - 600) / 2, 0, fw + 600 + extent, ha), {600, ha - fh}, false, true},
        {"one pixel too wide: (-1) div 2 is 0, so no scroll-bar height is added",
         {wa - fw + 1, 300},
         QRect(0, (ha - fh - 300) / 2, wa, fh + 300),
         {},
         true,
         true},
        {"10 x 10: the minimum size at the corner of the fitted size",
         {10, 10},
         QRect((wa - fw - 10) / 2, (ha - fh - 10) / 2, 470, 320),
         {470 - fw, 320 - fh},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TForm1& f = Shown(Start(Picture(c.Picture.width(), c.Picture.height())));
        f.CheckBox1->setChecked(true);
        EXPECT_EQ(TForm1Probe::OuterRect(f), c.Outer);
        if (!c.Viewport.isEmpty()) {
            EXPECT_EQ(Viewport(f), c.Viewport);
        }
        ExpectBars(f, c.Horizontal, c.Vertical);
    }
}

TEST_F(FitTest, TheScrollBarThicknessComesFromTheDesktop) {
    TForm1::DesktopSeam.ScrollBarExtent = [] { return 30; };
    TForm1& f = Shown(Start(Picture(600, 900)));
    f.CheckBox1->setChecked(true);
    EXPECT_EQ(TForm1Probe::OuterRect(f).width(), TForm1Probe::FrameWidth(f) + 600 + 30);
}

TEST_F(FitTest, EachLoadFitsWhileTheOptionIsOn) {
    WriteIni("[FormPosition]\nSelfWidth=900\nSelfHeight=700\n[Option]\nAuto View=1\n");
    Picture(700, 300);
    TForm1& f = Start(Picture(500, 400));
    const int fw = TForm1Probe::FrameWidth(f), fh = TForm1Probe::FrameHeight(f);
    Shown(f);
    EXPECT_EQ(TForm1Probe::OuterRect(f), Centred(fw + 500, fh + 400));
    EXPECT_EQ(Viewport(f), QSize(500, 400));
    QTest::keyClick(&f, Qt::Key_Left);
    ASSERT_EQ(f.Image1->size(), QSize(700, 300));
    EXPECT_EQ(TForm1Probe::OuterRect(f), Centred(fw + 700, fh + 300));
    EXPECT_EQ(Viewport(f), QSize(700, 300));
    ExpectBars(f, false, false);
}

// With the option on, each zoom step fits the window to the picture as
// shown, as a load does.
TEST_F(FitTest, EachZoomStepFitsTheWindowToThePictureAsShown) {
    WriteIni("[Option]\nAuto View=1\n");
    TForm1& f = Start(Picture(900, 600));
    const int fw = TForm1Probe::FrameWidth(f), fh = TForm1Probe::FrameHeight(f);
    Shown(f);
    QTest::keyClick(f.windowHandle(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(TForm1Probe::OuterRect(f), Centred(fw + 600, fh + 400));
    EXPECT_EQ(Viewport(f), QSize(600, 400));
    QTest::keyClick(f.windowHandle(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(TForm1Probe::OuterRect(f), Centred(fw + 900, fh + 600));
    EXPECT_EQ(Viewport(f), QSize(900, 600));
    ExpectBars(f, false, false);
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0 - p900x600.bmp  [900×600]");
}

TEST_F(FitTest, TurningTheOptionOffRestoresTheSizeReadAtStartCentred) {
    struct Case {
        const char* Ini;
        std::function<QRect(int Fw, int Fh)> Outer;
    };
    const Case cases[] = {
        {"", [this](int Fw, int Fh) { return Centred(Fw + 792, Fh + 548); }},
        {"[FormPosition]\nSelfTop=10\nSelfLeft=20\nSelfWidth=900\nSelfHeight=700\n",
         [this](int, int) { return Centred(900, 700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        WriteIni(c.Ini);
        TForm1& f = Shown(Start(Picture(300, 200)));
        f.CheckBox1->setChecked(true);
        f.CheckBox1->setChecked(false);
        const int fw = TForm1Probe::FrameWidth(f), fh = TForm1Probe::FrameHeight(f);
        EXPECT_EQ(TForm1Probe::OuterRect(f), c.Outer(fw, fh));
        EXPECT_EQ(Viewport(f), c.Outer(fw, fh).size() - QSize(fw, fh));
    }
}

TEST_F(FitTest, WithoutAPictureObjectTheOptionDoesNothingAndAnEmptyOneFitsToNothing) {
    TForm1& f = Shown(Start());
    const QRect before = TForm1Probe::OuterRect(f);
    f.CheckBox1->setChecked(true);
    EXPECT_EQ(TForm1Probe::OuterRect(f), before);
    f.CheckBox1->setChecked(false);
    EXPECT_EQ(TForm1Probe::OuterRect(f), before);

    QTest::mouseMove(f.Image1, QPoint(3, 3));
    ASSERT_TRUE(f.Image1->HasPicture());
    const int fw = TForm1Probe::FrameWidth(f), fh = TForm1Probe::FrameHeight(f);
    f.CheckBox1->setChecked(true);
    EXPECT_EQ(TForm1Probe::OuterRect(f), QRect(Centred(fw, fh).topLeft(), QSize(470, 320)));
    f.CheckBox1->setChecked(false);
    EXPECT_EQ(TForm1Probe::OuterRect(f), Centred(fw + 792, fh + 548));
    EXPECT_EQ(Viewport(f), QSize(792, 548));
}

TEST_F(FitTest, TheMinimumSizeIsAnOuterOne) {
    TForm1& f = Shown(Start());
    EXPECT_EQ(f.minimumSize(), QSize(470 - 8, 320 - 28));
    f.resize(100, 100);
    EXPECT_EQ(TForm1Probe::OuterRect(f).size(), QSize(470, 320));
}

// The window manager's frame turns up only after the window is mapped; the
// first move event after that brings it.
TEST_F(FitTest, AFrameKnownOnlyAfterTheFirstShowStillGivesTheExactFit) {
    Frame = QMargins();
    WriteIni("[Option]\nAuto View=1\n");
    TForm1& f = Start(Picture(600, 400));
    const int fw = TForm1Probe::FrameWidth(f), fh = TForm1Probe::FrameHeight(f);
    Shown(f);
    Frame = QMargins(3, 22, 5, 6);
    QMoveEvent moved(f.pos(), f.pos());
    QApplication::sendEvent(&f, &moved);
    EXPECT_EQ(TForm1Probe::FrameWidth(f), fw + 8);
    EXPECT_EQ(TForm1Probe::FrameHeight(f), fh + 28);
    EXPECT_EQ(Viewport(f), QSize(600, 400));
    ExpectBars(f, false, false);
    // No saved size: the first show centres the window on the whole screen.
    EXPECT_EQ(TForm1Probe::OuterRect(f), OnScreenCentre(QSize(fw + 8 + 600, fh + 28 + 400)));
    EXPECT_EQ(f.minimumSize(), QSize(470 - 8, 320 - 28));
}

TEST_F(FitTest, AFrameKnownOnlyAfterTheFirstShowKeepsTheSavedRectangle) {
    Frame = QMargins();
    WriteIni("[FormPosition]\nSelfTop=40\nSelfLeft=50\nSelfWidth=900\nSelfHeight=700\n");
    TForm1& f = Shown(Start());
    Frame = QMargins(4, 24, 4, 4);
    QMoveEvent moved(f.pos(), f.pos());
    QApplication::sendEvent(&f, &moved);
    EXPECT_EQ(TForm1Probe::OuterRect(f), QRect(50, 40, 900, 700));
    EXPECT_EQ(TForm1Probe::FrameWidth(f), 900 - Viewport(f).width());
    EXPECT_EQ(TForm1Probe::FrameHeight(f), 700 - Viewport(f).height());
}

namespace {

void Wheel(QWidget* Target, QPoint Angle) {
    QPointF at(2, 2);
    QWheelEvent event(at, Target->mapToGlobal(at), QPoint(), Angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(Target, &event);
}

} // namespace

TEST_F(FitTest, EveryWheelTurnScrollsByAFifthOfItsDeltaVerticallyOnly) {
    TForm1& f = Shown(Start(Picture(1000, 1400)));
    QScrollBar* vertical = f.ScrollBox1->verticalScrollBar();
    QScrollBar* horizontal = f.ScrollBox1->horizontalScrollBar();
    ASSERT_GT(vertical->maximum(), 200);
    const std::pair<const char*, QWidget*> targets[] = {
        {"Image1", f.Image1},
        {"viewport", f.ScrollBox1->viewport()},
        {"vertical bar", vertical},
        {"horizontal bar", horizontal},
        {"ScrollBox1", f.ScrollBox1},
        {"tool bar", f.Panel1},
        {"Open button", f.SpeedButton1},
        {"check box", f.CheckBox1},
        {"window", &f},
    };
    // Delta, then the position expected after it, from 100.
    const std::pair<int, int> turns[] = {{-120, 124}, {120, 100}, {4, 100},  {-4, 100},
                                         {-7, 101},   {7, 100},   {121, 76}, {0, 76}};
    for (auto [name, target] : targets) {
        SCOPED_TRACE(name);
        vertical->setValue(100);
        horizontal->setValue(30);
        for (auto [delta, position] : turns) {
            Wheel(target, QPoint(0, delta));
            EXPECT_EQ(vertical->value(), position) << delta;
        }
        Wheel(target, QPoint(120, 0));
        EXPECT_EQ(vertical->value(), 76) << "a sideways turn";
        EXPECT_EQ(horizontal->value(), 30);
    }
    vertical->setValue(10);
    Wheel(f.Image1, QPoint(0, 120));
    EXPECT_EQ(vertical->value(), 0);
    Wheel(f.Image1, QPoint(0, 120));
    EXPECT_EQ(vertical->value(), 0);
    vertical->setValue(vertical->maximum());
    Wheel(f.Image1, QPoint(0, -120));
    EXPECT_EQ(vertical->value(), vertical->maximum());
}

TEST_F(FitTest, AWheelTurnOverAPictureThatFitsLeavesThePosition) {
    TForm1& f = Shown(Start(Picture(50, 40)));
    Wheel(f.Image1, QPoint(0, -120));
    EXPECT_EQ(f.ScrollBox1->verticalScrollBar()->value(), 0);
}
