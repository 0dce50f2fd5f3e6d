#include "widgets/BlockSums.h"

#include <algorithm>
#include <cstring>

namespace {

// Every other byte of a word of pixels, as 16-bit numbers.
constexpr std::uint64_t EvenBytes = 0x00FF00FF00FF00FFu;

std::uint64_t Load(const std::uint8_t* P) {
    std::uint64_t word = 0;
    std::memcpy(&word, P, sizeof word);
    return word;
}

// The sums of the four bytes of pixels x0 <= x < x1 of rows, the four in the
// 16-bit lanes of the result from its low end.
std::uint64_t SumPixels(const std::uint8_t* const* Rows, int RowCount, int X0, int X1) {
    std::uint64_t sum = 0;
    for (int r = 0; r < RowCount; ++r)
        for (int x = X0; x < X1; ++x)
            for (int c = 0; c < 4; ++c)
                sum += std::uint64_t{Rows[r][4 * static_cast<std::size_t>(x) + c]} << (16 * c);
    return sum;
}

// The same for blocks of 4 pixels (16 bytes, two words a row): the even and
// the odd bytes of the words are added in 16-bit lanes, which stay below
// 4 * 2 * 255, then the two pixels of each lane's word are folded together.
std::uint64_t SumBlock(const std::uint8_t* const* Rows, int RowCount, std::size_t Offset) {
    std::uint64_t even = 0;
    std::uint64_t odd = 0;
    for (int r = 0; r < RowCount; ++r) {
        const std::uint64_t a = Load(Rows[r] + Offset);
        const std::uint64_t b = Load(Rows[r] + Offset + 8);
        even += (a & EvenBytes) + (b & EvenBytes);
        odd += ((a >> 8) & EvenBytes) + ((b >> 8) & EvenBytes);
    }
    even += even >> 32;
    odd += odd >> 32;
    return (even & 0xFFFF) | (odd & 0xFFFF) << 16 | ((even >> 16) & 0xFFFF) << 32 | ((odd >> 16) & 0xFFFF) << 48;
}

} // namespace

void BlockSums::Clear() {
    PictureWidth = PictureHeight = BlocksAcross = BlocksDown = 0;
    Sums = {};
    BlockAverages = QImage();
}

void BlockSums::Build(TBitmap& Picture) {
    PictureWidth = Picture.Width();
    PictureHeight = Picture.Height();
    BlocksAcross = (PictureWidth + Block - 1) / Block;
    BlocksDown = (PictureHeight + Block - 1) / Block;
    Sums.assign(std::size_t{4} * static_cast<std::size_t>(BlocksAcross) * static_cast<std::size_t>(BlocksDown), 0);
    BlockAverages = QImage(BlocksAcross, BlocksDown, QImage::Format_RGB32);
    for (int by = 0; by < BlocksDown; ++by)
        SumBlocks(Picture, by, 0, BlocksAcross);
}

void BlockSums::Update(TBitmap& Picture, const QRect& PictureRect) {
    const QRect r = PictureRect & QRect(0, 0, PictureWidth, PictureHeight);
    if (r.isEmpty())
        return;
    for (int by = r.top() / Block; by <= r.bottom() / Block; ++by)
        SumBlocks(Picture, by, r.left() / Block, r.right() / Block + 1);
}

void BlockSums::SumBlocks(TBitmap& Picture, int By, int Bx0, int Bx1) {
    const int x0 = Bx0 * Block;
    const int x1 = std::min(Bx1 * Block, PictureWidth);
    const int y0 = By * Block;
    const int rowCount = std::min(y0 + Block, PictureHeight) - y0;
    const std::uint8_t* rows[Block] = {};
    for (int r = 0; r < rowCount; ++r) {
        int got = 0;
        rows[r] = Picture.GatherRows(y0 + r, x0, x1, 1, got);
    }
    std::uint16_t* out =
        Sums.data() + std::size_t{4} * (static_cast<std::size_t>(BlocksAcross) * static_cast<std::size_t>(By) +
                                        static_cast<std::size_t>(Bx0));
    auto* shown = reinterpret_cast<std::uint32_t*>(BlockAverages.scanLine(By)) + Bx0;
    RoundedMean mean;
    const int whole = (x1 - x0) / Block;
    auto put = [&](int B, std::uint64_t Sum, int Pixels) {
        std::memcpy(out + std::size_t{4} * static_cast<std::size_t>(B), &Sum, sizeof Sum);
        mean.SetCount(static_cast<unsigned>(Pixels * rowCount));
        shown[B] = mean.Pixel(Sum & 0xFFFF, (Sum >> 16) & 0xFFFF, (Sum >> 32) & 0xFFFF);
    };
    for (int b = 0; b < whole; ++b)
        put(b, SumBlock(rows, rowCount, std::size_t{16} * static_cast<std::size_t>(b)), Block);
    // The block cut at the right edge.
    if (const int rest = (x1 - x0) % Block; rest != 0)
        put(whole, SumPixels(rows, rowCount, whole * Block, x1 - x0), rest);
}
