#include "widgets/TImage.h"

#include "widgets/OpaquePixels.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

TImage::TImage(QWidget* Parent) : QWidget(Parent) {
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TImage::SetBitmap(TBitmap* Shown) {
    ShownBitmap = Shown != nullptr ? Shown : &OwnBitmap;
    if (Picture)
        Picture = ShownBitmap;
}

const TBitmap& TImage::Bitmap() {
    Picture = ShownBitmap;
    return *Picture;
}

void TImage::ClearPicture() {
    Picture = nullptr;
    Scaled.Clear();
    PlaceOutline();
    update();
}

void TImage::PictureChanged() {
    Picture = ShownBitmap;
    Scaled.NewPicture(*Picture);
    Resized();
}

void TImage::PixelsChanged(const QRect& Changed) {
    if (Picture)
        Scaled.PictureChanged(*Picture, Changed, Scale());
    RepaintNow(ScaledView::ToView(Changed, Scale()));
}

// The view's block sums stay those of the picture.
void TImage::SetZoomStep(int Step) {
    ZoomIndex = std::clamp(Step, 0, static_cast<int>(ZoomSteps.size()) - 1);
    Scaled.Reset();
    Resized();
}

void TImage::Resized() {
    if (AutoSize && Picture && !Picture->Empty())
        SizedFor = QSize(Picture->Width(), Picture->Height());
    if (AutoSize && !SizedFor.isEmpty())
        resize(Scale().Extent(SizedFor.width()), Scale().Extent(SizedFor.height()));
    PlaceOutline();
    update();
}

QSize TImage::ShownSize() const {
    if (!Picture)
        return {};
    return {Scale().Extent(Picture->Width()), Scale().Extent(Picture->Height())};
}

QSize TImage::ClientSize() const {
    if (Scale().IsOne())
        return size();
    if (Picture && !Picture->Empty())
        return {Picture->Width(), Picture->Height()};
    return SizedFor.isEmpty() ? size() : SizedFor;
}

QPoint TImage::ToPicture(QPoint P) const {
    return {Scale().ToPicture(P.x()), Scale().ToPicture(P.y())};
}

// Floor, not Qt's rounding: at a scale of 1.5 a screen pixel lies a third or
// two thirds into a pixel of the window, which is the pixel it shows.
QPoint TImage::ToPicture(QPointF P) const {
    const ViewScale scale = Scale();
    return {static_cast<int>(std::floor(P.x() * scale.Den / scale.Num)),
            static_cast<int>(std::floor(P.y() * scale.Den / scale.Num))};
}

// Qt rounds the window's position of the pointer to whole pixels of the
// window before it maps it to a control; the window's own position (the
// scene's) keeps the fraction, which the control's whole-pixel offset in the
// window leaves as it is. An event with a position between pixels of its
// own (one made for the control) is taken as it is.
QPointF TImage::Unrounded(const QMouseEvent& Event) {
    const QPointF p = Event.position();
    const QPointF scene = Event.scenePosition();
    const auto axis = [](qreal P, qreal Scene) { return P == std::round(P) ? P + Scene - qRound(Scene) : P; };
    return {axis(p.x(), scene.x()), axis(p.y(), scene.y())};
}

bool TImage::Inside(QPointF P) const {
    return P.x() >= 0 && P.y() >= 0 && P.x() < width() && P.y() < height();
}

namespace {

// A line one pixel thick on the border pixels of r.
void Ring(QPainter& Painter, const QRect& R, const QBrush& Colour) {
    Painter.fillRect(QRect(R.left(), R.top(), R.width(), 1), Colour);
    Painter.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), Colour);
    Painter.fillRect(QRect(R.left(), R.top(), 1, R.height()), Colour);
    Painter.fillRect(QRect(R.right(), R.top(), 1, R.height()), Colour);
}

