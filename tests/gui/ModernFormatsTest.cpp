// WebP, AVIF and HEIC pictures by every route of the window: the command
// line, the drop, the Open dialog, the folder keys, the clipboard, the error
// box for a damaged file and Save's suggestion.

#include "tests/graphics/ModernFixtures.h"
#include "tests/gui/GuiFixture.h"

#include "files/FolderSearch.h"
#include "graphics/PictureFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <fstream>

namespace fs = std::filesystem;
using Kind = TApplication::MessageKind;

namespace {

constexpr std::uint32_t Colours[4] = {0xC01020, 0x20B040, 0x3050E0, 0xF0F0F0};

// Each arg fills the lowest marker left, so the name goes in first, then width and height: "Quilto
// v2.0 - a.webp  [5×3]", with two spaces before the bracket. The start matches the title that main
// gives the application.
QString Caption(const std::string& Name, int W, int H) {
    return QString::fromUtf8("Quilto v2.0 - %1  [%2×%3]").arg(QString::fromStdString(Name)).arg(W).arg(H);
}

// The size is given twice, once for the file and once for its pixels, and the two must agree.
Bytes Webp(int Width, int Height) {
    return MakeWebp({Width, Height, QuartersRgba(Width, Height, Colours), true, false});
}

// Av1 true makes the .avif files of these tests, false the .HEIC and .Heif ones.
Bytes Heif(bool Av1, int Width, int Height) {
    return MakeHeif({Av1, Width, Height, Quarters(Width, Height, Colours), 8, 90, 1, 0, {}});
}

// Decodes without the window, to give the picture the window should show. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
TBitmap Decoded(const Bytes& File) {
    TBitmap picture;
    EXPECT_TRUE(DecodePicture(File, picture));
    return picture;
}

} // namespace

// A folder of a.webp (5 x 3), B.HEIC (32 x 16), c.avif (16 x 8), d.Heif
// (24 x 12), e.bmp (4 x 4), and names that are not listed.
class ModernFormatsTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The skip leaves SetUp at once and the test body does not run, so no test sees a
        // half-filled folder. TearDown still removes it.
        if (!HaveHeifEncoder(false) || !HaveHeifEncoder(true))
            GTEST_SKIP() << "libheif has no HEVC or no AV1 encoder here";
        Write("a.webp", Webp(5, 3));
        Write("B.HEIC", Heif(false, 32, 16));
        Write("c.avif", Heif(true, 16, 8));
        Write("d.Heif", Heif(false, 24, 12));
        WriteBmp("e.bmp", 4, 4, std::vector<Rgb>(16, Rgb{1, 2, 3}));
        // Valid WebP data under names that must stay out of the list: one has another extension,
        // and "webp" has none at all, since it holds no dot.
        Write("f.tif", Webp(2, 2));
        Write("webp", Webp(2, 2));
        // The order is taken from SearchFolder itself, so the tests do not depend on how it sorts
        // upper and lower case.
        for (const std::string& name : SearchFolder(Dir.string() + "/"))
            if (IsListedExtension(fs::path(name).extension().string()))
                Expected.push_back(name);
    }
    std::string Write(const std::string& Name, const Bytes& File) {
        // Binary mode keeps the bytes as they are, and the temporary stream is closed before the
        // path is returned.
        std::ofstream(Path(Name), std::ios::binary)
            .write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
        return Path(Name);
    }
    // The file names, without folder, that the window's list should hold, in its order.
    std::vector<std::string> Expected;
};

