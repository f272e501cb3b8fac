#pragma once
// The tab strip across the top of the utility window: one fading tab button per page (at most 10), chosen
// by mouse, Enter, Space or the arrow keys. The owner gives the ids and captions before the strip is
// created; a choice is reported as WM_COMMAND to the owner (clicked), which then asks Get_SelItemId.

#include "CMyFadeButton.h"

#include <QBasicTimer>
#include <QWidget>

#include <array>
#include <vector>

class CMyFadeWindow : public QWidget, public FadeHost {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 10;
    static constexpr int kTimerId = 10;

    explicit CMyFadeWindow(QWidget* parent = nullptr);
    ~CMyFadeWindow() override;

    // Creates the window over the rectangle with that control id and builds its items; false when the
    // items cannot be made.
    bool Create(QWidget* parent, const QRect& rect, int controlId);
    virtual int Create_Items();
    virtual int Destroy_Items();
    void Select_Item(int id);
    int Get_SelItemId() const;

    // The owner's way of filling the id and caption lists; false when the strip is full.
    bool Add_Item(const QString& caption, int id);
    int Get_ItemCount() const { return static_cast<int>(m_ids.size()); }
    // The selected tab's rectangle; empty when none.
    QRect Get_SelItemRect() const;

    void OnFadeItemAction(int id, CMyFadeItem* item) override;
    // One step of the 10 ms timer.
    void TimerStep();

    CMyFadeItem m_root;
    CMyFadeItem m_strip;
    std::array<CMyFadeTabButton, kMaxItems> m_tabs;
    int m_selected = -1;
    std::vector<QString> m_captions;
    std::vector<int> m_ids;

signals:
    // WM_COMMAND to the owner: the user chose a tab.
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int OnCreate();
    void postCommand();

    QBasicTimer m_timer;
    bool m_created = false;
};
