/*
 * Clicks the main form's save button with the dialog replaced by a lambda, then compares the files
 * on disk with what the encoder gives for the same bitmap. SetUp writes a small picture and
 * installs the lambda, which notes what the dialog was offered and then answers from two fields
 * that Save fills in. Each test calls Start before its first save, because the helpers work
 * through the form. Tests about folders, signals and stored settings prepare these around that
 * same path.
 */
#include "tests/gui/GuiFixture.h"

#include "graphics/PictureSaving.h"
#include "graphics/TBitmap.h"

#include <QToolButton>

#include <csignal>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Kind = TApplication::MessageKind;

// The dialog answers with a name and a type; every run is recorded.
class SavingTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        std::vector<Rgb> pixels;
        pixels.reserve(24);
        // No two pixels are alike and no channel leaves a byte: the last one, i = 23, is (230,
        // 100, 232).
        for (int i = 0; i < 24; ++i)
            pixels.push_back(Rgb{static_cast<std::uint8_t>(i * 10), 100, static_cast<std::uint8_t>(255 - i)});
        Photo = WriteBmp("photo.bmp", 6, 4, pixels);
        TSavePictureDialog::ExecuteSeam = [this](TSavePictureDialog& Dialog) {
            // The three values are noted before the answer overwrites them, so they show what the
            // window offered, for cancelled runs too.
            Suggested.push_back(Dialog.FileName);
            Filters.push_back(Dialog.Filter);
            ShownIndex.push_back(Dialog.FilterIndex);
            // An empty name plays the cancelled dialog: name and index stay as the window set
            // them.
            if (AnswerName.empty())
                return false;
            Dialog.FileName = QString::fromStdString(AnswerName);
            Dialog.FilterIndex = AnswerIndex;
            return true;
        };
    }
    // Name is a full path, or empty to cancel. The lambda reads both fields when the click runs
    // it, so they are set first.
    void Save(const std::string& Name, int Index) {
        AnswerName = Name;
        AnswerIndex = Index;
        Form->SpeedButton2->click();
        TForm1Probe::FinishWork(*Form);
    }
    // The bytes the window must write for its working picture in a type.
    std::string Expected(SaveType Type, int Quality = 80) {
        // Encodes the bitmap shown at the time of the call, so call it while the saved picture is
        // still up. The reference is removed again to keep it out of the folder.
        fs::path reference = Dir / "reference";
        SavePictureFile(Form->Image1->Bitmap(), reference.string(), Type, Quality);
        std::string bytes = Slurp(reference);
        fs::remove(reference);
        return bytes;
    }

    std::string Photo;
    std::string AnswerName;
    int AnswerIndex = 1;
    std::vector<QString> Suggested, Filters;
    std::vector<int> ShownIndex;
};

TEST_F(SavingTest, TheTypeListChoosesTheEncoderAndTheExtension) {
    Start(Photo);
    struct Case {
        const char* Typed;
        int Index;
        const char* Written;
        SaveType Type;
    };
    // The dot in the folder's name must survive: a cut at the last dot of the whole path would
    // turn my.pics/m_photo into my.gif.
    fs::create_directory(Dir / "my.pics");
    // The chosen type beats a typed extension, and just the last suffix is replaced:
    // m_photo.tar.gz with index 3 becomes m_photo.tar.png.
    const Case cases[] = {
        {"m_photo", 1, "m_photo.jpg", SaveType::Jpeg},
        {"m_photo.png", 1, "m_photo.jpg", SaveType::Jpeg},
        {"m_photo.", 2, "m_photo.bmp", SaveType::Bmp},
        {"m_photo.tar.gz", 3, "m_photo.tar.png", SaveType::Png},
        {"my.pics/m_photo", 4, "my.pics/m_photo.gif", SaveType::Gif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Save(Path(c.Typed), c.Index);
        ASSERT_TRUE(fs::exists(Dir / c.Written));
        EXPECT_EQ(Slurp(Dir / c.Written), Expected(c.Type));
        // Typed and written names differ in every row, so this demands that nothing lies under the
        // typed name.
        EXPECT_FALSE(fs::exists(Dir / c.Typed) && std::string(c.Typed) != c.Written);
    }
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Filters[0], "JPEG (*.jpg;*.jpeg)|*.jpg|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png|GIF (*.gif)|*.gif");
}

TEST_F(SavingTest, TheFilterIndexOfTheLastConfirmedSaveIsKept) {
    Start(Photo);
    Save(Path("a"), 3);
    Save("", 0); // cancelled
    Save(Path("b"), 2);
    // The second run is offered the 3 confirmed by the first. The cancelled run's 0 never reaches
    // the dialog, so the third is offered 3 again.
    EXPECT_EQ(ShownIndex, (std::vector<int>{1, 3, 3}));
    EXPECT_TRUE(fs::exists(Dir / "a.png"));
    EXPECT_TRUE(fs::exists(Dir / "b.bmp"));
}

