#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <vector>

class QKeyEvent;

// The application object: title, command line, default error handler and the
// message hook.
//
// notify() is the default error handler: an exception that leaves an event
// handler is shown in a critical message box titled with the title (its
// message as WithFullStop gives it), and the
// loop goes on. notify() is also the message hook: every spontaneous key
// press is handed to the hook once, before it is dispatched; the hook never
// consumes it. Keys typed while a window that runs its own modal loop in the
// platform this program was designed for is open (the file dialogs and the
// error box, marked with OwnLoopProperty), into it or into its popups, do not
// reach the hook; nor do keys typed while a popup marked so is open.
class TApplication : public QApplication {
    Q_OBJECT
  public:
    using MessageHook = std::function<void(QKeyEvent& Key)>;
    enum class MessageKind { Simple, Error };
    // Replaces the message boxes in tests: called with the kind and text
    // instead of showing a box.
    using MessageSeam = std::function<void(MessageKind Kind, const QString& Text)>;

    static constexpr const char* OwnLoopProperty = "quiltoOwnLoop";

    TApplication(int& Argc, char** Argv);

    static TApplication* Instance();

    QString Title;

    // Argument index as the command line gave it, as bytes: 0 is the
    // executable, 1 the first argument; empty when absent.
    std::string ParamStr(int Index) const;
    void SetArguments(std::vector<std::string> Arguments) { Args = std::move(Arguments); }
    // The full path of the executable, as bytes. Tests may set another.
    std::string ExeName() const;
    void SetExeName(std::string Path) { GivenExeName = std::move(Path); }

    void SetMessageHook(MessageHook Hook) { KeyHook = std::move(Hook); }

    // Shows an exception's message as the default error handler does.
    void HandleException(const std::exception& Error);
    // The simple message box: modal, titled with Title, no icon, one OK button,
    // at least as wide as Title in the application font and 120 pixels.
    void ShowMessage(const QString& Text);

    void SetMessageSeam(MessageSeam Seam) { BoxSeam = std::move(Seam); }

    // Runs Action, handing any exception that leaves it to HandleException.
    template <class F> void Guarded(F&& Action) {
        try {
            Action();
        } catch (const std::exception& e) {
            HandleException(e);
        }
    }

    bool notify(QObject* Receiver, QEvent* Event) override;

  private:
    bool ReachesHook(QObject* Receiver) const;

    std::vector<std::string> Args;
    std::string GivenExeName;
    MessageHook KeyHook;
    MessageSeam BoxSeam;
};
