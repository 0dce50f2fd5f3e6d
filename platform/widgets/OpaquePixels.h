#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Qt's Format_RGB32 requires 0xFF in the fourth byte of each pixel, where
// the picture's pixels hold what their decoder or the brush put there (0 as
// a rule). An X11 backing store drops that byte, a Wayland one keeps it as
// alpha and shows such a picture as transparent: whatever the view hands Qt
// goes through these first.

// The pixel value with an opaque fourth byte.
constexpr std::uint32_t Opaque(std::uint32_t Pixel) {
    return Pixel | 0xFF000000u;
}

// Copies count pixels from from to to, each made opaque.
void CopyOpaque(std::uint32_t* __restrict To, const std::uint8_t* __restrict From, std::size_t Count);

// Makes count pixels opaque where they stand.
inline void MakeOpaque(std::uint32_t* Pixels, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i)
        Pixels[i] = Opaque(Pixels[i]);
}
