/*
 * Checks that bitmaps share pixels until one is written, and that a write or read copies no more
 * than it must. A copy or AssignForWriting starts out sharing everything; Area and ScanLine then
 * give the writer pixels of its own, the Gather readers may copy to join a mixed span, and the
 * const readers use the caller's spare instead. A needless copy still holds the right bytes, so
 * addresses are compared as well as contents. The order of calls within a test matters, since
 * writes and gathering reads change what is shared. The last two tests check how a picture's kind
 * is found from its first bytes and from its name.
 */
#include "graphics/TBitmap.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"
#include "tests/graphics/BitmapFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

TEST(TBitmap, CopiesSharePixelsUntilTheFirstRowAccess) {
    TBitmap source(3, 2);
    source.ScanLine(1)[4] = 77;
    TBitmap working = source;
    EXPECT_TRUE(working.SharesPixelsWithForTests(source));
    // Gathering a row that lies wholly in the shared pixels returns it where it is, so the two
    // bitmaps still share afterwards.
    EXPECT_EQ(working.GatherRow(1)[4], 77);
    EXPECT_TRUE(working.SharesPixelsWithForTests(source));

    // Asking for the writable row is what separates the bitmaps; the source keeps its 77 because
    // the 5 goes into the copy.
    working.ScanLine(1)[4] = 5;
    EXPECT_FALSE(working.SharesPixelsWithForTests(source));
    EXPECT_EQ(source.GatherRow(1)[4], 77);
    EXPECT_EQ(working.GatherRow(1)[4], 5);
}

// A write to pixels 70..129 of rows 20..29 copies segments 1 and 2 (pixels
// 64..191) of those rows only.
TEST(TBitmap, AWriteCopiesOnlyTheSegmentsItTouches) {
    const TBitmap source = Striped();
    // Built separately, so it shares nothing with source and shows any write that leaks into it.
    const TBitmap original = Striped();
    // The ranges below are worked out for this width: pixel 70 lies in segment 1 and pixel 129 in
    // segment 2.
    ASSERT_EQ(TBitmap::SegmentPixels, 64);
    // A plain copy and a readied picture reach their first write by different routes, but must
    // copy the same segments.
    for (bool readied : {false, true}) {
        SCOPED_TRACE(readied);
        TBitmap working;
        if (readied)
            working.AssignForWriting(source);
        else
            working = source;
        // Right and bottom are exclusive. The pointer is to pixel (70, 20), and the same column
        // one row down is RowBytes further, not 60 pixels further.
        std::uint8_t* area = working.Area(70, 20, 130, 30);
        ASSERT_EQ(area, working.PixelAddressForTests(70, 20));
        for (int y = 0; y < 10; ++y)
            std::fill_n(area + working.RowBytes() * static_cast<std::size_t>(y), 60 * 4, std::uint8_t{9});
        for (int y = 0; y < 64; ++y)
            EXPECT_TRUE(SameRow(source, original, y)) << "the source changed at row " << y;
        EXPECT_FALSE(Shared(working, source, 64, 20, 192, 30));
        EXPECT_TRUE(Shared(working, source, 0, 20, 64, 30));
        EXPECT_TRUE(Shared(working, source, 192, 20, 1000, 30));
        EXPECT_TRUE(Shared(working, source, 0, 0, 1000, 20));
        EXPECT_TRUE(Shared(working, source, 0, 30, 1000, 64));
        // Pixel 64 is in a copied segment but left of the write, so it must have been brought over
        // from the source.
        EXPECT_EQ(*working.PixelAddressForTests(64, 20), *source.PixelAddressForTests(64, 20))
            << "a copied segment lost its pixels";
        EXPECT_EQ(*working.PixelAddressForTests(129, 25), 9);
        // What is copied is this bitmap's alone: writing it again copies
        // nothing more.
        EXPECT_EQ(working.Area(64, 20, 192, 30), working.PixelAddressForTests(64, 20));
        // False although the rows above and below are still the source's: a single copied segment
        // is enough.
        EXPECT_FALSE(working.SharesPixelsWithForTests(source));
    }
}

