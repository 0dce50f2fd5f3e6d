#include "Unit1.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

// The outer rectangle: the frame's when the window manager has drawn one,
// the window's own otherwise.
QRect TForm1::OuterRect() const {
    return frameGeometry();
}

// Places the window so that its outer rectangle is the one given, the frame
// (known once the window manager has drawn it) taken off the client size.
void TForm1::SetOuterRect(int Left, int Top, int Width, int Height) {
    QRect outer = frameGeometry();
    int extraWidth = outer.width() - width();
    int extraHeight = outer.height() - height();
    resize(std::max(Width - extraWidth, minimumWidth()), std::max(Height - extraHeight, minimumHeight()));
    move(Left, Top);
}

void TForm1::MeasureFrame() {
    QRect outer = OuterRect();
    QSize client = ScrollBox1->viewport()->size();
    FrameWidth = outer.width() - client.width();
    FrameHeight = outer.height() - client.height();
}

void TForm1::FitWindow(int ClientWidth, int ClientHeight) {
    QSize work = QGuiApplication::primaryScreen()->availableGeometry().size();
    int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int W = FrameWidth + ClientWidth;
    int H = FrameHeight + ClientHeight;
    int X = (work.width() - W) / 2;
    int Y = (work.height() - H) / 2;
    if (X < 0) {
        X = 0;
        H += extent;
    }
    if (Y < 0) {
        Y = 0;
        W += extent;
    }
    W = std::min(W, work.width());
    H = std::min(H, work.height());
    SetOuterRect(X, Y, W, H);
}

void TForm1::CheckBox1Click() {
    if (!Image1->HasPicture())
        return;
    if (CheckBox1->isChecked())
        FitWindow(SourceBitmap->Width(), SourceBitmap->Height());
    else if (static_cast<std::uint32_t>(SavedWidth) * static_cast<std::uint32_t>(SavedHeight) == 0)
        FitWindow(792, 548);
    else
        FitWindow(SavedWidth - FrameWidth, SavedHeight - FrameHeight);
}

void TForm1::FormMouseWheel(int WheelDelta) {
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    bar->setValue(bar->value() - WheelDelta / 5);
}

// Wheel turns over the picture, the scroll box or its scroll bars would
// scroll the box by themselves: the window takes them first.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        FormMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::wheelEvent(QWheelEvent* event) {
    FormMouseWheel(event->angleDelta().y());
    event->accept();
}
