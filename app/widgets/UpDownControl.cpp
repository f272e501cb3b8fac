#include "app/widgets/UpDownControl.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDownControl::setRange(int lowest, int highest) {
    lowest_ = std::min(lowest, highest);
    highest_ = std::max(lowest, highest);
}

void UpDownControl::step(int delta) {
    if (!buddy_)
        return;
    int lowest = lowest_, highest = highest_;
    if (rangeSource_) {
        const auto [low, high] = rangeSource_();
        lowest = std::min(low, high);
        highest = std::max(low, high);
    }
    const QString text = buddy_->text();
    const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
    qsizetype digits = 0;
    while (sign + digits < text.size() && digits < 9 && text[sign + digits].isDigit())
        ++digits;
    int value = digits ? text.mid(sign, digits).toInt() : lowest;
    if (digits && sign)
        value = -value;
    buddy_->setText(QString::number(std::clamp(value + delta, lowest, highest)));
    emit stepped();
}
