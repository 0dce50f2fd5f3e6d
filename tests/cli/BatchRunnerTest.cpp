#include "cli/BatchRunner.h"
#include "cli/PictureClaim.h"
#include "cli/SystemLimits.h"
#include "files/Processors.h"
#include "tests/cli/CliSupport.h"

#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the jobs of a batch saw, kept under a lock of its own: which started,
// how many ran at once and what they claimed together (as far as the jobs
// can tell: one that the runner started may not have told yet).
struct Watch {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::size_t> Started;
    std::vector<std::size_t> Turns;
    int Running = 0;
    int MostRunning = 0;
    std::uint64_t Held = 0;
    std::vector<std::uint64_t> HeldAtStart; // by job, its own claim included
    std::vector<int> RunningAtStart;

    explicit Watch(std::size_t Count) : HeldAtStart(Count), RunningAtStart(Count) {}

    void Start(std::size_t Index, std::uint64_t Claimed) {
        const std::lock_guard<std::mutex> lock(Lock);
        Started.push_back(Index);
        MostRunning = std::max(MostRunning, ++Running);
        Held += Claimed;
        HeldAtStart[Index] = Held;
        RunningAtStart[Index] = Running;
        Changed.notify_all();
    }
    void End(std::uint64_t Claimed) {
        const std::lock_guard<std::mutex> lock(Lock);
        --Running;
        Held -= Claimed;
    }
    // Waits until Count jobs run at once; false after ten seconds without.
    bool AwaitRunning(int Count) {
        std::unique_lock<std::mutex> lock(Lock);
        return Changed.wait_for(lock, 10s, [&] { return Running >= Count; });
    }
};

// Three jobs at a time of three: all three run at once (each waits for the
// others), and of eight never more than three.
TEST(BatchRunner, RunsAsManyJobsAtOnceAsAllowedAndNoMore) {
    Watch three(3);
    {
        BatchRunner runner(
            3, BatchLimits{3}, [](std::size_t) { return 0; },
            [&](std::size_t Index, BatchRunner&) {
                three.Start(Index, 0);
                EXPECT_TRUE(three.AwaitRunning(3)) << "job " << Index;
            });
        for (std::size_t i = 0; i < 3; ++i)
            runner.WaitFor(i);
    }
    Watch eight(8);
    BatchRunner runner(
        8, BatchLimits{3}, [](std::size_t) { return 0; },
        [&](std::size_t Index, BatchRunner&) {
            eight.Start(Index, 0);
            std::this_thread::sleep_for(5ms);
            eight.End(0);
        });
    for (std::size_t i = 0; i < 8; ++i)
        runner.WaitFor(i);
    EXPECT_LE(eight.MostRunning, 3);
    EXPECT_EQ(eight.Started.size(), 8U);
}

// Jobs start while the claims of those running, their own included, fit in
// the bytes allowed; one that claims more than all of them runs alone.
TEST(BatchRunner, StartsAJobOnlyWhileTheClaimsFit) {
    const std::vector<std::uint64_t> claims = {40, 40, 40, 90, 10, 500, 10, 60, 30};
    Watch watch(claims.size());
    BatchRunner runner(
        claims.size(), BatchLimits{4, 100}, [&](std::size_t Index) { return claims[Index]; },
        [&](std::size_t Index, BatchRunner&) {
            watch.Start(Index, claims[Index]);
            std::this_thread::sleep_for(Index % 2 == 0 ? 2ms : 6ms);
            watch.End(claims[Index]);
        });
    for (std::size_t i = 0; i < claims.size(); ++i)
        runner.WaitFor(i);
    EXPECT_EQ(watch.Started.size(), claims.size());
    for (std::size_t i = 0; i < claims.size(); ++i) {
        if (claims[i] > 100)
            EXPECT_EQ(watch.RunningAtStart[i], 1) << "job " << i;
        else
            EXPECT_LE(watch.HeldAtStart[i], 100U) << "job " << i;
    }
}

