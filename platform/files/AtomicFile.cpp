#include "AtomicFile.h"

#include "FileError.h"
#include "FileNameParts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.string();
}

// Mode for a new file: what umask allows of 0666, as a plain create would give.
mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(const std::string& targetPath) : target(targetPath) {
    std::string folder = ExtractFilePath(target);
    std::string name = folder + ".quilto-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    // An existing target that cannot be written must not be replaced either.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0) {
        int err = errno;
        throw FileError("Cannot create file \"" + AbsolutePath(target) + "\". " + std::strerror(err));
    }
    fd = mkstemp(pattern.data());
    if (fd < 0) {
        int err = errno;
        throw FileError("Cannot create file \"" + AbsolutePath(target) + "\". " + std::strerror(err));
    }
    tempPath = pattern.data();
    struct stat st {};
    mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    fchmod(fd, mode);
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Write(const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw FileError("Stream write error");
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::Commit() {
    bool ok = fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    fd = -1;
    if (!ok || std::rename(tempPath.c_str(), target.c_str()) != 0) {
        Discard();
        throw FileError("Stream write error");
    }
    tempPath.clear();
}

void AtomicFile::Discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
}
