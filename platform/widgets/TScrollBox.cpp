/*
 * Lays two text labels over the viewport of a scroll area. Each is made when first shown, so the
 * readers and HidePointerNote check for null. The corner note goes when its timer runs out, the
 * pointer note when it is told to. Navigation keys are left to the parent widget.
 */
#include "widgets/TScrollBox.h"

#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

TScrollBox::TScrollBox(QWidget* Parent) : QScrollArea(Parent) {
    NoteTimer.setSingleShot(true);
    // The timer is started only in ShowNote, once the label exists, so no null check is needed
    // here.
    connect(&NoteTimer, &QTimer::timeout, this, [this] { NoteLabel->hide(); });
}

QLabel* TScrollBox::MakeLabel() {
    auto* label = new QLabel(viewport());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet("QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 3px 6px; }");
    return label;
}

void TScrollBox::ShowNote(const QString& Text) {
    if (!NoteLabel)
        NoteLabel = MakeLabel();
    NoteLabel->setText(Text);
    NoteLabel->adjustSize();
    NoteLabel->move(4, 4);
    NoteLabel->show();
    NoteLabel->raise();
    // Starting a running timer restarts it, so a new note gets its full time.
    NoteTimer.start(NoteMilliseconds);
}

QString TScrollBox::Note() const {
    return NoteLabel && NoteLabel->isVisible() ? NoteLabel->text() : QString();
}

// Beside the cross-hair's lower right arm, so that the note never hides the
// point under the pointer.
void TScrollBox::ShowPointerNote(const QString& Text, QPoint At) {
    constexpr int offset = 16;
    if (!PointerLabel)
        PointerLabel = MakeLabel();
    PointerLabel->setText(Text);
    PointerLabel->adjustSize();
    const QSize view = viewport()->size();
    QPoint place = At + QPoint(offset, offset);
    // In a view 200 wide, a 60 wide label at x 150 would end at 226, so it goes left, to 74.
    if (place.x() + PointerLabel->width() > view.width())
        place.setX(At.x() - offset - PointerLabel->width());
    if (place.y() + PointerLabel->height() > view.height())
        place.setY(At.y() - offset - PointerLabel->height());
    // The flipped place can be negative; the inner max keeps clamp's bounds in order when the
    // label is wider than the view.
    place.setX(std::clamp(place.x(), 0, std::max(0, view.width() - PointerLabel->width())));
    place.setY(std::clamp(place.y(), 0, std::max(0, view.height() - PointerLabel->height())));
    PointerLabel->move(place);
    PointerLabel->show();
    PointerLabel->raise();
}

void TScrollBox::HidePointerNote() {
    if (PointerLabel)
        PointerLabel->hide();
}

QString TScrollBox::PointerNote() const {
    return PointerLabel && PointerLabel->isVisible() ? PointerLabel->text() : QString();
}

QRect TScrollBox::PointerNoteRect() const {
    return PointerLabel && PointerLabel->isVisible() ? PointerLabel->geometry() : QRect();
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
