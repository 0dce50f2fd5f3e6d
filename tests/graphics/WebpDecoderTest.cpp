// The WebP decoder against libwebp's own decode, and what it refuses.

#include "tests/graphics/DecoderFixtures.h"
#include "tests/graphics/ModernFixtures.h"

#include "graphics/PictureError.h"
#include "graphics/WebpCodec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds WebP files in memory, decodes them through the picture decoder and checks the pixels or
// the exact error text. Expected pixels come from a reference decode of the same bytes or from
// these four colours, one per quarter, written as red, green, blue from the high byte down.
// Several cases run from memory and as a stream, since a stream has no known size and the decoder
// must then find a file's end by reaching it. The refusal tests damage good files or write a bare
// header by hand.
constexpr std::uint32_t Colours[4] = {0xC01020, 0x20B040, 0x3050E0, 0xF0F0F0};

// An RGBA picture of four quarters whose top left pixel is fully transparent
// but stores the colour 0x123456.
Bytes WithTransparentCorner(int Width, int Height) {
    Bytes rgba = QuartersRgba(Width, Height, Colours);
    rgba[0] = 0x12;
    rgba[1] = 0x34;
    rgba[2] = 0x56;
    rgba[3] = 0;
    return rgba;
}

// Noise, which compresses badly: a file of many steps of the decoder's
// feeding (16 KiB lossy, 1 MiB lossless).
Bytes Noise(int Width, int Height) {
    Bytes rgba(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * 4);
    std::uint32_t state = 7;
    // The fixed seed gives the same bytes on every run. The state wraps at 32 bits, and its top
    // byte is taken because the low bits of such a generator repeat after short cycles.
    for (std::uint8_t& byte : rgba) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return rgba;
}

