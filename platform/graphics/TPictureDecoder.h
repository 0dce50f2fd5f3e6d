#pragma once

#include "graphics/PictureSource.h"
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

    // Opens the regular file at path (FileSource: PictureError "Cannot open
    // file ..." when it cannot), then LoadFromSource.
    void LoadFromFile(const std::string& Path);
    // Takes a picture held in memory (the clipboard's), then LoadFromSource.
    void LoadFromMemory(std::vector<std::uint8_t> Bytes);
    // Reads from Source, which has not been read yet, what the format reads
    // at load time (the whole picture, or the JPEG header), asking for no
    // more bytes than the picture needs at each point. A decoder that reads
    // on when handing over (JPEG) keeps the source until then. Throws
    // PictureError.
    virtual void LoadFromSource(std::unique_ptr<PictureSource> Source) = 0;
    // Replaces target's picture by the decoded one, 32 bits per pixel, once
    // after each load. Throws PictureError and leaves target as it was on
    // any error.
    virtual void AssignTo(TBitmap& Target) = 0;
};