TEST(TBitmap, UndoAfterAPartialWriteSharesEveryPixelAgain) {
    const TBitmap source = Striped();
    TBitmap working;
    working.AssignForWriting(source);
    EXPECT_TRUE(working.SharesPixelsWithForTests(source));
    // ScanLine takes the whole of row 0, while Area takes only the last segment of row 63, pixels
    // 960 to 999.
    working.ScanLine(0)[0] = 9;
    working.Area(990, 63, 1000, 64)[0] = 9;
    const std::uint8_t* copied = working.PixelAddressForTests(990, 63);
    // Readying again from the same source forgets both copies, which is how an undo drops a
    // partial write without copying the picture back.
    working.AssignForWriting(source);
    EXPECT_TRUE(working.SharesPixelsWithForTests(source));
    EXPECT_TRUE(Shared(working, source, 0, 0, 1000, 64));
    EXPECT_EQ(working.GatherRow(0)[0], Row(source, 0)[0]);
    // The buffer is kept for the next writes.
    EXPECT_EQ(working.Area(990, 63, 1000, 64), copied);
    // The address is the old one but the contents are fresh: the 9 written before the undo must
    // not show through when the segment is copied again.
    EXPECT_EQ(*copied, *source.PixelAddressForTests(990, 63));
    // The Area call above copied a segment once more, so the plain Assign also has something to
    // drop.
    working.Assign(source);
    EXPECT_TRUE(working.SharesPixelsWithForTests(source));
}

// Reads of spans and rows that mix copied and shared segments see this
// bitmap's pixels; whole rows and the whole picture become one block.
TEST(TBitmap, ReadsOfMixedSpansAndWholeRows) {
    const TBitmap source = Striped();
    TBitmap working;
    working.AssignForWriting(source);
    working.Area(100, 10, 101, 12)[0] = 1; // segment 1 of rows 10 and 11
    working.Area(5, 40, 6, 41)[0] = 2;     // segment 0 of row 40
    struct Case {
        // MaxRows caps the answer; Rows is how many rows from Y on can be read from the one
        // pointer, and Copied tells whether it points into this bitmap's buffer instead of the
        // source's.
        int Y, X0, X1, MaxRows;
        int Rows;
        bool Copied;
    };
    // Rows end where the place of the pixels changes: from row 12 the shared run is rows 12 to 39,
    // 28 rows, as row 40 holds a copy. Columns 200 to 999 hold no copies, so all 64 rows come at
    // once. The fourth case changes the picture: it copies segment 0 of rows 10 and 11, which the
    // checks after the loop rely on.
    const Case cases[] = {
        {0, 0, 1000, 64, 10, false}, // up to the first row holding copies
        {0, 200, 1000, 64, 64, false}, {10, 64, 128, 54, 2, true},
        {10, 0, 128, 54, 2, true}, // mixed: the span is completed
        {12, 0, 1000, 52, 28, false},  {40, 0, 10, 5, 1, true},
        {41, 0, 10, 23, 23, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Y << " " << c.X0 << ".." << c.X1);
        int rows = 0;
        const std::uint8_t* first = working.GatherRows(c.Y, c.X0, c.X1, c.MaxRows, rows);
        EXPECT_EQ(rows, c.Rows);
        EXPECT_EQ(first == source.PixelAddressForTests(c.X0, c.Y), !c.Copied);
        for (int k = 0; k < rows; ++k)
            for (int x = c.X0; x < c.X1; ++x)
                ASSERT_EQ(
                    std::memcmp(first + working.RowBytes() * static_cast<std::size_t>(k) + std::size_t{4} * (x - c.X0),
                                working.PixelAddressForTests(x, c.Y + k), 4),
                    0);
    }
    EXPECT_NE(working.PixelAddressForTests(0, 11), source.PixelAddressForTests(0, 11))
        << "the mixed span was not completed";
    EXPECT_EQ(working.PixelAddressForTests(0, 11)[0], source.PixelAddressForTests(0, 11)[0]);
    EXPECT_TRUE(Shared(working, source, 128, 10, 1000, 12)) << "a read copied more than its span";
    EXPECT_TRUE(Shared(working, source, 0, 12, 1000, 13)) << "a read copied a row";
    // Only segment 0 of row 40 was copied so far; gathering the row brings over the rest. Byte 20
    // is pixel 5, the one written, and from byte 24 on the row is the source's.
    const std::uint8_t* row40 = working.GatherRow(40);
    EXPECT_EQ(row40[20], 2);
    EXPECT_TRUE(std::equal(row40 + 24, row40 + 4000, Row(source, 40).begin() + 24));
    // The last pixel must follow in the same block, or the pointer could not be used for the whole
    // row.
    EXPECT_EQ(working.PixelAddressForTests(999, 40), row40 + std::size_t{4} * 999);
    const std::uint8_t* bits = working.GatherBits();
    // Rows 10, 11 and 40 differ from the source by the writes, so they are compared with the
    // bitmap's own rows, and their written bytes are checked by value below.
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(std::memcmp(bits + std::size_t{4000} * y,
                              y == 10 || y == 11 || y == 40 ? working.GatherRow(y) : Row(source, y).data(), 4000),
                  0)
            << y;
    // Pixel 100 of row 10 starts at byte 400 of its row, and pixel 5 of row 40 at byte 20.
    EXPECT_EQ(bits[4000 * 10 + 400], 1);
    EXPECT_EQ(bits[4000 * 40 + 20], 2);
}

