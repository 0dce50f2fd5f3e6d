/*
 * Turns POSIX signals into the Qt signal Requested through a pipe: the handler only writes a byte,
 * and the event loop then calls Drain, outside signal context. The handler finds the pipe through
 * the global wakeUp, which serves one object at a time. If no pipe can be made, the signals keep
 * their actions.
 */
#include "widgets/CloseRequestSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's write end for the handler; -1 while no object lives.
std::atomic<int> wakeUp{-1};
// A lock inside the handler could deadlock with the thread it interrupted.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnCloseSignal(int Signal) {
    const int savedErrno = errno;
    const int fd = wakeUp.load();
    const char number = static_cast<char>(Signal);
    // A full pipe already holds a request: losing this byte loses nothing.
    if (fd >= 0 && ::write(fd, &number, 1) < 0)
        errno = 0;
    errno = savedErrno;
}

// A pipe whose ends are closed on exec and never block.
bool MakePipe(FileDescriptor& ReadEnd, FileDescriptor& WriteEnd) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    ReadEnd = FileDescriptor(ends[0]);
    WriteEnd = FileDescriptor(ends[1]);
    return true;
}

} // namespace

CloseRequestSignals::CloseRequestSignals(std::initializer_list<int> Signals, QObject* Parent) : QObject(Parent) {
    if (!MakePipe(ReadEnd, WriteEnd))
        return;
    Notifier = new QSocketNotifier(ReadEnd.Get(), QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &CloseRequestSignals::Drain);
    // Stored before the handlers are installed, so that their first signal finds the pipe.
    wakeUp.store(WriteEnd.Get());
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : Signals) {
        struct sigaction old {};
        // A signal ignored on entry, as under nohup, stays ignored.
        if (::sigaction(signal, nullptr, &old) != 0 || ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN))
            continue;
        if (::sigaction(signal, &action, nullptr) == 0)
            Replaced.emplace_back(signal, old);
    }
}

CloseRequestSignals::~CloseRequestSignals() {
    // The old actions return before wakeUp is cleared; the members are destroyed only after both.
    for (const auto& [signal, old] : Replaced)
        ::sigaction(signal, &old, nullptr);
    wakeUp.store(-1);
}

void CloseRequestSignals::Drain() {
    char numbers[64];
    bool any = false;
    // Empties the non-blocking pipe, so that several waiting signals emit Requested once.
    while (::read(ReadEnd.Get(), numbers, sizeof numbers) > 0)
        any = true;
    if (any)
        emit Requested();
}
