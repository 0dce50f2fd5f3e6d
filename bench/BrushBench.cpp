// The mosaic brush against memcpy of the same bytes, on a 6000 x 4000
// picture. Each Dab benchmark has a Memcpy partner; compare.py divides them.
// The secure fill of the whole picture as one rectangle against the average
// fill of the same rectangle. Each runs on one processor; the run's context
// names the processors the process may use.
#include "bench/NoisePicture.h"
#include "document/MosaicBrush.h"
#include "files/Processors.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int PictureWidth = 6000;
constexpr int PictureHeight = 4000;
const TRect WholePicture{0, 0, PictureWidth, PictureHeight};

// The picture of noise, made once.
const TBitmap& Photo() {
    static const TBitmap photo = NoisePicture(PictureWidth, PictureHeight);
    return photo;
}

// The photo's pixels, rows without gaps: the store it was written in, which
// a copy that has copied nothing hands out as they are.
const std::uint8_t* PhotoBits() {
    static TBitmap copy = Photo();
    static const std::uint8_t* bits = copy.GatherBits();
    return bits;
}

struct Dab {
    int X, Y, Brush, Cell;
};
constexpr Dab Largest{3000, 2000, 12, 32};
constexpr Dab Defaults{3000, 2000, 3, 8};

void DabBench(benchmark::State& State, const Dab& Dab) {
    TBitmap picture = Photo();
    picture.ScanLine(0);
    TRect painted;
    for (auto _ : State) {
        painted = PaintMosaicCells(picture, WholePicture, Dab.X, Dab.Y, Dab.Brush, Dab.Cell);
        benchmark::DoNotOptimize(picture.GatherBits());
        benchmark::ClobberMemory();
    }
    const auto pixels = static_cast<std::int64_t>(painted.Right - painted.Left) * (painted.Bottom - painted.Top);
    State.counters["pixels"] = static_cast<double>(pixels);
    State.SetBytesProcessed(State.iterations() * pixels * 4);
}

// memcpy of the dab's rows, each from the left to the right of its
// rectangle, into the same place of a second picture.
void RectCopyBench(benchmark::State& State, const Dab& Dab) {
    TBitmap probe = Photo();
    const TRect rect = PaintMosaicCells(probe, WholePicture, Dab.X, Dab.Y, Dab.Brush, Dab.Cell);
    const std::size_t rowBytes = Photo().RowBytes();
    const std::size_t offset = 4 * static_cast<std::size_t>(rect.Left);
    const std::size_t bytes = 4 * static_cast<std::size_t>(rect.Right - rect.Left);
    const std::uint8_t* source = PhotoBits();
    TBitmap target(PictureWidth, PictureHeight);
    std::uint8_t* destination = target.ScanLine(0);
    for (auto _ : State) {
        for (int y = rect.Top; y < rect.Bottom; ++y)
            std::memcpy(destination + rowBytes * y + offset, source + rowBytes * y + offset, bytes);
        benchmark::DoNotOptimize(destination);
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(bytes) * (rect.Bottom - rect.Top));
}

void BM_DabLargest(benchmark::State& State) {
    DabBench(State, Largest);
}
void BM_MemcpyLargestRect(benchmark::State& State) {
    RectCopyBench(State, Largest);
}
void BM_DabDefaults(benchmark::State& State) {
    DabBench(State, Defaults);
}
void BM_MemcpyDefaultsRect(benchmark::State& State) {
    RectCopyBench(State, Defaults);
}

// The first dab on a fresh copy of the source picture pays for the copies
// of the row segments it paints (copy on write), in memory that the copy
// takes from the system at that first write. Making and dropping the copy is
// not timed.
void BM_FirstDabAfterCopy(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        {
            TBitmap picture = Photo();
            State.ResumeTiming();
            PaintMosaicCells(picture, WholePicture, Defaults.X, Defaults.Y, Defaults.Brush, Defaults.Cell);
            benchmark::DoNotOptimize(picture.PixelAddressForTests(Defaults.X, Defaults.Y));
            State.PauseTiming();
        }
        State.ResumeTiming();
    }
}

// The same on a copy made as the window makes the working picture, whose
// buffer for copies is readied before the dab (reserved, each page given at
// its first write); making it is not timed.
void BM_FirstDabAfterReadiedCopy(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        {
            TBitmap picture;
            picture.AssignForWriting(Photo());
            State.ResumeTiming();
            PaintMosaicCells(picture, WholePicture, Defaults.X, Defaults.Y, Defaults.Brush, Defaults.Cell);
            benchmark::DoNotOptimize(picture.PixelAddressForTests(Defaults.X, Defaults.Y));
            State.PauseTiming();
        }
        State.ResumeTiming();
    }
}

