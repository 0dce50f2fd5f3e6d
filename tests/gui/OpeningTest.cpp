/*
 * Opens pictures in the main window from a start path, the open dialog, a drop and the folder
 * keys, then checks the document's list and index, the caption and the messages raised. The
 * fixtures write their pictures before a test calls Start, because opening one picture lists its
 * whole folder. Expected order comes from SearchFolder, not from sorting, since a directory search
 * promises no particular order. Sizes differ from picture to picture, so a caption proves which
 * file was loaded. Drops go through DropOn, either with URLs that Qt encodes or with raw
 * text/uri-list bytes.
 */
#include "tests/RawMimeData.h"
#include "tests/gui/GuiFixture.h"

#include "files/FolderSearch.h"
#include "graphics/PictureSaving.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QToolButton>
#include <QUrl>
#include <cctype>
#include <fstream>
#include <set>

namespace fs = std::filesystem;
using Kind = TApplication::MessageKind;

namespace {

// Fills whole rows by RowBytes, so the fourth byte of a pixel gets the grey value too. The tests
// here tell pictures apart by size, not by content.
TBitmap Solid(int Width, int Height, std::uint8_t Grey) {
    TBitmap b(Width, Height);
    for (int y = 0; y < Height; ++y)
        std::fill_n(b.ScanLine(y), b.RowBytes(), Grey);
    return b;
}

// setUrls leaves the encoding of the URLs to Qt; UriListDropTest passes bytes of its own where the
// exact encoding matters. The data lives on the stack and is gone once this returns.
void Drop(TForm1& F, const QList<QUrl>& Urls) {
    QMimeData data;
    data.setUrls(Urls);
    DropOn(F, data);
}

// Caption("c.png", 13, 3) gives "Quilto v2.0 - c.png  [13×3]". The name is filled in first, so a
// name holding "%2" or "%3" would be changed by the later arg calls. Bytes that are not UTF-8
// become replacement characters in fromStdString, so for such a name the match is on the decoded
// text.
QString Caption(const std::string& Name, int W, int H) {
    return QString::fromUtf8("Quilto v2.0 - %1  [%2×%3]").arg(QString::fromStdString(Name)).arg(W).arg(H);
}

} // namespace

// The folder of the example: a.jpg, B.JPG, c.png, d.jpeg, e.gif and a
// sub-folder f.bmp, each picture of its own size so the caption tells them apart.
class FolderTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Sizes follow the first letter, counted from a = 0: width 11 + n, height 1 + n. The tests
        // compute their captions from this rule, so a picture added here must keep to it.
        SavePictureFile(Solid(11, 1, 10), Path("a.jpg"), SaveType::Jpeg, 80);
        SavePictureFile(Solid(12, 2, 20), Path("B.JPG"), SaveType::Jpeg, 80);
        SavePictureFile(Solid(13, 3, 30), Path("c.png"), SaveType::Png, 80);
        SavePictureFile(Solid(14, 4, 40), Path("d.jpeg"), SaveType::Jpeg, 80);
        SavePictureFile(Solid(15, 5, 50), Path("e.gif"), SaveType::Gif, 80);
        // A directory with a picture's ending: it takes a place in the list like a file, but there
        // is nothing in it to load.
        fs::create_directory(Dir / "f.bmp");
        // Only the two dot entries are left out, so whatever is in the folder now counts as
        // expected. Files that a test writes later, such as g.tif, are not in Expected.
        for (const std::string& name : SearchFolder(Dir.string() + "/"))
            if (name != "." && name != "..")
                Expected.push_back(name);
    }
    // A name that is not in Expected gives Expected.size(), which is no valid index, so a
    // comparison with it fails instead of matching some entry.
    int IndexOf(const std::string& Name) const {
        return static_cast<int>(std::find(Expected.begin(), Expected.end(), Name) - Expected.begin());
    }
    // The seam takes the place of the dialog's run: it sets the file name and returns true, as if
    // the user had accepted. It stays installed after the click and captures this, so it must not
    // be run once the fixture is gone.
    void OpenFromDialog(TForm1& F, const std::string& Name) {
        TOpenPictureDialog::ExecuteSeam = [this, Name](TOpenPictureDialog& Dialog) {
            Dialog.FileName = QString::fromStdString(Path(Name));
            return true;
        };
        F.SpeedButton1->click();
    }
    // The list as the directory search really returned it.
    std::vector<std::string> Expected;
};

