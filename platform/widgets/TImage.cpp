#include "TImage.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TBitmap& TImage::Bitmap() {
    if (!picture)
        picture = std::make_unique<TBitmap>();
    return *picture;
}

void TImage::ClearPicture() {
    picture.reset();
    update();
}

void TImage::PictureChanged() {
    if (autoSize && picture && !picture->Empty())
        resize(picture->Width(), picture->Height());
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (!picture || picture->Empty())
        return;
    // A view of the pixels, not a copy: the byte order of TBitmap is that of
    // Format_RGB32 on a little-endian machine.
    QImage view(picture->ConstBits(), picture->Width(), picture->Height(), static_cast<qsizetype>(picture->RowBytes()),
                QImage::Format_RGB32);
    QRect exposed = event->rect() & view.rect();
    if (exposed.isEmpty())
        return;
    QPainter painter(this);
    painter.drawImage(exposed.topLeft(), view, exposed);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    emit MouseDown(event->button(), p.x(), p.y());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    emit MouseMove(p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    emit MouseUp(event->button(), p.x(), p.y());
}
