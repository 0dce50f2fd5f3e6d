#pragma once

#include "graphics/TBitmap.h"

#include <cstdint>

// A width x height picture of noise, the same for the same size: every cell
// of the brush's grid has its own average.
inline TBitmap NoisePicture(int Width, int Height) {
    TBitmap picture(Width, Height);
    std::uint32_t state = 12345;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t k = 0; k < picture.RowBytes(); ++k) {
            state = state * 1664525u + 1013904223u;
            row[k] = static_cast<std::uint8_t>(state >> 24);
        }
    }
    return picture;
}
