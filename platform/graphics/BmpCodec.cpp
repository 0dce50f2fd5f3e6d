#include "graphics/BmpCodec.h"

#include "graphics/BmpHeader.h"
#include "graphics/MemorySource.h"
#include "graphics/PictureError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using bmp::BiRle4;
using bmp::BiRle8;
using bmp::Colour;
using bmp::Fail;
using bmp::Header;
using bmp::Le16;
using bmp::Le32;
using bmp::NotBitmap;

const char* const PixelsCutShort = "The bitmap file is damaged (pixel data cut short)";
const char* const IndexBeyondTable = "The bitmap file is damaged (colour index beyond the colour table)";
const char* const RunPastPicture = "The bitmap file is damaged (compressed data runs past the picture)";
const char* const RunCutShort = "The bitmap file is damaged (compressed data cut short)";

// Uncompressed rows are read in blocks of about this many bytes.
constexpr std::size_t RowBlockBytes = std::size_t{1} << 18;

// One masked colour channel, scaled to 8 bits by rounding v * 255 / max.
class MaskChannel {
  public:
    explicit MaskChannel(std::uint32_t ChannelMask) : Mask(ChannelMask) {
        if (Mask == 0)
            return;
        Shift = std::countr_zero(Mask);
        Max = Mask >> Shift;
        if ((Max & (Max + 1)) != 0)
            Fail(NotBitmap); // the bits of a mask must be contiguous
        if (Max <= 255)
            for (std::uint32_t v = 0; v <= Max; ++v)
                Table[v] = static_cast<std::uint8_t>((v * 255 + Max / 2) / Max);
    }

    std::uint8_t operator()(std::uint32_t Pixel) const {
        const std::uint32_t v = (Pixel & Mask) >> Shift;
        if (Max <= 255)
            return Table[v];
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + Max / 2) / Max);
    }

  private:
    std::uint32_t Mask;
    int Shift = 0;
    std::uint32_t Max = 0;
    std::array<std::uint8_t, 256> Table{};
};

struct Masks {
    MaskChannel Red, Green, Blue;
};

// Everything a row of uncompressed pixels needs to become 32 bits.
struct RowFormat {
    int Width;
    std::uint32_t Bits;
    const std::vector<Colour>* Table;
    const Masks* ChannelMasks; // nullptr: the depth's fixed layout
};

template <unsigned Bits> void TableRow(const std::uint8_t* Src, std::uint8_t* Dst, const RowFormat& F) {
    constexpr unsigned perByte = 8 / Bits;
    constexpr unsigned valueMask = (1u << Bits) - 1;
    const Colour* table = F.Table->data();
    const std::size_t count = F.Table->size();
    for (int x = 0; x < F.Width; ++x) {
        const unsigned shift = 8 - Bits * (x % perByte + 1);
        const unsigned index = (Src[x / perByte] >> shift) & valueMask;
        if (index >= count)
            Fail(IndexBeyondTable);
        std::memcpy(Dst + 4 * static_cast<std::size_t>(x), table[index].data(), 4);
    }
}

template <unsigned Bytes> void MaskedRow(const std::uint8_t* Src, std::uint8_t* Dst, const Masks& M, int Width) {
    for (int x = 0; x < Width; ++x, Src += Bytes, Dst += 4) {
        const std::uint32_t pixel = Bytes == 2 ? Le16(Src) : Le32(Src);
        Dst[0] = M.Blue(pixel);
        Dst[1] = M.Green(pixel);
        Dst[2] = M.Red(pixel);
        Dst[3] = 0;
    }
}

void TrueColourRow(const std::uint8_t* Src, std::uint8_t* Dst, int Width) {
    for (int x = 0; x < Width; ++x, Src += 3, Dst += 4) {
        Dst[0] = Src[0];
        Dst[1] = Src[1];
        Dst[2] = Src[2];
        Dst[3] = 0;
    }
}

void ConvertRow(const std::uint8_t* Src, std::uint8_t* Dst, const RowFormat& F) {
    switch (F.Bits) {
    case 1:
        return TableRow<1>(Src, Dst, F);
    case 4:
        return TableRow<4>(Src, Dst, F);
    case 8:
        return TableRow<8>(Src, Dst, F);
    case 16:
        return MaskedRow<2>(Src, Dst, *F.ChannelMasks, F.Width);
    case 24:
        return TrueColourRow(Src, Dst, F.Width);
    default:
        if (F.ChannelMasks)
            return MaskedRow<4>(Src, Dst, *F.ChannelMasks, F.Width);
        std::memcpy(Dst, Src, 4 * static_cast<std::size_t>(F.Width));
    }
}

