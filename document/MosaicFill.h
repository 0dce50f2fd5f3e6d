#pragma once

#include "graphics/TBitmap.h"

#include <array>
#include <cstdint>
#include <vector>

// How the brush fills the cells a dab covers.
enum class FillKind {
    // Every cell takes the average colour of its own pixels.
    Average,
    // Every cell takes the average colour of its block of 4 x 4 cells of the
    // same grid (columns 4i to 4i+3, rows 4j to 4j+3, cut by the picture's
    // edges), read from Source, plus a noise of -32 to 32 per channel, clamped
    // to 0..255, from a keyed hash of the cell's column and row and Key. A
    // cell's colour thus tells nothing about the pixels of its block beyond
    // their mean, which is too coarse to hold the shape of a line of text.
    Secure,
    // Every cell becomes black.
    Solid,
};

struct MosaicFill {
    FillKind Kind = FillKind::Average;
    // Secure: the picture as loaded, of the size of the picture painted, so
    // that repeated dabs read what they read the first time.
    const TBitmap* Source = nullptr;
    // Secure: the key of the noise; the same key gives the same colours.
    std::uint64_t Key = 0;
};

// The colours of the secure and solid fills, cell by cell, for one dab or one
// rectangle of cells. The block means are indexed by their place on the
// grid: the first cell asked for in a row of blocks has the means of every
// block of that row in the columns given read from the source, in one pass
// over its pixels, so that each block is read once when the cells come row by
// row (as the brush paints them) and each cell then costs its noise alone.
// Throws std::invalid_argument for a secure fill without a source of the
// picture's size, or for the average.
class FlatCellColours {
  public:
    // The cells asked for lie in columns FirstColumn to LastColumn of the
    // grid of Cell pixels (inclusive), each with pixels in the picture.
    FlatCellColours(const MosaicFill& Fill, const TBitmap& Picture, int Cell, std::int64_t FirstColumn,
                    std::int64_t LastColumn);

    // The four bytes (blue, green, red, 0) of every pixel of cell (column,
    // row), which has at least one pixel in the picture and a column in the
    // range given (std::out_of_range otherwise).
    std::array<std::uint8_t, 4> Colour(std::int64_t Column, std::int64_t Row);

  private:
    using Mean = std::array<std::uint8_t, 3>; // blue, green, red
    const Mean& BlockMean(std::int64_t Column, std::int64_t Row);
    // Reads the means of the blocks of block row Row in the columns given.
    void ReadBlockRow(std::int64_t Row);
    // Adds the pixels of the blocks First to First + Sums.size() - 1 in
    // rows Top to Bottom - 1 to Sums, one sum of blue, green, red each.
    void AddBlocks(std::int64_t First, int Top, int Bottom, std::vector<std::array<std::int64_t, 3>>& Sums);

    MosaicFill Fill;
    int CellSize;
    std::int64_t FirstBlock = 0; // the block column of FirstColumn
    std::int64_t LastBlock = -1;
    std::int64_t MeansRow = -1; // the block row that Means holds
    std::vector<Mean> Means;    // by block column from FirstBlock
    std::vector<std::uint8_t> Spare;
};

// A new random key for the secure fill, from the system's random source.
std::uint64_t NewFillKey();

// The noise the secure fill adds to cell (column, row) under key: blue,
// green, red, each -32 to 32.
std::array<int, 3> SecureNoise(std::uint64_t Key, std::int64_t Column, std::int64_t Row);
