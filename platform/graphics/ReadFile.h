#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every byte of the regular file at path (links followed). Throws
// PictureError "Cannot open file "<absolute path>". <reason>" when it cannot
// be opened or read: the system's text, "Is a directory" for a folder, "Not
// a regular file" for a FIFO, a device or a socket, which are never waited
// on nor read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
