#include "tests/graphics/EncoderTestSupport.h"

#include "graphics/PictureError.h"
#include "graphics/PictureSaving.h"
#include "graphics/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <png.h>
#include <zlib.h>

namespace {

Bytes EncodePngBytes(const TBitmap& Picture) {
    MemorySink sink;
    EncodePng(Picture, sink);
    return sink.Written;
}

struct Chunk {
    std::string Type;
    Bytes Data;
};

// The chunk of length data bytes at p, its CRC checked.
Chunk ReadChunk(const Bytes& Png, std::size_t P, std::size_t Length) {
    const std::uint8_t* at = Png.data() + P;
    Chunk chunk{std::string(at + 4, at + 8), Bytes(at + 8, at + 8 + Length)};
    uLong crc = crc32(0, at + 4, static_cast<uInt>(Length + 4));
    EXPECT_EQ(BigEndian32(at + 8 + Length), crc) << chunk.Type;
    return chunk;
}

// Checks the signature and every chunk's CRC, and returns the chunks.
std::vector<Chunk> ParseChunks(const Bytes& Png) {
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(Bytes(Png.begin(), Png.begin() + 8), signature);
    std::vector<Chunk> chunks;
    std::size_t p = 8;
    while (p + 12 <= Png.size()) {
        std::size_t length = BigEndian32(&Png[p]);
        EXPECT_LE(p + 12 + length, Png.size());
        if (p + 12 + length > Png.size())
            break;
        chunks.push_back(ReadChunk(Png, p, length));
        p += 12 + length;
    }
    EXPECT_EQ(p, Png.size()) << "bytes after the last chunk";
    return chunks;
}

Bytes Inflate(const Bytes& Stream, std::size_t ExpectedSize) {
    Bytes out(ExpectedSize + 1);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, Stream.data(), Stream.size()), Z_OK);
    out.resize(size);
    return out;
}

// The rows of the picture as a PNG encoder hands them to zlib: filter byte 1,
// then red, green, blue each minus the same channel of the pixel before.
Bytes SubFilteredRows(const TBitmap& Picture) {
    Bytes rows;
    for (int y = 0; y < Picture.Height(); ++y) {
        rows.push_back(1);
        Rgb before{0, 0, 0};
        for (int x = 0; x < Picture.Width(); ++x) {
            Rgb c = GetPixel(Picture, x, y);
            rows.push_back(static_cast<std::uint8_t>(c.R - before.R));
            rows.push_back(static_cast<std::uint8_t>(c.G - before.G));
            rows.push_back(static_cast<std::uint8_t>(c.B - before.B));
            before = c;
        }
    }
    return rows;
}

// The IDAT data between IHDR and IEND: every chunk full but the last.
Bytes ImageData(const std::vector<Chunk>& Chunks) {
    Bytes stream;
    for (std::size_t i = 1; i + 1 < Chunks.size(); ++i) {
        EXPECT_EQ(Chunks[i].Type, "IDAT") << "chunk " << i;
        if (i + 2 < Chunks.size()) {
            EXPECT_EQ(Chunks[i].Data.size(), 65535u) << "chunk " << i;
        } else {
            EXPECT_GT(Chunks[i].Data.size(), 0u);
            EXPECT_LE(Chunks[i].Data.size(), 65535u);
        }
        stream.insert(stream.end(), Chunks[i].Data.begin(), Chunks[i].Data.end());
    }
    return stream;
}

Bytes ZlibLevel7(const Bytes& Data) {
    Bytes out(compressBound(Data.size()));
    uLongf size = out.size();
    EXPECT_EQ(compress2(out.data(), &size, Data.data(), Data.size(), 7), Z_OK);
    out.resize(size);
    return out;
}

struct Size {
    int Width, Height;
};

