/*
 * Gives the import dialog one entry point each for message boxes, the open-file choice and popup
 * menus. An installed hook replaces the real window completely and its result is returned
 * unchanged; without one the real window runs modally and its outcome is turned into the same
 * result type.
 */
#include "ImportDialogHooks.h"

#include "DatabaseUiText.h"
#include "app/widgets/Win32MessageBox.h"
#include "platform/filedialog/FileDialog.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

namespace dbimport {
namespace {

MessageHook& messageHook() {
    static MessageHook hook;
    return hook;
}

OpenFileHook& openFileHook() {
    static OpenFileHook hook;
    return hook;
}

MenuHook& menuHook() {
    static MenuHook hook;
    return hook;
}

} // namespace

void setMessageHook(MessageHook hook) {
    messageHook() = std::move(hook);
}

void setOpenFileHook(OpenFileHook hook) {
    openFileHook() = std::move(hook);
}

void setMenuHook(MenuHook hook) {
    menuHook() = std::move(hook);
}

int showMessage(QWidget* owner, const QString& text, std::uint32_t style) {
    if (messageHook())
        return messageHook()(owner, text, style);
    // The import's boxes are plain OK boxes; only their icon varies.
    showWin32MessageBox(owner, text, dbui::text(dbui::kProductName), style & 0xF0);
    // IDOK, the one result a plain OK box can have.
    return 1;
}

std::optional<ChosenFile> chooseOpenFile(QWidget* owner, const QStringList& filters, const QString& folder) {
    if (openFileHook())
        return openFileHook()(owner, filters, folder);
    QFileDialog dialog(owner, QString(), folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    platform::prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The dialog keeps its own spelling of each filter: the pair is found among those.
    const int pair = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    // A selected filter that is not in the dialog's list gives -1, which is reported as the first
    // pair.
    return ChosenFile{dialog.selectedFiles().front(), pair < 0 ? 0 : pair};
}

int popupMenu(QMenu& menu, const QPoint& at) {
    if (menuHook())
        return menuHook()(menu, at);
    QAction* chosen = menu.exec(at);
    // -1 means that nothing was picked. An action without data yields 0, so a menu that uses 0 as
    // an item value cannot tell the two apart.
    return chosen ? chosen->data().toInt() : -1;
}

} // namespace dbimport
