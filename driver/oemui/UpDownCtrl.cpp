/*
 * Routes both auto-repeating arrow buttons into Step, which updates the stored position, writes it
 * into the buddy edit and only then calls onScroll, so the callback already sees the new value.
 * The buddy is not owned here; without one, Step works on the stored position alone.
 */
#include "UpDownCtrl.h"

#include <QLineEdit>
#include <QToolButton>

UpDownCtrl::UpDownCtrl(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAutoRepeat(true);
    down_->setAutoRepeat(true);
    QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

QLineEdit* UpDownCtrl::SetBuddy(QLineEdit* edit) {
    QLineEdit* previous = buddy_;
    buddy_ = edit;
    return previous;
}

int UpDownCtrl::SetBase(int base) {
    return (base == 10 || base == 16) ? 10 : 0;
}

void UpDownCtrl::SetRange32(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
}

void UpDownCtrl::Step(int delta) {
    if (!isEnabled())
        return;
    int pos = pos_;
    if (buddy_) {
        bool ok = false;
        const int typed = buddy_->text().toInt(&ok);
        if (ok)
            pos = typed;
    }
    // Sorting the bounds lets a reversed range clamp as well: with 150 typed and a range of 100 to
    // 0, a down press gives 149, clamped to 100.
    pos = std::clamp(pos + delta, std::min(lower_, upper_), std::max(lower_, upper_));
    pos_ = pos;
    if (buddy_)
        buddy_->setText(QString::number(pos));
    if (onScroll)
        onScroll(this);
}

void UpDownCtrl::resizeEvent(QResizeEvent*) {
    const int h = height() / 2;
    up_->setGeometry(0, 0, width(), h);
    down_->setGeometry(0, h, width(), height() - h);
}
