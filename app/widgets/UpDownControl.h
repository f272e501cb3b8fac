#pragma once
// An up-down control beside a buddy edit: its arrows step the number in the edit within a range.

#include <QWidget>

#include <functional>
#include <utility>

class QLineEdit;
class QToolButton;

class UpDownControl : public QWidget {
    Q_OBJECT
public:
    explicit UpDownControl(QWidget* parent = nullptr);

    void setBuddy(QLineEdit* buddy) { buddy_ = buddy; }
    void setRange(int lowest, int highest);
    // For a buddy whose range follows other controls: asked at each step, before the fixed range.
    void setRangeSource(std::function<std::pair<int, int>()> source) { rangeSource_ = std::move(source); }
    // Steps the buddy's number by delta (its leading sign and digits; none counts as the lowest value).
    void step(int delta);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    // After a step wrote the buddy's text.
    void stepped();

private:
    QLineEdit* buddy_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int lowest_ = 0;
    int highest_ = 100;
    std::function<std::pair<int, int>()> rangeSource_;
};
