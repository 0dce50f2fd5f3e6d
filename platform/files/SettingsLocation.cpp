/*
 * Decides where settings are read and written. ConfigHome and IsInstalled work out values that
 * LocateSettings takes as arguments. LocateSettings only looks and creates nothing, so
 * CreateParentFolders has to make missing folders before a first write.
 */
#include "files/SettingsLocation.h"

#include "files/FileNameParts.h"
#include "files/TIniFile.h"

#include <sys/stat.h>

namespace {

// Whether anything stands under path: lstat, so a link counts wherever it
// points.
bool Stands(const std::string& Path) {
    struct stat status {};
    return ::lstat(Path.c_str(), &status) == 0;
}

} // namespace

std::string ConfigHome(const char* XdgConfigHome, const char* Home) {
    if (XdgConfigHome != nullptr && XdgConfigHome[0] == '/')
        return XdgConfigHome;
    if (Home != nullptr && Home[0] == '/')
        return std::string(Home) + "/.config";
    return std::string();
}

bool IsInstalled(const std::string& ExecutablePath, const std::string& InstallMarker) {
    const std::string folder = ExtractFilePath(ExecutablePath);
    const std::string mark = (folder.empty() ? std::string("./") : folder) + InstallMarker;
    struct stat status {};
    return ::stat(mark.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

SettingsFiles LocateSettings(const std::string& ExecutablePath, bool Installed, const std::string& ConfigHome,
                             const std::string& ApplicationId) {
    const std::string beside = IniFileName(ExecutablePath);
    if (!Installed)
        return {beside, beside};
    if (ConfigHome.empty())
        return {beside, std::string()};
    const std::string own = ConfigHome + "/" + ApplicationId + "/" + ExtractFileName(beside);
    // A dangling link at the user's name still counts as standing there, so the file beside the
    // executable is not read.
    return {Stands(own) ? own : beside, own};
}

void CreateParentFolders(const std::string& File) {
    // The search starts at 1 to pass over a leading "/": "/a/b/c.ini" makes "/a", then "/a/b".
    // Parents come first because mkdir makes one level only; on an existing folder it fails and
    // leaves its mode alone.
    for (std::size_t slash = File.find('/', 1); slash != std::string::npos; slash = File.find('/', slash + 1))
        ::mkdir(File.substr(0, slash).c_str(), 0700);
}
