/*
 * Passes popup menus to the installed shower, or to QMenu::exec, which runs its own loop until a
 * choice or dismissal.
 */
#include "app/frame/CContextMenuManager.h"

#include <QMenu>

CContextMenuManager& CContextMenuManager::instance() {
    static CContextMenuManager manager;
    return manager;
}

QAction* CContextMenuManager::TrackPopupMenu(QMenu& menu, QPoint screen) const {
    return m_shower ? m_shower(menu, screen) : menu.exec(screen);
}

void CContextMenuManager::setMenuShower(MenuShower shower) {
    m_shower = std::move(shower);
}
