#pragma once
// The header of the editing lists: no divider resize cursor and no sizing by double-click; dragging a
// divider still sizes the column.

#include <QHeaderView>

class CMyHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CMyHeaderCtrl(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
