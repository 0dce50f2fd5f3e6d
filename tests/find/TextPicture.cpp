/*
 * Draws text with Qt into an in-memory image and reports which pixels each drawing changed. The
 * constructor sets up the application and a plain background; each write then compares the image
 * before and after painting, so its box covers only that text, even when earlier text is present.
 * The finished image is copied out row by row.
 */
#include "tests/find/TextPicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <memory>

namespace {

// The painter needs an application for its fonts; a test program that has
// none gets one, offscreen, for its whole run.
void EnsureApplication() {
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "find_tests";
    static char* argv[] = {name, nullptr};
    // Qt reads this when the application is constructed, so it must be set first; a platform
    // already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}

QFont FontOf(const char* Family, int PixelSize) {
    QFont font(QString::fromUtf8(Family));
    font.setPixelSize(PixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Right and bottom are exclusive: one changed pixel at (5, 7) gives {5, 7, 6, 8}. The box starts
// inside out, so the first change sets all four sides.
TRect ChangedBox(const QImage& Before, const QImage& After) {
    TRect box{After.width(), After.height(), 0, 0};
    for (int y = 0; y < After.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(Before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(After.constScanLine(y));
        for (int x = 0; x < After.width(); ++x) {
            if (a[x] != b[x]) {
                box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                       std::max(box.Bottom, y + 1)};
            }
        }
    }
    return box.IsEmpty() ? TRect{} : box;
}

} // namespace

TextPicture::TextPicture(int Width, int Height, bool Dark) : DarkTheme(Dark) {
    EnsureApplication();
    Image = QImage(Width, Height, QImage::Format_RGB32);
    Image.fill(Dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
}

TextPicture::Written TextPicture::Write(int X, int Y, const std::string& Text, int PixelSize, const char* Family) {
    const QImage before = Image.copy();
    const QFont font = FontOf(Family, PixelSize);
    const QString text = QString::fromUtf8(Text.c_str());
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&Image);
        painter.setFont(font);
        painter.setPen(DarkTheme ? QColor(212, 212, 212) : QColor(20, 20, 20));
        painter.drawText(X, Y, text);
    }
    return {ChangedBox(before, Image), X + QFontMetrics(font).horizontalAdvance(text)};
}

TBitmap TextPicture::Bitmap() const {
    TBitmap bitmap(Image.width(), Image.height());
    for (int y = 0; y < Image.height(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        // Format_RGB32 holds 0xFF in each fourth byte, hence the clearing after the copy.
        std::memcpy(row, Image.constScanLine(y), bitmap.RowBytes());
        for (int x = 0; x < Image.width(); ++x)
            row[4 * x + 3] = 0;
    }
    return bitmap;
}

bool Contains(const TRect& Outer, const TRect& Inner) {
    return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
           Outer.Bottom >= Inner.Bottom;
}

// Strict comparisons: boxes that merely touch, one ending at x 10 where the other begins, do not
// overlap.
bool Overlap(const TRect& A, const TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}
