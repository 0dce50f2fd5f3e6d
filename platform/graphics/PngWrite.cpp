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

void PutBigEndian(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// Length, type, data and the CRC-32 of type and data. size is at most IdatSize.
void WriteChunk(ByteSink& out, const char* type, const std::uint8_t* data, std::size_t size) {
    std::uint8_t head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0)
        crc = crc32(crc, data, static_cast<uInt>(size));
    std::uint8_t tail[4];
    PutBigEndian(tail, static_cast<std::uint32_t>(crc));
    out.Write(head, sizeof head);
    if (size > 0)
        out.Write(data, size);
    out.Write(tail, sizeof tail);
}

void WriteHeader(const TBitmap& picture, ByteSink& out) {
    out.Write(Signature, sizeof Signature);
    std::uint8_t ihdr[13] = {};
    PutBigEndian(ihdr, static_cast<std::uint32_t>(picture.Width()));
    PutBigEndian(ihdr + 4, static_cast<std::uint32_t>(picture.Height()));
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // truecolour; compression, filter and interlace methods stay 0
    WriteChunk(out, "IHDR", ihdr, sizeof ihdr);
}

// The width pixels at bgrx as the filter byte 1 (Sub) and the differences of
// red, green, blue to the same channel of the pixel before, modulo 256.
void FilterRow(const std::uint8_t* bgrx, int width, std::uint8_t* row) {
    std::uint8_t red = 0, green = 0, blue = 0;
    *row++ = 1;
    for (int x = 0; x < width; ++x, bgrx += 4, row += 3) {
        row[0] = static_cast<std::uint8_t>(bgrx[2] - red);
        row[1] = static_cast<std::uint8_t>(bgrx[1] - green);
        row[2] = static_cast<std::uint8_t>(bgrx[0] - blue);
        red = bgrx[2];
        green = bgrx[1];
        blue = bgrx[0];
    }
}

// One zlib stream cut into IDAT chunks of IdatSize bytes as it fills them.
class IdatWriter {
  public:
    explicit IdatWriter(ByteSink& sink) : out(sink), chunk(IdatSize) {
        Check(deflateInit(&stream, CompressionLevel));
        ResetOutput();
    }
    ~IdatWriter() { deflateEnd(&stream); }
    IdatWriter(const IdatWriter&) = delete;
    IdatWriter& operator=(const IdatWriter&) = delete;

    void Add(const std::uint8_t* data, std::size_t size) {
        stream.next_in = data;
        stream.avail_in = static_cast<uInt>(size);
        while (stream.avail_in > 0) {
            Check(deflate(&stream, Z_NO_FLUSH));
            WriteWhenFull();
        }
    }

    // Ends the stream; the last IDAT holds what is left, when anything is.
    void Finish() {
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            result = deflate(&stream, Z_FINISH);
            Check(result);
            WriteWhenFull();
        }
        if (stream.avail_out < IdatSize)
            WriteChunk(out, "IDAT", chunk.data(), IdatSize - stream.avail_out);
    }

  private:
    void ResetOutput() {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(IdatSize);
    }
    void WriteWhenFull() {
        if (stream.avail_out > 0)
            return;
        WriteChunk(out, "IDAT", chunk.data(), IdatSize);
        ResetOutput();
    }
    void Check(int result) const {
        if (result != Z_OK && result != Z_STREAM_END)
            throw PictureError(std::string("PNG compression error: ") + (stream.msg ? stream.msg : zError(result)));
    }

    ByteSink& out;
    std::vector<std::uint8_t> chunk;
    z_stream stream{};
};

} // namespace

void EncodePng(const TBitmap& picture, ByteSink& out) {
    if (picture.Empty())
        throw PictureError(EmptyPictureMessage);
    WriteHeader(picture, out);
    std::vector<std::uint8_t> row(1 + static_cast<std::size_t>(picture.Width()) * 3);
    std::vector<std::uint8_t> spare(picture.RowBytes());
    IdatWriter idat(out);
    for (int y = 0; y < picture.Height(); ++y) {
        FilterRow(picture.ReadRow(y, spare.data()), picture.Width(), row.data());
        idat.Add(row.data(), row.size());
    }
    idat.Finish();
    WriteChunk(out, "IEND", nullptr, 0);
}
