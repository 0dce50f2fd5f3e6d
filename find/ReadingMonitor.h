#pragma once

#include <tesseract/ocrclass.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// What passes between the thread inside the reader's calls and the thread
// that waits for it: how far the reading is (in percent, as the reader
// tells its monitor), a request to stop, and the end of the reading.
//
// The reader calls the monitor's callbacks from inside its own frames; they
// only store and signal, and never throw. The waiting thread tells its own
// progress from what WaitForChange returns, outside the reader's calls.
class ReadingMonitor {
  public:
    ReadingMonitor();
    ReadingMonitor(const ReadingMonitor&) = delete;
    ReadingMonitor& operator=(const ReadingMonitor&) = delete;

    // The monitor to hand the reader's Recognize.
    tesseract::ETEXT_DESC* Monitor() { return &Descriptor; }

    // The waiting side: blocks until the percent is other than Seen or the
    // reading has ended, and returns the percent now (0 to 100); Ended then
    // tells whether it has ended.
    int WaitForChange(int Seen);
    bool Ended();
    // Asks the reader to stop at its next word; from any thread.
    void Cancel() noexcept { Cancelled = true; }

    // The reading side: the reading has ended (also when it failed).
    void End() noexcept;

  private:
    struct OwnedMonitor : tesseract::ETEXT_DESC {
        ReadingMonitor* Owner = nullptr;
    };
    static bool OnProgress(tesseract::ETEXT_DESC* Monitor, int Left, int Right, int Top, int Bottom) noexcept;
    static bool OnCancel(void* Owner, int Words) noexcept;
    void Tell(int Percent) noexcept;

    OwnedMonitor Descriptor;
    std::atomic<bool> Cancelled{false};
    std::mutex Lock;
    std::condition_variable Changed;
    int Percent = 0;
    bool Finished = false;
};
