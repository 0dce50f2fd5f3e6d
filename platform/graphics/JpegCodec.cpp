#include "JpegCodec.h"

#include "PictureError.h"

void TJPEGImage::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    data = std::move(bytes);
    throw PictureError("JPEG pictures cannot be opened by this version");
}

void TJPEGImage::AssignTo(TBitmap&) {
    throw PictureError("JPEG pictures cannot be opened by this version");
}
