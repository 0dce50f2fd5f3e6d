#include "tests/cli/CliSupport.h"

#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int Cell = 4;

struct RectCase {
    int X, Y, W, H;
};

// Worked out cell by cell: each cell of the grid, cut at the picture's
// right and bottom edges, that shares a pixel with the rectangle takes the
// average of its own pixels, fourth byte 0; every other pixel keeps its four
// bytes.
// The pixels x0..x1-1 of rows y0..y1-1 of result take the average of the
// same pixels of original, fourth byte 0.
void AverageCell(const TBitmap& Original, TBitmap& Result, int X0, int Y0, int X1, int Y1) {
    int sums[3] = {0, 0, 0};
    for (int y = Y0; y < Y1; ++y)
        for (int x = X0; x < X1; ++x)
            for (int k = 0; k < 3; ++k)
                sums[k] += Original.PixelAddressForTests(x, y)[k];
    const int count = (X1 - X0) * (Y1 - Y0);
    for (int y = Y0; y < Y1; ++y) {
        for (int x = X0; x < X1; ++x) {
            std::uint8_t* p = Result.ScanLine(y) + 4 * static_cast<std::size_t>(x);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(sums[k] / count);
            p[3] = 0;
        }
    }
}

TBitmap Expected(const TBitmap& Original, const RectCase& Rect) {
    TBitmap result;
    result.Assign(Original);
    const int width = Original.Width(), height = Original.Height();
    for (int y0 = 0; y0 < height; y0 += Cell) {
        for (int x0 = 0; x0 < width; x0 += Cell) {
            const int x1 = std::min(x0 + Cell, width), y1 = std::min(y0 + Cell, height);
            if (x1 <= Rect.X || Rect.X + Rect.W <= x0 || y1 <= Rect.Y || Rect.Y + Rect.H <= y0)
                continue;
            AverageCell(Original, result, x0, y0, x1, y1);
        }
    }
    return result;
}

// Every byte of the picture, read from a copy, which leaves picture as it is.
Bytes Pixels(const TBitmap& Picture) {
    TBitmap copy = Picture;
    const std::uint8_t* bits = copy.GatherBits();
    return Bytes(bits, bits + Picture.RowBytes() * static_cast<std::size_t>(Picture.Height()));
}

TEST(MosaicRect, PaintsExactlyTheCellsItTouches) {
    // 13 x 11 with cells of 4: the last column of cells is 1 pixel wide, the
    // last row 3 pixels tall.
    const RectCase cases[] = {
        {0, 0, 1, 1},         // one pixel: its cell
        {3, 3, 2, 2},         // across the corner of four cells
        {4, 4, 4, 4},         // exactly one cell, not its neighbours
        {11, 7, 1, 1},        // the last pixel of a cell
        {12, 10, 1, 1},       // the cut cell in the bottom-right corner
        {10, -3, 10, 5},      // over the top and right edges
        {-2, 9, 3, 100},      // over the left and bottom edges
        {-20, -20, 100, 100}, // the whole picture and beyond
        {-4, 0, 4, 4},        // left of the picture: nothing
        {13, 0, 5, 5},        // right of the picture, though inside the last cell's square: nothing
        {0, 11, 5, 5},        // below the picture: nothing
    };
    ScratchDir dir;
    const std::string in = dir / "in.bmp", out = dir / "out.bmp";
    SavePictureFile(TestPicture(13, 11, 5), in, SaveType::Bmp, 80);
    TBitmap original;
    ASSERT_TRUE(LoadPictureFile(in, original));
    for (const RectCase& c : cases) {
        const std::string rect =
            std::to_string(c.X) + "," + std::to_string(c.Y) + "," + std::to_string(c.W) + "," + std::to_string(c.H);
        SCOPED_TRACE("--rect " + rect);
        CliRun run = RunCli({"mosaic", in, "--rect", rect, "--cell", std::to_string(Cell), "-o", out});
        ASSERT_EQ(run.Status, 0) << run.Err;
        TBitmap written;
        ASSERT_TRUE(LoadPictureFile(out, written));
        ASSERT_EQ(written.Width(), 13);
        ASSERT_EQ(written.Height(), 11);
        EXPECT_TRUE(Pixels(written) == Pixels(Expected(original, c)));
    }
}

} // namespace