TEST_F(FolderTest, TheListHoldsTheListedExtensionsInSearchOrder) {
    TForm1& f = Start(Path("c.png"));
    EXPECT_EQ(f.OpenDocument().FileList(), Expected);
    EXPECT_EQ(f.OpenDocument().FileIndex(), IndexOf("c.png"));
    EXPECT_EQ(f.OpenDocument().FolderPath(), Dir.string() + "/");
    EXPECT_EQ(f.windowTitle(), Caption("c.png", 13, 3));
}

// Three steps forward, three back and one forward again, with index as the test's own model of the
// position. With six entries and a start at 4 the positions are 5, 0, 1, 0, 5, 4, 5.
TEST_F(FolderTest, TheKeysStepThroughTheListBothWaysAndWrap) {
    TForm1& f = Start(Path("c.png"));
    ASSERT_TRUE(Messages.empty());
    const int n = static_cast<int>(Expected.size());
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Left, 1},   {Qt::Key_Up, 1},    {Qt::Key_PageUp, 1},
                                            {Qt::Key_Right, -1}, {Qt::Key_Down, -1}, {Qt::Key_PageDown, -1},
                                            {Qt::Key_Left, 1}};
    int index = IndexOf("c.png");
    // The caption of the last picture loaded, which must still stand after a step onto the folder
    // f.bmp.
    QString shown = f.windowTitle();
    for (const auto& [key, step] : keys) {
        // Adding n keeps the left side of % from going negative: from 0 with step -1 and n = 6 it
        // gives 5, where -1 % 6 would be -1.
        index = (index + step + n) % n;
        QTest::keyClick(&f, key);
        ASSERT_EQ(f.OpenDocument().FileIndex(), index);
        const std::string& name = Expected[static_cast<std::size_t>(index)];
        // The index does move onto the folder, so the next key goes on from there.
        if (name == "f.bmp") {
            EXPECT_EQ(f.windowTitle(), shown) << "a folder loads nothing";
        } else {
            // The size rule of SetUp read backwards: "c.png" gives 2 + 11 = 13 wide and 3 high.
            // tolower lets "B.JPG" count as b, 12 by 2.
            int size = std::tolower(name[0]) - 'a' + 11;
            EXPECT_EQ(f.windowTitle(), Caption(name, size, size - 10));
            shown = f.windowTitle();
        }
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FolderTest, CapitalAndJpegNamesOpenAtTheirIndexByEveryRoute) {
    for (const std::string name : {"B.JPG", "d.jpeg"}) {
        for (const char* route : {"dialog", "drop", "command line"}) {
            SCOPED_TRACE(name + " from the " + route);
            Messages.clear();
            // Only the command line route gets a path at the start; the other two start with an
            // empty one and open the file afterwards.
            TForm1& f = Start(route == std::string("command line") ? Path(name) : std::string());
            if (route == std::string("dialog"))
                OpenFromDialog(f, name);
            else if (route == std::string("drop"))
                Drop(f, {QUrl::fromLocalFile(QString::fromStdString(Path(name)))});
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(f.OpenDocument().FileList(), Expected);
            EXPECT_EQ(f.OpenDocument().FileIndex(), IndexOf(name));
            int size = std::tolower(name[0]) - 'a' + 11;
            EXPECT_EQ(f.windowTitle(), Caption(name, size, size - 10));
            EXPECT_TRUE(f.SpeedButton2->isEnabled());
        }
    }
}

TEST_F(FolderTest, ANameOutsideTheListOpensFromTheDialogAtIndexZero) {
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the window starts.
    std::ofstream(Path("g.tif")) << "not listed";
    TForm1& f = Start();
    OpenFromDialog(f, "g.tif");
    // The name is not in the list, so the index falls back to 0 while the caption names g.tif. The
    // Left key below then steps from 0 to 1, past the entry at 0.
    EXPECT_EQ(f.OpenDocument().FileIndex(), 0);
    EXPECT_EQ(f.OpenDocument().FileList(), Expected);
    EXPECT_TRUE(f.windowTitle().contains("g.tif"));
    EXPECT_TRUE(f.SpeedButton2->isEnabled());
    QTest::keyClick(&f, Qt::Key_Left);
    EXPECT_EQ(f.OpenDocument().FileIndex(), 1);
}

