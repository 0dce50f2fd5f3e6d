/*
 * Turns a picture into the bytes of a JPEG, BMP, PNG or GIF file, on disk or in memory. One table
 * ties each save type to its extensions and its encoder, and the lookups walk it, so the saving
 * functions need no branch per format. Both find their entry first, then hand the encoder a
 * ByteSink: a file that must be committed, or a vector. What the encoder throws passes through to
 * the caller.
 */
#include "graphics/PictureSaving.h"

#include "graphics/BmpCodec.h"
#include "graphics/GifCodec.h"
#include "graphics/JpegCodec.h"
#include "graphics/PngCodec.h"

#include "files/AtomicFile.h"
#include "files/ByteSink.h"
#include "files/FileNameParts.h"

#include <stdexcept>

namespace {

// Collects what an encoder writes.
class MemorySink : public ByteSink {
  public:
    void Write(const void* Data, std::size_t Size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(Data);
        Contents.insert(Contents.end(), bytes, bytes + Size);
    }
    std::vector<std::uint8_t> Contents;
};

} // namespace

// Lambdas without captures convert to the plain function pointer PictureEncoder; those that leave
// the quality unnamed ignore it.
const std::array<SaveFormat, 4> SaveFormats{{
    {SaveType::Jpeg, ".jpg", ".jpeg", "jpeg",
     [](const TBitmap& Picture, int JpegQuality, ByteSink& Out, const RowProgress& Progress) {
         EncodeJpeg(Picture, JpegQuality, Out, Progress);
     }},
    {SaveType::Bmp, ".bmp", nullptr, "bmp",
     [](const TBitmap& Picture, int, ByteSink& Out, const RowProgress& Progress) {
         EncodeBmp(Picture, Out, Progress);
     }},
    {SaveType::Png, ".png", nullptr, "png",
     [](const TBitmap& Picture, int, ByteSink& Out, const RowProgress& Progress) {
         EncodePng(Picture, Out, Progress);
     }},
    {SaveType::Gif, ".gif", nullptr, "gif",
     [](const TBitmap& Picture, int, ByteSink& Out, const RowProgress& Progress) {
         EncodeGif(Picture, Out, Progress);
     }},
}};

const SaveFormat& SaveFormatOf(SaveType Type) {
    for (const SaveFormat& format : SaveFormats)
        if (format.Type == Type)
            return format;
    throw std::invalid_argument("SavePictureFile: no such save type");
}

const char* SaveExtension(SaveType Type) {
    return SaveFormatOf(Type).Extension;
}

std::optional<SaveType> SaveTypeForExtension(const std::string& Name) {
    // Raising both sides to upper case makes ".JpG" match ".jpg"; the dot must be there, as the
    // table's extensions have it.
    const std::string ext = AsciiUpperCase(ExtractFileExt(Name));
    for (const SaveFormat& format : SaveFormats)
        if (ext == AsciiUpperCase(format.Extension) ||
            (format.OtherExtension != nullptr && ext == AsciiUpperCase(format.OtherExtension)))
            return format.Type;
    return std::nullopt;
}

void SavePictureFile(const TBitmap& Picture, const std::string& Target, SaveType Type, int JpegQuality,
                     const RowProgress& Progress) {
    const SaveFormat& format = SaveFormatOf(Type);
    AtomicFile file(Target);
    format.Encode(Picture, JpegQuality, file, Progress);
    // Reached only when the encoder has returned, so a throw halfway leaves the file uncommitted.
    file.Commit();
}

std::vector<std::uint8_t> EncodePicture(const TBitmap& Picture, SaveType Type, int JpegQuality,
                                        const RowProgress& Progress) {
    const SaveFormat& format = SaveFormatOf(Type);
    MemorySink sink;
    format.Encode(Picture, JpegQuality, sink, Progress);
    // Contents is a member of a local, not a local itself, so without the move the return would
    // copy the whole encoded file.
    return std::move(sink.Contents);
}
