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

Header ReadCoreHeader(const std::uint8_t* Data) {
    const std::uint8_t* h = Data + FileHeaderSize;
    Header hd;
    hd.Width = Le16(h + 4);
    hd.Height = Le16(h + 6);
    hd.Planes = Le16(h + 8);
    hd.Bits = Le16(h + 10);
    hd.EntrySize = 3;
    hd.TableStart = FileHeaderSize + CoreHeaderSize;
    return hd;
}

Header ReadInfoHeader(const std::uint8_t* Data, std::size_t HeaderSize) {
    const std::uint8_t* h = Data + FileHeaderSize;
    Header hd;
    hd.Width = static_cast<std::int32_t>(Le32(h + 4));
    hd.Height = static_cast<std::int32_t>(Le32(h + 8));
    hd.Planes = Le16(h + 12);
    hd.Bits = Le16(h + 14);
    hd.Compression = Le32(h + 16);
    hd.ColoursUsed = Le32(h + 32);
    hd.TableStart = FileHeaderSize + HeaderSize;
    return hd;
}

// The red, green and blue masks of a BI_BITFIELDS file: in an information
// header of 52 bytes or more (Head holds them), otherwise in the 12 bytes
// after the header, which come next from Source.
void ReadMasks(PictureSource& Source, const std::uint8_t* Head, std::size_t HeaderSize, Header& Hd) {
    std::array<std::uint8_t, MasksSize> after{};
    const std::uint8_t* masks = Head + FileHeaderSize + InfoHeaderSize;
    if (HeaderSize < InfoHeaderSize + MasksSize) {
        if (Source.Read(after.data(), MasksSize) < MasksSize)
            Fail(HeaderCutShort);
        masks = after.data();
        Hd.TableStart += MasksSize;
    }
    Hd.Masks = {Le32(masks), Le32(masks + 4), Le32(masks + 8)};
    Hd.HasMasks = true;
    for (const std::uint32_t mask : Hd.Masks)
        if (Hd.Bits == 16 && mask > 0xFFFF)
            Fail(NotBitmap);
}

bool DepthFitsCompression(const Header& Hd) {
    switch (Hd.Compression) {
    case BiRgb:
        return Hd.Bits == 1 || Hd.Bits == 4 || Hd.Bits == 8 || Hd.Bits == 16 || Hd.Bits == 24 || Hd.Bits == 32;
    case BiRle8:
        return Hd.Bits == 8;
    case BiRle4:
        return Hd.Bits == 4;
    case BiBitfields:
        return Hd.Bits == 16 || Hd.Bits == 32;
    default:
        return false;
    }
}

void CheckHeader(const Header& Hd) {
    if (Hd.Width <= 0 || Hd.Height == 0 || Hd.Planes != 1)
        Fail(NotBitmap);
    if (!DepthFitsCompression(Hd))
        Fail(Unsupported);
    const bool rle = Hd.Compression == BiRle8 || Hd.Compression == BiRle4;
    if (rle && Hd.Height < 0)
        Fail(NotBitmap);
    // Both sides are below 2^32, so the product fits in 64 bits.
    if (Hd.Width * (Hd.Height < 0 ? -Hd.Height : Hd.Height) > TBitmap::MaxPixels)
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

[[noreturn]] void Fail(const char* Message) {
    throw PictureError(Message);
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
    if (hd.Compression == BiBitfields)
        ReadMasks(Source, data, headerSize, hd);
    hd.PixelOffset = Le32(data + 10);
    if (hd.PixelOffset < hd.TableStart || (size && hd.PixelOffset > *size))
        Fail(BadOffset);
    return hd;
}

// A file that ends before the table or the gap after it does has its pixel
// offset outside the file.
std::vector<Colour> ReadColourTable(PictureSource& Source, const Header& Claims) {
    if (Claims.Bits > 8) {
        MoveToPixels(Source, Claims.PixelOffset);
        return {};
    }
    std::size_t count = std::size_t{1} << Claims.Bits;
    if (Claims.ColoursUsed != 0 && Claims.ColoursUsed < count)
        count = Claims.ColoursUsed;
    count = std::min(count, (Claims.PixelOffset - Claims.TableStart) / Claims.EntrySize);
    if (count == 0)
        Fail(NoColourTable);
    std::vector<std::uint8_t> entries(count * Claims.EntrySize);
    if (Source.Read(entries.data(), entries.size()) < entries.size())
        Fail(BadOffset);
    std::vector<Colour> table(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + i * Claims.EntrySize;
        table[i] = {entry[0], entry[1], entry[2], 0};
    }
    MoveToPixels(Source, Claims.PixelOffset);
    return table;
}

} // namespace bmp
