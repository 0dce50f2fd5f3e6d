#include "files/TemporaryFile.h"

#include "files/SignalCleanup.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// How many names are tried before a folder counts as full of them.
constexpr int NameAttempts = 100;

// A name that no file of folder is likely to bear: ".quilto-" and six
// letters or digits drawn at random.
std::string CandidateName(const std::string& Folder) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name = Folder + ".quilto-";
    for (int i = 0; i < 6; ++i)
        name += letters[pick(random)];
    return name;
}

std::string ProcPath(int Fd) {
    return "/proc/self/fd/" + std::to_string(Fd);
}

// Whether /proc leads to fd's own file, the only way an unprivileged process
// has to give an unnamed file a name. Asked of the first unnamed file only:
// the answer is the process's, whatever the folder.
bool ReachableThroughProc(int Fd) {
    static std::atomic<int> known{-1};
    if (const int answer = known.load(); answer >= 0)
        return answer == 1;
    struct stat own {};
    struct stat linked {};
    const bool reachable = ::fstat(Fd, &own) == 0 && ::stat(ProcPath(Fd).c_str(), &linked) == 0 &&
                           own.st_dev == linked.st_dev && own.st_ino == linked.st_ino;
    known.store(reachable ? 1 : 0);
    return reachable;
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& Where) : Folder(Where) {
    if (UnnamedAllowed && MakeUnnamed())
        return;
    MakeNamed();
}

TemporaryFile::~TemporaryFile() {
    File.Close();
    if (!Name.empty())
        ::unlink(Name.c_str());
    Forget();
}

// Any refusal (a file system without unnamed files, an older kernel, no
// /proc, a folder that cannot be written) leaves the decision to the named
// file, whose errno is the one a user understands.
bool TemporaryFile::MakeUnnamed() {
#ifdef O_TMPFILE
    File = FileDescriptor(::open(Folder.empty() ? "." : Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (File.Valid() && ReachableThroughProc(File.Get()))
        return true;
    File.Close();
#endif
    return false;
}

void TemporaryFile::MakeNamed() {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string name = CandidateName(Folder);
        File = FileDescriptor(::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666));
        if (File.Valid()) {
            Name = std::move(name);
            Slot = SignalCleanup::Register(Name.c_str());
            return;
        }
        if (errno != EEXIST) {
            Failure = errno;
            return;
        }
    }
    Failure = EEXIST;
}

// Gives the unnamed file a temporary name of its folder.
bool TemporaryFile::LinkUnnamed() {
    const std::string from = ProcPath(File.Get());
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string name = CandidateName(Folder);
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            Name = std::move(name);
            Slot = SignalCleanup::Register(Name.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Where nothing stands yet, the unnamed file becomes Target itself: one
// folder operation, where a temporary name and a rename take two, and no
// name of its own at any time. Once linked, a failed close takes the new
// file away again. False, with Linked false, when something stands there.
bool TemporaryFile::LinkAsTarget(const std::string& Target, bool& Linked) {
    Linked = ::linkat(AT_FDCWD, ProcPath(File.Get()).c_str(), AT_FDCWD, Target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!Linked)
        return false;
    if (File.Close())
        return true;
    ::unlink(Target.c_str());
    return false;
}

bool TemporaryFile::Replace(const std::string& Target) {
    if (!File.Valid())
        return false;
    if (Name.empty()) {
        bool linked = false;
        if (const bool placed = LinkAsTarget(Target, linked); linked)
            return placed;
        if (!LinkUnnamed()) {
            File.Close();
            return false;
        }
    }
    // The close is checked: a file system may report a failed write only there.
    const bool written = File.Close();
    if (!written || std::rename(Name.c_str(), Target.c_str()) != 0) {
        ::unlink(Name.c_str());
        Forget();
        return false;
    }
    Forget();
    return true;
}

void TemporaryFile::Forget() {
    SignalCleanup::Unregister(Slot);
    Slot = -1;
    Name.clear();
}
