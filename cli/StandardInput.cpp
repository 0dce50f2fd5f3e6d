/*
 * Feeds a decoder from a stream that cannot be rewound. Peek keeps what it reads in Peeked, and
 * ReadBytes hands those bytes out first and then goes on with the stream. Both draw through
 * ReadStream, so the cap counts each byte once.
 */
#include "cli/StandardInput.h"

#include "graphics/PictureError.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

const char* const StandardInput::CapMessage =
    "The picture on standard input is longer than 1 GiB + 1 MiB (1074790400 bytes), the most that is read from it";

std::size_t StandardInput::ReadStream(std::uint8_t* Out, std::size_t Count) {
    // One byte past the cap tells a stream that ends there from a longer one.
    const std::uint64_t room = MaxBytes + 1 - Taken;
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(Count, room));
    In.read(reinterpret_cast<char*>(Out), want);
    if (In.bad())
        throw PictureError("Cannot read standard input");
    const auto got = static_cast<std::size_t>(In.gcount());
    Taken += got;
    if (Taken > MaxBytes)
        throw PictureError(CapMessage);
    return got;
}

std::size_t StandardInput::Peek(std::uint8_t* Out, std::size_t Count) {
    const std::size_t wanted = std::min(Count, PeekLimit);
    // Reads only what earlier peeks lack: after a peek of 4 bytes, one of 12 reads 8 more. The
    // second resize drops the room that a short stream left unfilled.
    if (Peeked.size() < wanted) {
        const std::size_t have = Peeked.size();
        Peeked.resize(wanted);
        Peeked.resize(have + ReadStream(Peeked.data() + have, wanted - have));
    }
    const std::size_t count = std::min(wanted, Peeked.size());
    std::memcpy(Out, Peeked.data(), count);
    return count;
}

std::size_t StandardInput::ReadBytes(std::uint8_t* Out, std::size_t Count) {
    const std::size_t early = std::min(Count, Peeked.size());
    std::memcpy(Out, Peeked.data(), early);
    Peeked.erase(Peeked.begin(), Peeked.begin() + static_cast<std::ptrdiff_t>(early));
    // The stream is touched only when the peeked bytes did not suffice, so no byte is waited for
    // needlessly.
    return early + (early < Count ? ReadStream(Out + early, Count - early) : 0);
}

std::size_t StandardInput::ReadAt(std::uint64_t, std::uint8_t*, std::size_t) {
    throw std::logic_error("standard input cannot be looked ahead in");
}
