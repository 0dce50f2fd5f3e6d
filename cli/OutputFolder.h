#pragma once

#include <string>

// Makes the folder that --out-dir names, with its missing parents, as
// mkdir -p does: each new folder gets mode 0777 less the umask; folders
// that are there, or links to folders, are left as they are. Throws
// FileError ("Cannot create folder "<absolute folder>". <reason>") when a
// folder on the way cannot be made or something that is no folder stands
// in its place ("Not a directory").
void MakeOutputFolder(const std::string& Folder);
