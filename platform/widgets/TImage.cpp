#include "widgets/TImage.h"

#include <QImage>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstring>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TImage::SetBitmap(TBitmap* shown) {
    shownBitmap = shown != nullptr ? shown : &ownBitmap;
    if (picture)
        picture = shownBitmap;
}

const TBitmap& TImage::Bitmap() {
    picture = shownBitmap;
    return *picture;
}

void TImage::ClearPicture() {
    picture = nullptr;
    scaled.Clear();
    PlaceOutline();
    update();
}

void TImage::PictureChanged() {
    picture = shownBitmap;
    scaled.NewPicture(*picture);
    Resized();
}

void TImage::PixelsChanged(const QRect& changed) {
    if (picture)
        scaled.PictureChanged(*picture, changed, Scale());
    RepaintNow(ScaledView::ToView(changed, Scale()));
}

// The view's block sums stay those of the picture.
void TImage::SetZoomStep(int step) {
    zoomStep = std::clamp(step, 0, static_cast<int>(ZoomSteps.size()) - 1);
    scaled.Reset();
    Resized();
}

void TImage::Resized() {
    if (autoSize && picture && !picture->Empty())
        sizedFor = QSize(picture->Width(), picture->Height());
    if (autoSize && !sizedFor.isEmpty())
        resize(Scale().Extent(sizedFor.width()), Scale().Extent(sizedFor.height()));
    PlaceOutline();
    update();
}

QSize TImage::ShownSize() const {
    if (!picture)
        return {};
    return {Scale().Extent(picture->Width()), Scale().Extent(picture->Height())};
}

QSize TImage::ClientSize() const {
    if (Scale().IsOne())
        return size();
    if (picture && !picture->Empty())
        return {picture->Width(), picture->Height()};
    return sizedFor.isEmpty() ? size() : sizedFor;
}

QPoint TImage::ToPicture(QPoint p) const {
    return {Scale().ToPicture(p.x()), Scale().ToPicture(p.y())};
}

namespace {

// A line one pixel thick on the border pixels of r.
void Ring(QPainter& painter, const QRect& r, const QBrush& colour) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

// The outline's pixels on one row y of a picture: the dark line on the
// border of o and the light one just inside it (when o is more than two
// pixels each way), written into pixels, which holds columns
// left..left+width-1 of the row.
void OutlineRow(QRgb* pixels, int left, int width, int y, const QRect& o, QRgb dark, QRgb light) {
    if (y < o.top() || y > o.bottom())
        return;
    const int right = left + width - 1;
    const auto span = [&](int from, int to, QRgb colour) {
        from = std::max(from, left);
        to = std::min(to, right);
        if (from <= to)
            std::fill_n(pixels + (from - left), to + 1 - from, colour);
    };
    const auto put = [&](int x, QRgb colour) {
        if (x >= left && x <= right)
            pixels[x - left] = colour;
    };
    if (y == o.top() || y == o.bottom()) {
        span(o.left(), o.right(), dark);
        return;
    }
    put(o.left(), dark);
    put(o.right(), dark);
    if (o.width() <= 2 || o.height() <= 2)
        return;
    if (y == o.top() + 1 || y == o.bottom() - 1) {
        span(o.left() + 1, o.right() - 1, light);
        return;
    }
    put(o.left() + 1, light);
    put(o.right() - 1, light);
}

} // namespace

void TImage::SetCellRule(CellRule rule) {
    cellRule = std::move(rule);
    CellRuleChanged();
}

void TImage::SetOutlineColours(const QColor& dark, const QColor& light) {
    outlineDark = dark;
    outlineLight = light;
    outlineChanged += outline;
    RepaintNow(QRegion());
}

void TImage::CellRuleChanged() {
    PlaceOutline();
    RepaintNow(QRegion());
}

void TImage::PlaceOutline() {
    QRect now;
    if (cellRule && pointer && picture && !picture->Empty() && rect().contains(*pointer))
        now = ScaledView::ToView(cellRule(ToPicture(*pointer)), Scale()) & rect();
    if (now == outline)
        return;
    outlineChanged += outline;
    outlineChanged += now;
    outline = now;
}

