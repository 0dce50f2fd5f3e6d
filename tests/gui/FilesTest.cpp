// The window with names that are not plain files: FIFOs and devices in a
// picture's or the settings file's place, a picture too large to preview,
// and how often a close replaces the settings file.

#include "tests/files/AwkwardFiles.h"
#include "tests/gui/GuiFixture.h"

#include "graphics/PictureSaving.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <sys/inotify.h>

namespace fs = std::filesystem;
using Kind = TApplication::MessageKind;

namespace {

void Drop(TForm1& F, const std::string& Path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path))});
    DropOn(F, data);
}

// Runs act on the next modal dialog from inside its own loop, then makes sure
// it closes.
void OnModal(const std::function<void(QWidget*)>& Act) {
    auto* timer = new QTimer;
    // Call this before the click that opens the dialog: that click does not return until the
    // dialog closes, so only a timer firing in the dialog's loop can reach it. The tick polls
    // every 10 ms until a modal widget is active. Act is captured as a copy because the caller's
    // temporary is gone by then, but whatever Act itself captured by reference must still be
    // alive.
    QObject::connect(timer, &QTimer::timeout, [timer, Act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before Act, so that events handled while Act runs cannot tick again and run it
        // twice. The deletion is deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        Act(modal);
        if (modal->isVisible())
            modal->close();
    });
    timer->start(10);
}

std::string NotRegular(const std::string& Path) {
    return "Cannot open file \"" + Path + "\". Not a regular file.";
}

} // namespace

class FilesTest : public GuiTest {};

TEST_F(FilesTest, EveryRouteRefusesAFifoOrADeviceAtOnce) {
    const std::string picture = WriteBmp("a.bmp", 2, 2, std::vector<Rgb>(4, Rgb{9, 9, 9}));
    const std::string fifo = awkward::MakeFifo(Dir / "x.png");
    const std::string zero = awkward::MakeLink(Dir / "zero.bmp", "/dev/zero");
    // Opening a FIFO for reading waits until a writer comes, and /dev/zero has no end, so a route
    // that tried to read either one would not return.
    HangGuard guard;
    TForm1& f = Start(fifo);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, Kind::Error);
    EXPECT_EQ(Messages[0].Text.toStdString(), NotRegular(fifo));

    // A good picture gives a known title, against which the later refusals are checked: each must
    // leave it as it is.
    Drop(f, picture);
    const QString shown = f.windowTitle();
    ASSERT_EQ(shown, QString::fromUtf8("Quilto v2.0 - a.bmp  [2×2]"));
    Drop(f, zero);
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1].Text.toStdString(), NotRegular(zero));
    EXPECT_EQ(f.windowTitle(), shown);

    // The folder list keeps both names; a folder key onto either is refused.
    ASSERT_EQ(f.OpenDocument().FileList().size(), 3u);
    // Three steps over three names meet the two refused ones once each, which takes the count from
    // 2 to 4; the step onto a.bmp adds no message.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(&f, Qt::Key_Right);
    EXPECT_EQ(Messages.size(), 4u);

    TOpenPictureDialog::ExecuteSeam = [&](TOpenPictureDialog& Dialog) {
        Dialog.FileName = QString::fromStdString(fifo);
        return true;
    };
    f.SpeedButton1->click();
    ASSERT_EQ(Messages.size(), 5u);
    EXPECT_EQ(Messages[4].Text.toStdString(), NotRegular(fifo));
    EXPECT_EQ(f.windowTitle(), shown);
    for (const Message& m : Messages)
        EXPECT_EQ(m.Kind, Kind::Error);
}

