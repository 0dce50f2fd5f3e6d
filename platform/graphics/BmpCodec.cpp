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
    explicit MaskChannel(std::uint32_t channelMask) : mask(channelMask) {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
        if ((max & (max + 1)) != 0)
            Fail(NotBitmap); // the bits of a mask must be contiguous
        if (max <= 255)
            for (std::uint32_t v = 0; v <= max; ++v)
                table[v] = static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }

    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask) >> shift;
        if (max <= 255)
            return table[v];
        return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
    }

  private:
    std::uint32_t mask;
    int shift = 0;
    std::uint32_t max = 0;
    std::array<std::uint8_t, 256> table{};
};

struct Masks {
    MaskChannel red, green, blue;
};

// Everything a row of uncompressed pixels needs to become 32 bits.
struct RowFormat {
    int width;
    std::uint32_t bits;
    const std::vector<Colour>* table;
    const Masks* masks; // nullptr: the depth's fixed layout
};

template <unsigned Bits> void TableRow(const std::uint8_t* src, std::uint8_t* dst, const RowFormat& f) {
    constexpr unsigned perByte = 8 / Bits;
    constexpr unsigned valueMask = (1u << Bits) - 1;
    const Colour* table = f.table->data();
    const std::size_t count = f.table->size();
    for (int x = 0; x < f.width; ++x) {
        const unsigned shift = 8 - Bits * (x % perByte + 1);
        const unsigned index = (src[x / perByte] >> shift) & valueMask;
        if (index >= count)
            Fail(IndexBeyondTable);
        std::memcpy(dst + 4 * static_cast<std::size_t>(x), table[index].data(), 4);
    }
}

template <unsigned Bytes> void MaskedRow(const std::uint8_t* src, std::uint8_t* dst, const Masks& m, int width) {
    for (int x = 0; x < width; ++x, src += Bytes, dst += 4) {
        const std::uint32_t pixel = Bytes == 2 ? Le16(src) : Le32(src);
        dst[0] = m.blue(pixel);
        dst[1] = m.green(pixel);
        dst[2] = m.red(pixel);
        dst[3] = 0;
    }
}

void TrueColourRow(const std::uint8_t* src, std::uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 0;
    }
}

void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, const RowFormat& f) {
    switch (f.bits) {
    case 1:
        return TableRow<1>(src, dst, f);
    case 4:
        return TableRow<4>(src, dst, f);
    case 8:
        return TableRow<8>(src, dst, f);
    case 16:
        return MaskedRow<2>(src, dst, *f.masks, f.width);
    case 24:
        return TrueColourRow(src, dst, f.width);
    default:
        if (f.masks)
            return MaskedRow<4>(src, dst, *f.masks, f.width);
        std::memcpy(dst, src, 4 * static_cast<std::size_t>(f.width));
    }
}

