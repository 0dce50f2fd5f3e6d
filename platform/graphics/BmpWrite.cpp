/*
 * Writes a picture as an uncompressed bitmap with 32 bits a pixel: a 54-byte header built in
 * memory goes out first, then the rows from the bottom one up. Rows are gathered into blocks of up
 * to 256 KiB so that the sink gets few large writes, while rows of that size or more go out one by
 * one. On both paths Progress, when set, gets the number of rows written so far.
 */
#include "graphics/BmpCodec.h"

#include "files/ByteSink.h"
#include "graphics/PictureLimits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;

void PutLe16(std::uint8_t* P, std::uint32_t V) {
    P[0] = static_cast<std::uint8_t>(V);
    P[1] = static_cast<std::uint8_t>(V >> 8);
}

void PutLe32(std::uint8_t* P, std::uint32_t V) {
    PutLe16(P, V);
    PutLe16(P + 2, V >> 16);
}

constexpr std::size_t WriteBlockBytes = std::size_t{1} << 18;

void WriteRowsBottomUp(const TBitmap& Picture, ByteSink& Out, const RowProgress& Progress) {
    if (Picture.Empty())
        return;
    const std::size_t rowBytes = Picture.RowBytes();
    // Rows this large must not reach the block loop: above WriteBlockBytes its rowsPerBlock would
    // be 0 and y would never go down.
    if (rowBytes >= WriteBlockBytes) {
        std::vector<std::uint8_t> spare(rowBytes);
        for (int y = Picture.Height() - 1; y >= 0; --y) {
            Out.Write(Picture.ReadRow(y, spare.data()), rowBytes);
            if (Progress)
                Progress(Picture.Height() - y);
        }
        return;
    }
    const int rowsPerBlock = static_cast<int>(WriteBlockBytes / rowBytes);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(rowsPerBlock, Picture.Height())) * rowBytes);
    // y counts the rows still to write, so the next one is y - 1. With rows of 4000 bytes a block
    // holds 65 (262144 / 4000); a height of 100 gives rows 99 to 35, then 34 to 0.
    for (int y = Picture.Height(); y > 0;) {
        const int n = std::min(rowsPerBlock, y);
        for (int i = 0; i < n; ++i) {
            // A row of copied and shared segments is put together in place.
            std::uint8_t* to = block.data() + static_cast<std::size_t>(i) * rowBytes;
            const std::uint8_t* row = Picture.ReadRow(y - 1 - i, to);
            if (row != to)
                std::memcpy(to, row, rowBytes);
        }
        Out.Write(block.data(), static_cast<std::size_t>(n) * rowBytes);
        y -= n;
        if (Progress)
            Progress(Picture.Height() - y);
    }
}

} // namespace

void EncodeBmp(const TBitmap& Picture, ByteSink& Out, const RowProgress& Progress) {
    const std::uint64_t width = static_cast<std::uint64_t>(Picture.Width());
    const std::uint64_t height = static_cast<std::uint64_t>(Picture.Height());
    // Has to come before the narrowing to 32 bits below, which relies on its limit.
    RequirePictureSize(Picture.Width(), Picture.Height());
    // At most 2^28 pixels: the image and file sizes stay below 2^31.
    const auto imageBytes = static_cast<std::uint32_t>(4 * width * height);
    std::array<std::uint8_t, FileHeaderSize + InfoHeaderSize> header{};
    header[0] = 'B';
    header[1] = 'M';
    PutLe32(&header[2], static_cast<std::uint32_t>(header.size()) + imageBytes);
    PutLe32(&header[10], static_cast<std::uint32_t>(header.size()));
    std::uint8_t* info = &header[FileHeaderSize];
    PutLe32(info, InfoHeaderSize);
    PutLe32(info + 4, static_cast<std::uint32_t>(width));
    // A positive height says that the rows are stored bottom-up, the order WriteRowsBottomUp uses.
    PutLe32(info + 8, static_cast<std::uint32_t>(height));
    PutLe16(info + 12, 1);
    PutLe16(info + 14, 32);
    // The fields not set here stay 0 from the initialiser, among them the compression, where 0
    // means none.
    PutLe32(info + 20, imageBytes);
    Out.Write(header.data(), header.size());
    WriteRowsBottomUp(Picture, Out, Progress);
}
