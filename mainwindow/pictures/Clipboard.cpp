#include "mainwindow/Unit1.h"

#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"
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

QByteArray Bytes(const std::vector<std::uint8_t>& Bytes) {
    return {reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size())};
}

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

// Written by the program's own encoders, the bytes of a saved file: Qt's
// writers would add chunks of their own to the PNG.
void TForm1::CopyPicture() {
    if (!Image1->HasPicture() || Image1->Bitmap().Empty())
        return;
    const TBitmap picture = Doc.Snapshot();
    auto mime = std::make_unique<QMimeData>();
    mime->setData("image/png", Bytes(EncodePicture(picture, SaveType::Png, JpegQuality)));
    mime->setData("image/bmp", Bytes(EncodePicture(picture, SaveType::Bmp, JpegQuality)));
    QGuiApplication::clipboard()->setMimeData(mime.release());
}
