/*
 * Reads a file through ReadRegularFile, turning its error code into a PictureError.
 */
#include "graphics/ReadFile.h"

#include "graphics/PictureError.h"

#include "files/RegularFile.h"

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    // Zero means success; the throw discards any partial bytes.
    if (int reason = ReadRegularFile(path, bytes); reason != 0)
        throw PictureError(CannotOpenMessage(path, reason));
    return bytes;
}