// The outline's pixels on one row y of a picture: the dark line on the
// border of o and the light one just inside it (when o is more than two
// pixels each way), written into pixels, which holds columns
// left..left+width-1 of the row.
void OutlineRow(QRgb* Pixels, int Left, int Width, int Y, const QRect& O, QRgb Dark, QRgb Light) {
    if (Y < O.top() || Y > O.bottom())
        return;
    const int right = Left + Width - 1;
    const auto span = [&](int From, int To, QRgb Colour) {
        From = std::max(From, Left);
        To = std::min(To, right);
        if (From <= To)
            std::fill_n(Pixels + (From - Left), To + 1 - From, Colour);
    };
    const auto put = [&](int X, QRgb Colour) {
        if (X >= Left && X <= right)
            Pixels[X - Left] = Colour;
    };
    if (Y == O.top() || Y == O.bottom()) {
        span(O.left(), O.right(), Dark);
        return;
    }
    put(O.left(), Dark);
    put(O.right(), Dark);
    if (O.width() <= 2 || O.height() <= 2)
        return;
    if (Y == O.top() + 1 || Y == O.bottom() - 1) {
        span(O.left() + 1, O.right() - 1, Light);
        return;
    }
    put(O.left() + 1, Light);
    put(O.right() - 1, Light);
}

} // namespace

void TImage::SetCellRule(CellRule Rule) {
    OutlineRule = std::move(Rule);
    CellRuleChanged();
}

void TImage::SetOutlineColours(const QColor& Dark, const QColor& Light) {
    OutlineDark = Dark;
    OutlineLight = Light;
    OutlineChanged += Outline;
    RepaintNow(Marked.Lines(Scale(), rect()));
}

void TImage::SetMarks(std::vector<CellMark> Marks) {
    QRegion changed = Marked.Lines(Scale(), rect());
    Marked.Set(std::move(Marks));
    changed += Marked.Lines(Scale(), rect());
    RepaintNow(changed);
}

void TImage::CellRuleChanged() {
    PlaceOutline();
    RepaintNow(QRegion());
}

void TImage::SetFixedOutline(std::optional<QRect> Cells) {
    FixedCells = Cells;
    PlaceOutline();
    RepaintNow(QRegion());
}

namespace {

// The pixels that the two lines of an outline at O cover.
QRegion Lines(const QRect& O) {
    if (O.width() <= 4 || O.height() <= 4)
        return O;
    return QRegion(O) - O.adjusted(2, 2, -2, -2);
}

} // namespace

// Outside the control the pointer counts while the control holds the mouse:
// during a stroke the next dab may still paint cells inside the picture. The
// fixed outline may cover the whole picture: only its lines are repainted,
// not all that lies within.
void TImage::PlaceOutline() {
    QRect now;
    const bool shown = Picture && !Picture->Empty();
    const bool fixed = FixedCells.has_value();
    const bool pointed = PointerPosition && (Inside(*PointerPosition) || mouseGrabber() == this);
    if (shown && fixed)
        now = Noticeable(ScaledView::ToView(*FixedCells, Scale())) & rect();
    else if (shown && OutlineRule && pointed)
        now = Noticeable(ScaledView::ToView(OutlineRule(ToPicture(*PointerPosition)), Scale())) & rect();
    if (now == Outline && fixed == OutlineFixed)
        return;
    OutlineChanged += OutlineFixed ? Lines(Outline) : QRegion(Outline);
    OutlineChanged += fixed ? Lines(now) : QRegion(now);
    Outline = now;
    OutlineFixed = fixed;
}

void TImage::RepaintNow(QRegion Region) {
    Region += OutlineChanged;
    OutlineChanged = QRegion();
    // One rectangle is passed as a rectangle: Qt repaints it a shorter way
    // than a region.
    if (Region.rectCount() == 1)
        repaint(Region.boundingRect());
    else if (!Region.isEmpty())
        repaint(Region);
}

