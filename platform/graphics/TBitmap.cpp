#include "TBitmap.h"

#include "BmpCodec.h"
#include "PictureError.h"
#include "ReadFile.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The pixel memory of one or more bitmaps. Large stores are mapped straight
// from the system, whose fresh pages are already 0, so a new picture costs
// no clearing pass, and on Linux they are offered huge pages, which take a
// first write over the whole picture from tens of thousands of page faults to
// a few dozen. Small ones come from calloc.
class TBitmap::PixelStore {
  public:
    explicit PixelStore(std::size_t bytesWanted) : size(bytesWanted) {
#if defined(__linux__)
        if (size >= MappedBytes) {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, size, MADV_HUGEPAGE);
            bytes = static_cast<std::uint8_t*>(p);
            return;
        }
#endif
        bytes = static_cast<std::uint8_t*>(std::calloc(size, 1));
        if (bytes == nullptr)
            throw std::bad_alloc();
    }
    PixelStore(const PixelStore& other) : PixelStore(other.size) {
        std::memcpy(bytes, other.bytes, size);
    }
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

  private:
    static constexpr std::size_t MappedBytes = std::size_t{4} << 20;
    std::size_t size;
    std::uint8_t* bytes = nullptr;
};

TBitmap::TBitmap(int w, int h) {
    if (w < 0 || h < 0)
        throw PictureError("Invalid picture size");
    if (w != 0 && h > MaxPixels / w)
        throw PictureError("The picture is too large (more than 268435456 pixels)");
    width = w;
    height = h;
    if (!Empty())
        store = std::make_shared<PixelStore>(RowBytes() * static_cast<std::size_t>(h));
}

std::uint8_t* TBitmap::ScanLine(int y) {
    if (y < 0 || y >= height)
        throw std::out_of_range("Scan line index out of range");
    Detach();
    return store->Data() + RowBytes() * static_cast<std::size_t>(y);
}

const std::uint8_t* TBitmap::ConstScanLine(int y) const {
    if (y < 0 || y >= height)
        throw std::out_of_range("Scan line index out of range");
    return store->Data() + RowBytes() * static_cast<std::size_t>(y);
}

const std::uint8_t* TBitmap::ConstBits() const {
    return store ? store->Data() : nullptr;
}

bool TBitmap::SharesPixelsWith(const TBitmap& other) const {
    return store && store == other.store;
}

void TBitmap::Detach() {
    if (store && store.use_count() > 1)
        store = std::make_shared<PixelStore>(*store);
}

void TBitmap::LoadFromFile(const std::string& path) {
    *this = DecodeBmp(ReadWholeFile(path));
}
