#pragma once
// The utility start-up program: checks the SDK service and the spooler, lets the user choose a printer of the
// series (or a display unit with /d), and opens the printer utility module of the driver folder for it.

#include "platform/module/Module.h"
#include "platform/win32/Win32Types.h"
#include "utility/printer/KbxVqUtlPrn.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

struct ModelDefinition;
class QListWidget;
class QPushButton;

using DlgPrinterUtilityProc = DlgPrinterUtilityFn; // the published block and entry of the module

// The program's own copy of the series' model table: driver name, definition, unit kind (0 printer, 1
// customer display unit).
struct UtlModelRow {
    const char16_t* driverName;
    const ModelDefinition* definition;
    std::int32_t unitKind;
};
inline constexpr DWORD kFeatureCustomerDisplay = 0x10;

class CDnlPosUtlDlg : public QDialog {
public:
    CDnlPosUtlDlg(int displayMode, QWidget* parent = nullptr);

    // Fills the list and decides: 110 with no printer of the series, 0 at once with exactly one, else the
    // dialog's own run (0 chosen, -1 closed from the title bar).
    int run();
    const QString& chosenPrinter() const { return chosen_; }
    QListWidget* list() const { return list_; }

    void OnExecute();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillList();

    int displayMode_;
    QString chosen_;
    QListWidget* list_ = nullptr;
    QPushButton* execute_ = nullptr;
};

class CDnlPosUtlApp {
public:
    CDnlPosUtlApp();

    // The whole start-up, from the service check to the utility's end; the program's exit code (0 when the
    // utility ran).
    int InitInstance(const QStringList& arguments);

    int displayMode() const { return displayMode_; }
    // How the utility module is loaded (tests replace it); by default from the driver folder's "3".
    std::function<platform::Module(const char16_t*)> loadModule;

private:
    int displayMode_ = 0;
    QString chosen_;
};

// The model table of the series.
const UtlModelRow* utlModelTable(std::size_t& count);
// The rows' driver names compared without case, in printer mode; the unit kind in display mode.
const UtlModelRow* findUtlModelRow(const std::u16string& driverName, int displayMode);
// True when the spooler answers (the built-in one always; CUPS when its server is reachable).
bool isSpoolerRunning();
