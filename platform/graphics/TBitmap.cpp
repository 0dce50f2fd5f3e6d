#include "graphics/TBitmap.h"

#include "graphics/PictureError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// size bytes, all 0 at first, that stay where they are. From a size on they
// are mapped straight from the system, whose fresh pages are 0 and come into
// memory at their first write, so nothing is cleared or touched up front;
// smaller blocks come from the heap.
class ZeroedMemory {
  public:
    enum class Pages {
        // For memory written whole soon after (a picture that a decoder
        // fills): mapped from 4 MiB on, with huge pages offered, which take a
        // first write over the whole from tens of thousands of page faults to
        // a few dozen.
        Huge,
        // For memory written here and there (the copies of what a brush
        // paints): mapped from 64 KiB on, in small pages even where the
        // system would give huge ones, so that a first write brings 4 KiB
        // into memory, not 2 MiB to clear.
        Small,
    };

    ZeroedMemory(std::size_t bytesWanted, Pages pages) : size(bytesWanted) {
#if defined(__linux__)
        if (size >= (pages == Pages::Huge ? std::size_t{4} << 20 : std::size_t{64} << 10)) {
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, size, pages == Pages::Huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
            bytes = static_cast<std::uint8_t*>(p);
            mapped = true;
            return;
        }
#endif
        bytes = static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(size, 1), 1));
        if (bytes == nullptr)
            throw std::bad_alloc();
    }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;
    ~ZeroedMemory() {
#if defined(__linux__)
        if (mapped) {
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
    std::size_t size;
    bool mapped = false;
    std::uint8_t* bytes = nullptr;
};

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

// The pixel memory of one or more bitmaps. A new picture costs no clearing
// pass (see ZeroedMemory), and is written whole in huge pages.
class TBitmap::PixelStore : public SharedBlock {
  public:
    explicit PixelStore(std::size_t size) : memory(size, ZeroedMemory::Pages::Huge) {}
    std::uint8_t* Data() const { return memory.Data(); }

  private:
    ZeroedMemory memory;
};

// The copies a bitmap holds of shared pixels: a buffer with the picture's
// row layout, and per segment of a row whether the buffer holds it, which is
// then the only place the bitmap reads or writes it. All three come into
// memory page by page as copies are taken, and the rows that hold copies are
// listed, so that clearing and cloning cost what those rows hold.
struct TBitmap::Copies : SharedBlock {
    Copies(int pictureWidth, int pictureHeight)
        : width(pictureWidth), height(pictureHeight), segments((width + SegmentPixels - 1) / SegmentPixels),
          pixels(At(width) * static_cast<std::size_t>(height), ZeroedMemory::Pages::Small),
          held(static_cast<std::size_t>(segments) * static_cast<std::size_t>(height), ZeroedMemory::Pages::Small),
          heldInRow(sizeof(std::uint32_t) * static_cast<std::size_t>(height), ZeroedMemory::Pages::Small) {}
    // A clone of other, at the cost of the segments it holds.
    Copies(const Copies& other) : Copies(other.width, other.height) {
        for (const int y : other.heldRows) {
            std::memcpy(Held(y), other.Held(y), static_cast<std::size_t>(segments));
            InRow(y) = other.InRow(y);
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
            InRow(y) = 0;
        }
        heldRows.clear();
        heldTotal = 0;
    }
    std::uint8_t* Row(int y) const { return pixels.Data() + At(width) * static_cast<std::size_t>(y); }
    std::uint8_t* Held(int y) const {
        return held.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(segments);
    }
    // How many segments of row y are held.
    std::uint32_t& InRow(int y) const {
        return reinterpret_cast<std::uint32_t*>(heldInRow.Data())[static_cast<std::size_t>(y)];
    }

    int width;
    int height;
    int segments;
    ZeroedMemory pixels;
    ZeroedMemory held;
    ZeroedMemory heldInRow;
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
        if (c.InRow(y) == 0)
            c.heldRows.push_back(y);
        c.InRow(y) += static_cast<std::uint32_t>(to - from);
        c.heldTotal += static_cast<std::size_t>(to - from);
    });
}

TBitmap::SpanState TBitmap::StateOf(int y, int x0, int x1) const {
    if (!copies)
        return SpanState::Shared;
    const std::uint32_t inRow = copies->InRow(y);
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
        copies = MakeSharedBlock<Copies>(width, height);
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
    if (!PrepareWrite())
        return StoreRow(top) + At(left);
    for (int y = top; y < bottom; ++y)
        Own(y, left, right);
    return CopyRow(top) + At(left);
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
        copies = MakeSharedBlock<Copies>(width, height);
}

const std::uint8_t* TBitmap::PixelAddressForTests(int x, int y) const {
    CheckRow(y, height);
    CheckSpan(x, x + 1, width);
    const bool copied = copies && copies->Held(y)[x / SegmentPixels] != 0;
    return (copied ? CopyRow(y) : StoreRow(y)) + At(x);
}

bool TBitmap::SharesPixelsWithForTests(const TBitmap& other) const {
    if (!store || store != other.store)
        return false;
    const auto held = [](const TBitmap& b) { return b.copies ? b.copies->heldTotal : 0; };
    return copies == other.copies || (held(*this) == 0 && held(other) == 0);
}
