#include "widgets/ScaledView.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// The picture columns under an area of screen pixels, column x of the area
// showing those from Starts[x] up to Starts[x + 1] (one after another, the
// last cut at the picture's edge).
std::vector<int> BoxesOf(ViewScale scale, const QRect& area, int pictureWidth) {
    std::vector<int> starts(static_cast<std::size_t>(area.width()) + 1);
    for (int x = 0; x <= area.width(); ++x)
        starts[static_cast<std::size_t>(x)] = std::min(scale.ToPicture(area.left() + x), pictureWidth);
    return starts;
}

// The sums of the bytes of rows (at most 16, so each sum stays below 2^12),
// byte i of each taken from offset + i, for i up to count. The work goes in
// blocks of 16 bytes, which the compiler turns into vector instructions
// also where it vectorises only loops without a remainder.
void SumRows(const std::vector<const std::uint8_t*>& rows, std::size_t offset, std::size_t count,
             std::uint16_t* __restrict sums) {
    constexpr std::size_t Block = 16;
    std::size_t i = 0;
    for (; i + Block <= count; i += Block) {
        std::uint16_t block[Block] = {};
        for (const std::uint8_t* row : rows)
            for (std::size_t j = 0; j < Block; ++j)
                block[j] = static_cast<std::uint16_t>(block[j] + row[offset + i + j]);
        std::memcpy(sums + i, block, sizeof block);
    }
    for (; i < count; ++i) {
        unsigned sum = 0;
        for (const std::uint8_t* row : rows)
            sum += row[offset + i];
        sums[i] = static_cast<std::uint16_t>(sum);
    }
}

// The rounded averages of each column's box of the sums, as screen pixels.
void PutAverages(const std::vector<std::uint16_t>& columnSums, const std::vector<int>& starts, int rows,
                 std::uint32_t* out) {
    const int first = starts.front();
    RoundedMean rounding;
    for (std::size_t x = 0; x + 1 < starts.size(); ++x) {
        unsigned blue = 0, green = 0, red = 0;
        for (int p = starts[x]; p < starts[x + 1]; ++p) {
            const std::uint16_t* sum = &columnSums[std::size_t{4} * static_cast<std::size_t>(p - first)];
            blue += sum[0];
            green += sum[1];
            red += sum[2];
        }
        rounding.SetCount(static_cast<unsigned>(starts[x + 1] - starts[x]) * static_cast<unsigned>(rows));
        out[x] = rounding.Pixel(blue, green, red);
    }
}

// Adds up count sums of each of rows into out.
void AddSumRows(const std::vector<const std::uint16_t*>& rows, std::size_t count, std::uint16_t* __restrict out) {
    std::fill(out, out + count, std::uint16_t{0});
    for (const std::uint16_t* row : rows)
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint16_t>(out[i] + row[i]);
}

} // namespace

void ScaledView::Reset() {
    averages = QImage();
    upToDate.clear();
}

void ScaledView::NewPicture(TBitmap& picture) {
    Reset();
    sums.Build(picture);
}

void ScaledView::Clear() {
    Reset();
    sums.Clear();
}

QRect ScaledView::ToView(const QRect& pictureRect, ViewScale scale) {
    if (pictureRect.isEmpty())
        return {};
    const int left = scale.FirstView(pictureRect.left());
    const int top = scale.FirstView(pictureRect.top());
    return {QPoint(left, top),
            QPoint(scale.Extent(pictureRect.right() + 1) - 1, scale.Extent(pictureRect.bottom() + 1) - 1)};
}

void ScaledView::PictureChanged(TBitmap& picture, const QRect& pictureRect, ViewScale scale) {
    if (pictureRect.isEmpty())
        return;
    if (sums.Fits(picture.Width(), picture.Height()))
        sums.Update(picture, pictureRect);
    if (upToDate.empty())
        return;
    const QRect view = ScaledView::ToView(pictureRect, scale) & averages.rect();
    if (view.isEmpty())
        return;
    for (int ty = view.top() / Tile; ty <= view.bottom() / Tile; ++ty)
        for (int tx = view.left() / Tile; tx <= view.right() / Tile; ++tx)
            if (upToDate[static_cast<std::size_t>(ty) * tilesAcross + tx])
                Average(picture, scale, view & QRect(tx * Tile, ty * Tile, Tile, Tile));
}

