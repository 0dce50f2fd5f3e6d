#include "tests/graphics/TestStream.h"

#include "graphics/BmpCodec.h"
#include "graphics/PictureError.h"
#include "graphics/TBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& B, std::size_t At, std::uint32_t V) {
    B[At] = static_cast<std::uint8_t>(V);
    B[At + 1] = static_cast<std::uint8_t>(V >> 8);
}

void Put32(Bytes& B, std::size_t At, std::uint32_t V) {
    Put16(B, At, V);
    Put16(B, At + 2, V >> 16);
}

std::uint32_t Get32(const std::uint8_t* P) {
    return P[0] | P[1] << 8 | P[2] << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}

// What a test bitmap file holds; MakeBmp lays it out.
struct BmpLayout {
    std::uint32_t HeaderSize = 40; // 12, 40, 56, 108, 124
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint32_t Bits = 24;
    std::uint32_t Compression = 0;
    std::vector<std::uint32_t> Masks{};   // red, green, blue (and alpha in a V5 header)
    std::vector<std::uint32_t> Colours{}; // 0x00RRGGBB each
    std::uint32_t ColoursUsed = 0;
    Bytes Pixels{}; // exactly as stored, padding included
};

Bytes MakeBmp(const BmpLayout& S) {
    const bool core = S.HeaderSize == 12;
    const bool masksAfter = !S.Masks.empty() && S.HeaderSize < 52;
    const std::size_t entry = core ? 3 : 4;
    const std::size_t offset = 14 + S.HeaderSize + (masksAfter ? 12 : 0) + entry * S.Colours.size();
    Bytes b(offset);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(offset + S.Pixels.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, S.HeaderSize);
    if (core) {
        Put16(b, 18, static_cast<std::uint32_t>(S.Width));
        Put16(b, 20, static_cast<std::uint32_t>(S.Height));
        Put16(b, 22, 1);
        Put16(b, 24, S.Bits);
    } else {
        Put32(b, 18, static_cast<std::uint32_t>(S.Width));
        Put32(b, 22, static_cast<std::uint32_t>(S.Height));
        Put16(b, 26, 1);
        Put16(b, 28, S.Bits);
        Put32(b, 30, S.Compression);
        Put32(b, 34, static_cast<std::uint32_t>(S.Pixels.size()));
        Put32(b, 46, S.ColoursUsed);
    }
    const std::size_t masksAt = masksAfter ? 14 + S.HeaderSize : 54;
    for (std::size_t i = 0; i < S.Masks.size(); ++i)
        Put32(b, masksAt + 4 * i, S.Masks[i]);
    for (std::size_t i = 0; i < S.Colours.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) // blue, green, red; a fourth byte stays 0
            b[offset - entry * (S.Colours.size() - i) + k] = static_cast<std::uint8_t>(S.Colours[i] >> 8 * k);
    b.insert(b.end(), S.Pixels.begin(), S.Pixels.end());
    return b;
}

// The picture's pixels from the top row down, each read as 0xXXRRGGBB with
// the fourth byte XX in the top bits.
std::vector<std::uint32_t> Pixels(const TBitmap& Picture) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < Picture.Height(); ++y)
        for (int x = 0; x < Picture.Width(); ++x)
            out.push_back(Get32(Picture.PixelAddressForTests(x, y)));
    return out;
}

struct Variant {
    std::string Name;
    BmpLayout Layout;
    std::vector<std::uint32_t> Pixels; // of a picture of the file's width and height
    // ImageMagick reads the file alike: false for a colour table shorter than
    // it claims (ImageMagick reads the claimed entries), for channels that
    // ImageMagick scales by another rule, and for RLE deltas past the right
    // edge (ImageMagick does not keep them in their row).
    bool CrossCheck = true;
    // RLE: the bytes at the end that follow the top row's last pixel (codes
    // that drop pixels or move within the padding, end of line, end of
    // bitmap). A copy of the file that lacks any of them reads alike.
    std::size_t AfterTopRow = 0;
};

std::ostream& operator<<(std::ostream& Os, const Variant& V) {
    return Os << V.Name;
}

const std::vector<std::uint32_t> Table6 = {0x0A0B0C, 0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF};

// Table6 followed by black up to the depth's full table.
std::vector<std::uint32_t> FullTable(std::uint32_t Bits) {
    std::vector<std::uint32_t> table = Table6;
    table.resize(std::size_t{1} << Bits);
    return table;
}

