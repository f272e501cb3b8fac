// Holds the two exported entry points, one for the utility window and one for the hex editor, and
// the application object behind them. Both check their arguments, load the resource module, make
// it current, run a modal dialog, then put the previous module back and unload their own.
// DlgPrinterUtility also gets an application core for the owner window from CreateMainApp and uses
// a named mutex to keep a second window for the same display name and mode from opening. The cores
// and the log prefix live in the single object returned by theApp and outlast a call.
#define KBX_LOG_SOURCE ".\\utility\\printer\\PrinterUtilityApp.cpp"
#include "PrinterUtilityApp.h"

#include "KbxVqUtlPrn.h"
#include "MainApp.h"
#include "MyUtil.h"
#include "PrinterUtilityDlg.h"
#include "UtlLog.h"
#include "UtlResources.h"

#include "utility/controls/CDlgHexEditor.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"
#include "CommLib/WideFormat.h"

#include "platform/kernel/KernelObjects.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>

#include <clocale>
#include <filesystem>

namespace {

constexpr char16_t kResourceModule[] = u"KbxVqRes2.dll";
constexpr unsigned kMessageBoxIconError = 0x10;

int runModal(CPrinterUtilityDlg& dialog) {
    return dialog.DoModal();
}
// The function that runs the window; SetUtilityWindowRunner replaces it, and a null runner brings
// runModal back.
UtilityWindowRunner windowRunner = &runModal;

// The message boxes of the shared library are Qt's here.
void installMessageBoxes() {
    static bool installed = false;
    // The flag is set only when the presenter really goes in, so while UsesOwnMessageBoxes is
    // false each call asks again.
    if (installed || !UsesOwnMessageBoxes())
        return;
    installed = true;
    // The style packs two choices: bits 4 to 7 pick the icon, bits 0 to 3 the buttons. Style 0x34,
    // for example, gives a warning with Yes and No, and the answer comes back as 6 or 7.
    SetMessageBoxPresenter([](void* owner, std::u16string_view text, UINT style) {
        auto* parent = static_cast<QWidget*>(owner);
        const QString caption =
            parent && parent->parentWidget() ? parent->parentWidget()->windowTitle() : QString();
        const QMessageBox::Icon icon = (style & 0xF0) == 0x10   ? QMessageBox::Critical
                                       : (style & 0xF0) == 0x30 ? QMessageBox::Warning
                                       : (style & 0xF0) == 0x20 ? QMessageBox::Question
                                                                : QMessageBox::Information;
        // The buttons of the style, and the button chosen as the style's result (IDOK 1, IDCANCEL 2, IDYES 6,
        // IDNO 7), so that confirmations can be answered.
        const unsigned buttons = style & 0xF;
        const QMessageBox::StandardButtons offered = buttons == 1   ? QMessageBox::Ok | QMessageBox::Cancel
                                                     : buttons == 4 ? QMessageBox::Yes | QMessageBox::No
                                                                    : QMessageBox::Ok;
        QMessageBox box(icon, caption, QString::fromStdU16String(std::u16string(text)), offered, parent);
        const int chosen = box.exec();
        return chosen == QMessageBox::Yes      ? 6
               : chosen == QMessageBox::No     ? 7
               : chosen == QMessageBox::Cancel ? 2
                                               : 1;
    });
}

// Takes finished text from the caller because the module that failed to load is the one the
// utility's texts come from. Without own message boxes, message number 108 goes to the shared
// library instead, and caption and text are not used.
void showResourceFailure(void* owner, const std::u16string& caption, const QString& text) {
    if (!UsesOwnMessageBoxes()) {
        MyMessageBox(__LINE__, owner, 108, kMessageBoxIconError, nullptr, nullptr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdU16String(caption), text, QMessageBox::Ok,
                    static_cast<QWidget*>(owner));
    box.exec();
}

// Where the resource library is looked for, so that the message names the file that is missing.
QString resourceFilePath() {
    const QString file = QString::fromStdString(platform::moduleFileName("KbxVqRes2"));
    std::u16string folder;
    // The bare file name is still a usable message, so an unknown driver directory, or one without
    // a native path, falls back to it.
    if (platform::getPrinterDriverDirectory(folder) != ERROR_SUCCESS || folder.empty())
        return file;
    const std::filesystem::path native = platform::toNativePath(folder + u"\\3");
    return native.empty() ? file : QString::fromStdString((native / file.toStdString()).string());
}

} // namespace

// Made on first use and kept until the process ends, so cores and prefix are shared by all calls,
// nested ones included.
CPrinterUtilityApp& theApp() {
    static CPrinterUtilityApp app;
    return app;
}

// The pointer leads into logPrefix and holds only until that string is next assigned, which
// DlgPrinterUtility does on each call that passes its argument checks. Use it at once and do not
// store it.
const char16_t* LogPrefix() {
    return theApp().logPrefix.c_str();
}

void SetUtilityWindowRunner(UtilityWindowRunner runner) {
    windowRunner = runner ? runner : &runModal;
}

void CPrinterUtilityApp::InitInstance() {
    std::setlocale(LC_ALL, "");
}

// Finds or makes the core of an owner window. An existing core is returned as it is, without
// applying param again. On failure out stays null and the new core is dropped, never entering the
// list. The pointer handed out survives growth of the vector, which moves the unique_ptrs and not
// the cores.
int CPrinterUtilityApp::CreateMainApp(const PrinterUtilityParam& param, CMainApp*& out) {
    out = nullptr;
    for (const auto& app : mainApps)
        if (app->ownerWindow == param.ownerWindow) {
            UTL_LOG(LOG_DEBUG, u"[%s] Printer Utility already started.", LogPrefix());
            out = app.get();
            return 0;
        }
    auto app = std::make_unique<CMainApp>();
    if (const int r = app->Init(param)) {
        UTL_LOG(LOG_WARNING, u"[%s] Failed in internal processing.[err:%d]", LogPrefix(), r);
        return r;
    }
    out = app.get();
    mainApps.push_back(std::move(app));
    return 0;
}

// Ends and frees the core of this owner, so pointers from CreateMainApp are dead afterwards. An
// owner without a core is ignored, as after a failed Init.
void CPrinterUtilityApp::DeleteMainApp(void* ownerWindow) {
    for (auto it = mainApps.begin(); it != mainApps.end(); ++it)
        if ((*it)->ownerWindow == ownerWindow) {
            (*it)->Term();
            // Erasing invalidates the iterator, hence the return right after it; CreateMainApp
            // keeps at most one core per owner.
            mainApps.erase(it);
            return;
        }
}

void CPrinterUtilityApp::ToDetermineWhetherXPStyle(int& out) {
    // Qt's styles are always themed.
    out = QApplication::style() ? 1 : 0;
}

// Returns 0 after a normal run and also when the utility was already open, 105 for bad arguments,
// 108 without the resource module, 101 when the run ends in -1 or 3, or else the error of the
// core's Init.
extern "C" KBXVQUTLPRN_API int DlgPrinterUtility(const PrinterUtilityParam* param) {
    CPrinterUtilityApp& app = theApp();
    SetLogModule(LOG_MODULE_UTL_DLL);
    UTL_LOG(LOG_INFO, u"[IN] [%s]", LogPrefix());
    if (!param) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 105;
    }
    // The name may fill all 260 units without a terminator. Then exactly 260 are taken, since
    // measuring up to a terminator would read past them.
    const std::u16string name(param->printerName, std::u16string_view(param->printerName, 260).find(u'\0') ==
                                                          std::u16string_view::npos
                                                      ? 260
                                                      : std::u16string_view(param->printerName).size());
    if (name.empty()) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[PrinterNameLength:%d]", LogPrefix(), 0);
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 105;
    }
    if (!param->modelDefinition) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        UTL_ASSERT(ERROR_INVALID_PARAMETER);
        return 105;
    }
    app.InitInstance();
    installMessageBoxes();
    // Set only once the arguments are accepted, so the error lines above still carry the earlier
    // prefix.
    app.logPrefix = name;

    // Each call holds the library for itself, so that a call made while another window runs leaves that
    // window's texts in place.
    platform::Module resources = LoadDriverModule(kResourceModule);
    if (!resources) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s]", LogPrefix(), kResourceModule);
        showResourceFailure(param->ownerWindow, name,
                            QStringLiteral("Failed to read the resource file %1.").arg(resourceFilePath()));
        return 108;
    }
    UTL_LOG(LOG_INFO, u"[%s] Load the module.[mod:%s]", LogPrefix(), kResourceModule);
    // The module made current is a local of this call, so the former pointer must be back before
    // that local goes. In a nested call it belongs to the window still running.
    const platform::Module* previousResources = ResourceModule();
    SetResourceModule(&resources);

    // An owner whose window is open keeps its core: only a core this call made goes at the end.
    bool existed = false;
    // Asked before CreateMainApp, since afterwards the owner would be found in either case and the
    // core would never be deleted.
    for (const auto& m : app.mainApps)
        existed = existed || m->ownerWindow == param->ownerWindow;
    CMainApp* mainApp = nullptr;
    int result = app.CreateMainApp(*param, mainApp);
    if (result == 0) {
        // Mode is part of the name, so a display utility and a printer utility for one display
        // name can run side by side. A display name of Front in mode 1 gives Local\Front Display
        // Utility.
        std::u16string mutexName;
        FormatWide(mutexName, param->mode == 1 ? u"Local\\%s Display Utility" : u"Local\\%s Printer Utility",
                   mainApp->displayName.c_str());
        platform::KernelHandle mutex;
        bool running = platform::openMutex(mutexName, mutex) == ERROR_SUCCESS;
        if (!running) {
            // Another process can create the mutex between the open and this call, which then
            // reports ERROR_ALREADY_EXISTS. Any other failure counts as running too, so no window
            // opens without the mutex.
            const DWORD e = platform::createMutex(mutexName, false, mutex);
            running = e == ERROR_ALREADY_EXISTS || e != ERROR_SUCCESS;
        }
        if (!running) {
            auto* owner = static_cast<QWidget*>(param->ownerWindow);
            {
                // The inner block destroys the dialog before the mutex is given up and before
                // DeleteMainApp, because the dialog's destructor still uses mainApp.
                CPrinterUtilityDlg dialog(owner);
                dialog.mainApp = mainApp;
                UTL_LOG(LOG_INFO, u"[%s] Run printer setting utility.", LogPrefix());
                const int modal = windowRunner(dialog);
                UTL_LOG(LOG_INFO, u"[%s] Exit printer setting utility.[ret:%d]", LogPrefix(), modal);
                if (owner)
                    for (QWidget* w = owner; w; w = w->parentWidget())
                        w->repaint();
                // Other values, 0 included, leave result at 0.
                if (modal == -1 || modal == 3) {
                    UTL_LOG(LOG_WARNING, u"[%s] Fatal error.[err:%d]", LogPrefix(), modal);
                    result = 101;
                }
            }
            mutex = platform::KernelHandle();
        } else {
            UTL_LOG(LOG_INFO, u"[%s] Printer Utility already started", LogPrefix());
            // The open window of this process comes to the front; one of another process stays as it is.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<CPrinterUtilityDlg*>(w);
                    open && open->mainApp && open->mainApp->displayName == mainApp->displayName &&
                    open->mainApp->mode == mainApp->mode && open->isVisible()) {
                    // Display name and mode are the same two values the mutex name is built from.
                    open->raise();
                    open->activateWindow();
                }
        }
    }
    SetResourceModule(previousResources);
    resources.unload();
    UTL_LOG(LOG_INFO, u"[%s] Unload the module.[mod:%s]", LogPrefix(), kResourceModule);
    if (!existed)
        app.DeleteMainApp(param->ownerWindow);
    UTL_LOG(LOG_INFO, u"[OUT] [%s] [err:%d]", LogPrefix(), result);
    return result;
}

