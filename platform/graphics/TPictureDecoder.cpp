/*
 * Wraps a path or a byte vector in a PictureSource and passes its ownership to the format's
 * LoadFromSource.
 */
#include "graphics/TPictureDecoder.h"

#include "graphics/FileSource.h"
#include "graphics/MemorySource.h"

void TPictureDecoder::LoadFromFile(const std::string& Path) {
    LoadFromSource(std::make_unique<FileSource>(Path));
}

void TPictureDecoder::LoadFromMemory(std::vector<std::uint8_t> Bytes) {
    LoadFromSource(std::make_unique<MemorySource>(std::move(Bytes)));
}
