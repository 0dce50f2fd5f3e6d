#include "widgets/PictureDialogs.h"

#include "widgets/TApplication.h"

#include "graphics/PictureFormats.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstdint>
#include <optional>

template <PictureDialogKind Kind> std::function<bool(TPictureDialog<Kind>&)> TPictureDialog<Kind>::ExecuteSeam;

namespace {

// The folder of the file last opened or saved through either dialog, as the
// desktop's dialogs remember it for the run.
QString lastFolder;

constexpr int PreviewSize = 160;

// Most pixels a preview decodes: a larger picture would keep the dialog from
// answering while it decodes, on every highlight.
constexpr std::int64_t PreviewMaxPixels = 50'000'000;

// Shows a scaled picture of the file at path, decoded by the program's own
// decoders; nothing for a name that is no picture, no regular file (never
// opened in a way that could block), or a picture whose header claims more
// than PreviewMaxPixels.
void ShowPreview(QLabel& preview, const QString& path) {
    preview.clear();
    const std::string name = QFile::encodeName(path).toStdString();
    const std::optional<PictureSize> size = PictureSizeFromHeader(name);
    if (!size || (size->Width > 0 && size->Height > PreviewMaxPixels / size->Width))
        return;
    TBitmap picture;
    try {
        if (!LoadPictureFile(name, picture) || picture.Empty())
            return;
    } catch (const std::exception&) {
        return;
    }
    QImage view(picture.GatherBits(), picture.Width(), picture.Height(), static_cast<qsizetype>(picture.RowBytes()),
                QImage::Format_RGB32);
    preview.setPixmap(QPixmap::fromImage(
        view.scaled(PreviewSize - 4, PreviewSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// A preview pane beside the dialog's file list that follows the selection,
// starting with the file selected when the dialog opens.
void AddPreview(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* preview = new QLabel(&dialog);
    preview->setObjectName("PicturePreview");
    preview->setFixedSize(PreviewSize, PreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { ShowPreview(*preview, path); });
    ShowPreview(*preview, dialog.selectedFiles().value(0));
}

// The type list's entry (1-based) that the dialog reports as chosen; 0 when
// it matches none. With the patterns hidden, Qt reports an entry either
// whole or as it is shown, that is its description alone.
int ChosenFilterIndex(const QStringList& filters, const QStringList& descriptions, const QString& chosen) {
    for (qsizetype i = 0; i < filters.size(); ++i)
        if (chosen == filters[i] || chosen == descriptions.value(i).trimmed())
            return static_cast<int>(i) + 1;
    return 0;
}

// The dialog opens in the folder used last; the file name is selected when
// it names no folder of its own or lies in that folder.
void PlaceDialog(QFileDialog& dialog, const QString& fileName) {
    if (!lastFolder.isEmpty())
        dialog.setDirectory(lastFolder);
    QFileInfo file(fileName);
    if (!fileName.isEmpty() && (file.isRelative() || file.absolutePath() == lastFolder))
        dialog.selectFile(fileName);
}

// Qt's own dialog, marked as one that runs its own loop, with the type list
// of filters showing entry filterIndex (1-based) when it has one.
void SetUpDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode, const QStringList& filters, int filterIndex) {
    dialog.setProperty(TApplication::OwnLoopProperty, true);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                      QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
}

// Shows the dialog; on a confirmed run takes the file and the type chosen.
bool RunDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter, QString& fileName,
               int& filterIndex) {
    QFileDialog dialog(parent);
    const QStringList filters = ConvertFilter(filter);
    SetUpDialog(dialog, mode, filters, filterIndex);
    PlaceDialog(dialog, fileName);
    AddPreview(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first();
    filterIndex = ChosenFilterIndex(filters, FilterDescriptions(filter), dialog.selectedNameFilter());
    lastFolder = QFileInfo(fileName).absolutePath();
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

QStringList FilterDescriptions(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList descriptions;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        descriptions << parts[i];
    return descriptions;
}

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

template <PictureDialogKind Kind> bool TPictureDialog<Kind>::Execute(QWidget* parent) {
    if (ExecuteSeam)
        return ExecuteSeam(*this);
    const QFileDialog::AcceptMode mode =
        Kind == PictureDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave;
    return RunDialog(parent, mode, Filter, FileName, FilterIndex);
}

template class TPictureDialog<PictureDialogKind::Open>;
template class TPictureDialog<PictureDialogKind::Save>;
