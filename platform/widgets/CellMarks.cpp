#include "widgets/CellMarks.h"

#include "widgets/ScaledView.h"

#include <QPainter>

#include <algorithm>

namespace {

// Along the dashed line of an off mark, each run of one colour.
constexpr int DashPixels = 4;

// The pixels of the two lines of a mark shown at V: its border and the
// ring just inside.
QRegion LinesOf(const QRect& V) {
    if (V.width() <= 4 || V.height() <= 4)
        return V;
    return QRegion(V) - V.adjusted(2, 2, -2, -2);
}

void Ring(QPainter& Painter, const QRect& R, const QColor& Colour) {
    Painter.fillRect(QRect(R.left(), R.top(), R.width(), 1), Colour);
    Painter.fillRect(QRect(R.left(), R.bottom(), R.width(), 1), Colour);
    Painter.fillRect(QRect(R.left(), R.top(), 1, R.height()), Colour);
    Painter.fillRect(QRect(R.right(), R.top(), 1, R.height()), Colour);
}

// The border pixels of R in runs of DashPixels, dark and light in turn,
// counted from its top left corner along each side.
void DashedRing(QPainter& Painter, const QRect& R, const QColor& Dark, const QColor& Light) {
    for (int k = 0, x = R.left(); x <= R.right(); ++k, x += DashPixels) {
        const int run = std::min(DashPixels, R.right() + 1 - x);
        const QColor& colour = k % 2 == 0 ? Dark : Light;
        Painter.fillRect(QRect(x, R.top(), run, 1), colour);
        Painter.fillRect(QRect(x, R.bottom(), run, 1), colour);
    }
    for (int k = 0, y = R.top(); y <= R.bottom(); ++k, y += DashPixels) {
        const int run = std::min(DashPixels, R.bottom() + 1 - y);
        const QColor& colour = k % 2 == 0 ? Dark : Light;
        Painter.fillRect(QRect(R.left(), y, 1, run), colour);
        Painter.fillRect(QRect(R.right(), y, 1, run), colour);
    }
}

} // namespace

QRect Noticeable(const QRect& Cells) {
    constexpr int smallestSpan = 5;
    constexpr int shownSpan = 7;
    if (Cells.isEmpty())
        return {};
    QRect shown = Cells;
    if (Cells.width() < smallestSpan) {
        shown.setLeft(Cells.left() - (shownSpan - Cells.width()) / 2);
        shown.setWidth(shownSpan);
    }
    if (Cells.height() < smallestSpan) {
        shown.setTop(Cells.top() - (shownSpan - Cells.height()) / 2);
        shown.setHeight(shownSpan);
    }
    return shown;
}

QRegion CellMarks::Lines(ViewScale Scale, const QRect& Control) const {
    QRegion lines;
    for (const CellMark& mark : Shown)
        lines += LinesOf(Noticeable(ScaledView::ToView(mark.Cells, Scale))) & Control;
    return lines;
}

// The lines go over the picture in the painter's clip (the exposed region);
// a mark cut by the control keeps its lines where they are.
void CellMarks::Paint(QPainter& Painter, ViewScale Scale, const QRect& Control, const QColor& Dark,
                      const QColor& Light) const {
    for (const CellMark& mark : Shown) {
        const QRect shown = Noticeable(ScaledView::ToView(mark.Cells, Scale));
        if (shown.isEmpty() || !shown.intersects(Control))
            continue;
        if (!mark.On) {
            DashedRing(Painter, shown, Dark, Light);
            continue;
        }
        Ring(Painter, shown, Dark);
        if (shown.width() > 2 && shown.height() > 2)
            Ring(Painter, shown.adjusted(1, 1, -1, -1), Light);
    }
}
