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
    void Write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        contents.insert(contents.end(), bytes, bytes + size);
    }
    std::vector<std::uint8_t> contents;
};

} // namespace

const std::array<SaveFormat, 4> SaveFormats{{
    {SaveType::Jpeg, ".jpg", ".jpeg", "jpeg",
     [](const TBitmap& picture, int jpegQuality, ByteSink& out) { EncodeJpeg(picture, jpegQuality, out); }},
    {SaveType::Bmp, ".bmp", nullptr, "bmp",
     [](const TBitmap& picture, int, ByteSink& out) { EncodeBmp(picture, out); }},
    {SaveType::Png, ".png", nullptr, "png",
     [](const TBitmap& picture, int, ByteSink& out) { EncodePng(picture, out); }},
    {SaveType::Gif, ".gif", nullptr, "gif",
     [](const TBitmap& picture, int, ByteSink& out) { EncodeGif(picture, out); }},
}};

const SaveFormat& SaveFormatOf(SaveType type) {
    for (const SaveFormat& format : SaveFormats)
        if (format.Type == type)
            return format;
    throw std::invalid_argument("SavePictureFile: no such save type");
}

const char* SaveExtension(SaveType type) {
    return SaveFormatOf(type).Extension;
}

std::optional<SaveType> SaveTypeForExtension(const std::string& name) {
    const std::string ext = AsciiUpperCase(ExtractFileExt(name));
    for (const SaveFormat& format : SaveFormats)
        if (ext == AsciiUpperCase(format.Extension) ||
            (format.OtherExtension != nullptr && ext == AsciiUpperCase(format.OtherExtension)))
            return format.Type;
    return std::nullopt;
}

void SavePictureFile(const TBitmap& picture, const std::string& target, SaveType type, int jpegQuality) {
    const SaveFormat& format = SaveFormatOf(type);
    AtomicFile file(target);
    format.Encode(picture, jpegQuality, file);
    file.Commit();
}

std::vector<std::uint8_t> EncodePicture(const TBitmap& picture, SaveType type, int jpegQuality) {
    const SaveFormat& format = SaveFormatOf(type);
    MemorySink sink;
    format.Encode(picture, jpegQuality, sink);
    return std::move(sink.contents);
}
