#include "mainwindow/Unit1.h"

#include "files/SignalCleanup.h"
#include "widgets/TApplication.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QTimer>

#include <chrono>
#include <utility>

namespace {

// How often the window looks in on its work: often enough that a copy
// reaches the clipboard without a wait that shows.
constexpr int LookInMilliseconds = 20;
// A save shows its progress once it has run this long.
constexpr std::chrono::milliseconds ProgressAfter(300);
// The bar along the bottom of the picture area, over the picture.
constexpr int BarHeight = 4;
// The status of a program ended by a second close request.
constexpr int EndedAtOnce = 1;

} // namespace

void TForm1::SaveInBackground(BackgroundSaves::Order Order) {
    Saves.Add(std::move(Order));
    FollowBackgroundWork();
}

// The timers are made at the first work: the one that looks in, and those
// that open a Save dialog and an error box from the event loop, not from
// within the first, which would rest while they run (Qt fires no timer
// within its own handler): the saves go on being looked in on meanwhile.
void TForm1::FollowBackgroundWork() {
    if (WorkTimer == nullptr) {
        WorkTimer = new QTimer(this);
        WorkTimer->setInterval(LookInMilliseconds);
        connect(WorkTimer, &QTimer::timeout, this, [this] { App.Guarded([&] { LookInOnWork(); }); });
        SaveDialogTimer = new QTimer(this);
        SaveDialogTimer->setSingleShot(true);
        connect(SaveDialogTimer, &QTimer::timeout, this, [this] { App.Guarded([&] { SpeedButton2Click(); }); });
        ErrorBoxTimer = new QTimer(this);
        ErrorBoxTimer->setSingleShot(true);
        connect(ErrorBoxTimer, &QTimer::timeout, this, [this] { ShowWorkError(); });
    }
    if (!WorkTimer->isActive())
        WorkTimer->start();
}

bool TForm1::WorkLeft() const {
    return Saves.Busy() || Copying != nullptr || !WorkErrors.empty() || ShowingWorkError;
}

void TForm1::LookInOnWork() {
    if (const auto ended = Saves.Poll())
        SaveEnded(*ended);
    std::erase_if(DroppedCopies, [](const auto& Copy) { return Copy->Returned(); });
    if (Copying != nullptr && Copying->Returned())
        CopyEnded();
    std::erase_if(DroppedReadings, [](const auto& Read) { return Read->Returned(); });
    if (Reading != nullptr && Reading->Returned())
        ReadingEnded();
    ShowSaveProgress();
    if (!WorkErrors.empty() && !ShowingWorkError)
        ErrorBoxTimer->start(0);
    if (WorkLeft() || !DroppedCopies.empty() || Reading != nullptr || !DroppedReadings.empty())
        return;
    if (WorkTimer != nullptr)
        WorkTimer->stop();
    if (ClosingWhenDone)
        FinishClosing();
}

// A Save asked for while two were under way opens its dialog now.
void TForm1::SaveEnded(const std::exception_ptr& Error) {
    if (Error)
        WorkErrors.push_back(Error);
    if (SaveAskedWhileFull && !ClosingWhenDone) {
        SaveAskedWhileFull = false;
        SaveDialogTimer->start(0);
    }
}

// Shown while a save runs, once it has run a moment (at once while the
// close waits for it), along the bottom of the scroll box's view; a reading
// of the picture's text shows its progress the same way while no save runs.
void TForm1::ShowSaveProgress() {
    const PictureWorker* save = Saves.Current() != nullptr ? Saves.Current() : Reading.get();
    if (save == nullptr || (!ClosingWhenDone && save->Age() < ProgressAfter)) {
        if (SaveBar != nullptr)
            SaveBar->hide();
        return;
    }
    if (SaveBar == nullptr) {
        SaveBar = new QProgressBar(ScrollBox1);
        SaveBar->setObjectName("SaveProgress");
        SaveBar->setTextVisible(false);
    }
    const QRect view = ScrollBox1->viewport()->geometry();
    SaveBar->setGeometry(view.left(), view.bottom() + 1 - BarHeight, view.width(), BarHeight);
    SaveBar->setRange(0, std::max(1, save->Rows()));
    SaveBar->setValue(save->RowsDone());
    SaveBar->show();
    SaveBar->raise();
}

// The error box of a failed save, as the default error handler shows it,
// waits until no button is held (a stroke goes on undisturbed) and no
// dialog, box or menu is open.
bool TForm1::ShowWorkError() {
    if (WorkErrors.empty() || ShowingWorkError || QGuiApplication::mouseButtons() != Qt::NoButton ||
        QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr)
        return false;
    const std::exception_ptr error = WorkErrors.front();
    WorkErrors.erase(WorkErrors.begin());
    ShowingWorkError = true;
    App.Guarded([&] { std::rethrow_exception(error); });
    ShowingWorkError = false;
    return true;
}

bool TForm1::WaitBeforeClosing() {
    if (ClosingWhenDone)
        SignalCleanup::EndNow(EndedAtOnce);
    if (!WorkLeft())
        return false;
    ClosingWhenDone = true;
    SaveAskedWhileFull = false;
    App.SetMessageHook(nullptr);
    ClosingFilter = std::make_unique<ClosingInput>(*this, *SpeedButton3, [this] { close(); });
    ShowSaveProgress();
    FollowBackgroundWork();
    return true;
}

void TForm1::FinishClosing() {
    ClosingFilter.reset();
    ClosingWhenDone = false;
    close();
}
