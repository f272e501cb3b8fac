#pragma once
// The tab strip of the utility window (a plain tab bar in place of the fading tab strip of the controls
// library): one item per shown page (at most 10), each with its page index.
// Clicking or choosing an item with the keyboard reports the click; the window then shows that page.

#include <QTabBar>

class CPageTabStrip : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 10;

    explicit CPageTabStrip(QWidget* parent = nullptr);

    // False when the strip is full.
    bool Add_Item(const QString& name, int id);
    int Get_ItemCount() const { return count(); }
    void Select_Item(int id);
    // The id of the selected item, -1 when none.
    int Get_SelItemId() const;
    // The selected item's rectangle in the strip's coordinates; empty when none.
    QRect Get_SelItemRect() const;

signals:
    void clicked();
};
