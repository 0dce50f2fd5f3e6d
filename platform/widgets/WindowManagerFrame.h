#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class QWidget;

// The frame an X11 window manager says it draws around one top-level
// window: the window's _NET_FRAME_EXTENTS property, which a window manager
// that lists it in the root's _NET_SUPPORTED sets once it has framed the
// window, and sets again whenever the frame changes (maximising, another
// theme, decorations turned off).
class WindowManagerFrame : public QObject, public QAbstractNativeEventFilter {
  public:
    enum class Status {
        // Not X11, no window manager, or one that does not publish frames:
        // whoever needs the frame must find it another way.
        NotPublished,
        // The window manager publishes frames but has not set this window's
        // yet (it has not framed the window, or is still busy doing so): the
        // frame is not known.
        NotYet,
        // Margins holds the frame as published, not checked in any way.
        Published,
    };
    struct Reading {
        Status Got = Status::NotPublished;
        // Left, top, right and bottom thickness in the window's
        // device-independent pixels (those of its geometry).
        QMargins Margins;
    };

    // Watches the native window of `TopLevel` (a top-level widget; it may get
    // its native window later). `OnChange` runs from the event loop after
    // the window manager has set or changed the property.
    WindowManagerFrame(const QWidget& TopLevel, std::function<void()> OnChange);
    ~WindowManagerFrame() override;

    // Asks the X server now: a few round trips, no waiting on the window
    // manager.
    Reading Read();

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;

  private:
    bool FindRoot();
    void Notify();

    const QWidget& Window;
    std::function<void()> Changed;
    bool X11 = false;
    std::uint32_t Supported = 0;
    std::uint32_t FrameExtents = 0;
    std::uint32_t Root = 0;
    // Tells Changed from the event loop, after the notice.
    QTimer Notice;
};
