#include "document/MosaicBrush.h"
#include "tests/document/BrushFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t Key = 0x5eed;

std::uint8_t* PixelOf(TBitmap& Picture, int X, int Y) {
    return Picture.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
}

// The mean of block (column / 4, row / 4) of source, pixel by pixel.
std::array<int, 3> BlockMeanOf(const TBitmap& Source, int Column, int Row, int Cell) {
    const int side = 4 * Cell, left = Column / 4 * side, top = Row / 4 * side;
    long sums[3] = {0, 0, 0}, count = 0;
    for (int y = top; y < std::min(Source.Height(), top + side); ++y)
        for (int x = left; x < std::min(Source.Width(), left + side); ++x, ++count)
            for (int k = 0; k < 3; ++k)
                sums[k] += Source.PixelAddressForTests(x, y)[k];
    return {static_cast<int>(sums[0] / count), static_cast<int>(sums[1] / count), static_cast<int>(sums[2] / count)};
}

// The bytes the secure or solid fill gives every pixel of cell (column, row).
std::array<std::uint8_t, 4> WantColour(const MosaicFill& Fill, int Column, int Row, int Cell) {
    if (Fill.Kind == FillKind::Solid)
        return {0, 0, 0, 0};
    const std::array<int, 3> mean = BlockMeanOf(*Fill.Source, Column, Row, Cell);
    const std::array<int, 3> noise = SecureNoise(Fill.Key, Column, Row);
    std::array<std::uint8_t, 4> bytes{};
    for (int k = 0; k < 3; ++k)
        bytes[k] = static_cast<std::uint8_t>(std::clamp(mean[k] + noise[k], 0, 255));
    return bytes;
}

// before with the cells in columns x rows (inclusive) painted by fill.
TBitmap WantPainted(const TBitmap& Before, const MosaicFill& Fill, int Cell, const int (&Columns)[2],
                    const int (&Rows)[2]) {
    TBitmap want = Before;
    for (int row = Rows[0]; row <= Rows[1]; ++row)
        for (int column = Columns[0]; column <= Columns[1]; ++column) {
            const std::array<std::uint8_t, 4> bytes = WantColour(Fill, column, row, Cell);
            for (int y = row * Cell; y < std::min(Before.Height(), (row + 1) * Cell); ++y)
                for (int x = column * Cell; x < std::min(Before.Width(), (column + 1) * Cell); ++x)
                    std::memcpy(PixelOf(want, x, y), bytes.data(), 4);
        }
    return want;
}

// Where two pictures of one size first differ, "" when they do not.
std::string FirstDifference(const TBitmap& A, const TBitmap& B) {
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (std::memcmp(A.PixelAddressForTests(x, y), B.PixelAddressForTests(x, y), 4) != 0)
                return "pixel " + std::to_string(x) + ", " + std::to_string(y);
    return "";
}

TEST(MosaicFills, EdgeTableCellsTakeTheColoursOfEachFill) {
    std::mt19937 random(11);
    for (const DabCase& c : dabCases) {
        const TBitmap before = RandomPicture(c.Width, c.Height, random);
        const TRect client{0, 0, c.Width, c.Height};
        for (const FillKind kind : {FillKind::Average, FillKind::Secure, FillKind::Solid}) {
            SCOPED_TRACE(testing::Message() << "dab at " << c.X << ", " << c.Y << " brush " << c.Brush << " cell "
                                            << c.Cell << " fill " << static_cast<int>(kind));
            const MosaicFill fill{kind, &before, Key};
            TBitmap picture = before;
            EXPECT_EQ(PaintMosaicCells(picture, client, c.X, c.Y, c.Brush, c.Cell, fill), c.Covered);
            if (kind == FillKind::Average) {
                TBitmap unchosen = before;
                PaintMosaicCells(unchosen, client, c.X, c.Y, c.Brush, c.Cell);
                EXPECT_EQ(Bytes(picture), Bytes(unchosen));
            } else {
                EXPECT_EQ(FirstDifference(picture, WantPainted(before, fill, c.Cell, c.Columns, c.Rows)), "");
            }
        }
    }
    // A picture smaller than one block, by a dab and by a rectangle: the
    // block is cut at both edges.
    const TBitmap small = RandomPicture(13, 7, random);
    for (const FillKind kind : {FillKind::Secure, FillKind::Solid}) {
        const MosaicFill fill{kind, &small, Key};
        TBitmap dabbed = small, rect = small;
        EXPECT_EQ(PaintMosaicCells(dabbed, TRect{0, 0, 13, 7}, 6, 3, 3, 4, fill), (TRect{4, 0, 13, 7}));
        EXPECT_EQ(FirstDifference(dabbed, WantPainted(small, fill, 4, {1, 3}, {0, 1})), "");
        EXPECT_EQ(PaintMosaicRect(rect, 11, 5, 10, 10, 4, fill), (TRect{8, 4, 13, 7}));
        EXPECT_EQ(FirstDifference(rect, WantPainted(small, fill, 4, {2, 3}, {1, 1})), "");
    }
}

