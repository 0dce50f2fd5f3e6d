// Copies of a picture taken as snapshots: what each of two copies sees when
// the other writes, also when the snapshot is read on another thread. Run
// under ThreadSanitizer too (.ci/run), which reports a const reader that
// writes, or a write to pixels that another thread may still be reading.
#include "graphics/TBitmap.h"
#include "tests/graphics/BitmapFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The working picture as a stroke leaves it: readied from source, segment
// 1 of rows 10 and 11 and all of row 40 copied and written, the other
// segments of rows 10 and 11 and every other row shared with source.
TBitmap Painted(const TBitmap& Source) {
    TBitmap working;
    working.AssignForWriting(Source);
    Fill(working, 100, 10, 110, 12, 1);
    Fill(working, 0, 40, 1000, 41, 2);
    return working;
}

} // namespace

// The first of two copies to write clones the buffer of copies they shared:
// the other keeps every pixel it had, the writer what it had copied besides
// its new write, and the rows neither copied stay the source's.
TEST(Snapshot, TheFirstWriteAfterACopyLeavesTheOtherCopyAsItWas) {
    const TBitmap source = Striped();
    struct Case {
        const char* What;
        bool SnapshotWrites;
        int Left, Top, Right, Bottom;
    };
    const Case cases[] = {
        {"into a copied segment", false, 100, 10, 108, 12},
        {"into a shared segment of a row with copies", false, 300, 11, 310, 12},
        {"across copied and shared segments", false, 60, 10, 200, 11},
        {"into a row without copies", false, 0, 50, 1000, 51},
        {"the snapshot writes", true, 100, 10, 108, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TBitmap original = Painted(source);
        const Rows before = AllRows(original);
        TBitmap snapshot = original;
        TBitmap& writer = c.SnapshotWrites ? snapshot : original;
        TBitmap& other = c.SnapshotWrites ? original : snapshot;
        const std::uint8_t* otherCopied = other.PixelAddressForTests(100, 10);
        Fill(writer, c.Left, c.Top, c.Right, c.Bottom, 7);
        Rows want = before;
        Fill(want, c.Left, c.Top, c.Right, c.Bottom, 7);
        EXPECT_TRUE(AllRows(other) == before);
        EXPECT_TRUE(AllRows(writer) == want);
        EXPECT_FALSE(Shared(writer, other, 64, 10, 128, 12)) << "the writer wrote the buffer it shared";
        EXPECT_FALSE(Shared(writer, other, 0, 40, 1000, 41));
        EXPECT_TRUE(Shared(writer, source, 0, 0, 1000, 10));
        EXPECT_TRUE(Shared(other, source, 0, 0, 1000, 10));
        EXPECT_TRUE(Shared(other, source, 128, 10, 1000, 12));
        // The other is left alone with the buffer: it writes it in place.
        EXPECT_EQ(other.Area(100, 10, 101, 11), otherCopied);
    }
}

// A snapshot of a written picture, with rows of copied and shared segments,
// read whole with the const readers on another thread while the original
// goes on being written (areas, rows, the paint's gathering reads, readied
// again and written again), reads exactly what it held when it was taken.
TEST(Snapshot, ReadOnAnotherThreadItKeepsWhatItHeldWhileTheOriginalIsWritten) {
    const TBitmap source = Striped();
    const Rows sourceRows = AllRows(source);
    // What the snapshot holds, read from a picture of its own: reading the
    // working picture would leave its rows as they are only if the reads
    // change nothing, which is what the reader tests.
    const Rows held = AllRows(Painted(source));
    TBitmap working = Painted(source);
    std::atomic<int> passes{0};
    std::atomic<bool> done{false};
    int wrong = 0;
    // Taken on this thread, read and let go on the reader's.
    std::thread reader([snapshot = TBitmap(working), &held, &passes, &done, &wrong] {
        std::vector<std::uint8_t> spare(snapshot.RowBytes());
        do {
            for (int y = 0; y < snapshot.Height(); ++y) {
                const std::vector<std::uint8_t>& want = held[static_cast<std::size_t>(y)];
                const std::uint8_t* row = snapshot.ReadRow(y, spare.data());
                wrong += std::equal(want.begin(), want.end(), row) ? 0 : 1;
                const std::uint8_t* span = snapshot.ReadSpan(y, 60, 140, spare.data());
                wrong += std::equal(want.begin() + 240, want.begin() + 560, span) ? 0 : 1;
            }
            passes.fetch_add(1, std::memory_order_relaxed);
        } while (!done.load(std::memory_order_relaxed));
    });
    for (int round = 0; round < 3 || passes.load(std::memory_order_relaxed) < 3; ++round) {
        const auto value = static_cast<std::uint8_t>(round);
        Fill(working, 70 + round % 50, 10, 200, 12, value);
        working.ScanLine(40 + round % 2)[round % 4000] = value;
        int rows = 0;
        working.GatherRows(5, 0, 1000, 10, rows);
        working.AssignForWriting(source);
        Fill(working, 0, round % 64, 1000, round % 64 + 1, value);
        Fill(working, 100, 10, 110, 11, value);
    }
    done.store(true, std::memory_order_relaxed);
    reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(passes.load(), 3);
    EXPECT_TRUE(AllRows(source) == sourceRows);
}

// A holder that finds itself alone again after the snapshot was let go on
// another thread writes the pixels in place, and has seen the reads of that
// thread happen before: no synchronisation but the count of holders orders
// them (the flag below is relaxed on purpose).
TEST(Snapshot, LetGoOnAnotherThreadThePicturesPixelsAreWrittenInPlace) {
    TBitmap picture = Striped();
    const Rows rows = AllRows(picture);
    const std::uint8_t* row5 = picture.PixelAddressForTests(0, 5);
    std::atomic<bool> letGo{false};
    bool same = false;
    std::thread reader([snapshot = TBitmap(picture), &rows, &letGo, &same]() mutable {
        same = AllRows(snapshot) == rows;
        snapshot = TBitmap();
        letGo.store(true, std::memory_order_relaxed);
    });
    while (!letGo.load(std::memory_order_relaxed))
        std::this_thread::yield();
    std::fill_n(picture.ScanLine(5), picture.RowBytes(), std::uint8_t{9});
    EXPECT_EQ(picture.PixelAddressForTests(0, 5), row5) << "the pixels were copied, not written in place";
    reader.join();
    EXPECT_TRUE(same);
}
