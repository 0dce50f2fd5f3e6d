#include "widgets/ScaledView.h"

#include "widgets/OpaquePixels.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The picture columns under an area of screen pixels, column x of the area
// showing those from Starts[x] up to Starts[x + 1] (one after another, the
// last cut at the picture's edge).
std::vector<int> BoxesOf(ViewScale Scale, const QRect& Area, int PictureWidth) {
    std::vector<int> starts(static_cast<std::size_t>(Area.width()) + 1);
    for (int x = 0; x <= Area.width(); ++x)
        starts[static_cast<std::size_t>(x)] = std::min(Scale.ToPicture(Area.left() + x), PictureWidth);
    return starts;
}

// The sums of the bytes of rows (at most 16, so each sum stays below 2^12),
// byte i of each taken from offset + i, for i up to count. The work goes in
// blocks of 16 bytes, which the compiler turns into vector instructions
// also where it vectorises only loops without a remainder.
void SumRows(const std::vector<const std::uint8_t*>& Rows, std::size_t Offset, std::size_t Count,
             std::uint16_t* __restrict Sums) {
    constexpr std::size_t blockBytes = 16;
    std::size_t i = 0;
    for (; i + blockBytes <= Count; i += blockBytes) {
        std::uint16_t block[blockBytes] = {};
        for (const std::uint8_t* row : Rows)
            for (std::size_t j = 0; j < blockBytes; ++j)
                block[j] = static_cast<std::uint16_t>(block[j] + row[Offset + i + j]);
        std::memcpy(Sums + i, block, sizeof block);
    }
    for (; i < Count; ++i) {
        unsigned sum = 0;
        for (const std::uint8_t* row : Rows)
            sum += row[Offset + i];
        Sums[i] = static_cast<std::uint16_t>(sum);
    }
}

// The rounded averages of each column's box of the sums, as screen pixels.
void PutAverages(const std::vector<std::uint16_t>& ColumnSums, const std::vector<int>& Starts, int Rows,
                 std::uint32_t* Out) {
    const int first = Starts.front();
    RoundedMean rounding;
    for (std::size_t x = 0; x + 1 < Starts.size(); ++x) {
        unsigned blue = 0, green = 0, red = 0;
        for (int p = Starts[x]; p < Starts[x + 1]; ++p) {
            const std::uint16_t* sum = &ColumnSums[std::size_t{4} * static_cast<std::size_t>(p - first)];
            blue += sum[0];
            green += sum[1];
            red += sum[2];
        }
        rounding.SetCount(static_cast<unsigned>(Starts[x + 1] - Starts[x]) * static_cast<unsigned>(Rows));
        Out[x] = rounding.Pixel(blue, green, red);
    }
}

// Adds up count sums of each of rows into out.
void AddSumRows(const std::vector<const std::uint16_t*>& Rows, std::size_t Count, std::uint16_t* __restrict Out) {
    std::fill(Out, Out + Count, std::uint16_t{0});
    for (const std::uint16_t* row : Rows)
        for (std::size_t i = 0; i < Count; ++i)
            Out[i] = static_cast<std::uint16_t>(Out[i] + row[i]);
}

} // namespace

void ScaledView::Reset() {
    Averages = QImage();
    UpToDate.clear();
}

void ScaledView::NewPicture(TBitmap& Picture) {
    Reset();
    Sums.Build(Picture);
    StaleSums = QRect();
}

void ScaledView::Clear() {
    Reset();
    Sums.Clear();
    StaleSums = QRect();
}

void ScaledView::RefreshSums(TBitmap& Picture) {
    if (StaleSums.isEmpty())
        return;
    Sums.Update(Picture, StaleSums);
    StaleSums = QRect();
}

QRect ScaledView::ToView(const QRect& PictureRect, ViewScale Scale) {
    if (PictureRect.isEmpty())
        return {};
    const int left = Scale.FirstView(PictureRect.left());
    const int top = Scale.FirstView(PictureRect.top());
    return {QPoint(left, top),
            QPoint(Scale.Extent(PictureRect.right() + 1) - 1, Scale.Extent(PictureRect.bottom() + 1) - 1)};
}

