#include "PictureFormats.h"

#include "GifCodec.h"
#include "JpegCodec.h"
#include "PngCodec.h"
#include "ReadFile.h"

#include <FileNameParts.h>

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

void TPictureDecoder::LoadFromFile(const std::string& path) {
    LoadFromMemory(ReadWholeFile(path));
}

PictureKind DecoderKindForName(const std::string& name) {
    std::string upper = AsciiUpperCase(name);
    if (EndsWith(upper, "BMP"))
        return PictureKind::Bmp;
    if (EndsWith(upper, "JPG") || EndsWith(upper, "JPEG"))
        return PictureKind::Jpeg;
    if (EndsWith(upper, "PNG"))
        return PictureKind::Png;
    if (EndsWith(upper, "GIF"))
        return PictureKind::Gif;
    return PictureKind::None;
}

std::unique_ptr<TPictureDecoder> CreateDecoder(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg:
        return std::make_unique<TJPEGImage>();
    case PictureKind::Png:
        return std::make_unique<TPNGObject>();
    case PictureKind::Gif:
        return std::make_unique<TGIFImage>();
    default:
        return nullptr;
    }
}

bool LoadPictureFile(const std::string& path, TBitmap& picture) {
    PictureKind kind = DecoderKindForName(path);
    if (kind == PictureKind::None)
        return false;
    if (kind == PictureKind::Bmp) {
        picture.LoadFromFile(path);
        return true;
    }
    std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(kind);
    decoder->LoadFromFile(path);
    decoder->AssignTo(picture);
    return true;
}
