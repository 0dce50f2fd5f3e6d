// One libFuzzer target per decoder (QUILTO_FUZZ_KIND: Bmp, Jpeg, Png, Gif,
// Webp or Heif),
// each decoding the input exactly as the window loads a file of that kind,
// and again as quilto-cli reads it from standard input: a stream without a
// size, which takes other paths (no claim checked against a size, rows read
// as they come, a JPEG's scans checked as they are read).
//
// A few hundred bytes of BMP or JPEG may rightly claim a picture of up to
// 2^28 pixels (RLE codes skip rows, libjpeg fills what a file cut short
// lacks), which takes seconds to fill under the sanitizers; mutations of one
// such input would use up the run, and so would a HEIF file whose boxes claim
// a large image. Inputs that claim more than FuzzPixels pixels but no more
// than TBitmap::MaxPixels therefore stop after the header: the JPEG and HEIF
// decoders' load, or nothing for BMP. Their pixel stage runs in the suite's
// replay of the saved inputs.

#include "tests/graphics/TestStream.h"

#include "graphics/HeifCodec.h"
#include "graphics/JpegCodec.h"
#include "graphics/MemorySource.h"
#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"
#include "graphics/TBitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t FuzzPixels = std::int64_t{1} << 22;

bool TooCostly(std::int64_t Width, std::int64_t Height) {
    const std::int64_t pixels = Width * Height;
    return pixels > FuzzPixels && pixels <= TBitmap::MaxPixels;
}

std::int64_t Le(const std::uint8_t* P, int Bytes) {
    std::int64_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | P[i];
    return v;
}

// The size a BMP header claims: 16-bit sides in a 12-byte core header,
// signed 32-bit ones (a negative height is top-down) otherwise.
bool BmpTooCostly(const std::uint8_t* Data, std::size_t Size) {
    if (Size < 26)
        return false;
    if (Le(Data + 14, 4) == 12)
        return TooCostly(Le(Data + 18, 2), Le(Data + 20, 2));
    const auto width = static_cast<std::int32_t>(Le(Data + 18, 4));
    const auto height = static_cast<std::int32_t>(Le(Data + 22, 4));
    return TooCostly(width < 0 ? 0 : width, height < 0 ? -std::int64_t{height} : height);
}

void Decode(std::unique_ptr<PictureSource> Source) {
    try {
        TBitmap picture;
        std::unique_ptr<TPictureDecoder> decoder = CreateDecoder(PictureKind::QUILTO_FUZZ_KIND);
        decoder->LoadFromSource(std::move(Source));
        const auto* jpeg = dynamic_cast<const TJPEGImage*>(decoder.get());
        const auto* heif = dynamic_cast<const THeifImage*>(decoder.get());
        if ((!jpeg || !TooCostly(jpeg->Width(), jpeg->Height())) &&
            (!heif || !TooCostly(heif->Width(), heif->Height())))
            decoder->AssignTo(picture);
    } catch (const PictureError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    constexpr PictureKind kind = PictureKind::QUILTO_FUZZ_KIND;
    // The BMP decoder reads the whole file at load.
    if (kind == PictureKind::Bmp && BmpTooCostly(Data, Size))
        return 0;
    Decode(std::make_unique<MemorySource>(Data, Size));
    Decode(std::make_unique<TestStream>(std::vector<std::uint8_t>(Data, Data + Size)));
    return 0;
}
