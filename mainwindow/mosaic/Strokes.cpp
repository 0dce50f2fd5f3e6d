#include "Unit1.h"

// One dab of the brush at (X, Y), shown at once.
void TForm1::PaintMosaic(int X, int Y, int Brush, int Cell) {
    TRect client{0, 0, Image1->width(), Image1->height()};
    TRect written = PaintMosaicCells(Image1->Bitmap(), client, X, Y, Brush, Cell);
    if (!written.IsEmpty())
        Image1->repaint(written.Left, written.Top, written.Right - written.Left, written.Bottom - written.Top);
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
    UpDown2->setEnabled(false);
    Label4->setEnabled(false);
    SpeedButton4->setEnabled(true);
}

// Undo: the working picture becomes the picture as loaded again, sharing its
// pixels until the brush first writes.
void TForm1::SpeedButton4Click() {
    Image1->Bitmap().Assign(*SourceBitmap);
    Image1->PictureChanged();
    UpDown2->setEnabled(true);
    Label4->setEnabled(true);
    SpeedButton4->setEnabled(false);
}

void TForm1::UpDown1Click() {
    Label1->setText(QString::number(UpDown1->Position()));
}

void TForm1::UpDown2Click() {
    Label2->setText(QString::number(UpDown2->Position()));
}
