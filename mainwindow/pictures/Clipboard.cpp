#include "mainwindow/Unit1.h"

#include "files/ByteSink.h"
#include "files/Processors.h"
#include "graphics/BmpCodec.h"
#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"
#include "graphics/PngCodec.h"
#include "widgets/TApplication.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <array>
#include <cstring>

namespace {

// The name a picture from the clipboard (or a drop of picture data) goes by:
// in the caption, and after "m_" in Save's suggestion.
const char* const ClipboardName = "剪贴板";

// The types whose bytes the program's own decoders read, in the order they
// are tried; other image types are tried after them.
const std::array<const char*, 8> OwnTypes{"image/png", "image/bmp",  "image/x-bmp", "image/jpeg",
                                          "image/gif", "image/webp", "image/avif",  "image/heic"};

// The clipboard's PNG is no saved file: deflated fast (runs only, as fast on
// noise as on a photo, and small for a screenshot) on every processor.
constexpr int ClipboardPngLevel = 1;

// Collects what an encoder writes, for the clipboard.
class ByteArraySink : public ByteSink {
  public:
    explicit ByteArraySink(QByteArray& Into) : Bytes(Into) {}
    void Write(const void* Data, std::size_t Size) override {
        Bytes.append(static_cast<const char*>(Data), static_cast<qsizetype>(Size));
    }

  private:
    QByteArray& Bytes;
};

// Decodes the first of data's image types whose bytes one of our decoders
// reads, so that a picture comes in exactly as the same file would.
bool DecodeOwnTypes(const QMimeData& Data, TBitmap& Picture) {
    QStringList types;
    for (const char* type : OwnTypes)
        types << QString::fromLatin1(type);
    for (const QString& type : Data.formats())
        if (type.startsWith("image/") && !types.contains(type))
            types << type;
    for (const QString& type : types) {
        if (!Data.hasFormat(type))
            continue;
        const QByteArray raw = Data.data(type);
        if (DecodePicture(std::vector<std::uint8_t>(raw.begin(), raw.end()), Picture))
            return true;
    }
    return false;
}

// A picture that Qt alone can read (another program's own types, an image
// set in this process), with its alpha dropped as every decoder drops it:
// the colours stay, not blended with anything, and the fourth byte is 0.
bool ConvertQtImage(const QMimeData& Data, TBitmap& Picture) {
    if (!Data.hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(Data.imageData()).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    TBitmap converted(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = converted.ScanLine(y);
        std::memcpy(row, image.constScanLine(y), converted.RowBytes());
        for (int x = 0; x < image.width(); ++x)
            row[4 * static_cast<std::size_t>(x) + 3] = 0;
    }
    Picture = converted;
    return true;
}

// The clipboard's PNG and BMP of Picture, on a worker thread. The memory is
// reserved once: growing it would copy it again.
void EncodeForClipboard(const TBitmap& Picture, QByteArray& Png, QByteArray& Bmp, const RowProgress& Progress) {
    const qsizetype rows = Picture.Height();
    const qsizetype filtered = (1 + 3 * qsizetype{Picture.Width()}) * rows;
    Png.reserve(filtered + filtered / 1000 + 4096);
    ByteArraySink png(Png);
    EncodePngInBlocks(Picture, png, ClipboardPngLevel, DeflateMatches::RunsOnly, UsableProcessors(), Progress);
    Bmp.reserve(54 + static_cast<qsizetype>(Picture.RowBytes()) * rows);
    ByteArraySink bmp(Bmp);
    EncodeBmp(Picture, bmp, Progress);
}

} // namespace

bool TForm1::TakePicture(const QMimeData& Mime) {
    TBitmap picture;
    if (!DecodeOwnTypes(Mime, picture) && !ConvertQtImage(Mime, picture))
        return false;
    Doc.Load(picture, ClipboardName);
    // No folder: the folder keys and Escape rest until a file is opened.
    Doc.ForgetFolder();
    ShowSourcePicture();
    SpeedButton2->setEnabled(true);
    return true;
}

void TForm1::PastePicture() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr || !TakePicture(*mime))
        App.ShowMessage(QString::fromUtf8("剪贴板中没有图片！"));
}

// What a copy's worker writes and the window then hands to the clipboard.
struct TForm1::CopiedBytes {
    QByteArray Png;
    QByteArray Bmp;
};

// Written by the program's own encoders on a worker thread, from the
// picture as it is now: Qt's writers would add chunks of their own to the
// PNG. A copy still being encoded is stopped and forgotten.
void TForm1::CopyPicture() {
    if (!Image1->HasPicture() || Image1->Bitmap().Empty())
        return;
    // Counted from the first copy on: what came before it cannot overtake one.
    if (!WatchingClipboard) {
        WatchingClipboard = true;
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
            if (!SettingClipboard)
                ++ClipboardChanges;
        });
    }
    if (Copying != nullptr) {
        Copying->Cancel();
        DroppedCopies.push_back(std::move(Copying));
    }
    ChangesAtCopy = ClipboardChanges;
    CopyResult = std::make_shared<CopiedBytes>();
    const TBitmap picture = Doc.Snapshot();
    Copying =
        std::make_unique<PictureWorker>(picture.Height(), [picture, bytes = CopyResult](const RowProgress& Progress) {
            EncodeForClipboard(picture, bytes->Png, bytes->Bmp, Progress);
        });
    FollowBackgroundWork();
}

// The encoded copy goes to the clipboard, unless another program (or the
// user, in a dialog) has put something there since Ctrl+C.
void TForm1::CopyEnded() {
    const std::exception_ptr error = Copying->Result();
    Copying.reset();
    const std::shared_ptr<CopiedBytes> bytes = std::move(CopyResult);
    if (error) {
        WorkErrors.push_back(error);
        return;
    }
    if (ClipboardChanges != ChangesAtCopy)
        return;
    auto mime = std::make_unique<QMimeData>();
    mime->setData("image/png", bytes->Png);
    mime->setData("image/bmp", bytes->Bmp);
    SettingClipboard = true;
    QGuiApplication::clipboard()->setMimeData(mime.release());
    SettingClipboard = false;
}
