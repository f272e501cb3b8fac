/*
 * Builds menus from text resources and keeps one action per command id, shared by every menu that
 * lists it. A triggered action goes to the application's router, and the same router refreshes the
 * states of all actions on a timer and whenever a menu opens.
 */
#include "app/frame/FrameWindow.h"

#include "app/frame/Accelerators.h"
#include "app/frame/FrameApplication.h"
#include "app/frame/LanguageLibrary.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {
constexpr int kIdleUpdateMs = 250;
constexpr std::uint32_t kMenuResourceBase = 0x10000;
} // namespace

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent), idleTimer_(new QTimer(this)) {
    idleTimer_->setInterval(kIdleUpdateMs);
    connect(idleTimer_, &QTimer::timeout, this, [this] { updateCommandStates(); });
    idleTimer_->start();
}

FrameWindow::~FrameWindow() {
    // The application must not keep a pointer to a destroyed window, but a window that is not its
    // main window leaves the pointer alone.
    if (FrameApplication* app = FrameApplication::instance(); app && app->GetMainWnd() == this)
        app->SetMainWnd(nullptr);
}

QAction* FrameWindow::commandAction(std::uint32_t commandId) {
    // An existing action is returned again, so its state, shortcuts and trigger connection exist
    // once per id.
    for (QAction* action : actions_)
        if (action->data().toUInt() == commandId)
            return action;
    auto* action = new QAction(commandMenuText(commandId), this);
    action->setData(commandId);
    action->setStatusTip(commandStatusTip(commandId));
    action->setObjectName(QString::number(commandId));
    if (const QList<QKeySequence> keys = acceleratorsFor(commandId); !keys.isEmpty())
        action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, [commandId] {
        if (FrameApplication* app = FrameApplication::instance())
            app->router().execute(commandId);
    });
    // Adding the action to the window itself lets its shortcuts work even when no menu holds it.
    addAction(action);
    actions_.push_back(action);
    return action;
}

void FrameWindow::fillMenu(QMenu* menu, const QString& items, int depth) {
    for (const QString& item : items.split(u',', Qt::SkipEmptyParts)) {
        // "@n": a submenu, the first popup of menu resource n; a resource that names itself ends at the
        // limit.
        if (item.trimmed().startsWith(u'@')) {
            // The top menu has depth 0, so submenus nest at most four deep; an "@n" entry found at
            // depth 4 is dropped.
            constexpr int kMaxSubmenuDepth = 4;
            if (depth >= kMaxSubmenuDepth)
                continue;
            // "@12" reads resource 0x10000 + 12 = 0x1000C. Popups are split by ';', a popup's
            // title ends at the first ':', and its items are split by ','.
            const QString popup =
                resourceString(kMenuResourceBase + item.trimmed().mid(1).toUInt()).section(u';', 0, 0);
            fillMenu(menu->addMenu(popup.section(u':', 0, 0)), popup.section(u':', 1), depth + 1);
            continue;
        }
        const std::uint32_t id = item.trimmed().toUInt();
        // toUInt also gives 0 for text that is not a number, so such an item becomes a separator
        // too.
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(commandAction(id));
    }
    // Connected for submenus as well, since each is filled by its own call; every opening
    // refreshes all actions, not only those of that menu.
    connect(menu, &QMenu::aboutToShow, this, [this] { updateCommandStates(); });
}

void FrameWindow::buildMenuBar(std::uint32_t menuId) {
    const QString description = resourceString(kMenuResourceBase + menuId);
    for (const QString& popup : description.split(u';', Qt::SkipEmptyParts))
        fillMenu(menuBar()->addMenu(popup.section(u':', 0, 0)), popup.section(u':', 1));
}

// Uses only the first popup of the resource; the menu belongs to parent, or to the caller when
// parent is null.
QMenu* FrameWindow::createMenuFromResource(std::uint32_t menuId, QWidget* parent) {
    const QString popup = resourceString(kMenuResourceBase + menuId).section(u';', 0, 0);
    auto* menu = new QMenu(popup.section(u':', 0, 0), parent);
    fillMenu(menu, popup.section(u':', 1));
    return menu;
}

void FrameWindow::updateCommandStates() {
    if (FrameApplication* app = FrameApplication::instance())
        app->router().updateActions(actions_);
}
