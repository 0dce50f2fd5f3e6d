#include "graphics/PngCodec.h"

#include "graphics/PictureError.h"

#include "files/ByteSink.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define ZLIB_CONST
#include <zlib.h>

// The PNG container is written here and only the deflating is left to zlib.
// libpng would not write the file this program promises: it gives a picture
// one pixel wide filter type 0 on every row, and it shrinks the zlib window
// (and so the stream's header) for pictures of less than 16 KiB of data.

namespace {

constexpr std::size_t IdatSize = 65535;
constexpr int CompressionLevel = 7;
constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBigEndian(std::uint8_t* P, std::uint32_t Value) {
    P[0] = static_cast<std::uint8_t>(Value >> 24);
    P[1] = static_cast<std::uint8_t>(Value >> 16);
    P[2] = static_cast<std::uint8_t>(Value >> 8);
    P[3] = static_cast<std::uint8_t>(Value);
}

// Length, type, data and the CRC-32 of type and data. size is at most IdatSize.
void WriteChunk(ByteSink& Out, const char* Type, const std::uint8_t* Data, std::size_t Size) {
    std::uint8_t head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(Size));
    std::memcpy(head + 4, Type, 4);
    uLong crc = crc32(0, head + 4, 4);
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

// The width pixels at bgrx as the filter byte 1 (Sub) and the differences of
// red, green, blue to the same channel of the pixel before, modulo 256.
void FilterRow(const std::uint8_t* Bgrx, int Width, std::uint8_t* Row) {
    std::uint8_t red = 0, green = 0, blue = 0;
    *Row++ = 1;
    for (int x = 0; x < Width; ++x, Bgrx += 4, Row += 3) {
        Row[0] = static_cast<std::uint8_t>(Bgrx[2] - red);
        Row[1] = static_cast<std::uint8_t>(Bgrx[1] - green);
        Row[2] = static_cast<std::uint8_t>(Bgrx[0] - blue);
        red = Bgrx[2];
        green = Bgrx[1];
        blue = Bgrx[0];
    }
}

// One zlib stream cut into IDAT chunks of IdatSize bytes as it fills them.
class IdatWriter {
  public:
    explicit IdatWriter(ByteSink& Sink) : Out(Sink), Chunk(IdatSize) {
        Check(deflateInit(&Stream, CompressionLevel));
        ResetOutput();
    }
    ~IdatWriter() { deflateEnd(&Stream); }
    IdatWriter(const IdatWriter&) = delete;
    IdatWriter& operator=(const IdatWriter&) = delete;

    void Add(const std::uint8_t* Data, std::size_t Size) {
        Stream.next_in = Data;
        Stream.avail_in = static_cast<uInt>(Size);
        while (Stream.avail_in > 0) {
            Check(deflate(&Stream, Z_NO_FLUSH));
            WriteWhenFull();
        }
    }

    // Ends the stream; the last IDAT holds what is left, when anything is.
    void Finish() {
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            result = deflate(&Stream, Z_FINISH);
            Check(result);
            WriteWhenFull();
        }
        if (Stream.avail_out < IdatSize)
            WriteChunk(Out, "IDAT", Chunk.data(), IdatSize - Stream.avail_out);
    }

  private:
    void ResetOutput() {
        Stream.next_out = Chunk.data();
        Stream.avail_out = static_cast<uInt>(IdatSize);
    }
    void WriteWhenFull() {
        if (Stream.avail_out > 0)
            return;
        WriteChunk(Out, "IDAT", Chunk.data(), IdatSize);
        ResetOutput();
    }
    void Check(int Result) const {
        if (Result != Z_OK && Result != Z_STREAM_END)
            throw PictureError(std::string("PNG compression error: ") + (Stream.msg ? Stream.msg : zError(Result)));
    }

    ByteSink& Out;
    std::vector<std::uint8_t> Chunk;
    z_stream Stream{};
};

} // namespace

void EncodePng(const TBitmap& Picture, ByteSink& Out) {
    if (Picture.Empty())
        throw PictureError(EmptyPictureMessage);
    WriteHeader(Picture, Out);
    std::vector<std::uint8_t> row(1 + static_cast<std::size_t>(Picture.Width()) * 3);
    std::vector<std::uint8_t> spare(Picture.RowBytes());
    IdatWriter idat(Out);
    for (int y = 0; y < Picture.Height(); ++y) {
        FilterRow(Picture.ReadRow(y, spare.data()), Picture.Width(), row.data());
        idat.Add(row.data(), row.size());
    }
    idat.Finish();
    WriteChunk(Out, "IEND", nullptr, 0);
}
