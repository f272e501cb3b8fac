/*
 * Carries one setup run from the command line to the Result value, and supplies the worker thread
 * that the wizards use. InitInstance takes the single-instance mutex, parses the command line,
 * loads the setup information and then runs one silent mode or hands over to the wizard runner. A
 * wizard starts InstallThread through MyAfxBeginThread; that worker finds the application through
 * CInstDrvApp::current() and reads the same parameter and setup records. Those records must
 * therefore outlive the worker, which SetupThread helps to ensure by joining in its destructor.
 * Failures go to standard error or a box, and the outcome goes to the registry and to the fields
 * behind exitStatus.
 */
#include "CInstDrvApp.h"

#include "Install.h"
#include "SetupHelpers.h"
#include "SetupLog.h"
#include "SetupTexts.h"
#include "Uninstall.h"

#include "CommLib/Interface.h"
#include "CommLib/System/SysInfo.h"
#include "platform/appmessage/AppMessage.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/win32/Win32Error.h"

#include <cstdio>

namespace setup {
namespace {

// Atomic because the wizard's worker reads it through current() while another thread owns the
// application object.
std::atomic<CInstDrvApp*> theApp{nullptr};

} // namespace

// The body runs without the lock, so wait can time out while it works. The exit code is stored
// before done_ is set, so whoever sees the thread as ended also reads the final code. The body
// must not throw: an exception that leaves a thread function terminates the program.
SetupThread::SetupThread(std::function<DWORD()> body) {
    thread_ = std::thread([this, body = std::move(body)] {
        const DWORD code = body();
        std::lock_guard lock(mutex_);
        exitCode_ = code;
        done_ = true;
        ended_.notify_all();
    });
}

SetupThread::~SetupThread() {
    // The thread reads the application's records and its window: it must end before they go.
    if (thread_.joinable())
        thread_.join();
}

// The predicate covers a thread that ended before the call as well as spurious wake-ups. The
// return value is read from done_, so wait(0) simply tells whether the thread has ended.
bool SetupThread::wait(DWORD timeoutMs) {
    std::unique_lock lock(mutex_);
    if (timeoutMs == INFINITE)
        ended_.wait(lock, [this] { return done_.load(); });
    else
        ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_.load(); });
    return done_;
}

// An empty proc gives a null pointer and no thread. The argument is passed on as a bare pointer,
// so the caller must keep its target alive until the thread ends.
std::unique_ptr<SetupThread> MyAfxBeginThread(std::function<DWORD(void*)> proc, void* argument) {
    if (!proc) {
        SLOG_D(u"Begin the thread. [%d]", 0);
        return nullptr;
    }
    auto thread =
        std::make_unique<SetupThread>([proc = std::move(proc), argument] { return proc(argument); });
    SLOG_D(u"Begin the thread. [%d]", 1);
    return thread;
}

CInstDrvApp::CInstDrvApp() {
    theApp = this;
}

CInstDrvApp::~CInstDrvApp() {
    CInstDrvApp* self = this;
    // Clears the pointer only if it still names this object; a newer application object that
    // replaced it stays current.
    theApp.compare_exchange_strong(self, nullptr);
}

CInstDrvApp* CInstDrvApp::current() {
    return theApp;
}

// The mutex is created as owned and is kept in mutex_ only by the first copy. A second copy counts
// as handed over only when the message was delivered and the wizard answered 1; exitStatus then
// gives 0 instead of 2.
bool CInstDrvApp::IsFirstInstance() {
    platform::KernelHandle handle;
    const DWORD e = platform::createMutex(kSetupMutexName, true, handle);
    if (e == ERROR_ALREADY_EXISTS) {
        // The first copy's wizard, when one is open, comes to the front; a silent run shows none.
        std::int64_t answer = 0;
        handedOver_ = platform::sendAppMessage({kSetupWizardActivateMessage, 0, 0}, &answer, 2000,
                                               kSetupWizardPipeName) == ERROR_SUCCESS &&
                      answer == 1;
        return false;
    }
    if (e != ERROR_SUCCESS)
        return false;
    mutex_ = std::move(handle);
    return true;
}

void CInstDrvApp::SetResult(DWORD value) {
    // Registry errors here are not reported: the installer then reads no outcome.
    platform::RegistryKey key;
    if (platform::RegistryKey::create(platform::RegistryHive::LocalMachine, kInstallerKey, key) ==
        ERROR_SUCCESS)
        key.setDword(u"Result", value);
}

