#pragma once

#include "TPictureDecoder.h"

// The PNG decoder object.
class TPNGObject : public TPictureDecoder {
public:
    void LoadFromMemory(std::vector<std::uint8_t> bytes) override;
    void AssignTo(TBitmap& target) override;

private:
    std::vector<std::uint8_t> data;
};
