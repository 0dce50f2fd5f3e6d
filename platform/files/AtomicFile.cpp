#include "files/AtomicFile.h"

#include "files/FileError.h"
#include "files/FileNameParts.h"
#include "files/RegularFile.h"
#include "files/SignalCleanup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.string();
}

[[noreturn]] void CannotCreate(const std::string& target, int reason) {
    throw FileError("Cannot create file \"" + AbsolutePath(target) + "\". " + ReadFailureText(reason));
}

// The path that a chain of symbolic links starting at path ends in; path
// itself when it is no link. A relative link is taken from its own folder.
// The end need not exist (a dangling link). 0, or ELOOP for a chain that
// does not end.
int FollowLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= buffer.size())
            return ENAMETOOLONG;
        std::string to(buffer.data(), static_cast<std::size_t>(n));
        if (!to.starts_with('/'))
            to.insert(0, ExtractFilePath(path));
        path = std::move(to);
    }
    return ELOOP;
}

void SyncFolder(const std::string& folder) {
    const FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        fsync(dir.Get());
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The old file's owner and group where the process may give them (root
// always, an owner at least a group of their own; a refusal keeps the
// process's), then its mode, which a change of owner may have cut.
void KeepOwnerAndMode(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
        errno = 0;
    fchmod(fd, old.st_mode & 07777);
}

// Only a refused folder calls for writing in place: a full disk or a
// read-only file system would fail there too, after the old content is gone.
bool FolderRefused(int reason) {
    return reason == EACCES || reason == EPERM;
}

} // namespace

AtomicFile::AtomicFile(const std::string& target) : finalPath(target) {
    if (int err = FollowLinks(finalPath); err != 0)
        CannotCreate(target, err);
    struct stat st {};
    if (stat(finalPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            CannotCreate(target, EISDIR);
        if (!S_ISREG(st.st_mode))
            CannotCreate(target, NotRegularFile);
        // An existing target that cannot be written must not be replaced either.
        if (access(finalPath.c_str(), W_OK) != 0)
            CannotCreate(target, errno);
        replacing = true;
    } else if (errno != ENOENT) {
        CannotCreate(target, errno);
    }
    Temporary.emplace(ExtractFilePath(finalPath));
    if (const int err = Temporary->Error(); err != 0) {
        Temporary.reset();
        if (!replacing || !FolderRefused(err))
            CannotCreate(target, err);
        OpenInPlace(target);
    } else if (replacing) {
        KeepOwnerAndMode(Temporary->Descriptor(), st);
    }
}

// Opened without waiting, in case a FIFO took the file's place since it was
// checked; O_NONBLOCK means nothing to a regular file's writes.
void AtomicFile::OpenInPlace(const std::string& target) {
    InPlace = FileDescriptor(::open(finalPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!InPlace.Valid())
        CannotCreate(target, errno);
    struct stat st {};
    if (fstat(InPlace.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        CannotCreate(target, NotRegularFile);
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (InPlace.Valid()) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        Collected.insert(Collected.end(), bytes, bytes + size);
        return;
    }
    if (!Temporary || !WriteAll(Temporary->Descriptor(), data, size))
        throw FileError("Stream write error");
}

void AtomicFile::Commit() {
    if (InPlace.Valid()) {
        CommitInPlace();
        return;
    }
    const bool synced = Temporary && (!replacing || fsync(Temporary->Descriptor()) == 0);
    const bool renamed = synced && Temporary->Replace(finalPath);
    Temporary.reset();
    if (!renamed)
        throw FileError("Stream write error");
    if (replacing)
        SyncFolder(ExtractFilePath(finalPath));
}

// Truncate, write, sync, as GLib's file replacement does where it cannot
// make a file beside the target.
void AtomicFile::CommitInPlace() {
    bool ok = false;
    {
        const SignalCleanup::Deferral deferral;
        ok = ftruncate(InPlace.Get(), 0) == 0 && WriteAll(InPlace.Get(), Collected.data(), Collected.size()) &&
             fsync(InPlace.Get()) == 0;
        ok = InPlace.Close() && ok;
    }
    Collected = {};
    if (!ok)
        throw FileError("Stream write error");
}