struct BlockCase {
    FillKind Kind;
    int Brush, Cell;
    bool CellChanges;
};

// base with a white and a black pixel at the origins of cells (5, 6) and
// (4, 4), both in block (1, 1); swapped trades them, which keeps every
// block's mean.
TBitmap WithPair(const TBitmap& Base, int Cell, bool Swapped) {
    TBitmap picture = Base;
    std::memcpy(PixelOf(picture, 5 * Cell, 6 * Cell), Swapped ? "\0\0\0\0" : "\xff\xff\xff\0", 4);
    std::memcpy(PixelOf(picture, 4 * Cell, 4 * Cell), Swapped ? "\xff\xff\xff\0" : "\0\0\0\0", 4);
    return picture;
}

// A dab that paints cell (5, 6) on two pictures that differ only by two
// pixels of its block trading places: the cell changes with the average,
// never with the secure or the solid fill, nor does any cell the dab paints.
TEST(MosaicFills, APaintedCellSeesItsBlockOnlyThroughTheMean) {
    const BlockCase cases[] = {
        {FillKind::Average, 1, 2, true},   {FillKind::Average, 1, 8, true}, {FillKind::Average, 3, 8, true},
        {FillKind::Secure, 1, 2, false},   {FillKind::Secure, 1, 8, false}, {FillKind::Secure, 3, 8, false},
        {FillKind::Secure, 12, 32, false}, {FillKind::Solid, 1, 8, false},  {FillKind::Solid, 12, 32, false},
    };
    std::mt19937 random(12);
    const TBitmap base = RandomPicture(400, 400, random);
    const TRect client{0, 0, 400, 400};
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << static_cast<int>(c.Kind) << " brush " << c.Brush << " cell "
                                        << c.Cell);
        // The dab's first column and row are 5 - brush / 2 and 6 - brush / 2.
        const int x = (5 - c.Brush / 2) * c.Cell + c.Brush * c.Cell / 2 - 4;
        const int y = (6 - c.Brush / 2) * c.Cell + c.Brush * c.Cell / 2 - 4;
        const TBitmap sourceA = WithPair(base, c.Cell, false), sourceB = WithPair(base, c.Cell, true);
        TBitmap a = sourceA, b = sourceB;
        const TRect area = PaintMosaicCells(a, client, x, y, c.Brush, c.Cell, MosaicFill{c.Kind, &sourceA, Key});
        PaintMosaicCells(b, client, x, y, c.Brush, c.Cell, MosaicFill{c.Kind, &sourceB, Key});
        ASSERT_TRUE(area.Left <= 5 * c.Cell && 6 * c.Cell < area.Bottom);
        EXPECT_EQ(std::memcmp(PixelOf(a, 5 * c.Cell, 6 * c.Cell), PixelOf(b, 5 * c.Cell, 6 * c.Cell), 4) != 0,
                  c.CellChanges);
        bool areaDiffers = false;
        for (int py = area.Top; py < area.Bottom; ++py)
            areaDiffers |= std::memcmp(PixelOf(a, area.Left, py), PixelOf(b, area.Left, py),
                                       4 * static_cast<std::size_t>(area.Right - area.Left)) != 0;
        EXPECT_EQ(areaDiffers, c.CellChanges);
    }
}

