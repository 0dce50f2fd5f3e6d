#pragma once

#include <string>
#include <vector>

// The names of every entry of a folder (hidden ones, sub-folders, "." and ".."
// included), in the order the file system returns them. folderPath is a folder
// name ending with its separator, or empty for the current folder. A folder
// that cannot be searched gives an empty list.
std::vector<std::string> SearchFolder(const std::string& FolderPath);
