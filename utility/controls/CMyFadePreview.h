#pragma once
// The preview window of the NV image page: a dark gradient background with the card stack of the
// project's images on it, redrawn on the window's timer when the stack asks for it.

#include "CMyFadeThumbView2.h"

#include <QBasicTimer>
#include <QWidget>

class CMyFadePreview : public QWidget, public FadeHost {
    Q_OBJECT
public:
    static constexpr int kTimerId = 100;

    explicit CMyFadePreview(QWidget* parent = nullptr);
    ~CMyFadePreview() override;

    // Creates the window over the rectangle and builds its items; false when they cannot be made.
    bool Create(QWidget* parent, const QRect& rect);
    virtual int Create_Items();
    virtual int Destroy_Items();
    void OnFadeItemAction(int id, CMyFadeItem* item) override;
    void TimerStep();

    CMyFadeItem m_root;
    CMyFadeItem m_background;
    CMyFadeThumbView2 m_thumbView;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
};
