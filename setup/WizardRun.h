#pragma once
// Showing the wizards: a widget application for the run, message boxes in place of standard error, and the
// install or uninstall dialog run modally.

#include "CInstDrvApp.h"

namespace setup {

// Whether a window system is there to show the wizard on.
bool WizardDisplayAvailable();
// The wizard runner of the program: -1 (said on standard error) when there is no display.
int RunSetupWizard(CInstDrvApp& app, bool uninstall);
// Shows message boxes while a widget application runs (from any thread).
void InstallWidgetMessageBoxes();

} // namespace setup
