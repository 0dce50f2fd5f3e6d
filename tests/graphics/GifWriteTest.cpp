/*
 * Encodes small and large pictures as GIF into a memory sink and checks the result in two ways.
 * One test walks the raw bytes from header to trailer. Others hand the bytes to giflib and compare
 * its indices and colour table with values computed here. Both rest on one fixed palette, a cube
 * of six levels per channel spaced 51 apart, so an index can be predicted from a pixel without
 * asking the encoder. The last tests cover sides that are too long and sinks that fail.
 */
#include "tests/graphics/EncoderTestSupport.h"

#include "graphics/GifCodec.h"
#include "graphics/PictureError.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include <gif_lib.h>

namespace {

Bytes EncodeGifBytes(const TBitmap& Picture) {
    MemorySink sink;
    EncodeGif(Picture, sink);
    return sink.Written;
}

// Index is 36 * red + 6 * green + blue, each a level from 0 to 5. For example 50 = 36 * 1 + 6 * 2
// + 2 gives {51, 102, 102}. The cube fills 216 of the 256 table entries; the rest are expected to
// be black.
Rgb CubeColour(int Index) {
    if (Index >= 216)
        return {0, 0, 0};
    return {static_cast<std::uint8_t>(Index / 36 * 51), static_cast<std::uint8_t>(Index / 6 % 6 * 51),
            static_cast<std::uint8_t>(Index % 6 * 51)};
}

// The inverse of CubeColour for a pixel that need not lie on the cube. A channel moves up to a
// level from 3 below it, not from halfway: 47 gives 0, 48 gives 1, 252 gives 5.
int ExpectedIndex(Rgb C) {
    auto level = [](int V) { return (V + 3) / 51; };
    return 36 * level(C.R) + 6 * level(C.G) + level(C.B);
}

TEST(GifWriter, WritesTheDescribedFile) {
    const int width = 7, height = 5;
    const Bytes gif = EncodeGifBytes(NoisyPicture(width, height));
    // Header and screen take 13 bytes, the image descriptor 10 and the colour table 768. The fixed
    // offsets below are read without further checks, so a shorter file has to stop the test here.
    ASSERT_GT(gif.size(), 13u + 10u + 768u + 3u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
    // Logical screen: W, H, no global table (0x77), background 0, aspect 0.
    EXPECT_EQ(LittleEndian16(&gif[6]), width);
    EXPECT_EQ(LittleEndian16(&gif[8]), height);
    EXPECT_EQ(Bytes(gif.begin() + 10, gif.begin() + 13), (Bytes{0x77, 0, 0}));
    // The image comes next: no extension block before it.
    std::size_t p = 13;
    EXPECT_EQ(gif[p], 0x2C);
    // Position 0,0, then the size in little-endian order. In 0x87 the top bit announces a local
    // table, the low three bits give it 2^(7 + 1) = 256 entries, and the clear bit 6 means the
    // rows are not interlaced.
    EXPECT_EQ(Bytes(gif.begin() + p + 1, gif.begin() + p + 10), (Bytes{0, 0, 0, 0, width, 0, height, 0, 0x87}));
    p += 10;
    for (int i = 0; i < 256; ++i, p += 3) {
        Rgb want = CubeColour(i);
        ASSERT_EQ((Rgb{gif[p], gif[p + 1], gif[p + 2]}), want) << "entry " << i;
    }
    EXPECT_EQ(gif[p++], 8) << "LZW minimum code size";
    // Each data block is a length byte followed by that many bytes, and a zero length ends the
    // chain. A wrong length can carry p past the end, which the assertion after the loop catches.
    while (p < gif.size() && gif[p] != 0)
        p += 1 + gif[p];
    ASSERT_LT(p, gif.size());
    ++p; // the zero-length block
    // Only the trailer follows: no second image, no extension after the image.
    EXPECT_EQ(Bytes(gif.begin() + p, gif.end()), Bytes{0x3B});
}

struct DecodedGif {
    int Width = 0, Height = 0, Images = 0, Extensions = 0, ScreenExtensions = 0;
    // Both start as true, the value the tests reject, so a decode that fails early cannot pass for
    // a good one.
    bool GlobalTable = true, Interlaced = true;
    std::vector<Rgb> Table;
    Bytes Indices;
};

// giflib's read callback. UserData points to the bytes and the position reached so far, which
// moves on with each call. At the end of the data it returns fewer bytes than asked for, down to
// 0.
int ReadFromBytes(GifFileType* Gif, GifByteType* Out, int Size) {
    auto* source = static_cast<std::pair<const Bytes*, std::size_t>*>(Gif->UserData);
    int n = std::min<int>(Size, static_cast<int>(source->first->size() - source->second));
    std::copy_n(source->first->data() + source->second, n, Out);
    source->second += static_cast<std::size_t>(n);
    return n;
}

// The first image's extensions, interlacing, local table and indices.
void ReadFirstImage(const SavedImage& Image, DecodedGif& Out) {
    Out.Extensions = Image.ExtensionBlockCount;
    Out.Interlaced = Image.ImageDesc.Interlace;
    // Without a local colour table the pointer is null and Table stays empty, which the callers'
    // size check reports.
    if (Image.ImageDesc.ColorMap)
        for (int i = 0; i < Image.ImageDesc.ColorMap->ColorCount; ++i) {
            const GifColorType& c = Image.ImageDesc.ColorMap->Colors[i];
            Out.Table.push_back({c.Red, c.Green, c.Blue});
        }
    // The raster holds one byte per pixel. It is copied because giflib frees it when the file is
    // closed.
    Out.Indices.assign(Image.RasterBits,
                       Image.RasterBits + static_cast<std::size_t>(Image.ImageDesc.Width) * Image.ImageDesc.Height);
}

DecodedGif DecodeWithGiflib(const Bytes& Content) {
    DecodedGif out;
    std::pair<const Bytes*, std::size_t> source{&Content, 0};
    int error = 0;
    // giflib keeps the address of source for its later reads, so source has to live until
    // DGifCloseFile.
    GifFileType* gif = DGifOpen(&source, ReadFromBytes, &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    // An ASSERT macro cannot be used in a function that returns a value, so the null handle is
    // reported above and left here by hand.
    if (gif == nullptr)
        return out;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    out.Width = gif->SWidth;
    out.Height = gif->SHeight;
    out.GlobalTable = gif->SColorMap != nullptr;
    out.Images = gif->ImageCount;
    // giflib stores extensions that precede an image with that image, and those after the last
    // image with the file. The test adds both counts to show that there are none at all.
    out.ScreenExtensions = gif->ExtensionBlockCount;
    if (gif->ImageCount > 0)
        ReadFirstImage(gif->SavedImages[0], out);
    DGifCloseFile(gif, &error);
    return out;
}

// giflib reads back one image with the cube's index of every pixel, and no
// extension, so no transparent index either.
TEST(GifWriter, GiflibReadsTheIndicesBack) {
    for (const TBitmap& picture :
         {NoisyPicture(1, 1, 2), NoisyPicture(13, 9, 3), NoisyPicture(513, 300, 4), SmoothPicture(640, 20)}) {
        SCOPED_TRACE(std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()));
        DecodedGif decoded = DecodeWithGiflib(EncodeGifBytes(picture));
        EXPECT_EQ(decoded.Width, picture.Width());
        EXPECT_EQ(decoded.Height, picture.Height());
        EXPECT_FALSE(decoded.GlobalTable);
        EXPECT_EQ(decoded.Images, 1);
        EXPECT_EQ(decoded.Extensions + decoded.ScreenExtensions, 0);
        EXPECT_FALSE(decoded.Interlaced);
        ASSERT_EQ(decoded.Table.size(), 256u);
        // Guards the indexing in the loops below, which would otherwise read past a short raster.
        ASSERT_EQ(decoded.Indices.size(), static_cast<std::size_t>(picture.Width()) * picture.Height());
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                ASSERT_EQ(decoded.Indices[static_cast<std::size_t>(y) * picture.Width() + x],
                          ExpectedIndex(GetPixel(picture, x, y)))
                    << x << "," << y;
    }
}

// The inputs sit on both sides of each step: 47 and 48, 98 and 99, 149 and 150, 200 and 201, 251
// and 252. {150, 200, 201} has levels 3, 3 and 4, so its index is 108 + 18 + 4 = 130 and its
// stored colour {153, 153, 204}.
TEST(GifWriter, ReducesEachPixelToTheNearestCubeLevelWithoutDithering) {
    struct Case {
        Rgb In;
        int Index;
        Rgb Stored;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, {0, 0, 0}},           {{255, 255, 255}, 215, {255, 255, 255}},
        {{47, 48, 252}, 11, {0, 51, 255}},   {{26, 26, 26}, 0, {0, 0, 0}},
        {{98, 99, 149}, 50, {51, 102, 102}}, {{150, 200, 201}, 130, {153, 153, 204}},
        {{251, 252, 3}, 174, {204, 255, 0}},
    };
    const int count = static_cast<int>(std::size(cases));
    // A second row of the same pixels: an error carried over would change it.
    TBitmap picture(count, 2);
    for (int x = 0; x < count; ++x)
        for (int y = 0; y < 2; ++y)
            SetPixel(picture, x, y, cases[x].In);
    DecodedGif decoded = DecodeWithGiflib(EncodeGifBytes(picture));
    ASSERT_EQ(decoded.Indices.size(), static_cast<std::size_t>(2 * count));
    ASSERT_EQ(decoded.Table.size(), 256u);
    for (int x = 0; x < count; ++x)
        for (int y = 0; y < 2; ++y) {
            int index = decoded.Indices[static_cast<std::size_t>(y) * count + x];
            EXPECT_EQ(index, cases[x].Index) << "case " << x << " row " << y;
            EXPECT_EQ(decoded.Table[static_cast<std::size_t>(index)], cases[x].Stored) << "case " << x;
        }
}

// GIF stores each side in 16 bits, so 65535 is the longest one.
TEST(GifWriter, RefusesSidesTheFormatCannotHold) {
    MemorySink sink;
    EXPECT_THROW(EncodeGif(TBitmap(65536, 1), sink), PictureError);
    EXPECT_THROW(EncodeGif(TBitmap(1, 65536), sink), PictureError);
    // An empty sink shows that the size is checked before the first byte goes out.
    EXPECT_TRUE(sink.Written.empty());
    EXPECT_NO_THROW(EncodeGif(TBitmap(65535, 1), sink));
}

// The sink's error comes out unchanged, the last piece of the file included.
TEST(GifWriter, PassesOnAFailedWrite) {
    const TBitmap picture = NoisyPicture(400, 300, 9);
    const std::size_t size = EncodeGifBytes(picture).size();
    // Makes sure that the limit of 65536 falls well inside the file, so that an error after a good
    // deal of output is covered too.
    ASSERT_GT(size, 2u * 65536u);
    // size - 1 is one byte short of the whole file, so there only the end of the output can fail.
    for (std::size_t limit : {std::size_t{0}, std::size_t{100}, std::size_t{65536}, size - 1}) {
        FailingSink sink(limit);
        try {
            EncodeGif(picture, sink);
            ADD_FAILURE() << "no error for limit " << limit;
        } catch (const FileError& e) {
            EXPECT_STREQ(e.what(), "Stream write error");
        }
    }
}

} // namespace
