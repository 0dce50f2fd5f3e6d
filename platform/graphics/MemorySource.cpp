#include "graphics/MemorySource.h"

#include <algorithm>
#include <cstring>

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    if (offset >= length)
        return 0;
    const std::size_t count = std::min<std::size_t>(size, length - static_cast<std::size_t>(offset));
    if (count > 0)
        std::memcpy(out, begin + offset, count);
    return count;
}

std::size_t MemorySource::Peek(std::uint8_t* out, std::size_t size) {
    return ReadAt(Position(), out, std::min(size, PeekLimit));
}

std::size_t MemorySource::ReadBytes(std::uint8_t* out, std::size_t size) {
    return ReadAt(Position(), out, size);
}

std::uint64_t MemorySource::SkipBytes(std::uint64_t count) {
    return std::min<std::uint64_t>(count, length - std::min<std::uint64_t>(Position(), length));
}
