#pragma once

#include "TPictureDecoder.h"

// The JPEG decoder object.
class TJPEGImage : public TPictureDecoder {
public:
    void LoadFromMemory(std::vector<std::uint8_t> bytes) override;
    void AssignTo(TBitmap& target) override;

private:
    std::vector<std::uint8_t> data;
};
