#pragma once

#include "widgets/WindowManagerFrame.h"

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

// The outer rectangle (the window manager's frame included) of a top-level
// window, kept right under a window manager that frames the window only some
// time after it is shown, may be reported wrongly until then, and may change
// the frame later.
//
// The frame believed is the last report that Believable accepts; it is null
// until one is. It is read again on each move and resize of the window, on a
// short timer after the first show, when the window manager sets its
// _NET_FRAME_EXTENTS, and whenever Measure is called. Every placement
// uses the frame believed, never a report that was refused.
//
// Until the first frame that is not null is believed, the last request
// (Place) is kept, and so is the centring of the first show; both are made
// again, once, when that frame arrives, however late: a window manager
// started after the program frames the window whenever it starts. A later
// change of the frame comes from the window manager or the user (maximising,
// another theme, decorations turned off), so it moves nothing: it only
// changes the minimum and what the next placement uses. Placing the window
// again then would un-maximise it, or take it from where the user put it.
class OuterGeometry : public QObject {
  public:
    // The frame as the window system reports it, unchecked.
    using FrameReport = std::function<QMargins()>;
    // Runs after each change of the frame believed, with the one before.
    using FrameChange = std::function<void(const QMargins& Before)>;

    // `ReportSeam`, when set, stands in for the window system's report (tests;
    // it is consulted at each reading, so it must outlive this object);
    // otherwise the window manager's _NET_FRAME_EXTENTS is asked, and the
    // toolkit's frame margins when the window manager does not publish them.
    // `OuterMinimum` is the smallest outer size the window may have; `ScreenSize`
    // gives the size of the whole screen, on which the first show centres.
    OuterGeometry(QWidget& TopLevel, QSize OuterMinimum, const FrameReport& ReportSeam,
                  std::function<QSize()> ScreenSize, FrameChange OnChange);

    // The window manager's frame believed now; null while none is known.
    QMargins Frame() const { return Believed; }
    // The window's geometry with the frame believed around it.
    QRect Outer() const;
    // Gives the window this outer rectangle, no smaller than the minimum, its
    // corner kept. Until the first frame is believed the request is kept:
    // `Remake` makes it anew when given (a fit, which depends on the frame),
    // the same rectangle is placed otherwise.
    void Place(const QRect& Outer, std::function<void()> Remake = {});
    // To be called on each show; on the first, centres the window on the
    // whole screen when asked, and starts looking for the frame.
    void Shown(bool Centre);
    // Reads the frame again; takes it when it is believable and new.
    void Measure();

    // Whether a reported frame can be the window manager's.
    static bool Believable(const QMargins& Frame);
    // Whether the program can place its window: a Wayland compositor places
    // windows itself and tells a client neither its position nor its frame,
    // so there a placement sets the size only.
    static bool ProgramPlaces();

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    std::optional<QMargins> Reported();
    void Apply(const QRect& Outer);
    void HoldMinimum();
    void CentreOnDesktop();
    void FirstFrame();
    void WatchOnce();

    QWidget& Window;
    const QSize Minimum;
    const FrameReport& Report;
    std::function<QSize()> Screen;
    FrameChange Changed;
    WindowManagerFrame Manager;
    QMargins Believed;
    bool FrameSeen = false;
    bool WasShown = false;
    bool CentreWanted = false;
    std::function<void()> Again;
    // The watch after the first show: one check at a time, ChecksLeft more.
    QTimer Watch;
    int ChecksLeft = 0;
};
