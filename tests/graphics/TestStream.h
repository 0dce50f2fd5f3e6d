#pragma once

#include "graphics/PictureSource.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

// Bytes in memory as a stream such as standard input: the decoders learn no
// size and cannot look ahead, as from a pipe.
class TestStream : public PictureSource {
  public:
    explicit TestStream(std::vector<std::uint8_t> Contents) : Held(std::move(Contents)) {}
    std::size_t Peek(std::uint8_t* Out, std::size_t Count) override {
        const std::size_t count = std::min({Count, PeekLimit, Held.size() - At});
        std::copy_n(Held.begin() + static_cast<std::ptrdiff_t>(At), count, Out);
        return count;
    }
    std::optional<std::uint64_t> Size() const override { return std::nullopt; }
    std::size_t ReadAt(std::uint64_t, std::uint8_t*, std::size_t) override {
        throw std::logic_error("a stream cannot be looked ahead in");
    }

  private:
    std::size_t ReadBytes(std::uint8_t* Out, std::size_t Count) override {
        const std::size_t count = std::min(Count, Held.size() - At);
        std::copy_n(Held.begin() + static_cast<std::ptrdiff_t>(At), count, Out);
        At += count;
        return count;
    }

    std::vector<std::uint8_t> Held;
    std::size_t At = 0;
};