// Returns 0 when the edit is accepted, 10 when it is canceled, 103 for bad arguments and 101
// without the resource module. Length and anchor in param are written back only on acceptance.
extern "C" KBXVQUTLPRN_API int DlgHexEditor(HexEditorParam* param) {
    SetLogModule(LOG_MODULE_UTL_DLL);
    UTL_LOG(LOG_INFO, u"[IN] [%s]", LogPrefix());
    const auto leave = [](int result) {
        UTL_LOG(LOG_INFO, u"[OUT] [%s] [err:%d]", LogPrefix(), result);
        return result;
    };
    if (!param) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        return leave(103);
    }
    // The checks run on after a failure so that every wrong argument gets its log line: capacity 0
    // with length 4 logs two.
    bool bad = false;
    if (!param->buffer) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed in internal processing.", LogPrefix());
        bad = true;
    }
    if (param->capacity == 0) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[TotalLength:0]", LogPrefix());
        bad = true;
    }
    if (param->capacity < param->length) {
        UTL_LOG(LOG_ERROR, u"[%s] Invalid argument.[TotalLength:%d < EditLength:%d]", LogPrefix(),
                param->capacity, param->length);
        bad = true;
    }
    // Negative sizes never reach the grid.
    if (bad || param->capacity < 0 || param->length < 0)
        return leave(103);
    platform::Module resources = LoadDriverModule(kResourceModule);
    if (!resources) {
        UTL_LOG(LOG_ERROR, u"[%s] Failed to load module.[mod:%s]", LogPrefix(), kResourceModule);
        showResourceFailure(param->ownerWindow, std::u16string(),
                            QStringLiteral("Cannot get the resource DLL."));
        UTL_LOG(LOG_ERROR, u"[%s] Display error message box.", LogPrefix());
        return leave(101);
    }
    UTL_LOG(LOG_INFO, u"[%s] Load the module.[mod:%s]", LogPrefix(), kResourceModule);
    const platform::Module* previousResources = ResourceModule();
    SetResourceModule(&resources);
    int result = 10;
    {
        CDlgHexEditor dialog(static_cast<QWidget*>(param->ownerWindow));
        UTL_LOG(LOG_INFO, u"[%s] Launched an application.[app:BinaryEditor, total:%d, edit:%d]", LogPrefix(),
                param->capacity, param->length);
        // RECT's right and bottom lie outside the rectangle.
        QRect anchor(QPoint(param->anchor[0], param->anchor[1]),
                     QPoint(param->anchor[2] - 1, param->anchor[3] - 1));
        // Edited as a copy, so a canceled dialog leaves the caller's length as it was.
        int length = param->length;
        const int modal = dialog.Exec_Modal(param->buffer, param->capacity, length, anchor, param->placement);
        UTL_LOG(LOG_INFO, u"[%s] Shutdown an application.[app:BinaryEditor, ret:%d]", LogPrefix(), modal);
        if (modal == QDialog::Accepted) {
            result = 0;
            param->length = length;
            // Undoes the conversion above. An anchor of 10, 20, 110, 70 became a QRect with right
            // 109 and bottom 69, 100 by 50 in size, and goes back as 110 and 70 if the dialog
            // leaves it alone.
            param->anchor[0] = anchor.left();
            param->anchor[1] = anchor.top();
            param->anchor[2] = anchor.right() + 1;
            param->anchor[3] = anchor.bottom() + 1;
        } else {
            UTL_LOG(LOG_WARNING, u"[%s] Canceled by user.", LogPrefix());
        }
    }
    SetResourceModule(previousResources);
    resources.unload();
    UTL_LOG(LOG_INFO, u"[%s] Unload the module.[mod:%s]", LogPrefix(), kResourceModule);
    return leave(result);
}
