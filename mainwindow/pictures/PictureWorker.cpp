/*
 * Runs the job on its own thread and holds what it throws until Result joins.
 */
#include "mainwindow/pictures/PictureWorker.h"

#include <utility>

// Thread is declared last, so the other members are initialised before Run can touch them.
PictureWorker::PictureWorker(int Rows, Work What)
    : RowCount(Rows), Job(std::move(What)), Started(std::chrono::steady_clock::now()),
      Thread(&PictureWorker::Run, this) {}

PictureWorker::~PictureWorker() {
    if (Thread.joinable())
        Thread.join();
}

std::exception_ptr PictureWorker::Result() {
    if (Thread.joinable())
        Thread.join();
    return Error;
}

void PictureWorker::Run() {
    try {
        if (StartSeam)
            StartSeam();
        Job([this](int RowsDone) {
            Told.store(RowsDone);
            if (Cancelling.load())
                throw Cancelled();
        });
    } catch (...) {
        // Cancelled lands here too; an exception leaving the thread's function would call
        // std::terminate.
        Error = std::current_exception();
    }
    // What the work holds (the snapshot) goes on this thread, before the end
    // is seen.
    Job = nullptr;
    Over.store(true);
}
