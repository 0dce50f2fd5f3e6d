#include "GuiFixture.h"

#include <FolderSearch.h>
#include <PictureSaving.h>

#include <QDropEvent>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <fstream>

namespace fs = std::filesystem;
using Kind = TApplication::MessageKind;

namespace {

TBitmap Solid(int width, int height, std::uint8_t grey) {
    TBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(b.ScanLine(y), b.RowBytes(), grey);
    return b;
}

// A drag that enters the window and is dropped on it, as the desktop sends it.
void Drop(TForm1& f, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop);
}

QString Caption(const std::string& name, int w, int h) {
    return QString::fromUtf8("Quilto v2.0 - %1  [%2×%3]").arg(QString::fromStdString(name)).arg(w).arg(h);
}

} // namespace

// The folder of the example: a.jpg, B.JPG, c.png, d.jpeg, e.gif and a
// sub-folder f.bmp, each picture of its own size so the caption tells them apart.
class FolderTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        SavePictureFile(Solid(11, 1, 10), Path("a.jpg"), SaveType::Jpeg, 80);
        SavePictureFile(Solid(12, 2, 20), Path("B.JPG"), SaveType::Jpeg, 80);
        SavePictureFile(Solid(13, 3, 30), Path("c.png"), SaveType::Png, 80);
        SavePictureFile(Solid(14, 4, 40), Path("d.jpeg"), SaveType::Jpeg, 80);
        SavePictureFile(Solid(15, 5, 50), Path("e.gif"), SaveType::Gif, 80);
        fs::create_directory(dir / "f.bmp");
        for (const std::string& name : SearchFolder(dir.string() + "/"))
            if (name == "a.jpg" || name == "c.png" || name == "e.gif" || name == "f.bmp")
                expected.push_back(name);
    }
    int IndexOf(const std::string& name) const {
        return static_cast<int>(std::find(expected.begin(), expected.end(), name) - expected.begin());
    }
    void OpenFromDialog(TForm1& f, const std::string& name) {
        TOpenPictureDialog::ExecuteSeam = [this, name](TOpenPictureDialog& dialog) {
            dialog.FileName = QString::fromStdString(Path(name));
            return true;
        };
        f.SpeedButton1->click();
    }
    // The list as the directory search really returned it.
    std::vector<std::string> expected;
};

TEST_F(FolderTest, TheListHoldsTheListedExtensionsInSearchOrder) {
    TForm1& f = Start(Path("c.png"));
    EXPECT_EQ(TForm1Probe::FileList(f), expected);
    EXPECT_EQ(TForm1Probe::FileIndex(f), IndexOf("c.png"));
    EXPECT_EQ(TForm1Probe::FolderPath(f), dir.string() + "/");
    EXPECT_EQ(f.windowTitle(), Caption("c.png", 13, 3));
}

TEST_F(FolderTest, TheKeysStepThroughTheListBothWaysAndWrap) {
    TForm1& f = Start(Path("c.png"));
    ASSERT_TRUE(messages.empty());
    const int n = static_cast<int>(expected.size());
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Left, 1},   {Qt::Key_Up, 1},    {Qt::Key_PageUp, 1},
                                            {Qt::Key_Right, -1}, {Qt::Key_Down, -1}, {Qt::Key_PageDown, -1},
                                            {Qt::Key_Left, 1}};
    int index = IndexOf("c.png");
    QString shown = f.windowTitle();
    for (const auto& [key, step] : keys) {
        index = (index + step + n) % n;
        QTest::keyClick(&f, key);
        ASSERT_EQ(TForm1Probe::FileIndex(f), index);
        const std::string& name = expected[static_cast<std::size_t>(index)];
        if (name == "f.bmp") {
            EXPECT_EQ(f.windowTitle(), shown) << "a folder loads nothing";
        } else {
            int size = name[0] - 'a' + 11;
            EXPECT_EQ(f.windowTitle(), Caption(name, size, size - 10));
            shown = f.windowTitle();
        }
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(FolderTest, NamesOutsideTheListOpenFromTheDialogAtIndexZero) {
    TForm1& f = Start();
    for (const char* name : {"B.JPG", "d.jpeg"}) {
        OpenFromDialog(f, name);
        EXPECT_EQ(TForm1Probe::FileIndex(f), 0);
        EXPECT_EQ(TForm1Probe::FileList(f), expected);
        EXPECT_TRUE(f.windowTitle().contains(name));
    }
    EXPECT_TRUE(f.SpeedButton2->isEnabled());
    QTest::keyClick(&f, Qt::Key_Left);
    EXPECT_EQ(TForm1Probe::FileIndex(f), 1 % static_cast<int>(expected.size()));
}

TEST_F(FolderTest, ACancelledDialogChangesNothing) {
    TForm1& f = Start();
    TOpenPictureDialog::ExecuteSeam = [](TOpenPictureDialog&) { return false; };
    f.SpeedButton1->click();
    EXPECT_TRUE(TForm1Probe::FileList(f).empty());
    EXPECT_FALSE(f.SpeedButton2->isEnabled());
}

TEST_F(FolderTest, DroppingTakesTheFirstFileAndChecksItsExtension) {
    TForm1& f = Start();
    Drop(f, {QUrl::fromLocalFile(QString::fromStdString(Path("B.JPG")))});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("不支持的文件格式！"));
    EXPECT_TRUE(TForm1Probe::FileList(f).empty());

    Drop(f, {QUrl::fromLocalFile(QString::fromStdString(Path("e.gif"))),
             QUrl::fromLocalFile(QString::fromStdString(Path("a.jpg")))});
    EXPECT_EQ(f.windowTitle(), Caption("e.gif", 15, 5));
    EXPECT_EQ(TForm1Probe::FileIndex(f), IndexOf("e.gif"));
    EXPECT_TRUE(f.SpeedButton2->isEnabled());
}

TEST_F(GuiTest, ADroppedNameLongerThan254BytesIsTakenWhole) {
    fs::path deep = dir;
    while (deep.string().size() < 300)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    std::string path = (deep / "long.bmp").string();
    fs::copy_file(WriteBmp("x.bmp", 3, 2, std::vector<Rgb>(6, Rgb{1, 2, 3})), path);
    ASSERT_GT(path.size(), 254u);
    TForm1& f = Start();
    Drop(f, {QUrl::fromLocalFile(QString::fromStdString(path))});
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(f.windowTitle(), Caption("long.bmp", 3, 2));
}

TEST_F(FolderTest, EscapeClosesOnlyWhileTheListIsNotEmpty) {
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Left);
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0");

    OpenFromDialog(f, "c.png");
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FolderTest, AFailedFirstOpenBuildsTheListButLeavesSaveDisabled) {
    std::ofstream(Path("broken.png"), std::ios::binary) << "not a png";
    TForm1& f = Start(Path("broken.png"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, Kind::Error);
    EXPECT_FALSE(TForm1Probe::FileList(f).empty());
    EXPECT_FALSE(f.SpeedButton2->isEnabled());
    EXPECT_EQ(f.windowTitle(), "Quilto v2.0");
}
