#include <PictureError.h>
#include <PictureFormats.h>
#include <TBitmap.h>

#include <gtest/gtest.h>

#include <algorithm>

TEST(TBitmap, CopiesSharePixelsUntilTheFirstRowAccess) {
    TBitmap source(3, 2);
    source.ScanLine(1)[4] = 77;
    TBitmap working = source;
    EXPECT_TRUE(working.SharesPixelsWith(source));
    EXPECT_EQ(working.ConstScanLine(1)[4], 77);
    EXPECT_TRUE(working.SharesPixelsWith(source));

    working.ScanLine(1)[4] = 5;
    EXPECT_FALSE(working.SharesPixelsWith(source));
    EXPECT_EQ(source.ConstScanLine(1)[4], 77);
    EXPECT_EQ(working.ConstScanLine(1)[4], 5);
}

namespace {

// 1000 x 64: rows of 4000 bytes, copied in bands of 16 rows.
TBitmap Striped() {
    TBitmap picture(1000, 64);
    for (int y = 0; y < 64; ++y)
        for (std::size_t k = 0; k < picture.RowBytes(); ++k)
            picture.ScanLine(y)[k] = static_cast<std::uint8_t>(static_cast<std::size_t>(y) * 7 + k);
    return picture;
}

bool SameRow(const TBitmap& a, const TBitmap& b, int y) {
    return std::equal(a.ConstScanLine(y), a.ConstScanLine(y) + a.RowBytes(), b.ConstScanLine(y));
}

} // namespace

TEST(TBitmap, AWriteCopiesOnlyTheBandOfItsRow) {
    const TBitmap source = Striped();
    const TBitmap original = Striped();
    ASSERT_EQ(source.RowsPerBand(), 16);
    TBitmap working = source;
    working.ScanLine(20)[4] = 1;
    EXPECT_EQ(working.ConstScanLine(20)[4], 1);
    EXPECT_FALSE(working.SharesPixelsWith(source));
    for (int y = 0; y < 64; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(working.ConstScanLine(y) == source.ConstScanLine(y), y < 16 || y >= 32) << "shared";
        EXPECT_TRUE(SameRow(source, original, y)) << "the source changed";
        EXPECT_EQ(SameRow(working, source, y), y != 20);
    }
    // The rows of the copied band are the working picture's alone: a second
    // write there copies nothing more.
    const std::uint8_t* row21 = working.ConstScanLine(21);
    EXPECT_EQ(working.ScanLine(21), row21);
}

TEST(TBitmap, UndoAfterAPartialWriteSharesEveryRowAgain) {
    const TBitmap source = Striped();
    TBitmap working = source;
    working.ScanLine(0)[0] = 9;
    working.ScanLine(63)[3999] = 9;
    working.Assign(source);
    EXPECT_TRUE(working.SharesPixelsWith(source));
    for (int y = 0; y < 64; ++y)
        EXPECT_EQ(working.ConstScanLine(y), source.ConstScanLine(y)) << y;
    EXPECT_EQ(working.ConstScanLine(0)[0], source.ConstScanLine(0)[0]);
}

TEST(TBitmap, CopiesOfACopyKeepTheirOwnRows) {
    TBitmap source = Striped();
    const TBitmap original = Striped();
    TBitmap working = source;
    working.ScanLine(20)[0] = 1;
    TBitmap saved = working;
    EXPECT_TRUE(saved.SharesPixelsWith(working));
    saved.ScanLine(20)[0] = 2;
    source.ScanLine(40)[0] = 3;
    working.ScanLine(50)[0] = 4;
    EXPECT_EQ(working.ConstScanLine(20)[0], 1);
    EXPECT_EQ(saved.ConstScanLine(20)[0], 2);
    EXPECT_TRUE(SameRow(working, original, 40));
    EXPECT_TRUE(SameRow(saved, original, 50));
    EXPECT_TRUE(SameRow(source, original, 20));
    EXPECT_TRUE(SameRow(source, original, 50));
}

TEST(TBitmap, RowsAreWrittenInPlaceOnceNothingSharesThem) {
    TBitmap working;
    {
        const TBitmap source = Striped();
        working = source;
        working.ScanLine(20)[0] = 1;
    }
    const std::uint8_t* row40 = working.ConstScanLine(40);
    EXPECT_EQ(working.ScanLine(40), row40);
    EXPECT_EQ(working.ConstScanLine(20)[0], 1);
}

TEST(TBitmap, RunsOfRowsAndTheGatheredBlock) {
    const TBitmap source = Striped();
    TBitmap working = source;
    EXPECT_EQ(working.ContiguousRows(0), 64);
    EXPECT_EQ(working.ContiguousRows(63), 1);
    working.ScanLine(20)[4] = 1;
    working.ScanLine(50)[4] = 2;
    const std::pair<int, int> runs[] = {{0, 16}, {15, 1}, {16, 16}, {20, 12}, {32, 16}, {48, 16}, {-1, 0}, {64, 0}};
    for (auto [y, rows] : runs)
        EXPECT_EQ(working.ContiguousRows(y), rows) << y;
    const std::uint8_t* bits = working.ConstBits();
    for (int y = 0; y < 64; ++y)
        ASSERT_TRUE(std::equal(working.ConstScanLine(y), working.ConstScanLine(y) + 4000, bits + std::size_t{4000} * y))
            << y;
    EXPECT_EQ(bits[4000 * 20 + 4], 1);
    EXPECT_EQ(bits[4000 * 50 + 4], 2);
    EXPECT_EQ(working.ContiguousRows(0), 64);
    EXPECT_FALSE(working.SharesPixelsWith(source));
}

TEST(TBitmap, RowAccessOutsideThePictureThrows) {
    TBitmap b(2, 2);
    EXPECT_THROW(b.ScanLine(-1), std::out_of_range);
    EXPECT_THROW(b.ScanLine(2), std::out_of_range);
    TBitmap empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_THROW(empty.ScanLine(0), std::out_of_range);
}

TEST(TBitmap, RefusesMoreThanTheLimitBeforeAllocating) {
    EXPECT_THROW(TBitmap(1 << 15, (1 << 13) + 1), PictureError);
    EXPECT_THROW(TBitmap(-1, 5), PictureError);
}

TEST(PictureFormats, DecoderIsChosenByTheUpperCasedEnding) {
    const std::pair<const char*, PictureKind> cases[] = {
        {"a.bmp", PictureKind::Bmp},   {"a.BMP", PictureKind::Bmp},  {"abmp", PictureKind::Bmp},
        {"a.jpg", PictureKind::Jpeg},  {"a.Jpg", PictureKind::Jpeg}, {"a.jpeg", PictureKind::Jpeg},
        {"a.JPEG", PictureKind::Jpeg}, {"a.png", PictureKind::Png},  {"a.gif", PictureKind::Gif},
        {"a.tif", PictureKind::None},  {"a.jpe", PictureKind::None}, {"", PictureKind::None},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(DecoderKindForName(name), kind) << name;
}
