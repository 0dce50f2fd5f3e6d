/*
 * Serves reads from one block of memory: Peek and ReadBytes are ReadAt at the current Position(),
 * which nothing here moves.
 */
#include "graphics/MemorySource.h"

#include <algorithm>
#include <cstring>

std::size_t MemorySource::ReadAt(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
    if (Offset >= Length)
        return 0;
    // Offset is below Length by now, so the cast to size_t loses nothing.
    const std::size_t count = std::min<std::size_t>(Count, Length - static_cast<std::size_t>(Offset));
    if (count > 0)
        std::memcpy(Out, Data + Offset, count);
    return count;
}

std::size_t MemorySource::Peek(std::uint8_t* Out, std::size_t Count) {
    return ReadAt(Position(), Out, std::min(Count, PeekLimit));
}

std::size_t MemorySource::ReadBytes(std::uint8_t* Out, std::size_t Count) {
    return ReadAt(Position(), Out, Count);
}

std::uint64_t MemorySource::SkipBytes(std::uint64_t Count) {
    // The inner min keeps the subtraction from wrapping if the position lies past the end.
    return std::min<std::uint64_t>(Count, Length - std::min<std::uint64_t>(Position(), Length));
}

// Nothing is copied: the pointer leads into the block itself.
const std::uint8_t* MemorySource::HeldBytes(std::size_t& Count) const {
    const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(Position(), Length));
    Count = Length - at;
    return Data + at;
}