// The least that copying the rows of the default dab can cost: their whole
// width, from the picture into memory of their own, fresh from the heap as
// a copied band is. Freeing it is not timed.
void BM_MemcpyDabRows(benchmark::State& State) {
    TBitmap probe = Photo();
    const TRect rect = PaintMosaicCells(probe, WholePicture, Defaults.X, Defaults.Y, Defaults.Brush, Defaults.Cell);
    const std::size_t bytes = Photo().RowBytes() * static_cast<std::size_t>(rect.Bottom - rect.Top);
    const std::uint8_t* rows = PhotoBits() + Photo().RowBytes() * static_cast<std::size_t>(rect.Top);
    for (auto _ : State) {
        std::unique_ptr<std::uint8_t, decltype(&std::free)> copy(static_cast<std::uint8_t*>(std::malloc(bytes)),
                                                                 &std::free);
        std::memcpy(copy.get(), rows, bytes);
        benchmark::DoNotOptimize(copy.get());
        benchmark::ClobberMemory();
        State.PauseTiming();
        copy.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(bytes));
}

// The least a copy of the whole picture can cost: a new buffer, its pages
// touched for the first time by the copy, taken from the system as a
// picture's store is (fresh pages, huge pages offered). Freeing it is not
// timed.
void BM_MemcpyWholePicture(benchmark::State& State) {
    const std::size_t bytes = Photo().RowBytes() * PictureHeight;
    for (auto _ : State) {
        void* copy = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (copy == MAP_FAILED) {
            State.SkipWithError("no memory");
            break;
        }
        madvise(copy, bytes, MADV_HUGEPAGE);
        std::memcpy(copy, PhotoBits(), bytes);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        State.PauseTiming();
        munmap(copy, bytes);
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(bytes));
}

// The bytes of the process in memory now.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Readying a working picture as a load does, for a width x height source
// never written (none of its pages in memory): the time, and in counters the
// memory it brought in, and what the first default dab after it brought in.
void ReadyBench(benchmark::State& State, int Width, int Height) {
    const TBitmap source(Width, Height);
    double readied = 0, dab = 0;
    for (auto _ : State) {
        State.PauseTiming();
        {
            TBitmap picture;
            const double before = ResidentBytes();
            State.ResumeTiming();
            picture.AssignForWriting(source);
            State.PauseTiming();
            readied = ResidentBytes() - before;
            PaintMosaicCells(picture, TRect{0, 0, Width, Height}, Width / 2, Height / 2, Defaults.Brush, Defaults.Cell);
            dab = ResidentBytes() - before - readied;
        }
        State.ResumeTiming();
    }
    State.counters["readied_MB"] = readied / 1e6;
    State.counters["first_dab_MB"] = dab / 1e6;
}

// The whole picture as one rectangle of cells of Cell pixels, with fill, on
// a picture that owns its pixels already: each run reads and writes them all.
void WholeRectBench(benchmark::State& State, FillKind Kind, int Cell) {
    TBitmap picture = Photo();
    const MosaicFill fill{Kind, &Photo(), 0x5eed};
    PaintMosaicRect(picture, 0, 0, PictureWidth, PictureHeight, Cell, fill);
    for (auto _ : State) {
        PaintMosaicRect(picture, 0, 0, PictureWidth, PictureHeight, Cell, fill);
        benchmark::DoNotOptimize(picture.PixelAddressForTests(0, 0));
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Photo().RowBytes()) * PictureHeight);
}

void BM_SecureWholeRectCell2(benchmark::State& State) {
    WholeRectBench(State, FillKind::Secure, 2);
}
void BM_AverageWholeRectCell2(benchmark::State& State) {
    WholeRectBench(State, FillKind::Average, 2);
}
void BM_SecureWholeRectCell8(benchmark::State& State) {
    WholeRectBench(State, FillKind::Secure, 8);
}
void BM_AverageWholeRectCell8(benchmark::State& State) {
    WholeRectBench(State, FillKind::Average, 8);
}

void BM_ReadyForWriting(benchmark::State& State) {
    ReadyBench(State, PictureWidth, PictureHeight);
}
// The largest picture a decoder hands over: 2^28 pixels, 1 GiB.
void BM_ReadyForWritingAtCap(benchmark::State& State) {
    ReadyBench(State, 1 << 14, 1 << 14);
}

// The processors this process may run on, in the run's context.
const bool ProcessorsShown = [] {
    benchmark::AddCustomContext("processors", std::to_string(UsableProcessors()));
    return true;
}();

} // namespace

BENCHMARK(BM_DabLargest);
BENCHMARK(BM_MemcpyLargestRect);
BENCHMARK(BM_DabDefaults);
BENCHMARK(BM_MemcpyDefaultsRect);
BENCHMARK(BM_FirstDabAfterCopy)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Each iteration readies a copy first, not timed: a fixed number of them.
BENCHMARK(BM_FirstDabAfterReadiedCopy)->Iterations(50)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyDabRows)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWholePicture)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecureWholeRectCell2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageWholeRectCell2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecureWholeRectCell8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageWholeRectCell8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadyForWriting)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadyForWritingAtCap)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
