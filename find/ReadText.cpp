#include "find/ReadText.h"

#include "find/ReadingMonitor.h"
#include "find/TextReader.h"

#include <exception>
#include <thread>

namespace {

// Tells Progress each new percent until the reading ends.
void FollowReading(ReadingMonitor& Monitor, const std::function<void(int Percent)>& Progress) {
    for (int seen = 0;;) {
        const int now = Monitor.WaitForChange(seen);
        if (now > seen && Progress)
            Progress(now);
        seen = now;
        if (Monitor.Ended())
            return;
    }
}

} // namespace

std::vector<ReadWord> ReadText(const PageImage& Page, const std::string& Languages,
                               const std::function<void(int Percent)>& Progress) {
    ReadingMonitor monitor;
    std::vector<ReadWord> words;
    std::exception_ptr failure;
    std::thread reading([&] {
        try {
            TextReader reader(Languages);
            words = reader.Read(Page, monitor);
        } catch (...) {
            failure = std::current_exception();
        }
        monitor.End();
    });
    try {
        FollowReading(monitor, Progress);
    } catch (...) {
        monitor.Cancel();
        reading.join();
        throw;
    }
    reading.join();
    if (failure)
        std::rethrow_exception(failure);
    return words;
}
