/*
 * Picks the decoder for a picture and finds a picture's size from its header. Files are judged by
 * the end of their name, sources and byte vectors by their first bytes; both ways give a
 * PictureKind that CreateDecoder turns into a decoder, which then loads and fills the bitmap.
 * PictureSizeFromHeader also goes by the name, but reads BMP, PNG and GIF fields directly and
 * leaves JPEG, WebP and HEIF to their codecs. An unknown kind gives false or no size, not an
 * exception.
 */
#include "graphics/PictureFormats.h"

#include "graphics/BmpCodec.h"
#include "graphics/GifCodec.h"
#include "graphics/HeifCodec.h"
#include "graphics/JpegCodec.h"
#include "graphics/MemorySource.h"
#include "graphics/PictureError.h"
#include "graphics/PngCodec.h"
#include "graphics/WebpCodec.h"

#include "files/FileNameParts.h"
#include "files/RegularFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The length is compared first, since the subtraction would wrap for a Text shorter than Tail.
bool EndsWith(const std::string& Text, const std::string& Tail) {
    return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Room for the segments a JPEG file may hold before its frame header (EXIF,
// colour profile, thumbnails).
constexpr std::size_t HeaderBytes = 1 << 20;

// Starts at the last byte, the most significant: 0x80 0x02 gives 0x02 << 8 | 0x80 = 640. There is
// no bounds check here or in Big32; callers test the size first.
std::uint32_t Little(const std::vector<std::uint8_t>& B, std::size_t At, int Bytes) {
    std::uint32_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | B[At + static_cast<std::size_t>(i)];
    return v;
}

std::uint32_t Big32(const std::vector<std::uint8_t>& B, std::size_t At) {
    return std::uint32_t{B[At]} << 24 | std::uint32_t{B[At + 1]} << 16 | std::uint32_t{B[At + 2]} << 8 | B[At + 3];
}

std::optional<PictureSize> BmpSize(const std::vector<std::uint8_t>& B) {
    // 26 bytes reach to the end of the furthest field read below, the 4-byte height at 22.
    if (B.size() < 26 || B[0] != 'B' || B[1] != 'M')
        return std::nullopt;
    // The header's own size is at 14; the 12-byte kind has 16-bit width and height, the longer
    // ones 32-bit.
    if (Little(B, 14, 4) == 12)
        return PictureSize{Little(B, 18, 2), Little(B, 20, 2)};
    // A negative height marks rows stored from the top down, so -480 means 480 rows. The value is
    // widened before abs because the lowest 32-bit number has no positive counterpart in 32 bits.
    const auto height = static_cast<std::int32_t>(Little(B, 22, 4));
    return PictureSize{static_cast<std::int32_t>(Little(B, 18, 4)), std::abs(std::int64_t{height})};
}

std::optional<PictureSize> PngSize(const std::vector<std::uint8_t>& B) {
    // The signature is followed by the length and name of the IHDR chunk, 16 bytes in all, so
    // width and height are at 16 and 20.
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (B.size() < 24 || !std::equal(std::begin(signature), std::end(signature), B.begin()))
        return std::nullopt;
    return PictureSize{Big32(B, 16), Big32(B, 20)};
}

std::optional<PictureSize> GifSize(const std::vector<std::uint8_t>& B) {
    if (B.size() < 10 || B[0] != 'G' || B[1] != 'I' || B[2] != 'F')
        return std::nullopt;
    return PictureSize{Little(B, 6, 2), Little(B, 8, 2)};
}

// The frame header has no fixed offset, as segments of varying length precede it, so the decoder
// looks for it. B is taken by value to be moved into the decoder without a copy.
std::optional<PictureSize> JpegSize(std::vector<std::uint8_t> B) {
    TJPEGImage header;
    try {
        header.LoadFromMemory(std::move(B));
    } catch (const PictureError&) {
        // An unreadable header means no size; exceptions of other types go on to the caller.
        return std::nullopt;
    }
    return PictureSize{header.Width(), header.Height()};
}

std::optional<PictureSize> WebpSize(const std::vector<std::uint8_t>& B) {
    int width = 0, height = 0;
    if (!WebPHeaderSize(B.data(), B.size(), width, height))
        return std::nullopt;
    return PictureSize{width, height};
}

// Read through libheif as far as the boxes that describe the primary image.
std::optional<PictureSize> HeifSize(const std::string& Path) {
    THeifImage header;
    try {
        header.LoadFromFile(Path);
    } catch (const PictureError&) {
        return std::nullopt;
    }
    return PictureSize{header.Width(), header.Height()};
}

// The major brands of an "ftyp" box that name a HEIF or AVIF file.
bool IsHeifBrand(const std::vector<std::uint8_t>& Bytes) {
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                         "mif1", "msf1", "mif2", "avif", "avis"};
    // A box starts with a 4-byte size, which is not looked at, then its name at 4; the major brand
    // follows at 8, hence the 12 bytes.
    if (Bytes.size() < 12 || std::memcmp(Bytes.data() + 4, "ftyp", 4) != 0)
        return false;
    return std::any_of(std::begin(brands), std::end(brands),
                       [&Bytes](const char* Brand) { return std::memcmp(Bytes.data() + 8, Brand, 4) == 0; });
}

} // namespace

