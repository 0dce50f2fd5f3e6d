#include "tests/gui/GuiFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>

// A stroke ends, as a release would end it, when the window loses the mouse
// during it: a modal window opens (the real boxes and dialogs, where the
// button is then released), another window is activated, or the release
// goes elsewhere. The moves after it paint nothing.
class StrokeEndTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        App().SetMessageSeam(nullptr);
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        // The folder key from the picture leads to a damaged one.
        std::ofstream(Path("broken.png"), std::ios::binary) << "not a png";
        F = &Start(WriteBmp("photo.bmp", 60, 40, VariedPixels(60, 40)));
        ASSERT_EQ(F->OpenDocument().FileList().size(), 2u);
        F->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F));
    }
    QWindow* window() { return F->windowHandle(); }
    QPoint OnPicture(int X, int Y) { return F->Image1->mapTo(F, QPoint(X, Y)); }
    // Runs act on the modal window that the next step opens, inside its own
    // loop; fails the test when none opens in time.
    static void OnModal(const std::function<void(QDialog*)>& Act) {
        auto* timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [timer, tries, Act] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal && ++*tries < 300)
                return;
            timer->stop();
            timer->deleteLater();
            if (!modal) {
                ADD_FAILURE() << "no modal window opened";
                return;
            }
            Act(modal);
        });
        timer->start(10);
    }
    // A stroke begun and painting: the press, then one dab.
    void BeginStroke() {
        QTest::mousePress(window(), Qt::LeftButton, {}, OnPicture(4, 5));
        QTest::mouseMove(window(), OnPicture(5, 5));
        ASSERT_TRUE(TForm1Probe::Drawing(*F));
        ASSERT_FALSE(SamePixels(F->Image1->Bitmap(), F->OpenDocument().SourceBitmap()));
    }
    // After the loss: the stroke has ended as a release ends it, and a move
    // over the picture with no button held paints nothing.
    void ExpectEnded() {
        EXPECT_FALSE(TForm1Probe::Drawing(*F));
        EXPECT_FALSE(F->UpDown2->isEnabled()) << "the end of a stroke locks the cell size";
        EXPECT_TRUE(F->SpeedButton4->isEnabled());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        const TBitmap before = F->Image1->Bitmap();
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        QTest::mouseMove(window(), OnPicture(45, 30));
        QTest::mouseMove(window(), OnPicture(50, 32));
        EXPECT_TRUE(SamePixels(F->Image1->Bitmap(), before)) << "a move with no button held painted";
    }

    TForm1* F = nullptr;
};

struct ModalDuringStroke {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};

void PrintTo(const ModalDuringStroke& C, std::ostream* Out) {
    *Out << C.Name;
}

class ModalStrokeEndTest : public StrokeEndTest, public ::testing::WithParamInterface<ModalDuringStroke> {};

// The key opens a modal window; the button is released over it and the
// window is closed.
TEST_P(ModalStrokeEndTest, AModalWindowEndsTheStroke) {
    QGuiApplication::clipboard()->setText("words, no picture");
    bool opened = false;
    OnModal([&opened](QDialog* Modal) {
        opened = true;
        QTest::mouseRelease(Modal->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        Modal->reject();
    });
    BeginStroke();
    QTest::keyClick(window(), GetParam().Key, GetParam().Modifiers);
    ASSERT_TRUE(opened);
    ExpectEnded();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ModalStrokeEndTest,
    ::testing::Values(ModalDuringStroke{"TheErrorBoxOfADamagedPicture", Qt::Key_Left, Qt::NoModifier},
                      ModalDuringStroke{"TheOpenDialog", Qt::Key_O, Qt::ControlModifier},
                      ModalDuringStroke{"TheSaveDialog", Qt::Key_S, Qt::ControlModifier},
                      ModalDuringStroke{"TheSimpleBox", Qt::Key_V, Qt::ControlModifier}),
    [](const ::testing::TestParamInfo<ModalDuringStroke>& Row) { return std::string(Row.param.Name); });

TEST_F(StrokeEndTest, AnotherWindowActivatedEndsTheStroke) {
    BeginStroke();
    ASSERT_TRUE(QTest::qWaitForWindowActive(F));
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ExpectEnded();
}

// The release went to another client (the grab was broken): the next move
// comes with no button held, and ends the stroke before it could paint.
TEST_F(StrokeEndTest, AMoveWithNoButtonHeldEndsTheStroke) {
    BeginStroke();
    const TBitmap before = F->Image1->Bitmap();
    QTestPrivate::qtestMouseButtons = Qt::NoButton;
    QTest::mouseMove(window(), OnPicture(45, 30));
    EXPECT_TRUE(SamePixels(F->Image1->Bitmap(), before)) << "the move painted";
    ExpectEnded();
}
