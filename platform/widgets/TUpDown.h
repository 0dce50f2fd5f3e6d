#pragma once

#include <QWidget>

#include <cstdint>

class QToolButton;

// A vertical pair of arrows holding a position between Min and Max (16-bit
// signed values, no wrap). Holding an arrow repeats. No keyboard: it never
// takes the focus. Click is emitted only when a click changed the position.
class TUpDown : public QWidget {
    Q_OBJECT
  public:
    explicit TUpDown(QWidget* parent = nullptr);

    std::int16_t Min() const { return min; }
    std::int16_t Max() const { return max; }
    std::int16_t Position() const { return position; }
    void SetMin(int value);
    void SetMax(int value);
    // Stores the low 16 bits of value, brought into Min..Max (the nearer end).
    void SetPosition(int value);

    QToolButton* UpButton() const { return up; }
    QToolButton* DownButton() const { return down; }

  signals:
    void Click(bool upward);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Step(bool upward);

    QToolButton* up;
    QToolButton* down;
    std::int16_t min = 0;
    std::int16_t max = 100;
    std::int16_t position = 0;
};
