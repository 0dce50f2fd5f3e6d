/*
 * Pastes, copies and drops pictures through the real clipboard and Qt events, then checks what the
 * window holds afterwards. Most tests start from a folder picture with one stroke on it, so an
 * undo step, a file list and a caption exist that a paste must replace and a failed paste must
 * keep. Test pictures are generated, encoded to file bytes, wrapped in mime data and sent in by
 * key press or drop. The result is compared with the generated bitmap, or with a fresh decode
 * where the encoding loses detail.
 */
#include "tests/RawMimeData.h"
#include "tests/gui/GuiFixture.h"

#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <functional>

namespace {

QByteArray Bytes(const std::vector<std::uint8_t>& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size())};
}

// The bytes go from char back to unsigned, so values of 0x80 and above come out as they were
// before Bytes() cast them.
std::vector<std::uint8_t> Vector(const QByteArray& Bytes) {
    return {Bytes.begin(), Bytes.end()};
}

// A picture (7 x 5 unless told) in which every pixel differs from its neighbours.
TBitmap Pattern(int Seed, int Width = 7, int Height = 5) {
    TBitmap b(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Four bytes a pixel, in the order blue, green, red; the loop leaves the fourth byte
            // as the constructor set it, and ExpectPasted compares that byte too.
            std::uint8_t* p = b.ScanLine(y) + 4 * static_cast<std::size_t>(x);
            // Sums wrap at 256, yet a step right still changes blue by 30 and a step down changes
            // green by 40. With Seed 17, x = 6 gives 197; x = 8 gives 257, stored as 1.
            p[0] = static_cast<std::uint8_t>(Seed + x * 30);
            p[1] = static_cast<std::uint8_t>(Seed + y * 40);
            p[2] = static_cast<std::uint8_t>(Seed + x * y * 9);
        }
    return b;
}

// Red, green and blue of every pixel alike; the fourth byte means nothing.
bool SameColours(const TBitmap& A, const TBitmap& B) {
    // The sizes must agree first, because the loops take their bounds from A alone and use them to
    // address B.
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (std::memcmp(A.PixelAddressForTests(x, y), B.PixelAddressForTests(x, y), 3) != 0)
                return false;
    return true;
}

// The chunk types of a PNG file, in order.
std::vector<std::string> Chunks(const QByteArray& Png) {
    std::vector<std::string> types;
    // Starts after the 8-byte PNG signature and needs 8 bytes left, enough for a chunk's length
    // and type.
    for (qsizetype at = 8; at + 8 <= Png.size();) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(Png.constData() + at);
        // The length is big-endian. The top byte is widened before its shift, so a value of 0x80
        // or more does not overflow an int.
        const qsizetype length = qsizetype{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
        types.emplace_back(Png.constData() + at + 4, 4);
        // 12 is the length field, the type and the checksum, 4 bytes each; the length counts the
        // data alone. IHDR holds 13 bytes, so the walk goes from 8 to 33.
        at += 12 + length;
    }
    return types;
}

QClipboard& Clipboard() {
    return *QGuiApplication::clipboard();
}

} // namespace

