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
inline TBitmap Striped(int Width = 1000, int Height = 64) {
    TBitmap picture(Width, Height);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t k = 0; k < picture.RowBytes(); ++k)
            row[k] = static_cast<std::uint8_t>(static_cast<std::size_t>(y) * 7 + k);
    }
    return picture;
}

// Row y of picture, read with the const readers.
inline std::vector<std::uint8_t> Row(const TBitmap& Picture, int Y) {
    std::vector<std::uint8_t> row(Picture.RowBytes());
    const std::uint8_t* from = Picture.ReadRow(Y, row.data());
    return {from, from + row.size()};
}

inline Rows AllRows(const TBitmap& Picture) {
    Rows rows;
    for (int y = 0; y < Picture.Height(); ++y)
        rows.push_back(Row(Picture, y));
    return rows;
}

inline bool SameRow(const TBitmap& A, const TBitmap& B, int Y) {
    return Row(A, Y) == Row(B, Y);
}

// Whether every pixel of the rectangle is the same memory in a and b.
inline bool Shared(const TBitmap& A, const TBitmap& B, int Left, int Top, int Right, int Bottom) {
    for (int y = Top; y < Bottom; ++y)
        for (int x = Left; x < Right; ++x)
            if (A.PixelAddressForTests(x, y) != B.PixelAddressForTests(x, y))
                return false;
    return true;
}

// Sets every byte of the rectangle to value, in picture and in rows.
inline void Fill(TBitmap& Picture, int Left, int Top, int Right, int Bottom, std::uint8_t Value) {
    std::uint8_t* area = Picture.Area(Left, Top, Right, Bottom);
    for (int y = 0; y < Bottom - Top; ++y)
        std::fill_n(area + Picture.RowBytes() * static_cast<std::size_t>(y), 4 * (Right - Left), Value);
}
inline void Fill(Rows& Expected, int Left, int Top, int Right, int Bottom, std::uint8_t Value) {
    for (int y = Top; y < Bottom; ++y)
        std::fill_n(Expected[static_cast<std::size_t>(y)].data() + std::size_t{4} * static_cast<std::size_t>(Left),
                    4 * (Right - Left), Value);
}