void ScaledView::PictureChanged(TBitmap& Picture, const QRect& PictureRect, ViewScale Scale) {
    if (PictureRect.isEmpty())
        return;
    if (Sums.Fits(Picture.Width(), Picture.Height())) {
        StaleSums = StaleSums.united(PictureRect);
        if (UsesSums(Scale))
            RefreshSums(Picture);
    }
    if (UpToDate.empty())
        return;
    const QRect view = ScaledView::ToView(PictureRect, Scale) & Averages.rect();
    if (view.isEmpty())
        return;
    for (int ty = view.top() / Tile; ty <= view.bottom() / Tile; ++ty)
        for (int tx = view.left() / Tile; tx <= view.right() / Tile; ++tx)
            if (UpToDate[static_cast<std::size_t>(ty) * TilesAcross + tx])
                Average(Picture, Scale, view & QRect(tx * Tile, ty * Tile, Tile, Tile));
}

QRect ScaledView::Drawn(const QPainter& Painter, const QRect& R, const QRect& Whole) {
    const QTransform device = Painter.deviceTransform();
    const bool whole = device.type() <= QTransform::TxTranslate ||
                       (device.type() == QTransform::TxScale && device.m11() == std::round(device.m11()) &&
                        device.m22() == std::round(device.m22()));
    return (whole ? R : R.adjusted(-1, -1, 1, 1)) & Whole;
}

void ScaledView::Paint(QPainter& Painter, TBitmap& Picture, ViewScale Scale, const QRegion& Region) {
    if (UsesSums(Scale) && Sums.Fits(Picture.Width(), Picture.Height()))
        RefreshSums(Picture);
    const QRect whole(0, 0, Scale.Extent(Picture.Width()), Scale.Extent(Picture.Height()));
    for (const QRect& r : Region) {
        const QRect exposed = Drawn(Painter, r, whole);
        if (exposed.isEmpty())
            continue;
        if (Scale.Enlarges()) {
            PaintEnlarged(Painter, Picture, Scale, exposed);
            continue;
        }
        if (Scale.Num == 1 && Scale.Den == BlockSums::Block && Sums.Fits(Picture.Width(), Picture.Height())) {
            Painter.drawImage(exposed.topLeft(), Sums.Averages(), exposed);
            continue;
        }
        if (Averages.size() != whole.size()) {
            Averages = QImage(whole.size(), QImage::Format_RGB32);
            TilesAcross = (whole.width() + Tile - 1) / Tile;
            UpToDate.assign(static_cast<std::size_t>(TilesAcross) * ((whole.height() + Tile - 1) / Tile), false);
        }
        UpdateAverages(Picture, Scale, exposed);
        Painter.drawImage(exposed.topLeft(), Averages, exposed);
    }
}

// Each screen row is one picture row repeated along the row by a table of
// columns, made opaque; rows that show the same picture row are copies of
// the first.
void ScaledView::PaintEnlarged(QPainter& Painter, TBitmap& Picture, ViewScale Scale, const QRect& R) const {
    QImage screen(R.size(), QImage::Format_RGB32);
    std::vector<int> columns(static_cast<std::size_t>(R.width()));
    for (int x = 0; x < R.width(); ++x)
        columns[static_cast<std::size_t>(x)] = Scale.ToPicture(R.left() + x);
    int shownRow = -1;
    for (int y = 0; y < R.height(); ++y) {
        const int row = Scale.ToPicture(R.top() + y);
        auto* out = reinterpret_cast<std::uint32_t*>(screen.scanLine(y));
        if (row == shownRow) {
            std::memcpy(out, screen.constScanLine(y - 1), static_cast<std::size_t>(R.width()) * 4);
            continue;
        }
        shownRow = row;
        const std::uint8_t* in = Picture.GatherRow(row);
        for (int x = 0; x < R.width(); ++x)
            CopyOpaque(out + x, in + std::size_t{4} * columns[static_cast<std::size_t>(x)], 1);
    }
    Painter.drawImage(R.topLeft(), screen);
}

