/*
 * Checks PaintMosaicCells, PaintMosaicRect and DabArea against slow references that test and set
 * one pixel at a time. ReferenceDab and ReferenceRect paint a copy of the same picture and return
 * the rectangle they wrote, and the tests compare both the bytes and that rectangle. Fixed tables
 * add cells and areas worked out by hand, so a mistake shared by reference and brush would still
 * show. The random pictures use fixed seeds, and the table tests start each case from an unpainted
 * copy.
 */
#include "document/MosaicBrush.h"
#include "tests/document/BrushFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Grows r to hold pixel (x, y).
void Include(TRect& R, int X, int Y) {
    // The first pixel has to replace the empty rectangle: taking the minimum with its zeros would
    // pull the area to the origin. Pixel (5, 7) gives {5, 7, 6, 8}, as right and bottom are
    // exclusive.
    if (R.IsEmpty()) {
        R = TRect{X, Y, X + 1, Y + 1};
        return;
    }
    R = TRect{std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1), std::max(R.Bottom, Y + 1)};
}

struct Visit {
    int Column;
    int Row;
    int Count;
    // Compares Count too, so a test that cares only about which cells were painted sets it to 0 on
    // both sides.
    bool operator==(const Visit&) const = default;
};

// Add takes red from bits 16 to 23, while Colour returns it in the lowest byte, because GetPixel32
// and SetPixel32 order the channels differently. One pixel 0x102030 thus gives 0x302010. Averages
// are rounded down, and Colour must not be called with Count 0, which would divide by zero.
struct CellSums {
    std::int32_t Red = 0, Green = 0, Blue = 0, Count = 0;
    void Add(std::uint32_t Value) {
        Red += static_cast<std::int32_t>((Value >> 16) & 0xFF);
        Green += static_cast<std::int32_t>((Value >> 8) & 0xFF);
        Blue += static_cast<std::int32_t>(Value & 0xFF);
        ++Count;
    }
    std::uint32_t Colour() const {
        return static_cast<std::uint32_t>(Red / Count + Green / Count * 256 + Blue / Count * 65536);
    }
};

// The dab as its steps read, pixel by pixel through PtInRect, GetPixel32 and
// SetPixel32. Records every cell visited, with the pixels it counted.
// NOLINTNEXTLINE(readability-function-size): the reference keeps the steps of the dab in one reading
TRect ReferenceDab(TBitmap& Picture, const TRect& Client, int X, int Y, int Brush, int Cell,
                   std::vector<Visit>* Visits = nullptr) {
    // Brush 3 and cell 8 give half 12, so X 100 starts at column (100 - 12 + 4) / 8 = 11. Integer
    // division rounds towards zero, which matters near the left and top edges: X 0 gives -8 / 8 =
    // -1, but X 1 gives -7 / 8 = 0. The dab at 1 therefore paints three columns and the dab at 0
    // only two.
    const int half = (Brush * Cell) / 2;
    const int firstColumn = (X - half + 4) / Cell;
    const int firstRow = (Y - half + 4) / Cell;
    TRect written;
    for (int i = 0; i < Brush; ++i) {
        for (int j = 0; j < Brush; ++j) {
            const int x0 = (firstColumn + j) * Cell, y0 = (firstRow + i) * Cell;
            // Cuts the cell at the right and bottom edges only; beyond them w or h is zero or
            // negative and the loops do not run. Pixels left of or above the picture are kept out
            // by PtInRect alone, so Client must not start below 0.
            const int w = std::min(Picture.Width() - x0, Cell), h = std::min(Picture.Height() - y0, Cell);
            CellSums sums;
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                    if (PtInRect(Client, x0 + px, y0 + py))
                        sums.Add(GetPixel32(Picture, x0 + px, y0 + py));
            // Recorded before the empty cell is skipped, so a test can also see the cells that
            // fell outside.
            if (Visits)
                Visits->push_back(Visit{firstColumn + j, firstRow + i, sums.Count});
            // Without a counted pixel there is no average, and Colour would divide by zero.
            if (sums.Count == 0)
                continue;
            // A second pass over the cell, so that the average is complete before the first of its
            // pixels is overwritten.
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                    if (PtInRect(Client, x0 + px, y0 + py)) {
                        SetPixel32(Picture, x0 + px, y0 + py, sums.Colour());
                        Include(written, x0 + px, y0 + py);
                    }
        }
    }
    return written;
}

