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
// header of 52 bytes or more (head holds them), otherwise in the 12 bytes
// after the header, which come next from source.
void ReadMasks(PictureSource& source, const std::uint8_t* head, std::size_t headerSize, Header& hd) {
    std::array<std::uint8_t, MasksSize> after{};
    const std::uint8_t* masks = head + FileHeaderSize + InfoHeaderSize;
    if (headerSize < InfoHeaderSize + MasksSize) {
        if (source.Read(after.data(), MasksSize) < MasksSize)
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

// Reads the next bytes of the file's start into head[0, end); false when the
// file ends first.
bool ReadHead(PictureSource& source, std::array<std::uint8_t, HeadSize>& head, std::size_t from, std::size_t end) {
    return source.Read(head.data() + from, end - from) == end - from;
}

// Moves source from the end of the colour table to the pixels.
void MoveToPixels(PictureSource& source, std::uint64_t pixelOffset) {
    const std::uint64_t gap = pixelOffset - source.Position();
    if (source.Skip(gap) != gap)
        Fail(BadOffset);
}

} // namespace

[[noreturn]] void Fail(const char* message) {
    throw PictureError(message);
}

// head keeps the first HeadSize bytes of the file.
Header ReadHeaders(PictureSource& source) {
    std::array<std::uint8_t, HeadSize> head{};
    const std::uint8_t* data = head.data();
    if (!ReadHead(source, head, 0, 2) || data[0] != 'B' || data[1] != 'M')
        Fail(NotBitmap);
    if (!ReadHead(source, head, 2, FileHeaderSize + 4))
        Fail(HeaderCutShort);
    const std::uint32_t headerSize = Le32(data + FileHeaderSize);
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize)
        Fail(NotBitmap);
    const std::optional<std::uint64_t> size = source.Size();
    if (size && headerSize > *size - FileHeaderSize)
        Fail(HeaderCutShort);
    const std::size_t kept = std::min<std::size_t>(headerSize, HeadSize - FileHeaderSize);
    if (!ReadHead(source, head, FileHeaderSize + 4, FileHeaderSize + kept) ||
        source.Skip(headerSize - kept) != headerSize - kept)
        Fail(HeaderCutShort);
    Header hd = headerSize == CoreHeaderSize ? ReadCoreHeader(data) : ReadInfoHeader(data, headerSize);
    CheckHeader(hd);
    if (hd.compression == BiBitfields)
        ReadMasks(source, data, headerSize, hd);
    hd.pixelOffset = Le32(data + 10);
    if (hd.pixelOffset < hd.tableStart || (size && hd.pixelOffset > *size))
        Fail(BadOffset);
    return hd;
}

// A file that ends before the table or the gap after it does has its pixel
// offset outside the file.
std::vector<Colour> ReadColourTable(PictureSource& source, const Header& hd) {
    if (hd.bits > 8) {
        MoveToPixels(source, hd.pixelOffset);
        return {};
    }
    std::size_t count = std::size_t{1} << hd.bits;
    if (hd.coloursUsed != 0 && hd.coloursUsed < count)
        count = hd.coloursUsed;
    count = std::min(count, (hd.pixelOffset - hd.tableStart) / hd.entrySize);
    if (count == 0)
        Fail(NoColourTable);
    std::vector<std::uint8_t> entries(count * hd.entrySize);
    if (source.Read(entries.data(), entries.size()) < entries.size())
        Fail(BadOffset);
    std::vector<Colour> table(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + i * hd.entrySize;
        table[i] = {entry[0], entry[1], entry[2], 0};
    }
    MoveToPixels(source, hd.pixelOffset);
    return table;
}

} // namespace bmp
