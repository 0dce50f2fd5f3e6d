/*
 * Records the pixels a stroke is about to overwrite and exchanges them with the picture to undo or
 * redo it. BeforeDab must run before the dab paints, since it saves what the picture holds at that
 * moment. Saved patches gather in Current, EndStroke moves them to Done, and Undo and Redo pass
 * whole strokes between Done and Undone. HeldBytes counts the patches of all three, so whatever
 * adds or discards a patch must adjust it, while a move between them must not.
 */
#include "document/StrokeHistory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Widens before multiplying, so the product is not computed in int; Right must not be less than
// Left.
std::size_t RowBytesOf(const TRect& Area) {
    return 4 * static_cast<std::size_t>(Area.Right - Area.Left);
}

} // namespace

std::size_t StrokeHistory::SizeOf(const Stroke& Stroke) {
    std::size_t n = 0;
    for (const Patch& patch : Stroke)
        n += SizeOf(patch);
    return n;
}

StrokeHistory::Patch StrokeHistory::Save(const TBitmap& Picture, const TRect& Area) {
    Patch patch{Area, {}};
    const std::size_t rowBytes = RowBytesOf(Area);
    patch.Pixels.resize(rowBytes * static_cast<std::size_t>(Area.Bottom - Area.Top));
    std::uint8_t* to = patch.Pixels.data();
    for (int y = Area.Top; y < Area.Bottom; ++y, to += rowBytes) {
        // A span of copied and shared segments is put together in place.
        const std::uint8_t* from = Picture.ReadSpan(y, Area.Left, Area.Right, to);
        if (from != to)
            std::memcpy(to, from, rowBytes);
    }
    return patch;
}

// The patches of a stroke never overlap, so their order does not matter.
TRect StrokeHistory::Swap(TBitmap& Picture, Stroke& Stroke) {
    TRect bounds;
    for (Patch& patch : Stroke) {
        // The first patch replaces the empty rectangle, as a union with it would stretch the
        // bounds to pixel (0, 0).
        if (bounds.IsEmpty())
            bounds = patch.Area;
        else
            bounds = {std::min(bounds.Left, patch.Area.Left), std::min(bounds.Top, patch.Area.Top),
                      std::max(bounds.Right, patch.Area.Right), std::max(bounds.Bottom, patch.Area.Bottom)};
        const std::size_t rowBytes = RowBytesOf(patch.Area);
        std::uint8_t* saved = patch.Pixels.data();
        // The saved rows are packed while the picture's rows lie RowBytes() apart, so the two
        // pointers advance by different steps.
        std::uint8_t* row = Picture.Area(patch.Area.Left, patch.Area.Top, patch.Area.Right, patch.Area.Bottom);
        for (int y = patch.Area.Top; y < patch.Area.Bottom; ++y, saved += rowBytes, row += Picture.RowBytes())
            std::swap_ranges(row, row + rowBytes, saved);
    }
    return bounds;
}

void StrokeHistory::BeginStroke(const TBitmap& Picture, int Cell) {
    EndStroke();
    InStroke = true;
    CurrentCell = Cell;
    PictureWidth = Picture.Width();
    PictureHeight = Picture.Height();
    // Rounds up so that a cut cell at the edge has a flag too: width 100 with Cell 30 gives 129 /
    // 30 = 4 columns.
    GridColumns = (std::int64_t{PictureWidth} + Cell - 1) / Cell;
    const std::int64_t gridRows = (std::int64_t{PictureHeight} + Cell - 1) / Cell;
    SavedCells.assign(static_cast<std::size_t>(GridColumns * gridRows), false);
}

void StrokeHistory::BeforeDab(const TBitmap& Picture, const TRect& Area, int Cell) {
    if (Area.IsEmpty())
        return;
    // The flags are laid out for one grid; with another cell or picture size the same index would
    // mean a different cell.
    if (!InStroke || Cell != CurrentCell || Picture.Width() != PictureWidth || Picture.Height() != PictureHeight)
        BeginStroke(Picture, Cell);
    // Part of this stroke's old pixels is already gone, so saving later ones would let Undo
    // restore only a piece of it.
    if (CurrentDropped)
        return;
    // Bottom is exclusive: with Cell 20 and Bottom 40 the last row is 39 / 20 = 1, not 2.
    for (std::int64_t row = Area.Top / Cell; row <= (Area.Bottom - 1) / Cell; ++row)
        SaveCellRow(Picture, Area, row);
    MakeRoom();
}

