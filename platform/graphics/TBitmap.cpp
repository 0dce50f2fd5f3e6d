#include "TBitmap.h"

#include "BmpCodec.h"
#include "PictureError.h"
#include "ReadFile.h"

#include <stdexcept>

TBitmap::TBitmap(int w, int h) {
    if (w < 0 || h < 0)
        throw PictureError("Invalid picture size");
    if (w != 0 && h > MaxPixels / w)
        throw PictureError("The picture is too large (more than 268435456 pixels)");
    width = w;
    height = h;
    if (!Empty())
        store = std::make_shared<std::vector<std::uint8_t>>(RowBytes() * static_cast<std::size_t>(h));
}

std::uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= height)
        throw std::out_of_range("Scan line index out of range");
    Detach();
    return store->data() + RowBytes() * static_cast<std::size_t>(y);
}

const std::uint8_t* TBitmap::ConstScanLine(int y) const {
    if (y < 0 || y >= height)
        throw std::out_of_range("Scan line index out of range");
    return store->data() + RowBytes() * static_cast<std::size_t>(y);
}

const std::uint8_t* TBitmap::ConstBits() const {
    return store ? store->data() : nullptr;
}

bool TBitmap::SharesPixelsWith(const TBitmap& other) const {
    return store && store == other.store;
}

void TBitmap::Detach() {
    if (store && store.use_count() > 1)
        store = std::make_shared<std::vector<std::uint8_t>>(*store);
}

void TBitmap::LoadFromFile(const std::string& path) {
    *this = DecodeBmp(ReadWholeFile(path));
}