bool TImage::event(QEvent* Event) {
    if (Event->type() == QEvent::WindowDeactivate)
        LoseMouse();
    if (Event->type() == QEvent::ToolTip && Picture && !Picture->Empty()) {
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(Event);
}

void TImage::paintEvent(QPaintEvent* Event) {
    if (!Picture || Picture->Empty())
        return;
    QPainter painter(this);
    if (Scale().IsOne()) {
        PaintUnscaled(painter, Event->region());
    } else {
        Scaled.Paint(painter, *Picture, Scale(), Event->region());
        if (!Outline.isEmpty() && Event->region().intersects(Outline)) {
            Ring(painter, Outline, OutlineDark);
            if (Outline.width() > 2 && Outline.height() > 2)
                Ring(painter, Outline.adjusted(1, 1, -1, -1), OutlineLight);
        }
    }
    Marked.Paint(painter, Scale(), rect(), OutlineDark, OutlineLight);
    // What this paint shows of the outline is up to date.
    if (!OutlineChanged.isEmpty())
        OutlineChanged -= Event->region();
}

// The exposed pixels are drawn from opaque copies of the picture in the
// scratch image. Where a rectangle crosses the outline's lines, the part of
// it within the outline gets the lines in that copy and is drawn in one
// call, cheaper than drawing the lines over the picture with the painter,
// which clips each of them against the region. The rest of the rectangle
// goes in the same copy when it is small, as when a move repaints the old
// outline beside the new one; otherwise it is drawn as any other, in at
// most four bands around that part.
void TImage::PaintUnscaled(QPainter& Painter, const QRegion& Region) {
    // About what one more call to draw an image costs, in pixels copied.
    constexpr qint64 copiedRatherThanDrawn = 4096;
    const QRect whole(0, 0, Picture->Width(), Picture->Height());
    const QRect inside = Outline.adjusted(2, 2, -2, -2);
    const auto area = [](const QRect& R) { return qint64{R.width()} * R.height(); };
    // On a screen of a scale that is not whole, Qt places each image it
    // draws on whole screen pixels: images side by side could leave a row of
    // screen pixels between them unpainted. There each rectangle is one image,
    // grown as ScaledView::Drawn says.
    const bool wholePixels = Painter.deviceTransform().type() <= QTransform::TxTranslate;
    for (const QRect& r : Region) {
        const QRect exposed = wholePixels ? r & whole : ScaledView::Drawn(Painter, r, whole);
        const QRect lines = exposed & Outline;
        if (!wholePixels) {
            if (!exposed.isEmpty())
                Painter.drawImage(exposed.topLeft(), OpaqueCopy(exposed, !lines.isEmpty()));
            continue;
        }
        if (lines.isEmpty() || inside.contains(lines)) {
            DrawPicture(Painter, exposed);
            continue;
        }
        if (area(exposed) - area(lines) <= copiedRatherThanDrawn) {
            Painter.drawImage(exposed.topLeft(), OpaqueCopy(exposed, true));
            continue;
        }
        Painter.drawImage(lines.topLeft(), OpaqueCopy(lines, true));
        DrawPicture(Painter, QRect(QPoint(exposed.left(), exposed.top()), QPoint(exposed.right(), lines.top() - 1)));
        DrawPicture(Painter,
                    QRect(QPoint(exposed.left(), lines.bottom() + 1), QPoint(exposed.right(), exposed.bottom())));
        DrawPicture(Painter, QRect(QPoint(exposed.left(), lines.top()), QPoint(lines.left() - 1, lines.bottom())));
        DrawPicture(Painter, QRect(QPoint(lines.right() + 1, lines.top()), QPoint(exposed.right(), lines.bottom())));
    }
}

// The picture's pixels of r, a part of the picture or empty, made opaque:
// written straight into the image that Qt paints into where it can be,
// otherwise copied in bands of rows that stay in the caches between the
// copy and the draw.
void TImage::DrawPicture(QPainter& Painter, const QRect& R) {
    if (R.isEmpty() || WriteInto(Painter, R))
        return;
    constexpr int bandPixels = 32768;
    const int bandRows = std::max(1, bandPixels / R.width());
    for (int y = R.top(); y <= R.bottom(); y += bandRows) {
        const QRect band(R.left(), y, R.width(), std::min(bandRows, R.bottom() + 1 - y));
        Painter.drawImage(band.topLeft(), OpaqueCopy(band, false));
    }
}

namespace {

// The image that Qt's raster engine paints with painter into, when it is
// one of the formats whose bytes are those of the picture (blue, green, red,
// fourth byte) and painter only moves what it paints: the offset in the
// image then, through offset.
QImage* RasterTarget(QPainter& Painter, QPoint& Offset) {
    QPaintEngine* engine = Painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    auto* target = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = target->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        !target->isDetached())
        return nullptr;
    const QTransform moved = Painter.deviceTransform();
    Offset = QPoint(static_cast<int>(moved.dx()), static_cast<int>(moved.dy()));
    if (moved.type() > QTransform::TxTranslate || moved.dx() != Offset.x() || moved.dy() != Offset.y() ||
        Painter.hasClipping() || Painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        Painter.opacity() != 1.0)
        return nullptr;
    return target;
}

} // namespace

