#include "graphics/ExifOrientation.h"

#include "graphics/TBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads within one TIFF block in its own byte order; every read outside the
// block reports failure instead.
class TiffReader {
  public:
    TiffReader(const std::uint8_t* Data, std::size_t Size) : Tiff(Data), Length(Size) {}

    bool ReadOrder() {
        if (Length < 8)
            return false;
        if (Tiff[0] == 'I' && Tiff[1] == 'I')
            BigEndian = false;
        else if (Tiff[0] == 'M' && Tiff[1] == 'M')
            BigEndian = true;
        else
            return false;
        std::uint32_t magic = 0;
        return Read(2, 2, magic) && magic == 42;
    }

    // The bytes unsigned integer at offset; false when it does not fit.
    bool Read(std::size_t Offset, int Bytes, std::uint32_t& Value) const {
        if (Offset > Length || Length - Offset < static_cast<std::size_t>(Bytes))
            return false;
        Value = 0;
        for (int i = 0; i < Bytes; ++i) {
            const std::uint8_t b = Tiff[Offset + (BigEndian ? i : Bytes - 1 - i)];
            Value = Value << 8 | b;
        }
        return true;
    }

  private:
    const std::uint8_t* Tiff;
    std::size_t Length;
    bool BigEndian = false;
};

constexpr std::uint32_t OrientationTag = 0x0112;
constexpr std::uint32_t ShortType = 3;
constexpr std::size_t EntryBytes = 12;

int OrientationInDirectory(const TiffReader& Reader, std::uint32_t Directory) {
    std::uint32_t entries = 0;
    if (!Reader.Read(Directory, 2, entries))
        return 1;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t{Directory} + 2 + i * EntryBytes;
        std::uint32_t tag = 0, type = 0, count = 0, value = 0;
        if (!Reader.Read(entry, 2, tag) || !Reader.Read(entry + 2, 2, type) || !Reader.Read(entry + 4, 4, count) ||
            !Reader.Read(entry + 8, 2, value))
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
    int Orientation;
    int W, H;
    void operator()(int X, int Y, int& Sx, int& Sy) const {
        switch (Orientation) {
        case 2:
            Sx = W - 1 - X, Sy = Y;
            break;
        case 3:
            Sx = W - 1 - X, Sy = H - 1 - Y;
            break;
        case 4:
            Sx = X, Sy = H - 1 - Y;
            break;
        case 5:
            Sx = Y, Sy = X;
            break;
        case 6:
            Sx = Y, Sy = H - 1 - X;
            break;
        case 7:
            Sx = W - 1 - Y, Sy = H - 1 - X;
            break;
        default:
            Sx = W - 1 - Y, Sy = X;
            break; // 8
        }
    }
};

// Fills the upright picture in squares of Tile pixels, so that the reads of a
// quarter turn stay within a few rows of the stored one at a time. A pixel
// read on its own lies in one segment: the spare is never filled.
void CopyOriented(const TBitmap& Stored, TBitmap& Upright, const SourceOf& SourceOf) {
    constexpr int tile = 64;
    std::uint8_t spare[4];
    for (int top = 0; top < Upright.Height(); top += tile)
        for (int left = 0; left < Upright.Width(); left += tile)
            for (int y = top; y < std::min(top + tile, Upright.Height()); ++y) {
                std::uint8_t* out = Upright.ScanLine(y);
                for (int x = left; x < std::min(left + tile, Upright.Width()); ++x) {
                    int sx = 0, sy = 0;
                    SourceOf(x, y, sx, sy);
                    std::memcpy(out + std::size_t{4} * x, Stored.ReadSpan(sy, sx, sx + 1, spare), 4);
                }
            }
}

} // namespace

int ExifOrientation(const std::uint8_t* Data, std::size_t Size) {
    static const std::uint8_t exif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (Size < sizeof exif || std::memcmp(Data, exif, sizeof exif) != 0)
        return 1;
    TiffReader reader(Data + sizeof exif, Size - sizeof exif);
    std::uint32_t directory = 0;
    if (!reader.ReadOrder() || !reader.Read(4, 4, directory))
        return 1;
    return OrientationInDirectory(reader, directory);
}

void OrientUpright(TBitmap& Picture, int Orientation) {
    if (Orientation < 2 || Orientation > 8 || Picture.Empty())
        return;
    const bool swap = SwapsSides(Orientation);
    TBitmap upright(swap ? Picture.Height() : Picture.Width(), swap ? Picture.Width() : Picture.Height());
    CopyOriented(Picture, upright, SourceOf{Orientation, Picture.Width(), Picture.Height()});
    Picture.Assign(upright);
}
