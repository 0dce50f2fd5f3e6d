#include "files/RegularFile.h"

#include "files/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// 0 when fd is open on a regular file, whose reads then block again as
// usual; otherwise why it cannot be read as one.
int RequireRegular(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return NotRegularFile;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

} // namespace

// Opened without waiting for a writer (FIFO) or a device; the descriptor is
// kept only for a regular file.
FileDescriptor OpenRegularFile(const std::string& path, int& reason) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.Valid()) {
        reason = errno;
        return file;
    }
    reason = RequireRegular(file.Get());
    return reason == 0 ? std::move(file) : FileDescriptor();
}

std::string ReadFailureText(int reason) {
    return reason == NotRegularFile ? "Not a regular file" : std::strerror(reason);
}

std::string CannotOpenMessage(const std::string& path, int reason) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return "Cannot open file \"" + (ec ? path : abs.string()) + "\". " + ReadFailureText(reason);
}

int ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
    int reason = 0;
    const FileDescriptor file = OpenRegularFile(path, reason);
    if (!file.Valid())
        return reason;
    struct stat st {};
    bytes.clear();
    if (fstat(file.Get(), &st) == 0 && st.st_size > 0)
        bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), maxBytes));
    std::uint8_t chunk[1 << 16];
    while (bytes.size() < maxBytes) {
        ssize_t n = ::read(file.Get(), chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = errno;
            break;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return reason;
}