std::vector<Variant> PalettedVariants() {
    const std::uint32_t a = 0x112233, b = 0xA0B0C0;
    std::vector<std::uint32_t> core16;
    for (std::uint32_t i = 0; i < 16; ++i)
        core16.push_back(i * 0x0F0D0B);
    const auto& t = Table6;
    return {
        {"OneBitAcrossTwoBytes",
         {.Width = 10, .Height = 2, .Bits = 1, .Colours = {a, b}, .Pixels = {0x81, 0x80, 0, 0, 0x7E, 0x40, 0, 0}},
         {a, b, b, b, b, b, b, a, a, b, b, a, a, a, a, a, a, b, b, a}},
        {"FourBitWithThreeColoursUsed",
         {.Width = 3,
          .Height = 2,
          .Bits = 4,
          .Colours = {t[0], t[1], t[2]},
          .ColoursUsed = 3,
          .Pixels = {0x21, 0x00, 0, 0, 0x00, 0x20, 0, 0}},
         {t[0], t[0], t[2], t[2], t[1], t[0]}},
        {"EightBitTableShorterThanClaimed",
         {.Width = 2, .Height = 2, .Bits = 8, .Colours = {t[0], t[1], t[2], t[3]}, .Pixels = {3, 0, 0, 0, 1, 2, 0, 0}},
         {t[1], t[2], t[3], t[0]},
         false},
        {"CoreHeaderThreeByteEntries",
         {.HeaderSize = 12,
          .Width = 3,
          .Height = 2,
          .Bits = 4,
          .Colours = core16,
          .Pixels = {0xF1, 0x80, 0, 0, 0x23, 0x40, 0, 0}},
         {core16[2], core16[3], core16[4], core16[15], core16[1], core16[8]}},
    };
}

std::vector<Variant> DirectColourVariants() {
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    const std::vector<std::uint32_t> bottomUp = {0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807};
    const std::vector<std::uint32_t> topDown = {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110};
    const std::vector<std::uint32_t> m565 = {0xF800, 0x07E0, 0x001F};
    const Bytes px565 = {0x01, 0xFC, 0xE0, 0x07};
    const std::vector<std::uint32_t> out565 = {0xFF8208, 0x00FF00};
    return {
        // 5-bit channels: 3 -> 25, 16 -> 132, 31 -> 255; the top bit is not part of the pixel.
        {"Rgb555WithoutMasks",
         {.Width = 2, .Height = 1, .Bits = 16, .Pixels = {0xFF, 0xFF, 0x1F, 0x0E}},
         {0xFFFFFF, 0x1984FF},
         false},
        {"Rgb565MasksAfterInfoHeader",
         {.Width = 2, .Height = 1, .Bits = 16, .Compression = 3, .Masks = m565, .Pixels = px565},
         out565},
        {"Rgb565MasksInV4Header",
         {.HeaderSize = 108, .Width = 2, .Height = 1, .Bits = 16, .Compression = 3, .Masks = m565, .Pixels = px565},
         out565},
        {"TwentyFourBitBottomUp", {.Width = 3, .Height = 2, .Pixels = rgb}, bottomUp},
        {"TwentyFourBitTopDown", {.Width = 3, .Height = -2, .Pixels = rgb}, topDown},
        {"ThirtyTwoBitKeepsFourthBytes",
         {.Width = 2, .Height = 1, .Bits = 32, .Pixels = {1, 2, 3, 0x80, 4, 5, 6, 0xFF}},
         {0x80030201, 0xFF060504}},
        {"ThirtyTwoBitMasksInV5Header",
         {.HeaderSize = 124,
          .Width = 1,
          .Height = 1,
          .Bits = 32,
          .Compression = 3,
          .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
          .Pixels = {0x11, 0x22, 0x33, 0x44}},
         {0x112233}},
        // 10-bit channels: 1023 -> 255, 512 -> 128, 1 -> 0.
        {"ThirtyTwoBitTenBitMasks",
         {.Width = 1,
          .Height = 1,
          .Bits = 32,
          .Compression = 3,
          .Masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
          .Pixels = {0x01, 0x00, 0xF8, 0x3F}},
         {0xFF8000},
         false},
    };
}

