// The PNG decoder: every colour type and depth against pixels computed here,
// transparency and gamma ignored, damaged and hostile files refused.

#include "tests/graphics/DecoderFixtures.h"

#include "graphics/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <png.h>

namespace {

// Samples stored for one pixel. Gray and palette files both take the default, a palette index
// being a single sample.
int Channels(int ColorType) {
    switch (ColorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Packs samples of depth bits into one PNG row.
Bytes PackRow(const std::vector<unsigned>& Samples, int Depth) {
    Bytes row;
    // Bits wait here until they make a whole byte. Depths 1, 2, 4 and 8 divide 8, so filled
    // reaches exactly 8 and no sample straddles two bytes.
    unsigned bits = 0, filled = 0;
    for (unsigned v : Samples) {
        if (Depth == 16) {
            row.push_back(static_cast<std::uint8_t>(v >> 8));
            row.push_back(static_cast<std::uint8_t>(v));
            continue;
        }
        // The first sample ends up in the highest bits: at depth 2, samples 1, 2, 3, 0 give 0x6C.
        bits = bits << Depth | v;
        filled += static_cast<unsigned>(Depth);
        if (filled == 8) {
            row.push_back(static_cast<std::uint8_t>(bits));
            bits = filled = 0;
        }
    }
    // The leftover bits move to the high end, as PNG wants: nine 1-bit samples leave one bit,
    // which is shifted up by 7.
    if (filled)
        row.push_back(static_cast<std::uint8_t>(bits << (8 - filled)));
    return row;
}

// A 9 x 7 file (odd sides, so every Adam7 pass is partial) of varied samples,
// and the 0x00RRGGBB pixels it must decode to.
struct Generated {
    PngLayout Layout;
    std::vector<std::uint32_t> Expected;
};

// Computes the stored samples and the expected colours side by side from one formula, so Expected
// owes nothing to the decoder. Interlacing is only passed on in the layout, as it must not change
// the colours.
Generated Generate(int ColorType, int Depth, bool Interlaced) {
    Generated g;
    g.Layout = PngLayout{9, 7, ColorType, Depth, Interlaced, {}, {}, {}};
    const unsigned maxSample = (1u << Depth) - 1;
    // The palette has an entry for each value the depth allows, so no index is out of range. Zero
    // entries also marks the other colour types below.
    const unsigned entries = ColorType == PNG_COLOR_TYPE_PALETTE ? maxSample + 1 : 0;
    for (unsigned i = 0; i < entries; ++i)
        g.Layout.Palette.insert(g.Layout.Palette.end(),
                                {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                                 static_cast<std::uint8_t>(i * 73 + 5)});
    const int channels = Channels(ColorType);
    for (unsigned y = 0; y < 7; ++y) {
        std::vector<unsigned> samples;
        for (unsigned x = 0; x < 9; ++x) {
            std::uint8_t c[4] = {};
            for (int ch = 0; ch < channels; ++ch) {
                // The mask keeps the value within the depth: x = 1, y = 1, channel 0 gives 12049,
                // which is 17 at depth 8 and 1 at depth 4.
                unsigned v = (x * 4099u + y * 7919u + static_cast<unsigned>(ch) * 1237u + x * y * 31u) & maxSample;
                samples.push_back(v);
                // Shallow samples are stretched to 0 to 255, so 2 at depth 2 becomes 170, while
                // 16-bit ones keep their high byte. For a palette the entry's colours then replace
                // this.
                c[ch] = static_cast<std::uint8_t>(Depth == 16 ? v >> 8 : v * 255 / std::max(maxSample, 1u));
                if (entries)
                    std::copy_n(&g.Layout.Palette[std::size_t{v} * 3], 3, c);
            }
            // Gray is repeated in all three colours. For gray with alpha this also overwrites the
            // alpha sample that was held in c[1].
            if (channels <= 2 && !entries)
                c[1] = c[2] = c[0];
            g.Expected.push_back(std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2]);
        }
        g.Layout.Rows.push_back(PackRow(samples, Depth));
    }
    return g;
}

// The size is asserted first, so that no pixel outside a smaller picture is read. A failed ASSERT
// leaves only this helper, not the calling test.
void ExpectPixels(const TBitmap& Picture, const Generated& G) {
    ASSERT_EQ(Picture.Width(), 9);
    ASSERT_EQ(Picture.Height(), 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(Pixel(Picture, x, y), G.Expected[static_cast<std::size_t>(y) * 9 + x]) << x << "," << y;
}

// Steps back from the chunk's type over its four length bytes to where the chunk starts.
std::size_t IhdrAt(const Bytes& Png) {
    return Find(Png, {'I', 'H', 'D', 'R'}) - 4;
}

// A file whose header claims width x height, holding a 1 x 1 picture.
Bytes Claiming(std::uint32_t Width, std::uint32_t Height) {
    Bytes png = MakePng({1, 1, PNG_COLOR_TYPE_RGB, 8, false, {{9, 9, 9}}, {}, {}});
    // Past the length and the type, four bytes each, to the width; the height follows it.
    const std::size_t at = IhdrAt(png) + 8;
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: 20000 is written as 0, 0, 0x4E, 0x20.
        png[at + i] = static_cast<std::uint8_t>(Width >> (24 - 8 * i));
        png[at + 4 + i] = static_cast<std::uint8_t>(Height >> (24 - 8 * i));
    }
    // The CRC covers the changed bytes; left stale, it would have the file refused for its CRC
    // before its size counted.
    FixPngCrc(png, IhdrAt(png));
    return png;
}

} // namespace

TEST(PngDecoder, EveryColourTypeAndDepthGivesItsColours) {
    for (auto [colorType, depth] : PngColourKinds())
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "colour type " << colorType << ", depth " << depth << (interlaced ? ", interlaced" : ""));
            Generated g = Generate(colorType, depth, interlaced);
            ExpectPixels(Decode(PictureKind::Png, MakePng(g.Layout)), g);
        }
}

