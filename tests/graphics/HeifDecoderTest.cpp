// The HEIF decoder (HEIC and AVIF) against libheif's own decode: upright,
// the primary image only, high bits of deep samples, and what it refuses.

#include "tests/graphics/DecoderFixtures.h"
#include "tests/graphics/ModernFixtures.h"

#include "graphics/HeifCodec.h"
#include "graphics/PictureError.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Top left, top right, bottom left, bottom right.
constexpr std::uint32_t Red = 0xE01010, Green = 0x10C020, Blue = 0x1020E0, White = 0xF0F0F0;
constexpr std::uint32_t Colours[4] = {Red, Green, Blue, White};

// The sides differ, 32 x 16, so that a quarter turn shows in the width. The 0 after Orientation
// means no thumbnail; the thumbnail case below has 8 in its place.
HeifLayout Layout(bool Av1, int Bits = 8, int Orientation = 1) {
    return {Av1, 32, 16, Quarters(32, 16, Colours, Bits), Bits, 90, Orientation, 0, {}};
}

// The colour at the middle of each quarter is that quarter's.
void ExpectQuarters(const TBitmap& Picture, const std::uint32_t (&Expected)[4]) {
    // Sampling the middles keeps clear of the edges, where lossy coding blends neighbouring
    // colours, and 24 is the tolerance for what loss remains. A 32 x 16 picture is read at x 8 and
    // 24 and y 4 and 12; i = 2 takes xs[0] and ys[1], the bottom left. The size comes from the
    // picture, so turned ones work as well.
    const int w = Picture.Width(), h = Picture.Height();
    const int xs[] = {w / 4, 3 * w / 4}, ys[] = {h / 4, 3 * h / 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(Picture, xs[i % 2], ys[i / 2], Expected[i], 24))
            << "quarter " << i << ": " << std::hex << Pixel(Picture, xs[i % 2], ys[i / 2]);
}

// A TIFF block with one orientation tag, as HEIF files store EXIF (after a
// 4-byte offset to the TIFF header).
Bytes ExifRotated() {
    return {0, 0, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0};
}

class HeifDecoder : public ::testing::Test {
  protected:
    // The tests build their files with libheif at run time. Both encoders are required even for a
    // test that needs just one, and a skip here keeps the test body from running.
    void SetUp() override {
        if (!HaveHeifEncoder(false) || !HaveHeifEncoder(true))
            GTEST_SKIP() << "libheif has no HEVC or no AV1 encoder here";
    }
};

