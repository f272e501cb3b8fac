#pragma once
// The printer and port selection page of the install wizard, reached through these calls: the wizard knows
// the page only by them, whichever discovery builds it.

#include "platform/win32/Win32Types.h"

#include <functional>
#include <string>

class QWidget;

namespace setup {

class CSelPrnDlg;

// Creates the page as a child of the wizard host for one interface kind and starts its discovery. The page
// enables the host's buttons (object names "1" and "2") as it sees fit and calls portReady in the window
// thread once the port for the install is ready. Null when it cannot be made.
CSelPrnDlg* CreateSelPrnDlg(QWidget* host, DWORD interfaceKind, std::function<void()> portReady);
QWidget* SelPrnDlgWindow(CSelPrnDlg* page);
// The host's Install button was pressed: the page checks or creates the port.
void SelPrnDlgInstallPressed(CSelPrnDlg* page);
// The port the page made ready; false when there is none.
bool SelPrnDlgGetResult(CSelPrnDlg* page, std::u16string& portName);
// Stops the page's discovery and destroys it.
void DestroySelPrnDlg(CSelPrnDlg* page);

} // namespace setup
