#include "cli/OutputFolder.h"

#include "files/FileError.h"
#include "files/RegularFile.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

[[noreturn]] void CannotCreate(const std::string& Folder, int Reason) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(Folder, ec);
    throw FileError("Cannot create folder \"" + (ec ? Folder : absolute.string()) + "\". " + ReadFailureText(Reason));
}

// 0 when path is a folder once this returns, else the reason it is not. A
// folder that is there counts whatever mkdir said of it (a read-only file
// system may answer EROFS before EEXIST).
int MakeOne(const std::string& Path) {
    if (::mkdir(Path.c_str(), 0777) == 0)
        return 0;
    const int reason = errno;
    struct stat status {};
    if (::stat(Path.c_str(), &status) != 0)
        return reason;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

} // namespace

void MakeOutputFolder(const std::string& Folder) {
    // Each prefix ending before a "/", then the whole name; the root and
    // empty steps of "//" are folders already.
    for (std::size_t end = Folder.find('/', 1);; end = Folder.find('/', end + 1)) {
        if (const int reason = MakeOne(Folder.substr(0, end)); reason != 0)
            CannotCreate(Folder, reason);
        if (end == std::string::npos)
            return;
    }
}