// Reads the rows from Source, which stands at the pixels, in blocks of
// whole rows. A file of known size must hold every row before the picture is
// allocated; a stream that ends early is cut short when it does.
TBitmap DecodeRows(PictureSource& Source, const Header& hd, const RowFormat& f) {
    const std::size_t rows = static_cast<std::size_t>(hd.height < 0 ? -hd.height : hd.height);
    // width * bits stays below 2^33 after the pixel limit; rows are padded to 4 bytes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(f.width) * f.bits + 31) / 32 * 4;
    const std::optional<std::uint64_t> size = Source.Size();
    if (size && rowBytes > (*size - std::min(*size, Source.Position())) / rows)
        Fail(PixelsCutShort);
    const auto stride = static_cast<std::size_t>(rowBytes);
    TBitmap picture(f.width, static_cast<int>(rows));
    const std::size_t blockRows = std::min(rows, std::max<std::size_t>(1, RowBlockBytes / stride));
    // Not cleared: a row wider than a block from a stream cut short costs
    // only the pages its bytes reach.
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(blockRows * stride);
    for (std::size_t r = 0; r < rows; r += blockRows) {
        const std::size_t count = std::min(blockRows, rows - r);
        if (Source.Read(block.get(), count * stride) < count * stride)
            Fail(PixelsCutShort);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t y = hd.height < 0 ? r + i : rows - 1 - (r + i);
            ConvertRow(block.get() + i * stride, picture.ScanLine(static_cast<int>(y)), f);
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
    RleCanvas(TBitmap& target, const std::vector<Colour>& colourTable)
        : picture(target), table(colourTable), bits(target.ScanLine(0)), Columns(target.Width()) {
        if (table[0] == Colour{})
            return;
        const std::size_t pixels = static_cast<std::size_t>(picture.Width()) * picture.Height();
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(bits + 4 * i, table[0].data(), 4);
    }

    // Rows are padded to 4 bytes: to a multiple of PixelsPerFourBytes
    // columns (8 in RLE4, 4 in RLE8).
    void PadRows(int PixelsPerFourBytes) {
        Columns = (picture.Width() + PixelsPerFourBytes - 1) / PixelsPerFourBytes * PixelsPerFourBytes;
    }

    // A run of Count pixels from the current column on; IndexAt(i) is the
    // colour index of pixel i. Indices of dropped pixels are not looked at.
    template <class IndexFunction> void Run(unsigned Count, IndexFunction IndexAt) {
        if (y >= picture.Height())
            Fail(RunPastPicture);
        const int first = std::min(x, picture.Width());
        const int inside = std::min(static_cast<int>(Count), picture.Width() - first);
        const std::size_t row = static_cast<std::size_t>(picture.Height() - 1 - y);
        std::uint8_t* out = bits + row * picture.RowBytes() + 4 * static_cast<std::size_t>(first);
        for (int i = 0; i < inside; ++i, out += 4) {
            const unsigned index = IndexAt(static_cast<unsigned>(i));
            if (index >= table.size())
                Fail(IndexBeyondTable);
            std::memcpy(out, table[index].data(), 4);
        }
        x = std::min(x + static_cast<int>(Count), Columns);
    }

    void EndLine() {
        if (y >= picture.Height())
            Fail(RunPastPicture);
        x = 0;
        ++y;
    }

    void Move(unsigned dx, unsigned dy) {
        if (dx > static_cast<unsigned>(Columns - x) || dy > static_cast<unsigned>(picture.Height() - y))
            Fail(RunPastPicture);
        x += static_cast<int>(dx);
        y += static_cast<int>(dy);
    }

    // Whether every pixel of the top row has been passed: by a run or move
    // to its right edge, or by an end of line or a move above it.
    bool Complete() const { return y >= picture.Height() || (y == picture.Height() - 1 && x >= picture.Width()); }

  private:
    TBitmap& picture;
    const std::vector<Colour>& table;
    std::uint8_t* bits;
    int Columns; // of a row with its padding
    int x = 0;
    int y = 0; // rows from the bottom, as RLE data counts them
};

// Pixel i of pixels packed as in RLE4 or RLE8: a byte, or a nibble with the
// high one first.
unsigned RlePixel(const std::uint8_t* packed, unsigned i, bool rle4) {
    if (!rle4)
        return packed[i];
    return i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 0x0F;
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

void DecodeRle(const std::uint8_t* p, const std::uint8_t* end, bool rle4, RleCanvas& canvas) {
    canvas.PadRows(rle4 ? 8 : 4);
    for (;;) {
        if (RleDataEnds(p, end, 2, canvas))
            return;
        const unsigned count = p[0];
        const unsigned code = p[1];
        p += 2;
        if (count > 0) {
            // An encoded run repeats one byte: in RLE4 its two nibbles alternate.
            const unsigned even = rle4 ? code >> 4 : code;
            const unsigned odd = rle4 ? code & 0x0F : code;
            canvas.Run(count, [=](unsigned Pixel) { return Pixel % 2 == 0 ? even : odd; });
        } else if (code == 0) {
            canvas.EndLine();
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            if (RleDataEnds(p, end, 2, canvas))
                return;
            canvas.Move(p[0], p[1]);
            p += 2;
        } else {
            const unsigned bytes = rle4 ? (code + 1) / 2 : code;
            const unsigned padded = bytes + bytes % 2; // absolute runs keep 16-bit alignment
            if (RleDataEnds(p, end, padded, canvas))
                return;
            canvas.Run(code, [=](unsigned Pixel) { return RlePixel(p, Pixel, rle4); });
            p += padded;
        }
    }
}

// Most bytes the runs of an RLE picture can take: four a pixel (a move of
// one pixel costs four, the dearest way to reach it), 512 more a row (its
// end, runs past its edge), two for the end of the bitmap.
std::uint64_t MaxRunBytes(const Header& Claims) {
    const auto width = static_cast<std::uint64_t>(Claims.width), height = static_cast<std::uint64_t>(Claims.height);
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

TBitmap DecodePixels(PictureSource& Source, const Header& hd) {
    const std::vector<Colour> table = bmp::ReadColourTable(Source, hd);
    if (hd.compression == BiRle8 || hd.compression == BiRle4) {
        const std::vector<std::uint8_t> runs = ReadRuns(Source, hd);
        TBitmap picture(static_cast<int>(hd.width), static_cast<int>(hd.height));
        RleCanvas canvas(picture, table);
        DecodeRle(runs.data(), runs.data() + runs.size(), hd.compression == BiRle4, canvas);
        return picture;
    }
    const std::array<std::uint32_t, 3> defaultMasks = {0x7C00, 0x03E0, 0x001F}; // 5-5-5
    const std::array<std::uint32_t, 3>& m = hd.hasMasks ? hd.masks : defaultMasks;
    const Masks masks{MaskChannel(m[0]), MaskChannel(m[1]), MaskChannel(m[2])};
    const bool masked = hd.hasMasks || hd.bits == 16;
    const RowFormat format{static_cast<int>(hd.width), hd.bits, &table, masked ? &masks : nullptr};
    return DecodeRows(Source, hd, format);
}

} // namespace

TBitmap DecodeBmp(PictureSource& Source) {
    std::uint8_t first = 0;
    if (Source.Peek(&first, 1) == 0)
        return TBitmap();
    const Header hd = bmp::ReadHeaders(Source);
    return DecodePixels(Source, hd);
}

TBitmap DecodeBmp(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    return DecodeBmp(source);
}

void TBmpDecoder::LoadFromSource(std::unique_ptr<PictureSource> Source) {
    picture = DecodeBmp(*Source);
}
