#pragma once

#include "graphics/PictureSource.h"

#include "files/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A regular file as a source, read through a buffer of BufferBytes: small
// reads (a decoder's headers) cost no call to the system each, large ones go
// straight into the reader's memory. Its size is the system's (fstat) at the
// open, which is what a header's claims are checked against; ReadAt looks
// ahead without moving.
class FileSource : public PictureSource {
  public:
    static constexpr std::size_t BufferBytes = std::size_t{1} << 16;

    // Opens the regular file at path (links followed) without waiting on a
    // FIFO or a device. Throws PictureError "Cannot open file "<absolute
    // path>". <reason>" when it cannot: the system's text, "Is a directory",
    // or "Not a regular file" for a FIFO, a device or a socket. A read that
    // fails later throws the same message with the read's reason.
    explicit FileSource(const std::string& path);

    std::size_t Peek(std::uint8_t* out, std::size_t size) override;
    std::optional<std::uint64_t> Size() const override { return size; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

  private:
    std::size_t ReadBytes(std::uint8_t* out, std::size_t count) override;
    std::uint64_t SkipBytes(std::uint64_t count) override;
    // One read of the system at the file's offset; 0 at the end.
    std::size_t ReadFile(std::uint8_t* out, std::size_t count);
    std::size_t Buffered() const { return end - start; }

    std::string path;
    FileDescriptor file;
    std::uint64_t size = 0;
    std::vector<std::uint8_t> buffer;
    std::size_t start = 0; // the unread bytes of buffer are [start, end)
    std::size_t end = 0;
};
