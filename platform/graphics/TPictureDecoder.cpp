#include "TPictureDecoder.h"

#include "ReadFile.h"

void TPictureDecoder::LoadFromFile(const std::string& path) {
    LoadFromMemory(ReadWholeFile(path));
}
