#include "ScaledView.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The picture columns [left, right) under a square of screen pixels: for
// each, the square's column that shows it, and for each of those, how many
// picture columns it shows.
struct ColumnBoxes {
    int left = 0;
    int right = 0;
    std::vector<int> columnOf;
    std::vector<unsigned> widths;
};

ColumnBoxes BoxesOf(ViewScale scale, const QRect& square, int pictureWidth) {
    ColumnBoxes boxes;
    boxes.left = scale.ToPicture(square.left());
    boxes.right = std::min(scale.ToPicture(square.right() + 1), pictureWidth);
    boxes.columnOf.resize(static_cast<std::size_t>(boxes.right - boxes.left));
    boxes.widths.assign(static_cast<std::size_t>(square.width()), 0);
    for (int x = boxes.left; x < boxes.right; ++x) {
        const int column = std::min(scale.FirstView(x), square.right()) - square.left();
        boxes.columnOf[static_cast<std::size_t>(x - boxes.left)] = column;
        ++boxes.widths[static_cast<std::size_t>(column)];
    }
    return boxes;
}

// Adds one picture row's pixels under the square to the sums of their
// columns (blue, green, red).
void AddRow(const std::uint8_t* row, const ColumnBoxes& boxes, std::vector<unsigned>& sums) {
    const std::uint8_t* in = row + std::size_t{4} * boxes.left;
    for (const int column : boxes.columnOf) {
        unsigned* sum = &sums[3 * static_cast<std::size_t>(column)];
        sum[0] += in[0];
        sum[1] += in[1];
        sum[2] += in[2];
        in += 4;
    }
}

} // namespace

void ScaledView::Reset() {
    averages = QImage();
    upToDate.clear();
}

QRect ScaledView::ToView(const QRect& pictureRect, ViewScale scale) {
    if (pictureRect.isEmpty())
        return {};
    const int left = scale.FirstView(pictureRect.left());
    const int top = scale.FirstView(pictureRect.top());
    return {QPoint(left, top),
            QPoint(scale.Extent(pictureRect.right() + 1) - 1, scale.Extent(pictureRect.bottom() + 1) - 1)};
}

void ScaledView::PictureChanged(const QRect& pictureRect, ViewScale scale) {
    if (upToDate.empty() || pictureRect.isEmpty())
        return;
    const QRect view = ToView(pictureRect, scale) & averages.rect();
    if (view.isEmpty())
        return;
    for (int ty = view.top() / Tile; ty <= view.bottom() / Tile; ++ty)
        for (int tx = view.left() / Tile; tx <= view.right() / Tile; ++tx)
            upToDate[static_cast<std::size_t>(ty) * tilesAcross + tx] = false;
}

void ScaledView::Paint(QPainter& painter, const TBitmap& picture, ViewScale scale, const QRegion& region) {
    const QRect whole(0, 0, scale.Extent(picture.Width()), scale.Extent(picture.Height()));
    for (const QRect& r : region) {
        const QRect exposed = r & whole;
        if (exposed.isEmpty())
            continue;
        if (scale.Enlarges()) {
            PaintEnlarged(painter, picture, scale, exposed);
            continue;
        }
        if (averages.size() != whole.size()) {
            averages = QImage(whole.size(), QImage::Format_RGB32);
            tilesAcross = (whole.width() + Tile - 1) / Tile;
            upToDate.assign(static_cast<std::size_t>(tilesAcross) * ((whole.height() + Tile - 1) / Tile), false);
        }
        UpdateAverages(picture, scale, exposed);
        painter.drawImage(exposed.topLeft(), averages, exposed);
    }
}

// Each screen row is one picture row repeated along the row by a table of
// columns; rows that show the same picture row are copies of the first.
void ScaledView::PaintEnlarged(QPainter& painter, const TBitmap& picture, ViewScale scale, const QRect& r) const {
    QImage screen(r.size(), QImage::Format_RGB32);
    std::vector<int> columns(static_cast<std::size_t>(r.width()));
    for (int x = 0; x < r.width(); ++x)
        columns[static_cast<std::size_t>(x)] = scale.ToPicture(r.left() + x);
    int shownRow = -1;
    for (int y = 0; y < r.height(); ++y) {
        const int row = scale.ToPicture(r.top() + y);
        auto* out = reinterpret_cast<std::uint32_t*>(screen.scanLine(y));
        if (row == shownRow) {
            std::memcpy(out, screen.constScanLine(y - 1), static_cast<std::size_t>(r.width()) * 4);
            continue;
        }
        shownRow = row;
        const std::uint8_t* in = picture.ConstScanLine(row);
        for (int x = 0; x < r.width(); ++x)
            std::memcpy(out + x, in + std::size_t{4} * columns[static_cast<std::size_t>(x)], 4);
    }
    painter.drawImage(r.topLeft(), screen);
}

void ScaledView::UpdateAverages(const TBitmap& picture, ViewScale scale, const QRect& r) {
    for (int ty = r.top() / Tile; ty <= r.bottom() / Tile; ++ty)
        for (int tx = r.left() / Tile; tx <= r.right() / Tile; ++tx) {
            const std::size_t i = static_cast<std::size_t>(ty) * tilesAcross + tx;
            if (upToDate[i])
                continue;
            Average(picture, scale, QRect(tx * Tile, ty * Tile, Tile, Tile) & averages.rect());
            upToDate[i] = true;
        }
}

// The sums of one screen row are gathered over the picture rows it shows,
// each picture pixel added to the sum of the screen column that shows it.
void ScaledView::Average(const TBitmap& picture, ViewScale scale, const QRect& square) {
    const ColumnBoxes boxes = BoxesOf(scale, square, picture.Width());
    std::vector<unsigned> sums(static_cast<std::size_t>(square.width()) * 3);
    for (int y = square.top(); y <= square.bottom(); ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int top = scale.ToPicture(y);
        const int bottom = std::min(scale.ToPicture(y + 1), picture.Height());
        for (int row = top; row < bottom; ++row)
            AddRow(picture.ConstScanLine(row), boxes, sums);
        auto* out = reinterpret_cast<std::uint32_t*>(averages.scanLine(y)) + square.left();
        for (int x = 0; x < square.width(); ++x) {
            const unsigned count = boxes.widths[static_cast<std::size_t>(x)] * static_cast<unsigned>(bottom - top);
            const unsigned* sum = &sums[3 * static_cast<std::size_t>(x)];
            auto mean = [count](unsigned s) { return count == 0 ? 0u : (s + count / 2) / count; };
            out[x] = mean(sum[2]) << 16 | mean(sum[1]) << 8 | mean(sum[0]);
        }
    }
}
