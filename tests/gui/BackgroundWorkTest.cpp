#include "tests/gui/GuiFixture.h"

#include "files/TemporaryFile.h"
#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"
#include "mainwindow/pictures/PictureWorker.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolButton>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using Kind = TApplication::MessageKind;

namespace {

// Holds every work started until Release, so that a test acts while a save
// or a copy is still under way.
class HeldWork {
  public:
    void Hold() {
        PictureWorker::StartSeam = [this] {
            std::unique_lock<std::mutex> lock(Guard);
            ++Started;
            Changed.notify_all();
            Changed.wait(lock, [this] { return Released; });
        };
    }
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(Guard);
            Released = true;
        }
        Changed.notify_all();
    }
    // Waits until Count works have reached the hold.
    void WaitStarted(int Count) {
        std::unique_lock<std::mutex> lock(Guard);
        Changed.wait(lock, [&] { return Started >= Count; });
    }

  private:
    std::mutex Guard;
    std::condition_variable Changed;
    int Started = 0;
    bool Released = false;
};

QByteArray ClipboardPng() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr ? data->data("image/png") : QByteArray();
}

TBitmap Decoded(const QByteArray& Bytes) {
    TBitmap picture;
    EXPECT_TRUE(DecodePicture(std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()), picture));
    return picture;
}

// Noise, the fourth byte 0 as every decoder leaves it.
TBitmap Noise(int Width, int Height) {
    TBitmap picture(Width, Height);
    std::uint32_t state = 7;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            state = state * 1664525u + 1013904223u;
            std::uint8_t* p = picture.ScanLine(y) + 4 * static_cast<std::size_t>(x);
            p[0] = static_cast<std::uint8_t>(state >> 24);
            p[1] = static_cast<std::uint8_t>(state >> 16);
            p[2] = static_cast<std::uint8_t>(state >> 8);
            p[3] = 0;
        }
    return picture;
}

std::string Encoded(const TBitmap& Picture, SaveType Type) {
    const std::vector<std::uint8_t> bytes = EncodePicture(Picture, Type, 80);
    return {bytes.begin(), bytes.end()};
}

} // namespace

// The window with a picture of a folder of two, shown; the Save dialog
// answers with a name and a type, and every run is counted.
class BackgroundWorkTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        Photo = WriteBmp("photo.bmp", 40, 30, VariedPixels(40, 30));
        WriteBmp("second.bmp", 20, 10, VariedPixels(20, 10));
        TSavePictureDialog::ExecuteSeam = [this](TSavePictureDialog& Dialog) {
            ++DialogRuns;
            if (AnswerName.empty())
                return false;
            Dialog.FileName = QString::fromStdString(AnswerName);
            Dialog.FilterIndex = AnswerIndex;
            return true;
        };
    }
    void TearDown() override {
        Work.Release();
        GuiTest::TearDown();
        PictureWorker::StartSeam = nullptr;
    }
    TForm1& StartShown() {
        TForm1& f = Start(Photo);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        return f;
    }
    void Save(const std::string& Name, int Index) {
        AnswerName = Name;
        AnswerIndex = Index;
        Form->SpeedButton2->click();
    }
    void Stroke(TForm1& F, int X, int Y) {
        const QPoint at = F.Image1->mapTo(&F, QPoint(X, Y));
        QTest::mousePress(F.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(F.windowHandle(), at + QPoint(1, 0));
        QTest::mouseRelease(F.windowHandle(), Qt::LeftButton, {}, at + QPoint(1, 0));
    }
    void Key(TForm1& F, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(F.windowHandle(), Key, Modifiers);
    }
    QProgressBar* Bar(TForm1& F) { return F.ScrollBox1->findChild<QProgressBar*>("SaveProgress"); }

    HeldWork Work;
    std::string Photo;
    std::string AnswerName;
    int AnswerIndex = 1;
    int DialogRuns = 0;
};

