#include "BmpCodec.h"

#include "PictureError.h"

TBitmap DecodeBmp(const std::uint8_t*, std::size_t size) {
    if (size == 0)
        return TBitmap();
    throw PictureError("Bitmap reading is not built yet");
}

void EncodeBmp(const TBitmap&, ByteSink&) {
    throw PictureError("Bitmap writing is not built yet");
}
