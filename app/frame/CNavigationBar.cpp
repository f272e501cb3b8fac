/*
 * Tells whether keyboard focus lies in the bar or anything nested in it, and stops context-menu
 * events from reaching its parent.
 */
#include "app/frame/CNavigationBar.h"

#include <QApplication>
#include <QContextMenuEvent>

CNavigationBar::CNavigationBar(QWidget* parent) : QToolBox(parent) {}

int CNavigationBar::IsActive() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus)) ? 1 : 0;
}

void CNavigationBar::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
