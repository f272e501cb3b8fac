#pragma once
// The framework's modeless toolbar customisation dialog: the Commands page offers every command of the menu
// bar by menu (when menu scanning is on) to add to a toolbar, the Toolbars page shows or hides each toolbar
// and takes added buttons off again, the Options page turns text labels under the button images on or off.
// Menu shadows and animations are the platform style's own business and are not offered.

#include <QDialog>

#include <cstdint>

class QComboBox;
class QListWidget;
class QMainWindow;
class QToolBar;

class CMFCToolBarsCustomizeDialog : public QDialog {
public:
    // Control ids (object names) of the pages and their controls.
    static constexpr int IDC_CATEGORIES = 34110, IDC_COMMANDS = 34111, IDC_TARGET = 34112, IDC_ADD = 34113,
                         IDC_TOOLBARS = 34114, IDC_REMOVE = 34115, IDC_TEXT_LABELS = 34116, IDC_CLOSE = 34117;
    // Texts by string id: caption, the three pages, the buttons and the option.
    static constexpr std::uint32_t kCaption = 34120, kCommandsPage = 34121, kToolbarsPage = 34122,
                                   kOptionsPage = 34123, kAdd = 34124, kRemove = 34125, kTextLabels = 34126,
                                   kClose = 34127, kAllCommands = 34128;

    CMFCToolBarsCustomizeDialog(QMainWindow* frame, bool scanMenus);

    QListWidget* categories() const { return categories_; }
    QListWidget* commands() const { return commands_; }
    QListWidget* toolbars() const { return toolbars_; }

private:
    void fillCommands(int category);
    void addCommand();
    void removeAdded();
    QToolBar* chosenToolBar() const;

    QMainWindow* frame_;
    QListWidget* categories_ = nullptr;
    QListWidget* commands_ = nullptr;
    QComboBox* target_ = nullptr;
    QListWidget* toolbars_ = nullptr;
};
