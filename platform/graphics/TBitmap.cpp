#include "graphics/TBitmap.h"

#include "graphics/PictureError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The pixel memory of one or more bitmaps, or of a band of their rows. Large
// stores are mapped straight from the system, whose fresh pages are already
// 0, so a new picture costs no clearing pass, and on Linux they are offered
// huge pages, which take a first write over the whole picture from tens of
// thousands of page faults to a few dozen. Small ones come from the heap.
class TBitmap::PixelStore : public SharedBlock {
  public:
    // bytesWanted bytes, all 0.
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
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;
    ~PixelStore() override {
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
    // Brings every page of a store still all 0 into memory now, so that a
    // first write later pays for no page fault. A write, not a read: a read
    // would map the system's shared page of zeros, and the write still fault.
    void TouchZeros() {
        constexpr std::size_t Page = 4096;
        volatile std::uint8_t* p = bytes;
        for (std::size_t k = 0; k < size; k += Page)
            p[k] = 0;
    }

  private:
    static constexpr std::size_t MappedBytes = std::size_t{4} << 20;
    std::size_t size;
    std::uint8_t* bytes = nullptr;
};

namespace {

// Calls f(start, end, copied) for each run of pixels start..end-1 among
// x0..x1-1 of a row whose segments are all copied or all shared, from the
// left; held is the row's map of copied segments.
template <typename F> void ForEachRun(const std::uint8_t* held, int x0, int x1, F f) {
    constexpr int S = TBitmap::SegmentPixels;
    for (int x = x0; x < x1;) {
        const bool copied = held[x / S] != 0;
        int end = std::min((x / S + 1) * S, x1);
        while (end < x1 && (held[end / S] != 0) == copied)
            end = std::min(end + S, x1);
        f(x, end, copied);
        x = end;
    }
}

std::size_t At(int x) {
    return std::size_t{4} * static_cast<std::size_t>(x);
}

} // namespace

// The copies a bitmap holds of shared pixels: a buffer with the picture's
// row layout, and per segment of a row whether the buffer holds it, which is
// then the only place the bitmap reads or writes it. The rows that hold
// copies are listed, so that clearing and cloning cost what those rows hold.
struct TBitmap::Copies : SharedBlock {
    Copies(int pictureWidth, int pictureHeight, bool touch)
        : width(pictureWidth), height(pictureHeight),
          pixels(std::make_unique<PixelStore>(At(width) * static_cast<std::size_t>(height))),
          segments((width + SegmentPixels - 1) / SegmentPixels),
          held(static_cast<std::size_t>(segments) * static_cast<std::size_t>(height)),
          heldInRow(static_cast<std::size_t>(height)) {
        if (touch)
            pixels->TouchZeros();
    }
    // A clone of other, at the cost of the segments it holds: the buffer
    // is a fresh one, whose pages the copied segments bring into memory.
    Copies(const Copies& other) : Copies(other.width, other.height, false) {
        for (const int y : other.heldRows) {
            std::copy_n(other.Held(y), segments, Held(y));
            heldInRow[static_cast<std::size_t>(y)] = other.heldInRow[static_cast<std::size_t>(y)];
            ForEachRun(other.Held(y), 0, width, [&](int start, int end, bool copied) {
                if (copied)
                    std::memcpy(Row(y) + At(start), other.Row(y) + At(start), At(end - start));
            });
        }
        heldRows = other.heldRows;
        heldTotal = other.heldTotal;
    }
    Copies& operator=(const Copies&) = delete;
    ~Copies() override = default;

    // Forgets every copy; costs what the rows holding copies cover.
    void Clear() {
        for (const int y : heldRows) {
            std::fill_n(Held(y), segments, std::uint8_t{0});
            heldInRow[static_cast<std::size_t>(y)] = 0;
        }
        heldRows.clear();
        heldTotal = 0;
    }
    std::uint8_t* Row(int y) const { return pixels->Data() + At(width) * static_cast<std::size_t>(y); }
    std::uint8_t* Held(int y) { return held.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(segments); }
    const std::uint8_t* Held(int y) const {
        return held.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(segments);
    }

