#pragma once

#include "graphics/PictureError.h"
#include "graphics/TBitmap.h"

#include <cstdint>
#include <string>

// Checks the decoders run on what a file's header claims, before any memory
// is allocated for the picture.

// Throws PictureError when a width x height picture (or frame) would have
// more than TBitmap::MaxPixels pixels. Both sides must be at most 2^32.
inline void RequirePictureSize(std::int64_t Width, std::int64_t Height) {
    if (Width != 0 && Height > TBitmap::MaxPixels / Width)
        throw PictureError("The picture is too large: " + std::to_string(Width) + " x " + std::to_string(Height) +
                           " pixels (at most " + std::to_string(TBitmap::MaxPixels) + ")");
}
