/*
 * Hands one order at a time to a worker and keeps the next in Waiting; Poll retires the finished
 * worker and starts the waiting order.
 */
#include "mainwindow/pictures/BackgroundSaves.h"

#include <utility>

BackgroundSaves::~BackgroundSaves() {
    // Takes at most two rounds: the first Poll may start the waiting save, the second ends it.
    while (Busy())
        Poll(true);
}

void BackgroundSaves::Add(Order What) {
    if (Busy())
        Waiting = std::move(What);
    else
        Start(std::move(What));
}

void BackgroundSaves::WaitForCurrent() {
    if (Running)
        Running->Result();
}

std::optional<std::exception_ptr> BackgroundSaves::Poll(bool Block) {
    if (!Running || (!Block && !Running->Returned()))
        return std::nullopt;
    std::exception_ptr error = Running->Result();
    Running.reset();
    if (Waiting) {
        Order next = std::move(*Waiting);
        Waiting.reset();
        Start(std::move(next));
    }
    return error;
}

void BackgroundSaves::Start(Order What) {
    // Read first, because the capture below moves What away, picture included.
    const int rows = What.Picture.Height();
    Running = std::make_unique<PictureWorker>(rows, [order = std::move(What)](const RowProgress& Progress) {
        SavePictureFile(order.Picture, order.Target, order.Type, order.JpegQuality, Progress);
    });
}
