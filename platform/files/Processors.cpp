#include "files/Processors.h"

#include <memory>
#include <optional>
#include <sched.h>

namespace {

// The processors in the affinity mask, asking with a mask of Processors
// bits; empty when the kernel's mask has more bits than that.
std::optional<int> CountInMask(int Processors) {
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(Processors),
                                                               [](cpu_set_t* Set) { CPU_FREE(Set); });
    if (!set)
        return 1;
    const std::size_t bytes = CPU_ALLOC_SIZE(Processors);
    CPU_ZERO_S(bytes, set.get());
    if (sched_getaffinity(0, bytes, set.get()) != 0)
        return std::nullopt;
    return CPU_COUNT_S(bytes, set.get());
}

} // namespace

int UsableProcessors() {
    // A mask too small for the kernel's fails with EINVAL: try a larger one.
    for (int processors = 1024; processors <= (1 << 20); processors *= 4)
        if (const std::optional<int> count = CountInMask(processors))
            return *count > 0 ? *count : 1;
    return 1;
}
