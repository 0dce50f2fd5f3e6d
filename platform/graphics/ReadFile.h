#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every byte of the file at path. Throws PictureError
// "Cannot open file "<absolute path>". <system's reason>" when it cannot be
// opened or read (a folder included).
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
