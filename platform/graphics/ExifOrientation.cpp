#include "graphics/ExifOrientation.h"

#include "graphics/TBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads within one TIFF block in its own byte order; every read outside the
// block reports failure instead.
class TiffReader {
  public:
    TiffReader(const std::uint8_t* data, std::size_t size) : tiff(data), length(size) {}

    bool ReadOrder() {
        if (length < 8)
            return false;
        if (tiff[0] == 'I' && tiff[1] == 'I')
            bigEndian = false;
        else if (tiff[0] == 'M' && tiff[1] == 'M')
            bigEndian = true;
        else
            return false;
        std::uint32_t magic = 0;
        return Read(2, 2, magic) && magic == 42;
    }

    // The bytes unsigned integer at offset; false when it does not fit.
    bool Read(std::size_t offset, int bytes, std::uint32_t& value) const {
        if (offset > length || length - offset < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint8_t b = tiff[offset + (bigEndian ? i : bytes - 1 - i)];
            value = value << 8 | b;
        }
        return true;
    }

  private:
    const std::uint8_t* tiff;
    std::size_t length;
    bool bigEndian = false;
};

constexpr std::uint32_t OrientationTag = 0x0112;
constexpr std::uint32_t ShortType = 3;
constexpr std::size_t EntryBytes = 12;

int OrientationInDirectory(const TiffReader& reader, std::uint32_t directory) {
    std::uint32_t entries = 0;
    if (!reader.Read(directory, 2, entries))
        return 1;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t{directory} + 2 + i * EntryBytes;
        std::uint32_t tag = 0, type = 0, count = 0, value = 0;
        if (!reader.Read(entry, 2, tag) || !reader.Read(entry + 2, 2, type) || !reader.Read(entry + 4, 4, count) ||
            !reader.Read(entry + 8, 2, value))
            return 1;
        if (tag != OrientationTag)
            continue;
        if (type != ShortType || count != 1 || value < 1 || value > 8)
            return 1;
        return static_cast<int>(value);
    }
    return 1;
}

// Where each pixel of the upright picture (x, y) is taken from in the stored
// one of width w and height h.
struct SourceOf {
    int orientation;
    int w, h;
    void operator()(int x, int y, int& sx, int& sy) const {
        switch (orientation) {
        case 2:
            sx = w - 1 - x, sy = y;
            break;
        case 3:
            sx = w - 1 - x, sy = h - 1 - y;
            break;
        case 4:
            sx = x, sy = h - 1 - y;
            break;
        case 5:
            sx = y, sy = x;
            break;
        case 6:
            sx = y, sy = h - 1 - x;
            break;
        case 7:
            sx = w - 1 - y, sy = h - 1 - x;
            break;
        default:
            sx = w - 1 - y, sy = x;
            break; // 8
        }
    }
};

// Fills the upright picture in squares of Tile pixels, so that the reads of a
// quarter turn stay within a few rows of the stored one at a time. A pixel
// read on its own lies in one segment: the spare is never filled.
void CopyOriented(const TBitmap& stored, TBitmap& upright, const SourceOf& sourceOf) {
    constexpr int Tile = 64;
    std::uint8_t spare[4];
    for (int top = 0; top < upright.Height(); top += Tile)
        for (int left = 0; left < upright.Width(); left += Tile)
            for (int y = top; y < std::min(top + Tile, upright.Height()); ++y) {
                std::uint8_t* out = upright.ScanLine(y);
                for (int x = left; x < std::min(left + Tile, upright.Width()); ++x) {
                    int sx = 0, sy = 0;
                    sourceOf(x, y, sx, sy);
                    std::memcpy(out + std::size_t{4} * x, stored.ReadSpan(sy, sx, sx + 1, spare), 4);
                }
            }
}

} // namespace

int ExifOrientation(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t exif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < sizeof exif || std::memcmp(data, exif, sizeof exif) != 0)
        return 1;
    TiffReader reader(data + sizeof exif, size - sizeof exif);
    std::uint32_t directory = 0;
    if (!reader.ReadOrder() || !reader.Read(4, 4, directory))
        return 1;
    return OrientationInDirectory(reader, directory);
}

void OrientUpright(TBitmap& picture, int orientation) {
    if (orientation < 2 || orientation > 8 || picture.Empty())
        return;
    const bool swap = SwapsSides(orientation);
    TBitmap upright(swap ? picture.Height() : picture.Width(), swap ? picture.Width() : picture.Height());
    CopyOriented(picture, upright, SourceOf{orientation, picture.Width(), picture.Height()});
    picture.Assign(upright);
}