TEST_F(FolderTest, ACancelledDialogChangesNothing) {
    TForm1& f = Start();
    // Returning false stands for a cancelled dialog; the list must stay empty and the button
    // disabled, as after a start without a file.
    TOpenPictureDialog::ExecuteSeam = [](TOpenPictureDialog&) { return false; };
    f.SpeedButton1->click();
    EXPECT_TRUE(f.OpenDocument().FileList().empty());
    EXPECT_FALSE(f.SpeedButton2->isEnabled());
}

TEST_F(FolderTest, DroppingTakesTheFirstFileAndChecksItsExtension) {
    std::ofstream(Path("notes.txt")) << "not a picture";
    TForm1& f = Start();
    Drop(f, {QUrl::fromLocalFile(QString::fromStdString(Path("notes.txt")))});
    // An assertion, not an expectation, because Messages[0] is read next and must exist.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QString::fromUtf8("不支持的文件格式！"));
    EXPECT_TRUE(f.OpenDocument().FileList().empty());

    // Both files are in the list, so the caption and the index show that the first URL was taken.
    Drop(f, {QUrl::fromLocalFile(QString::fromStdString(Path("e.gif"))),
             QUrl::fromLocalFile(QString::fromStdString(Path("a.jpg")))});
    EXPECT_EQ(f.windowTitle(), Caption("e.gif", 15, 5));
    EXPECT_EQ(f.OpenDocument().FileIndex(), IndexOf("e.gif"));
    EXPECT_TRUE(f.SpeedButton2->isEnabled());
}

TEST_F(GuiTest, ADroppedNameLongerThan254BytesIsTakenWhole) {
    fs::path deep = Dir;
    // Each round adds 61 bytes, a separator and a 60-byte name. The whole path passes 254 bytes
    // while each added name stays well below the usual limit of 255 for a single one.
    while (deep.string().size() < 300)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    std::string path = (deep / "long.bmp").string();
    fs::copy_file(WriteBmp("x.bmp", 3, 2, std::vector<Rgb>(6, Rgb{1, 2, 3})), path);
    ASSERT_GT(path.size(), 254u);
    TForm1& f = Start();
    Drop(f, {QUrl::fromLocalFile(QString::fromStdString(path))});
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(f.windowTitle(), Caption("long.bmp", 3, 2));
}

TEST_F(FolderTest, EscapeClosesOnlyWhileTheListIsNotEmpty) {
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    // With an empty list there is nothing to step to, and the caption must stay the bare program
    // name.
    QTest::keyClick(&f, Qt::Key_Left);
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0");

    OpenFromDialog(f, "c.png");
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FolderTest, AFailedFirstOpenBuildsTheListButLeavesSaveDisabled) {
    // The ending is a listed one but the content cannot be decoded, so the failure comes from
    // loading, not from the check of the extension. The list is filled all the same.
    std::ofstream(Path("broken.png"), std::ios::binary) << "not a png";
    TForm1& f = Start(Path("broken.png"));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, Kind::Error);
    EXPECT_FALSE(f.OpenDocument().FileList().empty());
    EXPECT_FALSE(f.SpeedButton2->isEnabled());
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0");
}

// A folder of names as cameras, phones and other programs write them, each
// picture of its own width; beside them files whose ending is no picture's.
class CameraFolderTest : public GuiTest {
  protected:
    struct Picture {
        std::string Name;
        SaveType Type;
        int Width;
    };
    // The first two names differ in case only, so they need a file system that tells case apart;
    // their widths, 21 and 22, show which one was opened.
    const std::vector<Picture> Pictures{{"IMG_0001.JPG", SaveType::Jpeg, 21}, {"img_0001.jpg", SaveType::Jpeg, 22},
                                        {"photo.jpeg", SaveType::Jpeg, 23},   {"SHOT.JPEG", SaveType::Jpeg, 24},
                                        {"x.Png", SaveType::Png, 25},         {"y.GIF", SaveType::Gif, 26},
                                        {"z.BmP", SaveType::Bmp, 27}};
    // Near misses: an ending close to a listed one, a picture's ending that is not the last, and a
    // name with no ending.
    const std::vector<std::string> Unlisted{"notes.txt", "clip.jpe", "IMG_0002.JPG.part", "README"};

