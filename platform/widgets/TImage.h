#pragma once

#include "widgets/CellMarks.h"
#include "widgets/ScaledView.h"

#include "graphics/TBitmap.h"

#include <QColor>
#include <QRegion>
#include <QWidget>

class QPainter;

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

// The picture control: holds no picture object or one TBitmap (an empty one
// counts), paints it from (0, 0) at the zoom's scale (unscaled at 100 %, see
// ViewScale), sizes itself to a picture that is not empty as shown, shows a
// cross-hair cursor and reports the mouse in picture coordinates: the
// picture pixel under the pointer, which at 100 % is the client position.
// Paints only the exposed part of the picture, and hands Qt only opaque
// pixels, whatever fourth byte the bitmap's pixels hold.
//
// Mouse capture: a press of any button is reported when the pointer is over
// the visible control, and anywhere while the control holds the mouse. It
// holds the mouse from a left press on it until the left button is released:
// moves and releases then come to it wherever the pointer is. A right or
// middle press holds nothing.
//
// Cell outline: with a cell rule set, the control outlines over the picture
// the rectangle that the rule gives for the pointer, while the pointer is
// over the control or the control holds the mouse: a dark line on the border
// pixels of the screen rectangle that shows it and a light one just inside,
// so that it shows on any colours. A rectangle that spans fewer than 5
// screen pixels along a side is outlined 7 pixels wide there, centred on it. The rule takes and
// gives picture coordinates. It is drawn by the view only; the bitmap never
// holds it. A fixed outline (a rectangle being dragged) takes the rule's
// place while it is set, wherever the pointer is.
class TImage : public QWidget {
    Q_OBJECT
  public:
    explicit TImage(QWidget* Parent = nullptr);

    bool HasPicture() const { return Picture != nullptr; }
    // The bitmap that the control's picture object shows, owned by the
    // caller, who tells the control of every change to it (PictureChanged,
    // PixelsChanged); null gives the control an empty bitmap of its own. The
    // control never writes a pixel of it.
    void SetBitmap(TBitmap* Shown);
    // The bitmap shown; asking for it gives the control its picture object.
    const TBitmap& Bitmap();
    // Drops the picture object: the control holds none afterwards.
    void ClearPicture();
    // To be called after the bitmap was replaced: the control holds its
    // picture object, sizes itself to a non-empty picture and marks it all
    // for repainting.
    void PictureChanged();
    // To be called after pixels of the bitmap changed within changed
    // (picture coordinates), its size kept: the view's sums and zoomed
    // copies are brought up to date there, and it is repainted at once,
    // together with where the outline has moved from and to since the last
    // paint.
    void PixelsChanged(const QRect& Changed);

    void SetAutoSize(bool Value) { AutoSize = Value; }

    // The zoom: an index into ZoomSteps, ActualSizeStep at first. Setting it
    // sizes the control to the picture as shown and repaints it.
    int ZoomStep() const { return ZoomIndex; }
    void SetZoomStep(int Step);
    ViewScale Scale() const { return ZoomSteps[static_cast<std::size_t>(ZoomIndex)]; }
    // The picture's size as shown at the zoom.
    QSize ShownSize() const;
    // The control's client area in picture pixels: its size at 100 %; at
    // another zoom the picture's size, or while the picture is empty that of
    // the last picture the control was sized to.
    QSize ClientSize() const;
    // The picture pixel under point p of the control: the floor of p divided
    // by the zoom (p may lie between the control's pixels on a screen of a
    // scale other than 1).
    QPoint ToPicture(QPoint P) const;
    QPoint ToPicture(QPointF P) const;

    // For a picture pixel, the rectangle of the picture to outline there
    // (empty for none).
    using CellRule = std::function<QRect(QPoint)>;
    // Sets the rule; an empty one shows no outline. The outline is placed
    // again and shown at once.
    void SetCellRule(CellRule Rule);
    bool ShowsCells() const { return static_cast<bool>(OutlineRule); }
    // To be called when the rule's answers changed (a brush or cell size):
    // the outline is placed again and shown at once.
    void CellRuleChanged();
    // The colours of the outline's two lines, black and white at first; the
    // outline shown is drawn again at once.
    void SetOutlineColours(const QColor& Dark, const QColor& Light);
    // Where the pointer is, in control coordinates, while it is over the
    // control.
    std::optional<QPoint> Pointer() const {
        if (!PointerPosition)
            return std::nullopt;
        return QPoint(static_cast<int>(std::floor(PointerPosition->x())),
                      static_cast<int>(std::floor(PointerPosition->y())));
    }
    // Outlines Cells (picture coordinates, cut by the picture shown) in place
    // of the rule's outline, with the pointer over the control or not, and
    // shows it at once: an empty rectangle shows no outline, none gives the
    // rule its outline back. Each change repaints only the lines that leave
    // and the lines that come.
    void SetFixedOutline(std::optional<QRect> Cells);
    // The pointer at the last mouse event the control received, in control
    // coordinates, kept on the same screen point when the scroll box moves
    // the control; anywhere, also outside the control while it holds the
    // mouse.
    QPoint LastMousePoint() const {
        return QPoint(static_cast<int>(std::floor(LastMouse.x())), static_cast<int>(std::floor(LastMouse.y())));
    }
    // Marks over the picture (see CellMarks), in the outline's colours, in
    // place of those shown before; shown at once, at every zoom. None at
    // first.
    void SetMarks(std::vector<CellMark> Marks);
    const std::vector<CellMark>& Marks() const { return Marked.Marks(); }
    // The outline drawn now, in control coordinates; empty when there is none.
    QRect CellOutlineForTests() const { return Outline; }

