#pragma once
// The library's application object: the application cores of the open windows, one per owner window, and
// the printer name that every log line of the utility shows.

#include <memory>
#include <string>
#include <vector>

class CMainApp;
struct PrinterUtilityParam;

class CPrinterUtilityApp {
public:
    CPrinterUtilityApp() = default;
    ~CPrinterUtilityApp() = default;

    void InitInstance();
    int CreateMainApp(const PrinterUtilityParam& param, CMainApp*& out);
    void DeleteMainApp(void* ownerWindow);
    static void ToDetermineWhetherXPStyle(int& out);

    std::vector<std::unique_ptr<CMainApp>> mainApps;
    std::u16string logPrefix = u"?????";
};

CPrinterUtilityApp& theApp();

// The modal run of a window (tests replace it to look at the window before it runs).
class CPrinterUtilityDlg;
using UtilityWindowRunner = int (*)(CPrinterUtilityDlg& dialog);
void SetUtilityWindowRunner(UtilityWindowRunner runner);
