#include "tests/gui/GuiFixture.h"

#include "widgets/ViewScale.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>

#include <fstream>
#include <sstream>

// The window on a screen of a scale other than 1 (CTest runs these with
// QT_SCALE_FACTOR of 1.25, 1.5 and 2): each of the window's pixels is a
// square of screen pixels, and at 1.25 or 1.5 not a whole number of them.
// The pointer moves from screen pixel to screen pixel, as an X server
// reports it, so that it lies between the window's pixels.
class ScaledScreenTest : public GuiTest {
  protected:
    TForm1& Shown() {
        // Brush 3 of 2-pixel cells, painted black: each dab and each move of
        // the outline repaints a small part of the view.
        std::ofstream(Path("quilto.ini")) << "[Option]\nBrush=3\nCell=2\nFill=2\n";
        const std::vector<Rgb> light(std::size_t{160} * 100, Rgb{200, 220, 240});
        F = &Start(WriteBmp("flat.bmp", 160, 100, light));
        F->resize(470, 320);
        F->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(F));
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        Ratio = F->devicePixelRatioF();
        F->Image1->installEventFilter(&Painted);
        F->ScrollBox1->viewport()->installEventFilter(&Painted);
        X11Screen = Rendered();
        return *F;
    }
    // The window's screen pixels as Qt composed them for the screen: the
    // offscreen platform's backing store holds them in an image of the
    // screen's format.
    QImage BackingStore() const {
        QPaintDevice* device = F->backingStore()->paintDevice();
        if (device->devType() != QInternal::Image)
            return {};
        return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32).copy();
    }
    // The window drawn whole into an image of premultiplied pixels at the
    // screen's scale, as an X11 backing store holds it (whose format Qt's
    // raster engine draws scaled images into another way).
    QImage Rendered() {
        QImage screen((QSizeF(F->size()) * Ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        screen.setDevicePixelRatio(Ratio);
        screen.fill(Qt::magenta);
        F->render(&screen);
        Painted.Regions.clear();
        return screen;
    }
    // Draws again into the X11 screen the parts of the window that were
    // repainted since, as its repaints draw them: the background beneath
    // and the widgets over it, within each region.
    void RedrawX11Screen() {
        const std::vector<QRegion> regions = std::move(Painted.Regions);
        for (const QRegion& region : regions)
            F->render(&X11Screen, region.boundingRect().topLeft(), region,
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // The pointer on screen pixel p of the window, with the buttons held.
    void Pointer(QEvent::Type Type, QPoint P, Qt::MouseButton Button = Qt::NoButton) {
        if (Type == QEvent::MouseButtonPress)
            Held |= Button;
        if (Type == QEvent::MouseButtonRelease)
            Held &= ~Button;
        const QPointF at = QPointF(P) / Ratio;
        Timestamp += 20;
        qt_handleMouseEvent(F->windowHandle(), at, F->mapToGlobal(at), Held, Button, Type, Qt::NoModifier, Timestamp);
    }
    // The screen pixel of the window at point p of the picture control.
    QPoint OnImage(QPointF P) const { return ((QPointF(F->Image1->mapTo(F, QPoint(0, 0))) + P) * Ratio).toPoint(); }
    // Where what the scroll box shows on each screen differs from what a
    // repaint of the whole window shows: "none", or the first screen pixel
    // and the count.
    std::string StaleAfter(const std::string& What) {
        QCoreApplication::processEvents();
        const QImage shown = BackingStore();
        RedrawX11Screen();
        const QImage redrawn = X11Screen;
        const std::string onX11 = Differences(redrawn, Rendered(), What + " (X11)");
        F->repaint();
        const std::string onOffscreen = Differences(shown, BackingStore(), What + " (offscreen)");
        X11Screen = Rendered();
        Painted.Regions.clear();
        return onOffscreen == "none" ? onX11 : onOffscreen;
    }
    std::string Differences(const QImage& Shown, const QImage& Whole, const std::string& What) const {
        const QImage shown = Shown.convertToFormat(QImage::Format_RGB32);
        const QImage whole = Whole.convertToFormat(QImage::Format_RGB32);
        if (shown.isNull() || shown.size() != whole.size())
            return "no screen image";
        QWidget* viewport = F->ScrollBox1->viewport();
        const QRectF area(QRectF(viewport->mapTo(F, QPoint(0, 0)), viewport->size()));
        const QRect screen(QPoint(qCeil(area.left() * Ratio - 0.5), qCeil(area.top() * Ratio - 0.5)),
                           QPoint(qCeil(area.right() * Ratio - 0.5) - 1, qCeil(area.bottom() * Ratio - 0.5) - 1));
        int count = 0;
        QPoint first;
        for (int y = screen.top(); y <= screen.bottom(); ++y)
            for (int x = screen.left(); x <= screen.right(); ++x)
                if (shown.pixel(x, y) != whole.pixel(x, y) && count++ == 0)
                    first = QPoint(x, y);
        if (count == 0)
            return "none";
        std::ostringstream text;
        text << count << " screen pixels, the first at " << first.x() << ", " << first.y() << " (" << std::hex
             << (shown.pixel(first) & 0xFFFFFF) << " for " << (whole.pixel(first) & 0xFFFFFF) << "), " << What;
        return text.str();
    }

    // Every region the window's widgets were asked to paint, in the window's
    // coordinates.
    struct PaintRecorder : QObject {
        bool eventFilter(QObject* Watched, QEvent* Event) override {
            if (Event->type() == QEvent::Paint) {
                auto* widget = static_cast<QWidget*>(Watched);
                Regions.push_back(static_cast<QPaintEvent*>(Event)->region().translated(
                    widget->mapTo(widget->window(), QPoint(0, 0))));
            }
            return false;
        }
        std::vector<QRegion> Regions;
    };

    TForm1* F = nullptr;
    qreal Ratio = 1;
    PaintRecorder Painted;
    QImage X11Screen;
    Qt::MouseButtons Held;
    int Timestamp = 1000000;
};

// What each repaint of a move, a dab and the pointer's leaving puts on the
// screen is what a repaint of the whole window shows there: no strip of the
// grey beneath the picture, of an old outline or of old cells stays behind,
// at every zoom step, with the outline and the cells at each place between
// the screen's pixels that the points below reach.
TEST_F(ScaledScreenTest, EachRepaintLeavesTheScreenAsAWholeRepaintShowsIt) {
    TForm1& f = Shown();
    ASSERT_FALSE(BackingStore().isNull()) << "the platform gives no image of the screen";
    for (std::size_t step = 0; step < ZoomSteps.size(); ++step) {
        SCOPED_TRACE(testing::Message() << ZoomSteps[step].Num << "/" << ZoomSteps[step].Den << " at scale " << Ratio);
        f.SpeedButton4->click();
        f.Image1->SetZoomStep(static_cast<int>(step));
        f.ScrollBox1->horizontalScrollBar()->setValue(0);
        f.ScrollBox1->verticalScrollBar()->setValue(0);
        for (int k = 0; k < 6; ++k) {
            // Points a few screen pixels apart, each on its own part of a
            // window pixel, so that the outline's edges fall on each part
            // of a screen pixel.
            const QSize shown = f.Image1->ShownSize();
            const QPoint at =
                OnImage({std::min(70 + k * 2.3, shown.width() * 0.6), std::min(60 + k * 1.7, shown.height() * 0.6)});
            Pointer(QEvent::MouseMove, at);
            ASSERT_FALSE(f.Image1->CellOutlineForTests().isEmpty());
            EXPECT_EQ(StaleAfter("with the outline shown"), "none") << "point " << k;
            Pointer(QEvent::MouseButtonPress, at - QPoint(1, 0), Qt::LeftButton);
            Pointer(QEvent::MouseMove, at);
            Pointer(QEvent::MouseButtonRelease, at, Qt::LeftButton);
            EXPECT_EQ(StaleAfter("after a dab"), "none") << "point " << k;
            Pointer(QEvent::MouseMove, at - QPoint(1, 1));
            Pointer(QEvent::MouseMove, QPoint(4, 4));
            EXPECT_EQ(StaleAfter("with the pointer gone"), "none") << "point " << k;
        }
    }
}
