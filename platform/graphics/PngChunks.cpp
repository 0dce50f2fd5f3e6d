/*
 * Lays out the bytes of a PNG file: signature, chunks with length and CRC, and filtered rows. A
 * caller writes the header first, then passes data already compressed to an IdatCutter, which
 * gathers it until a chunk is full and sends it through WriteChunk. Finish must come after the
 * last Add and before the closing IEND chunk, or the tail of the data would be missing or
 * misplaced.
 */
#include "graphics/PngChunks.h"

#include "files/ByteSink.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace png_chunks {

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBigEndian(std::uint8_t* P, std::uint32_t Value) {
    P[0] = static_cast<std::uint8_t>(Value >> 24);
    P[1] = static_cast<std::uint8_t>(Value >> 16);
    P[2] = static_cast<std::uint8_t>(Value >> 8);
    P[3] = static_cast<std::uint8_t>(Value);
}

} // namespace

void WriteChunk(ByteSink& Out, const char* Type, const std::uint8_t* Data, std::size_t Size) {
    std::uint8_t head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(Size));
    std::memcpy(head + 4, Type, 4);
    uLong crc = crc32(0, head + 4, 4);
    // An empty chunk may come with null Data, for which crc32 returns its start value and would
    // lose the CRC of the type.
    if (Size > 0)
        crc = crc32(crc, Data, static_cast<uInt>(Size));
    std::uint8_t tail[4];
    PutBigEndian(tail, static_cast<std::uint32_t>(crc));
    Out.Write(head, sizeof head);
    if (Size > 0)
        Out.Write(Data, Size);
    Out.Write(tail, sizeof tail);
}

void WriteHeader(const TBitmap& Picture, ByteSink& Out) {
    Out.Write(Signature, sizeof Signature);
    std::uint8_t ihdr[13] = {};
    PutBigEndian(ihdr, static_cast<std::uint32_t>(Picture.Width()));
    PutBigEndian(ihdr + 4, static_cast<std::uint32_t>(Picture.Height()));
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // truecolour; compression, filter and interlace methods stay 0
    WriteChunk(Out, "IHDR", ihdr, sizeof ihdr);
}

void FilterRow(const std::uint8_t* Bgrx, int Width, std::uint8_t* Row) {
    // The first pixel has no left neighbour, so its differences are taken from 0.
    std::uint8_t red = 0, green = 0, blue = 0;
    *Row++ = 1;
    for (int x = 0; x < Width; ++x, Bgrx += 4, Row += 3) {
        // The cast wraps modulo 256: red 3 after red 5 is stored as 254.
        Row[0] = static_cast<std::uint8_t>(Bgrx[2] - red);
        Row[1] = static_cast<std::uint8_t>(Bgrx[1] - green);
        Row[2] = static_cast<std::uint8_t>(Bgrx[0] - blue);
        red = Bgrx[2];
        green = Bgrx[1];
        blue = Bgrx[0];
    }
}

IdatCutter::IdatCutter(ByteSink& Sink) : Out(Sink) {
    Chunk.reserve(IdatSize);
}

void IdatCutter::Add(const std::uint8_t* Data, std::size_t Size) {
    while (Size > 0) {
        // At least 1, since a full chunk is emptied at once, so the loop always advances. With
        // 65000 bytes held and 1000 added, 535 complete a chunk and 465 wait for the next.
        const std::size_t take = std::min(Size, IdatSize - Chunk.size());
        Chunk.insert(Chunk.end(), Data, Data + take);
        Data += take;
        Size -= take;
        if (Chunk.size() == IdatSize) {
            WriteChunk(Out, "IDAT", Chunk.data(), Chunk.size());
            Chunk.clear();
        }
    }
}

void IdatCutter::Finish() {
    if (!Chunk.empty())
        WriteChunk(Out, "IDAT", Chunk.data(), Chunk.size());
    Chunk.clear();
}

} // namespace png_chunks
