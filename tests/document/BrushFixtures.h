#pragma once

#include "document/MosaicBrush.h"

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

// Found by argument-dependent lookup from the test macros, so beside TRect.
inline std::ostream& operator<<(std::ostream& out, const TRect& r) {
    return out << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

inline TBitmap RandomPicture(int width, int height, std::mt19937& random) {
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t k = 0; k < picture.RowBytes(); ++k)
            row[k] = static_cast<std::uint8_t>(random());
    }
    return picture;
}

// Every byte of the picture, read from a copy, which leaves picture as it is.
inline std::vector<std::uint8_t> Bytes(const TBitmap& picture) {
    TBitmap copy = picture;
    const std::uint8_t* bits = copy.GatherBits();
    return std::vector<std::uint8_t>(bits, bits + picture.RowBytes() * static_cast<std::size_t>(picture.Height()));
}

// Whether two pictures have the same size and the same bytes.
inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && Bytes(a) == Bytes(b);
}

// Dabs at the picture's edges and with other settings: the first cell of
// the dab, the cells painted and the pixels they cover.
struct DabCase {
    int width, height, x, y, brush, cell;
    int firstColumn, firstRow;
    int columns[2], rows[2]; // painted cells, inclusive; empty when [0] > [1]
    TRect covered;
    int pixels;
};

inline const DabCase dabCases[] = {
    {640, 480, 100, 50, 3, 8, 11, 5, {11, 13}, {5, 7}, {88, 40, 112, 64}, 576},
    {640, 480, 0, 0, 3, 8, -1, -1, {0, 1}, {0, 1}, {0, 0, 16, 16}, 256},
    {640, 480, 1, 1, 3, 8, 0, 0, {0, 2}, {0, 2}, {0, 0, 24, 24}, 576},
    {640, 480, 5, 5, 5, 8, -1, -1, {0, 3}, {0, 3}, {0, 0, 32, 32}, 1024},
    {640, 480, 100, 50, 12, 32, -2, -4, {0, 9}, {0, 7}, {0, 0, 320, 256}, 81920},
    {637, 480, 636, 100, 3, 8, 78, 11, {78, 79}, {11, 13}, {624, 88, 637, 112}, 3 * 64 + 3 * 40},
    {640, 480, -30, 10, 3, 8, -4, 0, {0, -1}, {0, -1}, {}, 0},
    {640, 480, 100, 50, 1, 2, 51, 26, {51, 51}, {26, 26}, {102, 52, 104, 54}, 4},
};
