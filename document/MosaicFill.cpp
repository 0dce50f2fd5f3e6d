/*
 * Colours a cell in two independent parts: the mean of its block, read from the source picture,
 * and a noise hashed from the key and the cell's place on the grid. Colour takes the mean from
 * BlockMean, which keeps the means of one row of blocks and calls ReadBlockRow and AddBlocks when
 * another row is asked for. Asking for cells in an order that jumps between block rows therefore
 * gives the same colours but reads the pixels again. The source is borrowed, so it must outlive
 * the object.
 */
#include "document/MosaicFill.h"

#include <algorithm>
#include <bit>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Int64 = std::int64_t;

// Cells per side of a secure block.
constexpr int BlockCells = 4;
constexpr int MaxNoise = 32;

// The rounds of SipHash-2-4 over the 16 bytes column, row (each 64 bits,
// little-endian) under the 128-bit key (key, 0).
struct SipState {
    std::uint64_t V0, V1, V2, V3;

    void Round() {
        V0 += V1;
        V1 = std::rotl(V1, 13) ^ V0;
        V0 = std::rotl(V0, 32);
        V2 += V3;
        V3 = std::rotl(V3, 16) ^ V2;
        V0 += V3;
        V3 = std::rotl(V3, 21) ^ V0;
        V2 += V1;
        V1 = std::rotl(V1, 17) ^ V2;
        V2 = std::rotl(V2, 32);
    }
    // The word goes into V3 before the two rounds and into V0 after them; SipHash needs both, and
    // a changed order gives every cell another noise under the same key.
    void Absorb(std::uint64_t Word) {
        V3 ^= Word;
        Round();
        Round();
        V0 ^= Word;
    }
};

std::uint64_t KeyedHash(std::uint64_t Key, Int64 Column, Int64 Row) {
    const std::uint64_t k0 = Key, k1 = 0;
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    s.Absorb(static_cast<std::uint64_t>(Column));
    s.Absorb(static_cast<std::uint64_t>(Row));
    s.Absorb(std::uint64_t{16} << 56); // the message length, no bytes left over
    // Marks the end of the input, so that the four closing rounds differ from the rounds that
    // absorb a word.
    s.V2 ^= 0xFF;
    for (int k = 0; k < 4; ++k)
        s.Round();
    return s.V0 ^ s.V1 ^ s.V2 ^ s.V3;
}

// Clamps before narrowing: a mean of 250 with noise 20 gives 255, where the bare cast of 270 would
// wrap to 14.
std::uint8_t Clamped(int Value) {
    return static_cast<std::uint8_t>(std::clamp(Value, 0, 255));
}

} // namespace

std::array<int, 3> SecureNoise(std::uint64_t Key, std::int64_t Column, std::int64_t Row) {
    const std::uint64_t hash = KeyedHash(Key, Column, Row);
    // Scaling by 65 and dropping 16 bits maps 0 to -32, 0x8000 to 32 - 32 = 0 and 0xFFFF to 64 -
    // 32 = 32, so the result cannot leave the range.
    std::array<int, 3> noise{};
    // 16 bits a channel, spread evenly over the 2 * MaxNoise + 1 values.
    for (int k = 0; k < 3; ++k)
        noise[k] = static_cast<int>((((hash >> (16 * k)) & 0xFFFF) * (2 * MaxNoise + 1)) >> 16) - MaxNoise;
    return noise;
}

// Two 32-bit draws make the upper and lower half; which is drawn first is unspecified and makes no
// difference.
std::uint64_t NewFillKey() {
    std::random_device device;
    return std::uint64_t{device()} << 32 | device();
}

FlatCellColours::FlatCellColours(const MosaicFill& Chosen, const TBitmap& Picture, int Cell, std::int64_t FirstColumn,
                                 std::int64_t LastColumn)
    : Fill(Chosen), CellSize(Cell) {
    if (Fill.Kind == FillKind::Average)
        throw std::invalid_argument("The average fill has no flat colours");
    if (Fill.Kind == FillKind::Secure &&
        (!Fill.Source || Fill.Source->Width() != Picture.Width() || Fill.Source->Height() != Picture.Height()))
        throw std::invalid_argument("The secure fill needs the source picture of the picture painted");
    // For an empty column range the members keep 0 and -1, a range that holds no block, so
    // BlockMean throws instead of indexing an empty Means.
    if (Fill.Kind == FillKind::Secure && FirstColumn <= LastColumn) {
        FirstBlock = FirstColumn / BlockCells;
        LastBlock = LastColumn / BlockCells;
    }
}

