#include "mainwindow/Unit1.h"

#include "widgets/TApplication.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// True for an existing file; false for a missing name and for a folder.
bool FileExists(const std::string& Name) {
    struct stat st {};
    return stat(Name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

void TForm1::LoadPicture(const std::string& FileName) {
    if (!FileExists(FileName))
        return;
    // A name whose ending names no decoder leaves the source picture as it
    // was, and that is shown. Every decoder hands over 32 bits per pixel: no
    // conversion is left to do.
    Doc.LoadFromFile(FileName);
    // Until a dialog has been confirmed in the run, both open in the folder
    // of the picture shown.
    const QString folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(FileName))).absolutePath();
    OpenPictureDialog1.InitialDir = folder;
    SavePictureDialog1.InitialDir = folder;
    ShowSourcePicture();
}

// What was found in the picture before goes with every change.
void TForm1::PictureWritten(const PictureChange& Change) {
    ForgetFound();
    if (Change.NewPicture) {
        Image1->ClearPicture();
        Image1->PictureChanged();
        return;
    }
    if (!Change.Area.IsEmpty())
        Image1->PixelsChanged(ToQRect(Change.Area));
}

// The rest of every load, of a file or the clipboard: the picture's name in
// the caption, the window fitted to it, the cell size free, and no
// rectangle left of the picture before.
void TForm1::ShowSourcePicture() {
    CancelRectangle();
    // Filled in one step, so that a name holding "%1" shows as it is.
    setWindowTitle(QString("%1 - %2  [%3×%4]")
                       .arg(App.Title, QFile::decodeName(Doc.PictureName().c_str()),
                            QString::number(Image1->ClientSize().width()),
                            QString::number(Image1->ClientSize().height())));
    if (CheckBox1->isChecked())
        FitWindow(ShownPictureSize().width(), ShownPictureSize().height());
    Label4->setEnabled(true);
    UpDown2->setEnabled(true);
    SpeedButton4->setEnabled(false);
}
