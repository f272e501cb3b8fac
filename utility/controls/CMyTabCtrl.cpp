#include "CMyTabCtrl.h"

#include "ControlSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QTabBar>

CMyTabCtrl::CMyTabCtrl(QWidget* parent) : QTabWidget(parent) {
    // Keys of the hosted sheets pass here before their windows see them.
    qApp->installEventFilter(this);
}

CMyTabCtrl::~CMyTabCtrl() {
    qApp->removeEventFilter(this);
}

QRect CMyTabCtrl::headerBand() const {
    if (count() == 0)
        return {};
    const QRect last = tabBar()->tabRect(count() - 1).translated(tabBar()->pos());
    return QRect(0, 0, width(), last.bottom() + 1 + 2);
}

void CMyTabCtrl::paintEvent(QPaintEvent* event) {
    // The tabs paint themselves over the band and keep their look.
    if (count() > 0) {
        QPainter dc(this);
        dc.fillRect(headerBand(), GetSysColor(COLOR_BTNHIGHLIGHT, this));
    }
    QTabWidget::paintEvent(event);
}

bool CMyTabCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QTabWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || !widget ||
        (widget != this && !isAncestorOf(widget)))
        return QTabWidget::eventFilter(watched, event);
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->view()->isVisible())
        return false;
    // The sheets' lists and their in-place editors see their keys before the tab control, as a child
    // window's own translation comes first: Enter starts or ends their edit.
    for (QWidget* p = widget; p && p != this; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p))
            return false;
    return true;
}
