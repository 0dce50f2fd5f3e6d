#include "files/SettingsLocation.h"

#include "files/FileNameParts.h"
#include "files/TIniFile.h"

#include <sys/stat.h>

namespace {

// Whether anything stands under path: lstat, so a link counts wherever it
// points.
bool Stands(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

} // namespace

std::string ConfigHome(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return xdgConfigHome;
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config";
    return std::string();
}

bool IsInstalled(const std::string& executablePath, const std::string& installMarker) {
    const std::string folder = ExtractFilePath(executablePath);
    const std::string mark = (folder.empty() ? std::string("./") : folder) + installMarker;
    struct stat status {};
    return ::stat(mark.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

SettingsFiles LocateSettings(const std::string& executablePath, bool installed, const std::string& configHome,
                             const std::string& applicationId) {
    const std::string beside = IniFileName(executablePath);
    if (!installed)
        return {beside, beside};
    if (configHome.empty())
        return {beside, std::string()};
    const std::string own = configHome + "/" + applicationId + "/" + ExtractFileName(beside);
    return {Stands(own) ? own : beside, own};
}

void CreateParentFolders(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
        ::mkdir(file.substr(0, slash).c_str(), 0700);
}
