#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A picture of 32 bits per pixel: rows from the top, pixel x of a row at
// bytes 4x..4x+3 in the order blue, green, red, fourth byte.
//
// Copies share one pixel store (copy on write). ScanLine() is the row access
// of the program: it first gives this bitmap a store of its own when the
// store is shared, so writes through it never reach another bitmap. Reading
// without that cost goes through ConstScanLine().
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

    // Address of row y (0 is the top row), detaching a shared store first.
    // Throws std::out_of_range for a row outside 0..Height()-1.
    std::uint8_t* ScanLine(int y);
    // Address of row y without detaching; the caller must not write.
    const std::uint8_t* ConstScanLine(int y) const;
    // First byte of the pixels (rows follow each other without gaps), or
    // nullptr for an empty picture.
    const std::uint8_t* ConstBits() const;

    // Replaces this picture by another's, sharing its store (copy on write).
    void Assign(const TBitmap& other) { *this = other; }
    // True when both bitmaps currently use the same pixel store.
    bool SharesPixelsWith(const TBitmap& other) const;

    // Replaces the picture by the BMP file at path (see BmpCodec.h). A file of
    // 0 bytes gives an empty picture. Throws PictureError and leaves the
    // picture as it was when the file cannot be read or is damaged.
    void LoadFromFile(const std::string& path);

  private:
    class PixelStore;
    void Detach();

    int width = 0;
    int height = 0;
    std::shared_ptr<PixelStore> store;
};
