#include "graphics/TPictureDecoder.h"

#include "graphics/ReadFile.h"

void TPictureDecoder::LoadFromFile(const std::string& path) {
    LoadFromMemory(ReadWholeFile(path));
}