// Every cell of the grid that shares a pixel of the picture with [X, X+W) x
// [Y, Y+H) takes the average of its pixels in the picture; cells found by
// testing them all.
TRect ReferenceRect(TBitmap& Picture, int X, int Y, int W, int H, int Cell) {
    TRect written;
    for (int y0 = 0; y0 < Picture.Height(); y0 += Cell) {
        for (int x0 = 0; x0 < Picture.Width(); x0 += Cell) {
            const int w = std::min(Picture.Width() - x0, Cell), h = std::min(Picture.Height() - y0, Cell);
            // The ranges are half open, so a shared border is not a touch: with X 8, W 8 and cell
            // 8, the cell from 0 to 8 is skipped by 8 <= 8 and the one from 16 by 16 <= 16. X + W
            // and Y + H are plain int sums, so callers must keep them from overflowing.
            if (W <= 0 || H <= 0 || x0 + w <= X || X + W <= x0 || y0 + h <= Y || Y + H <= y0)
                continue;
            CellSums sums;
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x)
                    sums.Add(GetPixel32(Picture, x, y));
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) {
                    SetPixel32(Picture, x, y, sums.Colour());
                    Include(written, x, y);
                }
        }
    }
    return written;
}

const std::uint8_t* PixelAt(const TBitmap& Picture, int X, int Y) {
    return Picture.PixelAddressForTests(X, Y);
}

// The blue, green, red average of cell (column, row)'s pixels in picture.
std::vector<int> CellAverage(const TBitmap& Picture, int Column, int Row, int Cell) {
    // The inner loop steps count together with x, so it holds the pixels inside the picture and
    // not Cell * Cell. The cell must have at least one such pixel, or the division fails.
    int sums[3] = {0, 0, 0}, count = 0;
    for (int y = Row * Cell; y < std::min(Picture.Height(), (Row + 1) * Cell); ++y)
        for (int x = Column * Cell; x < std::min(Picture.Width(), (Column + 1) * Cell); ++x, ++count)
            for (int k = 0; k < 3; ++k)
                sums[k] += PixelAt(Picture, x, y)[k];
    return {sums[0] / count, sums[1] / count, sums[2] / count};
}

// Checks that exactly the cells in columns x rows (inclusive ranges) were
// painted over before, each with its own average and fourth bytes 0.
void ExpectCellsPainted(const TBitmap& Before, const TBitmap& After, int Cell, const int (&Columns)[2],
                        const int (&Rows)[2]) {
    // Starting from the whole old picture means that pixels outside the cells are compared as
    // well, fourth bytes included. With an empty range such as {0, -1} nothing is painted, and the
    // check becomes one for an unchanged picture.
    TBitmap want = Before;
    for (int row = Rows[0]; row <= Rows[1]; ++row) {
        for (int column = Columns[0]; column <= Columns[1]; ++column) {
            // Averages come from Before, so they do not depend on the order in which cells are
            // filled in.
            const std::vector<int> average = CellAverage(Before, column, row, Cell);
            for (int y = row * Cell; y < std::min(Before.Height(), (row + 1) * Cell); ++y)
                for (int x = column * Cell; x < std::min(Before.Width(), (column + 1) * Cell); ++x) {
                    std::uint8_t* p = want.ScanLine(y) + 4 * static_cast<std::size_t>(x);
                    p[0] = static_cast<std::uint8_t>(average[0]);
                    p[1] = static_cast<std::uint8_t>(average[1]);
                    p[2] = static_cast<std::uint8_t>(average[2]);
                    p[3] = 0;
                }
        }
    }
    EXPECT_TRUE(Bytes(After) == Bytes(want));
}

