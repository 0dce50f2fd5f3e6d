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

void GiveBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A tool-bar glyph with the colour of its bottom-left pixel drawn transparent.
QIcon Glyph(const QString& resource) {
    QPixmap pixmap(resource);
    QImage image = pixmap.toImage();
    pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    return QIcon(pixmap);
}

// The brush spinner counts cells (1 to 12, 3 at first), the cell spinner
// pixels (2 to 32, 8 at first).
void SetSpinnerRanges(Ui::TForm1& form) {
    form.UpDown1->SetMin(1);
    form.UpDown1->SetMax(12);
    form.UpDown1->SetPosition(3);
    form.UpDown2->SetMin(2);
    form.UpDown2->SetMax(32);
    form.UpDown2->SetPosition(8);
}

// The tool bar's glyphs and separator line; Save and Undo start disabled.
void DressToolBar(Ui::TForm1& form) {
    form.SpeedButton1->setIcon(Glyph(":/open.xpm"));
    form.SpeedButton2->setIcon(Glyph(":/save.xpm"));
    form.SpeedButton4->setIcon(Glyph(":/undo.xpm"));
    form.SpeedButton3->setIcon(Glyph(":/exit.xpm"));
    form.Bevel1->setStyleSheet("QFrame#Bevel1 { border: none; border-right: 2px groove palette(mid); }");
    form.SpeedButton2->setEnabled(false);
    form.SpeedButton4->setEnabled(false);
}

void PaintBackgrounds(Ui::TForm1& form) {
    GiveBackground(form.Label1, MedGray);
    GiveBackground(form.Label2, MedGray);
    GiveBackground(form.ScrollBox1->viewport(), ScrollBoxGrey);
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
    Doc.SetChangeNotice([this](const PictureChange& change) { PictureWritten(change); });
    // Qt paints every widget double-buffered: nothing to switch on for ScrollBox1.
    Image1->SetAutoSize(true);
    Image1->move(0, 0);
    MeasureFrame();
    setAcceptDrops(true);
    App.SetMessageHook([this](QKeyEvent& key) { AppMessage(key); });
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

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Geometry.Shown(CentreAtFirstShow);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutControls();
}

// Panel1 spans the top, CheckBox1 keeps 21 pixels to its right edge and
// ScrollBox1 takes everything below.
void TForm1::LayOutControls() {
    Panel1->setGeometry(0, 0, width(), Panel1->height());
    CheckBox1->move(Panel1->width() - 21 - CheckBox1->width(), CheckBox1->y());
    ScrollBox1->setGeometry(0, Panel1->height(), width(), height() - Panel1->height());
}
