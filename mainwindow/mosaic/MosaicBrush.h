#pragma once

#include <TBitmap.h>

#include <cstdint>

// The mosaic brush, free of any toolkit so that the window, quilto-cli and
// the benchmarks paint with the very same code.

// A rectangle of pixels: Left <= x < Right, Top <= y < Bottom.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// True when Left <= x < Right and Top <= y < Bottom.
bool PtInRect(const TRect& rect, int x, int y);

// The four bytes of pixel (X, Y) as one little-endian value: blue in bits
// 0-7, green 8-15, red 16-23, fourth byte 24-31. Through ScanLine, so the
// bitmap gets a pixel store of its own. X and Y are not checked.
std::uint32_t GetPixel32(TBitmap& bitmap, int X, int Y);

// Writes a colour value 0x00BBGGRR (red in bits 0-7) to pixel (X, Y) as the
// bytes blue, green, red, 0. X and Y are not checked.
void SetPixel32(TBitmap& bitmap, int X, int Y, std::uint32_t Color);

// One dab of Brush x Brush cells of the Cell-pixel grid around (X, Y): every
// cell's pixels inside both the picture and clientRect take the cell's
// average colour, fourth byte 0. Requires Cell >= 1. Returns the bounding
// rectangle of the pixels written (empty when none).
TRect PaintMosaicCells(TBitmap& picture, const TRect& clientRect, int X, int Y, int Brush, int Cell);
