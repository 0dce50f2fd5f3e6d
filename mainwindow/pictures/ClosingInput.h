#pragma once

#include <QObject>

#include <functional>

class QWidget;

// While it lives, the input to one window is ignored: every key, button,
// wheel turn, drag and drop that goes to the window or its controls is taken
// from the application's events before it arrives. Windows of their own (a
// message box) keep theirs. The two inputs that ask the window to close,
// Ctrl+Q and a click on its Exit button, are taken too, and reported to
// CloseRequested.
class ClosingInput : public QObject {
    Q_OBJECT
  public:
    ClosingInput(QWidget& Window, QWidget& ExitButton, std::function<void()> CloseRequested);
    ~ClosingInput() override;
    ClosingInput(const ClosingInput&) = delete;
    ClosingInput& operator=(const ClosingInput&) = delete;

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

  private:
    bool AsksToClose(QObject* Watched, QEvent* Event) const;

    QWidget& Window;
    QWidget& Exit;
    std::function<void()> Requested;
};
