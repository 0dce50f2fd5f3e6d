#pragma once

#include "graphics/TBitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoder object for one picture file: created with default settings,
// loaded from a file, then asked to hand its picture over.
class TPictureDecoder {
  public:
    virtual ~TPictureDecoder() = default;

    // Reads the whole file (PictureError "Cannot open file ..." when it
    // cannot), then LoadFromMemory.
    void LoadFromFile(const std::string& path);
    // Takes the file's bytes and reads what the format reads at load time
    // (the JPEG header, for instance). Throws PictureError.
    virtual void LoadFromMemory(std::vector<std::uint8_t> bytes) = 0;
    // Replaces target's picture by the decoded one, 32 bits per pixel.
    // Throws PictureError and leaves target as it was on any error.
    virtual void AssignTo(TBitmap& target) = 0;
};
