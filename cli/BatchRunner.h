#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// How much of a batch may run at once.
struct BatchLimits {
    // Jobs at once, at least 1.
    int Jobs = 1;
    // The bytes that the jobs running at once may claim together. A job that
    // claims more still runs, alone, once nothing else runs.
    std::uint64_t Bytes = std::numeric_limits<std::uint64_t>::max();
};

// Runs the jobs 0 to Count - 1 of a batch, each once, on up to Limits.Jobs
// threads of its own. Jobs start in their order, each once the jobs running
// leave room for the bytes it claims (asked of Claim on a worker just before,
// so that the claims of several are read at once); they end in any order,
// and the caller takes each one's end in order with WaitFor. With one job at
// a time, or a batch of one, no thread is started: WaitFor runs the
// jobs up to the one it waits for on the calling thread, as a plain loop
// would.
//
// Claim, Work and the steps given to InTurn run on the workers and must be
// safe to run at the same time for different jobs; what a job leaves for the
// caller is safe to read once WaitFor has returned for it.
class BatchRunner {
  public:
    using ClaimOf = std::function<std::uint64_t(std::size_t)>;
    // Runs job Index; the runner is given for InTurn.
    using Job = std::function<void(std::size_t Index, BatchRunner& Runner)>;

    // TurnGroups gives each job's group of turns (any numbers; see InTurn),
    // empty puts them all in one.
    BatchRunner(std::size_t Count, const BatchLimits& Limits, ClaimOf Claim, Job Work,
                const std::vector<std::size_t>& TurnGroups = {});
    // Starts no further job and waits for those running to end.
    ~BatchRunner();
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    // Waits until job Index has ended; what it threw is thrown here. Called
    // for 0, 1, 2, ... in order.
    void WaitFor(std::size_t Index);

    // For job Index, from its Work, at most once: runs Step once every job
    // of its group before it has run its own step or ended without one, and
    // before any job of the group after it runs its own, so that the steps
    // of a group run one at a time in the jobs' order (claiming a name first
    // come, first served, as one job after the other would). Steps of other
    // groups do not wait for each other.
    void InTurn(std::size_t Index, const std::function<void()>& Step);

  private:
    void Serve();
    // Waits until job Index may start with its claim; false when the
    // runner stops first.
    bool Admit(std::size_t Index, std::uint64_t Claimed);
    void Finish(std::size_t Index, std::uint64_t Claimed, std::exception_ptr Error);
    // Marks the turn of job Index as taken; the lock is held.
    void PassTurn(std::size_t Index);
    bool HasTurn(std::size_t Index) const;

    // The jobs of a group of turns in order, and which of them has the turn.
    struct TurnGroup {
        std::vector<std::size_t> Jobs;
        std::size_t Next = 0;
    };

    std::size_t Total;
    BatchLimits Limits;
    // Whether the jobs run on threads of their own; set before they start.
    bool Threaded = false;
    ClaimOf Claim;
    Job Work;
    std::mutex Lock;
    std::condition_variable Changed;
    std::size_t NextToTake = 0;  // the next job a worker reads the claim of
    std::size_t NextToStart = 0; // the next job to start
    std::size_t Running = 0;
    std::uint64_t Held = 0; // the claims of the jobs running
    bool Stopping = false;
    std::vector<char> Ended;
    std::vector<char> TurnTaken;
    std::vector<TurnGroup> Groups;
    std::vector<std::size_t> GroupOf; // by job, its place in Groups
    std::vector<std::exception_ptr> Errors;
    std::vector<std::thread> Workers;
};
