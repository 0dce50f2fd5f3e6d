/*
 * Runs the reader on a second thread and reports its progress on the caller's. ReadPage fills the
 * result there while FollowReading waits on the shared ReadingMonitor. The result and any failure
 * are touched by the caller only after the join, so they need no lock.
 */
#include "find/ReadText.h"

#include "find/ReadingMonitor.h"
#include "find/TextReader.h"

#include <exception>
#include <thread>

namespace {

// Tells Progress each new percent above those told until the reading ends
// (the reading of each part again counts from 0 again, and is not told).
void FollowReading(ReadingMonitor& Monitor, const std::function<void(int Percent)>& Progress) {
    for (int seen = 0, told = 0;;) {
        seen = Monitor.WaitForChange(seen);
        if (seen > told && Progress) {
            told = seen;
            Progress(seen);
        }
        if (Monitor.Ended())
            return;
    }
}

PageText ReadPage(const PageImage& Page, const std::string& Languages, ReadingMonitor& Monitor,
                  const PartsToReadAgain& Again, const std::string& Allowed) {
    TextReader reader(Languages);
    PageText text{reader.Read(Page, Monitor), {}};
    if (!Again)
        return text;
    int line = 0;
    for (const TRect& part : Again(text.Words)) {
        for (ReadWord& word : reader.ReadAgain(part, Allowed, Monitor)) {
            word.Line = line;
            text.Again.push_back(std::move(word));
        }
        // Counted even when a part gave no words, so line i still means part i.
        ++line;
    }
    return text;
}

} // namespace

PageText ReadText(const PageImage& Page, const std::string& Languages, const std::function<void(int Percent)>& Progress,
                  const PartsToReadAgain& Again, const std::string& Allowed) {
    ReadingMonitor monitor;
    PageText text;
    std::exception_ptr failure;
    std::thread reading([&] {
        try {
            text = ReadPage(Page, Languages, monitor, Again, Allowed);
        } catch (...) {
            // An exception leaving the thread's function would end the program, so it is carried
            // over and thrown after the join.
            failure = std::current_exception();
        }
        // Reached on failure too; otherwise FollowReading would wait for ever.
        monitor.End();
    });
    try {
        FollowReading(monitor, Progress);
    } catch (...) {
        // The thread uses this frame's locals and must be joined before they go.
        monitor.Cancel();
        reading.join();
        throw;
    }
    reading.join();
    if (failure)
        std::rethrow_exception(failure);
    return text;
}
