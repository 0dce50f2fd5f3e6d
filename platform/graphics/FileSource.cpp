#include "graphics/FileSource.h"

#include "graphics/PictureError.h"

#include "files/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FileSource::FileSource(const std::string& filePath) : path(filePath) {
    int reason = 0;
    file = OpenRegularFile(path, reason);
    if (!file.Valid())
        throw PictureError(CannotOpenMessage(path, reason));
    struct stat st {};
    if (fstat(file.Get(), &st) != 0)
        throw PictureError(CannotOpenMessage(path, errno));
    size = static_cast<std::uint64_t>(st.st_size);
}

std::size_t FileSource::ReadFile(std::uint8_t* out, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(file.Get(), out, count);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw PictureError(CannotOpenMessage(path, errno));
    }
}

std::size_t FileSource::ReadBytes(std::uint8_t* out, std::size_t count) {
    std::size_t done = std::min(count, Buffered());
    if (done > 0)
        std::memcpy(out, buffer.data() + start, done);
    start += done;
    while (done < count) {
        if (count - done >= BufferBytes) {
            const std::size_t got = ReadFile(out + done, count - done);
            if (got == 0)
                break;
            done += got;
            continue;
        }
        buffer.resize(BufferBytes);
        start = 0;
        end = ReadFile(buffer.data(), BufferBytes);
        if (end == 0)
            break;
        const std::size_t part = std::min(count - done, end);
        std::memcpy(out + done, buffer.data(), part);
        start = part;
        done += part;
    }
    return done;
}

std::uint64_t FileSource::SkipBytes(std::uint64_t count) {
    const std::uint64_t fromBuffer = std::min<std::uint64_t>(count, Buffered());
    start += static_cast<std::size_t>(fromBuffer);
    const std::uint64_t offset = Position() + Buffered() + fromBuffer;
    const std::uint64_t rest = std::min(count - fromBuffer, size - std::min(size, offset));
    if (rest > 0 && ::lseek(file.Get(), static_cast<off_t>(rest), SEEK_CUR) < 0)
        throw PictureError(CannotOpenMessage(path, errno));
    return fromBuffer + rest;
}

std::size_t FileSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(file.Get(), out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw PictureError(CannotOpenMessage(path, errno));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t FileSource::Peek(std::uint8_t* out, std::size_t count) {
    return ReadAt(Position(), out, std::min(count, PeekLimit));
}