// White and black pictures: the noise is clamped at 255 and at 0.
TEST(MosaicFills, SecureNoiseIsClampedAtWhiteAndBlack) {
    for (const int level : {0, 255}) {
        TBitmap source(64, 64);
        for (int y = 0; y < 64; ++y)
            std::memset(source.ScanLine(y), level, source.RowBytes());
        TBitmap picture = source;
        PaintMosaicRect(picture, 0, 0, 64, 64, 4, MosaicFill{FillKind::Secure, &source, Key});
        int clamped = 0;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                const std::array<int, 3> noise = SecureNoise(Key, column, row);
                for (int k = 0; k < 3; ++k) {
                    const int want = std::clamp(level + noise[k], 0, 255);
                    clamped += want != level + noise[k];
                    ASSERT_EQ(PixelOf(picture, 4 * column + 3, 4 * row + 2)[k], want);
                }
            }
        EXPECT_GT(clamped, 100) << "level " << level;
    }
}

// The noise spans -32 to 32 evenly enough; another key gives other noise
// on the same cells and nothing else: the same cells painted, each with
// its block's mean under the noise.
TEST(MosaicFills, TheKeyChangesTheNoiseAndNothingElse) {
    int low = 0, high = 0, same = 0;
    long total = 0;
    for (int row = 0; row < 100; ++row)
        for (int column = 0; column < 100; ++column) {
            const std::array<int, 3> one = SecureNoise(1, column, row), two = SecureNoise(2, column, row);
            low = std::min({low, one[0], one[1], one[2]});
            high = std::max({high, one[0], one[1], one[2]});
            total += one[0] + one[1] + one[2];
            same += one == two;
        }
    EXPECT_EQ(low, -32);
    EXPECT_EQ(high, 32);
    EXPECT_LT(std::abs(total), 30000 / 10) << "the mean of 30,000 draws of 19 on average";
    EXPECT_LT(same, 10);

    std::mt19937 random(13);
    const TBitmap source = RandomPicture(120, 90, random);
    for (const std::uint64_t key : {std::uint64_t{1}, std::uint64_t{2}, ~std::uint64_t{0}}) {
        const MosaicFill fill{FillKind::Secure, &source, key};
        TBitmap picture = source;
        EXPECT_EQ(PaintMosaicCells(picture, TRect{0, 0, 120, 90}, 50, 40, 5, 8, fill), (TRect{32, 24, 72, 64}));
        EXPECT_EQ(FirstDifference(picture, WantPainted(source, fill, 8, {4, 8}, {3, 7})), "");
    }
}

// Dabs over painted cells read the source again: strokes that cross give
// what one dab over the same cells gives.
TEST(MosaicFills, SecureDabsOverPaintedCellsDoNotDrift) {
    std::mt19937 random(14);
    const TBitmap source = RandomPicture(100, 80, random);
    const MosaicFill fill{FillKind::Secure, &source, Key};
    TBitmap picture = source;
    for (int k = 0; k < 3; ++k) {
        PaintMosaicCells(picture, TRect{0, 0, 100, 80}, 30, 30, 3, 8, fill);
        PaintMosaicCells(picture, TRect{0, 0, 100, 80}, 38, 30, 3, 8, fill);
    }
    EXPECT_EQ(FirstDifference(picture, WantPainted(source, fill, 8, {2, 5}, {2, 4})), "");
    EXPECT_EQ(Bytes(WantPainted(source, fill, 8, {2, 4}, {2, 4})),
              Bytes(WantPainted(WantPainted(source, fill, 8, {2, 4}, {2, 4}), fill, 8, {2, 4}, {2, 4})));
}

// FNV-1a over every byte of the picture.
std::uint64_t Checksum(const TBitmap& Picture) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : Bytes(Picture))
        hash = (hash ^ byte) * 0x100000001b3ULL;
    return hash;
}

// One secure painting of a random picture: rectangles (W > 0) or dabs of
// brush 3 (W == 0), in order, on the picture itself.
struct SecureBytesCase {
    int Width, Height, Cell;
    std::uint64_t Key;
    std::vector<std::array<int, 4>> Steps; // X, Y, W, H
    std::uint64_t Want;
};