TEST_F(HeifDecoder, FilesDecodeAsLibheifDecodesThemFromEverySource) {
    struct Case {
        const char* Name;
        HeifLayout Layout;
    };
    const Case cases[] = {
        {"HEIC", Layout(false)},
        {"AVIF", Layout(true)},
        {"10-bit AVIF", Layout(true, 10)},
        {"10-bit HEIC", Layout(false, 10)},
        {"12-bit HEIC", Layout(false, 12)},
        {"HEIC with a thumbnail", {false, 32, 16, Quarters(32, 16, Colours), 8, 90, 1, 8, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = MakeHeif(c.Layout);
        const TBitmap reference = HeifReference(file);
        // Stops the test if the reference has the wrong size, since comparing two empty pictures
        // would prove nothing.
        ASSERT_EQ(reference.Width(), 32);
        for (From from : {From::Memory, From::Stream})
            EXPECT_TRUE(SamePixels(Decode(PictureKind::Heif, file, from), reference));
        // The reference comes from the same library, so a mistake shared by both decodes would go
        // unseen. Checking against the source colours closes that gap.
        ExpectQuarters(Decode(PictureKind::Heif, file), Colours);
    }
}

TEST_F(HeifDecoder, TenBitSamplesKeepTheirHighEightBits) {
    // Every 10-bit sample is 4 * 0x80 + 3, which the file keeps exactly: its
    // high 8 bits are 0x80, where rounding would give 0x81.
    HeifLayout layout{true, 16, 16, std::vector<std::uint16_t>(std::size_t{16} * 16 * 3, 4 * 0x80 + 3), 10, 100,
                      1,    0,  {}};
    const Bytes file = MakeHeif(layout);
    const TBitmap picture = Decode(PictureKind::Heif, file);
    EXPECT_EQ(Pixel(picture, 8, 8), 0x808080u);
    // The line above looks at one pixel; this one compares the whole picture.
    EXPECT_TRUE(SamePixels(picture, HeifReference(file)));
}

TEST_F(HeifDecoder, RotationAndMirrorComeOutUprightAndExifOrientationIsNotAppliedAgain) {
    struct Case {
        int Orientation;
        int Width;
        std::uint32_t Quarters[4];
    };
    // Quarters lists the upright result, starting from Red, Green, Blue, White. Orientation 6 is a
    // clockwise quarter turn: the bottom left, Blue, moves to the top left and Red to the top
    // right, and the width drops from 32 to 16. Orientation 2 only swaps left and right.
    const Case cases[] = {
        {1, 32, {Red, Green, Blue, White}}, {2, 32, {Green, Red, White, Blue}}, {3, 32, {White, Blue, Green, Red}},
        {6, 16, {Blue, Red, White, Green}}, {8, 16, {Green, White, Red, Blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Orientation);
        const TBitmap picture = Decode(PictureKind::Heif, MakeHeif(Layout(false, 8, c.Orientation)));
        EXPECT_EQ(picture.Width(), c.Width);
        ExpectQuarters(picture, c.Quarters);
    }
    // This file has orientation 1 by Layout's default, so the EXIF block is the one place that
    // asks for a turn. Width and quarters must stay as they were stored.
    HeifLayout tagged = Layout(false);
    tagged.Exif = ExifRotated();
    const TBitmap picture = Decode(PictureKind::Heif, MakeHeif(tagged));
    EXPECT_EQ(picture.Width(), 32) << "the EXIF orientation is not applied";
    ExpectQuarters(picture, Colours);
}

TEST_F(HeifDecoder, DamagedFilesAreRefusedWithAMessage) {
    const Bytes heic = MakeHeif(Layout(false));
    const Bytes cut(heic.begin(), heic.begin() + static_cast<std::ptrdiff_t>(heic.size() - 40));
    struct Case {
        const char* Name;
        Bytes File;
        From Origin;
        // Just the beginning of the message is fixed. Cases that give the bare prefix leave the
        // wording after it open.
        std::string Start;
    };
    const Case cases[] = {
        {"empty", {}, From::Memory, "HEIF error: "},
        {"a PNG", MakePng({1, 1, 2, 8, false, {{1, 2, 3}}, {}, {}}), From::Memory, "HEIF error: "},
        {"cut in its image data", cut, From::Memory, "HEIF error: the file ends too early"},
        {"cut, as a stream", cut, From::Stream, "HEIF error: the file ends too early"},
        {"the boxes only", Bytes(heic.begin(), heic.begin() + 24), From::Stream, "HEIF error: "},
    };
    for (const Case& c : cases) {
        const std::string message = DecodeError(PictureKind::Heif, c.File, c.Origin);
        // substr shortens to what is there, so a message shorter than Start compares as different
        // instead of throwing.
        EXPECT_EQ(message.substr(0, c.Start.size()), c.Start) << c.Name << ": " << message;
    }
}

// Every ispe box (the tile's and the picture's in a HEIC file) set to claim
// Width x Height.
Bytes Claiming(Bytes File, std::uint32_t Width, std::uint32_t Height) {
    // at is the position of the box type. Four bytes of version and flags follow it, so the width
    // starts at at + 8 and the height at at + 12, both big-endian: 16385 = 0x4001 is written as 0,
    // 0, 0x40, 1. File is a copy, so one encoded file can serve several cases. Searching again
    // from at + 4 steps over the match just handled.
    for (std::size_t at = Find(File, {'i', 's', 'p', 'e'}); at != std::string::npos;
         at = Find(File, {'i', 's', 'p', 'e'}, at + 4))
        for (int i = 0; i < 8; ++i)
            File[at + 8 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((i < 4 ? Width : Height) >> (24 - 8 * (i % 4)));
    return File;
}

TEST_F(HeifDecoder, ASizePastTheLimitsIsRefusedAtLoadBeforeDecoding) {
    const Bytes heic = MakeHeif(Layout(false));
    const Bytes avif = MakeHeif(Layout(true));
    struct Case {
        const char* Name;
        Bytes File;
        std::string Message;
    };
    // Each case meets a different limit. 16384 x 16385 is 268451840 pixels, 16384 over the cap,
    // while both sides are still within libheif's 16385. 16386 x 4 is only 65544 pixels but has
    // one side too long for libheif. 2^31 - 1 is the largest signed 32-bit value, so the product
    // of two such sides does not fit in 32 bits.
    const Case cases[] = {
        {"past the pixel cap", Claiming(avif, 16384, 16385),
         "The picture is too large: 16384 x 16385 pixels (at most 268435456)"},
        {"a side past libheif's limit", Claiming(heic, 16386, 4),
         "HEIF error: Memory allocation error: Security limit exceeded: Image size 16386x4 exceeds the maximum "
         "image size 16385x16385"},
        {"sides of 2^31 - 1", Claiming(avif, 0x7FFFFFFF, 0x7FFFFFFF), "HEIF error: "},
    };
    for (const Case& c : cases) {
        THeifImage decoder;
        try {
            // Loading alone has to throw. The test never asks for pixels, so a check made only
            // while decoding would end in the failure below.
            decoder.LoadFromMemory(c.File);
            ADD_FAILURE() << c.Name << ": loaded";
        } catch (const PictureError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message) << c.Name << ": " << e.what();
        }
    }
}

} // namespace
