#pragma once

#include <cstdint>
#include <string>

// The bytes a picture holds while quilto-cli paints it, as its header claims
// them: the picture as loaded, and as much again for the copies the brush
// takes of the pixels it paints. Input is a file name, or "-" for standard
// input. A name that no decoder reads claims nothing, and so does a header
// that claims more pixels than a decoder takes (it is refused before its
// pixels are allocated); one whose size cannot be read (standard input, a
// file that cannot be read, a JPEG with more than 1 MiB before its frame)
// claims as much as the largest picture.
std::uint64_t ClaimedBytes(const std::string& Input);
