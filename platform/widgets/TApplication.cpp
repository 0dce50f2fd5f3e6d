#include "widgets/TApplication.h"

#include "files/MessageText.h"

#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWidget>

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    for (int i = 0; i < Argc; ++i)
        Args.emplace_back(Argv[i]);
}

TApplication* TApplication::Instance() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

std::string TApplication::ParamStr(int Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= Args.size())
        return std::string();
    return Args[static_cast<std::size_t>(Index)];
}

std::string TApplication::ExeName() const {
    if (!GivenExeName.empty())
        return GivenExeName;
    return QFile::encodeName(applicationFilePath()).toStdString();
}

void TApplication::HandleException(const std::exception& Error) {
    QString text = QString::fromLocal8Bit(WithFullStop(Error.what()));
    if (BoxSeam) {
        BoxSeam(MessageKind::Error, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok, activeWindow());
    box.setProperty(OwnLoopProperty, true);
    box.exec();
}

void TApplication::ShowMessage(const QString& Text) {
    if (BoxSeam) {
        BoxSeam(MessageKind::Simple, Text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, Title, Text, QMessageBox::Ok);
    // The box sizes itself to its text alone, so narrow that a window manager
    // shows its title cut short beside the buttons of its frame: a spacer
    // across its layout holds the width. Its own minimum width it overrides.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(QFontMetrics(font()).horizontalAdvance(Title) + 120, 0), grid->rowCount(), 0, 1,
                      grid->columnCount());
    box.exec();
}

// A key press reaches the window system's window first and is then forwarded
// to the focus widget, both times through notify(): the hook takes it at the
// widget, so that it sees each press once. While a dialog that runs its own
// loop is open (the file dialogs, the error box), every key belongs to it,
// also one typed into its popups (a completer, a combo box's list), which
// are windows of their own: what decides is the modal window running, not
// the window that receives the key.
//
// A popup marked the same way (the window's fill menu, a menu with a loop of
// its own in that platform) keeps the keys typed while it is open too: Qt
// gives them to the popup, which is not modal.
bool TApplication::ReachesHook(QObject* Receiver) const {
    if (!qobject_cast<QWidget*>(Receiver))
        return false;
    if (QWidget* popup = activePopupWidget(); popup && popup->property(OwnLoopProperty).toBool())
        return false;
    QWidget* modal = activeModalWidget();
    return !modal || !modal->property(OwnLoopProperty).toBool();
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        if (KeyHook && Event->type() == QEvent::KeyPress && Event->spontaneous() && ReachesHook(Receiver))
            KeyHook(static_cast<QKeyEvent&>(*Event));
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
        HandleException(e);
        return true;
    }
}