TEST_F(SavingTest, TheSuggestionNamesThePictureShown) {
    SavePictureFile(TBitmap(2, 2), Path("d.jpeg"), SaveType::Jpeg, 80);
    SavePictureFile(TBitmap(2, 2), Path("照片.png"), SaveType::Png, 80);
    TForm1& f = Start(Photo);
    Save("", 0);
    TOpenPictureDialog::ExecuteSeam = [this](TOpenPictureDialog& D) {
        D.FileName = QString::fromStdString(Path("d.jpeg"));
        return true;
    };
    f.SpeedButton1->click();
    Save("", 0);
    Start(Path("照片.png"));
    Save("", 0);
    Start(Path("missing.bmp"));
    Save("", 0);
    // Each suggestion is m_ plus the file's name without its extension; the missing picture leaves
    // the bare prefix.
    EXPECT_EQ(Suggested, (std::vector<QString>{"m_photo", "m_d", QString::fromUtf8("m_照片"), "m_"}));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(SavingTest, SavingChangesNothingInTheWindow) {
    TForm1& f = Start(Photo);
    QTest::mousePress(f.Image1, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(f.Image1, QPoint(2, 2));
    QTest::mouseRelease(f.Image1, Qt::LeftButton, {}, QPoint(2, 2));
    // The check below asks whether this copy still shares its pixels with the window's bitmap,
    // which is stricter than equal colours.
    TBitmap before = f.Image1->Bitmap();
    QString title = f.windowTitle();
    std::vector<std::string> list = f.OpenDocument().FileList();
    Save(Path("out"), 4);
    Save(Path("out"), 3);
    EXPECT_TRUE(f.Image1->Bitmap().SharesPixelsWithForTests(before))
        << "the working picture is never changed by saving";
    EXPECT_EQ(Slurp(Dir / "out.png"), Expected(SaveType::Png)) << "the PNG keeps the full colours after the GIF";
    EXPECT_EQ(f.windowTitle(), title);
    EXPECT_EQ(f.OpenDocument().FileList(), list);
    EXPECT_FALSE(f.UpDown2->isEnabled());
    EXPECT_TRUE(f.SpeedButton4->isEnabled());
}

TEST_F(SavingTest, TheStoredJpegQualityIsUsedAndAnExistingFileReplaced) {
    // Written before Start so that the setting is there to be read. The 300 does not fit a byte,
    // and the quality expected below is its low byte, 300 - 256 = 44.
    std::ofstream(Path("quilto.ini")) << "[Option]\nJpeg CompressionQuality=300\n";
    Start(Photo);
    std::ofstream(Path("out.jpg")) << "old";
    Save(Path("out.jpg"), 1);
    EXPECT_EQ(Slurp(Dir / "out.jpg"), Expected(SaveType::Jpeg, 44));
}

TEST_F(SavingTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    Start(Photo);
    Save(Path("none/out"), 2);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, Kind::Error);
    // The message names the path with the extension already added; the wording up to the final
    // full stop is left open.
    EXPECT_TRUE(Messages[0].Text.startsWith(QString::fromStdString("Cannot create file \"" + Path("none/out.bmp"))))
        << Messages[0].Text.toStdString();
    EXPECT_TRUE(Messages[0].Text.endsWith('.'));
}

// A user's own m_photo.png (644) in a folder they may not write: saving onto
// it writes it in place, the same file with its mode.
TEST_F(SavingTest, ASaveOntoAWritableFileInAReadOnlyFolderWritesItInPlace) {
    // Root may create files in the folder whatever its mode, so the case could not arise.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TForm1& f = Start(Photo);
    const fs::path target = Dir / "m_photo.png";
    std::ofstream(target) << "the old picture";
    fs::permissions(target,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    // Without write permission on the folder no entry can be created or renamed in it, but the
    // existing file can still be opened for writing.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    Save(Path("m_photo"), 3);
    EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? "" : Messages[0].Text.toStdString());
    // Encoded in memory, as Expected would need to create its reference in the folder that is now
    // read-only.
    const std::vector<std::uint8_t> expected = EncodePicture(f.Image1->Bitmap(), SaveType::Png, 80);
    EXPECT_EQ(Slurp(target), std::string(expected.begin(), expected.end()));
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // A new file renamed over the old one would have another inode number.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2) << "photo.bmp, m_photo.png";
}

// A signal to end that arrives as the save is confirmed: the save runs to its
// end, and only then does the window close, settings and all.
TEST_F(SavingTest, ASignalToEndDuringASaveLetsItFinishAndThenCloses) {
    TForm1& f = Start(Photo);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    std::ofstream(Path("out.png")) << "old";
    TSavePictureDialog::ExecuteSeam = [this](TSavePictureDialog& Dialog) {
        Dialog.FileName = QString::fromStdString(Path("out"));
        Dialog.FilterIndex = 3;
        ::raise(SIGTERM);
        return true;
    };
    // Clicked directly, since Save would also finish the work, and the window has to be seen still
    // open before any further events run.
    f.SpeedButton2->click();
    EXPECT_TRUE(f.isVisible());
    QCoreApplication::processEvents();
    TForm1Probe::FinishWork(f);
    EXPECT_FALSE(f.isVisible());
    const std::vector<std::uint8_t> expected = EncodePicture(f.Image1->Bitmap(), SaveType::Png, 80);
    EXPECT_EQ(Slurp(Dir / "out.png"), std::string(expected.begin(), expected.end()));
    // The test never writes the settings itself, so finding them shows that the close stored them.
    EXPECT_NE(Slurp(Dir / "quilto.ini").find("Brush=3\n"), std::string::npos);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(SavingTest, ATypeTheProgramCannotMapIsReportedAndNothingIsWritten) {
    Start(Photo);
    // The indexes just outside both ends of the four types, 1 to 4.
    for (int index : {0, 5}) {
        Messages.clear();
        Save(Path("out"), index);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Kind, Kind::Error);
        EXPECT_EQ(Messages[0].Text, QString("Unknown file type (%1)").arg(index));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1) << "only photo.bmp";
}