TEST_F(FilesTest, ASettingsFifoOrDeviceIsNeitherReadNorWritten) {
    const std::string ini = Path("quilto.ini");
    HangGuard guard;
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to a device");
        // On the second pass this clears the FIFO left by the first; it would remove a link
        // itself, not the device behind it.
        fs::remove(ini);
        fifo ? awkward::MakeFifo(ini) : awkward::MakeLink(ini, "/dev/zero");
        TForm1& f = Start();
        EXPECT_EQ(f.UpDown1->Position(), 3);
        f.close();
        // A settings file renamed into place would have replaced the FIFO or the link with a
        // regular file, so the kind of the entry shows that nothing was written there.
        EXPECT_TRUE(fifo ? fs::is_fifo(ini) : fs::is_symlink(ini));
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FilesTest, TheCloseReplacesTheSettingsFileOnce) {
    TForm1& f = Start();
    // Non-blocking, so that the read loop below ends once the queue is empty. The watch starts
    // after the window does, which leaves out anything the start itself put in the folder.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, Dir.c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE), 0);
    f.close();
    // Each time a whole file was put in its place: renamed there, or (a new
    // file written unnamed) linked there.
    int placed = 0;
    alignas(inotify_event) char buffer[8192];
    // One read can return several events of different lengths: each is a fixed header followed by
    // len bytes of name, so the step to the next one is worked out from the current one.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
            const auto* event = reinterpret_cast<inotify_event*>(p);
            if ((event->mask & (IN_MOVED_TO | IN_CREATE)) != 0 && event->len > 0 &&
                std::string(event->name) == "quilto.ini")
                ++placed;
        }
    ::close(watch);
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(Slurp(Path("quilto.ini")),
              "[FormPosition]\nSelfTop=84\nSelfLeft=204\nSelfWidth=800\nSelfHeight=600\n"
              "[Option]\nAuto View=0\nBrush=3\nCell=8\nJpeg CompressionQuality=80\nShow Cells=1\nFill=0\n"
              "Find=email,phone,card,iban,url\n");
}

TEST_F(FilesTest, TheOpenDialogPreviewsNeitherAPictureOfMoreThan50MegapixelsNorAFifo) {
    const std::string small = WriteBmp("small.bmp", 3, 2, std::vector<Rgb>(6, Rgb{200, 10, 10}));
    const std::string huge = Path("huge.png");
    // 7100 × 7100 is 50,410,000 pixels, just over the limit.
    SavePictureFile(TBitmap(7100, 7100), huge, SaveType::Png, 80);
    TForm1& f = Start();
    // A first run of the dialog opens the small picture, so that the next
    // one opens in this folder with the file name selected.
    OnModal([&](QWidget* Dialog) {
        auto* field = Dialog->findChild<QLineEdit*>("fileNameEdit");
        // A failed ASSERT leaves only this lambda; OnModal then closes the dialog, so the test
        // goes on.
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromStdString(small));
        QTest::keyClick(field, Qt::Key_Return);
    });
    f.SpeedButton1->click();
    ASSERT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - small.bmp  [3×2]"));
    const std::string fifo = awkward::MakeFifo(Dir / "fifo.png");
    HangGuard guard;
    for (const auto& [name, previewed] : {std::pair{small, true}, std::pair{huge, false}, std::pair{fifo, false}}) {
        SCOPED_TRACE(name);
        f.OpenPictureDialog1.FileName = QString::fromStdString(name);
        // Starts as the opposite of what is expected, so the check fails if the lambda never ran.
        bool shown = !previewed;
        OnModal([&](QWidget* Dialog) {
            auto* preview = Dialog->findChild<QLabel*>("PicturePreview");
            shown = preview && !preview->pixmap().isNull();
            QTest::keyClick(Dialog, Qt::Key_Escape);
        });
        f.SpeedButton1->click();
        EXPECT_EQ(shown, previewed);
    }
}

TEST_F(FilesTest, SavingOntoAFolderOrThroughALinkNamesWhatHappened) {
    const std::string picture = WriteBmp("a.bmp", 2, 1, {Rgb{1, 2, 3}, Rgb{4, 5, 6}});
    fs::create_directory(Dir / "m_a.bmp");
    fs::create_directory(Dir / "elsewhere");
    awkward::MakeLink(Dir / "linked.bmp", "elsewhere/target.bmp");
    TForm1& f = Start(picture);
    std::string chosen;
    // Reads chosen by reference, so one seam serves both saves.
    TSavePictureDialog::ExecuteSeam = [&](TSavePictureDialog& Dialog) {
        Dialog.FileName = QString::fromStdString(chosen);
        Dialog.FilterIndex = 2;
        return true;
    };
    // Given without an extension; the message below shows that .bmp was added, which makes the
    // name collide with the folder.
    chosen = Path("m_a");
    f.SpeedButton2->click();
    TForm1Probe::FinishWork(f);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text.toStdString(), "Cannot create file \"" + Path("m_a.bmp") + "\". Is a directory.");
    EXPECT_TRUE(fs::is_empty(Dir / "m_a.bmp"));

    chosen = Path("linked");
    f.SpeedButton2->click();
    TForm1Probe::FinishWork(f);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(fs::is_symlink(Dir / "linked.bmp"));
    // The link dangled until now, so a target that begins with the BMP signature was created by
    // saving through it.
    EXPECT_TRUE(Slurp(Dir / "elsewhere" / "target.bmp").starts_with("BM"));
}
