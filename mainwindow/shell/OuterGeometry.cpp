#include "mainwindow/shell/OuterGeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// How often, and how far apart, the frame is looked for after the first
// show, besides the window manager's notice and the move and resize events.
constexpr int FrameChecks = 80;
constexpr int FrameCheckMilliseconds = 25;

// No window manager draws a side thicker than this, in device-independent
// pixels: title bars are 20 to 40 of them, borders a few, and the window
// manager's pixels are already turned into ours. A report taken while the
// window manager is still building its frame is off by about the window's
// whole size, hundreds of pixels, or negative. Two sides of this bound still
// leave 120 of the outer minimum's 320 pixels to the window itself.
constexpr int ThickestSide = 100;

QSize Thickness(const QMargins& M) {
    return QSize(M.left() + M.right(), M.top() + M.bottom());
}

// The smallest base size, in device-independent pixels, from which a client
// of Length of them is a whole number of the window manager's steps. Scaled
// by Ratio, Qt asks the window manager for steps of one device-independent
// pixel in screen pixels, rounded (2 at a ratio of 1.5), from a base of 0: a
// client of an odd number of screen pixels would lose one of them there,
// and a fitted picture would get scroll bars. A base of the other parity
// keeps it; without such steps the base stays 0.
int BaseFor(int Length, qreal Ratio) {
    const int step = qRound(Ratio);
    if (step <= 1 || Length <= 0)
        return 0;
    const int wanted = qRound(Length * Ratio);
    for (int base = 0; base < 4 * step; ++base)
        if ((wanted - qRound(base * Ratio)) % step == 0)
            return base;
    return 0;
}

} // namespace

OuterGeometry::OuterGeometry(QWidget& TopLevel, QSize OuterMinimum, const FrameReport& ReportSeam,
                             std::function<QSize()> ScreenSize, FrameChange OnChange)
    : Window(TopLevel), Minimum(OuterMinimum), Report(ReportSeam), Screen(std::move(ScreenSize)),
      Changed(std::move(OnChange)), Manager(TopLevel, [this] { Measure(); }) {
    Window.installEventFilter(this);
    Watch.setSingleShot(true);
    Watch.setInterval(FrameCheckMilliseconds);
    connect(&Watch, &QTimer::timeout, this, &OuterGeometry::WatchOnce);
}

bool OuterGeometry::Believable(const QMargins& Frame) {
    for (int side : {Frame.left(), Frame.top(), Frame.right(), Frame.bottom()})
        if (side < 0 || side > ThickestSide)
            return false;
    return true;
}

// No native window, no frame. When the window manager publishes frames but
// has not published ours, the frame is not known yet: the toolkit's own
// guess, from the windows around ours, is what goes wrong while the window
// manager is still framing the window.
std::optional<QMargins> OuterGeometry::Reported() {
    if (!Window.windowHandle())
        return QMargins();
    if (Report)
        return Report();
    WindowManagerFrame::Reading reading = Manager.Read();
    switch (reading.Got) {
    case WindowManagerFrame::Status::Published:
        return reading.Margins;
    case WindowManagerFrame::Status::NotYet:
        return std::nullopt;
    case WindowManagerFrame::Status::NotPublished:
        break;
    }
    return Window.windowHandle()->frameMargins();
}

bool OuterGeometry::ProgramPlaces() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect OuterGeometry::Outer() const {
    return Window.geometry().marginsAdded(Believed);
}

void OuterGeometry::Place(const QRect& Outer, std::function<void()> Remake) {
    Apply(Outer);
    if (!FrameSeen)
        Again = Remake ? std::move(Remake) : [this, Outer] { Apply(Outer); };
}

// The client rectangle inside the frame believed. The window is always
// placed by its client rectangle, so the toolkit never adds a frame of its
// own reckoning, and with a base size that the window manager's steps lead
// to the client's size from.
void OuterGeometry::Apply(const QRect& Outer) {
    HoldMinimum();
    const QSize client = Outer.size().expandedTo(Minimum) - Thickness(Believed);
    const qreal ratio = Window.devicePixelRatioF();
    // Set only when it changes: each setting is a new notice to the window
    // manager, which a slow one may take long to read.
    const QSize base(BaseFor(client.width(), ratio), BaseFor(client.height(), ratio));
    if (Window.baseSize() != base)
        Window.setBaseSize(base);
    if (!ProgramPlaces()) {
        Window.resize(client);
        return;
    }
    Window.setGeometry(QRect(Outer.topLeft() + QPoint(Believed.left(), Believed.top()), client));
}

void OuterGeometry::HoldMinimum() {
    const QSize client = Minimum - Thickness(Believed);
    if (Window.minimumSize() != client)
        Window.setMinimumSize(client);
}

// Centred on the whole screen, the left and top edges not above or left of
// its origin.
void OuterGeometry::CentreOnDesktop() {
    const QSize desktop = Screen();
    QRect outer = Outer();
    outer.moveTopLeft(QPoint(std::max(0, (desktop.width() - outer.width()) / 2),
                             std::max(0, (desktop.height() - outer.height()) / 2)));
    Apply(outer);
}

void OuterGeometry::Shown(bool Centre) {
    if (WasShown)
        return;
    WasShown = true;
    CentreWanted = Centre;
    if (Centre)
        CentreOnDesktop();
    Measure();
    ChecksLeft = FrameChecks;
    Watch.start();
}

// One check of the watch; the next follows FrameCheckMilliseconds after it
// until the frame is seen or the checks are used up.
void OuterGeometry::WatchOnce() {
    Measure();
    if (!FrameSeen && --ChecksLeft > 0)
        Watch.start();
}

// The state changes before anything is told or placed, so a measurement
// that those cause finds nothing new.
void OuterGeometry::Measure() {
    const std::optional<QMargins> frame = Reported();
    if (!frame || !Believable(*frame) || *frame == Believed)
        return;
    const QMargins before = Believed;
    Believed = *frame;
    HoldMinimum();
    Changed(before);
    if (!FrameSeen && !Believed.isNull())
        FirstFrame();
}

// The kept request and the first show's centring, now with the true outer
// size; not for a window that has been maximised or made full-screen since.
void OuterGeometry::FirstFrame() {
    FrameSeen = true;
    std::function<void()> again = std::exchange(Again, nullptr);
    if (Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (again)
        again();
    if (CentreWanted)
        CentreOnDesktop();
}

bool OuterGeometry::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == &Window && (Event->type() == QEvent::Move || Event->type() == QEvent::Resize))
        Measure();
    return QObject::eventFilter(Watched, Event);
}
