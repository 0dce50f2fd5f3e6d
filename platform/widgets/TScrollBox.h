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

  protected:
    void keyPressEvent(QKeyEvent* Event) override;

  private:
    QLabel* NoteLabel = nullptr;
    QTimer NoteTimer;
};
