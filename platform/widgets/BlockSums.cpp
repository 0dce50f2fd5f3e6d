#include "widgets/BlockSums.h"

#include <algorithm>
#include <cstring>

namespace {

// Every other byte of a word of pixels, as 16-bit numbers.
constexpr std::uint64_t EvenBytes = 0x00FF00FF00FF00FFu;

std::uint64_t Load(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The sums of the four bytes of pixels x0 <= x < x1 of rows, the four in the
// 16-bit lanes of the result from its low end.
std::uint64_t SumPixels(const std::uint8_t* const* rows, int rowCount, int x0, int x1) {
    std::uint64_t sum = 0;
    for (int r = 0; r < rowCount; ++r)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 4; ++c)
                sum += std::uint64_t{rows[r][4 * static_cast<std::size_t>(x) + c]} << (16 * c);
    return sum;
}

// The same for blocks of 4 pixels (16 bytes, two words a row): the even and
// the odd bytes of the words are added in 16-bit lanes, which stay below
// 4 * 2 * 255, then the two pixels of each lane's word are folded together.
std::uint64_t SumBlock(const std::uint8_t* const* rows, int rowCount, std::size_t offset) {
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    for (int r = 0; r < rowCount; ++r) {
        const std::uint64_t a = Load(rows[r] + offset);
        const std::uint64_t b = Load(rows[r] + offset + 8);
        even += (a & EvenBytes) + (b & EvenBytes);
        odd += ((a >> 8) & EvenBytes) + ((b >> 8) & EvenBytes);
    }
    even += even >> 32;
    odd += odd >> 32;
    return (even & 0xFFFF) | (odd & 0xFFFF) << 16 | ((even >> 16) & 0xFFFF) << 32 | ((odd >> 16) & 0xFFFF) << 48;
}

} // namespace

void BlockSums::Clear() {
    pictureWidth = pictureHeight = across = down = 0;
    sums = {};
    averages = QImage();
}

void BlockSums::Build(TBitmap& picture) {
    pictureWidth = picture.Width();
    pictureHeight = picture.Height();
    across = (pictureWidth + Block - 1) / Block;
    down = (pictureHeight + Block - 1) / Block;
    sums.assign(std::size_t{4} * static_cast<std::size_t>(across) * static_cast<std::size_t>(down), 0);
    averages = QImage(across, down, QImage::Format_RGB32);
    for (int by = 0; by < down; ++by)
        SumBlocks(picture, by, 0, across);
}

void BlockSums::Update(TBitmap& picture, const QRect& pictureRect) {
    const QRect r = pictureRect & QRect(0, 0, pictureWidth, pictureHeight);
    if (r.isEmpty())
        return;
    for (int by = r.top() / Block; by <= r.bottom() / Block; ++by)
        SumBlocks(picture, by, r.left() / Block, r.right() / Block + 1);
}

void BlockSums::SumBlocks(TBitmap& picture, int by, int bx0, int bx1) {
    const int x0 = bx0 * Block;
    const int x1 = std::min(bx1 * Block, pictureWidth);
    const int y0 = by * Block;
    const int rowCount = std::min(y0 + Block, pictureHeight) - y0;
    const std::uint8_t* rows[Block] = {};
    for (int r = 0; r < rowCount; ++r) {
        int got = 0;
        rows[r] = picture.GatherRows(y0 + r, x0, x1, 1, got);
    }
    std::uint16_t* out =
        sums.data() + std::size_t{4} * (static_cast<std::size_t>(across) * static_cast<std::size_t>(by) +
                                        static_cast<std::size_t>(bx0));
    auto* shown = reinterpret_cast<std::uint32_t*>(averages.scanLine(by)) + bx0;
    RoundedMean mean;
    const int whole = (x1 - x0) / Block;
    auto put = [&](int b, std::uint64_t sum, int pixels) {
        std::memcpy(out + std::size_t{4} * static_cast<std::size_t>(b), &sum, sizeof sum);
        mean.SetCount(static_cast<unsigned>(pixels * rowCount));
        shown[b] = mean.Pixel(sum & 0xFFFF, (sum >> 16) & 0xFFFF, (sum >> 32) & 0xFFFF);
    };
    for (int b = 0; b < whole; ++b)
        put(b, SumBlock(rows, rowCount, std::size_t{16} * static_cast<std::size_t>(b)), Block);
    // The block cut at the right edge.
    if (const int rest = (x1 - x0) % Block; rest != 0)
        put(whole, SumPixels(rows, rowCount, whole * Block, x1 - x0), rest);
}
