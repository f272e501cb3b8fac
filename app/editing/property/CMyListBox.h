#pragma once
// CMyListBox: a list of icons, each item drawn as its icon filling the item (3 pixels below its top, 2 pixels
// less than its height) on the highlight colour when selected, else on the window colour.

#include <QIcon>
#include <QListWidget>

class CMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CMyListBox(QWidget* parent = nullptr);
    // Appends an item holding the icon; its index.
    int addIcon(const QIcon& icon);
};
