#include "PictureSaving.h"

#include "PictureError.h"

void EncodeJpeg(const TBitmap&, int, ByteSink&) {
    throw PictureError("Saving as Jpeg is not built yet");
}
