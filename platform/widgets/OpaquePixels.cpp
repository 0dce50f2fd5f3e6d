#include "widgets/OpaquePixels.h"

namespace {

// Inlined into each of the copies below, for the vectors each is built for.
[[gnu::always_inline]] inline void CopyPixelsOpaque(std::uint32_t* __restrict To, const std::uint8_t* __restrict From,
                                                    std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, From + std::size_t{4} * i, sizeof pixel);
        To[i] = Opaque(pixel);
    }
}

[[gnu::target("avx512f")]] void CopyOpaqueAvx512(std::uint32_t* __restrict To, const std::uint8_t* __restrict From,
                                                 std::size_t Count) {
    CopyPixelsOpaque(To, From, Count);
}

[[gnu::target("avx2")]] void CopyOpaqueAvx2(std::uint32_t* __restrict To, const std::uint8_t* __restrict From,
                                            std::size_t Count) {
    CopyPixelsOpaque(To, From, Count);
}

void CopyOpaquePlain(std::uint32_t* __restrict To, const std::uint8_t* __restrict From, std::size_t Count) {
    CopyPixelsOpaque(To, From, Count);
}

using Copier = void (*)(std::uint32_t* __restrict, const std::uint8_t* __restrict, std::size_t);

// Chosen at the first call, not by the loader (an ifunc): a resolver that
// the loader runs before the sanitizers' runtimes are up crashes their builds.
Copier WidestCopier() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return CopyOpaqueAvx512;
    if (__builtin_cpu_supports("avx2"))
        return CopyOpaqueAvx2;
    return CopyOpaquePlain;
}

} // namespace

// With the widest vectors the machine has: the pass then costs about what a
// plain copy costs.
void CopyOpaque(std::uint32_t* __restrict To, const std::uint8_t* __restrict From, std::size_t Count) {
    static const Copier copier = WidestCopier();
    copier(To, From, Count);
}
