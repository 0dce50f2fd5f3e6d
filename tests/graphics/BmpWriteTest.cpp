/*
 * Encodes small pictures into a MemorySink and looks at the bytes that come out: first the header
 * fields and row order one by one, then whole round trips through DecodeBmp, then pictures without
 * pixels. Patterned supplies the input, with a byte pattern that gives away swapped rows or
 * shifted bytes.
 */
#include "tests/graphics/EncoderTestSupport.h"

#include "graphics/BmpCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The top byte is widened before its shift, because 0x80 or more shifted by 24 would not fit a
// signed int.
std::uint32_t Get32(const std::uint8_t* P) {
    return P[0] | P[1] << 8 | P[2] << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}

TBitmap Patterned(int Width, int Height) {
    TBitmap picture(Width, Height);
    for (int y = 0; y < Height; ++y)
        for (int i = 0; i < 4 * Width; ++i)
            picture.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 31 + i * 7 + 1);
    return picture;
}

TEST(BmpEncode, WritesTheHeadersAndRowsFromTheBottomUp) {
    const TBitmap picture = Patterned(3, 2);
    MemorySink sink;
    EncodeBmp(picture, sink);
    const Bytes& b = sink.Written;
    ASSERT_EQ(b.size(), 54u + 24u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // Offset 26 covers two 16-bit fields in one read: 1 in the low half and 32 in the high half.
    // The 78 at offset 2 is the whole file, 54 header bytes plus 2 rows of 3 * 4 bytes.
    const std::pair<std::size_t, std::uint32_t> fields[] = {
        {2, 78}, {6, 0},   {10, 54}, {14, 40}, {18, 3}, {22, 2}, {26, 1 | 32 << 16},
        {30, 0}, {34, 24}, {38, 0},  {42, 0},  {46, 0}, {50, 0},
    };
    for (const auto& [at, value] : fields)
        EXPECT_EQ(Get32(&b[at]), value) << "header field at byte " << at;
    std::uint8_t spare[12];
    EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 66), Bytes(picture.ReadRow(1, spare), picture.ReadRow(1, spare) + 12));
    EXPECT_EQ(Bytes(b.begin() + 66, b.end()), Bytes(picture.ReadRow(0, spare), picture.ReadRow(0, spare) + 12));
}

TEST(BmpEncode, RoundTripKeepsEveryByteAndWritesInBlocks) {
    for (const auto& [w, h] : {std::pair{301, 257}, std::pair{7, 2000}, std::pair{70000, 2}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        TBitmap picture = Patterned(w, h);
        MemorySink sink;
        EncodeBmp(picture, sink);
        // The limit is the same for 2000 short rows as for 2 long ones, so a write for each row
        // would fail.
        EXPECT_LE(sink.Writes, 4);
        TBitmap back = DecodeBmp(sink.Written);
        ASSERT_EQ(back.Width(), w);
        ASSERT_EQ(back.Height(), h);
        EXPECT_TRUE(std::equal(back.GatherBits(), back.GatherBits() + std::size_t{4} * w * h, picture.GatherBits()));
    }
}

TEST(BmpEncode, EmptyPictureGivesHeadersOnly) {
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 4}}) {
        MemorySink sink;
        EncodeBmp(TBitmap(w, h), sink);
        ASSERT_EQ(sink.Written.size(), 54u);
        EXPECT_EQ(Get32(&sink.Written[2]), 54u);
        EXPECT_EQ(Get32(&sink.Written[18]), static_cast<std::uint32_t>(w));
        EXPECT_EQ(Get32(&sink.Written[22]), static_cast<std::uint32_t>(h));
        EXPECT_EQ(Get32(&sink.Written[34]), 0u);
    }
}

} // namespace
