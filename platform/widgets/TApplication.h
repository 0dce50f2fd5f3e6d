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
    using MessageHook = std::function<void(QKeyEvent& key)>;
    enum class MessageKind { Simple, Error };
    // Replaces the message boxes in tests: called with the kind and text
    // instead of showing a box.
    using MessageSeam = std::function<void(MessageKind kind, const QString& text)>;

    static constexpr const char* OwnLoopProperty = "quiltoOwnLoop";

    TApplication(int& argc, char** argv);

    static TApplication* Instance();

    QString Title;

    // Argument index as the command line gave it, as bytes: 0 is the
    // executable, 1 the first argument; empty when absent.
    std::string ParamStr(int index) const;
    void SetArguments(std::vector<std::string> arguments) { args = std::move(arguments); }
    // The full path of the executable, as bytes. Tests may set another.
    std::string ExeName() const;
    void SetExeName(std::string path) { exeName = std::move(path); }

    void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }

    // Shows an exception's message as the default error handler does.
    void HandleException(const std::exception& error);
    // The simple message box: modal, titled with Title, no icon, one OK button.
    void ShowMessage(const QString& text);

    void SetMessageSeam(MessageSeam seam) { messageSeam = std::move(seam); }

    // Runs f, handing any exception that leaves it to HandleException.
    template <class F> void Guarded(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            HandleException(e);
        }
    }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    bool ReachesHook(QObject* receiver) const;

    std::vector<std::string> args;
    std::string exeName;
    MessageHook messageHook;
    MessageSeam messageSeam;
};
