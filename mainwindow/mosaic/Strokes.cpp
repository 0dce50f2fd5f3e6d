#include "mainwindow/Unit1.h"

// One dab of the brush at (X, Y), cut by Image1's client area, shown at once
// with the cell outline.
void TForm1::PaintMosaic(int X, int Y, int Brush, int Cell) {
    const QSize size = Image1->ClientSize();
    Doc.Dab(X, Y, Brush, Cell, TRect{0, 0, size.width(), size.height()});
}

// The cells that a dab at the pointer would paint, outlined by Image1 with
// the brush's own rule and the spinners' positions of the moment.
void TForm1::ShowCells(bool On) {
    if (!On) {
        Image1->SetCellRule(nullptr);
        return;
    }
    Image1->SetCellRule([this](QPoint P) {
        if (!Image1->HasPicture())
            return QRect();
        const TBitmap& picture = Image1->Bitmap();
        const QSize size = Image1->ClientSize();
        TRect client{0, 0, size.width(), size.height()};
        return ToQRect(
            DabArea(picture.Width(), picture.Height(), client, P.x(), P.y(), UpDown1->Position(), UpDown2->Position()));
    });
}

// A left press with Shift starts a rectangle instead of a stroke; a right
// press while one is held cancels it, and only it. A rectangle still held at
// a left press lost its release (a modal window took the mouse): it goes.
// While suggestions are shown, a left press without Shift inside one turns
// it off or on and does nothing else; any other left press drops them.
void TForm1::Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (Button == Qt::LeftButton && !Shift.testFlag(Qt::ShiftModifier) && !RectangleHeld && ToggleSuggestion(X, Y))
        return;
    if (Button == Qt::LeftButton) {
        CancelRectangle();
        ForgetFound();
    }
    if (Button == Qt::LeftButton && Shift.testFlag(Qt::ShiftModifier))
        StartRectangle(X, Y);
    else if (Button == Qt::LeftButton)
        Drawing = true;
    else if (Button == Qt::RightButton && RectangleHeld)
        CancelRectangle();
    else if (Button == Qt::RightButton)
        SpeedButton4Click();
}

void TForm1::Image1MouseMove(int X, int Y) {
    if (RectangleHeld)
        DragRectangle(X, Y);
    if (!Image1->Bitmap().Empty() && Drawing)
        PaintMosaic(X, Y, UpDown1->Position(), UpDown2->Position());
}

// The end of a stroke locks the cell size, so all strokes on a picture share
// one grid, and offers Undo.
void TForm1::Image1MouseUp(Qt::MouseButton Button, int X, int Y) {
    if (RectangleHeld && Button == Qt::LeftButton) {
        ReleaseRectangle(X, Y);
        return;
    }
    if (!Drawing)
        return;
    Drawing = false;
    Doc.EndStroke();
    LockCellSize(true);
}

// A stroke that a modal window or another window took the mouse from would
// otherwise go on painting under a pointer with no button held; a rectangle
// whose release went elsewhere is dropped, painting nothing.
void TForm1::MouseLost() {
    CancelRectangle();
    Image1MouseUp(Qt::NoButton, 0, 0);
}

void TForm1::LockCellSize(bool On) {
    UpDown2->setEnabled(!On);
    Label4->setEnabled(!On);
    SpeedButton4->setEnabled(On);
}

// Undo: the picture as loaded again, with no stroke left to take back.
void TForm1::SpeedButton4Click() {
    Doc.RestoreSource();
    LockCellSize(false);
}

// The cell size stays locked while a stroke is left on the picture.
void TForm1::StrokeBack() {
    if (Doc.StrokeBack())
        LockCellSize(Doc.StrokesInEffect());
}

void TForm1::StrokeForward() {
    if (Doc.StrokeForward())
        LockCellSize(true);
}

void TForm1::UpDown1Click() {
    Label1->setText(QString::number(UpDown1->Position()));
    Image1->CellRuleChanged();
}

void TForm1::UpDown2Click() {
    Label2->setText(QString::number(UpDown2->Position()));
    Image1->CellRuleChanged();
    ShowSuggestions();
}
