#pragma once
// What every database-link dialog shares: texts by id (a missing one shows the generic error box and counts
// as empty), the operation and debug lines of the log, control ids as object names, and the seams of the
// folder and file choosers that tests script.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace dbdialogs {

// The text of a string id; when it cannot be loaded, the error box with string 15405 owned by owner, and an
// empty text.
QString dialogText(std::uint32_t id, QWidget* owner);
// The same without the error box (captions of controls).
QString captionText(std::uint32_t id);
std::u16string toU16(const QString& text);
QString fromU16(const std::u16string& text);

void logInfo(const char16_t* text);
void logDebug(const char16_t* text);
void logDebug(const std::u16string& text);

// Gives the widget its control id as object name and returns it.
template <class W> W* withId(W* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Black text on the dialog's face colour: the borderless boxes read as text above their underline.
void onDialogFace(QWidget* widget);

// A folder chosen by the user (a Linux path), or none when cancelled.
using FolderChooser =
    std::function<std::optional<QString>(QWidget* owner, const QString& title, const QString& startFolder)>;
// A file to save to (a Linux path), or none when cancelled.
using SaveFileChooser = std::function<std::optional<QString>(
    QWidget* owner, const QString& filter, const QString& startFolder, const QString& defaultSuffix)>;
// Null restores the standard file dialogs.
void setFolderChooser(FolderChooser chooser);
void setSaveFileChooser(SaveFileChooser chooser);
std::optional<QString> chooseFolder(QWidget* owner, const QString& title, const QString& startFolder);
std::optional<QString> chooseSaveFile(QWidget* owner, const QString& filter, const QString& startFolder,
                                      const QString& defaultSuffix);

// The Windows path text of a chosen Linux path; empty when it lies outside the mapped folders.
std::u16string windowsPathOf(const QString& nativePath);
// The Linux path of Windows path text.
QString nativePathOf(const std::u16string& windowsPath);

} // namespace dbdialogs
