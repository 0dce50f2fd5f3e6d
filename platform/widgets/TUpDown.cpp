/*
 * Pairs two auto-repeating buttons with a bounded 16-bit position. Each click goes through Step,
 * which moves by one and emits Click if that changed anything. Setting a limit or the position
 * from code clamps without a signal.
 */
#include "widgets/TUpDown.h"

#include <QToolButton>

#include <algorithm>

namespace {

QToolButton* MakeArrow(QWidget* Parent, Qt::ArrowType Arrow) {
    auto* button = new QToolButton(Parent);
    button->setArrowType(Arrow);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(400);
    button->setAutoRepeatInterval(60);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(6, 6));
    return button;
}

} // namespace

TUpDown::TUpDown(QWidget* Parent)
    : QWidget(Parent), Up(MakeArrow(this, Qt::UpArrow)), Down(MakeArrow(this, Qt::DownArrow)) {
    setFocusPolicy(Qt::NoFocus);
    connect(Up, &QToolButton::clicked, this, [this] { Step(true); });
    connect(Down, &QToolButton::clicked, this, [this] { Step(false); });
}

void TUpDown::SetMin(int Value) {
    MinValue = static_cast<std::int16_t>(Value);
    SetPosition(PositionValue);
}

void TUpDown::SetMax(int Value) {
    MaxValue = static_cast<std::int16_t>(Value);
    SetPosition(PositionValue);
}

void TUpDown::SetPosition(int Value) {
    // The cast comes before the clamp: 70000 becomes 4464, then 100 in the default range. With Min
    // above Max, the position is Min.
    PositionValue = std::clamp(static_cast<std::int16_t>(Value), MinValue, std::max(MinValue, MaxValue));
}

void TUpDown::Step(bool Upward) {
    std::int16_t old = PositionValue;
    if (Upward && PositionValue < MaxValue)
        ++PositionValue;
    else if (!Upward && PositionValue > MinValue)
        --PositionValue;
    if (PositionValue != old)
        emit Click(Upward);
}

void TUpDown::resizeEvent(QResizeEvent*) {
    int half = height() / 2;
    Up->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: a height of 21 gives 10 and 11.
    Down->setGeometry(0, half, width(), height() - half);
}