TEST(TBitmap, CopiesOfACopyKeepTheirOwnPixels) {
    TBitmap source = Striped();
    const TBitmap original = Striped();
    TBitmap working;
    working.AssignForWriting(source);
    working.ScanLine(20)[0] = 1;
    // Taken after row 20 was copied, so saved shares two things: working's copy of that row and
    // the source's other rows.
    TBitmap saved = working;
    EXPECT_TRUE(saved.SharesPixelsWithForTests(working));
    saved.ScanLine(20)[0] = 2;
    // The source is written while the other two still read row 40 from it, so it has to step aside
    // as any other holder would.
    source.ScanLine(40)[0] = 3;
    working.ScanLine(50)[0] = 4;
    EXPECT_EQ(working.GatherRow(20)[0], 1);
    EXPECT_EQ(saved.GatherRow(20)[0], 2);
    // Each bitmap is checked at a row that another one wrote, and must still show the original
    // there.
    EXPECT_TRUE(SameRow(working, original, 40));
    EXPECT_TRUE(SameRow(saved, original, 50));
    EXPECT_TRUE(SameRow(source, original, 20));
    EXPECT_TRUE(SameRow(source, original, 50));
}

TEST(TBitmap, PixelsNobodySharesAreWrittenInPlace) {
    TBitmap picture = Striped();
    const std::uint8_t* row40 = picture.GatherRow(40);
    EXPECT_EQ(picture.ScanLine(40), row40);
    // Pixel 3 starts 12 bytes into the row; the equal address shows that nothing moved.
    EXPECT_EQ(picture.Area(3, 40, 5, 42), row40 + 12);
    {
        // While this copy lives the pixels have two holders, so the same call that wrote in place
        // above must now move the row.
        const TBitmap copy = picture;
        EXPECT_NE(picture.ScanLine(40), row40);
    }
    // row40 still points at the old pixels, which the picture goes on using for the rows it did
    // not copy. Nothing was written, so both places hold the same byte.
    EXPECT_EQ(picture.GatherRow(40)[0], row40[0]);
}

