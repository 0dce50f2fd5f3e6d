#pragma once

// Small picture files for the decoder tests, written in memory by the very
// libraries the decoders read with, plus helpers to look at the result.

#include "graphics/PictureFormats.h"
#include "graphics/PictureSource.h"
#include "graphics/TBitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// One scan of a JPEG file's script: the components it codes (indices into
// the frame's), its coefficients First..Last, the bit its pass starts from
// (Ah, 0 for a first pass) and the bit it stops at (Al).
struct JpegScan {
    std::vector<int> Components;
    int First = 0;
    int Last = 0;
    int High = 0;
    int Low = 0;
};

// A JPEG file of width x height with components (1 gray, 3 RGB, 4 CMYK as
// Adobe stores it, inverted) samples per pixel, rows from the top.
// Progressive with libjpeg's standard script, or with the script given.
struct JpegLayout {
    int Width = 0;
    int Height = 0;
    int Components = 3;
    Bytes Samples;
    bool Progressive = false;
    int Quality = 95;
    std::vector<JpegScan> Script{};
};
// app1, when not empty, is written as an APP1 segment's payload after the
// JFIF header.
Bytes MakeJpeg(const JpegLayout& Layout, const Bytes& App1 = {});

// A PNG file; rows hold the samples packed as the PNG format stores them
// (bit depths below 8 packed from the high bits, 16-bit samples big-endian).
struct PngLayout {
    int Width = 0;
    int Height = 0;
    int ColorType = 0; // PNG_COLOR_TYPE_*
    int BitDepth = 8;
    bool Interlaced = false;
    std::vector<Bytes> Rows;
    Bytes Palette;      // r, g, b triples, for palette files
    Bytes Transparency; // a tRNS chunk's bytes as stored, when not empty
    double Gamma = 0;   // written as a gAMA chunk when not 0
};
Bytes MakePng(const PngLayout& Layout);

// Every colour type and bit depth the PNG format allows, as (colour type,
// depth) pairs.
const std::vector<std::pair<int, int>>& PngColourKinds();

// A GIF file. Tables hold r, g, b triples (a power of two of them); an empty
// table is left out of the file. Frames hold one colour index per pixel, rows
// from the top; interlaced frames are written in the interlaced row order.
struct GifFrame {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Interlaced = false;
    Bytes Table;
    Bytes Indices;
    int TransparentIndex = -1; // written in a graphic control extension
};
struct GifLayout {
    int Width = 0;
    int Height = 0;
    Bytes GlobalTable;
    std::vector<GifFrame> Frames;
};
Bytes MakeGif(const GifLayout& Layout);

// Writes the PNG chunk CRC of the chunk whose length field starts at offset.
void FixPngCrc(Bytes& Png, std::size_t Offset);
// Offset of the first occurrence of marker in bytes, or npos.
std::size_t Find(const Bytes& Content, const Bytes& Marker, std::size_t From = 0);

// Where a decoder reads the bytes from: memory, whose size is known and
// which can be looked ahead in as a file, or a stream without a size, as
// standard input.
enum class From { Memory, Stream };
// Contents as a stream: no size, no look ahead.
std::unique_ptr<PictureSource> StreamOf(Bytes Contents);

// Decodes bytes as the window does for that kind of file.
TBitmap Decode(PictureKind Kind, const Bytes& Content, From Origin = From::Memory);
// The message of the PictureError that decoding throws, or "" when none.
std::string DecodeError(PictureKind Kind, const Bytes& Content, From Origin = From::Memory);

// The pixel at (x, y) as 0xXXRRGGBB (XX the fourth byte).
std::uint32_t Pixel(const TBitmap& Picture, int X, int Y);
// Whether two pictures have the same size and the same pixels.
bool SamePixels(const TBitmap& One, const TBitmap& Other);