// The file is the picture as the dialog left it; meanwhile the window paints,
// steps through its folder and copies, and shows the save's progress along
// the bottom of the picture area once it has run a moment.
TEST_F(BackgroundWorkTest, TheFileHoldsThePictureAsTheDialogReturnedWhileTheWindowGoesOn) {
    TForm1& f = StartShown();
    const TBitmap confirmed = f.Image1->Bitmap();
    const QRect scrollBox = f.ScrollBox1->geometry();
    Work.Hold();
    Save(Path("out"), 3);
    Work.WaitStarted(1);
    EXPECT_FALSE(fs::exists(Path("out.png")));
    Stroke(f, 20, 15);
    EXPECT_FALSE(SamePixels(f.Image1->Bitmap(), confirmed)) << "the stroke was painted";
    Key(f, Qt::Key_Right);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - second.bmp  [20×10]"));
    const TBitmap second = f.Image1->Bitmap();
    Key(f, Qt::Key_C, Qt::ControlModifier);

    QTest::qWait(400);
    ASSERT_NE(Bar(f), nullptr);
    EXPECT_TRUE(Bar(f)->isVisible());
    const QRect view = f.ScrollBox1->viewport()->geometry();
    EXPECT_EQ(Bar(f)->geometry().bottom(), view.bottom());
    EXPECT_EQ(Bar(f)->width(), view.width());
    EXPECT_LE(Bar(f)->height(), 6);
    EXPECT_EQ(Bar(f)->maximum(), 30);
    EXPECT_EQ(f.ScrollBox1->geometry(), scrollBox) << "the layout stays";
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - second.bmp  [20×10]")) << "the caption stays";

    Work.Release();
    TForm1Probe::FinishWork(f);
    EXPECT_EQ(Slurp(Path("out.png")), Encoded(confirmed, SaveType::Png));
    EXPECT_FALSE(Bar(f)->isVisible());
    EXPECT_TRUE(SamePixels(Decoded(ClipboardPng()), second));
    EXPECT_TRUE(Messages.empty());
}

// Strokes painted while the save reads the same pixels on its thread (the
// ThreadSanitizer build watches this one) leave the file as confirmed.
TEST_F(BackgroundWorkTest, StrokesWhileASaveEncodesLeaveTheFileAsConfirmed) {
    SavePictureFile(Noise(600, 400), Photo, SaveType::Bmp, 80);
    TForm1& f = StartShown();
    const TBitmap confirmed = f.Image1->Bitmap();
    Save(Path("out"), 3);
    for (int i = 0; i < 20; ++i)
        Stroke(f, 10 + 25 * i, 10 + 18 * i);
    TForm1Probe::FinishWork(f);
    EXPECT_FALSE(SamePixels(f.Image1->Bitmap(), confirmed));
    EXPECT_EQ(Slurp(Path("out.png")), Encoded(confirmed, SaveType::Png));
}

// A save runs, a second waits; a third Save opens its dialog only once one
// of them is done. Both to one name: the later picture is left.
TEST_F(BackgroundWorkTest, OneSaveRunsOneWaitsAndTheLaterPictureIsLeft) {
    TForm1& f = StartShown();
    Work.Hold();
    Save(Path("out"), 2);
    Work.WaitStarted(1);
    Stroke(f, 20, 15);
    const TBitmap later = f.Image1->Bitmap();
    Save(Path("out"), 2);
    EXPECT_EQ(DialogRuns, 2);
    Save(Path("other"), 2);
    EXPECT_EQ(DialogRuns, 2) << "the third dialog waits";
    Stroke(f, 5, 5);
    AnswerName.clear();
    Work.Release();
    TForm1Probe::FinishWork(f);
    QCoreApplication::processEvents();
    EXPECT_EQ(DialogRuns, 3) << "the dialog opens once a save is done";
    EXPECT_EQ(Slurp(Path("out.bmp")), Encoded(later, SaveType::Bmp));
    EXPECT_FALSE(fs::exists(Path("other.bmp")));
}

// The error box waits while a button is held (a stroke goes on) and while a
// dialog is open.
TEST_F(BackgroundWorkTest, AFailedSaveIsShownOnceNoButtonIsHeldAndNoDialogIsOpen) {
    TForm1& f = StartShown();
    const QPoint at = f.Image1->mapTo(&f, QPoint(10, 10));
    QTest::mousePress(f.windowHandle(), Qt::LeftButton, {}, at);
    Save(Path("missing/out"), 2);
    TForm1Probe::FinishWork(f);
    EXPECT_TRUE(Messages.empty()) << "shown while the button is held";
    QTest::mouseRelease(f.windowHandle(), Qt::LeftButton, {}, at);
    TForm1Probe::FinishWork(f);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, Kind::Error);
    EXPECT_EQ(Messages[0].Text.toStdString(),
              "Cannot create file \"" + Path("missing/out.bmp") + "\". No such file or directory.");

    QDialog dialog(&f);
    dialog.setModal(true);
    dialog.show();
    Save(Path("missing/again"), 2);
    TForm1Probe::FinishWork(f);
    EXPECT_EQ(Messages.size(), 1u) << "shown over a dialog";
    dialog.hide();
    TForm1Probe::FinishWork(f);
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_FALSE(TForm1Probe::WorkLeft(f));
}

