#pragma once

#include "graphics/SharedBlock.h"

#include <cstddef>
#include <cstdint>

// A picture of 32 bits per pixel: rows from the top, pixel x of a row at
// bytes 4x..4x+3 in the order blue, green, red, fourth byte.
//
// Copies share their pixels (copy on write) in segments of SegmentPixels
// pixels of a row. A bitmap that writes pixels it shares keeps copies of
// them in a buffer of its own with the picture's row layout, copying only
// the segments written: what is handed out for writing belongs to this
// bitmap alone, and the first write after a copy costs what the pixels
// written cost, not the picture. The other segments stay shared. A copy
// takes the buffer of copies too, shared until one of the two writes; the
// first to write then clones it, at the cost of what it holds.
//
// Readers. The const readers (ReadRow, ReadSpan) change nothing: they give
// the pixels where they are when they lie in one block, and put them
// together in memory of the caller's otherwise. The gathering readers
// (GatherRow, GatherRows, GatherBits) are not const: where the pixels asked
// for are partly copied and partly shared, they complete them in this
// bitmap's own buffer (GatherBits in a new block of the whole picture), so
// that later reads find one block; they never change a pixel's value. Access
// by span or area touches only the segments asked for.
//
// Threads. A bitmap is used by one thread at a time, like any object, and so
// is taking a copy of it; its copies may go to other threads. Pixels that
// bitmaps share are never written while they are shared, so a copy may be
// read with the const readers on one thread while the owner of another copy
// writes its own on another: a snapshot (a copy, which costs no pixel when
// taken) can be encoded on a worker while the window goes on painting its
// picture, and never sees a write made after it was taken.
//
// Addresses handed out (by the writers, the gathering readers, and the const
// readers where they do not return spare) stay valid until the next call of
// a non-const member or the next copy of this bitmap, except that a
// gathering reader keeps valid what earlier gathering readers gave: the
// window reads a few rows, then uses them together.
class TBitmap {
  public:
    // Largest picture any decoder may hand over: 2^28 pixels.
    static constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;
    // The pixels of a row segment, the unit of sharing.
    static constexpr int SegmentPixels = 64;

    TBitmap() = default;
    // A width x height picture with every byte 0. Throws PictureError when
    // either side is negative or the picture has more than MaxPixels pixels.
    TBitmap(int Width, int Height);

    int Width() const { return ColumnCount; }
    int Height() const { return RowCount; }
    bool Empty() const { return ColumnCount == 0 || RowCount == 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(ColumnCount) * 4; }

    // Address of row y (0 is the top row), which belongs to this bitmap
    // alone: shared segments of it are copied first. Throws
    // std::out_of_range for a row outside 0..Height()-1.
    std::uint8_t* ScanLine(int Y);
    // Write access to the pixels left <= x < right, top <= y < bottom, all
    // inside the picture: the address of pixel (left, top), the rows
    // RowBytes() apart, all belonging to this bitmap alone (the shared
    // segments they touch are copied first). nullptr for an empty area.
    std::uint8_t* Area(int Left, int Top, int Right, int Bottom);

    // The pixels x0 <= x < x1 of row y, all inside the picture (x0 < x1),
    // changing nothing: their address when they lie in one block, else
    // spare, which must hold 4 * (x1 - x0) bytes, filled with them. A span
    // within one segment always lies in one block. Throws std::out_of_range
    // for a row or span outside the picture.
    const std::uint8_t* ReadSpan(int Y, int X0, int X1, std::uint8_t* Spare) const;
    // The same for the whole of row y: spare must hold RowBytes() bytes.
    const std::uint8_t* ReadRow(int Y, std::uint8_t* Spare) const { return ReadSpan(Y, 0, ColumnCount, Spare); }

    // Address of row y without copying shared pixels; a row of copied and
    // shared segments is completed in this bitmap's buffer first. The caller
    // must not write. Throws std::out_of_range as ReadRow.
    const std::uint8_t* GatherRow(int Y);
    // Read access to pixels x0 <= x < x1 of up to maxRows rows from row y,
    // all inside the picture: the address of pixel (x0, y), and in rows how
    // many rows from y on (1..maxRows) hold those pixels RowBytes() apart
    // from it. A span that is partly copied is completed first. nullptr for
    // an empty span; the caller must not write.
    const std::uint8_t* GatherRows(int Y, int X0, int X1, int MaxRows, int& Rows);
    // First byte of the pixels, all rows following each other without gaps,
    // or nullptr for an empty picture. A bitmap that holds copied segments
    // has its picture gathered into a new block of its own first (a copy of
    // the whole picture), which it keeps, its copies given up; so the window
    // reads by spans instead.
    const std::uint8_t* GatherBits();

    // Replaces this picture by another's, sharing all its pixels (copy on
    // write). A buffer of copied pixels is given up.
    void Assign(const TBitmap& Other) { *this = Other; }
    // The same for the picture that the window paints on: shares all of
    // other's pixels, and readies the buffer for the copies that writes will
    // take: the memory is reserved, and the system provides each page of it
    // at its first write, in small pages, so that readying costs neither
    // time nor memory for the whole picture and a first write pays a few
    // small page faults. A buffer of the right size from an earlier call is
    // kept, with the pages it has (cleared of its copies, which costs what
    // they covered).
    void AssignForWriting(const TBitmap& Other);

    // Test seams: what tests and benchmarks look at, which the program has
    // no use for.
    //
    // Where pixel (x, y) is now, copying nothing: two bitmaps share a pixel
    // when its address is the same in both.
    const std::uint8_t* PixelAddressForTests(int X, int Y) const;
    // True when every pixel of both bitmaps is the same memory.
    bool SharesPixelsWithForTests(const TBitmap& Other) const;

  private:
    class PixelStore;
    struct Copies;
    // Whether the segments of row y that pixels x0..x1-1 touch are all
    // shared, all copied, or some of each.
    enum class SpanState { Shared, Copied, Mixed };
    SpanState StateOf(int Y, int X0, int X1) const;
    // Copies pixels x0..x1-1 of row y, each from where it lies, to to.
    void Assemble(int Y, int X0, int X1, std::uint8_t* To) const;
    // Makes the segments of row y that pixels x0..x1-1 touch this bitmap's
    // own, copying the shared ones into its buffer, which must be its own.
    void Own(int Y, int X0, int X1);
    // Makes a buffer of copies that a copy of this bitmap shares this
    // bitmap's own, cloning it.
    void UnshareCopies();
    // Readies the buffer of copies for writing: made when missing, cloned
    // when another bitmap shares it. False when writes go to the store.
    bool PrepareWrite();
    std::uint8_t* StoreRow(int Y) const;
    std::uint8_t* CopyRow(int Y) const;

    int ColumnCount = 0;
    int RowCount = 0;
    // Every pixel, in one block, possibly shared with other bitmaps.
    SharedBlockPtr<PixelStore> Store;
    // The buffer of copied segments and which segments it holds; null while
    // nothing was copied or readied. Shared with this bitmap's copies until
    // one of them writes.
    SharedBlockPtr<Copies> CopyBuffer;
};
