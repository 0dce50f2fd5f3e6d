#pragma once

#include "widgets/ViewScale.h"

#include <QColor>
#include <QRect>
#include <QRegion>

#include <utility>
#include <vector>

class QPainter;

// The screen rectangle Cells of cells, grown along each side that spans
// fewer than 5 screen pixels to 7 pixels centred on them, so that cells of
// any size are seen: how the cell outline and the marks are drawn. Empty
// when Cells is.
QRect Noticeable(const QRect& Cells);

// Rectangles of cells marked over the picture (what a search found), each on
// or off, drawn by the picture control over the picture and never into it.
// One that is on is drawn as the cell outline is: a dark line on the border
// pixels of the screen rectangle that shows its cells and a light one just
// inside. One that is off gets only the outer line, dashed: 4 pixels dark,
// 4 light, along each side. A mark that spans fewer than 5 screen pixels
// along a side is drawn 7 pixels wide there, centred on its cells.
struct CellMark {
    // Picture coordinates.
    QRect Cells;
    bool On = true;
    bool operator==(const CellMark&) const = default;
};

class CellMarks {
  public:
    const std::vector<CellMark>& Marks() const { return Shown; }
    void Set(std::vector<CellMark> Marks) { Shown = std::move(Marks); }
    // The control's pixels that the marks' lines cover at Scale, within
    // Control (the control's own rectangle).
    QRegion Lines(ViewScale Scale, const QRect& Control) const;
    // Draws the marks at Scale within Control.
    void Paint(QPainter& Painter, ViewScale Scale, const QRect& Control, const QColor& Dark, const QColor& Light) const;

  private:
    std::vector<CellMark> Shown;
};
