#include "widgets/TUpDown.h"

#include <QToolButton>

#include <algorithm>

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(400);
    button->setAutoRepeatInterval(60);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(6, 6));
    return button;
}

} // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), up(MakeArrow(this, Qt::UpArrow)), down(MakeArrow(this, Qt::DownArrow)) {
    setFocusPolicy(Qt::NoFocus);
    connect(up, &QToolButton::clicked, this, [this] { Step(true); });
    connect(down, &QToolButton::clicked, this, [this] { Step(false); });
}

void TUpDown::SetMin(int value) {
    min = static_cast<std::int16_t>(value);
    SetPosition(position);
}

void TUpDown::SetMax(int value) {
    max = static_cast<std::int16_t>(value);
    SetPosition(position);
}

void TUpDown::SetPosition(int value) {
    position = std::clamp(static_cast<std::int16_t>(value), min, std::max(min, max));
}

void TUpDown::Step(bool upward) {
    std::int16_t old = position;
    if (upward && position < max)
        ++position;
    else if (!upward && position > min)
        --position;
    if (position != old)
        emit Click(upward);
}

void TUpDown::resizeEvent(QResizeEvent*) {
    int half = height() / 2;
    up->setGeometry(0, 0, width(), half);
    down->setGeometry(0, half, width(), height() - half);
}
