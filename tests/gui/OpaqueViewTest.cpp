#include "tests/gui/GuiFixture.h"

#include "widgets/ViewScale.h"

#include <QImage>

#include <algorithm>
#include <string>

// The picture reaches Qt opaque: a Wayland backing store keeps the fourth
// byte of what the window draws as alpha, where an X11 one drops it. The
// window is rendered into an image with an alpha channel, as a Wayland
// backing store holds it, and every pixel over the picture must be opaque,
// while the working picture keeps its fourth bytes.
class OpaqueViewTest : public GuiTest {
  protected:
    TForm1& Shown() {
        TForm1& f = Start(WriteBmp("photo.bmp", 90, 70, VariedPixels(90, 70)));
        f.resize(700, 500);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        return f;
    }
    // The first pixel over the picture, as the window renders it into an
    // image with alpha, whose fourth byte is not 0xFF, in Image1's
    // coordinates; "none" when there is none.
    static std::string FirstSeeThrough(TForm1& F) {
        QImage window(F.size(), QImage::Format_ARGB32);
        window.fill(Qt::transparent);
        F.render(&window);
        QWidget* viewport = F.ScrollBox1->viewport();
        const QRect picture = QRect(F.Image1->mapTo(&F, QPoint(0, 0)), F.Image1->ShownSize()) &
                              QRect(viewport->mapTo(&F, QPoint(0, 0)), viewport->size());
        for (int y = picture.top(); y <= picture.bottom(); ++y)
            for (int x = picture.left(); x <= picture.right(); ++x)
                if (qAlpha(window.pixel(x, y)) != 0xFF) {
                    const QPoint at = F.Image1->mapFrom(&F, QPoint(x, y));
                    return std::to_string(at.x()) + ", " + std::to_string(at.y());
                }
        return "none";
    }
};

TEST_F(OpaqueViewTest, ThePictureIsOpaqueAtEveryZoomWithAndWithoutTheOutline) {
    TForm1& f = Shown();
    const std::uint8_t fourth = f.Image1->Bitmap().PixelAddressForTests(5, 5)[3];
    for (std::size_t step = 0; step < ZoomSteps.size(); ++step) {
        SCOPED_TRACE(testing::Message() << ZoomSteps[step].Num << "/" << ZoomSteps[step].Den);
        f.Image1->SetZoomStep(static_cast<int>(step));
        QTest::mouseMove(f.windowHandle(), QPoint(2, 2));
        EXPECT_EQ(FirstSeeThrough(f), "none") << "without the outline";
        const QSize shown = f.Image1->ShownSize();
        const QPoint middle(std::min(shown.width() / 2, 200), std::min(shown.height() / 2, 150));
        QTest::mouseMove(f.windowHandle(), f.Image1->mapTo(&f, middle));
        ASSERT_FALSE(f.Image1->CellOutlineForTests().isEmpty());
        EXPECT_EQ(FirstSeeThrough(f), "none") << "with the outline";
    }
    EXPECT_EQ(f.Image1->Bitmap().PixelAddressForTests(5, 5)[3], fourth) << "the working picture changed";
}

// A stroke repaints what it painted at once: that too is opaque.
TEST_F(OpaqueViewTest, WhatAStrokeRepaintsIsOpaque) {
    TForm1& f = Shown();
    QWindow* w = f.windowHandle();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, f.Image1->mapTo(&f, QPoint(30, 30)));
    QTest::mouseMove(w, f.Image1->mapTo(&f, QPoint(40, 30)));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, f.Image1->mapTo(&f, QPoint(40, 30)));
    ASSERT_EQ(f.Image1->Bitmap().PixelAddressForTests(40, 30)[3], 0) << "a dab writes a fourth byte of 0";
    EXPECT_EQ(FirstSeeThrough(f), "none");
}
