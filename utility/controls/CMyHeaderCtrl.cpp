#include "CMyHeaderCtrl.h"

#include <QMouseEvent>

CMyHeaderCtrl::CMyHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
}

void CMyHeaderCtrl::mouseMoveEvent(QMouseEvent* event) {
    QHeaderView::mouseMoveEvent(event);
    viewport()->unsetCursor();
}

void CMyHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