// Reads the rows from Source, which stands at the pixels, in blocks of
// whole rows. A file of known size must hold every row before the picture is
// allocated; a stream that ends early is cut short when it does.
TBitmap DecodeRows(PictureSource& Source, const Header& Hd, const RowFormat& F) {
    const std::size_t rows = static_cast<std::size_t>(Hd.Height < 0 ? -Hd.Height : Hd.Height);
    // width * bits stays below 2^33 after the pixel limit; rows are padded to 4 bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(F.Width) * F.Bits + 31) / 32 * 4;
    const std::optional<std::uint64_t> size = Source.Size();
    if (size && rowBytes > (*size - std::min(*size, Source.Position())) / rows)
        Fail(PixelsCutShort);
    const auto stride = static_cast<std::size_t>(rowBytes);
    TBitmap picture(F.Width, static_cast<int>(rows));
    const std::size_t blockRows = std::min(rows, std::max<std::size_t>(1, RowBlockBytes / stride));
    // Not cleared: a row wider than a block from a stream cut short costs
    // only the pages its bytes reach.
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(blockRows * stride);
    for (std::size_t r = 0; r < rows; r += blockRows) {
        const std::size_t count = std::min(blockRows, rows - r);
        if (Source.Read(block.get(), count * stride) < count * stride)
            Fail(PixelsCutShort);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t y = Hd.Height < 0 ? r + i : rows - 1 - (r + i);
            ConvertRow(block.get() + i * stride, picture.ScanLine(static_cast<int>(y)), F);
        }
    }
    return picture;
}

// Writes RLE pixels into the picture, counting rows from the bottom. A row's
// columns go on past its right edge to the end of its padding, as encoders
// that encode each row to its padded width (4 bytes) write them: a run's
// pixels beyond the edge are dropped, never wrapped to the next row, and a
// delta may move into the padding. Every pixel above the top row, and every
// move above it or past a row's padding, is refused.
class RleCanvas {
  public:
    RleCanvas(TBitmap& Target, const std::vector<Colour>& ColourTable)
        : Picture(Target), Table(ColourTable), Bits(Target.ScanLine(0)), Columns(Target.Width()) {
        if (Table[0] == Colour{})
            return;
        const std::size_t pixels = static_cast<std::size_t>(Picture.Width()) * Picture.Height();
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(Bits + 4 * i, Table[0].data(), 4);
    }

    // Rows are padded to 4 bytes: to a multiple of PixelsPerFourBytes
    // columns (8 in RLE4, 4 in RLE8).
    void PadRows(int PixelsPerFourBytes) {
        Columns = (Picture.Width() + PixelsPerFourBytes - 1) / PixelsPerFourBytes * PixelsPerFourBytes;
    }

    // A run of Count pixels from the current column on; IndexAt(i) is the
    // colour index of pixel i. Indices of dropped pixels are not looked at.
    template <class IndexFunction> void Run(unsigned Count, IndexFunction IndexAt) {
        if (Y >= Picture.Height())
            Fail(RunPastPicture);
        const int first = std::min(X, Picture.Width());
        const int inside = std::min(static_cast<int>(Count), Picture.Width() - first);
        const std::size_t row = static_cast<std::size_t>(Picture.Height() - 1 - Y);
        std::uint8_t* out = Bits + row * Picture.RowBytes() + 4 * static_cast<std::size_t>(first);
        for (int i = 0; i < inside; ++i, out += 4) {
            const unsigned index = IndexAt(static_cast<unsigned>(i));
            if (index >= Table.size())
                Fail(IndexBeyondTable);
            std::memcpy(out, Table[index].data(), 4);
        }
        X = std::min(X + static_cast<int>(Count), Columns);
    }

    void EndLine() {
        if (Y >= Picture.Height())
            Fail(RunPastPicture);
        X = 0;
        ++Y;
    }

    void Move(unsigned Dx, unsigned Dy) {
        if (Dx > static_cast<unsigned>(Columns - X) || Dy > static_cast<unsigned>(Picture.Height() - Y))
            Fail(RunPastPicture);
        X += static_cast<int>(Dx);
        Y += static_cast<int>(Dy);
    }

    // Whether every pixel of the top row has been passed: by a run or move
    // to its right edge, or by an end of line or a move above it.
    bool Complete() const { return Y >= Picture.Height() || (Y == Picture.Height() - 1 && X >= Picture.Width()); }

  private:
    TBitmap& Picture;
    const std::vector<Colour>& Table;
    std::uint8_t* Bits;
    int Columns; // of a row with its padding
    int X = 0;
    int Y = 0; // rows from the bottom, as RLE data counts them
};

// Pixel i of pixels packed as in RLE4 or RLE8: a byte, or a nibble with the
// high one first.
unsigned RlePixel(const std::uint8_t* Packed, unsigned I, bool Rle4) {
    if (!Rle4)
        return Packed[I];
    return I % 2 == 0 ? Packed[I / 2] >> 4 : Packed[I / 2] & 0x0F;
}

