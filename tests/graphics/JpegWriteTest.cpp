/*
 * Encodes pictures as JPEG into a memory sink and compares the result with three references: the
 * marker segments spelled out here, libjpeg's decoder, and the output of the cjpeg program. The
 * segment walk covers the file's structure and its Huffman tables. The decoder gives back the
 * quantisation tables, which reveal the quality that was really used, and the pixels. The cjpeg
 * comparison is the strictest, byte for byte, and is skipped where the program is missing. The
 * last tests check how errors from libjpeg and from the sink reach the caller.
 */
#include "tests/graphics/EncoderTestSupport.h"

#include "graphics/JpegCodec.h"
#include "graphics/PictureError.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

#include <jpeglib.h>

#include <jerror.h>

namespace {

Bytes EncodeJpegBytes(const TBitmap& Picture, int Quality) {
    MemorySink sink;
    EncodeJpeg(Picture, Quality, sink);
    return sink.Written;
}

struct Segment {
    int Marker;
    Bytes Data; // without marker and length
};

// Entropy-coded data from p on: every 0xFF is stuffed, so no marker (restart
// or other) before EOI, which ends the file.
void ExpectScanThenEnd(const Bytes& Jpeg, std::size_t P) {
    // The bound leaves out the last two bytes, which are the end marker and are checked after the
    // loop. It also keeps P + 1 inside the file.
    for (; P + 2 < Jpeg.size(); ++P) {
        if (Jpeg[P] == 0xFF) {
            EXPECT_EQ(Jpeg[P + 1], 0x00) << "marker inside the scan at " << P;
        }
    }
    EXPECT_EQ(Jpeg[Jpeg.size() - 2], 0xFF);
    EXPECT_EQ(Jpeg.back(), 0xD9);
}

// The marker segments up to the start of scan, then SOS and EOI.
std::vector<Segment> ParseSegments(const Bytes& Jpeg) {
    std::vector<Segment> segments;
    // These are EXPECTs because a function that returns a value cannot use ASSERT.
    EXPECT_GE(Jpeg.size(), 4u);
    EXPECT_EQ(Jpeg[0], 0xFF);
    EXPECT_EQ(Jpeg[1], 0xD8);
    std::size_t p = 2;
    while (p + 4 <= Jpeg.size() && Jpeg[p] == 0xFF) {
        int marker = Jpeg[p + 1];
        // The length counts its own two bytes but not the marker's two. The JFIF segment has
        // length 16, so it carries 14 bytes of data and the next marker is 2 + 16 bytes further
        // on.
        std::size_t length = std::size_t{Jpeg[p + 2]} << 8 | Jpeg[p + 3];
        segments.push_back({marker, Bytes(Jpeg.data() + p + 4, Jpeg.data() + p + 2 + length)});
        p += 2 + length;
        // Compressed data follows the scan header without any length, so the walk by segments has
        // to end here.
        if (marker == 0xDA)
            break;
    }
    ExpectScanThenEnd(Jpeg, p);
    return segments;
}

TEST(JpegWriter, WritesBaselineJfifWithStandardTables) {
    // Neither side is a multiple of 16, the block size with 2x2 sampling, so the frame header must
    // give the true size and not the padded one. Both are below 256, which makes their high bytes
    // 0 in the check below.
    const int width = 45, height = 21;
    Bytes jpeg = EncodeJpegBytes(NoisyPicture(width, height), 80);
    std::vector<Segment> segments = ParseSegments(jpeg);
    ASSERT_FALSE(segments.empty());

    // JFIF 1.01, density unit 0, densities 1 and 1, no thumbnail.
    EXPECT_EQ(segments[0].Marker, 0xE0);
    EXPECT_EQ(segments[0].Data, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));

    std::map<int, int> counts;
    for (const Segment& s : segments)
        ++counts[s.Marker];
    // Only APP0, DQT, SOF0, DHT and SOS: no progressive or extended frame,
    // no restart interval, no comment, no other application segment.
    EXPECT_EQ(counts, (std::map<int, int>{{0xE0, 1}, {0xDB, 2}, {0xC0, 1}, {0xC4, 4}, {0xDA, 1}}));

