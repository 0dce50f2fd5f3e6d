// The GIF decoder: first frame only, its placement on the screen, colour
// tables, interlacing, empty files, damaged and hostile files.

#include "tests/graphics/DecoderFixtures.h"

#include <gtest/gtest.h>

namespace {

const Bytes kTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}; // red, green, blue, dark
const std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kDark = 0x0A141E, kWhite = 0xFFFFFF;

// Takes a plain function pointer, so a lambda passed here cannot capture anything. The indices
// come out row by row, from the top.
Bytes Indices(int Width, int Height, int (*Index)(int X, int Y)) {
    Bytes indices;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            indices.push_back(static_cast<std::uint8_t>(Index(x, y)));
    return indices;
}

// Neighbours in a row or column always differ, so a frame drawn one pixel off shows up at once.
// The point 5,3 gives 8 % 4 = 0, red.
int Diagonal(int X, int Y) {
    return (X + Y) % 4;
}

// The frame's width and height fields, in the descriptor after a screen with
// a global table of entries colours and no extension.
void PatchFrameSize(Bytes& Gif, int Entries, int Width, int Height) {
    // The signature and screen descriptor take 13 bytes and each colour 3, so with 4 colours the
    // frame descriptor starts at 25. Its separator, left and top fill 5 bytes; width and height
    // follow, low byte first.
    const std::size_t at = 13 + 3 * static_cast<std::size_t>(Entries);
    // Stops the patch if the layout is not the expected one. A failed ASSERT leaves just this
    // helper, and the calling test goes on with an unpatched file.
    ASSERT_EQ(Gif[at], 0x2C);
    Gif[at + 5] = static_cast<std::uint8_t>(Width);
    Gif[at + 6] = static_cast<std::uint8_t>(Width >> 8);
    Gif[at + 7] = static_cast<std::uint8_t>(Height);
    Gif[at + 8] = static_cast<std::uint8_t>(Height >> 8);
}

} // namespace

TEST(GifDecoder, AnimatedFileGivesItsFirstFrame) {
    GifLayout layout{6, 4, kTable, {}};
    layout.Frames.push_back({0, 0, 6, 4, false, {}, Indices(6, 4, Diagonal)});
    // The later frames would show if drawn: this one is green all over, the next a blue 2 x 2
    // patch at 2,1.
    layout.Frames.push_back({0, 0, 6, 4, false, {}, Bytes(24, 1)});
    layout.Frames.push_back({2, 1, 2, 2, false, {}, Bytes(4, 2)});
    TBitmap picture = Decode(PictureKind::Gif, MakeGif(layout));
    ASSERT_EQ(picture.Width(), 6);
    ASSERT_EQ(picture.Height(), 4);
    const std::uint32_t colours[] = {kRed, kGreen, kBlue, kDark};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel(picture, x, y), colours[Diagonal(x, y)]) << x << "," << y;
}

TEST(GifDecoder, SmallerFrameIsDrawnOnAWhiteScreenCutAtItsEdges) {
    struct Case {
        int Left, Top;
    };
    // The 10 x 10 frame lies fully inside the 40 x 30 screen, then hangs over the corner with 5 x
    // 5 pixels left, then starts just past the right edge. In the last case the picture keeps its
    // full size and is all white.
    for (Case c : {Case{5, 5}, Case{35, 25}, Case{40, 0}}) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top);
        GifLayout layout{40, 30, kTable, {{c.Left, c.Top, 10, 10, false, {}, Indices(10, 10, Diagonal)}}};
        TBitmap picture = Decode(PictureKind::Gif, MakeGif(layout));
        ASSERT_EQ(picture.Width(), 40);
        ASSERT_EQ(picture.Height(), 30);
        const std::uint32_t colours[] = {kRed, kGreen, kBlue, kDark};
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inFrame = x >= c.Left && x < c.Left + 10 && y >= c.Top && y < c.Top + 10;
                ASSERT_EQ(Pixel(picture, x, y), inFrame ? colours[Diagonal(x - c.Left, y - c.Top)] : kWhite)
                    << x << "," << y;
            }
    }
}

TEST(GifDecoder, TransparentIndexShowsItsTableColour) {
    // The final 2 is the transparent index. Its pixel must come out blue from the table, not white
    // like the uncovered screen.
    GifLayout layout{4, 1, kTable, {{0, 0, 4, 1, false, {}, {0, 1, 2, 3}, 2}}};
    TBitmap picture = Decode(PictureKind::Gif, MakeGif(layout));
    EXPECT_EQ(Pixel(picture, 2, 0), kBlue);
    EXPECT_EQ(Pixel(picture, 3, 0), kDark);
}

