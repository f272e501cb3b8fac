#pragma once
// Printer work of the code page editor behind the modal progress dialog: the work runs on a worker thread
// of its own, which waits for the dialog's window, starts its animation and closes it when done; the
// calling thread runs the dialog and then waits for the worker.

#include <QString>

#include <functional>

class CDlgCommunication;
class QWidget;

// The error line of a dialog that did not come up in time, naming what was waiting for it.
inline constexpr char16_t kDialogLateForCommunication[] =
    u"[%s] Failed due to timeout.[Launch dialog during communication.]";
inline constexpr char16_t kDialogLateForDefragmentation[] =
    u"[%s] Failed due to timeout.[Launch dialog to execute defragmentation.]";

// The work's result, 203 when the dialog did not come up in time (logged with lateLine), 104 when no thread
// could be started, or the dialog's own code when it could not run. slot, when given, points to the dialog
// while it exists.
int RunBehindCommunication(QWidget* parent, const QString& text,
                           const std::function<int(CDlgCommunication&)>& work,
                           CDlgCommunication** slot = nullptr,
                           const char16_t* lateLine = kDialogLateForCommunication);
