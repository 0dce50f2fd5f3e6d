#include "mainwindow/Unit1.h"

#include "files/FileNameParts.h"
#include "graphics/PictureFormats.h"
#include "widgets/TApplication.h"

#include <QFile>
#include <sys/stat.h>

namespace {

// True for an existing file; false for a missing name and for a folder.
bool FileExists(const std::string& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

void TForm1::LoadPicture(const std::string& FileName) {
    if (!FileExists(FileName))
        return;
    // A name whose ending names no decoder leaves SourceBitmap as it was, and
    // that is shown. Every decoder hands over 32 bits per pixel: no
    // conversion is left to do.
    LoadPictureFile(FileName, *SourceBitmap);
    ShowSourcePicture(ExtractFileName(FileName));
}

// The rest of every load, of a file or the clipboard: the working picture
// becomes the source picture, named Name in the caption.
void TForm1::ShowSourcePicture(const std::string& Name) {
    Image1->ClearPicture();
    Image1->Bitmap().AssignForWriting(*SourceBitmap);
    Image1->PictureChanged();
    // The strokes of the picture replaced can no longer be taken back.
    History.Clear();
    FillKey = NewFillKey();
    PictureName = Name;
    // Filled in one step, so that a name holding "%1" shows as it is.
    setWindowTitle(QString("%1 - %2  [%3×%4]")
                       .arg(App.Title, QFile::decodeName(PictureName.c_str()),
                            QString::number(Image1->ClientSize().width()),
                            QString::number(Image1->ClientSize().height())));
    if (CheckBox1->isChecked())
        FitWindow(ShownPictureSize().width(), ShownPictureSize().height());
    Label4->setEnabled(true);
    UpDown2->setEnabled(true);
    SpeedButton4->setEnabled(false);
}
