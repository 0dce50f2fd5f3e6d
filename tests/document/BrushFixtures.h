#pragma once

#include "document/MosaicBrush.h"

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

// Found by argument-dependent lookup from the test macros, so beside TRect.
inline std::ostream& operator<<(std::ostream& Out, const TRect& R) {
    return Out << "{" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << "}";
}

inline TBitmap RandomPicture(int Width, int Height, std::mt19937& Random) {
    TBitmap picture(Width, Height);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (std::size_t k = 0; k < picture.RowBytes(); ++k)
            row[k] = static_cast<std::uint8_t>(Random());
    }
    return picture;
}

// Every byte of the picture, read from a copy, which leaves picture as it is.
inline std::vector<std::uint8_t> Bytes(const TBitmap& Picture) {
    TBitmap copy = Picture;
    const std::uint8_t* bits = copy.GatherBits();
    return std::vector<std::uint8_t>(bits, bits + Picture.RowBytes() * static_cast<std::size_t>(Picture.Height()));
}

// Whether two pictures have the same size and the same bytes.
inline bool SamePixels(const TBitmap& A, const TBitmap& B) {
    return A.Width() == B.Width() && A.Height() == B.Height() && Bytes(A) == Bytes(B);
}

// Dabs at the picture's edges and with other settings: the first cell of
// the dab, the cells painted and the pixels they cover.
struct DabCase {
    int Width, Height, X, Y, Brush, Cell;
    int FirstColumn, FirstRow;
    int Columns[2], Rows[2]; // painted cells, inclusive; empty when [0] > [1]
    TRect Covered;
    int Pixels;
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
