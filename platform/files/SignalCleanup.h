#pragma once

#include <initializer_list>

// What the signals that end a program do first, so that a save they
// interrupt leaves nothing behind: remove the named temporary files that
// saves hold at that moment (an unnamed one goes with the process anyway),
// then end the program by the signal's own default action, so that its
// parent sees which signal ended it. A signal that arrives while a file is
// being written in place waits until that write is done, and then ends the
// program: it never leaves such a file half written.
//
// Process-wide. Without Install the registry is kept but no signal reads it.
class SignalCleanup {
  public:
    // Handles each of Signals as above from now on. A signal that the
    // process ignores (SIGHUP under nohup) stays ignored.
    static void Install(std::initializer_list<int> Signals);

    // Names a file for the cleanup to remove, until Unregister(slot) with the
    // slot returned; Path must stay as it is until then. -1 when every slot
    // is taken: that file is then not removed.
    static int Register(const char* Path);
    // Forgets a slot that Register returned; -1 is ignored. Once it returns,
    // the cleanup no longer reads the path: should a cleanup be running on
    // another thread, it does not return, since the program is ending.
    static void Unregister(int Slot);

    // Ends the program at once with exit status Status, as a handled signal
    // would end it: the registered files removed, and a file being written
    // in place first written whole. From the moment it is called, no other
    // thread starts such a write or lets go of a temporary file.
    [[noreturn]] static void EndNow(int Status);

    // While one lives, a handled signal waits; the last one to go delivers
    // it, ending the program there.
    class Deferral {
      public:
        Deferral();
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    };
};
