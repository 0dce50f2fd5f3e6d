/*
 * Lists a folder in one pass; a read error midway ends the list with the names so far.
 */
#include "files/FolderSearch.h"

#include <dirent.h>

std::vector<std::string> SearchFolder(const std::string& FolderPath) {
    std::vector<std::string> names;
    DIR* dir = opendir(FolderPath.empty() ? "." : FolderPath.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}
