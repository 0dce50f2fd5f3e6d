#include "PictureSaving.h"

#include "PictureError.h"

void EncodeGif(const TBitmap&, ByteSink&) {
    throw PictureError("Saving as Gif is not built yet");
}
