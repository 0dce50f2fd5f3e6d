#include "document/StrokeHistory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

std::size_t RowBytesOf(const TRect& area) {
    return 4 * static_cast<std::size_t>(area.Right - area.Left);
}

} // namespace

std::size_t StrokeHistory::SizeOf(const Stroke& stroke) {
    std::size_t n = 0;
    for (const Patch& patch : stroke)
        n += SizeOf(patch);
    return n;
}

StrokeHistory::Patch StrokeHistory::Save(const TBitmap& picture, const TRect& area) {
    Patch patch{area, {}};
    const std::size_t rowBytes = RowBytesOf(area);
    patch.pixels.resize(rowBytes * static_cast<std::size_t>(area.Bottom - area.Top));
    std::uint8_t* to = patch.pixels.data();
    for (int y = area.Top; y < area.Bottom; ++y, to += rowBytes) {
        // A span of copied and shared segments is put together in place.
        const std::uint8_t* from = picture.ReadSpan(y, area.Left, area.Right, to);
        if (from != to)
            std::memcpy(to, from, rowBytes);
    }
    return patch;
}

// The patches of a stroke never overlap, so their order does not matter.
TRect StrokeHistory::Swap(TBitmap& picture, Stroke& stroke) {
    TRect bounds;
    for (Patch& patch : stroke) {
        if (bounds.IsEmpty())
            bounds = patch.area;
        else
            bounds = {std::min(bounds.Left, patch.area.Left), std::min(bounds.Top, patch.area.Top),
                      std::max(bounds.Right, patch.area.Right), std::max(bounds.Bottom, patch.area.Bottom)};
        const std::size_t rowBytes = RowBytesOf(patch.area);
        std::uint8_t* saved = patch.pixels.data();
        std::uint8_t* row = picture.Area(patch.area.Left, patch.area.Top, patch.area.Right, patch.area.Bottom);
        for (int y = patch.area.Top; y < patch.area.Bottom; ++y, saved += rowBytes, row += picture.RowBytes())
            std::swap_ranges(row, row + rowBytes, saved);
    }
    return bounds;
}

void StrokeHistory::BeginStroke(const TBitmap& picture, int Cell) {
    EndStroke();
    inStroke = true;
    currentCell = Cell;
    pictureWidth = picture.Width();
    pictureHeight = picture.Height();
    gridColumns = (std::int64_t{pictureWidth} + Cell - 1) / Cell;
    const std::int64_t gridRows = (std::int64_t{pictureHeight} + Cell - 1) / Cell;
    savedCells.assign(static_cast<std::size_t>(gridColumns * gridRows), false);
}

void StrokeHistory::BeforeDab(const TBitmap& picture, const TRect& area, int Cell) {
    if (area.IsEmpty())
        return;
    if (!inStroke || Cell != currentCell || picture.Width() != pictureWidth || picture.Height() != pictureHeight)
        BeginStroke(picture, Cell);
    if (currentDropped)
        return;
    for (std::int64_t row = area.Top / Cell; row <= (area.Bottom - 1) / Cell; ++row)
        SaveCellRow(picture, area, row);
    MakeRoom();
}

void StrokeHistory::SaveCellRow(const TBitmap& picture, const TRect& area, std::int64_t row) {
    const std::int64_t cell = currentCell;
    const int top = static_cast<int>(std::max<std::int64_t>(row * cell, area.Top));
    const int bottom = static_cast<int>(std::min<std::int64_t>((row + 1) * cell, area.Bottom));
    const std::int64_t last = (area.Right - 1) / cell;
    for (std::int64_t column = area.Left / cell; column <= last;) {
        const std::int64_t first = column;
        for (; column <= last; ++column) {
            auto flag = savedCells[static_cast<std::size_t>(row * gridColumns + column)];
            if (flag)
                break;
            flag = true;
        }
        if (column > first) {
            const int left = static_cast<int>(std::max<std::int64_t>(first * cell, area.Left));
            const int right = static_cast<int>(std::min<std::int64_t>(column * cell, area.Right));
            Keep(Save(picture, TRect{left, top, right, bottom}));
        }
        ++column; // past the saved cell that ended the run (or past the end)
    }
}

void StrokeHistory::Keep(Patch patch) {
    if (current.empty())
        DropRedo();
    bytes += SizeOf(patch);
    current.push_back(std::move(patch));
}

void StrokeHistory::MakeRoom() {
    while (bytes > maxBytes && !done.empty()) {
        bytes -= SizeOf(done.front());
        done.pop_front();
        droppedInEffect = true;
    }
    if (bytes <= maxBytes)
        return;
    bytes -= SizeOf(current);
    current = Stroke();
    currentDropped = true;
    droppedInEffect = true;
}

void StrokeHistory::DropRedo() {
    for (const Stroke& stroke : undone)
        bytes -= SizeOf(stroke);
    undone.clear();
}

void StrokeHistory::EndStroke() {
    if (!current.empty())
        done.push_back(std::move(current));
    current = Stroke();
    inStroke = false;
    currentDropped = false;
    savedCells = std::vector<bool>();
}

template <typename From, typename To>
bool StrokeHistory::SwapLast(TBitmap& picture, From& from, To& to, TRect* changed) {
    EndStroke();
    if (from.empty())
        return false;
    const TRect written = Swap(picture, from.back());
    if (changed)
        *changed = written;
    to.push_back(std::move(from.back()));
    from.pop_back();
    return true;
}

bool StrokeHistory::Undo(TBitmap& picture, TRect* changed) {
    return SwapLast(picture, done, undone, changed);
}

bool StrokeHistory::Redo(TBitmap& picture, TRect* changed) {
    return SwapLast(picture, undone, done, changed);
}

void StrokeHistory::Clear() {
    EndStroke();
    done.clear();
    undone.clear();
    bytes = 0;
    droppedInEffect = false;
}
