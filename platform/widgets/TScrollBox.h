#pragma once

#include <QScrollArea>
#include <QTimer>

class QLabel;

// The scroll box around the picture. Only the wheel and the scroll bars move
// it: the arrow and page keys belong to the folder keys, so it passes them on.
class TScrollBox : public QScrollArea {
    Q_OBJECT
  public:
    explicit TScrollBox(QWidget* Parent = nullptr);

    // Shows text over the top left corner of the view for NoteMilliseconds,
    // above the picture but not in it; the pointer's events pass through.
    void ShowNote(const QString& Text);
    static constexpr int NoteMilliseconds = 900;
    // The note shown now, empty when none is.
    QString Note() const;
    // Shows text beside point At of the view (below and right of it, moved
    // to stay within the view) until HidePointerNote; the pointer's events
    // pass through.
    void ShowPointerNote(const QString& Text, QPoint At);
    void HidePointerNote();
    // The pointer note shown now, empty when none is, and where it is in the
    // view.
    QString PointerNote() const;
    QRect PointerNoteRect() const;

  protected:
    void keyPressEvent(QKeyEvent* Event) override;

  private:
    // A label over the view in the notes' look, made at its first use.
    QLabel* MakeLabel();

    QLabel* NoteLabel = nullptr;
    QLabel* PointerLabel = nullptr;
    QTimer NoteTimer;
};