// The const readers give a span where it lies when it lies in one block,
// and put it together in the caller's spare otherwise; they change nothing:
// every segment stays where it was, the source keeps sharing what it shared.
TEST(TBitmap, ConstReadsOfSpansChangeNothing) {
    const TBitmap source = Striped();
    TBitmap working;
    working.AssignForWriting(source);
    Fill(working, 100, 10, 101, 12, 1); // segment 1 of rows 10 and 11
    working.ScanLine(40)[8] = 2;        // all of row 40
    // Where the returned pointer should lie: in the source's pixels, in this bitmap's own copies,
    // or in the caller's spare.
    enum class From { Source, Copies, Spare };
    struct Case {
        int Y, X0, X1;
        From Origin;
    };
    // What counts is whether the span crosses from shared to copied. In row 10, pixels 60 to 69
    // touch shared segment 0 and copied segment 1, so they go to the spare, while 100 alone stays
    // in place. In row 11, 127 and 128 are on two sides of the same kind of border. Row 40 is
    // copied whole, so every span of it is in place.
    const Case cases[] = {
        {0, 0, 1000, From::Source},    {10, 0, 64, From::Source},   {10, 64, 128, From::Copies},
        {10, 100, 101, From::Copies},  {10, 60, 70, From::Spare},   {11, 0, 1000, From::Spare},
        {11, 127, 129, From::Spare},   {40, 0, 1000, From::Copies}, {40, 990, 1000, From::Copies},
        {63, 999, 1000, From::Source},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Y << " " << c.X0 << ".." << c.X1);
        // Exactly as long as the span: the reader must put pixel X0 at the start of the spare, not
        // at its column.
        std::vector<std::uint8_t> spare(std::size_t{4} * static_cast<std::size_t>(c.X1 - c.X0));
        const std::uint8_t* got = working.ReadSpan(c.Y, c.X0, c.X1, spare.data());
        const std::uint8_t* where = c.Origin == From::Spare    ? spare.data()
                                    : c.Origin == From::Source ? source.PixelAddressForTests(c.X0, c.Y)
                                                               : working.PixelAddressForTests(c.X0, c.Y);
        EXPECT_EQ(got, where);
        for (int x = c.X0; x < c.X1; ++x)
            ASSERT_EQ(std::memcmp(got + std::size_t{4} * static_cast<std::size_t>(x - c.X0),
                                  working.PixelAddressForTests(x, c.Y), 4),
                      0)
                << x;
        if (c.X0 == 0 && c.X1 == 1000) {
            EXPECT_EQ(Row(working, c.Y), std::vector<std::uint8_t>(got, got + 4000));
        }
    }
    // Rows 10 and 11 were read across this border above; GatherRows would have copied segment 0 at
    // that point.
    EXPECT_TRUE(Shared(working, source, 0, 10, 64, 12)) << "a read completed a mixed span";
    EXPECT_TRUE(Shared(working, source, 128, 10, 1000, 12)) << "a read completed a mixed row";
    EXPECT_TRUE(Shared(working, source, 0, 0, 1000, 10));
}

// The buffer that readying makes or keeps holds nothing until written: a
// picture readied and written in one place reads as its source everywhere
// else, also when readied again (the buffer kept, its copies forgotten) and
// written elsewhere. 2000 x 2100 takes every part of the buffer from the
// system, not from the heap.
TEST(TBitmap, AReadiedPictureWrittenInOnePlaceReadsRightEverywhere) {
    const TBitmap source = Striped(2000, 2100);
    const Rows original = AllRows(source);
    struct Case {
        int Left, Top, Right, Bottom;
    };
    // The first and last pixel, two pixels astride the border at 64, one column through every row,
    // one full row, and a block in the middle.
    const Case cases[] = {{0, 0, 1, 1},        {1999, 2099, 2000, 2100}, {63, 700, 65, 701},
                          {500, 0, 501, 2100}, {0, 1500, 2000, 1501},    {1000, 1000, 1100, 1100}};
    // Kept across the cases, so each readying after the first meets a buffer that still holds the
    // writes of the case before.
    TBitmap working;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << ", " << c.Top);
        working.AssignForWriting(source);
        Fill(working, c.Left, c.Top, c.Right, c.Bottom, 3);
        Rows want = original;
        Fill(want, c.Left, c.Top, c.Right, c.Bottom, 3);
        ASSERT_TRUE(AllRows(working) == want);
        // The whole picture is gathered from a copy, so that working itself stays partly shared
        // for the next readying.
        TBitmap whole = working;
        const std::uint8_t* bits = whole.GatherBits();
        for (int y = 0; y < source.Height(); ++y)
            ASSERT_TRUE(std::equal(want[static_cast<std::size_t>(y)].begin(), want[static_cast<std::size_t>(y)].end(),
                                   bits + whole.RowBytes() * static_cast<std::size_t>(y)))
                << y;
        EXPECT_TRUE(AllRows(source) == original);
    }
}

