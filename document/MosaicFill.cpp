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
    s.V2 ^= 0xFF;
    for (int k = 0; k < 4; ++k)
        s.Round();
    return s.V0 ^ s.V1 ^ s.V2 ^ s.V3;
}

std::uint8_t Clamped(int Value) {
    return static_cast<std::uint8_t>(std::clamp(Value, 0, 255));
}

} // namespace

std::array<int, 3> SecureNoise(std::uint64_t Key, std::int64_t Column, std::int64_t Row) {
    const std::uint64_t hash = KeyedHash(Key, Column, Row);
    std::array<int, 3> noise{};
    // 16 bits a channel, spread evenly over the 2 * MaxNoise + 1 values.
    for (int k = 0; k < 3; ++k)
        noise[k] = static_cast<int>((((hash >> (16 * k)) & 0xFFFF) * (2 * MaxNoise + 1)) >> 16) - MaxNoise;
    return noise;
}

std::uint64_t NewFillKey() {
    std::random_device device;
    return std::uint64_t{device()} << 32 | device();
}

FlatCellColours::FlatCellColours(const MosaicFill& Chosen, const TBitmap& Picture, int Cell)
    : Fill(Chosen), CellSize(Cell) {
    if (Fill.Kind == FillKind::Average)
        throw std::invalid_argument("The average fill has no flat colours");
    if (Fill.Kind == FillKind::Secure &&
        (!Fill.Source || Fill.Source->Width() != Picture.Width() || Fill.Source->Height() != Picture.Height()))
        throw std::invalid_argument("The secure fill needs the source picture of the picture painted");
}

std::array<std::uint8_t, 4> FlatCellColours::Colour(std::int64_t Column, std::int64_t Row) {
    if (Fill.Kind == FillKind::Solid)
        return {0, 0, 0, 0};
    const std::array<int, 3>& mean = BlockMean(Column / BlockCells, Row / BlockCells);
    const std::array<int, 3> noise = SecureNoise(Fill.Key, Column, Row);
    return {Clamped(mean[0] + noise[0]), Clamped(mean[1] + noise[1]), Clamped(mean[2] + noise[2]), 0};
}

namespace {

// The blue, green and red sums of the pixels left <= x < right, top <= y <
// bottom of source, read with the const readers only: the source may be
// shared with a picture written on another thread.
std::array<Int64, 3> SumOf(const TBitmap& Source, int Left, int Top, int Right, int Bottom) {
    std::array<Int64, 3> sums{};
    std::vector<std::uint8_t> spare(4 * static_cast<std::size_t>(Right - Left));
    for (int y = Top; y < Bottom; ++y) {
        const std::uint8_t* p = Source.ReadSpan(y, Left, Right, spare.data());
        Int64 rowSums[3] = {0, 0, 0};
        for (int x = Left; x < Right; ++x, p += 4)
            for (int k = 0; k < 3; ++k)
                rowSums[k] += p[k];
        for (int k = 0; k < 3; ++k)
            sums[k] += rowSums[k];
    }
    return sums;
}

} // namespace

// The mean of block (column, row), each channel's sum divided by the pixel
// count, fraction dropped; the block has at least one pixel in the picture.
const std::array<int, 3>& FlatCellColours::BlockMean(std::int64_t Column, std::int64_t Row) {
    for (const Block& block : Blocks)
        if (block.Column == Column && block.Row == Row)
            return block.Mean;
    const TBitmap& source = *Fill.Source;
    const Int64 side = Int64{BlockCells} * CellSize;
    const int left = static_cast<int>(Column * side), top = static_cast<int>(Row * side);
    const int right = static_cast<int>(std::min<Int64>(source.Width(), (Column + 1) * side));
    const int bottom = static_cast<int>(std::min<Int64>(source.Height(), (Row + 1) * side));
    const std::array<Int64, 3> sums = SumOf(source, left, top, right, bottom);
    const Int64 count = Int64{right - left} * (bottom - top);
    Block block{Column, Row, {}};
    for (int k = 0; k < 3; ++k)
        block.Mean[k] = static_cast<int>(sums[k] / count);
    Blocks.push_back(block);
    return Blocks.back().Mean;
}
