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
    // The Count bytes from Start on, which must stay there while the source
    // is read.
    MemorySource(const std::uint8_t* Start, std::size_t Count) : Data(Start), Length(Count) {}
    // Contents that the source holds itself.
    explicit MemorySource(std::vector<std::uint8_t> Contents)
        : Owned(std::move(Contents)), Data(Owned.data()), Length(Owned.size()) {}
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;

    std::size_t Peek(std::uint8_t* Out, std::size_t Count) override;
    std::optional<std::uint64_t> Size() const override { return Length; }
    std::size_t ReadAt(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) override;
    const std::uint8_t* HeldBytes(std::size_t& Count) const override;

  private:
    std::size_t ReadBytes(std::uint8_t* Out, std::size_t Count) override;
    std::uint64_t SkipBytes(std::uint64_t Count) override;

    std::vector<std::uint8_t> Owned;
    const std::uint8_t* Data;
    std::size_t Length;
};