// One pass over the pixels, as Qt's own copy would make: each row of r goes
// from the picture into the image, made opaque on the way, within the
// engine's clip (the exposed region in the image's coordinates).
bool TImage::WriteInto(QPainter& Painter, const QRect& R) {
    QPoint offset;
    QImage* target = RasterTarget(Painter, offset);
    if (!target)
        return false;
    const QRect shown = R.translated(offset) & target->rect();
    const QRegion clip = Painter.paintEngine()->systemClip();
    const QRegion within = clip.isEmpty() ? QRegion(shown) : clip & shown;
    std::uint8_t* bits = target->bits();
    const auto stride = static_cast<std::size_t>(target->bytesPerLine());
    for (const QRect& d : within) {
        const QRect r = d.translated(-offset);
        const auto width = static_cast<std::size_t>(r.width());
        for (int y = r.top(); y <= r.bottom();) {
            int rows = 0;
            const std::uint8_t* from = Picture->GatherRows(y, r.left(), r.right() + 1, r.bottom() + 1 - y, rows);
            for (int k = 0; k < rows; ++k, ++y) {
                auto* to = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y + offset.y()) * stride) +
                           (r.left() + offset.x());
                const std::uint8_t* row = from + static_cast<std::size_t>(k) * Picture->RowBytes();
                CopyOpaque(to, row, width);
            }
        }
    }
    return true;
}

// The picture's pixels of r, made opaque, with the outline when asked for,
// at the top left of the scratch image, which is then viewed as one image of
// r's size.
QImage TImage::OpaqueCopy(const QRect& R, bool WithOutline) {
    if (Scratch.width() < R.width() || Scratch.height() < R.height())
        Scratch =
            QImage(std::max(Scratch.width(), R.width()), std::max(Scratch.height(), R.height()), QImage::Format_RGB32);
    // One call for the address: scanLine() on a QImage checks for sharing
    // each time.
    std::uint8_t* bits = Scratch.bits();
    const auto stride = static_cast<std::size_t>(Scratch.bytesPerLine());
    const auto width = static_cast<std::size_t>(R.width());
    const QRgb dark = OutlineDark.rgb();
    const QRgb light = OutlineLight.rgb();
    std::uint8_t* to = bits;
    for (int y = R.top(); y <= R.bottom();) {
        int rows = 0;
        const std::uint8_t* from = Picture->GatherRows(y, R.left(), R.right() + 1, R.bottom() + 1 - y, rows);
        for (int k = 0; k < rows; ++k, ++y, to += stride) {
            auto* row = reinterpret_cast<QRgb*>(to);
            CopyOpaque(row, from + static_cast<std::size_t>(k) * Picture->RowBytes(), width);
            if (WithOutline)
                OutlineRow(row, R.left(), R.width(), y, Outline, dark, light);
        }
    }
    return {bits, R.width(), R.height(), static_cast<qsizetype>(stride), QImage::Format_RGB32};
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

void TImage::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // The window exists once the control is shown; installing the filter
    // again only moves it to the front.
    if (QWindow* w = window()->windowHandle())
        w->installEventFilter(this);
}

