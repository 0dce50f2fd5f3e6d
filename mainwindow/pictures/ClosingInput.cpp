/*
 * Filters at the application object, so it sees each event before the receiver does: input bound
 * for the target window is checked for a request to close, then swallowed, and everything else
 * passes through.
 */
#include "mainwindow/pictures/ClosingInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

namespace {

// Paint, timer and close events fall to the default, so the window still redraws while its input
// is held back.
bool IsInput(QEvent::Type Type) {
    switch (Type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

ClosingInput::ClosingInput(QWidget& Target, QWidget& ExitButton, std::function<void()> CloseRequested)
    : Window(Target), Exit(ExitButton), Requested(std::move(CloseRequested)) {
    QCoreApplication::instance()->installEventFilter(this);
}

ClosingInput::~ClosingInput() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ClosingInput::eventFilter(QObject* Watched, QEvent* Event) {
    // The widget test must precede the cast, as an application filter also sees events of plain
    // objects.
    if (!IsInput(Event->type()) || !Watched->isWidgetType() || static_cast<QWidget*>(Watched)->window() != &Window)
        return false;
    if (AsksToClose(Watched, Event))
        Requested();
    return true;
}

bool ClosingInput::AsksToClose(QObject* Watched, QEvent* Event) const {
    if (Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        // The keypad flag is masked out; Ctrl+Shift+Q still fails the comparison.
        return key->key() == Qt::Key_Q && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    }
    // The widget pressed keeps receiving the mouse, so a release dragged off Exit still arrives
    // here, and the rectangle test rejects it.
    return Event->type() == QEvent::MouseButtonRelease && Watched == &Exit &&
           static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
           Exit.rect().contains(static_cast<QMouseEvent*>(Event)->position().toPoint());
}
