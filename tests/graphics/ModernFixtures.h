#pragma once

// Small WebP, HEIC and AVIF files for the decoder tests, written in memory by
// the encoders of the very libraries the decoders read with (libwebp and its
// muxer; libheif with x265 and aom), plus those libraries' own decodes to
// compare with.

#include "graphics/TBitmap.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A still WebP file of width x height from rgba (4 bytes a pixel, rows from
// the top): lossless with every colour kept as given, transparent pixels
// too, or lossy at the quality; alpha written only when asked for.
struct WebpLayout {
    int Width = 0;
    int Height = 0;
    Bytes Rgba;
    bool Lossless = false;
    bool Alpha = false;
    int Quality = 90;
};
Bytes MakeWebp(const WebpLayout& Layout);

// An animated WebP file: a canvas and lossless frames at even offsets,
// neither blended nor disposed.
struct WebpFrame {
    int Left = 0;
    int Top = 0;
    WebpLayout Picture;
};
Bytes MakeAnimatedWebp(int CanvasWidth, int CanvasHeight, const std::vector<WebpFrame>& Frames);

// libwebp's own decode of a still file to interleaved 8-bit RGB
// (WebPDecodeRGB), as a picture; empty when it fails.
TBitmap WebpReference(const Bytes& File);

// A HEIF file: HEVC (x265) or AV1 (aom) coding of width x height samples,
// red, green, blue for each pixel from the top row, each within Bits bits (8
// or 10). Orientation is the EXIF value that libheif turns into irot and
// imir boxes; a thumbnail of ThumbnailSide pixels when not 0; Exif, when not
// empty, is stored as the image's EXIF block. AV1 is 4:2:0, or 4:2:2 for
// deeper samples, which is what libheif 1.15 can have aom write.
struct HeifLayout {
    bool Av1 = false;
    int Width = 0;
    int Height = 0;
    std::vector<std::uint16_t> Samples;
    int Bits = 8;
    int Quality = 90;
    int Orientation = 1;
    int ThumbnailSide = 0;
    Bytes Exif;
    // The encoders' faster settings, for large pictures.
    bool Fast = false;
};
Bytes MakeHeif(const HeifLayout& Layout);

// libheif's own decode of the primary image of a file in memory to
// interleaved RGB, its irot and imir applied: 8-bit samples, or for deeper
// ones their high 8 bits. Empty when it fails.
TBitmap HeifReference(const Bytes& File);

// Whether the encoders the fixtures need are there (x265 for HEVC, aom for
// AV1).
bool HaveHeifEncoder(bool Av1);

// Samples of a picture split into four quarters of the colours given as
// 0xRRGGBB, top left, top right, bottom left, bottom right, scaled to Bits.
std::vector<std::uint16_t> Quarters(int Width, int Height, const std::uint32_t (&Colours)[4], int Bits = 8);
// The same quarters as RGBA bytes, alpha 255.
Bytes QuartersRgba(int Width, int Height, const std::uint32_t (&Colours)[4]);
// Whether each channel of the pixel at x, y is within Tolerance of colour.
bool Near(const TBitmap& Picture, int X, int Y, std::uint32_t Colour, int Tolerance);
