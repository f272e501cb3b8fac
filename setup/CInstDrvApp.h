#pragma once
// The setup program's run: log settings, the single-instance rule, the Result value the installer reads,
// the command line, the setup information, and one mode (a silent install, re-install, uninstall or
// certificate step, or a wizard). The wizards run the install or uninstall on a worker thread
// (InstallThread), which tells its window the result.

#include "CSetupParam.h"
#include "SetupInfo.h"

#include "platform/kernel/KernelObjects.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace setup {

inline constexpr char16_t kSetupMutexName[] = u"____DNL_DRIVER_INST_PROGRAME____";
inline constexpr char16_t kInstallerKey[] = u"SOFTWARE\\DNL\\PrinterDriver\\Installer";
// An open wizard answers on the user's program socket under this name; a second copy asks it to come to
// the front with the message named after the single-instance mutex.
inline constexpr char16_t kSetupWizardPipeName[] = u"\\\\.\\pipe\\KbxSetupWizard";
inline constexpr char16_t kSetupWizardActivateMessage[] = u"____DNL_DRIVER_INST_PROGRAME____";

// A wizard window as the worker thread sees it: the result is posted to it as its close message.
class WizardWindow {
public:
    virtual ~WizardWindow() = default;
    virtual void postClose(DWORD result) = 0;
};

// A worker thread the caller owns; destroying it waits for its end.
class SetupThread {
public:
    explicit SetupThread(std::function<DWORD()> body);
    ~SetupThread();
    SetupThread(const SetupThread&) = delete;
    SetupThread& operator=(const SetupThread&) = delete;

    bool running() const { return !done_; }
    // True when the thread ended within the time (INFINITE waits for ever).
    bool wait(DWORD timeoutMs);
    DWORD exitCode() const { return exitCode_; }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::atomic<bool> done_{false};
    DWORD exitCode_ = 0;
    std::thread thread_;
};

std::unique_ptr<SetupThread> MyAfxBeginThread(std::function<DWORD(void*)> proc, void* argument);

class CInstDrvApp {
public:
    // Runs a wizard (uninstall or install) and gives its end code; -1 when no wizard could be shown.
    using WizardRunner = std::function<int(CInstDrvApp& app, bool uninstall)>;

    CInstDrvApp();
    ~CInstDrvApp();
    CInstDrvApp(const CInstDrvApp&) = delete;
    CInstDrvApp& operator=(const CInstDrvApp&) = delete;

    // The one application object, while it lives.
    static CInstDrvApp* current();

    // The whole run for the command line's text; always false.
    bool InitInstance(std::u16string_view commandLine);
    bool IsFirstInstance();
    static void SetResult(DWORD value);

    void setWizardRunner(WizardRunner runner) { wizard_ = std::move(runner); }

    SetupInfo* setupInfo() const { return setupInfo_.get(); }
    CSetupParam* setupParam() const { return param_.get(); }

    // The program's exit status: 0 when a mode ran with result 0 or an open wizard of another copy came to
    // the front, 1 when a mode ran and failed, 2 when none ran.
    int exitStatus() const {
        if (modeRan_)
            return modeResult_ == 0 ? 0 : 1;
        return handedOver_ ? 0 : 2;
    }
    // A second copy found the first one's wizard and brought it forward.
    bool handedOver() const { return handedOver_; }
    DWORD modeResult() const { return modeResult_; }

private:
    platform::KernelHandle mutex_;
    std::unique_ptr<SetupInfo> setupInfo_;
    std::unique_ptr<CSetupParam> param_;
    WizardRunner wizard_;
    bool modeRan_ = false;
    bool handedOver_ = false;
    DWORD modeResult_ = 0;
};

// The worker of the wizards: installs or uninstalls as the application's records say, shows a failure
// (unless silent) and posts the result to the window. Returns the result.
DWORD InstallThread(WizardWindow* dialog);

// The failure text of a result ("... ( error code : n )", hexadecimal above 0x80000000; a full disk says so).
std::u16string SetupFailureText(DWORD result);
// What a failed result says on standard error: "disk full (error 112)", else "error n".
std::u16string SetupResultReason(DWORD result);

} // namespace setup
