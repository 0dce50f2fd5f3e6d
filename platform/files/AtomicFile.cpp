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

std::string AbsolutePath(const std::string& Path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(Path, ec);
    return ec ? Path : abs.string();
}

[[noreturn]] void CannotCreate(const std::string& Target, int Reason) {
    throw FileError("Cannot create file \"" + AbsolutePath(Target) + "\". " + ReadFailureText(Reason));
}

// The path that a chain of symbolic links starting at path ends in; path
// itself when it is no link. A relative link is taken from its own folder.
// The end need not exist (a dangling link). 0, or ELOOP for a chain that
// does not end.
int FollowLinks(std::string& Path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(Path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlink(Path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= buffer.size())
            return ENAMETOOLONG;
        std::string to(buffer.data(), static_cast<std::size_t>(n));
        if (!to.starts_with('/'))
            to.insert(0, ExtractFilePath(Path));
        Path = std::move(to);
    }
    return ELOOP;
}

void SyncFolder(const std::string& Folder) {
    const FileDescriptor dir(::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        fsync(dir.Get());
}

bool WriteAll(int Fd, const void* Data, std::size_t Size) {
    const char* p = static_cast<const char*>(Data);
    while (Size > 0) {
        ssize_t n = ::write(Fd, p, Size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        Size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The old file's owner and group where the process may give them (root
// always, an owner at least a group of their own; a refusal keeps the
// process's), then its mode, which a change of owner may have cut.
void KeepOwnerAndMode(int Fd, const struct stat& Old) {
    if (fchown(Fd, Old.st_uid, Old.st_gid) != 0 && fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0)
        errno = 0;
    fchmod(Fd, Old.st_mode & 07777);
}

// Only a refused folder calls for writing in place: a full disk or a
// read-only file system would fail there too, after the old content is gone.
bool FolderRefused(int Reason) {
    return Reason == EACCES || Reason == EPERM;
}

} // namespace

AtomicFile::AtomicFile(const std::string& Target) : FinalPath(Target) {
    if (int err = FollowLinks(FinalPath); err != 0)
        CannotCreate(Target, err);
    struct stat st {};
    if (stat(FinalPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            CannotCreate(Target, EISDIR);
        if (!S_ISREG(st.st_mode))
            CannotCreate(Target, NotRegularFile);
        // An existing target that cannot be written must not be replaced either.
        if (access(FinalPath.c_str(), W_OK) != 0)
            CannotCreate(Target, errno);
        Replacing = true;
    } else if (errno != ENOENT) {
        CannotCreate(Target, errno);
    }
    Temporary.emplace(ExtractFilePath(FinalPath));
    if (const int err = Temporary->Error(); err != 0) {
        Temporary.reset();
        if (!Replacing || !FolderRefused(err))
            CannotCreate(Target, err);
        OpenInPlace(Target);
    } else if (Replacing) {
        KeepOwnerAndMode(Temporary->Descriptor(), st);
    }
}

// Opened without waiting, in case a FIFO took the file's place since it was
// checked; O_NONBLOCK means nothing to a regular file's writes.
void AtomicFile::OpenInPlace(const std::string& Target) {
    InPlace = FileDescriptor(::open(FinalPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!InPlace.Valid())
        CannotCreate(Target, errno);
    struct stat st {};
    if (fstat(InPlace.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        CannotCreate(Target, NotRegularFile);
}

void AtomicFile::Write(const void* Data, std::size_t Size) {
    if (InPlace.Valid()) {
        const auto* bytes = static_cast<const std::uint8_t*>(Data);
        Collected.insert(Collected.end(), bytes, bytes + Size);
        return;
    }
    if (!Temporary || !WriteAll(Temporary->Descriptor(), Data, Size))
        throw FileError("Stream write error");
}

void AtomicFile::Commit() {
    if (InPlace.Valid()) {
        CommitInPlace();
        return;
    }
    const bool synced = Temporary && (!Replacing || fsync(Temporary->Descriptor()) == 0);
    const bool renamed = synced && Temporary->Replace(FinalPath);
    Temporary.reset();
    if (!renamed)
        throw FileError("Stream write error");
    if (Replacing)
        SyncFolder(ExtractFilePath(FinalPath));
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
