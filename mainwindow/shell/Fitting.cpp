#include "Unit1.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <cstdint>

// The frame: FrameWidth and FrameHeight are the outer size minus the
// viewport of ScrollBox1. They have two parts. The window's own chrome (the
// tool bar and the scroll box's border) is measured once, at start-up, by
// MeasureFrame. The window manager's frame is known to Qt only after the
// window has been mapped (_NET_FRAME_EXTENTS arrives asynchronously, with or
// without a move event), so until then the outer rectangle is the window's
// own. Every geometry request made before the frame is known (the saved
// rectangle, a fit to a command-line picture, the centring at first show) is
// kept; when the frame turns up after the first show (checked on each move
// and resize event and on a short timer), its size is added to FrameWidth
// and FrameHeight once and the kept request is made again, now with the true
// outer size. A fitted picture therefore ends up with a viewport of exactly
// its size and the window where the rules put it, whatever the frame.

TForm1::DesktopHooks TForm1::DesktopSeam;

namespace {

const QSize OuterMinimum(470, 320);
// How often, and how far apart, the frame is looked for after the first show.
constexpr int FrameChecks = 80;
constexpr int FrameCheckMilliseconds = 25;

QSize Thickness(const QMargins& m) {
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The original's 32-bit integer arithmetic: wraps instead of overflowing.
int Add32(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

int Sub32(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace

QSize TForm1::WorkArea() const {
    if (DesktopSeam.WorkArea)
        return DesktopSeam.WorkArea();
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

// No frame before the native window exists.
QMargins TForm1::FrameMargins() const {
    if (!windowHandle())
        return QMargins();
    return DesktopSeam.FrameMargins ? DesktopSeam.FrameMargins() : windowHandle()->frameMargins();
}

int TForm1::ScrollBarExtent() const {
    if (DesktopSeam.ScrollBarExtent)
        return DesktopSeam.ScrollBarExtent();
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QRect TForm1::OuterRect() const {
    return geometry().marginsAdded(FrameMargins());
}

void TForm1::SetOuterRect(int Left, int Top, int Width, int Height) {
    PendingOuter = QRect(Left, Top, Width, Height);
    PendingFit.reset();
    PlaceOuter(PendingOuter);
}

// The minimum size is an outer one: the client's minimum shrinks by the
// frame. Before any frame is known the window is positioned by its outer
// corner (move), so that the window manager puts its frame's corner there;
// afterwards by the client rectangle inside the known frame.
void TForm1::PlaceOuter(const QRect& outer) {
    QMargins frame = FrameMargins();
    if (minimumSize() != OuterMinimum - Thickness(frame))
        setMinimumSize(OuterMinimum - Thickness(frame));
    QSize client = outer.size().expandedTo(OuterMinimum) - Thickness(frame);
    if (frame.isNull()) {
        resize(client);
        move(outer.topLeft());
    } else {
        setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), client));
    }
}

// Centred on the whole screen, the left and top edges not above or left of
// its origin.
void TForm1::CentreOnDesktop() {
    QSize desktop = QGuiApplication::primaryScreen()->geometry().size();
    QRect outer = OuterRect();
    outer.moveTopLeft(QPoint(std::max(0, (desktop.width() - outer.width()) / 2),
                             std::max(0, (desktop.height() - outer.height()) / 2)));
    PlaceOuter(outer);
}

void TForm1::MeasureFrame() {
    winId();
    if (!FrameMargins().isNull()) {
        FrameKnown = true;
        if (PendingOuter.isValid())
            PlaceOuter(PendingOuter);
    }
    // The window is not shown yet: its controls get laid out for the size
    // applied by hand, and the viewport's size is the one it will have
    // without scroll bars (Image1, 113 x 105, needs none).
    LayOutControls();
    QRect outer = OuterRect();
    QSize client = ScrollBox1->maximumViewportSize();
    FrameWidth = outer.width() - client.width();
    FrameHeight = outer.height() - client.height();
}

// Once after the first show, when the window manager's frame appears: its
// size joins the measured chrome and the kept request is made again.
void TForm1::CheckFrame() {
    if (FrameKnown || !Shown)
        return;
    QMargins frame = FrameMargins();
    if (frame.isNull())
        return;
    FrameKnown = true;
    FrameWidth += frame.left() + frame.right();
    FrameHeight += frame.top() + frame.bottom();
    if (PendingFit)
        FitWindow(PendingFit->width(), PendingFit->height());
    else if (PendingOuter.isValid())
        PlaceOuter(PendingOuter);
    if (CentreAtFirstShow)
        CentreOnDesktop();
}

// The first show: centred when start-up asked for it (with the outer size
// as far as it is known: again once the frame turns up), then the frame is
// looked for.
void TForm1::PlaceAtFirstShow() {
    if (CentreAtFirstShow)
        CentreOnDesktop();
    CheckFrame();
    WatchFrame(FrameChecks);
}

void TForm1::WatchFrame(int checksLeft) {
    QTimer::singleShot(FrameCheckMilliseconds, this, [this, checksLeft] {
        CheckFrame();
        if (!FrameKnown && checksLeft > 1)
            WatchFrame(checksLeft - 1);
    });
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    CheckFrame();
}

void TForm1::FitWindow(int ClientWidth, int ClientHeight) {
    QSize work = WorkArea();
    int W = Add32(FrameWidth, ClientWidth);
    int H = Add32(FrameHeight, ClientHeight);
    int X = Sub32(work.width(), W) / 2;
    int Y = Sub32(work.height(), H) / 2;
    if (X < 0) {
        X = 0;
        H = Add32(H, ScrollBarExtent());
    }
    if (Y < 0) {
        Y = 0;
        W = Add32(W, ScrollBarExtent());
    }
    W = std::min(W, work.width());
    H = std::min(H, work.height());
    PlaceOuter(QRect(X, Y, W, H));
    PendingOuter = QRect(X, Y, W, H);
    PendingFit = QSize(ClientWidth, ClientHeight);
}

void TForm1::CheckBox1Click() {
    if (!Image1->HasPicture())
        return;
    if (CheckBox1->isChecked())
        FitWindow(SourceBitmap->Width(), SourceBitmap->Height());
    else if (static_cast<std::uint32_t>(SavedWidth) * static_cast<std::uint32_t>(SavedHeight) == 0)
        FitWindow(792, 548);
    else
        FitWindow(Sub32(SavedWidth, FrameWidth), Sub32(SavedHeight, FrameHeight));
}

void TForm1::FormMouseWheel(int WheelDelta) {
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() - WheelDelta / 5);
}

// None of the window's controls handles the wheel itself: a turn over any of
// them (the picture, the scroll box and its scroll bars, the tool bar) goes
// to FormMouseWheel and no further, so the scroll box never scrolls on its own.
void TForm1::InstallWheelFilters() {
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        FormMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::wheelEvent(QWheelEvent* event) {
    FormMouseWheel(event->angleDelta().y());
    event->accept();
}