std::vector<Variant> RleVariants() {
    const auto& t = Table6;
    const Bytes paddedTo8 = {4, 1, 4, 2, 0, 0, 0, 7, 3, 4, 5, 1, 2, 3, 4, 0, 1, 5, 0, 0, 0, 1};
    return {
        // Rows from the bottom: a run and an early end of line; an odd absolute
        // run with its pad byte, end of line; a delta up a row, a pixel, end.
        {"Rle8RunsDeltaAndGaps",
         {.Width = 4,
          .Height = 3,
          .Bits = 8,
          .Compression = 1,
          .Colours = FullTable(8),
          .Pixels = {3, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 4, 0, 1}},
         {t[0], t[0], t[0], t[4], t[1], t[2], t[3], t[0], t[5], t[5], t[5], t[0]},
         true,
         2},
        // Alternating nibbles, a delta across a gap, end of line at the right
        // edge, then an absolute run of five nibbles padded to four bytes.
        {"Rle4NibblesDeltaAndAbsoluteRun",
         {.Width = 5,
          .Height = 2,
          .Bits = 4,
          .Compression = 2,
          .Colours = FullTable(4),
          .Pixels = {2, 0x12, 0, 2, 2, 0, 1, 0x30, 0, 0, 0, 5, 0x34, 0x51, 0x20, 0, 0, 1}},
         {t[3], t[4], t[5], t[1], t[2], t[1], t[2], t[0], t[0], t[3]},
         true,
         2},
        // Rows encoded to their padded width of 8, as ImageMagick writes them:
        // a run across the right edge, then an absolute run across it and a
        // run wholly in the padding; the pixels past the edge are dropped.
        {"Rle8RowsEncodedToPaddedWidth",
         {.Width = 6, .Height = 2, .Bits = 8, .Compression = 1, .Colours = FullTable(8), .Pixels = paddedTo8},
         {t[3], t[4], t[5], t[1], t[2], t[3], t[1], t[1], t[1], t[1], t[2], t[2]},
         true,
         6},
        // Width 3, padded to 8 nibbles: a run across the edge, a delta on in
        // the padding, end of line; an absolute run across the edge, a delta
        // from the padding to its end, end of line, end of bitmap.
        {"Rle4DeltasIntoThePadding",
         {.Width = 3,
          .Height = 2,
          .Bits = 4,
          .Compression = 2,
          .Colours = FullTable(4),
          .Pixels = {4, 0x12, 0, 2, 2, 0, 0, 0, 0, 5, 0x45, 0x12, 0x30, 0, 0, 2, 3, 0, 0, 0, 0, 1}},
         {t[4], t[5], t[1], t[1], t[2], t[1]},
         false,
         8},
        // Width 2, padded to 4: a delta up a row into the padding, where a pixel
        // is dropped; end of line; an absolute run across the edge ends the data
        // without an end of bitmap. Dropped pixels are never looked up, so
        // their indices may lie beyond the table.
        {"Rle8DeltaUpIntoPaddingWithoutEndOfBitmap",
         {.Width = 2,
          .Height = 3,
          .Bits = 8,
          .Compression = 1,
          .Colours = Table6,
          .Pixels = {2, 1, 0, 2, 1, 1, 1, 200, 0, 0, 0, 3, 4, 5, 250, 0}},
         {t[4], t[5], t[0], t[0], t[1], t[1]},
         false},
    };
}

std::vector<Variant> AllVariants() {
    std::vector<Variant> all = PalettedVariants();
    for (auto* more : {DirectColourVariants, RleVariants})
        for (Variant& v : more())
            all.push_back(std::move(v));
    return all;
}

class BmpVariant : public testing::TestWithParam<Variant> {};

// File decoded from memory, whose size is known, or as a stream without
// one, as standard input.
TBitmap Decoded(const Bytes& File, bool AsStream) {
    if (!AsStream)
        return DecodeBmp(File);
    TestStream source(File);
    return DecodeBmp(source);
}

TEST_P(BmpVariant, DecodesToKnownPixels) {
    const Variant& v = GetParam();
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "memory");
        const TBitmap picture = Decoded(MakeBmp(v.Layout), stream);
        ASSERT_EQ(picture.Width(), v.Layout.Width);
        ASSERT_EQ(picture.Height(), std::abs(v.Layout.Height));
        EXPECT_EQ(Pixels(picture), v.Pixels);
    }
}

TEST_P(BmpVariant, ShorterPrefixesAreRefusedUntilTheTopRowIsComplete) {
    const Variant& v = GetParam();
    const Bytes file = MakeBmp(v.Layout);
    const std::size_t complete = file.size() - v.AfterTopRow;
    for (std::size_t n = 1; n < file.size(); ++n)
        for (bool stream : {false, true}) {
            const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
            if (n < complete)
                EXPECT_THROW(Decoded(prefix, stream), PictureError)
                    << "first " << n << " bytes" << (stream ? " of a stream" : "");
            else
                EXPECT_EQ(Pixels(Decoded(prefix, stream)), v.Pixels)
                    << "first " << n << " bytes" << (stream ? " of a stream" : "");
        }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpVariant, testing::ValuesIn(AllVariants()),
                         [](const auto& param) { return param.param.Name; });

