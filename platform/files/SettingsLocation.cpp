#include "files/SettingsLocation.h"

#include "files/FileNameParts.h"
#include "files/TIniFile.h"

#include <sys/stat.h>
#include <unistd.h>

std::string ConfigHome(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return xdgConfigHome;
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config";
    return std::string();
}

std::string SettingsFileName(const std::string& executablePath, const std::string& configHome,
                             const std::string& applicationId) {
    std::string beside = IniFileName(executablePath);
    if (configHome.empty())
        return beside;
    struct stat status {};
    // lstat: a link standing there counts, wherever it points.
    if (::lstat(beside.c_str(), &status) == 0)
        return beside;
    const std::string folder = ExtractFilePath(executablePath);
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0)
        return beside;
    return configHome + "/" + applicationId + "/" + ExtractFileName(beside);
}

void CreateParentFolders(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
        ::mkdir(file.substr(0, slash).c_str(), 0700);
}
