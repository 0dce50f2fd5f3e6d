#pragma once

#include "mainwindow/pictures/PictureWorker.h"

#include "graphics/PictureSaving.h"
#include "graphics/TBitmap.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

// The window's saves: each written on a worker thread (SavePictureFile,
// whole or not at all) from the snapshot taken when it was confirmed, one at
// a time and in the order confirmed, so that two saves to one name leave the
// later picture. At most one runs and one waits. Used on the window's thread
// only, which looks in with Poll.
class BackgroundSaves {
  public:
    struct Order {
        TBitmap Picture;
        std::string Target;
        SaveType Type;
        int JpegQuality;
    };

    BackgroundSaves() = default;
    // Writes what is still to write, the waiting save too, before it returns;
    // a failure is then told to nobody.
    ~BackgroundSaves();
    BackgroundSaves(const BackgroundSaves&) = delete;
    BackgroundSaves& operator=(const BackgroundSaves&) = delete;

    // Whether a save runs (or has ended and is still to be polled).
    bool Busy() const { return Running != nullptr; }
    // Whether one runs and one waits: no save can be added.
    bool Full() const { return Busy() && Waiting.has_value(); }
    // Starts What now, or after the save that runs. Requires !Full().
    void Add(Order What);
    // The save that runs, null when none does.
    const PictureWorker* Current() const { return Running.get(); }

    // Blocks until the running save, if any, has returned; Poll then takes
    // its end.
    void WaitForCurrent();
    // When the running save has returned (or, with Block, once it has):
    // starts the waiting one and gives the end of the one that returned, with
    // what it threw (null when the file is written). Nothing when no save
    // has returned.
    std::optional<std::exception_ptr> Poll(bool Block = false);

  private:
    void Start(Order What);

    std::unique_ptr<PictureWorker> Running;
    std::optional<Order> Waiting;
};
