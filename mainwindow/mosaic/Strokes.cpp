#include "mainwindow/Unit1.h"

namespace {

QRect ToQRect(const TRect& r) {
    return r.IsEmpty() ? QRect() : QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

} // namespace

// One dab of the brush at (X, Y), shown at once with the cell outline. The
// history first saves what the dab is about to write.
void TForm1::PaintMosaic(int X, int Y, int Brush, int Cell) {
    TBitmap& picture = Image1->Bitmap();
    const QSize size = Image1->ClientSize();
    TRect client{0, 0, size.width(), size.height()};
    History.BeforeDab(picture, DabArea(picture.Width(), picture.Height(), client, X, Y, Brush, Cell), Cell);
    TRect written = PaintMosaicCells(picture, client, X, Y, Brush, Cell, MosaicFill{Fill, SourceBitmap.get(), FillKey});
    Image1->RepaintNow(ToQRect(written));
}

// The cells that a dab at the pointer would paint, outlined by Image1 with
// the brush's own rule and the spinners' positions of the moment.
void TForm1::ShowCells(bool On) {
    if (!On) {
        Image1->SetCellRule(nullptr);
        return;
    }
    Image1->SetCellRule([this](QPoint p) {
        if (!Image1->HasPicture())
            return QRect();
        const TBitmap& picture = Image1->Bitmap();
        const QSize size = Image1->ClientSize();
        TRect client{0, 0, size.width(), size.height()};
        return ToQRect(
            DabArea(picture.Width(), picture.Height(), client, p.x(), p.y(), UpDown1->Position(), UpDown2->Position()));
    });
}

void TForm1::Image1MouseDown(Qt::MouseButton Button, int, int) {
    if (Button == Qt::LeftButton)
        Drawing = true;
    else if (Button == Qt::RightButton)
        SpeedButton4Click();
}

void TForm1::Image1MouseMove(int X, int Y) {
    if (!Image1->Bitmap().Empty() && Drawing)
        PaintMosaic(X, Y, UpDown1->Position(), UpDown2->Position());
}

// The end of a stroke locks the cell size, so all strokes on a picture share
// one grid, and offers Undo.
void TForm1::Image1MouseUp(Qt::MouseButton, int, int) {
    if (!Drawing)
        return;
    Drawing = false;
    History.EndStroke();
    LockCellSize(true);
}

void TForm1::LockCellSize(bool On) {
    UpDown2->setEnabled(!On);
    Label4->setEnabled(!On);
    SpeedButton4->setEnabled(On);
}

// Undo: the working picture becomes the picture as loaded again, sharing its
// pixels until the brush first writes; no stroke is left to take back. It
// differs from the one shown before only where the strokes wrote.
void TForm1::SpeedButton4Click() {
    const QRect written = Image1->ChangedSinceShown();
    Image1->Bitmap().AssignForWriting(*SourceBitmap);
    Image1->PixelsChanged(written);
    History.Clear();
    LockCellSize(false);
}

// The cell size stays locked while a stroke is left on the picture.
void TForm1::StrokeBack() {
    TRect written;
    if (!History.Undo(Image1->Bitmap(), &written))
        return;
    Image1->PixelsChanged(ToQRect(written));
    LockCellSize(History.StrokesInEffect());
}

void TForm1::StrokeForward() {
    TRect written;
    if (!History.Redo(Image1->Bitmap(), &written))
        return;
    Image1->PixelsChanged(ToQRect(written));
    LockCellSize(true);
}

void TForm1::UpDown1Click() {
    Label1->setText(QString::number(UpDown1->Position()));
    Image1->CellRuleChanged();
}

void TForm1::UpDown2Click() {
    Label2->setText(QString::number(UpDown2->Position()));
    Image1->CellRuleChanged();
}
