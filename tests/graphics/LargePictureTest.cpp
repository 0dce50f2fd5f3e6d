// Valid pictures near the pixel cap, which is the only size limit they may
// meet. Each file is generated into a temporary folder as it is written:
// JPEG files from their coefficients (DC only, so libjpeg does no DCT work
// while writing), PNG rows one at a time through zlib.

#include "tests/graphics/DecoderFixtures.h"

#include "graphics/PictureFormats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

class LargePictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quilto-large-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }
    fs::path Dir;
};

struct FileCloser {
    void operator()(FILE* F) const { std::fclose(F); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The gray level of block (bx, by): every pixel of the block decodes to it.
int BlockLevel(int Bx, int By) {
    return (Bx * 7 + By * 3) % 256;
}

// Writes a progressive JPEG of width x height with 1 (gray) or 3 (YCbCr)
// components, each sampled 1 x 1, quantisation 1: the luminance of block
// (bx, by) is BlockLevel(bx, by), chrominance neutral, so the picture is
// gray. libjpeg's errors end the test program, as in any cjpeg run.
// The compressor's parameters for such a file.
void SetBlockJpegParameters(jpeg_compress_struct& C, int Width, int Height, int Components) {
    C.image_width = static_cast<JDIMENSION>(Width);
    C.image_height = static_cast<JDIMENSION>(Height);
    C.input_components = Components;
    C.in_color_space = Components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_set_colorspace(&C, Components == 1 ? JCS_GRAYSCALE : JCS_YCbCr);
    jpeg_set_quality(&C, 100, TRUE);
    for (int ci = 0; ci < Components; ++ci)
        C.comp_info[ci].h_samp_factor = C.comp_info[ci].v_samp_factor = 1;
    jpeg_simple_progression(&C);
}

void WriteBlockJpeg(const std::string& Path, int Width, int Height, int Components) {
    File out(std::fopen(Path.c_str(), "wb"));
    ASSERT_TRUE(out);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out.get());
    SetBlockJpegParameters(c, Width, Height, Components);
    const JDIMENSION blocksWide = (c.image_width + 7) / 8, blocksHigh = (c.image_height + 7) / 8;
    jvirt_barray_ptr arrays[3]{};
    for (int ci = 0; ci < Components; ++ci)
        arrays[ci] = c.mem->request_virt_barray(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE, blocksWide,
                                                blocksHigh, 1);
    jpeg_write_coefficients(&c, arrays);
    for (JDIMENSION by = 0; by < blocksHigh; ++by) {
        JBLOCKARRAY row = c.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&c), arrays[0], by, 1, TRUE);
        for (JDIMENSION bx = 0; bx < blocksWide; ++bx)
            row[0][bx][0] = static_cast<JCOEF>(8 * (BlockLevel(static_cast<int>(bx), static_cast<int>(by)) - 128));
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
}

void ExpectBlockLevels(const TBitmap& Picture) {
    const int w = Picture.Width(), h = Picture.Height();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w / 2 + 3, h / 3}, std::pair{0, h - 1},
                        std::pair{w - 1, h - 1}}) {
        const std::uint32_t level = static_cast<std::uint32_t>(BlockLevel(x / 8, y / 8));
        EXPECT_EQ(Pixel(Picture, x, y), level << 16 | level << 8 | level) << x << "," << y;
    }
}

void PutBig32(Bytes& Out, std::uint32_t V) {
    for (int shift = 24; shift >= 0; shift -= 8)
        Out.push_back(static_cast<std::uint8_t>(V >> shift));
}

void WriteChunk(FILE* Out, const char* Type, const Bytes& Data) {
    Bytes chunk;
    PutBig32(chunk, static_cast<std::uint32_t>(Data.size()));
    chunk.insert(chunk.end(), Type, Type + 4);
    chunk.insert(chunk.end(), Data.begin(), Data.end());
    PutBig32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(Data.size() + 4))));
    std::fwrite(chunk.data(), 1, chunk.size(), Out);
}