void TImage::RepaintNow(QRegion region) {
    region += outlineChanged;
    outlineChanged = QRegion();
    // One rectangle is passed as a rectangle: Qt repaints it a shorter way
    // than a region.
    if (region.rectCount() == 1)
        repaint(region.boundingRect());
    else if (!region.isEmpty())
        repaint(region);
}

void TImage::paintEvent(QPaintEvent* event) {
    if (!picture || picture->Empty())
        return;
    QPainter painter(this);
    if (Scale().IsOne()) {
        PaintUnscaled(painter, event->region());
    } else {
        scaled.Paint(painter, *picture, Scale(), event->region());
        if (!outline.isEmpty() && event->region().intersects(outline)) {
            Ring(painter, outline, outlineDark);
            if (outline.width() > 2 && outline.height() > 2)
                Ring(painter, outline.adjusted(1, 1, -1, -1), outlineLight);
        }
    }
    // What this paint shows of the outline is up to date.
    if (!outlineChanged.isEmpty())
        outlineChanged -= event->region();
}

// The exposed pixels are drawn from views of the picture, not copies. Where
// a rectangle crosses the outline's lines, the part of it within the outline
// is put together with the lines in a scratch image first and drawn in one
// call, cheaper than drawing the lines over the picture with the painter,
// which clips each of them against the region. The rest of the rectangle is
// put in the scratch image too when it is small, as when a move repaints the
// old outline beside the new one; otherwise it is drawn from views as any
// other, in at most four bands around that part.
void TImage::PaintUnscaled(QPainter& painter, const QRegion& region) {
    // About what one more call to draw an image costs, in pixels copied.
    constexpr qint64 CopiedRatherThanDrawn = 4096;
    const QRect whole(0, 0, picture->Width(), picture->Height());
    const QRect inside = outline.adjusted(2, 2, -2, -2);
    const auto area = [](const QRect& r) { return qint64{r.width()} * r.height(); };
    for (const QRect& r : region) {
        const QRect exposed = r & whole;
        const QRect lines = exposed & outline;
        if (lines.isEmpty() || inside.contains(lines)) {
            DrawPicture(painter, exposed);
            continue;
        }
        if (area(exposed) - area(lines) <= CopiedRatherThanDrawn) {
            painter.drawImage(exposed.topLeft(), ComposeWithOutline(exposed));
            continue;
        }
        painter.drawImage(lines.topLeft(), ComposeWithOutline(lines));
        DrawPicture(painter, QRect(QPoint(exposed.left(), exposed.top()), QPoint(exposed.right(), lines.top() - 1)));
        DrawPicture(painter,
                    QRect(QPoint(exposed.left(), lines.bottom() + 1), QPoint(exposed.right(), exposed.bottom())));
        DrawPicture(painter, QRect(QPoint(exposed.left(), lines.top()), QPoint(lines.left() - 1, lines.bottom())));
        DrawPicture(painter, QRect(QPoint(lines.right() + 1, lines.top()), QPoint(exposed.right(), lines.bottom())));
    }
}

// The picture's pixels of r, a part of the picture or empty, one view for
// each run of rows without gaps: the byte order of TBitmap is that of
// Format_RGB32 on a little-endian machine.
void TImage::DrawPicture(QPainter& painter, const QRect& r) {
    if (r.isEmpty())
        return;
    for (int y = r.top(); y <= r.bottom();) {
        int rows = 0;
        const std::uint8_t* first = picture->GatherRows(y, r.left(), r.right() + 1, r.bottom() + 1 - y, rows);
        const QImage view(first, r.width(), rows, static_cast<qsizetype>(picture->RowBytes()), QImage::Format_RGB32);
        painter.drawImage(QPoint(r.left(), y), view);
        y += rows;
    }
}

