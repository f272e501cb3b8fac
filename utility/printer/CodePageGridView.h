#pragma once
// What the two dot grids of the code page editor share: the notice to their owner after every change
// (never sent again from inside the owner's handling) and the focus state their frame shows.

#include <QWidget>

#include <functional>

class CCodePageGridView : public QWidget {
public:
    explicit CCodePageGridView(QWidget* parent = nullptr);

    // The owner's answer, or 0 while a notice is being sent.
    int Send_CheckMessage();
    std::function<int()> onCheck;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Enter and Escape are taken here so that they never reach the page's dialog handling.
    static bool swallowed(const QKeyEvent* event);

    int focus_ = 0;

private:
    bool notifying_ = false;
};
