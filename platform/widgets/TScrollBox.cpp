#include "widgets/TScrollBox.h"

#include <QKeyEvent>
#include <QLabel>

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent) {
    noteTimer.setSingleShot(true);
    connect(&noteTimer, &QTimer::timeout, this, [this] { note->hide(); });
}

void TScrollBox::ShowNote(const QString& text) {
    if (!note) {
        note = new QLabel(viewport());
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setStyleSheet("QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 3px 6px; }");
    }
    note->setText(text);
    note->adjustSize();
    note->move(4, 4);
    note->show();
    note->raise();
    noteTimer.start(NoteMilliseconds);
}

QString TScrollBox::Note() const {
    return note && note->isVisible() ? note->text() : QString();
}

void TScrollBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        event->ignore();
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}
