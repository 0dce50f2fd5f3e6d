/*
 * The default way to skip: reads up to 64 KiB at a time into a scratch buffer and drops it.
 */
#include "graphics/PictureSource.h"

#include <algorithm>
#include <array>

std::uint64_t PictureSource::SkipBytes(std::uint64_t Count) {
    std::array<std::uint8_t, std::size_t{1} << 16> scratch{};
    std::uint64_t passed = 0;
    while (passed < Count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(scratch.size(), Count - passed));
        const std::size_t got = ReadBytes(scratch.data(), want);
        passed += got;
        // A short read means the end, so the count returned may be below Count.
        if (got < want)
            break;
    }
    return passed;
}
