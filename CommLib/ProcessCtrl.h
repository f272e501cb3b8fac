#pragma once
// Start-up control of the label rendering service: the single-instance mutex "_Exe" that the running service
// holds, the mutex "_ExeLchr" that serialises the programs that may start it, and the event "_ExeIni" by
// which it reports that its channel server runs. The SDK service creates the objects (creator), the printer
// API library checks and starts the service (launcher), the service itself is the launchee.

#include "platform/kernel/KernelObjects.h"
#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <memory>
#include <string>

// Starts the label service program; returns a Win32 error (0: started).
using ProcessStartFunction = DWORD (*)(std::uintptr_t argument);

class CProcessCtrl {
public:
    enum Role : DWORD { RoleCreator = 0, RoleLauncher = 1, RoleLaunchee = 2 };

    // Results besides the Win32 errors of the calls underneath.
    static constexpr DWORD kAnotherCopyRuns = 85; // ERROR_ALREADY_ASSIGNED
    static constexpr DWORD kWrongRole = 1359;     // ERROR_INTERNAL_ERROR
    static constexpr std::size_t kMaxNameLength = 260;

    // The creator, kept in a program-wide pointer for the life of the program (the SDK service).
    static DWORD CreateInstanceBoss(const char16_t* baseName);
    static CProcessCtrl* Boss();
    static void DestroyBoss();
    // The launcher (printer API library).
    static DWORD CreateInstance(const char16_t* baseName, ProcessStartFunction start, std::uintptr_t argument,
                                DWORD readyTimeoutMs, std::unique_ptr<CProcessCtrl>& out);
    // The launchee (label service).
    static DWORD CreateInstance(const char16_t* baseName, std::unique_ptr<CProcessCtrl>& out);
    static DWORD CreateInstanceBody(Role role, const char16_t* baseName, ProcessStartFunction start,
                                    std::uintptr_t argument, DWORD readyTimeoutMs,
                                    std::unique_ptr<CProcessCtrl>& out);

    ~CProcessCtrl();
    CProcessCtrl(const CProcessCtrl&) = delete;
    CProcessCtrl& operator=(const CProcessCtrl&) = delete;

    // Launcher: makes sure a label service runs, starting one when none does.
    DWORD LauncherChkExec();
    // Launchee: takes "_Exe" for the life of the process; 85 when another copy holds it.
    DWORD LauncheeBeforeInit();
    // Launchee: reports readiness through "_ExeIni".
    DWORD LauncheeAfterInit();

    Role role() const { return m_dwRole; }
    // The "_Exe" handle a launcher keeps after its first check (invalid before), for waits on the service's
    // end.
    platform::KernelHandle& ExecMutex() { return m_hExecLcheMtx; }
    const std::u16string& ExeName() const { return m_szExeName; }

private:
    CProcessCtrl(Role role, const char16_t* baseName, ProcessStartFunction start, std::uintptr_t argument,
                 DWORD readyTimeoutMs);
    DWORD ConstructCreator();

    Role m_dwRole;
    platform::KernelHandle m_hExecLcheMtx;
    platform::KernelHandle m_hExecLchrMtx;
    platform::KernelHandle m_hExecIniEvt;
    bool m_bHoldsExec = false;
    std::u16string m_szBaseName;
    std::u16string m_szExeName;
    std::u16string m_szLchrName;
    std::u16string m_szIniName;
    ProcessStartFunction m_pfnStart = nullptr;
    std::uintptr_t m_startArgument = 0;
    DWORD m_dwReadyTimeout = 0;
    DWORD m_dwResult = ERROR_SUCCESS;
};

// Starts a program without waiting for it, as the calling (real) user, in a new process group, with no
// inherited handles and its standard streams on /dev/null. path is a Linux path or Windows path text; a
// missing ".exe" program is looked for without the suffix. commandLine holds blank-separated arguments
// ("..." keeps blanks).
DWORD ExecuteProcess(const char16_t* path, const char16_t* commandLine, DWORD reserved);

// Restricted tokens have no counterpart here: 87 for a null out, else ERROR_NOT_SUPPORTED.
DWORD GetRestrictedToken(void** token);