bool CInstDrvApp::InitInstance(std::u16string_view commandLine) {
    modeRan_ = false;
    handedOver_ = false;
    CInterface& log = GetProgramLog();
    if (!log.bRead)
        ReadLogSettings(&log);
    {
        std::lock_guard lock(log.csSettings);
        log.LogLevelPos = 0x96;
        log.bFixed = 1;
    }
    SetLogModule(LOG_MODULE_DRV_INS);

    SLOG_I(u"Start printer driver install...");
    SetResult(0);
    SLOG_I(u"Init result registry...");

    // Drops the records and gives up the mutex, so that the next copy can run. It must come after
    // the mode or wizard has returned, since both work on these records. It returns false so that
    // an exit path can end with "return cleanup()".
    const auto cleanup = [this] {
        SLOG_I(u"Cleanup printer driver install.");
        param_.reset();
        FreeDriverInfoData(setupInfo_);
        if (mutex_.valid())
            platform::releaseMutex(mutex_);
        mutex_.close();
        SLOG_I(u"Finish printer driver install.");
        return false;
    };

    // A run that ends before its mode says why and leaves a failure in Result, so that an installer that
    // reads Result never takes an install that did not happen for one that did.
    const auto failed = [&cleanup](DWORD code, const std::u16string& why) {
        ReportSetupFailure(why);
        SetResult(code);
        return cleanup();
    };

    if (!IsFirstInstance()) {
        SLOG_E(u"Multiple program launched!");
        if (!handedOver_) {
            ReportSetupFailure(u"another setup program runs already; run this again when it has ended");
            SetResult(ERROR_ALREADY_EXISTS);
        }
        return false;
    }
    // Up to three tries, ending at the first success. The run goes on even if all three fail.
    for (int i = 0; i < 3 && !ControlSpooler(false); ++i) {
    }
    param_ = std::make_unique<CSetupParam>();
    SLOG_I(u"Get Command line [%s]", std::u16string(commandLine).c_str());
    if (!param_->GetCmdParam(commandLine))
        return failed(ERROR_INVALID_PARAMETER,
                      u"the command line is not complete or not understood: " + std::u16string(commandLine));

    SLOG_I(u"Get Inf information...");
    const DWORD mode = param_->modeBits;
    setupInfo_ = CreateDriverInfoData(param_->infFileName);
    if (!setupInfo_) {
        // An uninstall or a silent run reports through failed() at the end of this block; only an
        // interactive install shows a box. Uninstall is tested first, so a silent uninstall is
        // logged as an uninstall.
        if (mode & kModeUninstall) {
            SLOG_E(u"[err] CreateDriverInfoData for uninstall");
        } else if (mode & kModeSilent) {
            SLOG_E(u"[err] CreateDriverInfoData for install");
        } else {
            SLOG_E(u"[err] Get Inf information...");
            std::u16string text = LoadSetupString(160);
            if (!param_->infFileName.empty())
                text += u"\n(" + PathText(param_->infFileName) + u")";
            ShowSetupError(text);
            SetResult(ERROR_FILE_NOT_FOUND);
            return cleanup();
        }
        std::u16string why = u"the driver package's setup information cannot be read";
        if (!param_->infFileName.empty())
            why += u" (" + PathText(param_->infFileName) + u")";
        return failed(ERROR_FILE_NOT_FOUND, why);
    }
    if (setupInfo_->driver->models.empty()) {
        SLOG_E(u"[err] pModelList is null!");
        return failed(ERROR_FILE_NOT_FOUND, u"the driver package names no printer model");
    }
    SLOG_I(u"Check Parameters...");
    if (!param_->CmdParamCheck(mode & kModeSilent, *setupInfo_)) {
        SLOG_I(u"Parameter check error!!");
        // The check said why (a box, or standard error in a silent run).
        SetResult(ERROR_INVALID_PARAMETER);
        return cleanup();
    }
    if (!setupInfo_->host->is64Bit) {
        ShowSetupError(LoadSetupString(157));
        SetResult(ERROR_NOT_SUPPORTED);
        return false;
    }

    SLOG_I(u"Check Install mode...");
    const std::u16string path = PathText(setupInfo_->driver->path);
    const std::u16string port = param_->portName.value_or(u"");
    std::vector<std::u16string> models;
    // A missing or empty model name leaves the list empty rather than adding an empty name to it.
    if (param_->modelName && !param_->modelName->empty())
        models.push_back(*param_->modelName);
    DWORD result = 0;
    bool ran = true;
    if (mode & kSilentRunBits) {
        // The order decides when several bits are set: uninstall, re-install, certificate, then
        // plain install. A re-install takes its models from the host's driver list, not from the
        // command line. The texts chosen for a failure below test the bits in the same order and
        // must be kept in step.
        if (mode & kModeUninstall) {
            SLOG_I(u"Start Silent Uninstall...");
            result = Uninstall(setupInfo_.get());
            SLOG_I(u"Done Silent Uninstall (result:%08x) [%s]", unsigned(result), path.c_str());
        } else if (mode & kModeReinstall) {
            SLOG_I(u"Start Silent Re-Install...");
            result = Install(setupInfo_.get(), setupInfo_->host->drivers, port);
            SLOG_I(u"Done Silent Re-install (result:%08x) [%s]", unsigned(result), path.c_str());
        } else if (mode & kModeCertificate) {
            SLOG_I(u"Start Silent Install Certificate...");
            result = InstallCertificate(GetModuleFolder());
            SLOG_I(u"Done Silent Install Certificate (result:%08x) [%s]", unsigned(result), path.c_str());
        } else {
            SLOG_I(u"Start Silent Install...");
            result = Install(setupInfo_.get(), models, port);
            SLOG_I(u"Done Silent Install (result:%08x) [%s]", unsigned(result), path.c_str());
        }
    } else {
        const bool uninstall = (mode & kModeUninstall) != 0;
        SLOG_I(uninstall ? u"Show Uninstall wizard" : u"Show Install wizard");
        // A negative end code, or no runner at all, means that no wizard was shown. modeRan_ then
        // stays false and exitStatus gives 2. Any other end code becomes the result.
        const int end = wizard_ ? wizard_(*this, uninstall) : -1;
        ran = end >= 0;
        result = ran ? DWORD(end) : 0;
        if (ran)
            SLOG_I(uninstall ? u"Done wizard UniInstall (result:%d) [%s]"
                             : u"Done wizard Install (result:%d) [%s]",
                   int(result), path.c_str());
    }
    // Only silent runs are reported here, because a wizard's worker shows its own failure. An
    // install that ends with 112 gives "the install failed: disk full (error 112)".
    if (ran && result != ERROR_SUCCESS && (mode & kSilentRunBits)) {
        const char16_t* what = (mode & kModeUninstall)     ? u"the uninstall"
                               : (mode & kModeReinstall)   ? u"the re-install"
                               : (mode & kModeCertificate) ? u"the certificate install"
                                                           : u"the install";
        SLOG_E(u"[err] %s failed (result:%08x)", what, unsigned(result));
        ReportSetupFailure(std::u16string(what) + u" failed: " + SetupResultReason(result));
    }
    if (ran) {
        SetResult(result);
        SLOG_I(u"Set result to register (%08x)...", unsigned(result));
        modeRan_ = true;
        modeResult_ = result;
    }
    return cleanup();
}

