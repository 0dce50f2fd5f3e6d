#pragma once

#include "graphics/TBitmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The rows of a picture, each as its bytes.
using Rows = std::vector<std::vector<std::uint8_t>>;

// width x height (1000 x 64 unless told: rows of 4000 bytes, each of 16
// segments, the last one 40 pixels wide), every byte told apart from its
// neighbours.
inline TBitmap Striped(int width = 1000, int height = 64) {
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t k = 0; k < picture.RowBytes(); ++k)
            row[k] = static_cast<std::uint8_t>(static_cast<std::size_t>(y) * 7 + k);
    }
    return picture;
}

// Row y of picture, read with the const readers.
inline std::vector<std::uint8_t> Row(const TBitmap& picture, int y) {
    std::vector<std::uint8_t> row(picture.RowBytes());
    const std::uint8_t* from = picture.ReadRow(y, row.data());
    return {from, from + row.size()};
}

inline Rows AllRows(const TBitmap& picture) {
    Rows rows;
    for (int y = 0; y < picture.Height(); ++y)
        rows.push_back(Row(picture, y));
    return rows;
}

inline bool SameRow(const TBitmap& a, const TBitmap& b, int y) {
    return Row(a, y) == Row(b, y);
}

// Whether every pixel of the rectangle is the same memory in a and b.
inline bool Shared(const TBitmap& a, const TBitmap& b, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (a.PixelAddressForTests(x, y) != b.PixelAddressForTests(x, y))
                return false;
    return true;
}

// Sets every byte of the rectangle to value, in picture and in rows.
inline void Fill(TBitmap& picture, int left, int top, int right, int bottom, std::uint8_t value) {
    std::uint8_t* area = picture.Area(left, top, right, bottom);
    for (int y = 0; y < bottom - top; ++y)
        std::fill_n(area + picture.RowBytes() * static_cast<std::size_t>(y), 4 * (right - left), value);
}
inline void Fill(Rows& rows, int left, int top, int right, int bottom, std::uint8_t value) {
    for (int y = top; y < bottom; ++y)
        std::fill_n(rows[static_cast<std::size_t>(y)].data() + std::size_t{4} * static_cast<std::size_t>(left),
                    4 * (right - left), value);
}
