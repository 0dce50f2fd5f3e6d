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
// rectangle of cells: the block means read from the source are kept, so that
// the cells of one block read it once. Throws std::invalid_argument for a
// secure fill without a source of the picture's size, or for the average.
class FlatCellColours {
  public:
    FlatCellColours(const MosaicFill& Fill, const TBitmap& Picture, int Cell);

    // The four bytes (blue, green, red, 0) of every pixel of cell (column,
    // row), which has at least one pixel in the picture.
    std::array<std::uint8_t, 4> Colour(std::int64_t Column, std::int64_t Row);

  private:
    struct Block {
        std::int64_t Column;
        std::int64_t Row;
        std::array<int, 3> Mean; // blue, green, red
    };
    const std::array<int, 3>& BlockMean(std::int64_t Column, std::int64_t Row);

    MosaicFill Fill;
    int CellSize;
    std::vector<Block> Blocks;
};

// A new random key for the secure fill, from the system's random source.
std::uint64_t NewFillKey();

// The noise the secure fill adds to cell (column, row) under key: blue,
// green, red, each -32 to 32.
std::array<int, 3> SecureNoise(std::uint64_t Key, std::int64_t Column, std::int64_t Row);
