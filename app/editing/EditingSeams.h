#pragma once
// What the editing dialogs take from the desktop and the clock, behind hooks that tests replace: the
// file-open dialog and waiting.

#include <QString>

#include <functional>

class QWidget;

namespace editing {

inline constexpr unsigned kOfnFileMustExist = 0x1000;
inline constexpr unsigned kOfnHideReadOnly = 0x4;

struct OpenFileRequest {
    QString title;
    QString filter;        // Win32 form: "name|patterns|name|patterns|" (patterns separated by ';')
    QString initialFolder; // a Linux folder
    unsigned flags = 0;
};

using OpenFileHook = std::function<bool(QWidget* owner, const OpenFileRequest& request, QString& chosen)>;
using WaitHook = std::function<void(int milliseconds)>;

// Runs the file-open dialog; true with the chosen Linux path, false when it was cancelled.
bool getOpenFileName(QWidget* owner, const OpenFileRequest& request, QString& chosen);
void setOpenFileHook(OpenFileHook hook);

// The Win32 filter text as Qt's ("JPEG|*.jpg;*.jpeg|" -> "JPEG (*.jpg *.jpeg)"); pairs joined by ";;".
QString qtFileFilter(const QString& win32Filter);

// Waits while the events of the program go on (tests make it return at once).
void waitMilliseconds(int milliseconds);
void setWaitHook(WaitHook hook);

} // namespace editing