// Overwrites Count bytes in place, lowest byte first, so At + Count must not pass the end of File.
// Bits that do not fit are dropped: 0x3FFF in 3 bytes becomes FF 3F 00.
void PutLittle(Bytes& File, std::size_t At, std::uint32_t Value, int Count) {
    for (int i = 0; i < Count; ++i)
        File[At + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(Value >> (8 * i));
}

// A VP8X header that claims a canvas of Width x Height and holds nothing
// else, with the RIFF size given.
Bytes ClaimingCanvas(std::uint32_t Width, std::uint32_t Height, std::uint32_t RiffSize = 22) {
    // 12 bytes of RIFF header, 8 of chunk header and 10 of payload. A RIFF size leaves out the
    // first 8 bytes, hence the default of 22.
    Bytes file(30, 0);
    std::memcpy(file.data(), "RIFF", 4);
    PutLittle(file, 4, RiffSize, 4);
    std::memcpy(file.data() + 8, "WEBPVP8X", 8);
    PutLittle(file, 16, 10, 4);
    // Each side is stored less one in 24 bits, so 1 << 24 is the largest that fits, as 0xFFFFFF.
    PutLittle(file, 24, Width - 1, 3);
    PutLittle(file, 27, Height - 1, 3);
    return file;
}

TEST(WebpDecoder, StillFilesDecodeAsLibwebpDecodesThemWithTheStoredColours) {
    struct Case {
        const char* Name;
        WebpLayout Layout;
    };
    const Case cases[] = {
        {"lossy", {24, 16, QuartersRgba(24, 16, Colours), false, false}},
        {"lossless", {24, 16, QuartersRgba(24, 16, Colours), true, false}},
        {"lossy with alpha", {24, 16, WithTransparentCorner(24, 16), false, true}},
        {"lossless with alpha", {24, 16, WithTransparentCorner(24, 16), true, true}},
        {"odd sides", {5, 3, QuartersRgba(5, 3, Colours), false, false}},
        {"lossy, fed in many steps", {400, 300, Noise(400, 300), false, false, 95}},
        {"lossless, fed in a few steps", {720, 720, Noise(720, 720), true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = MakeWebp(c.Layout);
        const TBitmap reference = WebpReference(file);
        ASSERT_FALSE(reference.Empty());
        for (From from : {From::Memory, From::Stream}) {
            const TBitmap picture = Decode(PictureKind::Webp, file, from);
            EXPECT_TRUE(SamePixels(picture, reference));
        }
        // Noise has no quarter colours to check. Its size is checked instead, so that the file
        // really takes more than one step when lossless and more than four when lossy.
        if (c.Layout.Width > 100) {
            EXPECT_GT(file.size(), c.Layout.Lossless ? std::size_t{1} << 20 : std::size_t{4} << 14);
            continue;
        }
        const TBitmap picture = Decode(PictureKind::Webp, file);
        // Lossy coding shifts colours a little, hence the tolerance; exact values are expected
        // only of lossless files.
        EXPECT_TRUE(Near(picture, c.Layout.Width - 1, c.Layout.Height - 1, Colours[3], 12));
        if (c.Layout.Lossless) {
            EXPECT_EQ(Pixel(picture, 0, 0), c.Layout.Alpha ? 0x123456u : Colours[0])
                << "a transparent pixel keeps its colour, the fourth byte is 0";
        }
    }
}

TEST(WebpDecoder, AnimatedFilesGiveTheirFirstFrameOnAWhiteCanvas) {
    const WebpLayout small{4, 2, QuartersRgba(4, 2, Colours), true, false};
    const WebpLayout whole{10, 8, QuartersRgba(10, 8, Colours), true, false};
    const WebpLayout black{10, 8, Bytes(std::size_t{10} * 8 * 4, 0), true, false};

    // The second frame is black and covers the canvas, so a decoder that went past the first frame
    // would leave no white or colour.
    const TBitmap placed = Decode(PictureKind::Webp, MakeAnimatedWebp(10, 8, {{2, 4, small}, {0, 0, black}}));
    ASSERT_EQ(placed.Width(), 10);
    ASSERT_EQ(placed.Height(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inFrame = x >= 2 && x < 6 && y >= 4 && y < 6;
            // The frame covers x 2-5 and y 4-5, each quarter 2 x 1 pixels: (4, 5) gives 2 + 1, the
            // fourth colour.
            const std::uint32_t expected = inFrame ? Colours[(y >= 5 ? 2 : 0) + (x >= 4 ? 1 : 0)] : 0xFFFFFF;
            EXPECT_EQ(Pixel(placed, x, y), expected) << x << "," << y;
        }

    const Bytes covering = MakeAnimatedWebp(10, 8, {{0, 0, whole}, {0, 0, black}});
    EXPECT_TRUE(
        SamePixels(Decode(PictureKind::Webp, covering, From::Stream), Decode(PictureKind::Webp, MakeWebp(whole))));
}

TEST(WebpDecoder, DamagedFilesAreRefusedWithAMessage) {
    const Bytes lossy = MakeWebp({24, 16, QuartersRgba(24, 16, Colours), false, false});
    const Bytes lossless = MakeWebp({24, 16, QuartersRgba(24, 16, Colours), true, false});
    const Bytes cut(lossy.begin(), lossy.begin() + static_cast<std::ptrdiff_t>(lossy.size() / 2));
    Bytes badSignature = lossless;
    badSignature[20] ^= 0xFF; // the VP8L signature byte
    Bytes shortChunk = lossy;
    // The new size agrees with the shortened file, so the RIFF size check passes and the damage
    // shows only in the frame. The plain cut keeps its old size and fails earlier.
    PutLittle(shortChunk, 4, static_cast<std::uint32_t>(lossy.size() / 2 - 8), 4); // a RIFF that cuts its frame
    shortChunk.resize(lossy.size() / 2);
    struct Case {
        const char* Name;
        Bytes File;
        From Origin;
        std::string Message;
    };
    const Case cases[] = {
        {"empty", {}, From::Memory, "WebP error: not a WebP file"},
        {"a PNG", MakePng({1, 1, 2, 8, false, {{1, 2, 3}}, {}, {}}), From::Memory, "WebP error: not a WebP file"},
        {"RIFF alone", {'R', 'I', 'F', 'F', 9, 0}, From::Memory, "WebP error: the file ends too early"},
        {"cut, of known size", cut, From::Memory,
         "The WebP file is too short for its RIFF size of " + std::to_string(lossy.size()) + " bytes"},
        {"cut, as a stream", cut, From::Stream, "WebP error: the file ends too early"},
        {"frame cut within its RIFF", shortChunk, From::Memory, "WebP error: bitstream error"},
        {"damaged signature", badSignature, From::Memory, "WebP error: bitstream error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeError(PictureKind::Webp, c.File, c.Origin), c.Message) << c.Name;
}

TEST(WebpDecoder, ACanvasPastThePixelCapIsRefusedFromTheHeader) {
    // 16384 x 16385 is 268451840, one row of 16384 pixels over the cap.
    const std::string tooLarge = "The picture is too large: 16384 x 16385 pixels (at most 268435456)";
    EXPECT_EQ(DecodeError(PictureKind::Webp, ClaimingCanvas(16384, 16385)), tooLarge);
    // A stream that claims 4 GB refuses its canvas before reading on.
    EXPECT_EQ(DecodeError(PictureKind::Webp, ClaimingCanvas(16384, 16385, 0xFFFFFFF0), From::Stream), tooLarge);
    // libwebp's own refusal of a canvas of 2^32 pixels or more.
    EXPECT_EQ(DecodeError(PictureKind::Webp, ClaimingCanvas(1 << 24, 1 << 24), From::Stream),
              "WebP error: bitstream error");
}

} // namespace
