#pragma once
// Printer work of the code page editor behind the modal progress dialog: the work runs on a worker thread
// of its own, which waits for the dialog's window, starts its animation and closes it when done; the
// calling thread runs the dialog and then waits for the worker.

#include <QString>

#include <functional>

class CDlgCommunication;
class QWidget;

// The work's result, 203 when the dialog did not come up in time, 104 when no thread could be started, or
// the dialog's own code when it could not run. slot, when given, points to the dialog while it exists.
int RunBehindCommunication(QWidget* parent, const QString& text,
                           const std::function<int(CDlgCommunication&)>& work,
                           CDlgCommunication** slot = nullptr);
