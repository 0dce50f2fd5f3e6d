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
    explicit FileSource(const std::string& Path);

    std::size_t Peek(std::uint8_t* Out, std::size_t Count) override;
    std::optional<std::uint64_t> Size() const override { return FileSize; }
    std::size_t ReadAt(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) override;

  private:
    std::size_t ReadBytes(std::uint8_t* Out, std::size_t Count) override;
    std::uint64_t SkipBytes(std::uint64_t Count) override;
    // One read of the system at the file's offset; 0 at the end.
    std::size_t ReadFile(std::uint8_t* Out, std::size_t Count);
    std::size_t Buffered() const { return End - Start; }

    std::string FileName;
    FileDescriptor File;
    std::uint64_t FileSize = 0;
    std::vector<std::uint8_t> Buffer;
    std::size_t Start = 0; // the unread bytes of Buffer are [Start, End)
    std::size_t End = 0;
};