// Closed while a save runs, the window stays, shows the progress at once
// and ignores input; once the file is written it closes, settings and all.
TEST_F(BackgroundWorkTest, AClosedWindowWaitsForTheSaveIgnoringInputThenCloses) {
    TForm1& f = StartShown();
    const TBitmap confirmed = f.Image1->Bitmap();
    Work.Hold();
    Save(Path("out"), 3);
    Work.WaitStarted(1);
    f.close();
    EXPECT_TRUE(f.isVisible());
    ASSERT_NE(Bar(f), nullptr);
    EXPECT_TRUE(Bar(f)->isVisible());
    const QString caption = f.windowTitle();
    Key(f, Qt::Key_Right);
    Stroke(f, 20, 15);
    Key(f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(f.windowTitle(), caption);
    EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), confirmed));
    EXPECT_FALSE(fs::exists(Path("quilto.ini"))) << "the settings wait for the save";
    Work.Release();
    TForm1Probe::FinishWork(f);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Slurp(Path("out.png")), Encoded(confirmed, SaveType::Png));
    EXPECT_NE(Slurp(Path("quilto.ini")).find("Brush=3\n"), std::string::npos);
    EXPECT_TRUE(Messages.empty());
}

// A second close request while the close waits ends the program at once:
// the old file stays and the save's temporary file goes.
TEST_F(BackgroundWorkTest, ASecondCloseRequestEndsTheProgramAtOnceAndKeepsTheOldFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::ofstream(Path("out.png")) << "old";
    const std::string big = Path("big.bmp");
    SavePictureFile(Noise(1500, 1000), big, SaveType::Bmp, 80);
    EXPECT_EXIT(
        {
            TemporaryFile::UnnamedAllowed = false;
            TForm1& f = Start(big);
            f.show();
            Save(Path("out"), 3);
            // Once the named temporary file is there, the save is writing.
            for (bool named = false; !named; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
                for (const auto& entry : fs::directory_iterator(Dir))
                    named = named || entry.path().filename().string().starts_with(".quilto-");
            f.close();
            f.close();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(Slurp(Path("out.png")), "old");
    for (const auto& entry : fs::directory_iterator(Dir))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".quilto-")) << entry.path();
}

// Another program's copy made while the encode runs stays on the clipboard.
TEST_F(BackgroundWorkTest, AnotherCopyMadeWhileTheCopyIsEncodedStays) {
    TForm1& f = StartShown();
    Work.Hold();
    Key(f, Qt::Key_C, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText("theirs");
    Work.Release();
    TForm1Probe::FinishWork(f);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "theirs");
    EXPECT_TRUE(ClipboardPng().isEmpty());
}

// A newer Ctrl+C replaces one still encoded: only the later picture reaches
// the clipboard. Ctrl+V meanwhile pastes what the clipboard holds then.
TEST_F(BackgroundWorkTest, ANewerCopyReplacesOneStillEncodedAndAPasteTakesTheClipboardAsItIs) {
    TForm1& f = StartShown();
    const TBitmap theirs = Noise(7, 5);
    auto* mime = new QMimeData;
    mime->setData("image/png", QByteArray::fromStdString(Encoded(theirs, SaveType::Png)));
    QGuiApplication::clipboard()->setMimeData(mime);
    Work.Hold();
    Key(f, Qt::Key_C, Qt::ControlModifier);
    Stroke(f, 20, 15);
    const TBitmap later = f.Image1->Bitmap();
    Key(f, Qt::Key_C, Qt::ControlModifier);
    Work.WaitStarted(2);
    Key(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - 剪贴板  [7×5]"));
    EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), theirs));
    QSignalSpy changes(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    Work.Release();
    TForm1Probe::FinishWork(f);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(SamePixels(Decoded(ClipboardPng()), later));
}

// Closed during a copy, the window first puts it on the clipboard.
TEST_F(BackgroundWorkTest, AClosedWindowFinishesTheCopyFirst) {
    TForm1& f = StartShown();
    QGuiApplication::clipboard()->setText("before");
    Work.Hold();
    Key(f, Qt::Key_C, Qt::ControlModifier);
    f.close();
    EXPECT_TRUE(f.isVisible());
    Work.Release();
    TForm1Probe::FinishWork(f);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(SamePixels(Decoded(ClipboardPng()), f.Image1->Bitmap()));
}
