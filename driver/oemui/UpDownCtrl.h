#pragma once
// The up-down control of the plug-in's pages: two arrow buttons beside a buddy edit. An arrow steps the
// position within the range, writes it into the buddy as a number and tells the page (WM_VSCROLL).

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

class UpDownCtrl : public QWidget {
public:
    explicit UpDownCtrl(QWidget* parent = nullptr);

    // UDM_SETBUDDY: the previous buddy.
    QLineEdit* SetBuddy(QLineEdit* edit);
    QLineEdit* Buddy() const { return buddy_; }
    // UDM_SETBASE: 0 for a radix the control does not know.
    int SetBase(int base);
    void SetRange32(int lower, int upper);
    void SetPos32(int pos) { pos_ = pos; }
    int Pos32() const { return pos_; }
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    // The arrow presses as a user's: +1 up, -1 down.
    void Step(int delta);

    std::function<void(UpDownCtrl*)> onScroll;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* buddy_ = nullptr;
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};