    void SetUp() override {
        GuiTest::SetUp();
        // Filters the search result down to the pictures while keeping its order, because the
        // unlisted files lie in the same folder and are found too.
        std::set<std::string> names;
        for (const Picture& p : Pictures) {
            SavePictureFile(Solid(p.Width, 3, 60), Path(p.Name), p.Type, 80);
            names.insert(p.Name);
        }
        for (const std::string& name : Unlisted)
            std::ofstream(Path(name)) << "not a picture";
        for (const std::string& name : SearchFolder(Dir.string() + "/"))
            if (names.count(name))
                Expected.push_back(name);
    }
    std::vector<std::string> Expected;
};

TEST_F(CameraFolderTest, EveryPictureIsListedAndOpensAtItsOwnIndexFromTheCommandLineAndADrop) {
    for (const Picture& p : Pictures) {
        for (bool dropped : {false, true}) {
            SCOPED_TRACE(p.Name + (dropped ? " dropped" : " from the command line"));
            TForm1& f = Start(dropped ? std::string() : Path(p.Name));
            if (dropped)
                Drop(f, {QUrl::fromLocalFile(QString::fromStdString(Path(p.Name)))});
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(f.OpenDocument().FileList(), Expected);
            // The index is looked up only when the lists agree; otherwise at() could throw and
            // hide the clearer failure above.
            if (f.OpenDocument().FileList() == Expected) {
                EXPECT_EQ(Expected.at(static_cast<std::size_t>(f.OpenDocument().FileIndex())), p.Name);
            }
            EXPECT_EQ(f.windowTitle(), Caption(p.Name, p.Width, 3));
        }
    }
}

TEST_F(CameraFolderTest, OtherEndingsAreRefusedByTheCommandLineAndADrop) {
    for (const std::string& name : Unlisted) {
        for (bool dropped : {false, true}) {
            SCOPED_TRACE(name + (dropped ? " dropped" : " from the command line"));
            // Each round must raise exactly one message, so those of the round before are dropped
            // first.
            Messages.clear();
            TForm1& f = Start(dropped ? std::string() : Path(name));
            if (dropped)
                Drop(f, {QUrl::fromLocalFile(QString::fromStdString(Path(name)))});
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, QString::fromUtf8("不支持的文件格式！"));
            EXPECT_TRUE(f.OpenDocument().FileList().empty());
            EXPECT_FALSE(f.SpeedButton2->isEnabled());
        }
    }
}

// Drops given as the bytes of their text/uri-list. Each starts with a picture
// of another folder shown, so a drop that must open nothing is seen to change nothing.
class UriListDropTest : public GuiTest {
  protected:
    // 0xD5 opens a two-byte UTF-8 sequence, but a second 0xD5 cannot continue it. Taking this name
    // through a QString would lose its bytes, so the cases spell it percent-encoded.
    const std::string Gbk = "\xD5\xD5\xC6\xAC.png"; // a Chinese name as GBK, not valid UTF-8
    const std::string Utf8 = "图片 1.png";
    void SetUp() override {
        GuiTest::SetUp();
        SavePictureFile(Solid(31, 3, 10), Path(Gbk), SaveType::Png, 80);
        SavePictureFile(Solid(32, 3, 20), Path("plain.bmp"), SaveType::Bmp, 80);
        SavePictureFile(Solid(33, 3, 30), Path(Utf8), SaveType::Png, 80);
        // The name has no picture ending, so this folder does not count in the list of Dir, which
        // the test expects to hold three entries.
        fs::create_directory(Dir / "before");
        SavePictureFile(Solid(30, 3, 40), Path("before/start.bmp"), SaveType::Bmp, 80);
    }
    // The folder as the path of a file URL: every byte but the unreserved ones and "/" percent-encoded.
    std::string EncodedDir() const {
        std::string out;
        // The unsigned type matters: isalnum needs a value that is not negative, and %02X would
        // print a sign-extended byte with more than two digits.
        for (unsigned char c : Dir.string()) {
            if (std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
                out += static_cast<char>(c);
            } else {
                // Room for "%", two digits and the closing null: a space, 0x20, becomes "%20".
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                out += hex;
            }
        }
        return out;
    }
};

