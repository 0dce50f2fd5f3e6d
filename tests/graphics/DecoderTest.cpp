// The JPEG decoder, and what every decoder shares: the window's load path,
// files that cannot be opened, targets left alone on errors.

#include "tests/graphics/DecoderFixtures.h"

#include "graphics/JpegCodec.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>

namespace fs = std::filesystem;

namespace {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quilto-decoders-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        std::string file = (path / name).string();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    fs::path path;
};

// A picture with smooth areas, edges and colours, samples per pixel as asked.
Bytes TestSamples(int width, int height, int components) {
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(
                    static_cast<std::uint8_t>((x * 7 + y * 3 + c * 80 + ((x / 5 + y / 4) % 2) * 90) & 255));
    return samples;
}

// The P5 or P6 file that djpeg writes, as 0x00RRGGBB pixels, or nothing
// when djpeg is not installed.
std::vector<std::uint32_t> DecodeWithDjpeg(const std::string& jpegPath, const TempFolder& folder, int& w, int& h) {
    std::string ppm = (folder.path / "reference.pnm").string();
    std::string command = "djpeg -ppm -outfile '" + ppm + "' '" + jpegPath + "' 2>/dev/null";
    if (std::system("command -v djpeg >/dev/null 2>&1") != 0 || std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    in.get();
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int channels = magic == "P6" ? 3 : 1;
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + channels <= data.size(); i += channels) {
        const std::uint8_t r = data[i], g = data[i + channels / 2], b = data[i + channels - 1];
        pixels.push_back(std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
    }
    return pixels;
}

void PatchSize(Bytes& jpeg, std::uint8_t sofMarker, int width, int height) {
    std::size_t at = Find(jpeg, {0xFF, sofMarker});
    ASSERT_NE(at, std::string::npos);
    jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[at + 6] = static_cast<std::uint8_t>(height);
    jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[at + 8] = static_cast<std::uint8_t>(width);
}

Bytes SmallPng() {
    PngLayout layout{2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 4, 5, 6}}, {}, {}};
    return MakePng(layout);
}

} // namespace

TEST(JpegDecoder, MatchesTheLibrarysOwnDecoderPixelForPixel) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
        int quality;
    };
    const Case cases[] = {
        {"baseline colour", 3, false, 75}, {"progressive colour", 3, true, 90}, {"gray", 1, false, 80}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes jpeg = MakeJpeg({37, 23, c.components, TestSamples(37, 23, c.components), c.progressive, c.quality});
        int w = 0, h = 0;
        std::vector<std::uint32_t> reference = DecodeWithDjpeg(folder.Write("test.jpg", jpeg), folder, w, h);
        if (reference.empty())
            GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
        TBitmap picture = Decode(PictureKind::Jpeg, jpeg);
        ASSERT_EQ(picture.Width(), 37);
        ASSERT_EQ(picture.Height(), 23);
        ASSERT_EQ(reference.size(), 37u * 23u);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(Pixel(picture, x, y), reference[static_cast<std::size_t>(y) * 37 + x]) << x << "," << y;
    }
}

TEST(JpegDecoder, GrayFileGivesGrayPixelsCloseToTheSamples) {
    Bytes samples = TestSamples(20, 12, 1);
    TBitmap picture = Decode(PictureKind::Jpeg, MakeJpeg({20, 12, 1, samples, false, 100}));
    ASSERT_EQ(picture.Width(), 20);
    ASSERT_EQ(picture.Height(), 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint32_t p = Pixel(picture, x, y);
            std::uint8_t gray = p & 255;
            EXPECT_EQ(p, 0x010101u * gray);
            EXPECT_NEAR(gray, samples[static_cast<std::size_t>(y) * 20 + x], 4);
        }
}

TEST(JpegDecoder, FileCutShortDecodesAtFullSizeWithTheRowsItHas) {
    Bytes jpeg = MakeJpeg({64, 64, 3, TestSamples(64, 64, 3), false, 90});
    TBitmap whole = Decode(PictureKind::Jpeg, jpeg);
    const std::size_t scanStart = Find(jpeg, {0xFF, 0xDA}) + 14;
    struct Case {
        std::size_t keep;
        bool hasFirstRow;
    };
    for (Case c : {Case{jpeg.size() * 6 / 10, true}, Case{jpeg.size() - 2, true}, Case{scanStart, false}}) {
        SCOPED_TRACE(c.keep);
        Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(c.keep));
        TBitmap picture = Decode(PictureKind::Jpeg, cut);
        ASSERT_EQ(picture.Width(), 64);
        ASSERT_EQ(picture.Height(), 64);
        for (int x = 0; c.hasFirstRow && x < 64; ++x)
            EXPECT_EQ(Pixel(picture, x, 0), Pixel(whole, x, 0));
    }
}

