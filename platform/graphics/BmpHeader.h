#pragma once

// The headers of a Windows bitmap file as the BMP decoder (BmpCodec.cpp)
// reads them from a source, with the messages of its errors.

#include "graphics/PictureSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmp {

inline constexpr const char* NotBitmap = "Bitmap image is not valid";

// Throws PictureError(message).
[[noreturn]] void Fail(const char* Message);

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;

inline std::uint32_t Le16(const std::uint8_t* P) {
    return std::uint32_t{P[0]} | std::uint32_t{P[1]} << 8;
}

inline std::uint32_t Le32(const std::uint8_t* P) {
    return Le16(P) | Le16(P + 2) << 16;
}

// Blue, green, red, fourth byte: one pixel as the picture stores it.
using Colour = std::array<std::uint8_t, 4>;

// The header fields the decoder needs, in one form for both header kinds.
struct Header {
    std::int64_t Width = 0;
    std::int64_t Height = 0; // negative: rows stored from the top
    std::uint32_t Planes = 0;
    std::uint32_t Bits = 0;
    std::uint32_t Compression = BiRgb;
    std::uint32_t ColoursUsed = 0;
    std::size_t EntrySize = 4;            // bytes per colour-table entry
    std::size_t TableStart = 0;           // file offset of the colour table
    std::size_t PixelOffset = 0;          // file offset of the pixels
    std::array<std::uint32_t, 3> Masks{}; // red, green, blue
    bool HasMasks = false;
};

// Reads the file header, the information header and the masks of a
// BI_BITFIELDS file from Source, which stands at the file's start, and
// checks them: signature, header size, sides, planes, depth and compression,
// the pixel cap, a pixel offset within the file. Source then stands at the
// colour table. Claims are checked against the size of a source that knows
// it before anything is read for them; from a stream, reading them ends
// early instead. Throws PictureError.
Header ReadHeaders(PictureSource& Source);

// Reads the colour table (for 8 bits or fewer; none for more), as far as the
// file holds it before the pixels begin, and moves Source on to the pixels.
// Throws PictureError when no entry fits there, or the file ends first.
std::vector<Colour> ReadColourTable(PictureSource& Source, const Header& Claims);

} // namespace bmp
