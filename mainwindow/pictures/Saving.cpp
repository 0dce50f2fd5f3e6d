#include "mainwindow/Unit1.h"

#include "files/FileNameParts.h"
#include "graphics/PictureSaving.h"
#include "widgets/FileNameText.h"

#include <stdexcept>
#include <string>

namespace {

const char* const SaveFilter = "JPEG (*.jpg;*.jpeg)|*.jpg|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png|GIF (*.gif)|*.gif";

} // namespace

// Saves the working picture in the type chosen in the dialog's type list; the
// extension of the written file follows the type, whatever was typed. The
// picture is taken as the dialog returns, and written in the background.
void TForm1::SpeedButton2Click() {
    // One save runs and one waits: this one's dialog opens when one is done.
    if (Saves.Full()) {
        SaveAskedWhileFull = true;
        return;
    }
    // The suggestion names the picture shown, so that it is right also for a
    // picture that is not in the folder list.
    const std::string suggestion = "m_" + ChangeFileExt(Doc.PictureName(), "");
    SavePictureDialog1.FileName = FileNameText(suggestion);
    SavePictureDialog1.Filter = QString::fromUtf8(SaveFilter);
    if (!SavePictureDialog1.Execute(this))
        return;
    // A type the list does not hold would otherwise end the save with
    // nothing written and nothing said.
    int index = SavePictureDialog1.FilterIndex;
    if (index < 1 || index > static_cast<int>(SaveFormats.size()))
        throw std::runtime_error("Unknown file type (" + std::to_string(index) + ")");
    auto type = static_cast<SaveType>(index);
    // Accepted as shown, the suggestion keeps the picture's own bytes, which
    // the dialog may show only as U+FFFD.
    const std::string chosen = FileNameBytes(SavePictureDialog1.FileName, Doc.FolderPath(), suggestion);
    SaveInBackground({Doc.Snapshot(), ChangeFileExt(chosen, SaveExtension(type)), type, JpegQuality});
}
