#include "graphics/BmpHeader.h"

#include "graphics/PictureError.h"
#include "graphics/TBitmap.h"

#include <algorithm>
#include <optional>

namespace bmp {

namespace {

const char* const Unsupported = "Bitmap image is not valid (unsupported bit depth or compression)";
const char* const HeaderCutShort = "The bitmap file is damaged (header cut short)";
const char* const BadOffset = "The bitmap file is damaged (pixel data offset outside the file)";
const char* const NoColourTable = "The bitmap file is damaged (colour table missing)";
const char* const TooLarge = "The picture is too large (more than 268435456 pixels)";

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t CoreHeaderSize = 12;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::size_t MasksSize = 12;
// The part of the file's start that the header fields come from: the file
// header and the information header up to its masks.
constexpr std::size_t HeadSize = FileHeaderSize + InfoHeaderSize + MasksSize;

Header ReadCoreHeader(const std::uint8_t* data) {
    const std::uint8_t* h = data + FileHeaderSize;
    Header hd;
    hd.width = Le16(h + 4);
    hd.height = Le16(h + 6);
    hd.planes = Le16(h + 8);
    hd.bits = Le16(h + 10);
    hd.entrySize = 3;
    hd.tableStart = FileHeaderSize + CoreHeaderSize;
    return hd;
}

Header ReadInfoHeader(const std::uint8_t* data, std::size_t headerSize) {
    const std::uint8_t* h = data + FileHeaderSize;
    Header hd;
    hd.width = static_cast<std::int32_t>(Le32(h + 4));
    hd.height = static_cast<std::int32_t>(Le32(h + 8));
    hd.planes = Le16(h + 12);
    hd.bits = Le16(h + 14);
    hd.compression = Le32(h + 16);
    hd.coloursUsed = Le32(h + 32);
    hd.tableStart = FileHeaderSize + headerSize;
    return hd;
}

// The red, green and blue masks of a BI_BITFIELDS file: in an information
// header of 52 bytes or more (Head holds them), otherwise in the 12 bytes
// after the header, which come next from Source.
void ReadMasks(PictureSource& Source, const std::uint8_t* Head, std::size_t headerSize, Header& hd) {
    std::array<std::uint8_t, MasksSize> after{};
    const std::uint8_t* masks = Head + FileHeaderSize + InfoHeaderSize;
    if (headerSize < InfoHeaderSize + MasksSize) {
        if (Source.Read(after.data(), MasksSize) < MasksSize)
            Fail(HeaderCutShort);
        masks = after.data();
        hd.tableStart += MasksSize;
    }
    hd.masks = {Le32(masks), Le32(masks + 4), Le32(masks + 8)};
    hd.hasMasks = true;
    for (const std::uint32_t mask : hd.masks)
        if (hd.bits == 16 && mask > 0xFFFF)
            Fail(NotBitmap);
}

bool DepthFitsCompression(const Header& hd) {
    switch (hd.compression) {
    case BiRgb:
        return hd.bits == 1 || hd.bits == 4 || hd.bits == 8 || hd.bits == 16 || hd.bits == 24 || hd.bits == 32;
    case BiRle8:
        return hd.bits == 8;
    case BiRle4:
        return hd.bits == 4;
    case BiBitfields:
        return hd.bits == 16 || hd.bits == 32;
    default:
        return false;
    }
}

void CheckHeader(const Header& hd) {
    if (hd.width <= 0 || hd.height == 0 || hd.planes != 1)
        Fail(NotBitmap);
    if (!DepthFitsCompression(hd))
        Fail(Unsupported);
    const bool rle = hd.compression == BiRle8 || hd.compression == BiRle4;
    if (rle && hd.height < 0)
        Fail(NotBitmap);
    // Both sides are below 2^32, so the product fits in 64 bits.
    if (hd.width * (hd.height < 0 ? -hd.height : hd.height) > TBitmap::MaxPixels)
        Fail(TooLarge);
}

// Reads the next bytes of the file's start into Head[From, End); false when
// the file ends first.
bool ReadHead(PictureSource& Source, std::array<std::uint8_t, HeadSize>& Head, std::size_t From, std::size_t End) {
    return Source.Read(Head.data() + From, End - From) == End - From;
}

// Moves Source from the end of the colour table to the pixels.
void MoveToPixels(PictureSource& Source, std::uint64_t Offset) {
    const std::uint64_t gap = Offset - Source.Position();
    if (Source.Skip(gap) != gap)
        Fail(BadOffset);
}

} // namespace

[[noreturn]] void Fail(const char* message) {
    throw PictureError(message);
}

// head keeps the first HeadSize bytes of the file.
Header ReadHeaders(PictureSource& Source) {
    std::array<std::uint8_t, HeadSize> head{};
    const std::uint8_t* data = head.data();
    if (!ReadHead(Source, head, 0, 2) || data[0] != 'B' || data[1] != 'M')
        Fail(NotBitmap);
    if (!ReadHead(Source, head, 2, FileHeaderSize + 4))
        Fail(HeaderCutShort);
    const std::uint32_t headerSize = Le32(data + FileHeaderSize);
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize)
        Fail(NotBitmap);
    const std::optional<std::uint64_t> size = Source.Size();
    if (size && headerSize > *size - FileHeaderSize)
        Fail(HeaderCutShort);
    const std::size_t kept = std::min<std::size_t>(headerSize, HeadSize - FileHeaderSize);
    if (!ReadHead(Source, head, FileHeaderSize + 4, FileHeaderSize + kept) ||
        Source.Skip(headerSize - kept) != headerSize - kept)
        Fail(HeaderCutShort);
    Header hd = headerSize == CoreHeaderSize ? ReadCoreHeader(data) : ReadInfoHeader(data, headerSize);
    CheckHeader(hd);
    if (hd.compression == BiBitfields)
        ReadMasks(Source, data, headerSize, hd);
    hd.PixelOffset = Le32(data + 10);
    if (hd.PixelOffset < hd.tableStart || (size && hd.PixelOffset > *size))
        Fail(BadOffset);
    return hd;
}

// A file that ends before the table or the gap after it does has its pixel
// offset outside the file.
std::vector<Colour> ReadColourTable(PictureSource& Source, const Header& Claims) {
    if (Claims.bits > 8) {
        MoveToPixels(Source, Claims.PixelOffset);
        return {};
    }
    std::size_t count = std::size_t{1} << Claims.bits;
    if (Claims.coloursUsed != 0 && Claims.coloursUsed < count)
        count = Claims.coloursUsed;
    count = std::min(count, (Claims.PixelOffset - Claims.tableStart) / Claims.entrySize);
    if (count == 0)
        Fail(NoColourTable);
    std::vector<std::uint8_t> entries(count * Claims.entrySize);
    if (Source.Read(entries.data(), entries.size()) < entries.size())
        Fail(BadOffset);
    std::vector<Colour> table(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + i * Claims.entrySize;
        table[i] = {entry[0], entry[1], entry[2], 0};
    }
    MoveToPixels(Source, Claims.PixelOffset);
    return table;
}

} // namespace bmp