bool TImage::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::WindowBlocked:
        // The presses and the releases of a modal dialog go to the dialog,
        // not to a grab here.
        LoseMouse();
        // Nor is the pointer over the control for the dialog's time: the
        // outline goes, and comes back with the next move.
        if (PointerPosition) {
            PointerPosition.reset();
            PlaceOutline();
            update(OutlineChanged);
            OutlineChanged = QRegion();
        }
        break;
    case QEvent::MouseButtonPress: {
        // A first press goes to the widget under the pointer anyway; a later
        // one would go where the first one went.
        auto& mouse = static_cast<QMouseEvent&>(*Event);
        if (!mouseGrabber() && mouse.buttons() != mouse.button() && UnderPointer(mouse)) {
            // The window's own event: its position is the window's, unrounded.
            Press(mouse.button(), mapFrom(window(), mouse.position()), mouse.modifiers());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TImage::UnderPointer(const QMouseEvent& Event) const {
    QWidget* top = window();
    QPoint p = top->mapFromGlobal(Event.globalPosition()).toPoint();
    QWidget* under = top->childAt(p);
    if (!under && top->rect().contains(p))
        under = top;
    return under == this;
}

void TImage::Press(Qt::MouseButton Button, QPointF P, Qt::KeyboardModifiers Shift) {
    if (Button == Qt::LeftButton)
        grabMouse();
    LastMouse = P;
    const QPoint at = ToPicture(P);
    emit MouseDown(Button, at.x(), at.y(), Shift);
}

void TImage::mousePressEvent(QMouseEvent* Event) {
    if (mouseGrabber() == this || UnderPointer(*Event))
        Press(Event->button(), Unrounded(*Event), Event->modifiers());
}

void TImage::mouseDoubleClickEvent(QMouseEvent* Event) {
    mousePressEvent(Event);
}

// The outline is placed before the handler runs, so that a dab's repaint
// shows it where it now is; what the handler did not repaint is shown after.
void TImage::mouseMoveEvent(QMouseEvent* Event) {
    if (mouseGrabber() == this && !(Event->buttons() & Qt::LeftButton))
        LoseMouse();
    const QPointF p = Unrounded(*Event);
    PointerPosition = p;
    LastMouse = p;
    PlaceOutline();
    const QPoint at = ToPicture(p);
    emit MouseMove(at.x(), at.y());
    RepaintNow(QRegion());
}

void TImage::LoseMouse() {
    if (mouseGrabber() == this)
        releaseMouse();
    emit MouseLost();
    ForgetPointerOutside();
}

void TImage::enterEvent(QEnterEvent* Event) {
    QWidget::enterEvent(Event);
    PointerPosition = Event->position();
    PlaceOutline();
    RepaintNow(QRegion());
}

void TImage::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    if (mouseGrabber() == this)
        return;
    PointerPosition.reset();
    PlaceOutline();
    RepaintNow(QRegion());
}

void TImage::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    LastMouse -= QPointF(Event->pos() - Event->oldPos());
    if (!PointerPosition)
        return;
    *PointerPosition -= QPointF(Event->pos() - Event->oldPos());
    PlaceOutline();
    // Queued: the scroll box shows the moved control in the same paint.
    update(OutlineChanged);
    OutlineChanged = QRegion();
}

void TImage::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton && mouseGrabber() == this)
        releaseMouse();
    LastMouse = Unrounded(*Event);
    const QPoint at = ToPicture(LastMouse);
    emit MouseUp(Event->button(), at.x(), at.y());
    ForgetPointerOutside();
}

void TImage::ForgetPointerOutside() {
    if (mouseGrabber() == this || !PointerPosition || Inside(*PointerPosition))
        return;
    PointerPosition.reset();
    PlaceOutline();
    RepaintNow(QRegion());
}
