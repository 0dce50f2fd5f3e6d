#include "document/MosaicBrush.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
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

// Pixels are summed two at a time as 64-bit words: masking keeps blue, red,
// blue, red (or green and the fourth byte, twice) in four 16-bit fields, and
// a field holds the sum of 256 bytes without carrying into the next. The
// compiler vectorises these loops; the words are read little-endian.
static_assert(std::endian::native == std::endian::little, "pixel words are read little-endian");
constexpr std::uint64_t LowBytes = 0x00FF00FF00FF00FF;
constexpr int MaxPairs = 256;

struct FieldSums {
    std::uint64_t blueRed = 0;
    std::uint64_t green = 0;
};

// Adds the pixel pairs at p to the field sums.
void AddPairs(const std::uint8_t* p, int pairs, FieldSums& fields) {
    std::uint64_t blueRed = 0, green = 0;
    for (int q = 0; q < pairs; ++q) {
        std::uint64_t word;
        std::memcpy(&word, p + 8 * static_cast<std::size_t>(q), 8);
        blueRed += word & LowBytes;
        green += (word >> 8) & LowBytes;
    }
    fields.blueRed += blueRed;
    fields.green += green;
}

void AddFields(const FieldSums& fields, ChannelSums& sums) {
    for (int shift = 0; shift < 64; shift += 32) {
        sums.blue += static_cast<Int64>((fields.blueRed >> shift) & 0xFFFF);
        sums.red += static_cast<Int64>((fields.blueRed >> (shift + 16)) & 0xFFFF);
        sums.green += static_cast<Int64>((fields.green >> shift) & 0xFFFF);
    }
}

// The blue, green and red sums of the width x height pixels from first, its
// rows stride bytes apart. Each pass adds at most MaxPairs pairs to a field:
// several whole rows when rows are short, a piece of one row otherwise.
ChannelSums SumArea(const std::uint8_t* first, std::size_t stride, int width, int height) {
    ChannelSums sums;
    const int pairs = width / 2;
    const int rowsPerPass = pairs == 0 ? height : std::max(1, MaxPairs / pairs);
    for (int top = 0; top < height; top += rowsPerPass) {
        const int bottom = std::min(height, top + rowsPerPass);
        for (int x = 0; x < pairs; x += MaxPairs) {
            FieldSums fields;
            for (int y = top; y < bottom; ++y)
                AddPairs(first + stride * y + 8 * static_cast<std::size_t>(x), std::min(MaxPairs, pairs - x), fields);
            AddFields(fields, sums);
        }
    }
    if (width % 2 != 0) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* last = first + stride * y + 4 * static_cast<std::size_t>(width - 1);
            sums.blue += last[0];
            sums.green += last[1];
            sums.red += last[2];
        }
    }
    return sums;
}

// Writes the same four bytes to each of the n pixels at p.
void FillRow(std::uint8_t* p, int n, const std::uint8_t (&pixel)[4]) {
    std::uint32_t word;
    std::memcpy(&word, pixel, 4);
    for (int k = 0; k < n; ++k)
        std::memcpy(p + 4 * static_cast<std::size_t>(k), &word, 4);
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

// A hint that the n bytes at p, all inside the picture, are read soon.
void Prefetch(const std::uint8_t* p, std::size_t n) {
#if defined(__GNUC__)
    for (std::size_t k = 0; k < n; k += 64)
        __builtin_prefetch(p + k);
#else
    (void)p;
    (void)n;
#endif
}

// On x86-64 the pixel loops are compiled twice, for AVX2 and for the
// baseline, and the loader picks the one that the processor runs: AVX2 moves
// twice the bytes per instruction. A ThreadSanitizer build takes the
// baseline alone: the loader runs the choice before the sanitizer is ready,
// and the sanitizer's instrumentation of it crashes the program at start.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__)
#define PIXEL_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define PIXEL_LOOPS
#endif

// Gives every pixel of a non-empty area the area's average colour, fourth
// byte 0: a read pass, then a write pass, both row by row from the top. The
// ahead bytes right of each row belong to the next cell: fetching them
// early hides the latency of rows that lie a whole picture row apart.
PIXEL_LOOPS void PaintArea(TBitmap& picture, const TRect& area, std::size_t ahead) {
    const int width = area.Right - area.Left;
    const int height = area.Bottom - area.Top;
    const std::size_t stride = picture.RowBytes();
    // The area's pixels belong to the picture alone from here on: only the
    // shared pixels of the area itself are copied.
    std::uint8_t* first = picture.Area(area.Left, area.Top, area.Right, area.Bottom);
    for (int y = 0; y < height; ++y)
        Prefetch(first + stride * y + 4 * static_cast<std::size_t>(width), ahead);
    const ChannelSums sums = SumArea(first, stride, width, height);
    const Int64 count = Int64{width} * height;
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(sums.blue / count),
                                   static_cast<std::uint8_t>(sums.green / count),
                                   static_cast<std::uint8_t>(sums.red / count), 0};
    for (int y = 0; y < height; ++y)
        FillRow(first + stride * y, width, pixel);
}

