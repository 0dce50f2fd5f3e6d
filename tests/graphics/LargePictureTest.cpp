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
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The gray level of block (bx, by): every pixel of the block decodes to it.
int BlockLevel(int bx, int by) {
    return (bx * 7 + by * 3) % 256;
}

// Writes a progressive JPEG of width x height with 1 (gray) or 3 (YCbCr)
// components, each sampled 1 x 1, quantisation 1: the luminance of block
// (bx, by) is BlockLevel(bx, by), chrominance neutral, so the picture is
// gray. libjpeg's errors end the test program, as in any cjpeg run.
// The compressor's parameters for such a file.
void SetBlockJpegParameters(jpeg_compress_struct& c, int width, int height, int components) {
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, components == 1 ? JCS_GRAYSCALE : JCS_YCbCr);
    jpeg_set_quality(&c, 100, TRUE);
    for (int ci = 0; ci < components; ++ci)
        c.comp_info[ci].h_samp_factor = c.comp_info[ci].v_samp_factor = 1;
    jpeg_simple_progression(&c);
}

void WriteBlockJpeg(const std::string& path, int width, int height, int components) {
    File out(std::fopen(path.c_str(), "wb"));
    ASSERT_TRUE(out);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out.get());
    SetBlockJpegParameters(c, width, height, components);
    const JDIMENSION blocksWide = (c.image_width + 7) / 8, blocksHigh = (c.image_height + 7) / 8;
    jvirt_barray_ptr arrays[3]{};
    for (int ci = 0; ci < components; ++ci)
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

void ExpectBlockLevels(const TBitmap& picture) {
    const int w = picture.Width(), h = picture.Height();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w / 2 + 3, h / 3}, std::pair{0, h - 1},
                        std::pair{w - 1, h - 1}}) {
        const std::uint32_t level = static_cast<std::uint32_t>(BlockLevel(x / 8, y / 8));
        EXPECT_EQ(Pixel(picture, x, y), level << 16 | level << 8 | level) << x << "," << y;
    }
}

void PutBig32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void WriteChunk(FILE* out, const char* type, const Bytes& data) {
    Bytes chunk;
    PutBig32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    PutBig32(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(data.size() + 4))));
    std::fwrite(chunk.data(), 1, chunk.size(), out);
}

// Deflates input through z into IDAT chunks, one per block of packed; the
// last call finishes the stream.
void DeflateToChunks(z_stream& z, const Bytes& input, bool last, Bytes& packed, FILE* out) {
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    int status = Z_OK;
    do {
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        const std::size_t n = packed.size() - z.avail_out;
        if (n > 0)
            WriteChunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n)));
    } while (z.avail_in > 0 || (last && status != Z_STREAM_END));
}

// Writes an 8-bit RGB PNG whose row y comes from row(y, bytes), one IDAT
// chunk per block of compressed data.
void WriteRowPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                 const std::function<void(std::uint32_t, Bytes&)>& row) {
    File out(std::fopen(path.c_str(), "wb"));
    ASSERT_TRUE(out);
    std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, out.get());
    Bytes ihdr;
    PutBig32(ihdr, width);
    PutBig32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    WriteChunk(out.get(), "IHDR", ihdr);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    Bytes raw(1 + std::size_t{width} * 3), packed(1 << 16);
    for (std::uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        if (!last) {
            raw[0] = 0;
            row(y, raw);
        }
        DeflateToChunks(z, last ? Bytes() : raw, last, packed, out.get());
    }
    deflateEnd(&z);
    WriteChunk(out.get(), "IEND", {});
}

} // namespace

TEST_F(LargePictureTest, AProgressive444JpegOf90MegapixelsDecodes) {
    const std::string path = (dir / "large.jpg").string();
    WriteBlockJpeg(path, 9500, 9500, 3);
    TBitmap picture;
    ASSERT_NO_THROW(LoadPictureFile(path, picture));
    ASSERT_EQ(picture.Width(), 9500);
    ASSERT_EQ(picture.Height(), 9500);
    ExpectBlockLevels(picture);
}

TEST_F(LargePictureTest, AProgressiveGrayJpegOfTheWholeCapDecodes) {
    const std::string path = (dir / "gray.jpg").string();
    WriteBlockJpeg(path, 16384, 16384, 1);
    TBitmap picture;
    ASSERT_NO_THROW(LoadPictureFile(path, picture));
    ASSERT_EQ(picture.Width(), 16384);
    ASSERT_EQ(picture.Height(), 16384);
    ExpectBlockLevels(picture);
}

TEST_F(LargePictureTest, APngWithASideOfMoreThan16MillionPixelsDecodes) {
    const std::uint32_t height = (1u << 24) + 1;
    const std::string path = (dir / "tall.png").string();
    auto row = [](std::uint32_t y, Bytes& bytes) {
        for (std::size_t i = 1; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(y >> (8 * (i % 3)));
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