TEST(TBitmap, RowAccessOutsideThePictureThrows) {
    TBitmap b(2, 2);
    EXPECT_THROW(b.ScanLine(-1), std::out_of_range);
    EXPECT_THROW(b.ScanLine(2), std::out_of_range);
    // Room for a full row of 2 pixels, so only the bad arguments can be the reason for a throw.
    std::uint8_t spare[8];
    EXPECT_THROW(b.ReadRow(2, spare), std::out_of_range);
    // An empty span is refused like one past the right edge: X0 must be less than X1, and X1 at
    // most the width.
    EXPECT_THROW(b.ReadSpan(0, 1, 1, spare), std::out_of_range);
    EXPECT_THROW(b.ReadSpan(1, 1, 3, spare), std::out_of_range);
    EXPECT_THROW(b.GatherRow(-1), std::out_of_range);
    // A default bitmap has no rows, so even row 0 is out of range; asking for the whole picture
    // gives null instead of throwing.
    TBitmap empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_THROW(empty.ScanLine(0), std::out_of_range);
    EXPECT_THROW(empty.ReadRow(0, spare), std::out_of_range);
    EXPECT_EQ(empty.GatherBits(), nullptr);
}

TEST(TBitmap, RefusesMoreThanTheLimitBeforeAllocating) {
    // 32768 x 8193 is 268468224 pixels. Each side is modest alone, so it is the product that has
    // to be checked. A negative side gives the same kind of error.
    EXPECT_THROW(TBitmap(1 << 15, (1 << 13) + 1), PictureError);
    EXPECT_THROW(TBitmap(-1, 5), PictureError);
}

TEST(PictureFormats, ContentsAreKnownByTheirFirstBytes) {
    // The length 8 is passed because the text starts with zero bytes, which would otherwise end
    // it. The literal is split after \x18 since the f of ftyp would be read as another hex digit.
    auto box = [](const std::string& Brand) {
        const std::string head = std::string("\0\0\0\x18"
                                             "ftyp",
                                             8) +
                                 Brand + std::string(4, '\0');
        return std::vector<std::uint8_t>(head.begin(), head.end());
    };
    const std::vector<std::uint8_t> riff = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'};
    // The same container with another type in bytes 8 to 11, so RIFF alone must not be enough;
    // likewise 11 bytes of the WebP header are one too few.
    const std::vector<std::uint8_t> wave = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'};
    const std::pair<std::vector<std::uint8_t>, PictureKind> cases[] = {
        {riff, PictureKind::Webp},
        {wave, PictureKind::None},
        {std::vector<std::uint8_t>(riff.begin(), riff.begin() + 11), PictureKind::None},
        {box("heic"), PictureKind::Heif},
        {box("mif1"), PictureKind::Heif},
        {box("avif"), PictureKind::Heif},
        {box("avis"), PictureKind::Heif},
        {box("isom"), PictureKind::None},
        {box("mp42"), PictureKind::None},
        {{'G', 'I', 'F', '8', '9', 'a'}, PictureKind::Gif},
    };
    for (const auto& [bytes, kind] : cases)
        EXPECT_EQ(DecoderKindForContents(bytes), kind) << std::string(bytes.begin(), bytes.end());
}

TEST(PictureFormats, DecoderIsChosenByTheUpperCasedEnding) {
    // Only the last letters count, not a dot: abmp is a bitmap. Endings one letter short, such as
    // a.web and a.avi, match nothing, and an empty name gives None.
    const std::pair<const char*, PictureKind> cases[] = {
        {"a.bmp", PictureKind::Bmp},   {"a.BMP", PictureKind::Bmp},   {"abmp", PictureKind::Bmp},
        {"a.jpg", PictureKind::Jpeg},  {"a.Jpg", PictureKind::Jpeg},  {"a.jpeg", PictureKind::Jpeg},
        {"a.JPEG", PictureKind::Jpeg}, {"a.png", PictureKind::Png},   {"a.gif", PictureKind::Gif},
        {"a.tif", PictureKind::None},  {"a.jpe", PictureKind::None},  {"", PictureKind::None},
        {"a.webp", PictureKind::Webp}, {"a.WebP", PictureKind::Webp}, {"a.heic", PictureKind::Heif},
        {"A.HEIC", PictureKind::Heif}, {"a.heif", PictureKind::Heif}, {"a.Avif", PictureKind::Heif},
        {"a.web", PictureKind::None},  {"a.hei", PictureKind::None},  {"a.avi", PictureKind::None},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(DecoderKindForName(name), kind) << name;
}
