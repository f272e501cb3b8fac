#pragma once
// A fade item that is a button: it follows the cursor, presses and keys, chooses a colour index for its
// state and cross-fades from the old picture to the new one (60 ms in, 300 ms out). The tab button of the
// utility's strip draws itself as a dark tab with a glowing caption.

#include "CMyFadeItem.h"

#include <QString>

class CMyFadeButton : public CMyFadeItem {
public:
    CMyFadeButton();
    ~CMyFadeButton() override;

    int Invalidate(int duration) override;
    void OnMessage(QWidget* host, const FadeMessage& message) override;
    bool IsAnimating() const override;
    bool DoAction() override;
    // Paints the picture of the current state into the target; the plain button paints nothing.
    virtual int Draw(CMyDibSection2* target);
    virtual void Init();

    CMyDibSection2 m_newPicture;
    CMyDibSection2 m_oldPicture;
    bool m_fade = false;
    std::uint32_t m_fadeStart = 0;
    int m_fadeDuration = 0;
    bool m_hover = false;
    bool m_hot = false;
    bool m_pressed = false;
    bool m_keyPressed = false;
    bool m_selectOnClick = false;
    int m_id = 0;
    QString m_caption;
    int m_colorIndex = -1;
    int m_normalIndex = 0, m_pressedIndex = 0, m_hotIndex = 0, m_disabledIndex = 0, m_focusIndex = 0;

protected:
    void postAction();
};

class CMyFadeTabButton : public CMyFadeButton {
public:
    CMyFadeTabButton();
    int Draw(CMyDibSection2* target) override;
};