TEST(GifDecoder, InterlacedFrameComesOutInRowOrder) {
    // Interlacing stores 11 rows in the order 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. Left in that
    // order, row 1 would show the colour of row 8, red instead of green.
    GifLayout layout{3, 11, kTable, {{0, 0, 3, 11, true, {}, Indices(3, 11, [](int, int Y) { return Y % 4; })}}};
    TBitmap picture = Decode(PictureKind::Gif, MakeGif(layout));
    const std::uint32_t colours[] = {kRed, kGreen, kBlue, kDark};
    ASSERT_EQ(picture.Height(), 11);
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(Pixel(picture, 1, y), colours[y % 4]) << y;
}

TEST(GifDecoder, LocalTableWinsAndIndicesPastATableTakeItsFirstColour) {
    // Two colours, so indices 2 and 3 lie past the end. They must not fall back on the global
    // table, where they would be blue and dark.
    const Bytes local = {1, 2, 3, 4, 5, 6};
    GifLayout layout{4, 1, kTable, {{0, 0, 4, 1, false, local, {0, 1, 2, 3}}}};
    TBitmap picture = Decode(PictureKind::Gif, MakeGif(layout));
    EXPECT_EQ(Pixel(picture, 0, 0), 0x010203u);
    EXPECT_EQ(Pixel(picture, 1, 0), 0x040506u);
    EXPECT_EQ(Pixel(picture, 2, 0), 0x010203u);
    EXPECT_EQ(Pixel(picture, 3, 0), 0x010203u);
}

TEST(GifDecoder, FileWithoutFramesOrWithoutScreenGivesAnEmptyPicture) {
    struct Case {
        const char* Name;
        GifLayout Layout;
    };
    // These files are not errors: the decoder returns a 0 x 0 picture. The last two do hold a
    // frame, yet a screen with one side of 0 makes both sides 0.
    const Case cases[] = {
        {"no frame", {16, 16, kTable, {}}},
        {"screen 0 wide", {0, 5, kTable, {{0, 0, 2, 2, false, {}, Bytes(4, 1)}}}},
        {"screen 0 high", {5, 0, kTable, {{1, 1, 2, 2, false, {}, Bytes(4, 1)}}}},
    };
    for (const Case& c : cases) {
        TBitmap picture = Decode(PictureKind::Gif, MakeGif(c.Layout));
        EXPECT_EQ(picture.Width(), 0) << c.Name;
        EXPECT_EQ(picture.Height(), 0) << c.Name;
    }
}

TEST(GifDecoder, RefusesDamagedAndHostileFiles) {
    // A 2 x 1 frame without any colour table (giflib will not write one).
    const Bytes kNoTable = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0,    0,    0, 0x2C, 0,
                            0,   0,   0,   2,   0,   1,   0, 0, 2, 3, 0x44, 0x0A, 0, 0x3B};
    Bytes good = MakeGif({8, 8, kTable, {{0, 0, 8, 8, false, {}, Indices(8, 8, Diagonal)}}});
    Bytes hugeFrame = good;
    // The screen stays 8 x 8, so the size limit has to be applied to the frame as well as to the
    // screen.
    PatchFrameSize(hugeFrame, 4, 65535, 65535);
    Bytes hungryFrame = good;
    // 16000 x 16000 is 256000000 pixels, just under the limit of 268435456. The frame passes that
    // check and must be refused because so short a file cannot hold its data.
    PatchFrameSize(hungryFrame, 4, 16000, 16000);
    struct Case {
        const char* Name;
        Bytes File;
        std::string Message;
    };
    // The messages are compared in full, so a case also fails when the file is refused for another
    // reason than the one it was built for.
    const Case cases[] = {
        {"not a GIF", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "GIF error: Data is not in GIF format"},
        {"no bytes", {}, "GIF error: the file ends too early"},
        {"cut in the frame", Bytes(good.begin(), good.end() - 8), "GIF error: the file ends too early"},
        {"no colour table", kNoTable, "The GIF file has no colour table for its first frame"},
        {"screen of more than 2^28 pixels", MakeGif({65535, 65535, kTable, {}}),
         "The picture is too large: 65535 x 65535 pixels (at most 268435456)"},
        {"frame of more than 2^28 pixels", hugeFrame,
         "The picture is too large: 65535 x 65535 pixels (at most 268435456)"},
        {"frame the file cannot hold", hungryFrame, "The GIF file is too short for its frame of 256000000 pixels"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeError(PictureKind::Gif, c.File), c.Message) << c.Name;
}
