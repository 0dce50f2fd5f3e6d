#pragma once

#include "graphics/RowProgress.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

// One piece of work on a picture (a save, a copy) on a thread of its own,
// made, asked and ended on the window's thread, which looks in on it from
// its event loop (a timer) rather than being called back: the work and the
// window share nothing but the worker's atomics, and the thread's end is
// taken by a join. The work reads only what it was given (a snapshot), tells
// its rows through the RowProgress it is handed, and may throw.
class PictureWorker {
  public:
    using Work = std::function<void(const RowProgress& Progress)>;

    // The error a cancelled work ends with.
    struct Cancelled : std::exception {
        const char* what() const noexcept override { return "cancelled"; }
    };

    // Starts Job at once; Rows is what it will count up to.
    PictureWorker(int Rows, Work Job);
    // Waits for the work to return.
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    int Rows() const { return RowCount; }
    // The rows the work has told so far.
    int RowsDone() const { return Told.load(); }
    // How long ago the work started.
    std::chrono::steady_clock::duration Age() const { return std::chrono::steady_clock::now() - Started; }
    // Whether the work has returned.
    bool Returned() const { return Over.load(); }
    // The work ends with Cancelled at the next row it tells.
    void Cancel() { Cancelling.store(true); }
    // Waits for the work to return, then gives what it threw: null when it
    // succeeded.
    std::exception_ptr Result();

    // Tests hold the work here: called on the worker's thread before the
    // work begins.
    static inline std::function<void()> StartSeam;

  private:
    void Run();

    int RowCount;
    Work Job;
    std::chrono::steady_clock::time_point Started;
    std::atomic<int> Told{0};
    std::atomic<bool> Cancelling{false};
    std::atomic<bool> Over{false};
    // Written by the thread before Over; read only after the join.
    std::exception_ptr Error;
    std::thread Thread;
};
