#pragma once

#include "document/MosaicFill.h"

#include "graphics/TBitmap.h"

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
    bool operator==(const TRect&) const = default;
};

// True when Left <= x < Right and Top <= y < Bottom.
bool PtInRect(const TRect& Rect, int X, int Y);

// The four bytes of pixel (X, Y) as one little-endian value: blue in bits
// 0-7, green 8-15, red 16-23, fourth byte 24-31. Through ScanLine, so the
// row becomes the bitmap's own. X and Y are not checked.
std::uint32_t GetPixel32(TBitmap& Bitmap, int X, int Y);

// Writes a colour value 0x00BBGGRR (red in bits 0-7) to pixel (X, Y) as the
// bytes blue, green, red, 0. X and Y are not checked.
void SetPixel32(TBitmap& Bitmap, int X, int Y, std::uint32_t Color);

// One dab of Brush x Brush cells of the Cell-pixel grid around (X, Y).
//
// The grid is anchored at pixel (0, 0): cell (c, r) covers c*Cell <= x <
// (c+1)*Cell and r*Cell <= y < (r+1)*Cell, cut by the picture's right and
// bottom edges. The dab's first cell is column (X - Brush*Cell/2 + 4) / Cell
// and row (Y - Brush*Cell/2 + 4) / Cell, both divisions truncating toward
// zero (the 4 is the same for every cell size, not half a cell); the cells
// are painted row by row, left to right. Each cell's pixels inside both the
// picture and clientRect take the cell's average colour (each channel's sum
// divided by the pixel count, fraction dropped), fourth byte 0; a cell with
// no such pixel is passed over. X and Y may lie anywhere, also far outside
// the picture. Only the pixels written are fetched for writing, so a dab
// copies only the shared row segments it paints (see TBitmap) and one that
// paints nothing leaves every shared pixel shared.
//
// The other fills give the same pixels their cell's colour of the fill
// instead (see FillKind). Requires Cell >= 1, and for the secure fill a source
// of the picture's size (std::invalid_argument otherwise). Returns the
// bounding rectangle of the pixels written (empty when none), for the
// caller's repaint.
TRect PaintMosaicCells(TBitmap& Picture, const TRect& ClientRect, int X, int Y, int Brush, int Cell,
                       const MosaicFill& Fill = {});

// The pixels that a dab of PaintMosaicCells at (X, Y) on a picture of width x
// height would write: the union of its cells, cut by the picture and by
// clientRect, which is one rectangle. Empty when the dab would paint nothing.
// Nothing is read or written; the window outlines it under the pointer.
// Requires Cell >= 1.
TRect DabArea(int Width, int Height, const TRect& ClientRect, int X, int Y, int Brush, int Cell);

// Paints, as a dab paints a cell, every cell of the same Cell-pixel grid
// that the rectangle X <= x < X + W, Y <= y < Y + H touches, each cut at the
// picture's edges; cells are painted row by row, left to right. W or H of 0
// or less paints nothing. Throws std::invalid_argument when Cell < 1 or when
// a secure fill has no source of the picture's size. Returns the bounding
// rectangle of the pixels written (empty when none).
TRect PaintMosaicRect(TBitmap& Picture, int X, int Y, int W, int H, int Cell, const MosaicFill& Fill = {});

// The pixels that PaintMosaicRect with X, Y, W, H and Cell would write on a
// picture of width x height: the union of the cells that the rectangle
// touches, cut by the picture, which is one rectangle. Empty when it would
// paint nothing. Requires Cell >= 1.
TRect RectArea(int Width, int Height, int X, int Y, int W, int H, int Cell);