// Each test starts with a picture of a folder shown and painted, so that a
// paste is seen to replace all of it.
class ClipboardTest : public GuiTest {
  protected:
    TForm1& StartPainted() {
        // A second file in the folder makes the list two entries long; the drop test also opens
        // this one by its URL.
        WriteBmp("other.bmp", 4, 4, std::vector<Rgb>(16, Rgb{9, 9, 9}));
        std::vector<Rgb> pixels;
        pixels.reserve(1200);
        // 1200 is 40 x 30, and i / 40 is the row. Red wraps at 256, while green reaches 232 in the
        // last row.
        for (int i = 0; i < 1200; ++i)
            pixels.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 40 * 8), 60});
        TForm1& f = Start(WriteBmp("photo.bmp", 40, 30, pixels));
        f.show();
        // EXPECT and not ASSERT here, because ASSERT returns without a value and this method has
        // to return the form.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        Stroke(f, 20, 15);
        EXPECT_TRUE(f.SpeedButton4->isEnabled());
        EXPECT_EQ(f.OpenDocument().FileList().size(), 2u);
        return f;
    }
    // One stroke through (x, y) of the picture.
    static void Stroke(TForm1& F, int X, int Y) {
        // The events go to the top-level window, so Qt finds the widget under the point itself;
        // that is why the point is mapped from Image1 to the form.
        QWindow* w = F.windowHandle();
        const QPoint at = F.Image1->mapTo(&F, QPoint(X, Y));
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QTest::mouseMove(w, at + QPoint(1, 0));
        QTest::mouseRelease(w, Qt::LeftButton, {}, at + QPoint(1, 0));
    }
    static void Key(TForm1& F, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
        QTest::keyClick(F.windowHandle(), Key, Modifiers);
    }
    // What a load of the clipboard's picture must have left.
    void ExpectPasted(TForm1& F, const TBitmap& Picture) {
        EXPECT_TRUE(Messages.empty());
        EXPECT_EQ(F.windowTitle(),
                  QString::fromUtf8("Quilto v2.0 - 剪贴板  [%1×%2]").arg(Picture.Width()).arg(Picture.Height()));
        // The fourth byte too: 0, as every decoder leaves it.
        EXPECT_TRUE(SamePixels(F.OpenDocument().SourceBitmap(), Picture));
        EXPECT_TRUE(SamePixels(F.Image1->Bitmap(), Picture));
        ExpectFreshLoad(F);
    }
    static void ExpectFreshLoad(TForm1& F) {
        EXPECT_FALSE(F.SpeedButton4->isEnabled()) << "Undo";
        EXPECT_TRUE(F.UpDown2->isEnabled()) << "the cell size is locked";
        EXPECT_TRUE(F.SpeedButton2->isEnabled()) << "Save";
        // A pasted picture belongs to no folder, so the list of the earlier picture's folder has
        // to be gone.
        EXPECT_TRUE(F.OpenDocument().FileList().empty());
        EXPECT_EQ(F.OpenDocument().FileIndex(), 0);
    }
};

