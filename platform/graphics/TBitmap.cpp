#include "TBitmap.h"

#include "BmpCodec.h"
#include "PictureError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The pixel memory of one or more bitmaps, or of a band of their rows. Large
// stores are mapped straight from the system, whose fresh pages are already
// 0, so a new picture costs no clearing pass, and on Linux they are offered
// huge pages, which take a first write over the whole picture from tens of
// thousands of page faults to a few dozen. Small ones come from the heap.
class TBitmap::PixelStore {
  public:
    // bytesWanted bytes, all 0, or a copy of the bytesWanted bytes at from.
    explicit PixelStore(std::size_t bytesWanted, const std::uint8_t* from = nullptr) : size(bytesWanted) {
#if defined(__linux__)
        if (size >= MappedBytes) {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, size, MADV_HUGEPAGE);
            bytes = static_cast<std::uint8_t*>(p);
            if (from != nullptr)
                std::memcpy(bytes, from, size);
            return;
        }
#endif
        bytes = static_cast<std::uint8_t*>(from != nullptr ? std::malloc(size) : std::calloc(size, 1));
        if (bytes == nullptr)
            throw std::bad_alloc();
        if (from != nullptr)
            std::memcpy(bytes, from, size);
    }
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;
    ~PixelStore() {
#if defined(__linux__)
        if (size >= MappedBytes) {
            munmap(bytes, size);
            return;
        }
#endif
        std::free(bytes);
    }

    std::uint8_t* Data() const {
        return bytes;
    }
    std::size_t Size() const {
        return size;
    }

  private:
    static constexpr std::size_t MappedBytes = std::size_t{4} << 20;
    std::size_t size;
    std::uint8_t* bytes = nullptr;
};

namespace {

// The size of a band of rows: a dab of the default brush touches a few
// bands, and a copied band costs about what a dab costs.
constexpr std::size_t BandBytes = std::size_t{64} << 10;

} // namespace

TBitmap::TBitmap(int w, int h) {
    if (w < 0 || h < 0)
        throw PictureError("Invalid picture size");
    if (w != 0 && h > MaxPixels / w)
        throw PictureError("The picture is too large (more than 268435456 pixels)");
    width = w;
    height = h;
    if (!Empty()) {
        bandRows = static_cast<int>(std::clamp<std::size_t>(BandBytes / RowBytes(), 1, static_cast<std::size_t>(h)));
        store = std::make_shared<PixelStore>(RowBytes() * static_cast<std::size_t>(h));
    }
}

std::uint8_t* TBitmap::RowAddress(int y) const {
    const int b = y / bandRows;
    if (!bands.empty() && bands[b])
        return bands[b]->Data() + RowBytes() * static_cast<std::size_t>(y - b * bandRows);
    return store->Data() + RowBytes() * static_cast<std::size_t>(y);
}

std::uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= height)
        throw std::out_of_range("Scan line index out of range");
    const int b = y / bandRows;
    if (!bands.empty() && bands[b]) {
        std::shared_ptr<PixelStore>& band = bands[b];
        if (band.use_count() > 1)
            band = std::make_shared<PixelStore>(band->Size(), band->Data());
    } else if (store.use_count() > 1) {
        if (BandCount() == 1) {
            store = std::make_shared<PixelStore>(store->Size(), store->Data());
        } else {
            if (bands.empty())
                bands.resize(static_cast<std::size_t>(BandCount()));
            const int first = b * bandRows;
            const std::size_t rows = static_cast<std::size_t>(std::min(bandRows, height - first));
            bands[b] = std::make_shared<PixelStore>(RowBytes() * rows,
                                                    store->Data() + RowBytes() * static_cast<std::size_t>(first));
        }
    }
    return RowAddress(y);
}

const std::uint8_t* TBitmap::ConstScanLine(int y) const {
    if (y < 0 || y >= height)
        throw std::out_of_range("Scan line index out of range");
    return RowAddress(y);
}

int TBitmap::ContiguousRows(int y) const {
    if (y < 0 || y >= height)
        return 0;
    if (bands.empty())
        return height - y;
    int b = y / bandRows;
    if (!bands[b])
        while (b + 1 < BandCount() && !bands[b + 1])
            ++b;
    return std::min(height, (b + 1) * bandRows) - y;
}

const std::uint8_t* TBitmap::ConstBits() const {
    if (!store)
        return nullptr;
    if (!bands.empty()) {
        if (store.use_count() > 1)
            store = std::make_shared<PixelStore>(store->Size(), store->Data());
        for (int b = 0; b < BandCount(); ++b)
            if (bands[b])
                std::memcpy(store->Data() + RowBytes() * static_cast<std::size_t>(b * bandRows), bands[b]->Data(),
                            bands[b]->Size());
        bands.clear();
    }
    return store->Data();
}

bool TBitmap::SharesPixelsWith(const TBitmap& other) const {
    if (!store || store != other.store)
        return false;
    const std::size_t n = std::max(bands.size(), other.bands.size());
    for (std::size_t b = 0; b < n; ++b) {
        const PixelStore* mine = b < bands.size() ? bands[b].get() : nullptr;
        const PixelStore* theirs = b < other.bands.size() ? other.bands[b].get() : nullptr;
        if (mine != theirs)
            return false;
    }
    return true;
}

void TBitmap::LoadFromFile(const std::string& path) {
    TBmpDecoder decoder;
    decoder.LoadFromFile(path);
    decoder.AssignTo(*this);
}