TEST(PaintMosaicCells, TableOfDabsVisitsAndPaintsTheCellsGiven) {
    std::mt19937 random(1);
    for (const DabCase& c : dabCases) {
        SCOPED_TRACE(testing::Message() << "dab at " << c.X << ", " << c.Y << " brush " << c.Brush << " cell "
                                        << c.Cell);
        const TBitmap before = RandomPicture(c.Width, c.Height, random);
        const TRect client{0, 0, c.Width, c.Height};

        TBitmap reference = before;
        std::vector<Visit> visits;
        // Checks the table itself against the reference; the brush is tested on its own copy
        // further down.
        ReferenceDab(reference, client, c.X, c.Y, c.Brush, c.Cell, &visits);
        std::vector<Visit> wantPainted, painted;
        // Rows outside and columns inside, the order in which ReferenceDab visits cells, since the
        // two vectors are compared element by element.
        for (int row = c.Rows[0]; row <= c.Rows[1]; ++row)
            for (int column = c.Columns[0]; column <= c.Columns[1]; ++column)
                wantPainted.push_back(Visit{column, row, 0});
        int pixels = 0;
        for (const Visit& v : visits)
            if (v.Count > 0) {
                painted.push_back(Visit{v.Column, v.Row, 0});
                pixels += v.Count;
            }
        // Puts the visit's own count on the expected side, so only column and row are compared.
        // This first cell may lie outside the picture, as column -1 does for the dab at 0, 0.
        EXPECT_EQ(visits.front(), (Visit{c.FirstColumn, c.FirstRow, visits.front().Count}));
        EXPECT_EQ(painted, wantPainted);
        EXPECT_EQ(pixels, c.Pixels);

        EXPECT_EQ(DabArea(c.Width, c.Height, client, c.X, c.Y, c.Brush, c.Cell), c.Covered);
        TBitmap picture = before;
        EXPECT_EQ(PaintMosaicCells(picture, client, c.X, c.Y, c.Brush, c.Cell), c.Covered);
        ExpectCellsPainted(before, picture, c.Cell, c.Columns, c.Rows);
        EXPECT_EQ(Bytes(picture), Bytes(reference));
    }
}

TEST(PaintMosaicCells, HalfRedHalfBlueCellBecomesPurpleWithFourthBytesCleared) {
    TBitmap picture(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = picture.ScanLine(y) + 4 * static_cast<std::size_t>(x);
            // In memory the order is blue, green, red, fourth byte. Half the 64 pixels have 255 in
            // a channel, so its average is 32 * 255 / 64 = 127.5, rounded down to 127. The 0x80 in
            // the fourth byte must become 0.
            const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(x < 4 ? 0 : 255), 0,
                                           static_cast<std::uint8_t>(x < 4 ? 255 : 0), 0x80};
            std::memcpy(p, pixel, 4);
        }
    EXPECT_EQ(PaintMosaicCells(picture, TRect{0, 0, 8, 8}, 3, 3, 1, 8), (TRect{0, 0, 8, 8}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t* p = PixelAt(picture, x, y);
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{127, 0, 127, 0}));
        }
}

TEST(PaintMosaicCells, PictureSmallerThanOneCellTakesOneAverage) {
    std::mt19937 random(2);
    const TBitmap before = RandomPicture(5, 3, random);
    TBitmap picture = before;
    // The 8 pixel cell is cut to 5 by 3, so the average has to be divided by 15 pixels, not 64.
    EXPECT_EQ(PaintMosaicCells(picture, TRect{0, 0, 5, 3}, 2, 1, 1, 8), (TRect{0, 0, 5, 3}));
    ExpectCellsPainted(before, picture, 8, {0, 0}, {0, 0});
}

TEST(PaintMosaicCells, DabWithNoCellInThePictureChangesNothing) {
    std::mt19937 random(3);
    const TBitmap before = RandomPicture(64, 48, random);
    // The points at INT_MIN and INT_MAX check that no arithmetic on the position wraps round into
    // the picture. ReferenceDab is left out here because its X - half would overflow for INT_MIN.
    const int dabs[][4] = {
        {-30, 10, 3, 8},          {10, -40, 3, 8},     {300, 10, 3, 8},          {10, 200, 3, 8},
        {1000, 10, 12, 32},       {10, -1000, 12, 32}, {INT_MIN, INT_MIN, 3, 8}, {INT_MAX, INT_MAX, 12, 32},
        {INT_MIN, INT_MAX, 12, 2}};
    for (const auto& dab : dabs) {
        TBitmap picture = before;
        EXPECT_TRUE(PaintMosaicCells(picture, TRect{0, 0, 64, 48}, dab[0], dab[1], dab[2], dab[3]).IsEmpty());
        EXPECT_TRUE(DabArea(64, 48, TRect{0, 0, 64, 48}, dab[0], dab[1], dab[2], dab[3]).IsEmpty());
        // Still sharing pixels shows more than equal bytes would: a dab that paints nothing must
        // not even make the copy its own pixels.
        EXPECT_TRUE(picture.SharesPixelsWithForTests(before)) << "dab at " << dab[0] << ", " << dab[1];
    }
    // Cells in the picture but outside the client rectangle count as outside.
    TBitmap picture = before;
    // This dab covers pixels 0 to 15 both ways, all in the picture, but the client rectangle
    // starts at 40, 30.
    EXPECT_TRUE(PaintMosaicCells(picture, TRect{40, 30, 64, 48}, 10, 10, 2, 8).IsEmpty());
    EXPECT_TRUE(PaintMosaicCells(picture, TRect{0, 0, 0, 0}, 10, 10, 12, 32).IsEmpty());
    EXPECT_TRUE(picture.SharesPixelsWithForTests(before));
    EXPECT_EQ(Bytes(picture), Bytes(before));
}