TEST_F(ClipboardTest, CtrlVAndShiftInsertTakeTheClipboardsPictureAsALoadDoes) {
    const TBitmap picture = Pattern(17);
    // An image set by a program that hands Qt the picture, with transparent
    // pixels: the colours stay as they are, and the alpha is dropped.
    QImage translucent(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t* p = picture.PixelAddressForTests(x, y);
            // Alpha alternates like a chessboard: 128 at (0, 0), 0 at (1, 0). Format_ARGB32 is not
            // premultiplied, so even a fully transparent pixel keeps its colour for the
            // comparison.
            translucent.setPixel(x, y, qRgba(p[2], p[1], p[0], (x + y) % 2 ? 0 : 128));
        }
    struct Case {
        const char* What;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        // A function and not a ready object, since the clipboard takes ownership of the mime data
        // it is given; each case builds its own just before use.
        std::function<QMimeData*()> Contents;
    };
    const Case cases[] = {
        {"PNG, Ctrl+V", Qt::Key_V, Qt::ControlModifier,
         [&] {
             auto* m = new QMimeData;
             m->setData("image/png", Bytes(EncodePicture(picture, SaveType::Png, 80)));
             return m;
         }},
        {"BMP, Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier,
         [&] {
             auto* m = new QMimeData;
             m->setData("image/bmp", Bytes(EncodePicture(picture, SaveType::Bmp, 80)));
             return m;
         }},
        {"a translucent image, Ctrl+V", Qt::Key_V, Qt::ControlModifier,
         [&] {
             auto* m = new QMimeData;
             m->setImageData(translucent);
             return m;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TForm1& f = StartPainted();
        Clipboard().setMimeData(c.Contents());
        Key(f, c.Key, c.Modifiers);
        ExpectPasted(f, picture);
    }
}

TEST_F(ClipboardTest, APastedPictureIsPaintedUndoneAndSavedUnderItsOwnName) {
    TForm1& f = StartPainted();
    f.CheckBox1->setChecked(true);
    // Much larger than the 40 x 30 picture before it, so the viewport check below cannot pass on
    // the old size.
    const TBitmap picture = Pattern(90, 600, 400);
    auto* m = new QMimeData;
    m->setData("image/png", Bytes(EncodePicture(picture, SaveType::Png, 80)));
    Clipboard().setMimeData(m);
    Key(f, Qt::Key_V, Qt::ControlModifier);
    ExpectPasted(f, picture);
    EXPECT_EQ(f.ScrollBox1->viewport()->size(), QSize(600, 400)) << "fitted";

    // No folder: the folder keys and Escape do nothing.
    Key(f, Qt::Key_Left, Qt::NoModifier);
    Key(f, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(SameColours(f.Image1->Bitmap(), picture));

    Stroke(f, 3, 2);
    EXPECT_FALSE(SameColours(f.Image1->Bitmap(), picture));
    f.SpeedButton4->click();
    EXPECT_TRUE(SameColours(f.Image1->Bitmap(), picture)) << "Undo brings back the pasted picture";

    QString suggested;
    // Stands in for the dialog: it notes the suggested name and returns false, as a cancelled
    // dialog does. It captures a local by reference, so it is only valid during this test.
    TSavePictureDialog::ExecuteSeam = [&](auto& Dialog) {
        suggested = Dialog.FileName;
        return false;
    };
    f.SpeedButton2->click();
    EXPECT_EQ(suggested, QString::fromUtf8("m_剪贴板"));
}

// The PNG is deflated faster than a saved file, so only its chunks and
// pixels are a saved file's; the BMP is a saved file's bytes.
TEST_F(ClipboardTest, CtrlCCopiesTheWorkingPictureAsAPngAndTheBytesOfASavedBmp) {
    TForm1& f = StartPainted();
    Key(f, Qt::Key_C, Qt::ControlModifier);
    // Work still pending has to end before the clipboard is read.
    TForm1Probe::FinishWork(f);
    const QMimeData* copied = Clipboard().mimeData();
    ASSERT_NE(copied, nullptr);
    const QByteArray png = copied->data("image/png");
    const QByteArray bmp = copied->data("image/bmp");
    SavePictureFile(f.Image1->Bitmap(), Path("saved.png"), SaveType::Png, 80);
    SavePictureFile(f.Image1->Bitmap(), Path("saved.bmp"), SaveType::Bmp, 80);
    EXPECT_EQ(bmp.toStdString(), Slurp(Path("saved.bmp")));
    EXPECT_EQ(Chunks(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    // 33 bytes are the signature (8) and the whole IHDR chunk (4 + 4 + 13 + 4), so size, bit depth
    // and colour type must match the saved file.
    EXPECT_EQ(png.left(33).toStdString(), Slurp(Path("saved.png")).substr(0, 33)) << "signature and IHDR";
    // Guards the index below. Byte 25 is the colour type: 8 of signature, 8 of chunk header, 4
    // each for width and height, 1 for bit depth.
    ASSERT_GT(png.size(), 25);
    EXPECT_EQ(png[25], 2) << "colour type: truecolour, no alpha";
    for (const QByteArray& bytes : {png, bmp}) {
        TBitmap decoded;
        ASSERT_TRUE(DecodePicture(Vector(bytes), decoded));
        EXPECT_TRUE(SameColours(decoded, f.Image1->Bitmap()));
        // The source bitmap lacks the stroke, so a copy taken from it instead of from Image1 would
        // fail here.
        EXPECT_FALSE(SameColours(decoded, f.OpenDocument().SourceBitmap())) << "the stroke is copied";
    }

    // Pasted back, it is the picture that was copied.
    const TBitmap painted = f.Image1->Bitmap();
    // Undo takes the stroke off the shown picture first; otherwise a paste that did nothing would
    // leave the same pixels.
    f.SpeedButton4->click();
    Key(f, Qt::Key_V, Qt::ControlModifier);
    ExpectPasted(f, painted);
}

TEST_F(ClipboardTest, CtrlCWithoutAPictureLeavesTheClipboardAlone) {
    Clipboard().setText("kept");
    TForm1& f = Start();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    Key(f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard().text(), "kept");
    EXPECT_FALSE(Clipboard().mimeData()->hasFormat("image/png"));
}

TEST_F(ClipboardTest, CtrlVWithoutAPictureSaysSoAndChangesNothing) {
    TForm1& f = StartPainted();
    const QString caption = f.windowTitle();
    const TBitmap painted = f.Image1->Bitmap();
    for (const char* text : {"some words", ""}) {
        SCOPED_TRACE(text);
        // Cleared on each pass, so the count of one below belongs to this key press alone.
        Messages.clear();
        // The two branches differ for the paste: one clipboard holds data of the wrong kind, the
        // other holds none.
        if (*text)
            Clipboard().setText(text);
        else
            Clipboard().clear();
        Key(f, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Kind, TApplication::MessageKind::Simple);
        EXPECT_EQ(Messages[0].Text, QString::fromUtf8("剪贴板中没有图片！"));
        EXPECT_EQ(f.windowTitle(), caption);
        EXPECT_TRUE(SamePixels(f.Image1->Bitmap(), painted));
        // The stroke can still be undone, and the folder list below still has both files: the
        // failed paste did not begin a load.
        EXPECT_TRUE(f.SpeedButton4->isEnabled());
        EXPECT_EQ(f.OpenDocument().FileList().size(), 2u);
    }
}

TEST_F(ClipboardTest, ADropOfPictureDataWithoutALocalFileIsTakenAsAPaste) {
    const TBitmap picture = Pattern(40);
    const QByteArray png = Bytes(EncodePicture(picture, SaveType::Png, 80));
    const QByteArray jpeg = Bytes(EncodePicture(picture, SaveType::Jpeg, 95));
    // Lines of a text/uri-list end in CR LF. The file itself is written by StartPainted, before
    // the drop that names it.
    const std::string otherFile = "file://" + Dir.string() + "/other.bmp\r\n";
    struct Case {
        const char* What;
        std::vector<std::pair<QString, QByteArray>> Contents;
        bool Pasted; // else other.bmp opens
    };
    const Case cases[] = {
        {"PNG alone", {{"image/png", png}}, true},
        {"a web page's picture", {{"text/uri-list", "https://example.com/a.png\r\n"}, {"image/png", png}}, true},
        {"a JPEG under another name", {{"image/x-picture", jpeg}}, true},
        {"a local file and picture data",
         {{"text/uri-list", QByteArray::fromStdString(otherFile)}, {"image/png", png}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TForm1& f = StartPainted();
        // Lives on the stack, unlike the clipboard's data: a drop event only borrows its mime
        // data, which must outlast the call to DropOn.
        RawMimeData data(c.Contents);
        DropOn(f, data);
        if (c.Pasted) {
            EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - 剪贴板  [7×5]"));
            EXPECT_TRUE(f.OpenDocument().FileList().empty());
        } else {
            // The picture data is 7 x 5 and other.bmp is 4 x 4, so the caption shows that the
            // local file won.
            EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Quilto v2.0 - other.bmp  [4×4]"));
        }
    }
    // The JPEG case decoded by our own decoder: its pixels are those of a
    // file with those bytes.
    TForm1& f = StartPainted();
    RawMimeData data({{"image/jpeg", jpeg}});
    DropOn(f, data);
    TBitmap fromFile;
    // JPEG is lossy, so the expected pixels come from decoding the same bytes and not from the
    // generated picture.
    ASSERT_TRUE(DecodePicture(Vector(jpeg), fromFile));
    EXPECT_TRUE(SameColours(f.Image1->Bitmap(), fromFile));
}
