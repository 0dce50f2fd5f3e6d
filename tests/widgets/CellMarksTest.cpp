#include "widgets/CellMarks.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QRgb Grey = qRgb(128, 128, 128);
const QRgb Dark = qRgb(0, 0, 0);
const QRgb Light = qRgb(255, 255, 255);

// The marks drawn at Scale over a grey control of 120 x 80.
QImage Drawn(const CellMarks& Marks, ViewScale Scale) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Grey);
    QPainter painter(&image);
    Marks.Paint(painter, Scale, image.rect(), QColor(Dark), QColor(Light));
    return image;
}

} // namespace

// On: the dark border and the light ring inside it; off: the border alone,
// 4 pixels dark and 4 light from each corner on, the columns' runs counted
// down from the top. Nothing else is drawn, and nothing outside Lines.
TEST(CellMarks, OnesThatAreOnHaveTwoLinesAndOnesThatAreOffADashedOne) {
    CellMarks marks;
    marks.Set({{QRect(8, 8, 24, 16), true}, {QRect(48, 32, 40, 24), false}});
    const QImage image = Drawn(marks, ViewScale{});
    const QRegion lines = marks.Lines(ViewScale{}, image.rect());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb want = Grey;
            const int onRing = std::min({x - 8, y - 8, 31 - x, 23 - y});
            if (onRing == 0)
                want = Dark;
            else if (onRing == 1)
                want = Light;
            const bool offBorder =
                x >= 48 && x <= 87 && y >= 32 && y <= 55 && (x == 48 || x == 87 || y == 32 || y == 55);
            if (offBorder)
                want = ((x == 48 || x == 87) ? (y - 32) / 4 : (x - 48) / 4) % 2 == 0 ? Dark : Light;
            ASSERT_EQ(image.pixel(x, y), want) << x << ", " << y;
            if (want != Grey) {
                ASSERT_TRUE(lines.contains(QPoint(x, y))) << x << ", " << y;
            }
        }
}

// At 2/1 the lines lie on the border of the cells as shown; at 1/16 a
// mark of 16 x 32 picture pixels would be 1 x 2 screen pixels: it is drawn
// 7 x 7, centred on them.
TEST(CellMarks, EveryZoomShowsTheMarksOnTheirCells) {
    CellMarks marks;
    marks.Set({{QRect(8, 8, 16, 8), true}});
    const QImage enlarged = Drawn(marks, ViewScale{2, 1});
    EXPECT_EQ(enlarged.pixel(16, 16), Dark);
    EXPECT_EQ(enlarged.pixel(47, 31), Dark);
    EXPECT_EQ(enlarged.pixel(17, 17), Light);
    EXPECT_EQ(enlarged.pixel(18, 18), Grey);
    EXPECT_EQ(enlarged.pixel(48, 32), Grey);
    EXPECT_EQ(marks.Lines(ViewScale{2, 1}, enlarged.rect()).boundingRect(), QRect(16, 16, 32, 16));

    marks.Set({{QRect(320, 320, 16, 32), true}});
    const QImage reduced = Drawn(marks, ViewScale{1, 16});
    EXPECT_EQ(marks.Lines(ViewScale{1, 16}, reduced.rect()).boundingRect(), QRect(17, 18, 7, 7));
    EXPECT_EQ(reduced.pixel(17, 18), Dark);
    EXPECT_EQ(reduced.pixel(23, 24), Dark);
    EXPECT_EQ(reduced.pixel(18, 19), Light);
    EXPECT_EQ(reduced.pixel(20, 21), Grey);
}