// Whether the data ends before the Need bytes that the next code takes from
// At. Data that ends once the top row is complete ends the picture, as an
// end-of-bitmap code would (encoders leave it out); anywhere else it is cut
// short.
bool RleDataEnds(const std::uint8_t* At, const std::uint8_t* End, std::size_t Need, const RleCanvas& Canvas) {
    if (static_cast<std::size_t>(End - At) >= Need)
        return false;
    if (!Canvas.Complete())
        Fail(RunCutShort);
    return true;
}

void DecodeRle(const std::uint8_t* At, const std::uint8_t* End, bool Rle4, RleCanvas& Canvas) {
    Canvas.PadRows(Rle4 ? 8 : 4);
    for (;;) {
        if (RleDataEnds(At, End, 2, Canvas))
            return;
        const unsigned count = At[0];
        const unsigned code = At[1];
        At += 2;
        if (count > 0) {
            // An encoded run repeats one byte: in RLE4 its two nibbles alternate.
            const unsigned even = Rle4 ? code >> 4 : code;
            const unsigned odd = Rle4 ? code & 0x0F : code;
            Canvas.Run(count, [=](unsigned Pixel) { return Pixel % 2 == 0 ? even : odd; });
        } else if (code == 0) {
            Canvas.EndLine();
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            if (RleDataEnds(At, End, 2, Canvas))
                return;
            Canvas.Move(At[0], At[1]);
            At += 2;
        } else {
            const unsigned bytes = Rle4 ? (code + 1) / 2 : code;
            const unsigned padded = bytes + bytes % 2; // absolute runs keep 16-bit alignment
            if (RleDataEnds(At, End, padded, Canvas))
                return;
            Canvas.Run(code, [=](unsigned Pixel) { return RlePixel(At, Pixel, Rle4); });
            At += padded;
        }
    }
}

// Most bytes the runs of an RLE picture can take: four a pixel (a move of
// one pixel costs four, the dearest way to reach it), 512 more a row (its
// end, runs past its edge), two for the end of the bitmap.
std::uint64_t MaxRunBytes(const Header& Claims) {
    const auto width = static_cast<std::uint64_t>(Claims.Width), height = static_cast<std::uint64_t>(Claims.Height);
    return (4 * width + 512) * height + 2;
}

// The RLE data, read whole: up to the end of the file, but no more than the
// runs of the picture can take.
std::vector<std::uint8_t> ReadRuns(PictureSource& Source, const Header& Claims) {
    std::uint64_t limit = MaxRunBytes(Claims);
    std::vector<std::uint8_t> runs;
    if (const std::optional<std::uint64_t> size = Source.Size()) {
        limit = std::min(limit, *size - std::min(*size, Source.Position()));
        runs.reserve(static_cast<std::size_t>(limit));
    }
    while (runs.size() < limit) {
        const std::size_t have = runs.size();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(limit - have, RowBlockBytes));
        runs.resize(have + want);
        const std::size_t got = Source.Read(runs.data() + have, want);
        runs.resize(have + got);
        if (got < want)
            break;
    }
    return runs;
}

TBitmap DecodePixels(PictureSource& Source, const Header& Hd) {
    const std::vector<Colour> table = bmp::ReadColourTable(Source, Hd);
    if (Hd.Compression == BiRle8 || Hd.Compression == BiRle4) {
        const std::vector<std::uint8_t> runs = ReadRuns(Source, Hd);
        TBitmap picture(static_cast<int>(Hd.Width), static_cast<int>(Hd.Height));
        RleCanvas canvas(picture, table);
        DecodeRle(runs.data(), runs.data() + runs.size(), Hd.Compression == BiRle4, canvas);
        return picture;
    }
    const std::array<std::uint32_t, 3> defaultMasks = {0x7C00, 0x03E0, 0x001F}; // 5-5-5
    const std::array<std::uint32_t, 3>& m = Hd.HasMasks ? Hd.Masks : defaultMasks;
    const Masks masks{MaskChannel(m[0]), MaskChannel(m[1]), MaskChannel(m[2])};
    const bool masked = Hd.HasMasks || Hd.Bits == 16;
    const RowFormat format{static_cast<int>(Hd.Width), Hd.Bits, &table, masked ? &masks : nullptr};
    return DecodeRows(Source, Hd, format);
}

} // namespace

TBitmap DecodeBmp(PictureSource& Source) {
    std::uint8_t first = 0;
    if (Source.Peek(&first, 1) == 0)
        return TBitmap();
    const Header hd = bmp::ReadHeaders(Source);
    return DecodePixels(Source, hd);
}

TBitmap DecodeBmp(const std::uint8_t* Data, std::size_t Size) {
    MemorySource source(Data, Size);
    return DecodeBmp(source);
}

void TBmpDecoder::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    Picture = DecodeBmp(*Source);
}