std::array<std::uint8_t, 4> FlatCellColours::Colour(std::int64_t Column, std::int64_t Row) {
    if (Fill.Kind == FillKind::Solid)
        return {0, 0, 0, 0};
    // Four neighbouring cells share a block: columns 4 to 7 all give block 1. The reference points
    // into Means and holds only until another block row is read.
    const Mean& mean = BlockMean(Column / BlockCells, Row / BlockCells);
    const std::array<int, 3> noise = SecureNoise(Fill.Key, Column, Row);
    return {Clamped(mean[0] + noise[0]), Clamped(mean[1] + noise[1]), Clamped(mean[2] + noise[2]), 0};
}

const FlatCellColours::Mean& FlatCellColours::BlockMean(std::int64_t Column, std::int64_t Row) {
    if (Column < FirstBlock || Column > LastBlock)
        throw std::out_of_range("A cell outside the columns of its fill");
    if (Row != MeansRow)
        ReadBlockRow(Row);
    return Means[static_cast<std::size_t>(Column - FirstBlock)];
}

namespace {

// The blocks read together in one pass over a row of blocks: about 4096
// pixels of each picture row, at least one block.
constexpr Int64 ChunkPixels = 4096;

} // namespace

// Each block's mean is each channel's sum divided by the block's pixel
// count, fraction dropped; blocks are cut by the picture's edges.
void FlatCellColours::ReadBlockRow(std::int64_t Row) {
    const TBitmap& source = *Fill.Source;
    const Int64 side = Int64{BlockCells} * CellSize;
    const int top = static_cast<int>(Row * side);
    const int bottom = static_cast<int>(std::min<Int64>(source.Height(), (Row + 1) * side));
    // Limits the width of one pass and so the size of Spare: with Cell 10 a block is 40 pixels
    // wide and 102 blocks are read together. A block wider than 4096 pixels still gets a pass of
    // its own.
    const Int64 chunk = std::max<Int64>(1, ChunkPixels / side);
    Means.resize(static_cast<std::size_t>(LastBlock - FirstBlock + 1));
    std::vector<std::array<Int64, 3>> sums;
    for (Int64 first = FirstBlock; first <= LastBlock; first += chunk) {
        sums.assign(static_cast<std::size_t>(std::min(chunk, LastBlock + 1 - first)), {});
        AddBlocks(first, top, bottom, sums);
        for (std::size_t k = 0; k < sums.size(); ++k) {
            const Int64 column = first + static_cast<Int64>(k);
            // The last block may be narrower: in a picture 100 wide with blocks of 40, block 2
            // spans 80 to 99 and divides by 20 columns. The count stays above zero because the
            // cells asked for have pixels in the picture.
            const Int64 width = std::min<Int64>(source.Width(), (column + 1) * side) - column * side;
            const Int64 count = width * (bottom - top);
            Mean& mean = Means[static_cast<std::size_t>(column - FirstBlock)];
            for (int c = 0; c < 3; ++c)
                mean[c] = static_cast<std::uint8_t>(sums[k][c] / count);
        }
    }
    MeansRow = Row;
}

// Reads the span of each row that the blocks cover with the const readers
// only: the source may be shared with a picture written on another thread.
void FlatCellColours::AddBlocks(std::int64_t First, int Top, int Bottom,
                                std::vector<std::array<std::int64_t, 3>>& Sums) {
    const TBitmap& source = *Fill.Source;
    const Int64 side = Int64{BlockCells} * CellSize;
    const int left = static_cast<int>(First * side);
    // Computed in 64 bits because the end of the last block can lie beyond the picture, and beyond
    // int for a large Cell, before it is cut.
    const int right =
        static_cast<int>(std::min<Int64>(source.Width(), (First + static_cast<Int64>(Sums.size())) * side));
    Spare.resize(4 * static_cast<std::size_t>(right - left));
    for (int y = Top; y < Bottom; ++y) {
        // The span starts at pixel left, so the block offsets below count from there and not from
        // the picture's edge.
        const std::uint8_t* row = source.ReadSpan(y, left, right, Spare.data());
        for (std::size_t k = 0; k < Sums.size(); ++k) {
            const Int64 begin = static_cast<Int64>(k) * side;
            const Int64 end = std::min<Int64>(right - left, begin + side);
            std::uint64_t blue = 0, green = 0, red = 0;
            for (const std::uint8_t* p = row + 4 * begin; p < row + 4 * end; p += 4) {
                blue += p[0];
                green += p[1];
                red += p[2];
            }
            Sums[k][0] += static_cast<Int64>(blue);
            Sums[k][1] += static_cast<Int64>(green);
            Sums[k][2] += static_cast<Int64>(red);
        }
    }
}
