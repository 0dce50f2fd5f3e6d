#include "widgets/TScrollBox.h"

#include <QKeyEvent>
#include <QLabel>

TScrollBox::TScrollBox(QWidget* Parent) : QScrollArea(Parent) {
    NoteTimer.setSingleShot(true);
    connect(&NoteTimer, &QTimer::timeout, this, [this] { NoteLabel->hide(); });
}

void TScrollBox::ShowNote(const QString& Text) {
    if (!NoteLabel) {
        NoteLabel = new QLabel(viewport());
        NoteLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        NoteLabel->setStyleSheet("QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 3px 6px; }");
    }
    NoteLabel->setText(Text);
    NoteLabel->adjustSize();
    NoteLabel->move(4, 4);
    NoteLabel->show();
    NoteLabel->raise();
    NoteTimer.start(NoteMilliseconds);
}

QString TScrollBox::Note() const {
    return NoteLabel && NoteLabel->isVisible() ? NoteLabel->text() : QString();
}

void TScrollBox::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        Event->ignore();
        return;
    default:
        QScrollArea::keyPressEvent(Event);
    }
}