// The picture's pixels of r with the outline, at the top left of the scratch
// image, which is then viewed as one image of r's size.
QImage TImage::ComposeWithOutline(const QRect& r) {
    if (scratch.width() < r.width() || scratch.height() < r.height())
        scratch =
            QImage(std::max(scratch.width(), r.width()), std::max(scratch.height(), r.height()), QImage::Format_RGB32);
    // One call for the address: scanLine() on a QImage checks for sharing
    // each time.
    std::uint8_t* bits = scratch.bits();
    const auto stride = static_cast<std::size_t>(scratch.bytesPerLine());
    const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(r.width());
    const QRgb dark = outlineDark.rgb();
    const QRgb light = outlineLight.rgb();
    std::uint8_t* to = bits;
    for (int y = r.top(); y <= r.bottom();) {
        int rows = 0;
        const std::uint8_t* from = picture->GatherRows(y, r.left(), r.right() + 1, r.bottom() + 1 - y, rows);
        for (int k = 0; k < rows; ++k, ++y, to += stride) {
            std::memcpy(to, from + static_cast<std::size_t>(k) * picture->RowBytes(), bytes);
            OutlineRow(reinterpret_cast<QRgb*>(to), r.left(), r.width(), y, outline, dark, light);
        }
    }
    return {bits, r.width(), r.height(), static_cast<qsizetype>(stride), QImage::Format_RGB32};
}

// Qt's implicit grab differs from the capture this control promises: from
// the first press until every button is up, Qt gives each press to the
// widget of that first press. A left press on the control while the right
// button, pressed on a widget beside it, is held would go to that widget; a
// left press outside the window while the right button pressed here is held
// would come here. So the control looks at the presses where Qt makes that
// choice, at its window: it takes a later press over it itself, passes over
// a press that Qt sends it from elsewhere, and holds the mouse for the left
// capture with an explicit grab, which Qt then follows.

void TImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window exists once the control is shown; installing the filter
    // again only moves it to the front.
    if (QWindow* w = window()->windowHandle())
        w->installEventFilter(this);
}

bool TImage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowBlocked:
        // The presses of a modal dialog go to the dialog, not to a grab here.
        if (mouseGrabber() == this)
            releaseMouse();
        // Nor is the pointer over the control for the dialog's time: the
        // outline goes, and comes back with the next move.
        if (pointer) {
            pointer.reset();
            PlaceOutline();
            update(outlineChanged);
            outlineChanged = QRegion();
        }
        break;
    case QEvent::MouseButtonPress: {
        // A first press goes to the widget under the pointer anyway; a later
        // one would go where the first one went.
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (!mouseGrabber() && mouse.buttons() != mouse.button() && UnderPointer(mouse)) {
            Press(mouse.button(), mapFromGlobal(mouse.globalPosition()).toPoint());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TImage::UnderPointer(const QMouseEvent& event) const {
    QWidget* top = window();
    QPoint p = top->mapFromGlobal(event.globalPosition()).toPoint();
    QWidget* under = top->childAt(p);
    if (!under && top->rect().contains(p))
        under = top;
    return under == this;
}

void TImage::Press(Qt::MouseButton button, QPoint p) {
    if (button == Qt::LeftButton)
        grabMouse();
    const QPoint at = ToPicture(p);
    emit MouseDown(button, at.x(), at.y());
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (mouseGrabber() == this || UnderPointer(*event))
        Press(event->button(), event->position().toPoint());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

// The outline is placed before the handler runs, so that a dab's repaint
// shows it where it now is; what the handler did not repaint is shown after.
void TImage::mouseMoveEvent(QMouseEvent* event) {
    QPoint p = event->position().toPoint();
    pointer = p;
    PlaceOutline();
    const QPoint at = ToPicture(p);
    emit MouseMove(at.x(), at.y());
    RepaintNow(QRegion());
}

void TImage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointer.reset();
    PlaceOutline();
    RepaintNow(QRegion());
}

void TImage::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!pointer)
        return;
    *pointer -= event->pos() - event->oldPos();
    PlaceOutline();
    // Queued: the scroll box shows the moved control in the same paint.
    update(outlineChanged);
    outlineChanged = QRegion();
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && mouseGrabber() == this)
        releaseMouse();
    const QPoint at = ToPicture(event->position().toPoint());
    emit MouseUp(event->button(), at.x(), at.y());
}
