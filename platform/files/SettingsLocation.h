#pragma once

#include <string>

// The user's configuration home: xdgConfigHome (the value of
// $XDG_CONFIG_HOME, or null) when it is an absolute path, otherwise home
// (the value of $HOME, or null) with "/.config" appended, as the XDG base
// directory rules say; empty when neither gives an absolute path.
std::string ConfigHome(const char* xdgConfigHome, const char* home);

// Where the program keeps its settings file. Beside the executable,
// IniFileName(executablePath), whenever something already stands under that
// name (a portable copy keeps its file) or the executable's folder can be
// written; otherwise configHome/applicationId/ with the same file name (the
// executable's with ".ini": "quilto.ini"), so that a program
// installed in a folder the user cannot write still keeps its settings. An
// empty configHome keeps the file beside the executable.
std::string SettingsFileName(const std::string& executablePath, const std::string& configHome,
                             const std::string& applicationId);

// Creates the missing folders on the way to file, each with mode 0700 (the
// XDG rule for a configuration folder). Folders that cannot be created are
// left to the write of the file to report.
void CreateParentFolders(const std::string& file);