TEST(BmpDecode, NoBytesGiveAnEmptyPicture) {
    const TBitmap picture = DecodeBmp(nullptr, 0);
    EXPECT_TRUE(picture.Empty());
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
}

// A valid file changed in one place, and a part of the message it must give.
struct Damage {
    const char* Name;
    Bytes File;
    const char* Message;
};

Bytes Patched(Bytes File, std::size_t At, std::uint32_t Value, int Width = 4) {
    (Width == 2 ? Put16 : Put32)(File, At, Value);
    return File;
}

Bytes Rle8(const Bytes& Data, std::int32_t Width = 4) {
    return MakeBmp({.Width = Width, .Height = 3, .Bits = 8, .Compression = 1, .Colours = Table6, .Pixels = Data});
}

Bytes Rle4(const Bytes& Data, std::int32_t Width) {
    return MakeBmp({.Width = Width, .Height = 3, .Bits = 4, .Compression = 2, .Colours = Table6, .Pixels = Data});
}

std::vector<Damage> DamagedFiles() {
    const Bytes rgb = MakeBmp({.Width = 1, .Height = 1, .Pixels = {1, 2, 3, 0}});
    const Bytes pal = MakeBmp({.Width = 1, .Height = 1, .Bits = 8, .Colours = {1, 2, 3, 4}, .Pixels = {3, 0, 0, 0}});
    const Bytes masked = MakeBmp({.Width = 1,
                                  .Height = 1,
                                  .Bits = 16,
                                  .Compression = 3,
                                  .Masks = {0xF800, 0x07E0, 0x001F},
                                  .Pixels = {0, 0, 0, 0}});
    return {
        {"NotBM", Patched(rgb, 0, 'B' | 'A' << 8, 2), "not valid"},
        {"OneByte", {'B'}, "not valid"},
        {"HeaderSizeTooSmall", Patched(rgb, 14, 20), "not valid"},
        {"HeaderSizeHuge", Patched(rgb, 14, 0xFFFFFFFF), "header cut short"},
        {"OffsetHuge", Patched(rgb, 10, 0xFFFFFFFF), "offset"},
        {"OffsetPastTheEnd", Patched(rgb, 10, static_cast<std::uint32_t>(rgb.size() + 1)), "offset"},
        {"OffsetInsideHeader", Patched(rgb, 10, 20), "offset"},
        {"WidthZero", Patched(rgb, 18, 0), "not valid"},
        {"WidthNegative", Patched(rgb, 18, static_cast<std::uint32_t>(-3)), "not valid"},
        {"HeightZero", Patched(rgb, 22, 0), "not valid"},
        {"TwoPlanes", Patched(rgb, 26, 2, 2), "not valid"},
        {"SevenBits", Patched(rgb, 28, 7, 2), "unsupported"},
        {"JpegCompression", Patched(rgb, 30, 4), "unsupported"},
        {"BitfieldsAt24Bits", Patched(rgb, 30, 3), "unsupported"},
        {"Rle8At4Bits", Patched(Rle8({0, 1}), 28, 4, 2), "unsupported"},
        {"Rle8TopDown", Patched(Rle8({0, 1}), 22, static_cast<std::uint32_t>(-3)), "not valid"},
        {"MaskNotContiguous", Patched(masked, 54, 0xF0F0), "not valid"},
        {"MaskBeyond16Bits", Patched(masked, 54, 0x1F0000), "not valid"},
        {"SidesOf2To31", Patched(Patched(rgb, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), "too large"},
        {"ProductWrapsTo0In32Bits", Patched(Patched(rgb, 18, 65536), 22, 65536), "too large"},
        {"HeightMostNegative", Patched(rgb, 22, 0x80000000), "too large"},
        {"LimitSizeInTinyFile", Patched(Patched(rgb, 18, 16384), 22, 16384), "pixel data cut short"},
        {"WideRowInTinyFile", Patched(Patched(rgb, 18, 1 << 28), 28, 32, 2), "pixel data cut short"},
        {"IndexBeyondShortTable", Patched(pal, pal.size() - 4, 4), "colour index"},
        {"IndexBeyondColoursUsed", Patched(pal, 46, 3), "colour index"},
        {"NoColourTable", Patched(pal, 10, 54), "colour table missing"},
        {"Rle8IndexBeyondTable", Rle8({1, 6, 0, 1}), "colour index"},
        {"Rle8DeltaPastRightEdge", Rle8({0, 2, 5, 0, 0, 1}), "runs past"},
        {"Rle8DeltaPastPadding", Rle8({0, 2, 9, 0, 0, 1}, 5), "runs past"},
        {"Rle4DeltaPastPadding", Rle4({1, 0x11, 0, 2, 8, 0, 0, 1}, 3), "runs past"},
        {"Rle8DeltaAfterRunThroughPadding", Rle8({9, 1, 0, 2, 1, 0, 0, 1}, 5), "runs past"},
        {"Rle8DeltaAboveTopRowIntoPaddingThenPixel", Rle8({0, 0, 0, 0, 0, 2, 4, 1, 1, 1, 0, 1}, 3), "runs past"},
        {"Rle8DeltaPastTop", Rle8({0, 2, 0, 4, 0, 1}), "runs past"},
        {"Rle8PixelAboveTopRow", Rle8({0, 0, 0, 0, 0, 0, 1, 1, 0, 1}), "runs past"},
        {"Rle8EndOfLineAboveTopRow", Rle8({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "runs past"},
        {"Rle8NoEndOfBitmap", Rle8({1, 1, 0, 0}), "compressed data cut short"},
        {"Rle8EndsOnePixelShortOfTopRow", Rle8({0, 0, 0, 0, 3, 1}), "compressed data cut short"},
        {"Rle4EndsOnePixelShortOfTopRow", Rle4({0, 0, 0, 0, 0, 3, 0x12, 0x30}, 4), "compressed data cut short"},
        {"Rle8BeyondPixelCap", Patched(Patched(Rle8({0, 1}), 18, 1 << 16), 22, 1 << 14), "too large"},
        {"Rle8AbsoluteRunCutShort", Rle8({0, 4, 1, 2}), "compressed data cut short"},
        {"Rle8DeltaCutShort", Rle8({0, 2, 1}), "compressed data cut short"},
    };
}

TEST(BmpDecode, DamagedFilesRaisePictureError) {
    // A stream has no size to check the header's claims against: they fail
    // when it ends, with the same message.
    for (const Damage& d : DamagedFiles())
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::string(d.Name) + (stream ? " as a stream" : ""));
            try {
                Decoded(d.File, stream);
                ADD_FAILURE() << "no error";
            } catch (const PictureError& e) {
                std::string message = e.what();
                for (char& c : message)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                EXPECT_NE(message.find(d.Message), std::string::npos) << e.what();
            }
        }
}

// The RGB samples of a binary PPM as written by ImageMagick (maxval 255).
Bytes ReadPpmSamples(const std::filesystem::path& Path, int& Width, int& Height) {
    std::ifstream in(Path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> Width >> Height >> maxval;
    in.get();
    Bytes samples((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (magic != "P6" || maxval != 255)
        samples.clear();
    return samples;
}

// A folder of this test's own, removed with everything in it at the end.
struct TempDir {
    TempDir() { std::filesystem::create_directories(Path); }
    ~TempDir() { std::filesystem::remove_all(Path); }
    const std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("bmp_tests_" + std::to_string(::getpid()));
};

// The pixels ImageMagick reads from the file, as 0x00RRGGBB from the top row.
std::vector<std::uint32_t> ConvertedPixels(const Bytes& File, const TempDir& Dir, int& Width, int& Height) {
    const auto bmp = Dir.Path / "in.bmp", ppm = Dir.Path / "out.ppm";
    std::ofstream(bmp, std::ios::binary)
        .write(reinterpret_cast<const char*>(File.data()), static_cast<std::streamsize>(File.size()));
    const std::string command = "convert '" + bmp.string() + "' -depth 8 'ppm:" + ppm.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    const Bytes samples = ReadPpmSamples(ppm, Width, Height);
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < samples.size(); i += 3)
        pixels.push_back(static_cast<std::uint32_t>(samples[i] << 16 | samples[i + 1] << 8 | samples[i + 2]));
    return pixels;
}

TEST(BmpDecode, AgreesWithImageMagick) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick convert is not installed";
    const TempDir dir;
    for (const Variant& v : AllVariants()) {
        if (!v.CrossCheck)
            continue;
        SCOPED_TRACE(v.Name);
        int width = 0, height = 0;
        const Bytes file = MakeBmp(v.Layout);
        const std::vector<std::uint32_t> theirs = ConvertedPixels(file, dir, width, height);
        std::vector<std::uint32_t> ours = Pixels(DecodeBmp(file));
        for (std::uint32_t& pixel : ours)
            pixel &= 0xFFFFFF;
        EXPECT_EQ(width, v.Layout.Width);
        EXPECT_EQ(height, std::abs(v.Layout.Height));
        EXPECT_EQ(theirs, ours);
    }
}

} // namespace
