#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A picture of 32 bits per pixel: rows from the top, pixel x of a row at
// bytes 4x..4x+3 in the order blue, green, red, fourth byte.
//
// Copies share their pixels (copy on write), row by row. ScanLine() is the
// row access of the program: when the row is shared with another bitmap, it
// first gives this bitmap a copy of the band of rows that holds it (about 64
// KB, see RowsPerBand), so writes through it never reach another bitmap and
// the first write after a copy costs what the rows written cost, not the
// picture. The other rows stay shared. Reading without that cost goes through
// ConstScanLine().
class TBitmap {
  public:
    // Largest picture any decoder may hand over: 2^28 pixels.
    static constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;

    TBitmap() = default;
    // A width x height picture with every byte 0. Throws PictureError when
    // either side is negative or the picture has more than MaxPixels pixels.
    TBitmap(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return width == 0 || height == 0; }
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 4; }

    // Address of row y (0 is the top row), which belongs to this bitmap
    // alone: a band of rows shared with another bitmap is copied first.
    // Throws std::out_of_range for a row outside 0..Height()-1.
    std::uint8_t* ScanLine(int y);
    // Address of row y without copying; the caller must not write.
    const std::uint8_t* ConstScanLine(int y) const;
    // How many rows from row y on follow each other in memory without gaps
    // (at least 1; 0 outside the picture).
    int ContiguousRows(int y) const;
    // First byte of the pixels, all rows following each other without gaps,
    // or nullptr for an empty picture. A bitmap made by the constructor or a
    // decoder keeps its rows in one block; one of whose bands were copied has
    // them gathered into one block of its own by this call first (a copy of
    // the picture), so the window reads by rows instead.
    const std::uint8_t* ConstBits() const;

    // The rows in one band: rows are copied in bands of this many. A picture
    // of one band is copied whole at its first write.
    int RowsPerBand() const { return bandRows; }

    // Replaces this picture by another's, sharing all its rows (copy on write).
    void Assign(const TBitmap& other) { *this = other; }
    // True when every row of both bitmaps is the same memory.
    bool SharesPixelsWith(const TBitmap& other) const;

    // Replaces the picture by the BMP file at path (see BmpCodec.h). A file of
    // 0 bytes gives an empty picture. Throws PictureError and leaves the
    // picture as it was when the file cannot be read or is damaged.
    void LoadFromFile(const std::string& path);

  private:
    class PixelStore;
    int BandCount() const { return (height + bandRows - 1) / bandRows; }
    // Where row y is now: in the band's own copy when there is one, in the
    // store otherwise.
    std::uint8_t* RowAddress(int y) const;

    int width = 0;
    int height = 0;
    int bandRows = 1;
    // Every row, in one block, possibly shared with other bitmaps.
    mutable std::shared_ptr<PixelStore> store;
    // Per band: null while the band's rows are those of store, otherwise the
    // band's own copy (shared with this bitmap's copies until one writes).
    // Empty while no band was copied.
    mutable std::vector<std::shared_ptr<PixelStore>> bands;
};
