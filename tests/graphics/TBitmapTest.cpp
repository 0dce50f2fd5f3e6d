#include <PictureError.h>
#include <PictureFormats.h>
#include <TBitmap.h>

#include <gtest/gtest.h>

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