// The whole file, for pictures from one pixel to several full IDAT chunks.
TEST(PngWriter, WritesTheDescribedFile) {
    for (Size size : {Size{1, 1}, Size{1, 6}, Size{5, 1}, Size{7, 3}, Size{300, 250}}) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        const TBitmap picture = NoisyPicture(size.Width, size.Height, 11);
        std::vector<Chunk> chunks = ParseChunks(EncodePngBytes(picture));
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks.front().Type, "IHDR");
        const Bytes& ihdr = chunks.front().Data;
        ASSERT_EQ(ihdr.size(), 13u);
        EXPECT_EQ(BigEndian32(&ihdr[0]), static_cast<std::uint32_t>(size.Width));
        EXPECT_EQ(BigEndian32(&ihdr[4]), static_cast<std::uint32_t>(size.Height));
        EXPECT_EQ(Bytes(ihdr.begin() + 8, ihdr.end()), (Bytes{8, 2, 0, 0, 0}));
        EXPECT_EQ(chunks.back().Type, "IEND");
        EXPECT_TRUE(chunks.back().Data.empty());

        const Bytes stream = ImageData(chunks);
        // zlib header: deflate, 32 KiB window, level flag 3 (levels 7 to 9).
        ASSERT_GE(stream.size(), 2u);
        EXPECT_EQ(stream[0], 0x78);
        EXPECT_EQ(stream[1], 0xDA);
        const Bytes rows = SubFilteredRows(picture);
        EXPECT_EQ(Inflate(stream, rows.size()), rows);
        // Exactly the stream of zlib's level 7 with the default window and memory.
        EXPECT_EQ(stream, ZlibLevel7(rows));
    }
    // The big picture needs several chunks.
    EXPECT_GE(ParseChunks(EncodePngBytes(NoisyPicture(300, 250, 11))).size(), 6u);
}

// libpng reads the file back to the exact colours, without alpha and without
// gamma, whatever the fourth bytes held.
TEST(PngWriter, LibpngReadsTheColoursBackExactly) {
    for (const TBitmap& picture : {NoisyPicture(1, 1, 3), NoisyPicture(33, 17, 4), SmoothPicture(120, 90)}) {
        Bytes png = EncodePngBytes(picture);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
        EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "no alpha, no palette";
        EXPECT_EQ(image.width, static_cast<png_uint_32>(picture.Width()));
        EXPECT_EQ(image.height, static_cast<png_uint_32>(picture.Height()));
        Bytes rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                std::size_t i = (static_cast<std::size_t>(y) * picture.Width() + x) * 3;
                ASSERT_EQ((Rgb{rgb[i], rgb[i + 1], rgb[i + 2]}), GetPixel(picture, x, y)) << x << "," << y;
            }
    }
}

void WriteToBytes(png_structp Png, png_bytep Data, png_size_t Size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(Png));
    out->insert(out->end(), Data, Data + Size);
}

void FlushNothing(png_structp) {}

