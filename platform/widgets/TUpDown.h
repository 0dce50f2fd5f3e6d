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
    explicit TUpDown(QWidget* Parent = nullptr);

    std::int16_t Min() const { return MinValue; }
    std::int16_t Max() const { return MaxValue; }
    std::int16_t Position() const { return PositionValue; }
    void SetMin(int Value);
    void SetMax(int Value);
    // Stores the low 16 bits of value, brought into Min..Max (the nearer end).
    void SetPosition(int Value);

    QToolButton* UpButton() const { return Up; }
    QToolButton* DownButton() const { return Down; }

  signals:
    void Click(bool Upward);

  protected:
    void resizeEvent(QResizeEvent* Event) override;

  private:
    void Step(bool Upward);

    QToolButton* Up;
    QToolButton* Down;
    std::int16_t MinValue = 0;
    std::int16_t MaxValue = 100;
    std::int16_t PositionValue = 0;
};
