#include "tests/cli/CliSupport.h"

#include "graphics/PictureFormats.h"
#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int Cell = 4;

struct RectCase {
    int x, y, w, h;
};

// Worked out cell by cell: each cell of the grid, cut at the picture's
// right and bottom edges, that shares a pixel with the rectangle takes the
// average of its own pixels, fourth byte 0; every other pixel keeps its four
// bytes.
// The pixels x0..x1-1 of rows y0..y1-1 of result take the average of the
// same pixels of original, fourth byte 0.
void AverageCell(const TBitmap& original, TBitmap& result, int x0, int y0, int x1, int y1) {
    int sums[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k)
                sums[k] += original.PixelAddressForTests(x, y)[k];
    const int count = (x1 - x0) * (y1 - y0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = result.ScanLine(y) + 4 * static_cast<std::size_t>(x);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(sums[k] / count);
            p[3] = 0;
        }
    }
}

TBitmap Expected(const TBitmap& original, const RectCase& rect) {
    TBitmap result;
    result.Assign(original);
    const int width = original.Width(), height = original.Height();
    for (int y0 = 0; y0 < height; y0 += Cell) {
        for (int x0 = 0; x0 < width; x0 += Cell) {
            const int x1 = std::min(x0 + Cell, width), y1 = std::min(y0 + Cell, height);
            if (x1 <= rect.x || rect.x + rect.w <= x0 || y1 <= rect.y || rect.y + rect.h <= y0)
                continue;
            AverageCell(original, result, x0, y0, x1, y1);
        }
    }
    return result;
}

// Every byte of the picture, read from a copy, which leaves picture as it is.
Bytes Pixels(const TBitmap& picture) {
    TBitmap copy = picture;
    const std::uint8_t* bits = copy.GatherBits();
    return Bytes(bits, bits + picture.RowBytes() * static_cast<std::size_t>(picture.Height()));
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
            std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.w) + "," + std::to_string(c.h);
        SCOPED_TRACE("--rect " + rect);
        CliRun run = RunCli({"mosaic", in, "--rect", rect, "--cell", std::to_string(Cell), "-o", out});
        ASSERT_EQ(run.status, 0) << run.err;
        TBitmap written;
        ASSERT_TRUE(LoadPictureFile(out, written));
        ASSERT_EQ(written.Width(), 13);
        ASSERT_EQ(written.Height(), 11);
        EXPECT_TRUE(Pixels(written) == Pixels(Expected(original, c)));
    }
}

} // namespace
