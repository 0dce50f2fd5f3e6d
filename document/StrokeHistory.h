#pragma once

#include "document/MosaicBrush.h"
#include "graphics/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The strokes that can be taken back one at a time and put back again.
//
// For each stroke it keeps only the pixels of the rectangles the stroke
// wrote, as they were before the stroke: before every dab the window hands
// over the area the dab will write (DabArea), and each cell of the grid in
// it that this stroke has not saved yet is saved, so a stroke that passes
// over the same cells many times keeps them once. Taking a stroke back swaps
// its saved pixels with the picture's, so the same bytes then hold the
// stroke's own pixels for putting it back.
//
// The history holds at most a number of bytes (pixels and their
// bookkeeping): when a stroke makes it hold more, the oldest strokes are
// dropped without a word, the stroke in progress last of all. A dropped
// stroke stays on the picture and can no longer be taken back.
//
// Every call must be given the same picture (the window's working picture)
// until Clear(); the picture must not change between the calls other than
// by the dabs announced.
class StrokeHistory {
  public:
    static constexpr std::size_t DefaultMaxBytes = std::size_t{256} << 20;

    explicit StrokeHistory(std::size_t Bound = DefaultMaxBytes) : MaxBytes(Bound) {}

    // To be called before a dab that will write area (empty: nothing) of
    // picture on the grid of Cell pixels. Saves what the area holds of the
    // cells this stroke has not saved yet; the first pixels a stroke saves
    // drop the strokes that could have been put back (a stroke that paints
    // nothing keeps them). A stroke whose cell size or picture size changes
    // goes on as a new stroke. Requires Cell >= 1.
    void BeforeDab(const TBitmap& Picture, const TRect& Area, int Cell);
    // Ends the stroke in progress, if any. A stroke that saved nothing is
    // not kept.
    void EndStroke();

    // Takes back the newest stroke still on the picture (ending the one in
    // progress first). False when there is none. When changed is given, it
    // is set to the bounding rectangle of the pixels written.
    bool Undo(TBitmap& Picture, TRect* Changed = nullptr);
    // Puts back the stroke taken back last (ending the one in progress
    // first). False when there is none. changed as for Undo.
    bool Redo(TBitmap& Picture, TRect* Changed = nullptr);
    // Forgets every stroke: the picture was replaced.
    void Clear();

    // True while a stroke is on the picture: one that can be taken back, or
    // one dropped for room.
    bool StrokesInEffect() const { return !Done.empty() || !Current.empty() || DroppedInEffect; }
    std::size_t UndoCountForTests() const { return Done.size() + (Current.empty() ? 0 : 1); }
    std::size_t RedoCountForTests() const { return Undone.size(); }
    // Bytes held now, never more than the bound.
    std::size_t BytesForTests() const { return HeldBytes; }

  private:
    // Pixels of one rectangle, rows from the top, 4 bytes a pixel.
    struct Patch {
        TRect Area;
        std::vector<std::uint8_t> Pixels;
    };
    using Stroke = std::vector<Patch>;

    static std::size_t SizeOf(const Patch& Piece) { return sizeof(Patch) + Piece.Pixels.size(); }
    static std::size_t SizeOf(const Stroke& Stroke);
    static Patch Save(const TBitmap& Picture, const TRect& Area);
    // Gives the bounding rectangle of the stroke's patches.
    static TRect Swap(TBitmap& Picture, Stroke& Stroke);
    // Ends the stroke in progress, then swaps the last stroke of Source with the
    // picture and moves it to the end of Target: Undo and Redo.
    template <typename From, typename To> bool SwapLast(TBitmap& Picture, From& Source, To& Target, TRect* Changed);
    // Starts the record of a stroke on this picture and grid.
    void BeginStroke(const TBitmap& Picture, int Cell);
    // Saves the cells of one row of cells in area that the stroke has not
    // saved yet, each run of them as one patch.
    void SaveCellRow(const TBitmap& Picture, const TRect& Area, std::int64_t Row);
    void Keep(Patch Piece);
    // Drops the oldest strokes until the bytes held fit the bound.
    void MakeRoom();
    void DropRedo();

    std::size_t MaxBytes;
    std::size_t HeldBytes = 0;
    std::deque<Stroke> Done;
    std::vector<Stroke> Undone;

    // The stroke in progress: begun at its first dab that writes, saving
    // nothing more once it was dropped for room.
    bool InStroke = false;
    bool CurrentDropped = false;
    Stroke Current;
    int CurrentCell = 0;
    int PictureWidth = 0;
    int PictureHeight = 0;
    // One flag per cell of the grid: saved by the stroke in progress.
    std::int64_t GridColumns = 0;
    std::vector<bool> SavedCells;
    bool DroppedInEffect = false;
};
