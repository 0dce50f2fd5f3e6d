#include "widgets/TApplication.h"

#include "files/MessageText.h"

#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
}

TApplication* TApplication::Instance() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

std::string TApplication::ParamStr(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= args.size())
        return std::string();
    return args[static_cast<std::size_t>(index)];
}

std::string TApplication::ExeName() const {
    if (!exeName.empty())
        return exeName;
    return QFile::encodeName(applicationFilePath()).toStdString();
}

void TApplication::HandleException(const std::exception& error) {
    QString text = QString::fromLocal8Bit(WithFullStop(error.what()));
    if (messageSeam) {
        messageSeam(MessageKind::Error, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok, activeWindow());
    box.setProperty(OwnLoopProperty, true);
    box.exec();
}

void TApplication::ShowMessage(const QString& text) {
    if (messageSeam) {
        messageSeam(MessageKind::Simple, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, Title, text, QMessageBox::Ok);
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
bool TApplication::ReachesHook(QObject* receiver) const {
    if (!qobject_cast<QWidget*>(receiver))
        return false;
    if (QWidget* popup = activePopupWidget(); popup && popup->property(OwnLoopProperty).toBool())
        return false;
    QWidget* modal = activeModalWidget();
    return !modal || !modal->property(OwnLoopProperty).toBool();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (messageHook && event->type() == QEvent::KeyPress && event->spontaneous() && ReachesHook(receiver))
            messageHook(static_cast<QKeyEvent&>(*event));
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(e);
        return true;
    }
}