    for (const Segment& s : segments) {
        if (s.Marker == 0xC0) {
            // 8-bit samples, H, W, then Y 2x2 on table 0, Cb and Cr 1x1 on table 1.
            EXPECT_EQ(s.Data, (Bytes{8, 0, height, 0, width, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
        } else if (s.Marker == 0xDB) {
            // One byte for precision and table number, then 64 values of one byte each.
            ASSERT_EQ(s.Data.size(), 65u);
            EXPECT_EQ(s.Data[0] >> 4, 0) << "8-bit quantization values";
        } else if (s.Marker == 0xDA) {
            // Three components, Y on Huffman tables 0 and the two chroma ones on tables 1.
            // Coefficients 0 to 63 with no successive approximation mean that a single scan
            // carries everything.
            EXPECT_EQ(s.Data, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
        }
    }
}

// The code-length counts of the four Huffman tables of Annex K, and the
// values of the two DC tables.
TEST(JpegWriter, UsesTheAnnexKHuffmanTables) {
    // The key is the first byte of a table segment: the high half is 0 for DC and 1 for AC, the
    // low half is the table number. The 16 counts say how many codes have 1 to 16 bits. They add
    // up to 12 for each DC table and 162 for each AC table, the numbers of values expected below.
    const std::map<int, Bytes> bits = {
        {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}},
        {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
    };
    const Bytes dcValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::map<int, Bytes> found;
    for (const Segment& s : ParseSegments(EncodeJpegBytes(NoisyPicture(16, 16), 75))) {
        if (s.Marker != 0xC4)
            continue;
        ASSERT_GE(s.Data.size(), 17u);
        Bytes counts(s.Data.begin() + 1, s.Data.begin() + 17);
        found[s.Data[0]] = counts;
        if ((s.Data[0] >> 4) == 0)
            EXPECT_EQ(Bytes(s.Data.begin() + 17, s.Data.end()), dcValues);
        else
            EXPECT_EQ(s.Data.size(), 17u + 162u);
    }
    // Comparing the whole maps also fails if a table is missing or an extra one is present.
    EXPECT_EQ(found, bits);
}

struct DecodedJpeg {
    int Width = 0, Height = 0, Components = 0;
    // Starts as true, the value the test rejects, so a field that was never filled in is noticed.
    bool Progressive = true;
    std::array<std::array<unsigned, 64>, 2> Quant{};
    Bytes Rgb;
};

DecodedJpeg DecodeWithLibjpeg(const Bytes& Jpeg) {
    DecodedJpeg out;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    // With the standard error manager a fatal libjpeg error ends the test program, so no error
    // path is needed below.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from this memory, so Jpeg must stay alive until the decoder is
    // destroyed.
    jpeg_mem_src(&cinfo, Jpeg.data(), Jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // The tables are available once the header has been read. The file has to define both table 0
    // and table 1, since the pointer of an undefined table is null.
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            out.Quant[t][i] = cinfo.quant_tbl_ptrs[t]->quantval[i]; // natural order
    out.Progressive = cinfo.progressive_mode;
    out.Components = cinfo.num_components;
    // jpeg_read_header picks a default output colour space, so this has to come after it, and
    // before jpeg_start_decompress, which acts on it.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.Width = static_cast<int>(cinfo.output_width);
    out.Height = static_cast<int>(cinfo.output_height);
    out.Rgb.resize(static_cast<std::size_t>(out.Width) * out.Height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, which therefore serves both as the loop
        // counter and as the row to write to.
        JSAMPROW row = out.Rgb.data() + std::size_t{cinfo.output_scanline} * out.Width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Annex K tables in natural order, scaled as the IJG rule does, baseline-clamped.
std::array<unsigned, 64> ScaledTable(int Table, int Quality) {
    static const unsigned luminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const unsigned chrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // Quality 80 gives a scale of 40, so the luminance entry 16 becomes (16 * 40 + 50) / 100 = 6.
    // Quality 1 gives 5000 and 16 becomes 800, clamped to 255. Quality 100 gives 0 and every entry
    // is raised to 1. Quality must already be within 1 to 100, as 0 would divide by zero.
    const unsigned scale = Quality < 50 ? 5000u / Quality : 200u - 2u * Quality;
    std::array<unsigned, 64> out{};
    for (int i = 0; i < 64; ++i) {
        unsigned v = ((Table == 0 ? luminance[i] : chrominance[i]) * scale + 50) / 100;
        out[i] = v < 1 ? 1 : v > 255 ? 255 : v;
    }
    return out;
}

TEST(JpegWriter, QualityIsTheLowByteClampedToOneToHundred) {
    // Each pair is the setting and the quality it must act as. 300 is 256 + 44 and leaves 44; 256
    // leaves 0, which is raised to 1; -1 has the low byte 255, which is lowered to 100.
    const std::pair<int, int> cases[] = {{80, 80},   {0, 1},     {1, 1},   {50, 50},  {100, 100},
                                         {101, 100}, {255, 100}, {256, 1}, {300, 44}, {-1, 100}};
    const TBitmap picture = SmoothPicture(16, 16);
    for (auto [setting, effective] : cases) {
        DecodedJpeg decoded = DecodeWithLibjpeg(EncodeJpegBytes(picture, setting));
        EXPECT_EQ(decoded.Quant[0], ScaledTable(0, effective)) << "JpegQuality " << setting;
        EXPECT_EQ(decoded.Quant[1], ScaledTable(1, effective)) << "JpegQuality " << setting;
    }
}

TEST(JpegWriter, KeepsTheColoursInRgbOrder) {
    const TBitmap picture = SmoothPicture(64, 48);
    // At quality 100 every quantisation step is 1, so little is lost beyond rounding and the
    // chroma sampling, which a smooth picture suffers least from. Red and blue in the wrong order
    // would go far past the tolerance of 6.
    DecodedJpeg decoded = DecodeWithLibjpeg(EncodeJpegBytes(picture, 100));
    ASSERT_EQ(decoded.Width, 64);
    ASSERT_EQ(decoded.Height, 48);
    EXPECT_EQ(decoded.Components, 3);
    EXPECT_FALSE(decoded.Progressive);
    // long, because std::labs returns it and the braced list given to std::max needs a single
    // type.
    long worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* got = &decoded.Rgb[(static_cast<std::size_t>(y) * 64 + x) * 3];
            Rgb want = GetPixel(picture, x, y);
            worst =
                std::max({worst, std::labs(got[0] - want.R), std::labs(got[1] - want.G), std::labs(got[2] - want.B)});
        }
    EXPECT_LE(worst, 6);
}

bool HaveCjpeg() {
    // The shell returns 0 if it finds the command; its output is thrown away.
    return std::system("command -v cjpeg >/dev/null 2>&1") == 0;
}

// cjpeg of the same libjpeg, given the pixels as a PPM file, is the reference:
// its defaults write the same JFIF header (1.01, unit 0, density 1:1) and no comment.
TEST(JpegWriter, MatchesCjpegByteForByte) {
    if (!HaveCjpeg())
        GTEST_SKIP() << "cjpeg is not installed";
    // Again no multiple of 16, so the way the encoder fills up the edge blocks is compared too.
    const TBitmap picture = NoisyPicture(37, 29, 7);
    // A writable array, since mkdtemp replaces the X's in place with the name it has chosen.
    char folder[] = "/tmp/quilto-jpeg-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string ppm = std::string(folder) + "/in.ppm", jpg = std::string(folder) + "/out.jpg";
    {
        // The stream lives in its own block so that it is flushed and closed before cjpeg reads
        // the file.
        std::ofstream file(ppm, std::ios::binary);
        file << "P6\n" << picture.Width() << ' ' << picture.Height() << "\n255\n";
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                Rgb c = GetPixel(picture, x, y);
                file.put(static_cast<char>(c.R)).put(static_cast<char>(c.G)).put(static_cast<char>(c.B));
            }
    }
    for (int quality : {1, 10, 44, 80, 95, 100}) {
        // The options have to match the encoder's settings: another DCT method rounds differently
        // and would change bytes. -baseline keeps table entries within 255, which matters at low
        // qualities such as 1.
        std::string command = "cjpeg -dct float -baseline -quality " + std::to_string(quality);
        command.append(" -outfile ").append(jpg).append(" ").append(ppm);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(jpg, std::ios::binary);
        Bytes reference((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(EncodeJpegBytes(picture, quality), reference) << "quality " << quality;
    }
    // rmdir removes only an empty folder, so both files go first.
    std::remove(ppm.c_str());
    std::remove(jpg.c_str());
    rmdir(folder);
}

TEST(JpegWriter, ReportsLibjpegErrorsByNumber) {
    MemorySink sink;
    try {
        // One pixel wider than libjpeg accepts. The expected text carries libjpeg's own message
        // number, taken from jerror.h so that it follows the library in use.
        EncodeJpeg(TBitmap(JPEG_MAX_DIMENSION + 1, 1), 80, sink);
        FAIL() << "no error";
    } catch (const PictureError& e) {
        EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG));
    }
}

// The sink's error comes out unchanged, whether the first buffer, a later
// one or the final flush fails.
TEST(JpegWriter, PassesOnAFailedWrite) {
    // The small file's tables alone take 570 bytes, so a limit of 100 falls inside it.
    const TBitmap small = NoisyPicture(8, 8), large = NoisyPicture(400, 300);
    const std::size_t largeSize = EncodeJpegBytes(large, 100).size();
    // Keeps the limit of 65536 well inside the large file, with more output still to come after
    // it.
    ASSERT_GT(largeSize, 2u * 65536u);
    const std::pair<const TBitmap*, std::size_t> cases[] = {
        {&small, 0}, {&small, 100}, {&large, 0}, {&large, 65536}, {&large, largeSize - 1}};
    for (auto [picture, limit] : cases) {
        FailingSink sink(limit);
        try {
            EncodeJpeg(*picture, 100, sink);
            // Does not leave the test, so the remaining limits are still tried.
            ADD_FAILURE() << "no error for limit " << limit;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), "Stream write error");
        }
    }
}

} // namespace
