#include "files/SignalCleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <unistd.h>

namespace {

// Only lock-free atomics may be touched by a signal handler.
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// Far more than the saves that can run at once: the window's, or the up to
// 256 pictures of a quilto-cli batch.
constexpr std::size_t SlotCount = 512;
std::array<std::atomic<const char*>, SlotCount> registered{};
std::atomic<int> deferrals{0};
std::atomic<int> pendingSignal{0};
std::atomic<bool> ending{false};

void RemoveRegistered() {
    for (std::atomic<const char*>& slot : registered)
        if (const char* path = slot.load())
            ::unlink(path);
}

// Removes every registered file and ends the program by signal's default
// action, which the handler's return delivers (the signal is blocked until
// then). Only async-signal-safe calls.
void EndBySignal(int Signal) {
    ending.store(true);
    RemoveRegistered();
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
}

extern "C" void OnEndingSignal(int Signal) {
    const int savedErrno = errno;
    if (deferrals.load() > 0) {
        pendingSignal.store(Signal);
        // The last deferral may have gone since: then whoever takes the
        // pending signal back first delivers it.
        if (deferrals.load() > 0 || pendingSignal.exchange(0) == 0) {
            errno = savedErrno;
            return;
        }
    }
    EndBySignal(Signal);
    errno = savedErrno;
}

// True when signal is set to be ignored (inherited through exec).
bool Ignored(int Signal) {
    struct sigaction old {};
    return ::sigaction(Signal, nullptr, &old) != 0 || ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN);
}

} // namespace

void SignalCleanup::Install(std::initializer_list<int> Signals) {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // One cleanup at a time: the others wait while one runs.
    for (int signal : Signals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : Signals)
        if (!Ignored(signal))
            ::sigaction(signal, &action, nullptr);
}

int SignalCleanup::Register(const char* Path) {
    for (std::size_t i = 0; i < SlotCount; ++i) {
        const char* none = nullptr;
        if (registered[i].compare_exchange_strong(none, Path))
            return static_cast<int>(i);
    }
    return -1;
}

void SignalCleanup::Unregister(int Slot) {
    if (Slot < 0 || static_cast<std::size_t>(Slot) >= SlotCount)
        return;
    registered[static_cast<std::size_t>(Slot)].store(nullptr);
    // A cleanup that read the slot before may still be using the path.
    while (ending.load())
        ::pause();
}

void SignalCleanup::EndNow(int Status) {
    ending.store(true);
    // A write in place that began before the store runs to its end; one that
    // would begin after it waits in its Deferral for good.
    while (deferrals.load() > 0)
        ::usleep(1000);
    RemoveRegistered();
    ::_exit(Status);
}

SignalCleanup::Deferral::Deferral() {
    deferrals.fetch_add(1);
    // The program is ending (EndNow): nothing may be begun.
    if (ending.load()) {
        deferrals.fetch_sub(1);
        for (;;)
            ::pause();
    }
}

SignalCleanup::Deferral::~Deferral() {
    if (deferrals.fetch_sub(1) == 1)
        if (const int signal = pendingSignal.exchange(0); signal != 0)
            ::raise(signal);
}
