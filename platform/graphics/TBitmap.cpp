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

    ZeroedMemory(std::size_t BytesWanted, Pages PageSize) : ByteCount(BytesWanted) {
#if defined(__linux__)
        if (ByteCount >= (PageSize == Pages::Huge ? std::size_t{4} << 20 : std::size_t{64} << 10)) {
            void* p = mmap(nullptr, ByteCount, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, ByteCount, PageSize == Pages::Huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
            Bytes = static_cast<std::uint8_t*>(p);
            Mapped = true;
            return;
        }
#endif
        Bytes = static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(ByteCount, 1), 1));
        if (Bytes == nullptr)
            throw std::bad_alloc();
    }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;
    ~ZeroedMemory() {
#if defined(__linux__)
        if (Mapped) {
            munmap(Bytes, ByteCount);
            return;
        }
#endif
        std::free(Bytes);
    }

    std::uint8_t* Data() const {
        return Bytes;
    }

  private:
    std::size_t ByteCount;
    bool Mapped = false;
    std::uint8_t* Bytes = nullptr;
};

// Calls f(start, end, copied) for each run of pixels start..end-1 among
// x0..x1-1 of a row whose segments are all copied or all shared, from the
// left; held is the row's map of copied segments.
template <typename F> void ForEachRun(const std::uint8_t* Held, int X0, int X1, F Visit) {
    constexpr int s = TBitmap::SegmentPixels;
    for (int x = X0; x < X1;) {
        const bool copied = Held[x / s] != 0;
        int end = std::min((x / s + 1) * s, X1);
        while (end < X1 && (Held[end / s] != 0) == copied)
            end = std::min(end + s, X1);
        Visit(x, end, copied);
        x = end;
    }
}

std::size_t At(int X) {
    return std::size_t{4} * static_cast<std::size_t>(X);
}

} // namespace

// The pixel memory of one or more bitmaps. A new picture costs no clearing
// pass (see ZeroedMemory), and is written whole in huge pages.
class TBitmap::PixelStore : public SharedBlock {
  public:
    explicit PixelStore(std::size_t Size) : Memory(Size, ZeroedMemory::Pages::Huge) {}
    std::uint8_t* Data() const { return Memory.Data(); }

  private:
    ZeroedMemory Memory;
};

// The copies a bitmap holds of shared pixels: a buffer with the picture's
// row layout, and per segment of a row whether the buffer holds it, which is
// then the only place the bitmap reads or writes it. All three come into
// memory page by page as copies are taken, and the rows that hold copies are
// listed, so that clearing and cloning cost what those rows hold.
struct TBitmap::Copies : SharedBlock {
    Copies(int PictureWidth, int PictureHeight)
        : Width(PictureWidth), Height(PictureHeight), Segments((Width + SegmentPixels - 1) / SegmentPixels),
          Pixels(At(Width) * static_cast<std::size_t>(Height), ZeroedMemory::Pages::Small),
          HeldFlags(static_cast<std::size_t>(Segments) * static_cast<std::size_t>(Height), ZeroedMemory::Pages::Small),
          HeldInRow(sizeof(std::uint32_t) * static_cast<std::size_t>(Height), ZeroedMemory::Pages::Small) {}
    // A clone of other, at the cost of the segments it holds.
    Copies(const Copies& Other) : Copies(Other.Width, Other.Height) {
        for (const int y : Other.HeldRows) {
            std::memcpy(Held(y), Other.Held(y), static_cast<std::size_t>(Segments));
            InRow(y) = Other.InRow(y);
            ForEachRun(Other.Held(y), 0, Width, [&](int Start, int End, bool Copied) {
                if (Copied)
                    std::memcpy(Row(y) + At(Start), Other.Row(y) + At(Start), At(End - Start));
            });
        }
        HeldRows = Other.HeldRows;
        HeldTotal = Other.HeldTotal;
    }
    Copies& operator=(const Copies&) = delete;
    ~Copies() override = default;

    // Forgets every copy; costs what the rows holding copies cover.
    void Clear() {
        for (const int y : HeldRows) {
            std::fill_n(Held(y), Segments, std::uint8_t{0});
            InRow(y) = 0;
        }
        HeldRows.clear();
        HeldTotal = 0;
    }
    std::uint8_t* Row(int Y) const { return Pixels.Data() + At(Width) * static_cast<std::size_t>(Y); }
    std::uint8_t* Held(int Y) const {
        return HeldFlags.Data() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(Segments);
    }
    // How many segments of row y are held.
    std::uint32_t& InRow(int Y) const {
        return reinterpret_cast<std::uint32_t*>(HeldInRow.Data())[static_cast<std::size_t>(Y)];
    }