TEST_F(ModernFormatsTest, EveryRouteOpensThemAndTheFolderKeysStepThroughThem) {
    const std::map<std::string, QSize> sizes = {
        {"a.webp", {5, 3}}, {"B.HEIC", {32, 16}}, {"c.avif", {16, 8}}, {"d.Heif", {24, 12}}, {"e.bmp", {4, 4}}};
    // Stops here if a name is missing or one too many is listed; the lookups with sizes.at below
    // would throw for a name that is not in the map.
    ASSERT_EQ(Expected.size(), sizes.size());
    TForm1& f = Start(Path("a.webp"));
    EXPECT_EQ(f.OpenDocument().FileList(), Expected);
    EXPECT_EQ(f.windowTitle(), Caption("a.webp", 5, 3));
    // One key press for each listed file. The name is looked up from the index the document
    // reports, so the title is checked against the file the window says it is on.
    for (std::size_t k = 0; k < Expected.size(); ++k) {
        QTest::keyClick(&f, Qt::Key_Right);
        const std::string& name = Expected[static_cast<std::size_t>(f.OpenDocument().FileIndex())];
        EXPECT_EQ(f.windowTitle(), Caption(name, sizes.at(name).width(), sizes.at(name).height()));
    }

    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("B.HEIC")))});
    DropOn(f, drop);
    EXPECT_EQ(f.windowTitle(), Caption("B.HEIC", 32, 16));
    // Stands in for the user: it puts a path into the dialog and returns true, as if the choice
    // had been confirmed. TearDown clears it.
    TOpenPictureDialog::ExecuteSeam = [this](TOpenPictureDialog& Dialog) {
        Dialog.FileName = QString::fromStdString(Path("c.avif"));
        return true;
    };
    f.SpeedButton1->click();
    EXPECT_EQ(f.windowTitle(), Caption("c.avif", 16, 8));
    EXPECT_EQ(f.OpenDocument().FileList(), Expected);
    // The same arguments build the file once more, and its direct decoding is compared with what
    // the window shows.
    EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), Decoded(Heif(true, 16, 8))));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ModernFormatsTest, ADamagedFileShowsItsErrorAndThePictureShownStays) {
    Bytes cutWebp = Webp(5, 3);
    // The RIFF header still gives the full size, so the data ends 4 bytes before it should.
    cutWebp.resize(cutWebp.size() - 4);
    Bytes cutHeic = Heif(false, 32, 16);
    cutHeic.resize(cutHeic.size() - 40);
    // The messages are compared as beginnings, so the last case asks only for the "HEIF error: "
    // prefix. Its file is 100 letters x under a listed extension.
    const std::pair<std::string, std::string> cases[] = {
        {Write("cut.webp", cutWebp), "The WebP file is too short for its RIFF size"},
        {Write("cut.heic", cutHeic), "HEIF error: the file ends too early."},
        {Write("text.avif", Bytes(100, 'x')), "HEIF error: "},
    };
    TForm1& f = Start(Path("a.webp"));
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        // Emptied for each case, so that the count of one below covers this drop alone.
        Messages.clear();
        QMimeData drop;
        drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        DropOn(f, drop);
        // An ASSERT, because the next lines read Messages[0].
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Kind, Kind::Error);
        EXPECT_TRUE(Messages[0].Text.startsWith(QString::fromStdString(message))) << Messages[0].Text.toStdString();
        // The failed drop must leave both title and pixels of a.webp; as the window is not
        // restarted, this also holds from one case to the next.
        EXPECT_EQ(f.windowTitle(), Caption("a.webp", 5, 3));
        EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), Decoded(Webp(5, 3))));
    }
}

TEST_F(ModernFormatsTest, CtrlVTakesWebpAvifAndHeicData) {
    TForm1& f = Start(Path("e.bmp"));
    const std::pair<const char*, Bytes> cases[] = {
        {"image/webp", Webp(7, 5)}, {"image/avif", Heif(true, 16, 8)}, {"image/heic", Heif(false, 32, 16)}};
    for (const auto& [type, file] : cases) {
        SCOPED_TRACE(type);
        // The clipboard takes ownership in setMimeData, so each round needs a new object and
        // nothing deletes it here.
        auto* mime = new QMimeData;
        mime->setData(type,
                      QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())));
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(f.windowHandle(), Qt::Key_V, Qt::ControlModifier);
        const TBitmap expected = Decoded(file);
        // Pasted data has no file name; the title shows a fixed word in its place, with the size
        // of the decoded picture.
        EXPECT_EQ(f.windowTitle(),
                  QString::fromUtf8("Quilto v2.0 - 剪贴板  [%1×%2]").arg(expected.Width()).arg(expected.Height()));
        EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), expected));
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ModernFormatsTest, SaveSuggestsTheNameWithoutItsExtensionAndTheTypeGivesTheExtension) {
    std::vector<QString> suggested;
    TSavePictureDialog::ExecuteSeam = [&](TSavePictureDialog& Dialog) {
        // The suggestion is recorded before the next line replaces it with a full path in the
        // test's folder.
        suggested.push_back(Dialog.FileName);
        Dialog.FileName = QString::fromStdString(Path(Dialog.FileName.toStdString()));
        // This choice of type is what should add .png, as the path handed back has no extension:
        // "m_B" becomes "m_B.png".
        Dialog.FilterIndex = 3;
        return true;
    };
    for (const char* name : {"a.webp", "B.HEIC", "c.avif", "d.Heif"}) {
        TForm1& f = Start(Path(name));
        f.SpeedButton2->click();
        // The save may still be under way after the click. Waiting here lets it end before the
        // next Start destroys this window, and before the files are looked for below.
        TForm1Probe::FinishWork(f);
    }
    EXPECT_EQ(suggested, (std::vector<QString>{"m_a", "m_B", "m_c", "m_d"}));
    for (const char* written : {"m_a.png", "m_B.png", "m_c.png", "m_d.png"})
        EXPECT_TRUE(fs::exists(Dir / written)) << written;
    EXPECT_TRUE(Messages.empty());
}
