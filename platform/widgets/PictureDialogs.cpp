#include "widgets/PictureDialogs.h"

#include "widgets/OpaquePixels.h"
#include "widgets/TApplication.h"

#include "graphics/PictureFormats.h"

#include <QDir>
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
void ShowPreview(QLabel& Preview, const QString& Path) {
    Preview.clear();
    const std::string name = QFile::encodeName(Path).toStdString();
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
    QImage scaled = view.scaled(PreviewSize - 4, PreviewSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The scaling keeps the pixels' fourth bytes, which Qt requires opaque.
    for (int y = 0; y < scaled.height(); ++y)
        MakeOpaque(reinterpret_cast<std::uint32_t*>(scaled.scanLine(y)), static_cast<std::size_t>(scaled.width()));
    Preview.setPixmap(QPixmap::fromImage(scaled));
}

// A preview pane beside the dialog's file list that follows the selection,
// starting with the file selected when the dialog opens.
void AddPreview(QFileDialog& Dialog) {
    auto* grid = qobject_cast<QGridLayout*>(Dialog.layout());
    if (!grid)
        return;
    auto* preview = new QLabel(&Dialog);
    preview->setObjectName("PicturePreview");
    preview->setFixedSize(PreviewSize, PreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    QObject::connect(&Dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& Path) { ShowPreview(*preview, Path); });
    ShowPreview(*preview, Dialog.selectedFiles().value(0));
}

// The type list's entry (1-based) that the dialog reports as chosen; 0 when
// it matches none. With the patterns hidden, Qt reports an entry either
// whole or as it is shown, that is its description alone.
int ChosenFilterIndex(const QStringList& Filters, const QStringList& Descriptions, const QString& Chosen) {
    for (qsizetype i = 0; i < Filters.size(); ++i)
        if (Chosen == Filters[i] || Chosen == Descriptions.value(i).trimmed())
            return static_cast<int>(i) + 1;
    return 0;
}

// The dialog opens in the folder used last, or before any in the run in the
// initial one: Qt's own choice would be the folder of its last dialog, of
// an earlier run too. The file name is selected when it names no folder of
// its own or lies in that folder.
void PlaceDialog(QFileDialog& Dialog, const QString& FileName, const QString& InitialDir) {
    QString folder = lastFolder;
    if (folder.isEmpty())
        folder = InitialDir.isEmpty() ? QDir::currentPath() : QFileInfo(InitialDir).absoluteFilePath();
    Dialog.setDirectory(folder);
    QFileInfo file(FileName);
    if (!FileName.isEmpty() && (file.isRelative() || file.absolutePath() == folder))
        Dialog.selectFile(FileName);
}

// Qt's own dialog, marked as one that runs its own loop, with the type list
// of filters showing entry filterIndex (1-based) when it has one.
void SetUpDialog(QFileDialog& Dialog, QFileDialog::AcceptMode Mode, const QStringList& Filters, int FilterIndex) {
    Dialog.setProperty(TApplication::OwnLoopProperty, true);
    Dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                      QFileDialog::DontConfirmOverwrite);
    Dialog.setAcceptMode(Mode);
    Dialog.setFileMode(QFileDialog::AnyFile);
    Dialog.setNameFilters(Filters);
    if (FilterIndex >= 1 && FilterIndex <= Filters.size())
        Dialog.selectNameFilter(Filters[FilterIndex - 1]);
}

// Shows the dialog; on a confirmed run takes the file and the type chosen.
bool RunDialog(QWidget* Parent, QFileDialog::AcceptMode Mode, const QString& Filter, QString& FileName,
               int& FilterIndex, const QString& InitialDir) {
    QFileDialog dialog(Parent);
    const QStringList filters = ConvertFilter(Filter);
    SetUpDialog(dialog, Mode, filters, FilterIndex);
    PlaceDialog(dialog, FileName, InitialDir);
    AddPreview(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().first();
    FilterIndex = ChosenFilterIndex(filters, FilterDescriptions(Filter), dialog.selectedNameFilter());
    lastFolder = QFileInfo(FileName).absolutePath();
    return true;
}

// "*.jpg" becomes "*.[jJ][pP][gG]": file names on Linux keep their case, and
// a picture named PHOTO.JPG must show under the filter as it does elsewhere.
QString CaseBlindPattern(const QString& Pattern) {
    QString blind;
    for (QChar c : Pattern) {
        if (c.toLower() != c.toUpper())
            blind += QString("[%1%2]").arg(c.toLower(), c.toUpper());
        else
            blind += c;
    }
    return blind;
}

} // namespace

QStringList FilterDescriptions(const QString& Filter) {
    QStringList parts = Filter.split('|');
    QStringList descriptions;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        descriptions << parts[i];
    return descriptions;
}

QStringList ConvertFilter(const QString& Filter) {
    QStringList parts = Filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << CaseBlindPattern(pattern);
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

template <PictureDialogKind Kind> bool TPictureDialog<Kind>::Execute(QWidget* Parent) {
    if (ExecuteSeam)
        return ExecuteSeam(*this);
    const QFileDialog::AcceptMode mode =
        Kind == PictureDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave;
    return RunDialog(Parent, mode, Filter, FileName, FilterIndex, InitialDir);
}

template class TPictureDialog<PictureDialogKind::Open>;
template class TPictureDialog<PictureDialogKind::Save>;