    int Width;
    int Height;
    int Segments;
    ZeroedMemory Pixels;
    ZeroedMemory HeldFlags;
    ZeroedMemory HeldInRow;
    std::vector<int> HeldRows;
    std::size_t HeldTotal = 0;
};

TBitmap::TBitmap(int W, int H) {
    if (W < 0 || H < 0)
        throw PictureError("Invalid picture size");
    if (W != 0 && H > MaxPixels / W)
        throw PictureError("The picture is too large (more than 268435456 pixels)");
    ColumnCount = W;
    RowCount = H;
    if (!Empty())
        Store = MakeSharedBlock<PixelStore>(RowBytes() * static_cast<std::size_t>(H));
}

std::uint8_t* TBitmap::StoreRow(int Y) const {
    return Store->Data() + RowBytes() * static_cast<std::size_t>(Y);
}

std::uint8_t* TBitmap::CopyRow(int Y) const {
    return CopyBuffer->Row(Y);
}

void TBitmap::Own(int Y, int X0, int X1) {
    Copies& c = *CopyBuffer;
    std::uint8_t* held = c.Held(Y);
    const int first = X0 / SegmentPixels * SegmentPixels;
    const int end = std::min(((X1 - 1) / SegmentPixels + 1) * SegmentPixels, ColumnCount);
    ForEachRun(held, first, end, [&](int Start, int Stop, bool Copied) {
        if (Copied)
            return;
        const int from = Start / SegmentPixels, to = (Stop - 1) / SegmentPixels + 1;
        std::fill(held + from, held + to, std::uint8_t{1});
        std::memcpy(CopyRow(Y) + At(Start), StoreRow(Y) + At(Start), At(Stop - Start));
        if (c.InRow(Y) == 0)
            c.HeldRows.push_back(Y);
        c.InRow(Y) += static_cast<std::uint32_t>(to - from);
        c.HeldTotal += static_cast<std::size_t>(to - from);
    });
}

TBitmap::SpanState TBitmap::StateOf(int Y, int X0, int X1) const {
    if (!CopyBuffer)
        return SpanState::Shared;
    const std::uint32_t inRow = CopyBuffer->InRow(Y);
    if (inRow == 0)
        return SpanState::Shared;
    if (inRow == static_cast<std::uint32_t>(CopyBuffer->Segments))
        return SpanState::Copied;
    const std::uint8_t* held = CopyBuffer->Held(Y);
    const int first = X0 / SegmentPixels;
    const int last = (X1 - 1) / SegmentPixels;
    const auto count = std::count(held + first, held + last + 1, std::uint8_t{1});
    if (count == 0)
        return SpanState::Shared;
    return count <= last - first ? SpanState::Mixed : SpanState::Copied;
}

void TBitmap::Assemble(int Y, int X0, int X1, std::uint8_t* To) const {
    ForEachRun(CopyBuffer->Held(Y), X0, X1, [&](int Start, int End, bool Copied) {
        std::memcpy(To + At(Start - X0), (Copied ? CopyRow(Y) : StoreRow(Y)) + At(Start), At(End - Start));
    });
}

void TBitmap::UnshareCopies() {
    if (CopyBuffer && !CopyBuffer.Alone())
        CopyBuffer = MakeSharedBlock<Copies>(*CopyBuffer);
}

bool TBitmap::PrepareWrite() {
    if (!CopyBuffer) {
        if (Store.Alone())
            return false;
        CopyBuffer = MakeSharedBlock<Copies>(ColumnCount, RowCount);
        return true;
    }
    UnshareCopies();
    return true;
}

namespace {

void CheckRow(int Y, int Height) {
    if (Y < 0 || Y >= Height)
        throw std::out_of_range("Scan line index out of range");
}

void CheckSpan(int X0, int X1, int Width) {
    if (X0 < 0 || X1 > Width || X0 >= X1)
        throw std::out_of_range("Pixel span out of range");
}

} // namespace

std::uint8_t* TBitmap::ScanLine(int Y) {
    CheckRow(Y, RowCount);
    if (!PrepareWrite())
        return StoreRow(Y);
    Own(Y, 0, ColumnCount);
    return CopyRow(Y);
}

