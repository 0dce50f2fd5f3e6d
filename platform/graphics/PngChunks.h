#pragma once

#include "graphics/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ByteSink;

// The parts of a PNG file that every PNG this program writes shares: the
// chunks and the Sub filter (see PngCodec.h for the layout).
namespace png_chunks {

// Data bytes of every IDAT chunk but the last.
constexpr std::size_t IdatSize = 65535;

// Length, type, data and the CRC-32 of type and data. Size is at most IdatSize.
void WriteChunk(ByteSink& Out, const char* Type, const std::uint8_t* Data, std::size_t Size);

// The signature and IHDR: truecolour, 8 bits, no interlace.
void WriteHeader(const TBitmap& Picture, ByteSink& Out);

// The width pixels at Bgrx as the filter byte 1 (Sub) and the differences of
// red, green, blue to the same channel of the pixel before, modulo 256: 1 +
// 3 * Width bytes at Row.
void FilterRow(const std::uint8_t* Bgrx, int Width, std::uint8_t* Row);

// Cuts the bytes it is given into IDAT chunks of IdatSize data bytes; Finish
// writes the rest, when there is any, as the last one.
class IdatCutter {
  public:
    explicit IdatCutter(ByteSink& Sink);
    void Add(const std::uint8_t* Data, std::size_t Size);
    void Finish();

  private:
    ByteSink& Out;
    std::vector<std::uint8_t> Chunk;
};

} // namespace png_chunks