// Deflates input through z into IDAT chunks, one per block of packed; the
// last call finishes the stream.
void DeflateToChunks(z_stream& Z, const Bytes& Input, bool Last, Bytes& Packed, FILE* Out) {
    Z.next_in = const_cast<Bytef*>(Input.data());
    Z.avail_in = static_cast<uInt>(Input.size());
    int status = Z_OK;
    do {
        Z.next_out = Packed.data();
        Z.avail_out = static_cast<uInt>(Packed.size());
        status = deflate(&Z, Last ? Z_FINISH : Z_NO_FLUSH);
        const std::size_t n = Packed.size() - Z.avail_out;
        if (n > 0)
            WriteChunk(Out, "IDAT", Bytes(Packed.begin(), Packed.begin() + static_cast<std::ptrdiff_t>(n)));
    } while (Z.avail_in > 0 || (Last && status != Z_STREAM_END));
}

// Writes an 8-bit RGB PNG whose row y comes from row(y, bytes), one IDAT
// chunk per block of compressed data.
void WriteRowPng(const std::string& Path, std::uint32_t Width, std::uint32_t Height,
                 const std::function<void(std::uint32_t, Bytes&)>& Row) {
    File out(std::fopen(Path.c_str(), "wb"));
    ASSERT_TRUE(out);
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, out.get());
    Bytes ihdr;
    PutBig32(ihdr, Width);
    PutBig32(ihdr, Height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    WriteChunk(out.get(), "IHDR", ihdr);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    Bytes raw(1 + std::size_t{Width} * 3), packed(1 << 16);
    for (std::uint32_t y = 0; y <= Height; ++y) {
        const bool last = y == Height;
        if (!last) {
            raw[0] = 0;
            Row(y, raw);
        }
        DeflateToChunks(z, last ? Bytes() : raw, last, packed, out.get());
    }
    deflateEnd(&z);
    WriteChunk(out.get(), "IEND", {});
}

} // namespace

TEST_F(LargePictureTest, AProgressive444JpegOf90MegapixelsDecodes) {
    const std::string path = (Dir / "large.jpg").string();
    WriteBlockJpeg(path, 9500, 9500, 3);
    TBitmap picture;
    ASSERT_NO_THROW(LoadPictureFile(path, picture));
    ASSERT_EQ(picture.Width(), 9500);
    ASSERT_EQ(picture.Height(), 9500);
    ExpectBlockLevels(picture);
}

TEST_F(LargePictureTest, AProgressiveGrayJpegOfTheWholeCapDecodes) {
    const std::string path = (Dir / "gray.jpg").string();
    WriteBlockJpeg(path, 16384, 16384, 1);
    TBitmap picture;
    ASSERT_NO_THROW(LoadPictureFile(path, picture));
    ASSERT_EQ(picture.Width(), 16384);
    ASSERT_EQ(picture.Height(), 16384);
    ExpectBlockLevels(picture);
}

TEST_F(LargePictureTest, APngWithASideOfMoreThan16MillionPixelsDecodes) {
    const std::uint32_t height = (1u << 24) + 1;
    const std::string path = (Dir / "tall.png").string();
    auto row = [](std::uint32_t Y, Bytes& Content) {
        for (std::size_t i = 1; i < Content.size(); ++i)
            Content[i] = static_cast<std::uint8_t>(Y >> (8 * (i % 3)));
    };
    WriteRowPng(path, 2, height, row);
    TBitmap picture;
    ASSERT_NO_THROW(LoadPictureFile(path, picture));
    ASSERT_EQ(picture.Width(), 2);
    ASSERT_EQ(picture.Height(), static_cast<int>(height));
    for (std::uint32_t y : {0u, 70000u, height - 1}) {
        // Red is byte 1 of the row: y >> 8; green y >> 16; blue y.
        const std::uint32_t expected = (y >> 8 & 255) << 16 | (y >> 16 & 255) << 8 | (y & 255);
        EXPECT_EQ(Pixel(picture, 1, static_cast<int>(y)), expected) << y;
    }
}
