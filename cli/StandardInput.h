#pragma once

#include "graphics/PictureSource.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

// Standard input ("-") as the source of a picture: a stream, whose size is
// not known, read only as far as the decoder asks. A pipe may never end
// (/dev/zero), so no more than MaxBytes are read: a picture that needs more
// is refused with CapMessage (PictureError).
class StandardInput : public PictureSource {
  public:
    // 1 GiB + 1 MiB: a 32-bit BMP at the pixel cap (TBitmap::MaxPixels * 4
    // bytes and its headers) fits.
    static constexpr std::uint64_t MaxBytes = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 20);
    static const char* const CapMessage;

    explicit StandardInput(std::istream& Stream) : In(Stream) {}

    std::size_t Peek(std::uint8_t* Out, std::size_t Count) override;
    std::optional<std::uint64_t> Size() const override { return std::nullopt; }
    // A stream cannot be looked ahead in: throws std::logic_error.
    std::size_t ReadAt(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) override;

  private:
    std::size_t ReadBytes(std::uint8_t* Out, std::size_t Count) override;
    // Up to Count bytes from the stream itself, counted against MaxBytes.
    std::size_t ReadStream(std::uint8_t* Out, std::size_t Count);

    std::istream& In;
    std::uint64_t Taken = 0;          // bytes read from the stream
    std::vector<std::uint8_t> Peeked; // read by Peek, not yet by Read
};
