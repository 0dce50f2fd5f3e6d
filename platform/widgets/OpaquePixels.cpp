#include "widgets/OpaquePixels.h"

// With the widest vectors the machine has: the pass then costs about what a
// plain copy costs.
__attribute__((target_clones("avx512f", "avx2", "default"))) void
CopyOpaque(std::uint32_t* __restrict To, const std::uint8_t* __restrict From, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, From + std::size_t{4} * i, sizeof pixel);
        To[i] = Opaque(pixel);
    }
}