std::uint8_t* TBitmap::Area(int Left, int Top, int Right, int Bottom) {
    if (Left >= Right || Top >= Bottom)
        return nullptr;
    CheckRow(Top, RowCount);
    CheckRow(Bottom - 1, RowCount);
    CheckSpan(Left, Right, ColumnCount);
    if (!PrepareWrite())
        return StoreRow(Top) + At(Left);
    for (int y = Top; y < Bottom; ++y)
        Own(y, Left, Right);
    return CopyRow(Top) + At(Left);
}

const std::uint8_t* TBitmap::ReadSpan(int Y, int X0, int X1, std::uint8_t* Spare) const {
    CheckRow(Y, RowCount);
    CheckSpan(X0, X1, ColumnCount);
    switch (StateOf(Y, X0, X1)) {
    case SpanState::Shared:
        return StoreRow(Y) + At(X0);
    case SpanState::Copied:
        return CopyRow(Y) + At(X0);
    case SpanState::Mixed:
        break;
    }
    Assemble(Y, X0, X1, Spare);
    return Spare;
}

const std::uint8_t* TBitmap::GatherRow(int Y) {
    CheckSpan(0, ColumnCount, ColumnCount);
    int rows = 0;
    return GatherRows(Y, 0, ColumnCount, 1, rows);
}

const std::uint8_t* TBitmap::GatherRows(int Y, int X0, int X1, int MaxRows, int& Rows) {
    Rows = 0;
    if (X0 >= X1 || MaxRows <= 0)
        return nullptr;
    CheckRow(Y, RowCount);
    CheckRow(Y + MaxRows - 1, RowCount);
    CheckSpan(X0, X1, ColumnCount);
    // Gathering writes the buffer of copies, which must be this bitmap's
    // own first; once it is, no later gathering moves what this one gives.
    if (CopyBuffer && CopyBuffer->HeldTotal != 0)
        UnshareCopies();
    // A mixed span is read from the copies once completed there.
    const bool copied = StateOf(Y, X0, X1) != SpanState::Shared;
    for (Rows = 0; Rows < MaxRows; ++Rows) {
        const SpanState state = StateOf(Y + Rows, X0, X1);
        if ((state != SpanState::Shared) != copied)
            break;
        if (state == SpanState::Mixed)
            Own(Y + Rows, X0, X1);
    }
    return (copied ? CopyRow(Y) : StoreRow(Y)) + At(X0);
}

const std::uint8_t* TBitmap::GatherBits() {
    if (!Store)
        return nullptr;
    if (CopyBuffer && CopyBuffer->HeldTotal != 0) {
        SharedBlockPtr<PixelStore> whole = MakeSharedBlock<PixelStore>(RowBytes() * static_cast<std::size_t>(RowCount));
        for (int y = 0; y < RowCount; ++y) {
            std::uint8_t* to = whole->Data() + RowBytes() * static_cast<std::size_t>(y);
            const std::uint8_t* from = ReadRow(y, to);
            if (from != to)
                std::memcpy(to, from, RowBytes());
        }
        Store = std::move(whole);
        CopyBuffer.reset();
    }
    return Store->Data();
}

void TBitmap::AssignForWriting(const TBitmap& Other) {
    if (&Other == this)
        return;
    if (Other.CopyBuffer || Other.Empty()) {
        Assign(Other);
        return;
    }
    const bool keep = CopyBuffer.Alone() && ColumnCount == Other.ColumnCount && RowCount == Other.RowCount;
    ColumnCount = Other.ColumnCount;
    RowCount = Other.RowCount;
    Store = Other.Store;
    if (keep)
        CopyBuffer->Clear();
    else
        CopyBuffer = MakeSharedBlock<Copies>(ColumnCount, RowCount);
}

const std::uint8_t* TBitmap::PixelAddressForTests(int X, int Y) const {
    CheckRow(Y, RowCount);
    CheckSpan(X, X + 1, ColumnCount);
    const bool copied = CopyBuffer && CopyBuffer->Held(Y)[X / SegmentPixels] != 0;
    return (copied ? CopyRow(Y) : StoreRow(Y)) + At(X);
}

bool TBitmap::SharesPixelsWithForTests(const TBitmap& Other) const {
    if (!Store || Store != Other.Store)
        return false;
    const auto held = [](const TBitmap& B) { return B.CopyBuffer ? B.CopyBuffer->HeldTotal : 0; };
    return CopyBuffer == Other.CopyBuffer || (held(*this) == 0 && held(Other) == 0);
}
