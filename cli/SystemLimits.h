#pragma once

#include <cstdint>
#include <istream>
#include <optional>

// What the system lets a batch use, read when the batch starts.

// The memory that the kernel estimates can be given to programs without
// swapping (MemAvailable of /proc/meminfo), in bytes; empty when the system
// does not tell.
std::optional<std::uint64_t> MemoryAvailable();
// The same, read from the text of /proc/meminfo.
std::optional<std::uint64_t> MemoryAvailableIn(std::istream& MemInfo);