void StrokeHistory::SaveCellRow(const TBitmap& Picture, const TRect& Area, std::int64_t Row) {
    const std::int64_t cell = CurrentCell;
    const int top = static_cast<int>(std::max<std::int64_t>(Row * cell, Area.Top));
    const int bottom = static_cast<int>(std::min<std::int64_t>((Row + 1) * cell, Area.Bottom));
    const std::int64_t last = (Area.Right - 1) / cell;
    // Each turn collects one run of unsaved cells: for columns 2 to 6 with 4 already saved, it
    // keeps 2-3 and then 5-6 as two patches.
    for (std::int64_t column = Area.Left / cell; column <= last;) {
        const std::int64_t first = column;
        for (; column <= last; ++column) {
            // A vector<bool> element is a proxy, so assigning to flag below sets the bit in
            // SavedCells itself.
            auto flag = SavedCells[static_cast<std::size_t>(Row * GridColumns + column)];
            if (flag)
                break;
            flag = true;
        }
        if (column > first) {
            const int left = static_cast<int>(std::max<std::int64_t>(first * cell, Area.Left));
            const int right = static_cast<int>(std::min<std::int64_t>(column * cell, Area.Right));
            Keep(Save(Picture, TRect{left, top, right, bottom}));
        }
        ++column; // past the saved cell that ended the run (or past the end)
    }
}

void StrokeHistory::Keep(Patch Piece) {
    if (Current.empty())
        DropRedo();
    // Counted before the move, which would leave Piece without its pixels.
    HeldBytes += SizeOf(Piece);
    Current.push_back(std::move(Piece));
}

void StrokeHistory::MakeRoom() {
    while (HeldBytes > MaxBytes && !Done.empty()) {
        HeldBytes -= SizeOf(Done.front());
        Done.pop_front();
        DroppedInEffect = true;
    }
    // Done is empty if the bound is still exceeded, and Keep emptied Undone at the stroke's first
    // patch, so what remains is the current stroke alone.
    if (HeldBytes <= MaxBytes)
        return;
    HeldBytes -= SizeOf(Current);
    Current = Stroke();
    CurrentDropped = true;
    DroppedInEffect = true;
}

void StrokeHistory::DropRedo() {
    for (const Stroke& stroke : Undone)
        HeldBytes -= SizeOf(stroke);
    Undone.clear();
}

void StrokeHistory::EndStroke() {
    if (!Current.empty())
        Done.push_back(std::move(Current));
    // A moved-from vector has no guaranteed content, so Current is set to empty explicitly;
    // BeforeDab and Keep rely on that.
    Current = Stroke();
    InStroke = false;
    CurrentDropped = false;
    SavedCells = std::vector<bool>();
}

template <typename From, typename To>
bool StrokeHistory::SwapLast(TBitmap& Picture, From& Source, To& Target, TRect* Changed) {
    EndStroke();
    if (Source.empty())
        return false;
    // After the swap the patches hold the opposite state at the same size, so the stroke can move
    // to Target with HeldBytes unchanged.
    const TRect written = Swap(Picture, Source.back());
    if (Changed)
        *Changed = written;
    Target.push_back(std::move(Source.back()));
    Source.pop_back();
    return true;
}

bool StrokeHistory::Undo(TBitmap& Picture, TRect* Changed) {
    return SwapLast(Picture, Done, Undone, Changed);
}

bool StrokeHistory::Redo(TBitmap& Picture, TRect* Changed) {
    return SwapLast(Picture, Undone, Done, Changed);
}

void StrokeHistory::Clear() {
    // Moves any stroke in progress into Done first, so that clearing the two lists forgets it as
    // well.
    EndStroke();
    Done.clear();
    Undone.clear();
    HeldBytes = 0;
    DroppedInEffect = false;
}
