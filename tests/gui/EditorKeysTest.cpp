#include "tests/gui/GuiFixture.h"

#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

// Ctrl+O, Ctrl+S and Ctrl+Q pressed as the window system delivers them,
// through the window to the focus widget, in the states that matter.
class EditorKeysTest : public GuiTest {
  protected:
    void Show(TForm1& F) {
        F.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
    }
    int Opened = 0;
    int Saved = 0;
    void CountDialogs() {
        TOpenPictureDialog::ExecuteSeam = [this](auto&) {
            ++Opened;
            return false;
        };
        TSavePictureDialog::ExecuteSeam = [this](auto&) {
            ++Saved;
            return false;
        };
    }
};

TEST_F(EditorKeysTest, EachKeyDoesWhatItsButtonDoesAndNothingWhenTheButtonIsDisabled) {
    struct Case {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool WithPicture; // Save is enabled once a picture was opened
        int Opens, Saves;
        bool Closes;
    };
    const Case cases[] = {
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, false, 1, 0, false},
        {"Ctrl+O, picture", Qt::Key_O, Qt::ControlModifier, true, 1, 0, false},
        {"Ctrl+S, Save disabled", Qt::Key_S, Qt::ControlModifier, false, 0, 0, false},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, true, 0, 1, false},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, false, 0, 0, true},
        {"Ctrl+Q, picture", Qt::Key_Q, Qt::ControlModifier, true, 0, 0, true},
        {"S", Qt::Key_S, Qt::NoModifier, true, 0, 0, false},
        {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, true, 0, 0, false},
        {"Q", Qt::Key_Q, Qt::NoModifier, true, 0, 0, false},
    };
    const std::string picture = WriteBmp("a.bmp", 2, 2, std::vector<Rgb>(4, Rgb{1, 2, 3}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(Path("quilto.ini"));
        TForm1& f = Start(c.WithPicture ? picture : std::string());
        Show(f);
        ASSERT_EQ(f.SpeedButton2->isEnabled(), c.WithPicture);
        Opened = Saved = 0;
        CountDialogs();
        QTest::keyClick(f.windowHandle(), c.Key, c.Modifiers);
        EXPECT_EQ(Opened, c.Opens);
        EXPECT_EQ(Saved, c.Saves);
        EXPECT_EQ(!f.isVisible(), c.Closes);
        EXPECT_EQ(std::filesystem::exists(Path("quilto.ini")), c.Closes) << "the close writes the settings";
    }
}