// The bytes of the secure fill for a key never change: a picture covered
// today must look the same when covered again tomorrow, or a second cover
// of a published picture tells what the noise hid. The checksums were taken
// from the fill as first written (block means found by a search of the
// blocks met so far); the cases cut blocks at both edges, start rectangles
// inside a block, cross dabs over painted cells and use the extreme keys.
TEST(MosaicFills, SecureBytesForAKeyStayTheSame) {
    const SecureBytesCase cases[] = {
        {61, 43, 2, 0, {{0, 0, 61, 43}}, 0xf14515599b01bdd},
        {61, 43, 8, 0x5eed, {{5, 3, 40, 30}}, 0x8896a80a07b58cc5},
        {400, 300, 2, 1, {{0, 0, 400, 300}}, 0x6069b2a3c82f2355},
        {400, 300, 3, ~std::uint64_t{0}, {{-10, 7, 250, 500}}, 0x2a121cfddaefd495},
        {257, 129, 32, 12345, {{100, 50, 1, 1}, {0, 0, 300, 20}}, 0xdbc75c3abde00b75},
        {1, 1, 2, 7, {{0, 0, 1, 1}}, 0x6588b76520e42361},
        {7, 300, 1, 99, {{0, 0, 7, 300}}, 0x5e1e8197b21cc0f7},
        {300, 5, 1, 99, {{3, 0, 290, 5}}, 0x7293caefaa2499ab},
        {200, 150, 8, 0x5eed, {{30, 30, 0, 0}, {38, 30, 0, 0}, {30, 30, 0, 0}, {199, 149, 0, 0}}, 0x9065a5e6339ae301},
        {200, 150, 5, 42, {{0, 0, 0, 0}, {-20, 70, 0, 0}, {60, 60, 80, 40}, {70, 70, 0, 0}}, 0xd4d0cf5b72ea287a},
    };
    std::mt19937 random(15);
    for (const SecureBytesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height << " cell " << c.Cell << " key " << c.Key);
        const TBitmap source = RandomPicture(c.Width, c.Height, random);
        const MosaicFill fill{FillKind::Secure, &source, c.Key};
        TBitmap picture = source;
        for (const auto& [x, y, w, h] : c.Steps)
            if (w > 0)
                PaintMosaicRect(picture, x, y, w, h, c.Cell, fill);
            else
                PaintMosaicCells(picture, TRect{0, 0, c.Width, c.Height}, x, y, 3, c.Cell, fill);
        EXPECT_NE(Checksum(picture), Checksum(source));
        EXPECT_EQ(Checksum(picture), c.Want) << std::hex << "0x" << Checksum(picture);
    }
}

// A source that shares some of its row segments and holds copies of others
// (a picture written after it was copied) is read as it looks: the block
// rows that span both are read through the reader's spare memory.
TEST(MosaicFills, ASourceOfSharedAndCopiedSegmentsIsReadAsItLooks) {
    std::mt19937 random(16);
    const TBitmap base = RandomPicture(300, 70, random);
    TBitmap source = base;
    for (int y = 3; y < 70; y += 9)
        for (const int x : {10, 70, 200, 299})
            std::memcpy(source.Area(x, y, x + 1, y + 1), "\x12\xe0\x7f\0", 4);
    ASSERT_FALSE(source.SharesPixelsWithForTests(base));
    for (const int cell : {2, 5, 32}) {
        SCOPED_TRACE(testing::Message() << "cell " << cell);
        const MosaicFill fill{FillKind::Secure, &source, Key};
        TBitmap picture = source;
        PaintMosaicRect(picture, 0, 0, 300, 70, cell, fill);
        EXPECT_EQ(
            FirstDifference(picture, WantPainted(source, fill, cell, {0, (300 - 1) / cell}, {0, (70 - 1) / cell})), "");
    }
}

TEST(MosaicFills, SecureFillNeedsTheSourceOfThePicture) {
    TBitmap picture(40, 30), other(40, 31);
    EXPECT_THROW(PaintMosaicCells(picture, TRect{0, 0, 40, 30}, 8, 8, 1, 8, MosaicFill{FillKind::Secure}),
                 std::invalid_argument);
    EXPECT_THROW(PaintMosaicRect(picture, 0, 0, 8, 8, 8, MosaicFill{FillKind::Secure, &other, 0}),
                 std::invalid_argument);
    EXPECT_NO_THROW(PaintMosaicRect(picture, 0, 0, 8, 8, 8, MosaicFill{FillKind::Solid}));
}

} // namespace
