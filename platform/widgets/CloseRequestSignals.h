#pragma once

#include "files/FileDescriptor.h"

#include <QObject>

#include <csignal>
#include <initializer_list>
#include <utility>
#include <vector>

class QSocketNotifier;

// Turns the signals by which a session asks a program to end (SIGTERM at a
// logout or from kill, SIGHUP when its terminal goes) into the Qt signal
// Requested, emitted from the event loop of the thread that made the object,
// so that the window closes as its Exit button closes it instead of dying
// where it stands. The system's handler only writes the signal's number to a
// pipe, the one thing that is safe there; a QSocketNotifier on the pipe's
// other end wakes the loop.
//
// One object at a time in a process: it takes the signals over from
// whatever handled them and gives them back when it goes. A signal that the
// process ignores (SIGHUP under nohup) stays ignored.
class CloseRequestSignals : public QObject {
    Q_OBJECT
  public:
    explicit CloseRequestSignals(std::initializer_list<int> Signals, QObject* Parent = nullptr);
    ~CloseRequestSignals() override;
    CloseRequestSignals(const CloseRequestSignals&) = delete;
    CloseRequestSignals& operator=(const CloseRequestSignals&) = delete;

  signals:
    // One of the signals arrived; several before the loop ran count once.
    void Requested();

  private:
    void Drain();

    FileDescriptor ReadEnd;
    FileDescriptor WriteEnd;
    QSocketNotifier* Notifier = nullptr;
    // Each signal taken over, with the action it had.
    std::vector<std::pair<int, struct sigaction>> Replaced;
};
