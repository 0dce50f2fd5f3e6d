#pragma once

#include "widgets/BlockSums.h"
#include "widgets/ViewScale.h"

#include "graphics/TBitmap.h"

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
//
// Beside the view, the sums of the picture per block of 4 x 4 pixels and
// the picture at 1/4 are kept (BlockSums), worked out when a picture is
// shown: at 1/4 the view draws that picture, and at 1/8 and 1/16 the
// averages come from the sums, reading a sixteenth of the memory of the
// picture itself, so that the first paint after the zoom changed to one of
// those steps is quick. The other steps read the picture. While the view
// shows one of those three steps, each change it is told of brings the sums
// up to date at once; at the other steps the changes are gathered, and the
// first paint at one of the three works them out, so that a change of the
// whole picture at 100 % (a rectangle over it) costs no pass over the sums.
//
// The picture is the window's own, read with TBitmap's gathering readers
// (so not const), which complete rows of copied and shared segments in its
// buffer once, as the window's paint at 100 % does.
class ScaledView {
  public:
    static constexpr int Tile = 64;

    // Forgets every average: the scale changed.
    void Reset();
    // Forgets every average and works out the block sums of a picture now
    // shown.
    void NewPicture(TBitmap& Picture);
    // Forgets the averages and the sums: no picture is shown.
    void Clear();
    // The pixels of picture in pictureRect changed: their block sums and the
    // averages worked out before that show them are worked out again.
    void PictureChanged(TBitmap& Picture, const QRect& PictureRect, ViewScale Scale);
    // The screen rectangle that shows the picture pixels of pictureRect.
    static QRect ToView(const QRect& PictureRect, ViewScale Scale);
    // The part of whole (the picture as shown) to draw for rectangle r of a
    // region being repainted with painter: r itself, or on a screen of a
    // scale that is not whole r grown by a pixel on each side. There Qt
    // clears and clips a repainted rectangle to the screen pixels its edges
    // round to, while its raster engine draws an image scaled over the
    // screen pixels whose middles the image covers: a row of screen pixels
    // at the edge of r, in the clip, could be left showing the background
    // (at a scale of 1.25 a pixel of the window ends in the middle of a
    // screen pixel). The clip keeps the grown part outside the region as it
    // was.
    static QRect Drawn(const QPainter& Painter, const QRect& R, const QRect& Whole);
    // Paints the part of the scaled picture in region.
    void Paint(QPainter& Painter, TBitmap& Picture, ViewScale Scale, const QRegion& Region);

  private:
    void PaintEnlarged(QPainter& Painter, TBitmap& Picture, ViewScale Scale, const QRect& R) const;
    // Makes the averages of every square that r touches up to date.
    void UpdateAverages(TBitmap& Picture, ViewScale Scale, const QRect& R);
    // Works out the averages of the screen pixels of r.
    void Average(TBitmap& Picture, ViewScale Scale, const QRect& R);
    // Whether the averages at scale come from the block sums.
    static bool UsesSums(ViewScale Scale);
    void AverageFromSums(ViewScale Scale, const QRect& R);

    // Brings the block sums up to date with the pixels changed since.
    void RefreshSums(TBitmap& Picture);

    BlockSums Sums;
    // The bounding rectangle of the picture pixels changed since the block
    // sums were last worked out; empty when they are up to date.
    QRect StaleSums;

    QImage Averages;
    int TilesAcross = 0;
    // Per square, row by row: whether its averages are those of the picture.
    std::vector<bool> UpToDate;
};
