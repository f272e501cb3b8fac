#include "app/frame/CMFCToolBarsCustomizeDialog.h"

#include "app/lang/LanguageLibrary.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Marks the buttons this dialog added, the only ones it takes off again.
constexpr char kAddedProperty[] = "kbxCustomizeAdded";

QString plain(QString text) {
    return text.remove(u'&');
}

void collect(const QMenu* menu, std::vector<QAction*>& into) {
    for (QAction* action : menu->actions()) {
        if (action->menu())
            collect(action->menu(), into);
        else if (!action->isSeparator() && action->data().toUInt() != 0)
            into.push_back(action);
    }
}

template <class T> T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CMFCToolBarsCustomizeDialog::CMFCToolBarsCustomizeDialog(QMainWindow* frame, bool scanMenus)
    : QDialog(frame), frame_(frame) {
    setObjectName(QStringLiteral("34104"));
    setWindowTitle(resourceString(kCaption));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* tabs = new QTabWidget(this);

    // Commands: by menu, then all of them.
    auto* commandsPage = new QWidget(tabs);
    categories_ = named(new QListWidget(commandsPage), IDC_CATEGORIES);
    commands_ = named(new QListWidget(commandsPage), IDC_COMMANDS);
    target_ = named(new QComboBox(commandsPage), IDC_TARGET);
    auto* add = named(new QPushButton(resourceString(kAdd), commandsPage), IDC_ADD);
    std::vector<QAction*> all;
    if (scanMenus && frame->menuBar()) {
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu())
                continue;
            std::vector<QAction*> actions;
            collect(top->menu(), actions);
            auto* item = new QListWidgetItem(plain(top->text()), categories_);
            QVariantList list;
            for (QAction* action : actions) {
                list.push_back(QVariant::fromValue(static_cast<QObject*>(action)));
                all.push_back(action);
            }
            item->setData(Qt::UserRole, list);
        }
    }
    for (QToolBar* bar : frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        target_->addItem(bar->windowTitle(), QVariant::fromValue(static_cast<QObject*>(bar)));
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && action->data().toUInt() != 0 &&
                std::find(all.begin(), all.end(), action) == all.end())
                all.push_back(action);
    }
    QVariantList everything;
    for (QAction* action : all)
        everything.push_back(QVariant::fromValue(static_cast<QObject*>(action)));
    (new QListWidgetItem(resourceString(kAllCommands), categories_))->setData(Qt::UserRole, everything);
    auto* commandsLayout = new QVBoxLayout(commandsPage);
    auto* lists = new QHBoxLayout;
    lists->addWidget(categories_);
    lists->addWidget(commands_, 1);
    commandsLayout->addLayout(lists);
    auto* adding = new QHBoxLayout;
    adding->addWidget(target_, 1);
    adding->addWidget(add);
    commandsLayout->addLayout(adding);
    connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) { fillCommands(row); });
    connect(add, &QPushButton::clicked, this, [this] { addCommand(); });
    tabs->addTab(commandsPage, resourceString(kCommandsPage));

    // Toolbars: shown or hidden, and the added buttons taken off.
    auto* barsPage = new QWidget(tabs);
    toolbars_ = named(new QListWidget(barsPage), IDC_TOOLBARS);
    for (QToolBar* bar : frame->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* item = new QListWidgetItem(bar->windowTitle(), toolbars_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(bar->isVisible() ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(bar)));
    }
    connect(toolbars_, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
        if (auto* bar = qobject_cast<QToolBar*>(item->data(Qt::UserRole).value<QObject*>()))
            bar->setVisible(item->checkState() == Qt::Checked);
    });
    auto* remove = named(new QPushButton(resourceString(kRemove), barsPage), IDC_REMOVE);
    connect(remove, &QPushButton::clicked, this, [this] { removeAdded(); });
    auto* barsLayout = new QVBoxLayout(barsPage);
    barsLayout->addWidget(toolbars_);
    barsLayout->addWidget(remove, 0, Qt::AlignRight);
    tabs->addTab(barsPage, resourceString(kToolbarsPage));

    auto* optionsPage = new QWidget(tabs);
    auto* textLabels = named(new QCheckBox(resourceString(kTextLabels), optionsPage), IDC_TEXT_LABELS);
    textLabels->setChecked(frame->toolButtonStyle() == Qt::ToolButtonTextUnderIcon);
    connect(textLabels, &QCheckBox::toggled, frame, [frame](bool on) {
        frame->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    });
    auto* optionsLayout = new QVBoxLayout(optionsPage);
    optionsLayout->addWidget(textLabels);
    optionsLayout->addStretch();
    tabs->addTab(optionsPage, resourceString(kOptionsPage));

    auto* close = named(new QPushButton(resourceString(kClose), this), IDC_CLOSE);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(close, 0, Qt::AlignRight);
    categories_->setCurrentRow(0);
}

void CMFCToolBarsCustomizeDialog::fillCommands(int category) {
    commands_->clear();
    QListWidgetItem* item = categories_->item(category);
    if (!item)
        return;
    for (const QVariant& value : item->data(Qt::UserRole).toList()) {
        auto* action = qobject_cast<QAction*>(value.value<QObject*>());
        if (!action)
            continue;
        auto* row = new QListWidgetItem(action->icon(), plain(action->text()), commands_);
        row->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(action)));
    }
    commands_->setCurrentRow(0);
}

QToolBar* CMFCToolBarsCustomizeDialog::chosenToolBar() const {
    return qobject_cast<QToolBar*>(target_->currentData().value<QObject*>());
}

void CMFCToolBarsCustomizeDialog::addCommand() {
    QListWidgetItem* row = commands_->currentItem();
    QToolBar* bar = chosenToolBar();
    auto* action = row ? qobject_cast<QAction*>(row->data(Qt::UserRole).value<QObject*>()) : nullptr;
    if (!bar || !action)
        return;
    // A button of its own that triggers the command's action, so that taking it off leaves the menus alone.
    auto* button = new QAction(action->icon(), action->text(), bar);
    button->setData(action->data());
    button->setProperty(kAddedProperty, true);
    connect(button, &QAction::triggered, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    button->setEnabled(action->isEnabled());
    bar->addAction(button);
}

void CMFCToolBarsCustomizeDialog::removeAdded() {
    QListWidgetItem* item = toolbars_->currentItem();
    auto* bar = item ? qobject_cast<QToolBar*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
    if (!bar)
        return;
    const QList<QAction*> actions = bar->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if ((*it)->property(kAddedProperty).toBool()) {
            bar->removeAction(*it);
            (*it)->deleteLater();
            return;
        }
}