// Squares side by side are worked out together, so that the picture is read
// in long runs of each row.
void ScaledView::UpdateAverages(TBitmap& Picture, ViewScale Scale, const QRect& R) {
    const auto stale = [this](int Tx, int Ty) { return !UpToDate[static_cast<std::size_t>(Ty) * TilesAcross + Tx]; };
    for (int ty = R.top() / Tile; ty <= R.bottom() / Tile; ++ty)
        for (int tx = R.left() / Tile; tx <= R.right() / Tile; ++tx) {
            if (!stale(tx, ty))
                continue;
            const int first = tx;
            while (tx + 1 <= R.right() / Tile && stale(tx + 1, ty))
                ++tx;
            for (int t = first; t <= tx; ++t)
                UpToDate[static_cast<std::size_t>(ty) * TilesAcross + t] = true;
            Average(Picture, Scale, QRect(first * Tile, ty * Tile, (tx + 1 - first) * Tile, Tile) & Averages.rect());
        }
}

// The picture rows of each screen row are added up byte by byte first,
// then each screen pixel averages its columns of those sums.
void ScaledView::Average(TBitmap& Picture, ViewScale Scale, const QRect& Area) {
    if (UsesSums(Scale) && Sums.Fits(Picture.Width(), Picture.Height())) {
        AverageFromSums(Scale, Area);
        return;
    }
    const std::vector<int> starts = BoxesOf(Scale, Area, Picture.Width());
    const std::size_t offset = std::size_t{4} * static_cast<std::size_t>(starts.front());
    std::vector<std::uint16_t> columnSums(std::size_t{4} * static_cast<std::size_t>(starts.back() - starts.front()));
    std::vector<const std::uint8_t*> rows;
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        const int top = Scale.ToPicture(y);
        const int bottom = std::min(Scale.ToPicture(y + 1), Picture.Height());
        rows.clear();
        for (int row = top; row < bottom; ++row)
            rows.push_back(Picture.GatherRow(row));
        SumRows(rows, offset, columnSums.size(), columnSums.data());
        PutAverages(columnSums, starts, bottom - top,
                    reinterpret_cast<std::uint32_t*>(Averages.scanLine(y)) + Area.left());
    }
}

bool ScaledView::UsesSums(ViewScale Scale) {
    return Scale.Num == 1 && Scale.Den % BlockSums::Block == 0 && Scale.Den <= 4 * BlockSums::Block;
}

// The same from the block sums: a screen pixel's box is Den / Block blocks
// along each side (cut at the picture's edge), whose sums are added up as
// the picture's bytes are above.
void ScaledView::AverageFromSums(ViewScale Scale, const QRect& Area) {
    const int group = Scale.Den / BlockSums::Block;
    const int bx0 = Area.left() * group;
    const int bx1 = std::min((Area.right() + 1) * group, Sums.Across());
    const std::size_t count = std::size_t{4} * static_cast<std::size_t>(bx1 - bx0);
    std::vector<std::uint16_t> columnSums(count);
    std::vector<const std::uint16_t*> rows;
    const int width = Sums.Width();
    RoundedMean rounding;
    for (int y = Area.top(); y <= Area.bottom(); ++y) {
        rows.clear();
        for (int by = y * group; by < std::min((y + 1) * group, Sums.Down()); ++by)
            rows.push_back(Sums.Row(by) + std::size_t{4} * static_cast<std::size_t>(bx0));
        AddSumRows(rows, count, columnSums.data());
        const unsigned height = static_cast<unsigned>(std::min((y + 1) * Scale.Den, Sums.Height()) - y * Scale.Den);
        auto* out = reinterpret_cast<std::uint32_t*>(Averages.scanLine(y));
        for (int x = Area.left(); x <= Area.right(); ++x) {
            unsigned blue = 0, green = 0, red = 0;
            const int last = std::min((x + 1) * group, bx1);
            for (int b = x * group; b < last; ++b) {
                const std::uint16_t* sum = &columnSums[std::size_t{4} * static_cast<std::size_t>(b - bx0)];
                blue += sum[0];
                green += sum[1];
                red += sum[2];
            }
            rounding.SetCount(static_cast<unsigned>(std::min((x + 1) * Scale.Den, width) - x * Scale.Den) * height);
            out[x] = rounding.Pixel(blue, green, red);
        }
    }
}
