#include "GifCodec.h"

#include "PictureError.h"

void TGIFImage::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    data = std::move(bytes);
    throw PictureError("GIF pictures cannot be opened by this version");
}

void TGIFImage::AssignTo(TBitmap&) {
    throw PictureError("GIF pictures cannot be opened by this version");
}