// The steps taken in turn run in the jobs' order, however long each job
// takes before its step; a job that ends without its step, by returning or
// by throwing, passes its turn. What a job throws comes out of WaitFor for
// it, and the others run on.
TEST(BatchRunner, StepsInTurnComeInOrderAndAFailedJobStopsNoOther) {
    constexpr std::size_t count = 12;
    Watch watch(count);
    std::vector<int> done(count, 0);
    BatchRunner runner(
        count, BatchLimits{4}, [](std::size_t) { return 0; },
        [&](std::size_t Index, BatchRunner& Runner) {
            std::this_thread::sleep_for(std::chrono::milliseconds((count - Index) % 5));
            if (Index == 4)
                throw std::runtime_error("job 4 failed");
            if (Index % 3 == 1)
                return;
            Runner.InTurn(Index, [&] {
                const std::lock_guard<std::mutex> lock(watch.Lock);
                watch.Turns.push_back(Index);
            });
            done[Index] = 1;
        });
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 4)
            EXPECT_THROW(runner.WaitFor(i), std::runtime_error);
        else
            EXPECT_NO_THROW(runner.WaitFor(i));
    }
    EXPECT_EQ(watch.Turns, (std::vector<std::size_t>{0, 2, 3, 5, 6, 8, 9, 11}));
    EXPECT_EQ(done, (std::vector<int>{1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1}));
}

// Turns are taken in order within each group only: the first job of one
// group waits in its step for a later job of another group to take its
// turn, and the steps of each group still come in the jobs' order.
TEST(BatchRunner, StepsOfOtherGroupsDoNotWaitForEachOther) {
    const std::vector<std::size_t> groups = {7, 3, 7, 3, 3, 7, 7, 3};
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::size_t> steps;
    bool laterSeen = false;
    BatchRunner runner(
        groups.size(), BatchLimits{4}, [](std::size_t) { return 0; },
        [&](std::size_t Index, BatchRunner& Runner) {
            std::this_thread::sleep_for(std::chrono::milliseconds((groups.size() - Index) % 4));
            Runner.InTurn(Index, [&] {
                std::unique_lock<std::mutex> held(lock);
                steps.push_back(Index);
                if (Index == 1)
                    laterSeen = true;
                changed.notify_all();
                if (Index == 0) {
                    EXPECT_TRUE(changed.wait_for(held, 10s, [&] { return laterSeen; }));
                }
            });
        },
        groups);
    for (std::size_t i = 0; i < groups.size(); ++i)
        runner.WaitFor(i);
    std::vector<std::size_t> sevens, threes;
    for (const std::size_t index : steps)
        (groups[index] == 7 ? sevens : threes).push_back(index);
    EXPECT_EQ(sevens, (std::vector<std::size_t>{0, 2, 5, 6}));
    EXPECT_EQ(threes, (std::vector<std::size_t>{1, 3, 4, 7}));
}

// One job at a time is a plain loop on the caller's thread: a job runs when
// it is waited for, not before.
TEST(BatchRunner, OneAtATimeRunsOnTheCallersThreadWhenWaitedFor) {
    std::vector<std::size_t> ran;
    std::vector<std::thread::id> threads;
    BatchRunner runner(
        3, BatchLimits{1}, [](std::size_t) { return 0; },
        [&](std::size_t Index, BatchRunner& Runner) {
            Runner.InTurn(Index, [&] { ran.push_back(Index); });
            threads.push_back(std::this_thread::get_id());
        });
    EXPECT_TRUE(ran.empty());
    runner.WaitFor(1);
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1}));
    runner.WaitFor(2);
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