// libpng set up as the file is described. It writes the same bytes for
// pictures wider than one pixel with more than 16 KiB of rows; for the others
// it changes the filter byte or the zlib window.
Bytes EncodeWithLibpng(const TBitmap& Picture) {
    Bytes out;
    Bytes row(static_cast<std::size_t>(Picture.Width()) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteToBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(Picture.Width()), static_cast<png_uint_32>(Picture.Height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_compression_level(png, 7);
    // With a filter chosen libpng would deflate with Z_FILTERED of its own accord.
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_buffer_size(png, 65535);
    png_write_info(png, info);
    for (int y = 0; y < Picture.Height(); ++y) {
        for (int x = 0; x < Picture.Width(); ++x) {
            Rgb c = GetPixel(Picture, x, y);
            const std::size_t at = 3 * static_cast<std::size_t>(x);
            row[at] = c.R;
            row[at + 1] = c.G;
            row[at + 2] = c.B;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngWriter, MatchesLibpngWhereLibpngWritesTheSameLayout) {
    for (const TBitmap& picture : {NoisyPicture(300, 250, 5), SmoothPicture(200, 100)}) {
        Bytes reference = EncodeWithLibpng(picture);
        ASSERT_FALSE(reference.empty());
        EXPECT_EQ(EncodePngBytes(picture), reference);
    }
}

TEST(PngWriter, PassesOnAFailedWrite) {
    const TBitmap picture = NoisyPicture(300, 250, 5);
    const std::size_t size = EncodePngBytes(picture).size();
    for (std::size_t limit :
         {std::size_t{0}, std::size_t{8}, std::size_t{40}, std::size_t{70000}, size - 12, size - 1}) {
        FailingSink sink(limit);
        try {
            EncodePng(picture, sink);
            ADD_FAILURE() << "no error for limit " << limit;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), "Stream write error");
        }
    }
}

Bytes EncodeInBlocks(const TBitmap& Picture, int Level, int Threads, const RowProgress& Progress = {},
                     DeflateMatches Matches = DeflateMatches::Any) {
    MemorySink sink;
    EncodePngInBlocks(Picture, sink, Level, Matches, Threads, Progress);
    return sink.Written;
}

// The clipboard's PNG: the saved file's chunks and rows in one zlib stream
// (its Adler-32 checked by the inflate), whatever the level, the number of
// blocks (one row each for a picture wider than a block) and threads; the
// threads change no byte.
TEST(PngWriter, BlocksDeflatedApartMakeOneStreamOfTheSameRows) {
    struct Case {
        TBitmap Picture;
        int Level;
        DeflateMatches Matches;
    };
    const Case cases[] = {
        {NoisyPicture(1, 1, 2), 1, DeflateMatches::Any},           {NoisyPicture(7, 3, 3), 6, DeflateMatches::Any},
        {NoisyPicture(2000, 700, 4), 1, DeflateMatches::RunsOnly}, {SmoothPicture(3000, 400), 2, DeflateMatches::Any},
        {SmoothPicture(3000, 400), 1, DeflateMatches::RunsOnly},   {NoisyPicture(400000, 3, 5), 9, DeflateMatches::Any},
    };
    const std::uint8_t flags[10] = {0, 0x01, 0x5E, 0x5E, 0x5E, 0x5E, 0x9C, 0xDA, 0xDA, 0xDA};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Picture.Width()) + "x" + std::to_string(c.Picture.Height()) + " level " +
                     std::to_string(c.Level));
        const Bytes png = EncodeInBlocks(c.Picture, c.Level, 4, {}, c.Matches);
        EXPECT_EQ(png, EncodeInBlocks(c.Picture, c.Level, 1, {}, c.Matches));
        const std::vector<Chunk> chunks = ParseChunks(png);
        ASSERT_GE(chunks.size(), 3u);
        const std::vector<Chunk> saved = ParseChunks(EncodePngBytes(c.Picture));
        EXPECT_EQ(chunks.front().Type, "IHDR");
        EXPECT_EQ(chunks.front().Data, saved.front().Data);
        EXPECT_EQ(chunks.back().Type, "IEND");
        const Bytes stream = ImageData(chunks);
        ASSERT_GE(stream.size(), 2u);
        EXPECT_EQ(stream[0], 0x78);
        EXPECT_EQ(stream[1], flags[c.Level]);
        const Bytes rows = SubFilteredRows(c.Picture);
        EXPECT_EQ(Inflate(stream, rows.size()), rows);
    }
}

// Rows are told block by block, in order, up to the last; what the progress
// or the sink throws comes out of the encoder.
TEST(PngWriter, BlocksTellTheirRowsAndPassOnWhatIsThrown) {
    const TBitmap picture = NoisyPicture(2000, 700, 6);
    std::vector<int> told;
    EncodeInBlocks(picture, 1, 3, [&](int Rows) { told.push_back(Rows); });
    ASSERT_GE(told.size(), 3u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 700);
    EXPECT_THROW(EncodeInBlocks(picture, 1, 3, [](int) { throw std::runtime_error("stopped"); }), std::runtime_error);
    FailingSink sink(70000);
    EXPECT_THROW(EncodePngInBlocks(picture, sink, 1, DeflateMatches::Any, 3), FileError);
}

} // namespace