TEST(PngDecoder, SixteenBitSamplesKeepTheirHighByte) {
    // Rounding to 8 bits would give 0x02, 0x01 and 0xFF here.
    Bytes row = {0x01, 0xFF, 0x00, 0xFF, 0xFE, 0xFF};
    // The row holds the big-endian samples 0x01FF, 0x00FF and 0xFEFF, whose high bytes are the
    // expected colour.
    TBitmap picture = Decode(PictureKind::Png, MakePng({1, 1, PNG_COLOR_TYPE_RGB, 16, false, {row}, {}, {}}));
    EXPECT_EQ(Pixel(picture, 0, 0), 0x0100FEu);
}

TEST(PngDecoder, TransparencyTakesNoPart) {
    struct Case {
        const char* Name;
        PngLayout Layout;
        std::uint32_t Expected[2];
    };
    // In each case the first pixel is fully transparent, and its stored colour must still come
    // out. A palette tRNS has one alpha byte an entry, whereas gray and RGB name one transparent
    // colour in 16-bit samples: {0, 5} is gray 5.
    const Case cases[] = {
        {"transparent black stays black",
         {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {{0, 0, 0, 0, 200, 10, 30, 0}}, {}, {}},
         {0x000000, 0xC80A1E}},
        {"gray alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{0, 0, 77, 0}}, {}, {}}, {0x000000, 0x4D4D4D}},
        {"palette tRNS",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1}}, {10, 20, 30, 40, 50, 60}, {0, 0}},
         {0x0A141E, 0x28323C}},
        {"gray tRNS", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{5, 6}}, {}, {0, 5}}, {0x050505, 0x060606}},
        {"RGB tRNS",
         {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 4, 5, 6}}, {}, {0, 1, 0, 2, 0, 3}},
         {0x010203, 0x040506}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap picture = Decode(PictureKind::Png, MakePng(c.Layout));
        EXPECT_EQ(Pixel(picture, 0, 0), c.Expected[0]);
        EXPECT_EQ(Pixel(picture, 1, 0), c.Expected[1]);
    }
}

TEST(PngDecoder, GammaChunkIsNotApplied) {
    // Black and full white would pass through a gamma curve unchanged, so the samples lie between
    // them. They must come out as stored: 100, 150, 200 is 0x6496C8.
    PngLayout layout{2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{100, 150, 200, 1, 128, 254}}, {}, {}, 1.0 / 2.2};
    TBitmap picture = Decode(PictureKind::Png, MakePng(layout));
    EXPECT_EQ(Pixel(picture, 0, 0), 0x6496C8u);
    EXPECT_EQ(Pixel(picture, 1, 0), 0x0180FEu);
}

TEST(PngDecoder, RefusesDamagedAndHostileFiles) {
    Bytes good = MakePng({3, 2, PNG_COLOR_TYPE_RGB, 8, false, {Bytes(9, 7), Bytes(9, 8)}, {}, {}});
    Bytes ihdrCrc = good;
    // Offset 9 is the second byte of the width, after length and type. The CRC is left as it was,
    // so it no longer matches.
    ihdrCrc[IhdrAt(good) + 9] ^= 1;
    Bytes idatCrc = good;
    // IEND's type follows its own four length bytes, so five back is the last byte of the chunk
    // before it.
    idatCrc[Find(good, {'I', 'E', 'N', 'D'}) - 5] ^= 1; // the last byte of IDAT's CRC
    struct Case {
        const char* Name;
        Bytes File;
        std::string Message;
    };
    // The claimed sizes sit on either side of the limits. 20000 x 20000 is 400000000 pixels, over
    // the maximum, while 16000 x 16000 is 256000000, under it, and so gets as far as the check
    // against the file's length. The same split separates the two long single rows. Cutting 30
    // bytes removes the 12 of IEND and reaches into IDAT.
    const Case cases[] = {
        {"IHDR CRC", ihdrCrc, "PNG error: IHDR: CRC error"},
        {"IDAT CRC", idatCrc, "PNG error: IDAT: CRC error"},
        {"cut short", Bytes(good.begin(), good.end() - 30), "PNG error: the file ends too early"},
        {"no bytes", {}, "PNG error: the file ends too early"},
        {"not a PNG", MakeGif({1, 1, Bytes(6, 0), {}}), "PNG error: Not a PNG file"},
        {"more than 2^28 pixels", Claiming(20000, 20000),
         "The picture is too large: 20000 x 20000 pixels (at most 268435456)"},
        {"pixels the file cannot hold", Claiming(16000, 16000),
         "The PNG file is too short for a picture of 16000 x 16000 pixels"},
        // Each row's filter byte counts: 22000 rows need at least 88000 bytes.
        {"one-pixel rows the file cannot hold", Claiming(1, 22000),
         "The PNG file is too short for a picture of 1 x 22000 pixels"},
        {"a side within the format's limit, too large", Claiming(0x7FFFFFFF, 1),
         "The picture is too large: 2147483647 x 1 pixels (at most 268435456)"},
        {"a side within the format's limit, file too short", Claiming((1u << 24) + 1, 1),
         "The PNG file is too short for a picture of 16777217 x 1 pixels"},
        {"a side past the format's limit", Claiming(0x80000000u, 1), "PNG error: PNG unsigned integer out of range"},
    };
    // Whole messages are compared, so a file refused for another reason fails too, and EXPECT lets
    // the remaining cases run.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeError(PictureKind::Png, c.File), c.Message) << c.Name;
}
