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
int RequireRegular(int Fd) {
    struct stat st {};
    if (fstat(Fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return NotRegularFile;
    const int flags = fcntl(Fd, F_GETFL);
    if (flags < 0 || fcntl(Fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

} // namespace

// Opened without waiting for a writer (FIFO) or a device; the descriptor is
// kept only for a regular file.
FileDescriptor OpenRegularFile(const std::string& Path, int& Reason) {
    FileDescriptor file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.Valid()) {
        Reason = errno;
        return file;
    }
    Reason = RequireRegular(file.Get());
    return Reason == 0 ? std::move(file) : FileDescriptor();
}

std::string ReadFailureText(int Reason) {
    return Reason == NotRegularFile ? "Not a regular file" : std::strerror(Reason);
}

std::string CannotOpenMessage(const std::string& Path, int Reason) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(Path, ec);
    return "Cannot open file \"" + (ec ? Path : abs.string()) + "\". " + ReadFailureText(Reason);
}

int ReadRegularFile(const std::string& Path, std::vector<std::uint8_t>& Bytes, std::size_t MaxBytes) {
    int reason = 0;
    const FileDescriptor file = OpenRegularFile(Path, reason);
    if (!file.Valid())
        return reason;
    struct stat st {};
    Bytes.clear();
    if (fstat(file.Get(), &st) == 0 && st.st_size > 0)
        Bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), MaxBytes));
    std::uint8_t chunk[1 << 16];
    while (Bytes.size() < MaxBytes) {
        ssize_t n = ::read(file.Get(), chunk, std::min(sizeof chunk, MaxBytes - Bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = errno;
            break;
        }
        if (n == 0)
            break;
        Bytes.insert(Bytes.end(), chunk, chunk + n);
    }
    return reason;
}
