#include "MosaicBrush.h"

bool PtInRect(const TRect& rect, int x, int y) {
    return rect.Left <= x && x < rect.Right && rect.Top <= y && y < rect.Bottom;
}

std::uint32_t GetPixel32(TBitmap& bitmap, int X, int Y) {
    const std::uint8_t* p = bitmap.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void SetPixel32(TBitmap& bitmap, int X, int Y, std::uint32_t Color) {
    std::uint8_t* p = bitmap.ScanLine(Y) + 4 * static_cast<std::size_t>(X);
    p[0] = static_cast<std::uint8_t>(Color >> 16);
    p[1] = static_cast<std::uint8_t>(Color >> 8);
    p[2] = static_cast<std::uint8_t>(Color);
    p[3] = 0;
}

TRect PaintMosaicCells(TBitmap&, const TRect&, int, int, int, int) {
    return TRect{};
}