  signals:
    // Shift holds the keyboard modifiers of the press.
    void MouseDown(Qt::MouseButton Button, int X, int Y, Qt::KeyboardModifiers Shift);
    void MouseMove(int X, int Y);
    void MouseUp(Qt::MouseButton Button, int X, int Y);
    // The control lost the mouse, whether or not it held it: a modal window
    // opened over its window, its window was deactivated, or a move came
    // with the left button up while the control held the mouse (the release
    // went elsewhere). The control holds the mouse no more.
    void MouseLost();

  protected:
    // A tooltip of the widgets around is not shown over a picture: the
    // screen there shows the picture and the outline, and nothing else. The
    // window's deactivation, which Qt passes on to its controls, loses the
    // mouse.
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    // The pointer may come over the control with no move there (Qt drops a
    // move to where an enter put it): the outline shows at once.
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    // The scroll box scrolls by moving the control under a pointer that
    // stays where it is.
    void moveEvent(QMoveEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    // Watches the control's window: its presses, and a modal dialog that
    // blocks it.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    // Whether the widget under the pointer of this event is the control.
    bool UnderPointer(const QMouseEvent& Event) const;
    // Once the control holds the mouse no more, a pointer outside it is
    // forgotten and the outline there goes.
    void ForgetPointerOutside();
    // Lets go of the mouse and tells of it (MouseLost).
    void LoseMouse();
    // A press that counts for the control, at (x, y) of the control.
    void Press(Qt::MouseButton Button, QPointF P, Qt::KeyboardModifiers Shift);
    // The event's position in the control, between its pixels where the
    // pointer is (on a screen of a scale other than 1).
    static QPointF Unrounded(const QMouseEvent& Event);
    // Whether point p lies on the control.
    bool Inside(QPointF P) const;
    // Places the outline: the fixed one while it is set, else the rule's for
    // the pointer (none when it is not over the control and does not hold
    // the mouse); adds what it leaves and takes to the region still to be
    // repainted.
    void PlaceOutline();
    void PaintUnscaled(QPainter& Painter, const QRegion& Region);
    void DrawPicture(QPainter& Painter, const QRect& R);
    // Writes the opaque pixels of r into the image that Qt's raster engine
    // paints into, when that is an image of the picture's byte order and the
    // painter only moves what it paints; false, writing nothing, otherwise.
    bool WriteInto(QPainter& Painter, const QRect& R);
    // The picture's pixels of r made opaque (OpaquePixels.h), with the
    // outline's lines when asked for, put together in the scratch image and
    // seen through an image of r's size, valid until the next call.
    QImage OpaqueCopy(const QRect& R, bool WithOutline);
    // Sizes the control to the picture as shown, places the outline and
    // marks it all for repainting.
    void Resized();
    // Repaints at once where the outline has moved from and to since the
    // last paint, and region (control coordinates).
    void RepaintNow(QRegion Region);

    TBitmap OwnBitmap;
    TBitmap* ShownBitmap = &OwnBitmap;
    // The picture object: the bitmap shown, or null while the control holds
    // none.
    TBitmap* Picture = nullptr;
    bool AutoSize = false;
    int ZoomIndex = ActualSizeStep;
    // The size of the last picture that was not empty when the control sized
    // itself to one: an empty picture leaves the control at it, at any zoom.
    QSize SizedFor;
    ScaledView Scaled;
    CellRule OutlineRule;
    // The fixed outline in picture coordinates; none while the rule is used.
    std::optional<QRect> FixedCells;
    QPointF LastMouse;
    // The pointer in control coordinates, while it is over the control.
    std::optional<QPointF> PointerPosition;
    QRect Outline;
    // Whether Outline is the fixed one.
    bool OutlineFixed = false;
    QRegion OutlineChanged;
    CellMarks Marked;
    QColor OutlineDark = Qt::black;
    QColor OutlineLight = Qt::white;
    // Reused by every paint: the opaque copies of the picture handed to Qt.
    QImage Scratch;
};