void ScaledView::Paint(QPainter& painter, TBitmap& picture, ViewScale scale, const QRegion& region) {
    const QRect whole(0, 0, scale.Extent(picture.Width()), scale.Extent(picture.Height()));
    for (const QRect& r : region) {
        const QRect exposed = r & whole;
        if (exposed.isEmpty())
            continue;
        if (scale.Enlarges()) {
            PaintEnlarged(painter, picture, scale, exposed);
            continue;
        }
        if (scale.Num == 1 && scale.Den == BlockSums::Block && sums.Fits(picture.Width(), picture.Height())) {
            painter.drawImage(exposed.topLeft(), sums.Averages(), exposed);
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
void ScaledView::PaintEnlarged(QPainter& painter, TBitmap& picture, ViewScale scale, const QRect& r) const {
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
        const std::uint8_t* in = picture.GatherRow(row);
        for (int x = 0; x < r.width(); ++x)
            std::memcpy(out + x, in + std::size_t{4} * columns[static_cast<std::size_t>(x)], 4);
    }
    painter.drawImage(r.topLeft(), screen);
}

// Squares side by side are worked out together, so that the picture is read
// in long runs of each row.
void ScaledView::UpdateAverages(TBitmap& picture, ViewScale scale, const QRect& r) {
    const auto stale = [this](int tx, int ty) { return !upToDate[static_cast<std::size_t>(ty) * tilesAcross + tx]; };
    for (int ty = r.top() / Tile; ty <= r.bottom() / Tile; ++ty)
        for (int tx = r.left() / Tile; tx <= r.right() / Tile; ++tx) {
            if (!stale(tx, ty))
                continue;
            const int first = tx;
            while (tx + 1 <= r.right() / Tile && stale(tx + 1, ty))
                ++tx;
            for (int t = first; t <= tx; ++t)
                upToDate[static_cast<std::size_t>(ty) * tilesAcross + t] = true;
            Average(picture, scale, QRect(first * Tile, ty * Tile, (tx + 1 - first) * Tile, Tile) & averages.rect());
        }
}

// The picture rows of each screen row are added up byte by byte first,
// then each screen pixel averages its columns of those sums.
void ScaledView::Average(TBitmap& picture, ViewScale scale, const QRect& area) {
    if (UsesSums(scale) && sums.Fits(picture.Width(), picture.Height())) {
        AverageFromSums(scale, area);
        return;
    }
    const std::vector<int> starts = BoxesOf(scale, area, picture.Width());
    const std::size_t offset = std::size_t{4} * static_cast<std::size_t>(starts.front());
    std::vector<std::uint16_t> columnSums(std::size_t{4} * static_cast<std::size_t>(starts.back() - starts.front()));
    std::vector<const std::uint8_t*> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int top = scale.ToPicture(y);
        const int bottom = std::min(scale.ToPicture(y + 1), picture.Height());
        rows.clear();
        for (int row = top; row < bottom; ++row)
            rows.push_back(picture.GatherRow(row));
        SumRows(rows, offset, columnSums.size(), columnSums.data());
        PutAverages(columnSums, starts, bottom - top,
                    reinterpret_cast<std::uint32_t*>(averages.scanLine(y)) + area.left());
    }
}

bool ScaledView::UsesSums(ViewScale scale) {
    return scale.Num == 1 && scale.Den % BlockSums::Block == 0 && scale.Den <= 4 * BlockSums::Block;
}

// The same from the block sums: a screen pixel's box is Den / Block blocks
// along each side (cut at the picture's edge), whose sums are added up as
// the picture's bytes are above.
void ScaledView::AverageFromSums(ViewScale scale, const QRect& area) {
    const int group = scale.Den / BlockSums::Block;
    const int bx0 = area.left() * group;
    const int bx1 = std::min((area.right() + 1) * group, sums.Across());
    const std::size_t count = std::size_t{4} * static_cast<std::size_t>(bx1 - bx0);
    std::vector<std::uint16_t> columnSums(count);
    std::vector<const std::uint16_t*> rows;
    const int width = sums.Width();
    RoundedMean rounding;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        rows.clear();
        for (int by = y * group; by < std::min((y + 1) * group, sums.Down()); ++by)
            rows.push_back(sums.Row(by) + std::size_t{4} * static_cast<std::size_t>(bx0));
        AddSumRows(rows, count, columnSums.data());
        const unsigned height = static_cast<unsigned>(std::min((y + 1) * scale.Den, sums.Height()) - y * scale.Den);
        auto* out = reinterpret_cast<std::uint32_t*>(averages.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            unsigned blue = 0, green = 0, red = 0;
            const int last = std::min((x + 1) * group, bx1);
            for (int b = x * group; b < last; ++b) {
                const std::uint16_t* sum = &columnSums[std::size_t{4} * static_cast<std::size_t>(b - bx0)];
                blue += sum[0];
                green += sum[1];
                red += sum[2];
            }
            rounding.SetCount(static_cast<unsigned>(std::min((x + 1) * scale.Den, width) - x * scale.Den) * height);
            out[x] = rounding.Pixel(blue, green, red);
        }
    }
}
