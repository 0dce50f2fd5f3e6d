/*
 * Finds the available memory by scanning lines of a name, an amount and a unit.
 */
#include "cli/SystemLimits.h"

#include <fstream>
#include <limits>
#include <string>

std::optional<std::uint64_t> MemoryAvailable() {
    std::ifstream memInfo("/proc/meminfo");
    if (!memInfo)
        return std::nullopt;
    return MemoryAvailableIn(memInfo);
}

std::optional<std::uint64_t> MemoryAvailableIn(std::istream& MemInfo) {
    std::string name, unit;
    std::uint64_t amount = 0;
    while (MemInfo >> name >> amount) {
        // Takes the rest of the line, so the next round starts at a name even when a line has no
        // unit.
        std::getline(MemInfo, unit);
        if (name != "MemAvailable:")
            continue;
        // The kernel writes the amount in kB, which are KiB.
        if (unit.find("kB") == std::string::npos || amount > std::numeric_limits<std::uint64_t>::max() / 1024)
            return std::nullopt;
        return amount * 1024;
    }
    return std::nullopt;
}
