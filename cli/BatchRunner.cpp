/*
 * Runs a numbered batch either as a plain loop inside WaitFor or on worker threads that each
 * repeat Serve: take an index, read its claim, pass Admit, do the work, then Finish. One mutex
 * guards the counters, the turns and the results, and one condition variable wakes the waiters of
 * every kind, so each change that could satisfy one is followed by notify_all. Admission follows
 * index order, which is also what lets InTurn wait for earlier jobs without a deadlock.
 */
#include "cli/BatchRunner.h"

#include <algorithm>
#include <map>
#include <stdexcept>

BatchRunner::BatchRunner(std::size_t Count, const BatchLimits& Chosen, ClaimOf ClaimFor, Job Run,
                         const std::vector<std::size_t>& TurnGroups)
    : Total(Count), Limits(Chosen), Claim(std::move(ClaimFor)), Work(std::move(Run)), Ended(Count, 0),
      TurnTaken(Count, 0), GroupOf(Count, 0), Errors(Count) {
    if (Limits.Jobs < 1)
        throw std::invalid_argument("A batch needs at least one job at a time");
    if (!TurnGroups.empty() && TurnGroups.size() != Count)
        throw std::invalid_argument("A batch needs a group of turns for each job");
    std::map<std::size_t, std::size_t> places;
    for (std::size_t i = 0; i < Count; ++i) {
        // Groups are numbered by first appearance: turn groups 7, 3, 7 give GroupOf 0, 1, 0, and
        // the first group holds jobs 0 and 2.
        const auto [place, added] = places.try_emplace(TurnGroups.empty() ? 0 : TurnGroups[i], Groups.size());
        if (added)
            Groups.emplace_back();
        GroupOf[i] = place->second;
        Groups[place->second].Jobs.push_back(i);
    }
    if (Limits.Jobs == 1 || Total < 2)
        return;
    Threaded = true;
    const std::size_t threads = std::min(Total, static_cast<std::size_t>(Limits.Jobs));
    Workers.reserve(threads);
    try {
        for (std::size_t k = 0; k < threads; ++k)
            Workers.emplace_back([this] { Serve(); });
    } catch (...) {
        // Fewer threads than asked for: the batch runs on those there are.
        if (Workers.empty())
            throw;
    }
}

BatchRunner::~BatchRunner() {
    {
        const std::lock_guard<std::mutex> lock(Lock);
        // Set under the lock so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        Stopping = true;
    }
    Changed.notify_all();
    for (std::thread& worker : Workers)
        worker.join();
}

void BatchRunner::WaitFor(std::size_t Index) {
    if (Index >= Total)
        throw std::out_of_range("No such job in the batch");
    if (!Threaded) {
        // One at a time, on this thread.
        for (; NextToStart <= Index; ++NextToStart) {
            try {
                Work(NextToStart, *this);
            } catch (...) {
                Errors[NextToStart] = std::current_exception();
            }
            Ended[NextToStart] = 1;
        }
    } else {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [&] { return Ended[Index] != 0; });
    }
    // Read without the lock: the error is stored before Ended is set, and neither is written again
    // for this job.
    if (Errors[Index])
        std::rethrow_exception(Errors[Index]);
}

void BatchRunner::InTurn(std::size_t Index, const std::function<void()>& Step) {
    if (!Threaded) {
        Step();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(Lock);
        if (TurnTaken[Index] != 0)
            throw std::logic_error("A job of a batch took its turn twice");
        // The wait ignores Stopping because it ends anyway: earlier jobs of the group were
        // admitted before this one, and each passes its turn by its step or in Finish.
        Changed.wait(lock, [&] { return HasTurn(Index); });
    }
    // The turn passes on however the step ends.
    struct Passer {
        BatchRunner& Runner;
        std::size_t Index;
        ~Passer() {
            {
                const std::lock_guard<std::mutex> lock(Runner.Lock);
                Runner.PassTurn(Index);
            }
            Runner.Changed.notify_all();
        }
    } passer{*this, Index};
    Step();
}

void BatchRunner::Serve() {
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard<std::mutex> lock(Lock);
            if (Stopping || NextToTake == Total)
                return;
            index = NextToTake++;
        }
        std::uint64_t claimed = 0;
        std::exception_ptr error;
        try {
            claimed = Claim(index);
        } catch (...) {
            // A failed claim counts as 0 and still goes through Admit; otherwise NextToStart would
            // stay at this index and block all later jobs.
            error = std::current_exception();
        }
        if (!Admit(index, claimed))
            return;
        if (!error) {
            try {
                Work(index, *this);
            } catch (...) {
                error = std::current_exception();
            }
        }
        Finish(index, claimed, error);
    }
}

bool BatchRunner::Admit(std::size_t Index, std::uint64_t Claimed) {
    std::unique_lock<std::mutex> lock(Lock);
    // With a limit of 100 and 60 held, a claim of 40 starts and 41 waits. A claim of 150 starts
    // only when nothing runs; Held then exceeds the limit, so it is compared first to keep the
    // unsigned subtraction from wrapping.
    Changed.wait(lock, [&] {
        return Stopping ||
               (NextToStart == Index && (Running == 0 || (Held <= Limits.Bytes && Claimed <= Limits.Bytes - Held)));
    });
    if (Stopping)
        return false;
    ++NextToStart;
    ++Running;
    Held += Claimed;
    lock.unlock();
    // The worker holding the next index may already be waiting for NextToStart to reach it.
    Changed.notify_all();
    return true;
}

void BatchRunner::Finish(std::size_t Index, std::uint64_t Claimed, std::exception_ptr Error) {
    {
        const std::lock_guard<std::mutex> lock(Lock);
        --Running;
        Held -= Claimed;
        Errors[Index] = std::move(Error);
        Ended[Index] = 1;
        if (TurnTaken[Index] == 0)
            PassTurn(Index);
    }
    Changed.notify_all();
}

void BatchRunner::PassTurn(std::size_t Index) {
    TurnTaken[Index] = 1;
    TurnGroup& group = Groups[GroupOf[Index]];
    // Jobs may end out of order: if job 2 of the group 0, 2, 5 ends first, Next stays at job 0,
    // and once that passes it skips straight to job 5.
    while (group.Next < group.Jobs.size() && TurnTaken[group.Jobs[group.Next]] != 0)
        ++group.Next;
}

bool BatchRunner::HasTurn(std::size_t Index) const {
    const TurnGroup& group = Groups[GroupOf[Index]];
    return group.Next < group.Jobs.size() && group.Jobs[group.Next] == Index;
}