TEST(PaintMosaicCells, RepeatedDabsLeaveTheMosaicUnchanged) {
    std::mt19937 random(4);
    TBitmap picture = RandomPicture(200, 150, random);
    // Starts at column (77 - 20 + 4) / 8 = 7 and row 4 and paints five cells each way, columns 7
    // to 11 and rows 4 to 8.
    PaintMosaicCells(picture, TRect{0, 0, 200, 150}, 77, 55, 5, 8);
    const std::vector<std::uint8_t> mosaic = Bytes(picture);
    // The second dab's cells, columns 9-11 and rows 6-8, lie inside the first's.
    EXPECT_FALSE(PaintMosaicCells(picture, TRect{0, 0, 200, 150}, 77, 55, 5, 8).IsEmpty());
    // A cell of one colour averages to exactly that colour, so painting again changes no byte. The
    // returned area is not empty all the same: it tells what was written, not what changed.
    EXPECT_FALSE(PaintMosaicCells(picture, TRect{0, 0, 200, 150}, 80, 60, 3, 8).IsEmpty());
    EXPECT_EQ(Bytes(picture), mosaic);
}

TEST(PaintMosaicCells, SourcePictureIsUnchangedByDabsOnACopy) {
    std::mt19937 random(5);
    const TBitmap source = RandomPicture(300, 200, random);
    const std::vector<std::uint8_t> sourceBytes = Bytes(source);
    // The copy shares the source's pixels until its first write, so a brush that wrote without
    // separating them would change source.
    TBitmap picture = source;
    // Points run from 20 pixels outside the left and top edges to 19 beyond the right and bottom
    // ones, with brushes of 1 to 12 and cells of 2 to 32.
    for (int k = 0; k < 200; ++k)
        PaintMosaicCells(picture, TRect{0, 0, 300, 200}, static_cast<int>(random() % 340) - 20,
                         static_cast<int>(random() % 240) - 20, 1 + static_cast<int>(random() % 12),
                         2 + static_cast<int>(random() % 31));
    EXPECT_FALSE(picture.SharesPixelsWithForTests(source));
    EXPECT_NE(Bytes(picture), sourceBytes);
    EXPECT_EQ(Bytes(source), sourceBytes);
}

// Both ends can come up, and Low must not exceed High. The standard does not fix how the
// distribution uses the generator, so the same seed may give other cases with another standard
// library.
int Between(std::mt19937& Random, int Low, int High) {
    return std::uniform_int_distribution<int>(Low, High)(Random);
}

// Successive dabs on small pictures, with client rectangles that cut the
// picture or reach beyond its right and bottom edges, points anywhere.
TEST(PaintMosaicCells, MatchesThePixelByPixelDabOnRandomCases) {
    std::mt19937 random(6);
    for (int round = 0; round < 300; ++round) {
        const int width = Between(random, 1, 90), height = Between(random, 1, 90);
        TRect client{0, 0, width, height};
        // Odd rounds narrow or widen the client rectangle. It may be empty, as Right can equal
        // Left, or reach 20 pixels past the picture, but it never starts below 0, which
        // ReferenceDab needs.
        if (round % 2) {
            client.Left = Between(random, 0, width);
            client.Top = Between(random, 0, height);
            client.Right = Between(random, client.Left, width + 20);
            client.Bottom = Between(random, client.Top, height + 20);
        }
        TBitmap reference = RandomPicture(width, height, random);
        // Both pictures are kept through the 20 dabs, so later dabs also fall on cells that
        // earlier ones painted with another cell size.
        TBitmap picture = reference;
        for (int dab = 0; dab < 20; ++dab) {
            const int x = Between(random, -150, width + 150), y = Between(random, -150, height + 150);
            // Each tenth round allows cells up to 100, larger than the widest picture of 90, so
            // that one cell can hold all of it.
            const int brush = Between(random, 1, 12), cell = Between(random, 1, round % 10 ? 32 : 100);
            SCOPED_TRACE(testing::Message() << width << "x" << height << " client " << client << " dab at " << x << ", "
                                            << y << " brush " << brush << " cell " << cell);
            const TRect want = ReferenceDab(reference, client, x, y, brush, cell);
            // Asked before the brush paints: the outline has to be known from the sizes alone.
            // ASSERT stops at the first difference, since the following dabs would only repeat it.
            ASSERT_EQ(DabArea(width, height, client, x, y, brush, cell), want) << "the outline of the dab";
            ASSERT_EQ(PaintMosaicCells(picture, client, x, y, brush, cell), want);
            ASSERT_EQ(Bytes(picture), Bytes(reference));
        }
    }
}

