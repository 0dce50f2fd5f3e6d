#pragma once

#include <string>

// The user's configuration home: xdgConfigHome (the value of
// $XDG_CONFIG_HOME, or null) when it is an absolute path, otherwise home
// (the value of $HOME, or null) with "/.config" appended, as the XDG base
// directory rules say; empty when neither gives an absolute path.
std::string ConfigHome(const char* XdgConfigHome, const char* Home);

// Whether the executable at executablePath is installed: the install step
// leaves a regular file (or a link to one) at installMarker, a path taken
// from the executable's folder ("../share/tool/installed"). The path is
// resolved by the file system, so executablePath must name the executable
// itself, its links resolved, as the system reports it.
bool IsInstalled(const std::string& ExecutablePath, const std::string& InstallMarker);

// The file the settings are read from at start, and the one the close
// writes them to.
struct SettingsFiles {
    std::string Read;
    // Empty when there is nowhere to write: the close then writes nothing.
    std::string Write;
};

// Where the program keeps its settings file. Beside the executable,
// IniFileName(executablePath), for both when the program is not installed
// (run from its build folder, or copied by hand), whether or not that
// folder can be written. An installed program writes only
// configHome/applicationId/ with the same file name (the executable's with
// ".ini": "quilto.ini"), whoever runs it, so that nothing lands in a system
// folder; it reads that file, or the one beside the executable while nothing
// stands under the user's name (so settings kept there by an earlier
// version carry over). With an empty configHome an installed program reads
// the file beside it and writes nothing.
SettingsFiles LocateSettings(const std::string& ExecutablePath, bool Installed, const std::string& ConfigHome,
                             const std::string& ApplicationId);

// Creates the missing folders on the way to file, each with mode 0700 (the
// XDG rule for a configuration folder). Folders that cannot be created are
// left to the write of the file to report.
void CreateParentFolders(const std::string& File);