// A runner that goes before every job was waited for lets those running
// end and starts no other.
TEST(BatchRunner, GoingEarlyStartsNoFurtherJob) {
    Watch watch(50);
    {
        BatchRunner runner(
            50, BatchLimits{2}, [](std::size_t) { return 0; },
            [&](std::size_t Index, BatchRunner&) {
                watch.Start(Index, 0);
                std::this_thread::sleep_for(2ms);
            });
        runner.WaitFor(0);
    }
    const std::lock_guard<std::mutex> lock(watch.Lock);
    EXPECT_LT(watch.Started.size(), 50U);
}

// A BMP's header with its width and height set to Width and Height (the
// rest of the file is that of a 4 x 4 picture).
void WriteBmpClaiming(const std::string& Path, std::uint32_t Width, std::uint32_t Height) {
    SavePictureFile(TestPicture(4, 4, 1), Path, SaveType::Bmp, 80);
    Bytes bytes = ReadBytes(Path);
    for (int k = 0; k < 4; ++k) {
        bytes[18 + k] = static_cast<std::uint8_t>(Width >> (8 * k));
        bytes[22 + k] = static_cast<std::uint8_t>(Height >> (8 * k));
    }
    WriteBytes(Path, bytes);
}

// Eight bytes for each pixel that the header claims; nothing for what no
// decoder reads or takes, the most a picture may claim where the header
// cannot tell.
TEST(PictureClaim, EightBytesForEachPixelTheHeaderClaims) {
    ScratchDir dir;
    const std::uint64_t largest = std::uint64_t{8} << 28;
    SavePictureFile(TestPicture(30, 20, 1), dir / "a.bmp", SaveType::Bmp, 80);
    SavePictureFile(TestPicture(7, 300, 2), dir / "b.JPG", SaveType::Jpeg, 80);
    SavePictureFile(TestPicture(1, 1, 3), dir / "c.png", SaveType::Png, 80);
    SavePictureFile(TestPicture(64, 2, 4), dir / "d.gif", SaveType::Gif, 80);
    WriteBmpClaiming(dir / "cap.bmp", 16384, 16384);
    WriteBmpClaiming(dir / "beyond.bmp", 16384, 16385);
    WriteBmpClaiming(dir / "huge.bmp", 0x7fffffff, 0x7fffffff);
    WriteBytes(dir / "text.txt", Bytes{'B', 'M'});
    WriteBytes(dir / "empty.png", Bytes{});
    const std::pair<std::string, std::uint64_t> cases[] = {
        {dir / "a.bmp", 8 * 30 * 20},
        {dir / "b.JPG", 8 * 7 * 300},
        {dir / "c.png", 8},
        {dir / "d.gif", 8 * 64 * 2},
        {dir / "cap.bmp", largest},
        {dir / "beyond.bmp", 0},
        {dir / "huge.bmp", 0},
        {dir / "text.txt", 0},
        {dir / "empty.png", largest},
        {dir / "missing.png", largest},
        {"-", largest},
    };
    for (const auto& [input, want] : cases)
        EXPECT_EQ(ClaimedBytes(input), want) << input;
}

TEST(SystemLimits, MemoryAvailableIsReadFromMemInfo) {
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"MemTotal:       16318360 kB\nMemFree:         1001216 kB\nMemAvailable:   12001232 kB\n",
         std::uint64_t{12001232} * 1024},
        {"MemAvailable: 0 kB\n", 0},
        {"MemTotal:       16318360 kB\nMemFree:         1001216 kB\n", std::nullopt},
        {"MemAvailable:   12001232\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        std::istringstream memInfo(text);
        EXPECT_EQ(MemoryAvailableIn(memInfo), want) << text;
    }
    EXPECT_GT(MemoryAvailable().value_or(0), 0U);
}

// The processors counted are those the process may run on, as taskset
// narrows them, not all the machine has.
TEST(SystemLimits, ProcessorsAreThoseOfTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableProcessors(), CPU_COUNT(&all));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    int narrowed = 0;
    // On a thread of its own, whose mask alone is narrowed.
    std::thread([&] {
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            narrowed = UsableProcessors();
    }).join();
    EXPECT_EQ(narrowed, 1);
}

} // namespace