    int width;
    int height;
    std::unique_ptr<PixelStore> pixels;
    int segments;
    std::vector<std::uint8_t> held;
    std::vector<std::uint32_t> heldInRow;
    std::vector<int> heldRows;
    std::size_t heldTotal = 0;
};

TBitmap::TBitmap(int w, int h) {
    if (w < 0 || h < 0)
        throw PictureError("Invalid picture size");
    if (w != 0 && h > MaxPixels / w)
        throw PictureError("The picture is too large (more than 268435456 pixels)");
    width = w;
    height = h;
    if (!Empty())
        store = MakeSharedBlock<PixelStore>(RowBytes() * static_cast<std::size_t>(h));
}

std::uint8_t* TBitmap::StoreRow(int y) const {
    return store->Data() + RowBytes() * static_cast<std::size_t>(y);
}

std::uint8_t* TBitmap::CopyRow(int y) const {
    return copies->Row(y);
}

void TBitmap::Own(int y, int x0, int x1) {
    Copies& c = *copies;
    std::uint8_t* held = c.Held(y);
    const int first = x0 / SegmentPixels * SegmentPixels;
    const int end = std::min(((x1 - 1) / SegmentPixels + 1) * SegmentPixels, width);
    ForEachRun(held, first, end, [&](int start, int stop, bool copied) {
        if (copied)
            return;
        const int from = start / SegmentPixels, to = (stop - 1) / SegmentPixels + 1;
        std::fill(held + from, held + to, std::uint8_t{1});
        std::memcpy(CopyRow(y) + At(start), StoreRow(y) + At(start), At(stop - start));
        std::uint32_t& inRow = c.heldInRow[static_cast<std::size_t>(y)];
        if (inRow == 0)
            c.heldRows.push_back(y);
        inRow += static_cast<std::uint32_t>(to - from);
        c.heldTotal += static_cast<std::size_t>(to - from);
    });
}

TBitmap::SpanState TBitmap::StateOf(int y, int x0, int x1) const {
    if (!copies)
        return SpanState::Shared;
    const std::uint32_t inRow = copies->heldInRow[static_cast<std::size_t>(y)];
    if (inRow == 0)
        return SpanState::Shared;
    if (inRow == static_cast<std::uint32_t>(copies->segments))
        return SpanState::Copied;
    const std::uint8_t* held = copies->Held(y);
    const int first = x0 / SegmentPixels;
    const int last = (x1 - 1) / SegmentPixels;
    const auto count = std::count(held + first, held + last + 1, std::uint8_t{1});
    if (count == 0)
        return SpanState::Shared;
    return count <= last - first ? SpanState::Mixed : SpanState::Copied;
}

void TBitmap::Assemble(int y, int x0, int x1, std::uint8_t* to) const {
    ForEachRun(copies->Held(y), x0, x1, [&](int start, int end, bool copied) {
        std::memcpy(to + At(start - x0), (copied ? CopyRow(y) : StoreRow(y)) + At(start), At(end - start));
    });
}

void TBitmap::UnshareCopies() {
    if (copies && !copies.Alone())
        copies = MakeSharedBlock<Copies>(*copies);
}

bool TBitmap::PrepareWrite() {
    if (!copies) {
        if (store.Alone())
            return false;
        copies = MakeSharedBlock<Copies>(width, height, false);
        return true;
    }
    UnshareCopies();
    return true;
}

namespace {

void CheckRow(int y, int height) {
    if (y < 0 || y >= height)
        throw std::out_of_range("Scan line index out of range");
}

void CheckSpan(int x0, int x1, int width) {
    if (x0 < 0 || x1 > width || x0 >= x1)
        throw std::out_of_range("Pixel span out of range");
}

} // namespace

std::uint8_t* TBitmap::ScanLine(int y) {
    CheckRow(y, height);
    if (!PrepareWrite())
        return StoreRow(y);
    Own(y, 0, width);
    return CopyRow(y);
}

std::uint8_t* TBitmap::Area(int left, int top, int right, int bottom) {
    if (left >= right || top >= bottom)
        return nullptr;
    CheckRow(top, height);
    CheckRow(bottom - 1, height);
    CheckSpan(left, right, width);
    const std::size_t offset = std::size_t{4} * static_cast<std::size_t>(left);
    if (!PrepareWrite())
        return StoreRow(top) + offset;
    for (int y = top; y < bottom; ++y)
        Own(y, left, right);
    return CopyRow(top) + offset;
}

const std::uint8_t* TBitmap::ReadSpan(int y, int x0, int x1, std::uint8_t* spare) const {
    CheckRow(y, height);
    CheckSpan(x0, x1, width);
    switch (StateOf(y, x0, x1)) {
    case SpanState::Shared:
        return StoreRow(y) + At(x0);
    case SpanState::Copied:
        return CopyRow(y) + At(x0);
    case SpanState::Mixed:
        break;
    }
    Assemble(y, x0, x1, spare);
    return spare;
}

const std::uint8_t* TBitmap::GatherRow(int y) {
    CheckSpan(0, width, width);
    int rows = 0;
    return GatherRows(y, 0, width, 1, rows);
}

const std::uint8_t* TBitmap::GatherRows(int y, int x0, int x1, int maxRows, int& rows) {
    rows = 0;
    if (x0 >= x1 || maxRows <= 0)
        return nullptr;
    CheckRow(y, height);
    CheckRow(y + maxRows - 1, height);
    CheckSpan(x0, x1, width);
    // Gathering writes the buffer of copies, which must be this bitmap's
    // own first; once it is, no later gathering moves what this one gives.
    if (copies && copies->heldTotal != 0)
        UnshareCopies();
    // A mixed span is read from the copies once completed there.
    const bool copied = StateOf(y, x0, x1) != SpanState::Shared;
    for (rows = 0; rows < maxRows; ++rows) {
        const SpanState state = StateOf(y + rows, x0, x1);
        if ((state != SpanState::Shared) != copied)
            break;
        if (state == SpanState::Mixed)
            Own(y + rows, x0, x1);
    }
    return (copied ? CopyRow(y) : StoreRow(y)) + At(x0);
}

const std::uint8_t* TBitmap::PixelAddressForTests(int x, int y) const {
    CheckRow(y, height);
    CheckSpan(x, x + 1, width);
    const bool copied = copies && copies->Held(y)[x / SegmentPixels] != 0;
    return (copied ? CopyRow(y) : StoreRow(y)) + std::size_t{4} * static_cast<std::size_t>(x);
}

const std::uint8_t* TBitmap::GatherBits() {
    if (!store)
        return nullptr;
    if (copies && copies->heldTotal != 0) {
        SharedBlockPtr<PixelStore> whole = MakeSharedBlock<PixelStore>(RowBytes() * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            std::uint8_t* to = whole->Data() + RowBytes() * static_cast<std::size_t>(y);
            const std::uint8_t* from = ReadRow(y, to);
            if (from != to)
                std::memcpy(to, from, RowBytes());
        }
        store = std::move(whole);
        copies.reset();
    }
    return store->Data();
}

void TBitmap::AssignForWriting(const TBitmap& other) {
    if (&other == this)
        return;
    if (other.copies || other.Empty()) {
        Assign(other);
        return;
    }
    const bool keep = copies.Alone() && width == other.width && height == other.height;
    width = other.width;
    height = other.height;
    store = other.store;
    if (keep)
        copies->Clear();
    else
        copies = MakeSharedBlock<Copies>(width, height, true);
}

bool TBitmap::SharesPixelsWithForTests(const TBitmap& other) const {
    if (!store || store != other.store)
        return false;
    const auto held = [](const TBitmap& b) { return b.copies ? b.copies->heldTotal : 0; };
    return copies == other.copies || (held(*this) == 0 && held(other) == 0);
}
