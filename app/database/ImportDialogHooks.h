#pragma once
// The seams of the import dialog that tests script: message boxes (the application installs its own, with
// the product caption and Win32 styles and results), the open-file choice and the column menus' popup.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QMenu;
class QPoint;
class QWidget;

namespace dbimport {

inline constexpr std::uint32_t kIconError = 0x10, kIconWarning = 0x30, kIconInformation = 0x40;

// Shows text with the style (Win32 MB_* bits); returns the Win32 result (IDOK 1).
using MessageHook = std::function<int(QWidget* owner, const QString& text, std::uint32_t style)>;
// The chosen file (a Linux path) and the index of the chosen filter pair, or none when cancelled.
struct ChosenFile {
    QString path;
    int filterIndex = 0; // 0-based pair index
};
using OpenFileHook = std::function<std::optional<ChosenFile>(QWidget* owner, const QStringList& filters,
                                                             const QString& folder)>;
// The item picked from a popup menu at a point (its action's data), or -1.
using MenuHook = std::function<int(QMenu& menu, const QPoint& at)>;

void setMessageHook(MessageHook hook);
void setOpenFileHook(OpenFileHook hook);
void setMenuHook(MenuHook hook);

int showMessage(QWidget* owner, const QString& text, std::uint32_t style);
std::optional<ChosenFile> chooseOpenFile(QWidget* owner, const QStringList& filters, const QString& folder);
int popupMenu(QMenu& menu, const QPoint& at);

} // namespace dbimport
