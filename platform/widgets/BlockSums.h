#pragma once

#include "graphics/TBitmap.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// Rounded quotients of sums below 2^16 by counts below 2^9, by
// multiplication: there ceil(2^32 / count) gives every quotient exactly. The
// count changes only at the picture's edge, so the reciprocal is kept.
class RoundedMean {
  public:
    void SetCount(unsigned count) {
        if (count == reciprocalOf)
            return;
        reciprocalOf = count;
        reciprocal = count == 0 ? 0 : ((std::uint64_t{1} << 32) + count - 1) / count;
    }
    unsigned Mean(unsigned sum) const { return static_cast<unsigned>(((sum + reciprocalOf / 2) * reciprocal) >> 32); }
    // A screen pixel of the averages.
    std::uint32_t Pixel(unsigned blue, unsigned green, unsigned red) const {
        return Mean(red) << 16 | Mean(green) << 8 | Mean(blue);
    }

  private:
    unsigned reciprocalOf = 0;
    std::uint64_t reciprocal = 0;
};

// The sums of each of the four bytes of the pixels of a picture, per block of
// Block x Block pixels, blocks row by row from the top left, and the rounded
// average of each block: the picture at 1/Block. The blocks at the picture's
// right and bottom edges are cut there and hold only their own pixels. Each
// sum is at most Block * Block * 255 = 4080, so that the sums of up to 4 x 4
// blocks still fit 16 bits. The picture is read with TBitmap's gathering
// readers, as the window reads its own picture to paint it.
class BlockSums {
  public:
    static constexpr int Block = 4;

    // Forgets the sums.
    void Clear();
    // Works out the sums of the whole picture.
    void Build(TBitmap& picture);
    // Works out again the sums of the blocks that pictureRect touches (the
    // picture keeps its size).
    void Update(TBitmap& picture, const QRect& pictureRect);

    // Whether the sums are those of a picture of width x height.
    bool Fits(int width, int height) const { return width == pictureWidth && height == pictureHeight; }
    int Width() const { return pictureWidth; }
    int Height() const { return pictureHeight; }
    int Across() const { return across; }
    int Down() const { return down; }
    // The sums of block row by: four for each block, in the order of the
    // pixel's bytes.
    const std::uint16_t* Row(int by) const {
        return sums.data() + std::size_t{4} * static_cast<std::size_t>(across) * static_cast<std::size_t>(by);
    }
    // The averages of the blocks, one pixel each, Across() x Down().
    const QImage& Averages() const { return averages; }

  private:
    // Works out the sums and averages of blocks bx0 <= bx < bx1 of block
    // row by.
    void SumBlocks(TBitmap& picture, int by, int bx0, int bx1);

    int pictureWidth = 0;
    int pictureHeight = 0;
    int across = 0;
    int down = 0;
    std::vector<std::uint16_t> sums;
    QImage averages;
};
