#include "graphics/TPictureDecoder.h"

#include "graphics/FileSource.h"
#include "graphics/MemorySource.h"

void TPictureDecoder::LoadFromFile(const std::string& path) {
    LoadFromSource(std::make_unique<FileSource>(path));
}

void TPictureDecoder::LoadFromMemory(std::vector<std::uint8_t> bytes) {
    LoadFromSource(std::make_unique<MemorySource>(std::move(bytes)));
}
