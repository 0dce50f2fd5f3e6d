#pragma once

#include "ViewScale.h"

#include <TBitmap.h>

#include <QImage>
#include <QRect>
#include <QRegion>

#include <vector>

class QPainter;

// Draws a picture at a scale other than 1 (see ViewScale), in screen
// coordinates of the whole scaled picture. Enlarged, each paint builds the
// screen pixels it draws. Reduced, the averages are kept in a scaled copy of
// the picture, worked out per square of Tile screen pixels the first time a
// paint shows one; a change of picture pixels works out again only the
// screen pixels that show them, in the squares worked out before.
class ScaledView {
  public:
    static constexpr int Tile = 64;

    // Forgets every average: the picture or the scale changed.
    void Reset();
    // The pixels of picture in pictureRect changed.
    void PictureChanged(const TBitmap& picture, const QRect& pictureRect, ViewScale scale);
    // The screen rectangle that shows the picture pixels of pictureRect.
    static QRect ToView(const QRect& pictureRect, ViewScale scale);
    // Paints the part of the scaled picture in region.
    void Paint(QPainter& painter, const TBitmap& picture, ViewScale scale, const QRegion& region);

  private:
    void PaintEnlarged(QPainter& painter, const TBitmap& picture, ViewScale scale, const QRect& r) const;
    // Makes the averages of every square that r touches up to date.
    void UpdateAverages(const TBitmap& picture, ViewScale scale, const QRect& r);
    // Works out the averages of the screen pixels of r.
    void Average(const TBitmap& picture, ViewScale scale, const QRect& r);

    QImage averages;
    int tilesAcross = 0;
    // Per square, row by row: whether its averages are those of the picture.
    std::vector<bool> upToDate;
};
