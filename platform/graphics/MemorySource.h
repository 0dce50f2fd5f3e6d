#pragma once

#include "graphics/PictureSource.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A picture held in memory (the clipboard's, a test's) as a source: its size
// is known and every byte can be looked at ahead.
class MemorySource : public PictureSource {
  public:
    // The size bytes at data, which must stay there while the source is read.
    MemorySource(const std::uint8_t* data, std::size_t size) : begin(data), length(size) {}
    // Bytes the source holds itself.
    explicit MemorySource(std::vector<std::uint8_t> bytes)
        : held(std::move(bytes)), begin(held.data()), length(held.size()) {}
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

    std::size_t Peek(std::uint8_t* out, std::size_t size) override;
    std::optional<std::uint64_t> Size() const override { return length; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;

  private:
    std::size_t ReadBytes(std::uint8_t* out, std::size_t size) override;
    std::uint64_t SkipBytes(std::uint64_t count) override;

    std::vector<std::uint8_t> held;
    const std::uint8_t* begin;
    std::size_t length;
};