TEST(JpegDecoder, AdobeCmykBecomesRgb) {
    // Stored inverted, as Adobe writes CMYK: 255 - C, 255 - M, 255 - Y, 255 - K.
    Bytes samples;
    for (int i = 0; i < 16 * 16; ++i)
        samples.insert(samples.end(), {200, 100, 255, 128});
    TBitmap picture = Decode(PictureKind::Jpeg, MakeJpeg({16, 16, 4, samples, false, 100}));
    ASSERT_EQ(picture.Width(), 16);
    std::uint32_t p = Pixel(picture, 7, 7);
    EXPECT_NEAR((p >> 16) & 255, 200 * 128 / 255, 3); // NOLINT(bugprone-integer-division): a whole level, within 3
    EXPECT_NEAR((p >> 8) & 255, 100 * 128 / 255, 3);  // NOLINT(bugprone-integer-division): a whole level, within 3
    EXPECT_NEAR(p & 255, 128, 3);
    EXPECT_EQ(p >> 24, 0u);
}

TEST(JpegDecoder, RejectsWithLibjpegsMessageCode) {
    Bytes huge = MakeJpeg({8, 8, 3, TestSamples(8, 8, 3)});
    PatchSize(huge, 0xC0, 65000, 65000);
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    const Case cases[] = {
        {"no bytes", {}, "JPEG error #42"},
        {"a PNG file", SmallPng(), "JPEG error #53"},
        {"no picture", {0xFF, 0xD8, 0xFF}, "JPEG error #51"},
        {"more than 2^28 pixels", huge, "The picture is too large: 65000 x 65000 pixels (at most 268435456)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeError(PictureKind::Jpeg, c.file), c.message) << c.name;
}

TEST(JpegDecoder, RefusesAProgressiveFileOfTooManyScansWhenHandingOver) {
    Bytes jpeg = MakeJpeg({16, 16, 3, TestSamples(16, 16, 3), true});
    // Repeat the last scan (its SOS up to EOI) until the file has far too many.
    std::size_t lastScan = 0;
    for (std::size_t at = Find(jpeg, {0xFF, 0xDA}); at != std::string::npos; at = Find(jpeg, {0xFF, 0xDA}, at + 2))
        lastScan = at;
    Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(lastScan), jpeg.end() - 2);
    Bytes hostile(jpeg.begin(), jpeg.end() - 2);
    for (int i = 0; i < TJPEGImage::MaxScans(std::int64_t{16} * 16); ++i)
        hostile.insert(hostile.end(), scan.begin(), scan.end());
    hostile.insert(hostile.end(), {0xFF, 0xD9});

    TJPEGImage decoder;
    decoder.LoadFromMemory(hostile);
    // The load reads the header only: the size is known, the scans not yet counted.
    EXPECT_EQ(decoder.Width(), 16);
    EXPECT_EQ(decoder.Height(), 16);
    TBitmap target(3, 1);
    target.ScanLine(0)[5] = 9;
    TBitmap before = target;
    try {
        decoder.AssignTo(target);
        FAIL() << "no error";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "The JPEG file has too many scans (more than 1000)");
    }
    EXPECT_TRUE(target.SharesPixelsWithForTests(before));
    EXPECT_EQ(target.Width(), 3);
}

TEST(JpegDecoder, ScanLimitShrinksForHugePictures) {
    EXPECT_EQ(TJPEGImage::MaxScans(std::int64_t{640} * 480), 1000);
    EXPECT_EQ(TJPEGImage::MaxScans(std::int64_t{1} << 26), 256);
    EXPECT_EQ(TJPEGImage::MaxScans(TBitmap::MaxPixels), 64);
}

TEST(Decoders, FileThatCannotBeOpenedNamesItsFullPathAndTheReason) {
    TempFolder folder;
    const std::string missing = (folder.path / "missing.png").string();
    for (PictureKind kind : {PictureKind::Jpeg, PictureKind::Png, PictureKind::Gif}) {
        auto decoder = CreateDecoder(kind);
        try {
            decoder->LoadFromFile(missing);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
        }
    }
}

TEST(Decoders, DamagedFileLeavesTheWindowsPictureAsItWas) {
    Bytes png = SmallPng();
    png[20] ^= 1; // inside IHDR: its CRC no longer matches
    Bytes gif = MakeGif({4, 4, Bytes(6, 0), {{0, 0, 4, 4, false, {}, Bytes(16, 1)}}});
    gif.resize(gif.size() - 6);
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {{"photo.jpg", SmallPng(), "JPEG error #53"},
                          {"cut.gif", gif, "GIF error: the file ends too early"},
                          {"crc.png", png, "PNG error: IHDR: CRC error"},
                          {"empty.jpeg", {}, "JPEG error #42"}};
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap picture(2, 2);
        picture.ScanLine(1)[0] = 42;
        TBitmap before = picture;
        try {
            LoadPictureFile(folder.Write(c.name, c.file), picture);
            ADD_FAILURE() << "no error";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(picture.SharesPixelsWithForTests(before));
        EXPECT_EQ(picture.Width(), 2);
        EXPECT_EQ(picture.Height(), 2);
    }
}