TEST_F(UriListDropTest, TheFirstLocalFileOpensUnderItsOwnBytes) {
    const std::string d = EncodedDir();
    const std::string host = QSysInfo::machineHostName().toStdString();
    // With an empty host name the "this host" cases would be the same as a URL without a host and
    // prove nothing.
    ASSERT_FALSE(host.empty());
    const std::string hostUpper = QSysInfo::machineHostName().toUpper().toStdString();
    struct Case {
        const char* What;
        std::string UriList;
        std::string Opens; // empty: nothing opens
        int Width;
    };
    const Case cases[] = {
        {"a name that is not UTF-8", "file://" + d + "/%D5%D5%C6%AC.png\r\n", Gbk, 31},
        {"lower-case hex digits", "file://" + d + "/%d5%d5%c6%ac.png", Gbk, 31},
        {"localhost", "file://localhost" + d + "/plain.bmp\r\n", "plain.bmp", 32},
        {"localhost in capitals", "file://LOCALHOST" + d + "/%D5%D5%C6%AC.png\r\n", Gbk, 31},
        {"this host", "file://" + host + d + "/%D5%D5%C6%AC.png\r\n", Gbk, 31},
        {"this host in capitals", "file://" + hostUpper + d + "/plain.bmp\r\n", "plain.bmp", 32},
        {"another host", "file://elsewhere.invalid" + d + "/plain.bmp\r\n", "", 0},
        {"another host, then a local file",
         "file://elsewhere.invalid" + d + "/plain.bmp\r\nfile://" + d + "/%D5%D5%C6%AC.png\r\n", Gbk, 31},
        {"a plain ASCII name", "file://" + d + "/plain.bmp\r\n", "plain.bmp", 32},
        {"a UTF-8 name with a space", "file://" + d + "/%E5%9B%BE%E7%89%87%201.png\r\n", Utf8, 33},
        {"comment lines", "# from the archive\r\n#file://" + d + "/plain.bmp\r\nfile://" + d + "/%D5%D5%C6%AC.png\r\n",
         Gbk, 31},
        {"two files", "file://" + d + "/%D5%D5%C6%AC.png\r\nfile://" + d + "/plain.bmp\r\n", Gbk, 31},
        {"lines ended by LF alone", "file://" + d + "/plain.bmp\nfile://" + d + "/%D5%D5%C6%AC.png\n", "plain.bmp", 32},
        {"blanks around the line", "  file://" + d + "/plain.bmp \t\r\n", "plain.bmp", 32},
        {"an empty line first", "\r\nfile://" + d + "/plain.bmp\r\n", "plain.bmp", 32},
        {"the scheme in capitals", "FILE://" + d + "/plain.bmp\r\n", "plain.bmp", 32},
        {"no authority", "file:" + d + "/plain.bmp\r\n", "plain.bmp", 32},
        {"another scheme, then a local file", "http://example.com" + d + "/plain.bmp\r\nfile://" + d + "/plain.bmp",
         "plain.bmp", 32},
        {"another scheme only", "https://example.com" + d + "/plain.bmp\r\n", "", 0},
        {"comments only", "# nothing here\r\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TForm1& f = Start(Path("before/start.bmp"));
        RawMimeData data({{"text/uri-list", QByteArray::fromStdString(c.UriList)}});
        // Makes sure that the bytes of the case arrive unchanged, so that a result is about the
        // drop and not about a list rewritten on the way.
        ASSERT_EQ(data.data("text/uri-list").toStdString(), c.UriList);
        DropOn(f, data);
        EXPECT_TRUE(Messages.empty());
        // Nothing may open, and no message may appear either: folder, list and caption are still
        // those of the picture the window started with.
        if (c.Opens.empty()) {
            EXPECT_EQ(f.OpenDocument().FolderPath(), Path("before/"));
            EXPECT_EQ(f.OpenDocument().FileList(), std::vector<std::string>{"start.bmp"});
            EXPECT_EQ(f.windowTitle(), Caption("start.bmp", 30, 3));
        } else {
            EXPECT_EQ(f.OpenDocument().FolderPath(), Dir.string() + "/");
            const std::vector<std::string>& list = f.OpenDocument().FileList();
            EXPECT_EQ(list.size(), 3u);
            if (list.size() == 3u) {
                EXPECT_EQ(list.at(static_cast<std::size_t>(f.OpenDocument().FileIndex())), c.Opens);
            }
            EXPECT_EQ(f.windowTitle(), Caption(c.Opens, c.Width, 3));
        }
        // Keeps a message from a failed case from failing the cases after it.
        Messages.clear();
    }
}