PictureKind DecoderKindForName(const std::string& Name) {
    // Upper case makes "photo.jpg" and "PHOTO.JPG" alike.
    std::string upper = AsciiUpperCase(Name);
    if (EndsWith(upper, "BMP"))
        return PictureKind::Bmp;
    if (EndsWith(upper, "JPG") || EndsWith(upper, "JPEG"))
        return PictureKind::Jpeg;
    if (EndsWith(upper, "PNG"))
        return PictureKind::Png;
    if (EndsWith(upper, "GIF"))
        return PictureKind::Gif;
    if (EndsWith(upper, "WEBP"))
        return PictureKind::Webp;
    if (EndsWith(upper, "HEIC") || EndsWith(upper, "HEIF") || EndsWith(upper, "AVIF"))
        return PictureKind::Heif;
    return PictureKind::None;
}

std::unique_ptr<TPictureDecoder> CreateDecoder(PictureKind Kind) {
    switch (Kind) {
    case PictureKind::Bmp:
        return std::make_unique<TBmpDecoder>();
    case PictureKind::Jpeg:
        return std::make_unique<TJPEGImage>();
    case PictureKind::Png:
        return std::make_unique<TPNGObject>();
    case PictureKind::Gif:
        return std::make_unique<TGIFImage>();
    case PictureKind::Webp:
        return std::make_unique<TWebPImage>();
    case PictureKind::Heif:
        return std::make_unique<THeifImage>();
    default:
        // PictureKind::None ends here; callers take the null pointer as "no decoder".
        return nullptr;
    }
}

bool LoadPictureFile(const std::string& Path, TBitmap& Picture) {
    std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(DecoderKindForName(Path));
    // False only says that the name fits no decoder; Picture is untouched then.
    if (!decoder)
        return false;
    decoder->LoadFromFile(Path);
    decoder->AssignTo(Picture);
    return true;
}

PictureKind DecoderKindForContents(const std::vector<std::uint8_t>& Bytes) {
    auto startsWith = [&Bytes](std::initializer_list<std::uint8_t> Head) {
        // The size is tested before the comparison, so empty or short contents match nothing and
        // end as None.
        return Bytes.size() >= Head.size() && std::equal(Head.begin(), Head.end(), Bytes.begin());
    };
    if (startsWith({'B', 'M'}))
        return PictureKind::Bmp;
    if (startsWith({0xFF, 0xD8, 0xFF}))
        return PictureKind::Jpeg;
    if (startsWith({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
        return PictureKind::Png;
    if (startsWith({'G', 'I', 'F', '8'}))
        return PictureKind::Gif;
    // RIFF is a container for other kinds of data too, so the form name at offset 8 must also say
    // WEBP.
    if (startsWith({'R', 'I', 'F', 'F'}) && Bytes.size() >= 12 && std::memcmp(Bytes.data() + 8, "WEBP", 4) == 0)
        return PictureKind::Webp;
    if (IsHeifBrand(Bytes))
        return PictureKind::Heif;
    return PictureKind::None;
}

bool DecodePicture(std::unique_ptr<PictureSource> Source, TBitmap& Picture) {
    std::vector<std::uint8_t> head(PictureSource::PeekLimit);
    // Cut to what Peek delivered, or the zeros after a short source would pass for its contents.
    // Peeking comes before the source is moved into the decoder, which needs these same bytes
    // again.
    head.resize(Source->Peek(head.data(), head.size()));
    std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(DecoderKindForContents(head));
    if (!decoder)
        return false;
    decoder->LoadFromSource(std::move(Source));
    decoder->AssignTo(Picture);
    return true;
}

bool DecodePicture(std::vector<std::uint8_t> Bytes, TBitmap& Picture) {
    // The source takes the bytes over, so they live as long as the decoder keeps it.
    return DecodePicture(std::make_unique<MemorySource>(std::move(Bytes)), Picture);
}

std::optional<PictureSize> PictureSizeFromHeader(const std::string& Path) {
    const PictureKind kind = DecoderKindForName(Path);
    // HEIF goes first because HeifSize opens the file itself; reading the head would be wasted.
    if (kind == PictureKind::Heif)
        return HeifSize(Path);
    std::vector<std::uint8_t> head;
    // The kind is tested first, so a file with an unknown name is not read at all.
    if (kind == PictureKind::None || ReadRegularFile(Path, head, HeaderBytes) != 0)
        return std::nullopt;
    switch (kind) {
    case PictureKind::Bmp:
        return BmpSize(head);
    case PictureKind::Png:
        return PngSize(head);
    case PictureKind::Gif:
        return GifSize(head);
    case PictureKind::Jpeg:
        // The switch takes one case only, so head can be given away here.
        return JpegSize(std::move(head));
    case PictureKind::Webp:
        return WebpSize(head);
    default:
        return std::nullopt;
    }
}
