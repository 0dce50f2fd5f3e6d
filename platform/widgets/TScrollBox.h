#pragma once

#include <QScrollArea>

// The scroll box around the picture. Only the wheel and the scroll bars move
// it: the arrow and page keys belong to the folder keys, so it passes them on.
class TScrollBox : public QScrollArea {
    Q_OBJECT
  public:
    explicit TScrollBox(QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};
