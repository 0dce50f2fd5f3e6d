/*
 * Checks that undoing and redoing brush strokes restores exact pixels and that the saved history
 * stays within a byte bound. A dab hands the history the area about to change, then paints it, and
 * EndStroke gathers the dabs since the previous one into a single undo step. Undo and Redo write
 * into the same picture, which is compared with copies taken earlier.
 */
#include "document/StrokeHistory.h"
#include "document/MosaicBrush.h"
#include "tests/document/BrushFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A picture whose every pixel differs from its neighbours.
TBitmap Varied(int Width, int Height) {
    TBitmap picture(Width, Height);
    // The factor is odd, so multiplying modulo 2^32 never maps two different sums to the same
    // value.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            SetPixel32(picture, x, y, static_cast<std::uint32_t>(x * 7 + y * 131 + (x * y) % 13) * 2654435761u);
    return picture;
}

// A dab as the window makes it: the history saves, then the brush paints.
void Dab(StrokeHistory& History, TBitmap& Picture, int X, int Y, int Brush = 3, int Cell = 8) {
    const TRect client{0, 0, Picture.Width(), Picture.Height()};
    // The area must come from the same arguments as the painting below, or cells would change
    // without being saved.
    History.BeforeDab(Picture, DabArea(Picture.Width(), Picture.Height(), client, X, Y, Brush, Cell), Cell);
    PaintMosaicCells(Picture, client, X, Y, Brush, Cell);
}

} // namespace

TEST(StrokeHistory, AStrokeOverTheSameCellsKeepsThemOnceAndComesBackExactly) {
    TBitmap picture = Varied(50, 40);
    const TBitmap loaded = picture;
    StrokeHistory history;
    Dab(history, picture, 20, 20);
    const std::size_t oneDab = history.BytesForTests();
    // Brush 3 with cell 8 covers 24 by 24 pixels of 4 bytes, so the pixels alone take 2304 bytes.
    ASSERT_GT(oneDab, 24u * 24 * 4);
    // Centres 20, 21 and 22 snap to the same cells.
    for (int i = 0; i < 200; ++i)
        Dab(history, picture, 20 + i % 3, 20);
    EXPECT_EQ(history.BytesForTests(), oneDab) << "cells already saved by the stroke are not saved again";
    Dab(history, picture, 45, 38);  // cut at the picture's corner
    Dab(history, picture, -100, 5); // outside: nothing
    history.EndStroke();
    const TBitmap painted = picture;
    ASSERT_TRUE(history.Undo(picture));
    EXPECT_TRUE(SamePixels(picture, loaded));
    ASSERT_TRUE(history.Redo(picture));
    EXPECT_TRUE(SamePixels(picture, painted));
    EXPECT_FALSE(history.Redo(picture));
}

TEST(StrokeHistory, ADabThatPaintsNothingTakesNoHistoryAndKeepsTheRedo) {
    TBitmap picture = Varied(30, 30);
    StrokeHistory history;
    Dab(history, picture, 10, 10);
    history.EndStroke();
    ASSERT_TRUE(history.Undo(picture));
    // This dab misses the 30 by 30 picture, so the undone stroke must stay ready for redo.
    Dab(history, picture, 500, 500);
    history.EndStroke();
    EXPECT_EQ(history.UndoCountForTests(), 0u);
    EXPECT_EQ(history.RedoCountForTests(), 1u);
    EXPECT_FALSE(history.StrokesInEffect());
}

// Strokes of one dab each, far apart; the bound holds about two of them.
TEST(StrokeHistory, TheBoundKeepsTheNewestStrokesAndDropsTheOldestSilently) {
    TBitmap picture = Varied(200, 40);
    StrokeHistory probe;
    Dab(probe, picture, 20, 20);
    const std::size_t stroke = probe.BytesForTests();
    picture = Varied(200, 40);

    StrokeHistory history(2 * stroke + stroke / 2);
    // Entry 0 is the unpainted picture, so entry n follows stroke n: five strokes less two undone
    // must give after[3].
    std::vector<TBitmap> after{picture};
    for (int x : {20, 60, 100, 140, 180}) {
        Dab(history, picture, x, 20);
        history.EndStroke();
        after.push_back(picture);
        EXPECT_LE(history.BytesForTests(), 2 * stroke + stroke / 2);
    }
    EXPECT_EQ(history.UndoCountForTests(), 2u);
    ASSERT_TRUE(history.Undo(picture));
    ASSERT_TRUE(history.Undo(picture));
    EXPECT_TRUE(SamePixels(picture, after[3])) << "back to the picture after the third stroke";
    EXPECT_FALSE(history.Undo(picture));
    EXPECT_TRUE(history.StrokesInEffect()) << "the dropped strokes are still on the picture";
}

TEST(StrokeHistory, AStrokeLargerThanTheBoundIsDroppedWholeAndTheOthersWithIt) {
    TBitmap picture = Varied(200, 40);
    StrokeHistory history(3000);
    Dab(history, picture, 20, 20); // about 2.4 KB
    history.EndStroke();
    ASSERT_EQ(history.UndoCountForTests(), 1u);
    // With no EndStroke between them these dabs form one stroke. Those at 40 and 180 share no
    // cells, so they alone need 4608 bytes, over the bound of 3000.
    for (int x = 40; x <= 180; x += 20)
        Dab(history, picture, x, 20);
    history.EndStroke();
    EXPECT_EQ(history.UndoCountForTests(), 0u);
    EXPECT_LE(history.BytesForTests(), 3000u);
    const TBitmap painted = picture;
    EXPECT_FALSE(history.Undo(picture));
    EXPECT_TRUE(SamePixels(picture, painted)) << "no part of the large stroke is taken back";
    // Painting that can no longer be undone still counts until Clear.
    EXPECT_TRUE(history.StrokesInEffect());
    history.Clear();
    EXPECT_FALSE(history.StrokesInEffect());
    EXPECT_EQ(history.BytesForTests(), 0u);
}
