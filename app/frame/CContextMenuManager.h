#pragma once
// The application's context-menu manager: every popup menu of the program is shown through it, so that a
// test can script the choice in place of the menu's own loop.

#include <QPoint>

#include <functional>

class QAction;
class QMenu;

class CContextMenuManager {
public:
    // Shows a popup menu and returns the chosen action, or null when the menu was dismissed.
    using MenuShower = std::function<QAction*(QMenu& menu, QPoint screen)>;

    // The one manager of the program.
    static CContextMenuManager& instance();

    // Tracks the menu at the screen point through the installed shower, else runs the menu's own loop.
    QAction* TrackPopupMenu(QMenu& menu, QPoint screen) const;
    // Empty: the menu's own loop again.
    void setMenuShower(MenuShower shower);

private:
    MenuShower m_shower;
};
