#include "MosaicBrush.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

bool PtInRect(const TRect& rect, int x, int y) {
    return rect.Left <= x && x < rect.Right && rect.Top <= y && y < rect.Bottom;
}

std::uint32_t GetPixel32(TBitmap& bitmap, int X, int Y) {
    const std::uint8_t* p = bitmap.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void SetPixel32(TBitmap& bitmap, int X, int Y, std::uint32_t Color) {
    std::uint8_t* p = bitmap.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    p[0] = static_cast<std::uint8_t>(Color >> 16);
    p[1] = static_cast<std::uint8_t>(Color >> 8);
    p[2] = static_cast<std::uint8_t>(Color);
    p[3] = 0;
}

namespace {

using Int64 = std::int64_t;

struct ChannelSums {
    Int64 blue = 0;
    Int64 green = 0;
    Int64 red = 0;
};

// Adds the blue, green and red bytes of the n pixels at p. Plain byte loops
// over pieces short enough for 32-bit sums, which the compiler vectorises.
void AddRow(const std::uint8_t* p, int n, ChannelSums& sums) {
    constexpr int Piece = 4096;
    for (int start = 0; start < n; start += Piece) {
        const int end = std::min(n, start + Piece);
        std::uint32_t blue = 0, green = 0, red = 0;
        for (int k = start; k < end; ++k) {
            blue += p[4 * k];
            green += p[4 * k + 1];
            red += p[4 * k + 2];
        }
        sums.blue += blue;
        sums.green += green;
        sums.red += red;
    }
}

// Writes the same four bytes to each of the n pixels at p.
void FillRow(std::uint8_t* p, int n, const std::uint8_t (&pixel)[4]) {
    std::uint32_t word;
    std::memcpy(&word, pixel, 4);
    for (int k = 0; k < n; ++k)
        std::memcpy(p + 4 * k, &word, 4);
}

// The part of the cell with origin (x0, y0) that the brush reads and writes:
// its pixels inside the picture and inside clip. Testing every pixel against
// both gives the same pixels in the same order.
TRect CellArea(const TBitmap& picture, const TRect& clip, Int64 x0, Int64 y0, int cell) {
    const Int64 left = std::max<Int64>({x0, clip.Left, 0});
    const Int64 top = std::max<Int64>({y0, clip.Top, 0});
    const Int64 right = std::min<Int64>({x0 + cell, clip.Right, picture.Width()});
    const Int64 bottom = std::min<Int64>({y0 + cell, clip.Bottom, picture.Height()});
    if (left >= right || top >= bottom)
        return TRect{};
    return TRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

// Gives every pixel of a non-empty area the area's average colour, fourth
// byte 0: a read pass, then a write pass, both row by row from the top.
void PaintArea(TBitmap& picture, const TRect& area) {
    const int width = area.Right - area.Left;
    const std::size_t offset = 4 * static_cast<std::size_t>(area.Left);
    ChannelSums sums;
    for (int y = area.Top; y < area.Bottom; ++y)
        AddRow(picture.ScanLine(y) + offset, width, sums);
    const Int64 count = Int64{width} * (area.Bottom - area.Top);
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(sums.blue / count),
                                   static_cast<std::uint8_t>(sums.green / count),
                                   static_cast<std::uint8_t>(sums.red / count), 0};
    for (int y = area.Top; y < area.Bottom; ++y)
        FillRow(picture.ScanLine(y) + offset, width, pixel);
}

TRect Union(const TRect& a, const TRect& b) {
    if (a.IsEmpty())
        return b;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

// Paints the cell (column, row) of the Cell grid where it meets clip and the
// picture, and widens painted by what it wrote.
void PaintCell(TBitmap& picture, const TRect& clip, Int64 column, Int64 row, int cell, TRect& painted) {
    const TRect area = CellArea(picture, clip, column * cell, row * cell, cell);
    if (area.IsEmpty())
        return;
    PaintArea(picture, area);
    painted = Union(painted, area);
}

// Number of grid columns (or rows) of cell size cell that start inside a
// picture side of the given length.
Int64 CellsAcross(int length, int cell) {
    return (Int64{length} + cell - 1) / cell;
}

} // namespace

TRect PaintMosaicCells(TBitmap& picture, const TRect& clientRect, int X, int Y, int Brush, int Cell) {
    const Int64 half = Int64{Brush} * Cell / 2;
    const Int64 firstColumn = (X - half + 4) / Cell;
    const Int64 firstRow = (Y - half + 4) / Cell;
    // Brush rows and columns whose cells start outside the picture have no
    // pixel in it; leaving them out also keeps the origins far from overflow.
    const Int64 iBegin = std::max<Int64>(0, -firstRow);
    const Int64 iEnd = std::min<Int64>(Brush, CellsAcross(picture.Height(), Cell) - firstRow);
    const Int64 jBegin = std::max<Int64>(0, -firstColumn);
    const Int64 jEnd = std::min<Int64>(Brush, CellsAcross(picture.Width(), Cell) - firstColumn);
    TRect painted;
    for (Int64 i = iBegin; i < iEnd; ++i)
        for (Int64 j = jBegin; j < jEnd; ++j)
            PaintCell(picture, clientRect, firstColumn + j, firstRow + i, Cell, painted);
    return painted;
}

TRect PaintMosaicRect(TBitmap& picture, int X, int Y, int W, int H, int Cell) {
    if (Cell < 1)
        throw std::invalid_argument("The cell size must be at least 1");
    const TRect whole{0, 0, picture.Width(), picture.Height()};
    const Int64 left = std::max<Int64>(X, 0);
    const Int64 top = std::max<Int64>(Y, 0);
    const Int64 right = std::min<Int64>(Int64{X} + W, whole.Right);
    const Int64 bottom = std::min<Int64>(Int64{Y} + H, whole.Bottom);
    TRect painted;
    if (W <= 0 || H <= 0 || left >= right || top >= bottom)
        return painted;
    for (Int64 row = top / Cell; row <= (bottom - 1) / Cell; ++row)
        for (Int64 column = left / Cell; column <= (right - 1) / Cell; ++column)
            PaintCell(picture, whole, column, row, Cell, painted);
    return painted;
}
