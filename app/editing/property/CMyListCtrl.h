#pragma once
// CMyListCtrl: a list of items with a small image and a one-line text, the text vertically centred and cut
// with an ellipsis, in the highlight colours when selected.

#include <QListWidget>
#include <QPixmap>

class CMyListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);
    // Appends an item; its index.
    int addItem(const QPixmap& image, const QString& text);
};
