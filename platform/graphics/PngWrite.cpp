#include "PictureSaving.h"

#include "PictureError.h"

void EncodePng(const TBitmap&, ByteSink&) {
    throw PictureError("Saving as Png is not built yet");
}
