/*
 * Gives the database dialogs their shared text lookup, string and path conversions, log lines and
 * choosers. Each chooser function first looks for a replacement held in a function-local static
 * and opens the Qt dialog only when that is empty. Both ways report a cancelled choice as nullopt,
 * so callers need a single test.
 */
#include "DialogSupport.h"

#include "Models/Common/KbxModelLog.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/paths/KnownFolders.h"

#include <QFileDialog>
#include <QPalette>
#include <QWidget>

namespace dbdialogs {
namespace {

// The static is built on first use, so a setter called early in start-up already finds it. An
// empty function object means that no replacement is set.
FolderChooser& folderChooser() {
    static FolderChooser chooser;
    return chooser;
}

SaveFileChooser& saveFileChooser() {
    static SaveFileChooser chooser;
    return chooser;
}

} // namespace

QString dialogText(std::uint32_t id, QWidget* owner) {
    std::u16string text;
    if (loadResourceString(id, text))
        return fromU16(text);
    // If the fallback string cannot be loaded either, the box is shown with empty text. The caller
    // gets a null QString, which can still be appended or shown.
    std::u16string missing;
    loadResourceString(kStringFileCannotOpen, missing);
    ShowMessageText(1, owner, mb::ICONERROR, missing.c_str());
    return {};
}

QString captionText(std::uint32_t id) {
    return resourceString(id);
}

std::u16string toU16(const QString& text) {
    return text.toStdU16String();
}

QString fromU16(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

void logInfo(const char16_t* text) {
    kbxlog::info(text);
}

void logDebug(const char16_t* text) {
    kbxlog::debug(text);
}

void logDebug(const std::u16string& text) {
    kbxlog::debug(text);
}

// Base is the fill behind the text of an edit box. The widget's own palette is copied and changed,
// so its other colours stay as they were.
void onDialogFace(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

void setFolderChooser(FolderChooser chooser) {
    folderChooser() = std::move(chooser);
}

void setSaveFileChooser(SaveFileChooser chooser) {
    saveFileChooser() = std::move(chooser);
}

std::optional<QString> chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) {
    if (folderChooser())
        return folderChooser()(owner, title, startFolder);
    const QString folder = QFileDialog::getExistingDirectory(owner, title, startFolder);
    // Qt reports a cancelled folder dialog as an empty string.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> chooseSaveFile(QWidget* owner, const QString& filter, const QString& startFolder,
                                      const QString& defaultSuffix) {
    if (saveFileChooser())
        return saveFileChooser()(owner, filter, startFolder, defaultSuffix);
    // A dialog object is used instead of the static getSaveFileName, since the default suffix and
    // prepareFileDialog both need an instance to work on.
    QFileDialog dialog(owner, QString(), startFolder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    platform::prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

std::u16string windowsPathOf(const QString& nativePath) {
    return platform::toWindowsPath(std::filesystem::path(nativePath.toStdString()));
}

QString nativePathOf(const std::u16string& windowsPath) {
    return QString::fromStdString(platform::toNativePath(windowsPath).string());
}

} // namespace dbdialogs
