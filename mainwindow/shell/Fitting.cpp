#include "mainwindow/Unit1.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cstdint>

// The frame: FrameWidth and FrameHeight are the outer size minus the
// viewport of ScrollBox1. They have two parts. The window's own chrome (the
// tool bar and the scroll box's border) is measured once, at start-up, by
// MeasureFrame. The window manager's frame is Geometry's to find: it is known
// only some time after the window has been mapped, and may change later;
// FrameChanged adds each change of it to both. A fit asked for before the
// frame is known is made again when it is, and FitWindow reads the frame
// right before it uses it, so a fitted picture gets a viewport of exactly its
// size whenever the window manager turns up.

TForm1::DesktopHooks TForm1::DesktopSeam;

namespace {

// The original's 32-bit integer arithmetic: wraps instead of overflowing.
int Add32(int A, int B) {
    return static_cast<int>(static_cast<std::uint32_t>(A) + static_cast<std::uint32_t>(B));
}

int Sub32(int A, int B) {
    return static_cast<int>(static_cast<std::uint32_t>(A) - static_cast<std::uint32_t>(B));
}

} // namespace

QSize TForm1::WorkArea() const {
    if (DesktopSeam.WorkArea)
        return DesktopSeam.WorkArea();
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

QSize TForm1::ScreenSize() const {
    if (DesktopSeam.Screen)
        return DesktopSeam.Screen();
    return QGuiApplication::primaryScreen()->geometry().size();
}

int TForm1::ScrollBarExtent() const {
    if (DesktopSeam.ScrollBarExtent)
        return DesktopSeam.ScrollBarExtent();
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

QRect TForm1::OuterRect() const {
    return Geometry.Outer();
}

void TForm1::SetOuterRect(int Left, int Top, int Width, int Height) {
    Geometry.Place(QRect(Left, Top, Width, Height));
}

void TForm1::FrameChanged(const QMargins& Before) {
    const QMargins after = Geometry.Frame();
    FrameWidth += after.left() + after.right() - Before.left() - Before.right();
    FrameHeight += after.top() + after.bottom() - Before.top() - Before.bottom();
}

void TForm1::MeasureFrame() {
    winId();
    Geometry.Measure();
    // The window is not shown yet: its controls get laid out for the size
    // applied by hand, and the viewport's size is the one it will have
    // without scroll bars (Image1, 113 x 105, needs none).
    LayOutControls();
    QRect outer = OuterRect();
    QSize client = ScrollBox1->maximumViewportSize();
    FrameWidth = outer.width() - client.width();
    FrameHeight = outer.height() - client.height();
}

void TForm1::FitWindow(int ClientWidth, int ClientHeight) {
    Geometry.Measure();
    QSize work = WorkArea();
    int w = Add32(FrameWidth, ClientWidth);
    int h = Add32(FrameHeight, ClientHeight);
    int x = Sub32(work.width(), w) / 2;
    int y = Sub32(work.height(), h) / 2;
    if (x < 0) {
        x = 0;
        h = Add32(h, ScrollBarExtent());
    }
    if (y < 0) {
        y = 0;
        w = Add32(w, ScrollBarExtent());
    }
    w = std::min(w, work.width());
    h = std::min(h, work.height());
    Geometry.Place(QRect(x, y, w, h), [this, ClientWidth, ClientHeight] { FitWindow(ClientWidth, ClientHeight); });
}

void TForm1::CheckBox1Click() {
    if (!Image1->HasPicture())
        return;
    if (CheckBox1->isChecked())
        FitWindow(ShownPictureSize().width(), ShownPictureSize().height());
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

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel) {
        FormMouseWheel(static_cast<QWheelEvent*>(Event)->angleDelta().y());
        Event->accept();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TForm1::wheelEvent(QWheelEvent* Event) {
    FormMouseWheel(Event->angleDelta().y());
    Event->accept();
}
