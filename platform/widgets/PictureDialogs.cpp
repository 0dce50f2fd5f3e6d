#include "PictureDialogs.h"

#include "TApplication.h"

#include <PictureFormats.h>

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

std::function<bool(TOpenPictureDialog&)> TOpenPictureDialog::ExecuteSeam;
std::function<bool(TSavePictureDialog&)> TSavePictureDialog::ExecuteSeam;

namespace {

// The folder the dialogs opened in last, as the desktop's dialogs remember it.
QString lastFolder;

constexpr int PreviewSize = 160;

// Shows a scaled picture of the selected file beside the dialog's file list,
// decoded by the program's own decoders.
void AddPreview(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* preview = new QLabel(&dialog);
    preview->setFixedSize(PreviewSize, PreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        preview->clear();
        TBitmap picture;
        try {
            if (!LoadPictureFile(QFile::encodeName(path).toStdString(), picture) || picture.Empty())
                return;
        } catch (const std::exception&) {
            return;
        }
        QImage view(picture.ConstBits(), picture.Width(), picture.Height(), static_cast<qsizetype>(picture.RowBytes()),
                    QImage::Format_RGB32);
        preview->setPixmap(QPixmap::fromImage(
            view.scaled(PreviewSize - 4, PreviewSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
}

bool RunDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter, QString& fileName,
               int& filterIndex) {
    QFileDialog dialog(parent);
    dialog.setProperty(TApplication::OwnLoopProperty, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!lastFolder.isEmpty())
        dialog.setDirectory(lastFolder);
    QStringList filters = ConvertFilter(filter);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    AddPreview(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    lastFolder = dialog.directory().absolutePath();
    return true;
}

// "*.jpg" becomes "*.[jJ][pP][gG]": file names on Linux keep their case, and
// a picture named PHOTO.JPG must show under the filter as it does elsewhere.
QString CaseBlindPattern(const QString& pattern) {
    QString blind;
    for (QChar c : pattern) {
        if (c.toLower() != c.toUpper())
            blind += QString("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            blind += c;
    }
    return blind;
}

} // namespace

QStringList ConvertFilter(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << CaseBlindPattern(pattern);
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

bool TOpenPictureDialog::Execute(QWidget* parent) {
    if (ExecuteSeam)
        return ExecuteSeam(*this);
    return RunDialog(parent, QFileDialog::AcceptOpen, Filter, FileName, FilterIndex);
}

bool TSavePictureDialog::Execute(QWidget* parent) {
    if (ExecuteSeam)
        return ExecuteSeam(*this);
    return RunDialog(parent, QFileDialog::AcceptSave, Filter, FileName, FilterIndex);
}
