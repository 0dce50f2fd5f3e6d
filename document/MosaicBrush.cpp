#include "document/MosaicBrush.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>

bool PtInRect(const TRect& Rect, int X, int Y) {
    return Rect.Left <= X && X < Rect.Right && Rect.Top <= Y && Y < Rect.Bottom;
}

std::uint32_t GetPixel32(TBitmap& Bitmap, int X, int Y) {
    const std::uint8_t* p = Bitmap.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void SetPixel32(TBitmap& Bitmap, int X, int Y, std::uint32_t Color) {
    std::uint8_t* p = Bitmap.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    p[0] = static_cast<std::uint8_t>(Color >> 16);
    p[1] = static_cast<std::uint8_t>(Color >> 8);
    p[2] = static_cast<std::uint8_t>(Color);
    p[3] = 0;
}

namespace {

using Int64 = std::int64_t;

struct ChannelSums {
    Int64 Blue = 0;
    Int64 Green = 0;
    Int64 Red = 0;
};

// Pixels are summed two at a time as 64-bit words: masking keeps blue, red,
// blue, red (or green and the fourth byte, twice) in four 16-bit fields, and
// a field holds the sum of 256 bytes without carrying into the next. The
// compiler vectorises these loops; the words are read little-endian.
static_assert(std::endian::native == std::endian::little, "pixel words are read little-endian");
constexpr std::uint64_t LowBytes = 0x00FF00FF00FF00FF;
constexpr int MaxPairs = 256;

struct FieldSums {
    std::uint64_t BlueRed = 0;
    std::uint64_t Green = 0;
};

// Adds the pixel pairs at p to the field sums.
void AddPairs(const std::uint8_t* P, int Pairs, FieldSums& Fields) {
    std::uint64_t blueRed = 0, green = 0;
    for (int q = 0; q < Pairs; ++q) {
        std::uint64_t word;
        std::memcpy(&word, P + 8 * static_cast<std::size_t>(q), 8);
        blueRed += word & LowBytes;
        green += (word >> 8) & LowBytes;
    }
    Fields.BlueRed += blueRed;
    Fields.Green += green;
}

void AddFields(const FieldSums& Fields, ChannelSums& Sums) {
    for (int shift = 0; shift < 64; shift += 32) {
        Sums.Blue += static_cast<Int64>((Fields.BlueRed >> shift) & 0xFFFF);
        Sums.Red += static_cast<Int64>((Fields.BlueRed >> (shift + 16)) & 0xFFFF);
        Sums.Green += static_cast<Int64>((Fields.Green >> shift) & 0xFFFF);
    }
}

// The blue, green and red sums of the width x height pixels from first, its
// rows stride bytes apart. Each pass adds at most MaxPairs pairs to a field:
// several whole rows when rows are short, a piece of one row otherwise.
ChannelSums SumArea(const std::uint8_t* First, std::size_t Stride, int Width, int Height) {
    ChannelSums sums;
    const int pairs = Width / 2;
    const int rowsPerPass = pairs == 0 ? Height : std::max(1, MaxPairs / pairs);
    for (int top = 0; top < Height; top += rowsPerPass) {
        const int bottom = std::min(Height, top + rowsPerPass);
        for (int x = 0; x < pairs; x += MaxPairs) {
            FieldSums fields;
            for (int y = top; y < bottom; ++y)
                AddPairs(First + Stride * y + 8 * static_cast<std::size_t>(x), std::min(MaxPairs, pairs - x), fields);
            AddFields(fields, sums);
        }
    }
    if (Width % 2 != 0) {
        for (int y = 0; y < Height; ++y) {
            const std::uint8_t* last = First + Stride * y + 4 * static_cast<std::size_t>(Width - 1);
            sums.Blue += last[0];
            sums.Green += last[1];
            sums.Red += last[2];
        }
    }
    return sums;
}

// Writes the same four bytes to each of the n pixels at p.
void FillRow(std::uint8_t* P, int N, const std::uint8_t (&Pixel)[4]) {
    std::uint32_t word;
    std::memcpy(&word, Pixel, 4);
    for (int k = 0; k < N; ++k)
        std::memcpy(P + 4 * static_cast<std::size_t>(k), &word, 4);
}

// The part of the cell with origin (x0, y0) that the brush reads and writes:
// its pixels inside the picture and inside clip. Testing every pixel against
// both gives the same pixels in the same order.
TRect CellArea(const TBitmap& Picture, const TRect& Clip, Int64 X0, Int64 Y0, int Cell) {
    const Int64 left = std::max<Int64>({X0, Clip.Left, 0});
    const Int64 top = std::max<Int64>({Y0, Clip.Top, 0});
    const Int64 right = std::min<Int64>({X0 + Cell, Clip.Right, Picture.Width()});
    const Int64 bottom = std::min<Int64>({Y0 + Cell, Clip.Bottom, Picture.Height()});
    if (left >= right || top >= bottom)
        return TRect{};
    return TRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

// A hint that the n bytes at p, all inside the picture, are read soon.
void Prefetch(const std::uint8_t* P, std::size_t N) {
#if defined(__GNUC__)
    for (std::size_t k = 0; k < N; k += 64)
        __builtin_prefetch(P + k);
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
PIXEL_LOOPS void PaintArea(TBitmap& Picture, const TRect& Area, std::size_t Ahead) {
    const int width = Area.Right - Area.Left;
    const int height = Area.Bottom - Area.Top;
    const std::size_t stride = Picture.RowBytes();
    // The area's pixels belong to the picture alone from here on: only the
    // shared pixels of the area itself are copied.
    std::uint8_t* first = Picture.Area(Area.Left, Area.Top, Area.Right, Area.Bottom);
    for (int y = 0; y < height; ++y)
        Prefetch(first + stride * y + 4 * static_cast<std::size_t>(width), Ahead);
    const ChannelSums sums = SumArea(first, stride, width, height);
    const Int64 count = Int64{width} * height;
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(sums.Blue / count),
                                   static_cast<std::uint8_t>(sums.Green / count),
                                   static_cast<std::uint8_t>(sums.Red / count), 0};
    for (int y = 0; y < height; ++y)
        FillRow(first + stride * y, width, pixel);
}

// Gives every pixel of a non-empty area the four bytes of pixel.
void FillArea(TBitmap& Picture, const TRect& Area, const std::array<std::uint8_t, 4>& Pixel) {
    const std::uint8_t bytes[4] = {Pixel[0], Pixel[1], Pixel[2], Pixel[3]};
    const std::size_t stride = Picture.RowBytes();
    std::uint8_t* first = Picture.Area(Area.Left, Area.Top, Area.Right, Area.Bottom);
    for (int y = 0; y < Area.Bottom - Area.Top; ++y)
        FillRow(first + stride * y, Area.Right - Area.Left, bytes);
}

TRect Union(const TRect& A, const TRect& B) {
    if (A.IsEmpty())
        return B;
    return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}

// Paints the cell (column, row) of the Cell grid where it meets clip and the
// picture, with its average or, given flat, with flat's colour of it, and
// widens painted by what it wrote.
void PaintCell(TBitmap& Picture, const TRect& Clip, Int64 Column, Int64 Row, int Cell, FlatCellColours* Flat,
               TRect& Painted) {
    const TRect area = CellArea(Picture, Clip, Column * Cell, Row * Cell, Cell);
    if (area.IsEmpty())
        return;
    if (Flat) {
        FillArea(Picture, area, Flat->Colour(Column, Row));
        Painted = Union(Painted, area);
        return;
    }
    constexpr int maxAhead = 256;
    const Int64 ahead = std::min({4 * Int64{Cell}, 4 * Int64{Picture.Width() - area.Right}, Int64{maxAhead}});
    PaintArea(Picture, area, static_cast<std::size_t>(ahead));
    Painted = Union(Painted, area);
}

// Number of grid columns (or rows) of cell size cell that start inside a
// picture side of the given length.
Int64 CellsAcross(int Length, int Cell) {
    return (Int64{Length} + Cell - 1) / Cell;
}

// The flat colours of fill on picture for cells in columns first to last,
// none for the average.
std::optional<FlatCellColours> FlatColoursOf(const MosaicFill& Fill, const TBitmap& Picture, int Cell, Int64 First,
                                             Int64 Last) {
    if (Fill.Kind == FillKind::Average)
        return std::nullopt;
    return FlatCellColours(Fill, Picture, Cell, First, Last);
}

} // namespace

TRect PaintMosaicCells(TBitmap& Picture, const TRect& ClientRect, int X, int Y, int Brush, int Cell,
                       const MosaicFill& Fill) {
    const Int64 half = Int64{Brush} * Cell / 2;
    const Int64 firstColumn = (X - half + 4) / Cell;
    const Int64 firstRow = (Y - half + 4) / Cell;
    // Brush rows and columns whose cells start outside the picture have no
    // pixel in it; leaving them out also keeps the origins far from overflow.
    const Int64 iBegin = std::max<Int64>(0, -firstRow);
    const Int64 iEnd = std::min<Int64>(Brush, CellsAcross(Picture.Height(), Cell) - firstRow);
    const Int64 jBegin = std::max<Int64>(0, -firstColumn);
    const Int64 jEnd = std::min<Int64>(Brush, CellsAcross(Picture.Width(), Cell) - firstColumn);
    std::optional<FlatCellColours> flat =
        FlatColoursOf(Fill, Picture, Cell, firstColumn + jBegin, firstColumn + jEnd - 1);
    TRect painted;
    for (Int64 i = iBegin; i < iEnd; ++i)
        for (Int64 j = jBegin; j < jEnd; ++j)
            PaintCell(Picture, ClientRect, firstColumn + j, firstRow + i, Cell, flat ? &*flat : nullptr, painted);
    return painted;
}

TRect DabArea(int Width, int Height, const TRect& ClientRect, int X, int Y, int Brush, int Cell) {
    const Int64 half = Int64{Brush} * Cell / 2;
    const Int64 firstColumn = (X - half + 4) / Cell;
    const Int64 firstRow = (Y - half + 4) / Cell;
    const Int64 left = std::max<Int64>({firstColumn * Cell, 0, ClientRect.Left});
    const Int64 top = std::max<Int64>({firstRow * Cell, 0, ClientRect.Top});
    const Int64 right = std::min<Int64>({(firstColumn + Brush) * Cell, Width, ClientRect.Right});
    const Int64 bottom = std::min<Int64>({(firstRow + Brush) * Cell, Height, ClientRect.Bottom});
    if (Brush <= 0 || left >= right || top >= bottom)
        return TRect{};
    return TRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

TRect PaintMosaicRect(TBitmap& Picture, int X, int Y, int W, int H, int Cell, const MosaicFill& Fill) {
    if (Cell < 1)
        throw std::invalid_argument("The cell size must be at least 1");
    const TRect whole{0, 0, Picture.Width(), Picture.Height()};
    const Int64 left = std::max<Int64>(X, 0);
    const Int64 top = std::max<Int64>(Y, 0);
    const Int64 right = std::min<Int64>(Int64{X} + W, whole.Right);
    const Int64 bottom = std::min<Int64>(Int64{Y} + H, whole.Bottom);
    std::optional<FlatCellColours> flat = FlatColoursOf(Fill, Picture, Cell, left / Cell, (right - 1) / Cell);
    TRect painted;
    if (W <= 0 || H <= 0 || left >= right || top >= bottom)
        return painted;
    for (Int64 row = top / Cell; row <= (bottom - 1) / Cell; ++row)
        for (Int64 column = left / Cell; column <= (right - 1) / Cell; ++column)
            PaintCell(Picture, whole, column, row, Cell, flat ? &*flat : nullptr, painted);
    return painted;
}

TRect RectArea(int Width, int Height, int X, int Y, int W, int H, int Cell) {
    const Int64 left = std::max<Int64>(X, 0);
    const Int64 top = std::max<Int64>(Y, 0);
    const Int64 right = std::min<Int64>(Int64{X} + W, Width);
    const Int64 bottom = std::min<Int64>(Int64{Y} + H, Height);
    if (W <= 0 || H <= 0 || left >= right || top >= bottom)
        return TRect{};
    const auto down = [Cell](Int64 V) { return V / Cell * Cell; };
    const auto up = [Cell](Int64 V) { return (V + Cell - 1) / Cell * Cell; };
    return TRect{static_cast<int>(down(left)), static_cast<int>(down(top)),
                 static_cast<int>(std::min<Int64>(up(right), Width)),
                 static_cast<int>(std::min<Int64>(up(bottom), Height))};
}
