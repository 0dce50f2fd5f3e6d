#pragma once

#include "widgets/OpaquePixels.h"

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
    void SetCount(unsigned Count) {
        if (Count == ReciprocalOf)
            return;
        ReciprocalOf = Count;
        Reciprocal = Count == 0 ? 0 : ((std::uint64_t{1} << 32) + Count - 1) / Count;
    }
    unsigned Mean(unsigned Sum) const { return static_cast<unsigned>(((Sum + ReciprocalOf / 2) * Reciprocal) >> 32); }
    // A screen pixel of the averages, opaque as Qt requires (OpaquePixels.h).
    std::uint32_t Pixel(unsigned Blue, unsigned Green, unsigned Red) const {
        return Opaque(Mean(Red) << 16 | Mean(Green) << 8 | Mean(Blue));
    }

  private:
    unsigned ReciprocalOf = 0;
    std::uint64_t Reciprocal = 0;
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
    void Build(TBitmap& Picture);
    // Works out again the sums of the blocks that pictureRect touches (the
    // picture keeps its size).
    void Update(TBitmap& Picture, const QRect& PictureRect);

    // Whether the sums are those of a picture of width x height.
    bool Fits(int Width, int Height) const { return Width == PictureWidth && Height == PictureHeight; }
    int Width() const { return PictureWidth; }
    int Height() const { return PictureHeight; }
    int Across() const { return BlocksAcross; }
    int Down() const { return BlocksDown; }
    // The sums of block row by: four for each block, in the order of the
    // pixel's bytes.
    const std::uint16_t* Row(int By) const {
        return Sums.data() + std::size_t{4} * static_cast<std::size_t>(BlocksAcross) * static_cast<std::size_t>(By);
    }
    // The averages of the blocks, one pixel each, Across() x Down().
    const QImage& Averages() const { return BlockAverages; }

  private:
    // Works out the sums and averages of blocks bx0 <= bx < bx1 of block
    // row by.
    void SumBlocks(TBitmap& Picture, int By, int Bx0, int Bx1);

    int PictureWidth = 0;
    int PictureHeight = 0;
    int BlocksAcross = 0;
    int BlocksDown = 0;
    std::vector<std::uint16_t> Sums;
    QImage BlockAverages;
};
