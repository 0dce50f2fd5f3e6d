#include "mainwindow/Unit1.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// The rectangle between two picture points, both inside it, either first.
struct Span {
    int X, Y, W, H;
};

Span Between(QPoint A, QPoint B) {
    return {std::min(A.x(), B.x()), std::min(A.y(), B.y()), std::abs(B.x() - A.x()) + 1, std::abs(B.y() - A.y()) + 1};
}

// How far P lies beyond 0 .. Size - 1: negative before it, positive after.
int Beyond(int P, int Size) {
    if (P < 0)
        return P;
    return P >= Size ? P - Size + 1 : 0;
}

} // namespace

// Nothing is painted before the release.
void TForm1::StartRectangle(int X, int Y) {
    RectangleHeld = true;
    RectangleStart = RectangleEnd = QPoint(X, Y);
    ShowRectangle();
    RectangleTimer.start();
}

void TForm1::DragRectangle(int X, int Y) {
    RectangleEnd = QPoint(X, Y);
    ShowRectangle();
}

// The cells that the rectangle touches, on the grid of the cell size now,
// cut by the picture; the rectangle's own size beside the pointer.
void TForm1::ShowRectangle() {
    const Span r = Between(RectangleStart, RectangleEnd);
    const TBitmap& picture = Doc.WorkingPicture();
    Image1->SetFixedOutline(
        ToQRect(RectArea(picture.Width(), picture.Height(), r.X, r.Y, r.W, r.H, UpDown2->Position())));
    ScrollBox1->ShowPointerNote(QString::fromUtf8("%1 × %2").arg(r.W).arg(r.H),
                                Image1->mapTo(ScrollBox1->viewport(), Image1->LastMousePoint()));
}

// The view of the rectangle goes first, then its cells are painted as one
// stroke, which locks the cell size as a stroke's release does.
void TForm1::ReleaseRectangle(int X, int Y) {
    const Span r = Between(RectangleStart, QPoint(X, Y));
    CancelRectangle();
    Doc.PaintRect(r.X, r.Y, r.W, r.H, UpDown2->Position());
    LockCellSize(true);
}

void TForm1::CancelRectangle() {
    if (!RectangleHeld)
        return;
    RectangleHeld = false;
    RectangleTimer.stop();
    ScrollBox1->HidePointerNote();
    Image1->SetFixedOutline(std::nullopt);
}

// The pointer may be still: the scroll bars move the picture under it.
void TForm1::RectangleTick() {
    if (!RectangleHeld)
        return;
    QWidget* view = ScrollBox1->viewport();
    const QPoint at = Image1->mapTo(view, Image1->LastMousePoint());
    QScrollBar* across = ScrollBox1->horizontalScrollBar();
    QScrollBar* down = ScrollBox1->verticalScrollBar();
    across->setValue(across->value() + Beyond(at.x(), view->width()));
    down->setValue(down->value() + Beyond(at.y(), view->height()));
    const QPoint end = Image1->ToPicture(Image1->LastMousePoint());
    if (end != RectangleEnd)
        DragRectangle(end.x(), end.y());
}
