#include "PngCodec.h"

#include "PictureError.h"

void TPNGObject::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    data = std::move(bytes);
    throw PictureError("PNG pictures cannot be opened by this version");
}

void TPNGObject::AssignTo(TBitmap&) {
    throw PictureError("PNG pictures cannot be opened by this version");
}
