#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A picture of 32 bits per pixel: rows from the top, pixel x of a row at
// bytes 4x..4x+3 in the order blue, green, red, fourth byte.
//
// Copies share their pixels (copy on write) in segments of SegmentPixels
// pixels of a row. A bitmap that writes pixels it shares keeps copies of
// them in a buffer of its own with the picture's row layout, copying only
// the segments written: what is handed out for writing belongs to this
// bitmap alone, and the first write after a copy costs what the pixels
// written cost, not the picture. The other segments stay shared.
//
// Access by span or area (Area, ConstRows) touches only the segments asked
// for. Access to a whole row (ScanLine, ConstScanLine) first completes the
// row in the bitmap's own buffer when some of its segments are copied and
// some shared, so that the row is one block; reads never change a pixel's
// value.
class TBitmap {
  public:
    // Largest picture any decoder may hand over: 2^28 pixels.
    static constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;
    // The pixels of a row segment, the unit of sharing.
    static constexpr int SegmentPixels = 64;

    TBitmap() = default;
    // A width x height picture with every byte 0. Throws PictureError when
    // either side is negative or the picture has more than MaxPixels pixels.
    TBitmap(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return width == 0 || height == 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 4; }

    // Address of row y (0 is the top row), which belongs to this bitmap
    // alone: shared segments of it are copied first. Throws
    // std::out_of_range for a row outside 0..Height()-1.
    std::uint8_t* ScanLine(int y);
    // Address of row y without copying shared pixels (a row of copied and
    // shared segments is completed first); the caller must not write.
    const std::uint8_t* ConstScanLine(int y) const;

    // Write access to the pixels left <= x < right, top <= y < bottom, all
    // inside the picture: the address of pixel (left, top), the rows
    // RowBytes() apart, all belonging to this bitmap alone (the shared
    // segments they touch are copied first). nullptr for an empty area.
    std::uint8_t* Area(int left, int top, int right, int bottom);
    // Read access to pixels x0 <= x < x1 of up to maxRows rows from row y,
    // all inside the picture: the address of pixel (x0, y), and in rows how
    // many rows from y on (1..maxRows) hold those pixels RowBytes() apart
    // from it. A span that is partly copied is completed first. nullptr for
    // an empty span; the caller must not write.
    const std::uint8_t* ConstRows(int y, int x0, int x1, int maxRows, int& rows) const;

    // First byte of the pixels, all rows following each other without gaps,
    // or nullptr for an empty picture. A bitmap that holds copied segments
    // has its picture gathered into one block of its own first (a copy of
    // the shared pixels), so the window reads by spans instead.
    const std::uint8_t* ConstBits() const;

    // Replaces this picture by another's, sharing all its pixels (copy on
    // write). A buffer of copied pixels is given up.
    void Assign(const TBitmap& other) { *this = other; }
    // The same for the picture that the window paints on: shares all of
    // other's pixels, and readies the buffer for the copies that writes will
    // take, with every page of it in memory, so that no write pays for
    // fresh memory. A buffer of the right size from an earlier call is kept
    // (cleared of its copies, which costs what they covered).
    void AssignForWriting(const TBitmap& other);

    // Test seams: what tests and benchmarks look at, which the program has
    // no use for.
    //
    // Where pixel (x, y) is now, copying nothing: two bitmaps share a pixel
    // when its address is the same in both.
    const std::uint8_t* PixelAddressForTests(int x, int y) const;
    // True when every pixel of both bitmaps is the same memory.
    bool SharesPixelsWithForTests(const TBitmap& other) const;

  private:
    class PixelStore;
    struct Copies;
    int Segments() const { return (width + SegmentPixels - 1) / SegmentPixels; }
    // Makes the segments of row y that pixels x0..x1-1 touch this bitmap's
    // own, copying the shared ones into its buffer.
    void Own(int y, int x0, int x1) const;
    // Whether the segments of row y that pixels x0..x1-1 touch are all
    // shared, all copied, or some of each.
    enum class SpanState { Shared, Copied, Mixed };
    SpanState StateOf(int y, int x0, int x1) const;
    // Readies the buffer of copies for writing: made when missing, copied
    // when another bitmap shares it. False when writes go to the store.
    bool PrepareWrite();
    std::uint8_t* StoreRow(int y) const;
    std::uint8_t* CopyRow(int y) const;

    int width = 0;
    int height = 0;
    // Every pixel, in one block, possibly shared with other bitmaps.
    mutable std::shared_ptr<PixelStore> store;
    // The buffer of copied segments and which segments it holds; null while
    // nothing was copied or readied. Shared with this bitmap's copies until
    // one of them writes.
    mutable std::shared_ptr<Copies> copies;
};
