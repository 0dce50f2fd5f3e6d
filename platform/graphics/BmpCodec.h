#pragma once

#include "TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteSink;

// Reads a Windows bitmap file held in memory: "BM" files with the 12-byte
// core header or the 40-byte (or longer) information header; 1, 4, 8, 16, 24
// and 32 bits per pixel; colour masks for 16 and 32 bits; RLE4 and RLE8;
// rows stored bottom-up or top-down. Colours are exact; a 32-bit file without
// masks keeps its fourth bytes, every other file gets 0 there. No bytes at
// all give an empty picture. Throws PictureError for anything damaged; never
// reads outside data.
TBitmap DecodeBmp(const std::uint8_t* data, std::size_t size);
inline TBitmap DecodeBmp(const std::vector<std::uint8_t>& bytes) {
    return DecodeBmp(bytes.data(), bytes.size());
}

// Writes the picture as a 32-bit BI_RGB bitmap file, rows from the bottom up,
// the fourth bytes as the picture holds them.
void EncodeBmp(const TBitmap& picture, ByteSink& out);
