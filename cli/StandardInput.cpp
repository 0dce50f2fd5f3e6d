#include "cli/StandardInput.h"

#include "graphics/PictureError.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

const char* const StandardInput::CapMessage =
    "The picture on standard input is longer than 1 GiB + 1 MiB (1074790400 bytes), the most that is read from it";

std::size_t StandardInput::ReadStream(std::uint8_t* out, std::size_t size) {
    // One byte past the cap tells a stream that ends there from a longer one.
    const std::uint64_t room = MaxBytes + 1 - taken;
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(size, room));
    in.read(reinterpret_cast<char*>(out), want);
    if (in.bad())
        throw PictureError("Cannot read standard input");
    const auto got = static_cast<std::size_t>(in.gcount());
    taken += got;
    if (taken > MaxBytes)
        throw PictureError(CapMessage);
    return got;
}

std::size_t StandardInput::Peek(std::uint8_t* out, std::size_t size) {
    size = std::min(size, PeekLimit);
    if (peeked.size() < size) {
        const std::size_t have = peeked.size();
        peeked.resize(size);
        peeked.resize(have + ReadStream(peeked.data() + have, size - have));
    }
    const std::size_t count = std::min(size, peeked.size());
    std::memcpy(out, peeked.data(), count);
    return count;
}

std::size_t StandardInput::ReadBytes(std::uint8_t* out, std::size_t size) {
    const std::size_t early = std::min(size, peeked.size());
    std::memcpy(out, peeked.data(), early);
    peeked.erase(peeked.begin(), peeked.begin() + static_cast<std::ptrdiff_t>(early));
    return early + (early < size ? ReadStream(out + early, size - early) : 0);
}

std::size_t StandardInput::ReadAt(std::uint64_t, std::uint8_t*, std::size_t) {
    throw std::logic_error("standard input cannot be looked ahead in");
}
