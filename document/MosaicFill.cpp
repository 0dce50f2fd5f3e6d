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
    std::uint64_t v0, v1, v2, v3;

    void Round() {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    }
    void Absorb(std::uint64_t word) {
        v3 ^= word;
        Round();
        Round();
        v0 ^= word;
    }
};

std::uint64_t KeyedHash(std::uint64_t key, Int64 column, Int64 row) {
    const std::uint64_t k0 = key, k1 = 0;
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    s.Absorb(static_cast<std::uint64_t>(column));
    s.Absorb(static_cast<std::uint64_t>(row));
    s.Absorb(std::uint64_t{16} << 56); // the message length, no bytes left over
    s.v2 ^= 0xFF;
    for (int k = 0; k < 4; ++k)
        s.Round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint8_t Clamped(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

std::array<int, 3> SecureNoise(std::uint64_t key, std::int64_t column, std::int64_t row) {
    const std::uint64_t hash = KeyedHash(key, column, row);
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

FlatCellColours::FlatCellColours(const MosaicFill& chosen, const TBitmap& picture, int Cell)
    : fill(chosen), cell(Cell) {
    if (fill.Kind == FillKind::Average)
        throw std::invalid_argument("The average fill has no flat colours");
    if (fill.Kind == FillKind::Secure &&
        (!fill.Source || fill.Source->Width() != picture.Width() || fill.Source->Height() != picture.Height()))
        throw std::invalid_argument("The secure fill needs the source picture of the picture painted");
}

std::array<std::uint8_t, 4> FlatCellColours::Colour(std::int64_t column, std::int64_t row) {
    if (fill.Kind == FillKind::Solid)
        return {0, 0, 0, 0};
    const std::array<int, 3>& mean = BlockMean(column / BlockCells, row / BlockCells);
    const std::array<int, 3> noise = SecureNoise(fill.Key, column, row);
    return {Clamped(mean[0] + noise[0]), Clamped(mean[1] + noise[1]), Clamped(mean[2] + noise[2]), 0};
}

namespace {

// The blue, green and red sums of the pixels left <= x < right, top <= y <
// bottom of source, read with the const readers only: the source may be
// shared with a picture written on another thread.
std::array<Int64, 3> SumOf(const TBitmap& source, int left, int top, int right, int bottom) {
    std::array<Int64, 3> sums{};
    std::vector<std::uint8_t> spare(4 * static_cast<std::size_t>(right - left));
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* p = source.ReadSpan(y, left, right, spare.data());
        Int64 rowSums[3] = {0, 0, 0};
        for (int x = left; x < right; ++x, p += 4)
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
const std::array<int, 3>& FlatCellColours::BlockMean(std::int64_t column, std::int64_t row) {
    for (const Block& block : blocks)
        if (block.column == column && block.row == row)
            return block.mean;
    const TBitmap& source = *fill.Source;
    const Int64 side = Int64{BlockCells} * cell;
    const int left = static_cast<int>(column * side), top = static_cast<int>(row * side);
    const int right = static_cast<int>(std::min<Int64>(source.Width(), (column + 1) * side));
    const int bottom = static_cast<int>(std::min<Int64>(source.Height(), (row + 1) * side));
    const std::array<Int64, 3> sums = SumOf(source, left, top, right, bottom);
    const Int64 count = Int64{right - left} * (bottom - top);
    Block block{column, row, {}};
    for (int k = 0; k < 3; ++k)
        block.mean[k] = static_cast<int>(sums[k] / count);
    blocks.push_back(block);
    return blocks.back().mean;
}
