/*
 * Carries percent, end and cancellation between the two threads. The reader's callbacks write
 * under Lock and signal Changed, which wakes WaitForChange; cancellation is an atomic flag that
 * the reader polls.
 */
#include "find/ReadingMonitor.h"

#include <algorithm>

ReadingMonitor::ReadingMonitor() {
    Descriptor.Owner = this;
    Descriptor.cancel = &ReadingMonitor::OnCancel;
    Descriptor.cancel_this = this;
    Descriptor.progress_callback2 = &ReadingMonitor::OnProgress;
}

int ReadingMonitor::WaitForChange(int Seen) {
    std::unique_lock<std::mutex> lock(Lock);
    // Testing the state under the lock means a change made before the wait is not missed.
    Changed.wait(lock, [&] { return Finished || Percent != Seen; });
    return Percent;
}

bool ReadingMonitor::Ended() {
    std::lock_guard<std::mutex> lock(Lock);
    return Finished;
}

void ReadingMonitor::End() noexcept {
    {
        std::lock_guard<std::mutex> lock(Lock);
        Finished = true;
    }
    Changed.notify_all();
}

bool ReadingMonitor::OnProgress(tesseract::ETEXT_DESC* Monitor, int /*Left*/, int /*Right*/, int /*Top*/,
                                int /*Bottom*/) noexcept {
    // The cast holds because the descriptor handed out by Monitor is an OwnedMonitor.
    auto* descriptor = static_cast<OwnedMonitor*>(Monitor);
    descriptor->Owner->Tell(descriptor->progress);
    return true;
}

bool ReadingMonitor::OnCancel(void* Owner, int /*Words*/) noexcept {
    return static_cast<ReadingMonitor*>(Owner)->Cancelled.load();
}

void ReadingMonitor::Tell(int Now) noexcept {
    {
        std::lock_guard<std::mutex> lock(Lock);
        Percent = std::clamp(Now, 0, 100);
    }
    Changed.notify_all();
}