namespace {

// Small codes read best in decimal and HRESULT-like ones in hexadecimal: 5 gives "5", 0x80070005
// gives "0x80070005".
std::u16string resultCode(DWORD result) {
    char code[32];
    if (result <= 0x80000000u)
        std::snprintf(code, sizeof code, "%d", int(result));
    else
        std::snprintf(code, sizeof code, "%#08x", unsigned(result));
    return platform::utf8ToUtf16(code);
}

// Windows has two codes for a full disk, 112 and 39; both get the same wording.
bool diskFull(DWORD result) {
    return result == ERROR_DISK_FULL || result == ERROR_HANDLE_DISK_FULL;
}

} // namespace

std::u16string SetupResultReason(DWORD result) {
    return diskFull(result) ? u"disk full (error " + resultCode(result) + u")"
                            : u"error " + resultCode(result);
}

// For result 5 the loaded text is followed by "( error code : 5 )" on a new line, for 112 by "(
// error code : 112, disk full )".
std::u16string SetupFailureText(DWORD result) {
    return LoadSetupString(148) + u"\n\r( error code : " + resultCode(result) +
           (diskFull(result) ? u", disk full )" : u" )");
}

DWORD InstallThread(WizardWindow* dialog) {
    SLOG_D(u"Enter install thread.");
    // This value stands when the application, its parameters or tagged setup information are
    // missing, so that a worker that did nothing reports a failure and not success.
    DWORD result = ERROR_INVALID_DATA;
    CInstDrvApp* app = CInstDrvApp::current();
    SetupInfo* info = app ? app->setupInfo() : nullptr;
    CSetupParam* param = app ? app->setupParam() : nullptr;
    if (info && info->tagged() && param) {
        const std::u16string path = PathText(info->driver->path);
        // Only the uninstall bit is looked at here; everything else is an install with the model
        // and port that the wizard stored in the parameters before it started this thread.
        if (param->modeBits & kModeUninstall) {
            SLOG_D(u"Start uninstall thread.");
            result = Uninstall(info);
            SLOG_D(u"Done UnInstall (result:%d) [%s]", int(result), path.c_str());
        } else {
            SLOG_D(u"Start install thread.");
            std::vector<std::u16string> models;
            if (param->modelName && !param->modelName->empty())
                models.push_back(*param->modelName);
            result = Install(info, models, param->portName.value_or(u""));
            SLOG_D(u"Done Install (result:%d) [%s]", int(result), path.c_str());
        }
    }
    // Without parameters the run counts as not silent, so the failure is still shown.
    if (result != ERROR_SUCCESS && !(param && (param->modeBits & kModeSilent)))
        ShowSetupError(SetupFailureText(result));
    // Posted last, once the work is done and any failure has been shown, because this call makes
    // the wizard close. A null dialog is allowed; the result is then only returned.
    if (dialog)
        dialog->postClose(result);
    return result;
}

} // namespace setup