// Covered is the area expected for cell 8 on a 37 by 21 picture, cut at its edges and empty when
// no cell is touched.
struct RectCase {
    int X, Y, W, H;
    TRect Covered;
};

TEST(PaintMosaicRect, PaintsEveryCellTheRectangleTouches) {
    // For {30, 15, 100, 100} the first cell is column 3, row 1, so the area starts at 24, 8 and
    // ends at the picture's edge, 37, 21. A width of INT_MAX from -100 still ends far right of the
    // picture and covers its last row of cells, while from INT_MIN it ends at -1 and touches
    // nothing.
    const RectCase cases[] = {
        {3, 3, 1, 1, {0, 0, 8, 8}},
        {7, 7, 2, 2, {0, 0, 16, 16}},
        {8, 8, 8, 8, {8, 8, 16, 16}},
        {30, 15, 100, 100, {24, 8, 37, 21}},
        {-5, -5, 10, 10, {0, 0, 8, 8}},
        {0, 0, 37, 21, {0, 0, 37, 21}},
        {INT_MIN, 0, INT_MAX, 1, {}},
        {-10, -10, 5, 5, {}},
        {37, 0, 5, 5, {}},
        {0, 21, 5, 5, {}},
        {0, 0, 0, 5, {}},
        {10, 0, 5, -1, {}},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {}},
        {-100, 20, INT_MAX, 1, {0, 16, 37, 21}},
    };
    std::mt19937 random(7);
    const TBitmap before = RandomPicture(37, 21, random);
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rectangle " << c.X << ", " << c.Y << ", " << c.W << " x " << c.H);
        TBitmap picture = before, reference = before;
        EXPECT_EQ(PaintMosaicRect(picture, c.X, c.Y, c.W, c.H, 8), c.Covered);
        // Keeps the reference away from positions where its X + W would overflow. For the cases
        // passed over, reference stays a copy of before, so the brush must have left the picture
        // unchanged.
        if (c.W > 0 && c.H > 0 && c.X >= -1000 && c.X < 1000)
            ReferenceRect(reference, c.X, c.Y, c.W, c.H, 8);
        EXPECT_EQ(Bytes(picture), Bytes(reference));
    }
}

TEST(PaintMosaicRect, MatchesTheCellByCellReferenceForOtherCellSizes) {
    std::mt19937 random(8);
    for (const int cell : {1, 2, 7, 32, 5000}) {
        SCOPED_TRACE(testing::Message() << "cell " << cell);
        // At cell 5000 the picture is 4200 wide and 3 tall, so one cut cell holds all 12600
        // pixels. At cell 1 each pixel is its own average and keeps its colour.
        const TBitmap before = RandomPicture(cell == 5000 ? 4200 : 53, 3, random);
        TBitmap picture = before, reference = before;
        const TRect want = ReferenceRect(reference, 5, 1, 40, 1, cell);
        EXPECT_EQ(PaintMosaicRect(picture, 5, 1, 40, 1, cell), want);
        EXPECT_EQ(Bytes(picture), Bytes(reference));
    }
    TBitmap picture(4, 4);
    // A cell size of 0 must be refused with an exception, as no grid can be laid with it.
    EXPECT_THROW(PaintMosaicRect(picture, 0, 0, 4, 4, 0), std::invalid_argument);
}

} // namespace
