/*
 * Reads a regular file in sequence through a buffer, and at any offset without disturbing that
 * sequence. The descriptor's own offset runs ahead of the consumed position by the bytes still
 * buffered, so sequential reads and skips use up the buffer before they touch the descriptor.
 * ReadAt and Peek use pread, which leaves both the offset and the buffer as they were.
 */
#include "graphics/FileSource.h"

#include "graphics/PictureError.h"

#include "files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FileSource::FileSource(const std::string& Path) : FileName(Path) {
    int reason = 0;
    File = OpenRegularFile(FileName, reason);
    if (!File.Valid())
        throw PictureError(CannotOpenMessage(FileName, reason));
    struct stat st {};
    if (fstat(File.Get(), &st) != 0)
        throw PictureError(CannotOpenMessage(FileName, errno));
    FileSize = static_cast<std::uint64_t>(st.st_size);
}

// May return fewer bytes than asked for, so ReadBytes loops; a call interrupted by a signal is
// simply repeated.
std::size_t FileSource::ReadFile(std::uint8_t* Out, std::size_t Count) {
    for (;;) {
        const ssize_t n = ::read(File.Get(), Out, Count);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw PictureError(CannotOpenMessage(FileName, errno));
    }
}

std::size_t FileSource::ReadBytes(std::uint8_t* Out, std::size_t Count) {
    std::size_t done = std::min(Count, Buffered());
    if (done > 0)
        std::memcpy(Out, Buffer.data() + Start, done);
    Start += done;
    while (done < Count) {
        // The buffer is empty by now, so reading past it keeps the order. With 1000 bytes
        // buffered, a request for 100000 copies those and asks for 99000 straight into Out.
        if (Count - done >= BufferBytes) {
            const std::size_t got = ReadFile(Out + done, Count - done);
            if (got == 0)
                break;
            done += got;
            continue;
        }
        Buffer.resize(BufferBytes);
        Start = 0;
        End = ReadFile(Buffer.data(), BufferBytes);
        if (End == 0)
            break;
        const std::size_t part = std::min(Count - done, End);
        std::memcpy(Out + done, Buffer.data(), part);
        Start = part;
        done += part;
    }
    return done;
}

std::uint64_t FileSource::SkipBytes(std::uint64_t Count) {
    const std::uint64_t fromBuffer = std::min<std::uint64_t>(Count, Buffered());
    Start += static_cast<std::size_t>(fromBuffer);
    // The file's own offset: what was consumed, what this skip took from the
    // buffer, and what the buffer holds still.
    const std::uint64_t offset = Position() + fromBuffer + Buffered();
    // lseek would move beyond the end without an error, so the skip is capped at the size taken at
    // opening; the inner min keeps the subtraction from wrapping. With 100000 bytes in the file,
    // 10 consumed and 65526 buffered, a skip of 200000 gives offset 65536, rest 34464 and returns
    // 99990.
    const std::uint64_t rest = std::min(Count - fromBuffer, FileSize - std::min(FileSize, offset));
    // A rest above 0 means the buffer was used up, so SEEK_CUR starts from the right place.
    if (rest > 0 && ::lseek(File.Get(), static_cast<off_t>(rest), SEEK_CUR) < 0)
        throw PictureError(CannotOpenMessage(FileName, errno));
    return fromBuffer + rest;
}

std::size_t FileSource::ReadAt(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) {
    std::size_t done = 0;
    while (done < Count) {
        const ssize_t n = ::pread(File.Get(), Out + done, Count - done, static_cast<off_t>(Offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw PictureError(CannotOpenMessage(FileName, errno));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // Less than Count only when the file ends first.
    return done;
}

std::size_t FileSource::Peek(std::uint8_t* Out, std::size_t Count) {
    return ReadAt(Position(), Out, std::min(Count, PeekLimit));
}
