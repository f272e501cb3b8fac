#pragma once
// CNavigationBar: the bar docked on the left with the three recent-list pages (labels, templates, label
// types), one page shown at a time.

#include <QToolBox>

class CNavigationBar : public QToolBox {
public:
    explicit CNavigationBar(QWidget* parent = nullptr);
    // 1 while the keyboard focus is in the bar; the view's Select All waits meanwhile.
    int IsActive() const;

protected:
    // A right click on the bar itself offers no menu (the labels page has its own).
    void contextMenuEvent(QContextMenuEvent* event) override;
};
