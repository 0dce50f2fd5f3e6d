#include "mainwindow/Unit1.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// "25 %", "6.25 %", "150 %".
QString StepText(ViewScale Scale) {
    const double percent = 100.0 * Scale.Num / Scale.Den;
    return (percent >= 100 ? QString::number(static_cast<int>(percent)) : QString::number(percent, 'g', 3)) + " %";
}

} // namespace

void TForm1::ZoomIn() {
    Zoom(Image1->ZoomStep() + 1);
}

void TForm1::ZoomOut() {
    Zoom(Image1->ZoomStep() - 1);
}

void TForm1::ZoomActualSize() {
    Zoom(ActualSizeStep);
}

// The view without scroll bars is the scroll box's client area less its
// border; a picture that fits it needs none.
void TForm1::ZoomToFit() {
    if (!Image1->HasPicture() || Image1->Bitmap().Empty())
        return;
    const QSize view = ScrollBox1->maximumViewportSize();
    Zoom(FittingStep(Image1->Bitmap().Width(), Image1->Bitmap().Height(), view.width(), view.height()));
}

QSize TForm1::ShownPictureSize() const {
    const ViewScale scale = Image1->Scale();
    return {scale.Extent(Doc.SourceBitmap().Width()), scale.Extent(Doc.SourceBitmap().Height())};
}

// 1. The fixed point: the pointer's place in the view when it is over the
//    picture, the view's centre otherwise, and the picture point there (the
//    middle of the screen pixel, in picture pixels).
// 2. The new step, and the window fitted to the picture as shown when the
//    fit option is on.
// 3. The scroll bars put that picture point back at the fixed point.
void TForm1::Zoom(int Step) {
    Step = std::clamp(Step, 0, static_cast<int>(ZoomSteps.size()) - 1);
    QWidget* view = ScrollBox1->viewport();
    const std::optional<QPoint> pointer = Image1->Pointer();
    const QPoint fixed = pointer ? Image1->mapTo(view, *pointer) : view->rect().center();
    const QPoint onImage = Image1->mapFrom(view, fixed);
    const ViewScale before = Image1->Scale();
    const double pictureX = (onImage.x() + 0.5) * before.Den / before.Num;
    const double pictureY = (onImage.y() + 0.5) * before.Den / before.Num;

    Image1->SetZoomStep(Step);
    const ViewScale after = Image1->Scale();
    if (Image1->HasPicture() && !Image1->Bitmap().Empty() && CheckBox1->isChecked()) {
        const QSize shown = ShownPictureSize();
        FitWindow(shown.width(), shown.height());
    }

    ScrollBox1->horizontalScrollBar()->setValue(static_cast<int>(std::floor(pictureX * after.Num / after.Den)) -
                                                fixed.x());
    ScrollBox1->verticalScrollBar()->setValue(static_cast<int>(std::floor(pictureY * after.Num / after.Den)) -
                                              fixed.y());
    ScrollBox1->ShowNote(StepText(after));
}