TEST_F(EditorKeysTest, CtrlOOpensThePictureChosen) {
    const std::string picture = WriteBmp("a.bmp", 3, 2, std::vector<Rgb>(6, Rgb{1, 2, 3}));
    TForm1& f = Start();
    Show(f);
    TOpenPictureDialog::ExecuteSeam = [&](auto& Dialog) {
        Dialog.FileName = QString::fromStdString(picture);
        return true;
    };
    QTest::keyClick(f.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - a.bmp  [3×2]"));
    EXPECT_TRUE(f.SpeedButton2->isEnabled());
}

// The keys are not shortcuts, which Qt would take before the hook: the hook
// sees each press once, and the window then acts on it.
TEST_F(EditorKeysTest, TheHookSeesTheKeysBeforeTheWindowActsOnThem) {
    const std::string picture = WriteBmp("a.bmp", 2, 2, std::vector<Rgb>(4, Rgb{1, 2, 3}));
    TForm1& f = Start(picture);
    Show(f);
    CountDialogs();
    std::vector<QKeyCombination> seen;
    App().SetMessageHook([&](QKeyEvent& Key) {
        if (Key.key() != Qt::Key_Control && Key.key() != Qt::Key_Shift) // Qt Test presses those first
            seen.push_back(Key.keyCombination());
        EXPECT_EQ(Opened + Saved, 0) << "the hook comes first";
    });
    QTest::keyClick(f.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(f.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(f.windowHandle(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(f.windowHandle(), Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(f.windowHandle(), Qt::Key_O, Qt::ControlModifier);
    App().SetMessageHook(nullptr);
    EXPECT_EQ(Opened, 1);
    EXPECT_EQ(f.OpenDocument().Fill(), FillKind::Secure);
    const std::vector<QKeyCombination> expected{QKeyCombination(Qt::ControlModifier, Qt::Key_Z),
                                                QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z),
                                                QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                                QKeyCombination(Qt::ControlModifier, Qt::Key_2),
                                                QKeyCombination(Qt::ControlModifier, Qt::Key_O)};
    EXPECT_EQ(seen, expected);
}

// The real hook with a folder list: Escape still closes the window, and
// Ctrl with a folder key still steps (the hook looks at the key alone).
TEST_F(EditorKeysTest, TheFolderKeysAndEscapeKeepTheirMeaning) {
    WriteBmp("a.bmp", 2, 2, std::vector<Rgb>(4, Rgb{1, 2, 3}));
    WriteBmp("b.bmp", 3, 3, std::vector<Rgb>(9, Rgb{4, 5, 6}));
    TForm1& f = Start(Path("a.bmp"));
    Show(f);
    const QString first = f.windowTitle();
    QTest::keyClick(f.windowHandle(), Qt::Key_Left);
    EXPECT_NE(f.windowTitle(), first);
    QTest::keyClick(f.windowHandle(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(f.windowTitle(), first);
    QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(EditorKeysTest, TheToolBarExplainsItselfInChinese) {
    TForm1& f = Start();
    Show(f);
    const QString brush = QString::fromUtf8("画笔大小：格数");
    const QString cell = QString::fromUtf8("粒度：每格像素");
    const std::pair<QWidget*, QString> tips[] = {
        {f.SpeedButton1, QString::fromUtf8("打开图片 (Ctrl+O)")},
        {f.SpeedButton2, QString::fromUtf8("保存图片 (Ctrl+S)")},
        {f.SpeedButton4, QString::fromUtf8("撤销全部笔画，回到打开时的图片 (右键)")},
        {f.SpeedButton3, QString::fromUtf8("退出 (Ctrl+Q)")},
        {f.UpDown1, brush},
        {f.UpDown2, cell},
        {f.CheckBox1, QString::fromUtf8("窗口适应图片")},
        {f.Label1, brush},
        {f.Label2, cell},
    };
    for (const auto& [widget, tip] : tips)
        EXPECT_EQ(widget->toolTip(), tip) << widget->objectName().toStdString();
    EXPECT_TRUE(f.Panel1->toolTip().contains("Ctrl+Z"));
    EXPECT_TRUE(f.Panel1->toolTip().contains("Ctrl+Shift+Z"));
    for (const char* fill : {"平均马赛克 (Ctrl+1)", "安全马赛克 (Ctrl+2)", "纯色遮盖 (Ctrl+3)"})
        EXPECT_TRUE(f.Panel1->toolTip().contains(QString::fromUtf8(fill))) << fill;
    // The rectangle's gesture, on the tool bar and over the picture.
    const QString rectangle = QString::fromUtf8("Shift+拖动：矩形");
    EXPECT_TRUE(f.Panel1->toolTip().contains(rectangle));
    EXPECT_TRUE(f.ScrollBox1->toolTip().contains(rectangle));
    const QPoint onPicture(3, 3);
    QHelpEvent restOnPicture(QEvent::ToolTip, onPicture, f.Image1->mapToGlobal(onPicture));
    QApplication::sendEvent(f.Image1, &restOnPicture);
    EXPECT_EQ(QToolTip::text(), f.ScrollBox1->toolTip());
    QToolTip::hideText();

    // Resting on a disabled button or on an arrow of a spinner shows the tip.
    for (QWidget* widget : {static_cast<QWidget*>(f.SpeedButton2), static_cast<QWidget*>(f.UpDown2->UpButton())}) {
        const QPoint centre = widget->rect().center();
        QHelpEvent rest(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
        QApplication::sendEvent(widget, &rest);
        EXPECT_EQ(QToolTip::text(), widget == f.SpeedButton2 ? QString::fromUtf8("保存图片 (Ctrl+S)") : cell);
        QToolTip::hideText();
    }
}

namespace {

// Runs act on the modal box that the next step opens, from inside the box's
// own loop; a box left open is closed after 3 seconds with a failure.
void OnModalBox(std::function<void(QWidget*)> Act) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, act = std::move(Act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 300)
            return;
        poll->stop();
        poll->deleteLater();
        if (!modal) {
            ADD_FAILURE() << "no modal box opened";
            return;
        }
        act(modal);
        auto* watchdog = new QTimer(modal); // a timer of the box's own, gone with it
        watchdog->setSingleShot(true);
        QObject::connect(watchdog, &QTimer::timeout, modal, [modal] {
            if (modal->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                modal->close();
            }
        });
        watchdog->start(3000);
    });
    poll->start(10);
}

} // namespace

// The real boxes, with a folder list behind them: the editor's keys typed
// into the error box or the simple message box do nothing to the window (the
// error box keeps them from the hook; the simple box lets the hook see them,
// which acts on none of them), and Escape then closes only the error box.
TEST_F(EditorKeysTest, TheKeysInsideTheMessageBoxesLeaveTheWindowAlone) {
    App().SetMessageSeam(nullptr);
    WriteBmp("a.bmp", 2, 2, std::vector<Rgb>(4, Rgb{1, 2, 3}));
    std::ofstream(Path("broken.png"), std::ios::binary) << "not a png";
    TForm1& f = Start(Path("a.bmp"));
    Show(f);
    const QString caption = f.windowTitle();
    std::vector<int> seen;
    App().SetMessageHook([&](QKeyEvent& Key) { seen.push_back(Key.key()); });
    bool closedItself = false;
    auto typeInto = [&](QWidget* Box, bool Escape) {
        for (Qt::Key key : {Qt::Key_Q, Qt::Key_Z, Qt::Key_S, Qt::Key_O})
            QTest::keyClick(Box, key, Qt::ControlModifier);
        EXPECT_TRUE(f.isVisible());
        QTest::keyClick(Box, Escape ? Qt::Key_Escape : Qt::Key_Return);
        closedItself = !Box->isVisible();
    };

    OnModalBox([&](QWidget* Box) { typeInto(Box, true); });
    TOpenPictureDialog::ExecuteSeam = [&](auto& Dialog) {
        Dialog.FileName = QString::fromStdString(Path("broken.png"));
        return true;
    };
    QTest::keyClick(f.windowHandle(), Qt::Key_O, Qt::ControlModifier); // the error box
    EXPECT_TRUE(closedItself);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), caption);
    const std::vector<int> onlyCtrlO{Qt::Key_Control, Qt::Key_O};
    EXPECT_EQ(seen, onlyCtrlO) << "the error box keeps its keys from the hook";

    seen.clear();
    closedItself = false;
    OnModalBox([&](QWidget* Box) { typeInto(Box, false); });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("notes.txt")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop); // "不支持的文件格式！"
    EXPECT_TRUE(closedItself);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Qt::Key_Q), 1) << "the simple box lets the hook see the keys";
    App().SetMessageHook(nullptr);
}
