#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Converts a "description|pattern;pattern|description|pattern" filter to Qt
// name filters, one per pair, the patterns separated by spaces and matching
// letters of either case.
QStringList ConvertFilter(const QString& Filter);
// The descriptions of such a filter, one per pair.
QStringList FilterDescriptions(const QString& Filter);

enum class PictureDialogKind { Open, Save };

// The picture dialogs, TOpenPictureDialog and TSavePictureDialog: Qt's own
// file dialog (not the desktop's), with a preview pane of the selected
// picture. Execute() returns true with FileName set when the user confirms,
// false when cancelled. FilterIndex (1-based) is the type shown first and,
// after a confirmed run, the type chosen, so that it keeps the type of the
// last confirmed run; 0 when the dialog reported a type that is not in
// Filter. Both dialogs open in the folder of the file last chosen in either
// of them during the run; until one was, in InitialDir (the working folder
// when it is empty), whatever folder Qt remembers from earlier dialogs. The
// save dialog asks no question before an existing file is replaced and adds
// no extension.
template <PictureDialogKind Kind> class TPictureDialog {
  public:
    QString Filter;
    QString FileName;
    int FilterIndex = 1;
    QString InitialDir;

    bool Execute(QWidget* Parent);

    // Replaces the dialog in tests: called instead of showing it.
    static std::function<bool(TPictureDialog& Dialog)> ExecuteSeam;
};

using TOpenPictureDialog = TPictureDialog<PictureDialogKind::Open>;
using TSavePictureDialog = TPictureDialog<PictureDialogKind::Save>;

// Both are defined in PictureDialogs.cpp.
extern template class TPictureDialog<PictureDialogKind::Open>;
extern template class TPictureDialog<PictureDialogKind::Save>;
