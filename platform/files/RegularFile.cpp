#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens path for reading without waiting for a writer (FIFO) or a device,
// and keeps the descriptor only for a regular file.
int OpenRegular(const std::string& path, int& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = errno;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
        reason = errno;
    else if (S_ISDIR(st.st_mode))
        reason = EISDIR;
    else if (!S_ISREG(st.st_mode))
        reason = NotRegularFile;
    else if (int flags = fcntl(fd, F_GETFL); flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        reason = errno;
    else
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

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
    int fd = OpenRegular(path, reason);
    if (fd < 0)
        return reason;
    struct stat st {};
    bytes.clear();
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), maxBytes));
    std::uint8_t chunk[1 << 16];
    while (bytes.size() < maxBytes) {
        ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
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
    ::close(fd);
    return reason;
}