// Gives every pixel of a non-empty area the four bytes of pixel.
void FillArea(TBitmap& picture, const TRect& area, const std::array<std::uint8_t, 4>& pixel) {
    const std::uint8_t bytes[4] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    const std::size_t stride = picture.RowBytes();
    std::uint8_t* first = picture.Area(area.Left, area.Top, area.Right, area.Bottom);
    for (int y = 0; y < area.Bottom - area.Top; ++y)
        FillRow(first + stride * y, area.Right - area.Left, bytes);
}

TRect Union(const TRect& a, const TRect& b) {
    if (a.IsEmpty())
        return b;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

// Paints the cell (column, row) of the Cell grid where it meets clip and the
// picture, with its average or, given flat, with flat's colour of it, and
// widens painted by what it wrote.
void PaintCell(TBitmap& picture, const TRect& clip, Int64 column, Int64 row, int cell, FlatCellColours* flat,
               TRect& painted) {
    const TRect area = CellArea(picture, clip, column * cell, row * cell, cell);
    if (area.IsEmpty())
        return;
    if (flat) {
        FillArea(picture, area, flat->Colour(column, row));
        painted = Union(painted, area);
        return;
    }
    constexpr int MaxAhead = 256;
    const Int64 ahead = std::min({4 * Int64{cell}, 4 * Int64{picture.Width() - area.Right}, Int64{MaxAhead}});
    PaintArea(picture, area, static_cast<std::size_t>(ahead));
    painted = Union(painted, area);
}

// Number of grid columns (or rows) of cell size cell that start inside a
// picture side of the given length.
Int64 CellsAcross(int length, int cell) {
    return (Int64{length} + cell - 1) / cell;
}

// The flat colours of fill on picture, none for the average.
std::optional<FlatCellColours> FlatColoursOf(const MosaicFill& fill, const TBitmap& picture, int cell) {
    if (fill.Kind == FillKind::Average)
        return std::nullopt;
    return FlatCellColours(fill, picture, cell);
}

} // namespace

TRect PaintMosaicCells(TBitmap& picture, const TRect& clientRect, int X, int Y, int Brush, int Cell,
                       const MosaicFill& fill) {
    std::optional<FlatCellColours> flat = FlatColoursOf(fill, picture, Cell);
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
            PaintCell(picture, clientRect, firstColumn + j, firstRow + i, Cell, flat ? &*flat : nullptr, painted);
    return painted;
}

TRect DabArea(int width, int height, const TRect& clientRect, int X, int Y, int Brush, int Cell) {
    const Int64 half = Int64{Brush} * Cell / 2;
    const Int64 firstColumn = (X - half + 4) / Cell;
    const Int64 firstRow = (Y - half + 4) / Cell;
    const Int64 left = std::max<Int64>({firstColumn * Cell, 0, clientRect.Left});
    const Int64 top = std::max<Int64>({firstRow * Cell, 0, clientRect.Top});
    const Int64 right = std::min<Int64>({(firstColumn + Brush) * Cell, width, clientRect.Right});
    const Int64 bottom = std::min<Int64>({(firstRow + Brush) * Cell, height, clientRect.Bottom});
    if (Brush <= 0 || left >= right || top >= bottom)
        return TRect{};
    return TRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

TRect PaintMosaicRect(TBitmap& picture, int X, int Y, int W, int H, int Cell, const MosaicFill& fill) {
    if (Cell < 1)
        throw std::invalid_argument("The cell size must be at least 1");
    std::optional<FlatCellColours> flat = FlatColoursOf(fill, picture, Cell);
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
            PaintCell(picture, whole, column, row, Cell, flat ? &*flat : nullptr, painted);
    return painted;
}

TRect RectArea(int width, int height, int X, int Y, int W, int H, int Cell) {
    const Int64 left = std::max<Int64>(X, 0);
    const Int64 top = std::max<Int64>(Y, 0);
    const Int64 right = std::min<Int64>(Int64{X} + W, width);
    const Int64 bottom = std::min<Int64>(Int64{Y} + H, height);
    if (W <= 0 || H <= 0 || left >= right || top >= bottom)
        return TRect{};
    const auto down = [Cell](Int64 v) { return v / Cell * Cell; };
    const auto up = [Cell](Int64 v) { return (v + Cell - 1) / Cell * Cell; };
    return TRect{static_cast<int>(down(left)), static_cast<int>(down(top)),
                 static_cast<int>(std::min<Int64>(up(right), width)),
                 static_cast<int>(std::min<Int64>(up(bottom), height))};
}
