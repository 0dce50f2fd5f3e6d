#include "mainwindow/Unit1.h"

#include "widgets/TApplication.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

const QColor MedGray(160, 160, 164);
const QColor ScrollBoxGrey(123, 123, 123);

void GiveBackground(QWidget* Widget, const QColor& Colour) {
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, Colour);
    Widget->setPalette(palette);
    Widget->setAutoFillBackground(true);
}

// A tool-bar glyph with the colour of its bottom-left pixel drawn transparent.
QIcon Glyph(const QString& Resource) {
    QPixmap pixmap(Resource);
    QImage image = pixmap.toImage();
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    return QIcon(pixmap);
}

// The brush spinner counts cells (1 to 12, 3 at first), the cell spinner
// pixels (2 to 32, 8 at first).
void SetSpinnerRanges(Ui::TForm1& Form) {
    Form.UpDown1->SetMin(1);
    Form.UpDown1->SetMax(12);
    Form.UpDown1->SetPosition(3);
    Form.UpDown2->SetMin(2);
    Form.UpDown2->SetMax(32);
    Form.UpDown2->SetPosition(8);
}

// The tool bar's glyphs and separator line; Save and Undo start disabled.
void DressToolBar(Ui::TForm1& Form) {
    Form.SpeedButton1->setIcon(Glyph(":/open.xpm"));
    Form.SpeedButton2->setIcon(Glyph(":/save.xpm"));
    Form.SpeedButton4->setIcon(Glyph(":/undo.xpm"));
    Form.SpeedButton3->setIcon(Glyph(":/exit.xpm"));
    Form.Bevel1->setStyleSheet("QFrame#Bevel1 { border: none; border-right: 2px groove palette(mid); }");
    Form.SpeedButton2->setEnabled(false);
    Form.SpeedButton4->setEnabled(false);
}

void PaintBackgrounds(Ui::TForm1& Form) {
    GiveBackground(Form.Label1, MedGray);
    GiveBackground(Form.Label2, MedGray);
    GiveBackground(Form.ScrollBox1->viewport(), ScrollBoxGrey);
}

} // namespace

// What the form cannot say itself: the spinners' ranges, the tool bar's
// glyphs, the colours, the wheel's route and the window's first place.
void TForm1::ApplyLayout() {
    SetSpinnerRanges(*this);
    DressToolBar(*this);
    PaintBackgrounds(*this);
    InstallWheelFilters();
    BuildFillMenu();
    move(204, 84);
    ScrollBox1->setFocus();
}

void TForm1::FormCreate() {
    ReadSettings();
    ApplySavedGeometry();
    Label1->setText(QString::number(UpDown1->Position()));
    Label2->setText(QString::number(UpDown2->Position()));
    setWindowTitle(App.Title);
    Image1->SetBitmap(&Doc.WorkingPictureForView());
    Doc.SetChangeNotice([this](const PictureChange& Change) { PictureWritten(Change); });
    // Qt paints every widget double-buffered: nothing to switch on for ScrollBox1.
    Image1->SetAutoSize(true);
    Image1->move(0, 0);
    MeasureFrame();
    setAcceptDrops(true);
    App.SetMessageHook([this](QKeyEvent& Key) { AppMessage(Key); });
    std::string first = App.ParamStr(1);
    if (!first.empty())
        App.Guarded([&] { OpenPicture(first); });
}

void TForm1::FormDestroy() {
    App.SetMessageHook(nullptr);
    Doc.SetChangeNotice(nullptr);
}

void TForm1::SpeedButton3Click() {
    close();
}

// Each modal window is closed as its Cancel, its title bar's close button
// or Escape would close it; its own loop ends once this handler returns.
// One that refuses to close stops the walk, and the window closes anyway.
void TForm1::CloseOnRequest() {
    for (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this;) {
        modal->close();
        QWidget* next = QApplication::activeModalWidget();
        if (next == modal)
            break;
        modal = next;
    }
    close();
}

void TForm1::closeEvent(QCloseEvent* Event) {
    if (WaitBeforeClosing()) {
        Event->ignore();
        return;
    }
    FormClose();
    // A reading of the picture's text is cancelled, not waited for.
    ForgetFound();
    Event->accept();
}

void TForm1::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    Geometry.Shown(CentreAtFirstShow);
}

void TForm1::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    LayOutControls();
}

// Panel1 spans the top, CheckBox1 keeps 21 pixels to its right edge and
// ScrollBox1 takes everything below.
void TForm1::LayOutControls() {
    Panel1->setGeometry(0, 0, width(), Panel1->height());
    CheckBox1->move(Panel1->width() - 21 - CheckBox1->width(), CheckBox1->y());
    ScrollBox1->setGeometry(0, Panel1->height(), width(), height() - Panel1->height());
}
