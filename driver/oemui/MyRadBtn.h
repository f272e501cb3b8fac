#pragma once
// A radio button that reports the arrow keys to its page (WM_RADBTN_UP .. WM_RADBTN_RIGHT, with its
// control id) before its own handling.

#include <QRadioButton>

#include <functional>

class CMyRadBtn : public QRadioButton {
public:
    static constexpr unsigned WM_RADBTN_UP = 1654;
    static constexpr unsigned WM_RADBTN_DOWN = 1655;
    static constexpr unsigned WM_RADBTN_LEFT = 1656;
    static constexpr unsigned WM_RADBTN_RIGHT = 1657;

    explicit CMyRadBtn(const QString& text, QWidget* parent = nullptr);
    ~CMyRadBtn() override;

    // The message and the button's control id.
    std::function<void(unsigned message, int controlId)> onArrow;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
