/*
 * Estimates a picture's memory from its name and header, without decoding it.
 */
#include "cli/PictureClaim.h"

#include "cli/Options.h"

#include "graphics/PictureFormats.h"
#include "graphics/TBitmap.h"

#include <optional>

std::uint64_t ClaimedBytes(const std::string& Input) {
    constexpr std::uint64_t bytesPerPixel = 8;
    constexpr std::uint64_t largest = TBitmap::MaxPixels * bytesPerPixel;
    if (Input != StandardStream && DecoderKindForName(Input) == PictureKind::None)
        return 0;
    const std::optional<PictureSize> size = Input == StandardStream ? std::nullopt : PictureSizeFromHeader(Input);
    if (!size)
        return largest;
    // Dividing keeps the product below from overflowing, whatever size the header claims. A 4000 x
    // 3000 picture passes and claims 12000000 * 8 = 96000000 bytes.
    if (size->Width <= 0 || size->Height <= 0 || size->Width > TBitmap::MaxPixels / size->Height)
        return 0;
    const std::int64_t pixels = size->Width * size->Height;
    return pixels > TBitmap::MaxPixels ? 0 : static_cast<std::uint64_t>(pixels) * bytesPerPixel;
}
