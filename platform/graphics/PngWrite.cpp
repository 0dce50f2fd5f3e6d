#include "graphics/PngCodec.h"

#include "graphics/PictureError.h"
#include "graphics/PngChunks.h"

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

using png_chunks::FilterRow;
using png_chunks::IdatSize;
using png_chunks::WriteChunk;
constexpr int CompressionLevel = 7;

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

void EncodePng(const TBitmap& Picture, ByteSink& Out, const RowProgress& Progress) {
    if (Picture.Empty())
        throw PictureError(EmptyPictureMessage);
    png_chunks::WriteHeader(Picture, Out);
    std::vector<std::uint8_t> row(1 + static_cast<std::size_t>(Picture.Width()) * 3);
    std::vector<std::uint8_t> spare(Picture.RowBytes());
    IdatWriter idat(Out);
    for (int y = 0; y < Picture.Height(); ++y) {
        FilterRow(Picture.ReadRow(y, spare.data()), Picture.Width(), row.data());
        idat.Add(row.data(), row.size());
        if (Progress)
            Progress(y + 1);
    }
    idat.Finish();
    WriteChunk(Out, "IEND", nullptr, 0);
}
