#include "ProcessCtrl.h"

#include "Log.h"
#include "Security.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"

#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace platform;

#define PC_LOG(flags, function, ...)                                                                         \
    OutputLogEx(flags, nullptr, function, ".\\ProcessCtrl", __LINE__, DWORD(::getpid()), DWORD(::gettid()),  \
                __VA_ARGS__)

namespace {

std::unique_ptr<CProcessCtrl> g_boss;

bool acquired(DWORD wait) {
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

} // namespace

CProcessCtrl::CProcessCtrl(Role role, const char16_t* baseName, ProcessStartFunction start,
                           std::uintptr_t argument, DWORD readyTimeoutMs)
    : m_dwRole(role), m_szBaseName(baseName ? baseName : u""), m_pfnStart(start), m_startArgument(argument),
      m_dwReadyTimeout(readyTimeoutMs) {
    std::u16string base;
    if (ChannelObjectName(m_szBaseName, u"", base) != ERROR_SUCCESS ||
        ChannelObjectName(m_szBaseName, u"_Exe", m_szExeName) != ERROR_SUCCESS ||
        ChannelObjectName(m_szBaseName, u"_ExeLchr", m_szLchrName) != ERROR_SUCCESS ||
        ChannelObjectName(m_szBaseName, u"_ExeIni", m_szIniName) != ERROR_SUCCESS) {
        m_dwResult = ERROR_INVALID_PARAMETER;
        return;
    }
    if (role == RoleCreator)
        m_dwResult = ConstructCreator();
}

DWORD CProcessCtrl::ConstructCreator() {
    DWORD result = ERROR_SUCCESS;
    DWORD r = createMutex(m_szExeName, false, m_hExecLcheMtx, kChannelObjectMode);
    if (!m_hExecLcheMtx.valid()) {
        PC_LOG(LOG_ERROR, "CProcessCtrl::CProcessCtrl", u"CreateMutex(Lche) failed.[err:%d]", int(r));
        result = r;
    }
    r = createMutex(m_szLchrName, false, m_hExecLchrMtx, kChannelObjectMode);
    if (!m_hExecLchrMtx.valid()) {
        PC_LOG(LOG_ERROR, "CProcessCtrl::CProcessCtrl", u"CreateMutex(Lchr) failed.[err:%d]", int(r));
        result = r;
    }
    r = createEvent(m_szIniName, true, false, m_hExecIniEvt, kChannelObjectMode);
    if (!m_hExecIniEvt.valid()) {
        PC_LOG(LOG_ERROR, "CProcessCtrl::CProcessCtrl", u"CreateEvent failed.[err:%d]", int(r));
        result = r;
    }
    return result;
}

CProcessCtrl::~CProcessCtrl() {
    if (m_dwRole == RoleLaunchee && m_bHoldsExec)
        releaseMutex(m_hExecLcheMtx);
}

DWORD CProcessCtrl::CreateInstanceBody(Role role, const char16_t* baseName, ProcessStartFunction start,
                                       std::uintptr_t argument, DWORD readyTimeoutMs,
                                       std::unique_ptr<CProcessCtrl>& out) {
    out.reset();
    std::unique_ptr<CProcessCtrl> made(new (std::nothrow)
                                           CProcessCtrl(role, baseName, start, argument, readyTimeoutMs));
    if (!made) {
        PC_LOG(LOG_ERROR, "CProcessCtrl::CreateInstanceBody", u"Not enough memory.");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (made->m_dwResult != ERROR_SUCCESS)
        return made->m_dwResult;
    out = std::move(made);
    return ERROR_SUCCESS;
}

DWORD CProcessCtrl::CreateInstanceBoss(const char16_t* baseName) {
    return CreateInstanceBody(RoleCreator, baseName, nullptr, 0, 0, g_boss);
}

CProcessCtrl* CProcessCtrl::Boss() {
    return g_boss.get();
}

void CProcessCtrl::DestroyBoss() {
    g_boss.reset();
}

DWORD CProcessCtrl::CreateInstance(const char16_t* baseName, ProcessStartFunction start,
                                   std::uintptr_t argument, DWORD readyTimeoutMs,
                                   std::unique_ptr<CProcessCtrl>& out) {
    return CreateInstanceBody(RoleLauncher, baseName, start, argument, readyTimeoutMs, out);
}

DWORD CProcessCtrl::CreateInstance(const char16_t* baseName, std::unique_ptr<CProcessCtrl>& out) {
    return CreateInstanceBody(RoleLaunchee, baseName, nullptr, 0, 0, out);
}

DWORD CProcessCtrl::LauncherChkExec() {
    static const char* const fn = "CProcessCtrl::LauncherChkExec";
    if (m_dwRole != RoleLauncher) {
        OutputAssertLog(0, ".\\ProcessCtrl", fn, __LINE__, int(kWrongRole));
        return kWrongRole;
    }
    KernelHandle launchers;
    DWORD r = openMutex(m_szLchrName, launchers);
    if (r == ERROR_SUCCESS)
        r = CheckChannelObject(launchers);
    if (r != ERROR_SUCCESS) {
        PC_LOG(LOG_ERROR, fn, u"OpenMutex(Lchr) failed.[err:%d]", int(r));
        return r;
    }
    DWORD result = ERROR_SUCCESS;
    DWORD w = waitForSingleObject(launchers, INFINITE);
    if (!acquired(w)) {
        result = GetLastError();
        PC_LOG(LOG_ERROR, fn, u"WaitForSingleObject failed.[err:%d]", int(result));
        return result;
    }
    do {
        if (!m_hExecLcheMtx.valid()) {
            r = openMutex(m_szExeName, m_hExecLcheMtx);
            if (r == ERROR_SUCCESS && (r = CheckChannelObject(m_hExecLcheMtx)) != ERROR_SUCCESS)
                m_hExecLcheMtx.close();
            if (r != ERROR_SUCCESS) {
                PC_LOG(LOG_ERROR, fn, u"OpenMutex failed.[err:%d]", int(r));
                result = r;
                break;
            }
        }
        w = waitForSingleObject(m_hExecLcheMtx, 0);
        if (w == WAIT_TIMEOUT) {
            result = ERROR_SUCCESS; // a label service runs
            break;
        }
        if (!acquired(w)) {
            result = GetLastError();
            PC_LOG(LOG_ERROR, fn, u"WaitForSingleObject failed.[err:%d]", int(result));
            break;
        }
        releaseMutex(m_hExecLcheMtx);
        PC_LOG(LOG_DEBUG, fn, u"Held and released by launcher.");

        PC_LOG(LOG_WARNING, fn, u"Trying to execute server app.");
        KernelHandle ready;
        r = openEvent(m_szIniName, ready);
        if (r == ERROR_SUCCESS)
            r = CheckChannelObject(ready);
        if (r != ERROR_SUCCESS) {
            PC_LOG(LOG_ERROR, fn, u"No event found for init waiting.[err:%d]", int(r));
            result = r;
            break;
        }
        resetEvent(ready);
        result = m_pfnStart ? m_pfnStart(m_startArgument) : ERROR_INVALID_FUNCTION;
        // A service that is slow to report goes on without it: the request then waits its own time-out.
        if (result == ERROR_SUCCESS)
            waitForSingleObject(ready, m_dwReadyTimeout);
    } while (false);
    releaseMutex(launchers);
    return result;
}

DWORD CProcessCtrl::LauncheeBeforeInit() {
    static const char* const fn = "CProcessCtrl::LauncheeBeforeInit";
    if (m_dwRole != RoleLaunchee) {
        OutputAssertLog(0, ".\\ProcessCtrl", fn, __LINE__, int(kWrongRole));
        return kWrongRole;
    }
    DWORD r = openMutex(m_szExeName, m_hExecLcheMtx);
    if (r == ERROR_SUCCESS && (r = CheckChannelObject(m_hExecLcheMtx)) != ERROR_SUCCESS)
        m_hExecLcheMtx.close();
    if (r != ERROR_SUCCESS) {
        PC_LOG(LOG_ERROR, fn, u"CreateMutex failed.[err:%d]", int(r));
        return r;
    }
    const DWORD w = waitForSingleObject(m_hExecLcheMtx, 0);
    if (acquired(w)) {
        m_bHoldsExec = true;
        PC_LOG(LOG_DEBUG, fn, u"Held by launchee.");
        return ERROR_SUCCESS;
    }
    if (w == WAIT_TIMEOUT) {
        PC_LOG(LOG_WARNING, fn, u"Process already exists(m_hExecLcheMtx).");
        return kAnotherCopyRuns;
    }
    r = GetLastError();
    PC_LOG(LOG_ERROR, fn, u"WaitForSingleObject failed.(m_hExecLcheMtx).[err:%d]", int(r));
    return r;
}

DWORD CProcessCtrl::LauncheeAfterInit() {
    static const char* const fn = "CProcessCtrl::LauncheeAfterInit";
    if (m_dwRole != RoleLaunchee) {
        OutputAssertLog(0, ".\\ProcessCtrl", fn, __LINE__, int(kWrongRole));
        return kWrongRole;
    }
    KernelHandle ready;
    if (openEvent(m_szIniName, ready) == ERROR_SUCCESS && CheckChannelObject(ready) == ERROR_SUCCESS)
        setEvent(ready);
    else
        PC_LOG(LOG_WARNING, fn, u"No event found for init waiting.");
    return ERROR_SUCCESS;
}

namespace {

std::vector<std::string> splitCommandLine(std::u16string_view text) {
    std::vector<std::string> args;
    std::u16string current;
    bool quoted = false, any = false;
    for (char16_t c : text) {
        if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if ((c == u' ' || c == u'\t') && !quoted) {
            if (any || !current.empty())
                args.push_back(utf16ToUtf8(current));
            current.clear();
            any = false;
        } else {
            current.push_back(c);
        }
    }
    if (any || !current.empty())
        args.push_back(utf16ToUtf8(current));
    return args;
}

std::filesystem::path programPath(std::u16string_view path) {
    std::filesystem::path native;
    if (!path.empty() && path[0] == u'/')
        native = utf16ToUtf8(path);
    else
        native = toNativePath(path);
    std::error_code ec;
    if (!native.empty() && !std::filesystem::exists(native, ec) && native.extension() == ".exe")
        native.replace_extension();
    return native;
}

} // namespace

DWORD ExecuteProcess(const char16_t* path, const char16_t* commandLine, DWORD reserved) {
    static const char* const fn = "ExecuteProcess";
    (void)reserved;
    if (!path || !path[0])
        return ERROR_INVALID_PARAMETER;
    ProcessStart how;
    how.program = programPath(path);
    if (how.program.empty()) {
        PC_LOG(LOG_ERROR, fn, u"CreateProcess failed.[err:%d]", int(ERROR_PATH_NOT_FOUND));
        return ERROR_PATH_NOT_FOUND;
    }
    how.searchPath = false;
    how.arguments = splitCommandLine(commandLine ? commandLine : u"");
    how.input = how.output = how.error = StandardStream::null();
    how.newProcessGroup = true;
    how.realUser = true;
    // The started program belongs to no process of ours, so nobody has to wait for it.
    how.detached = true;
    Process started;
    const DWORD r = Process::start(how, started);
    if (r != ERROR_SUCCESS)
        PC_LOG(LOG_ERROR, fn, u"CreateProcess failed.[err:%d]", int(r));
    SetLastError(r);
    return r;
}

DWORD GetRestrictedToken(void** token) {
    if (!token) {
        PC_LOG(LOG_ERROR, "GetRestrictedToken", u"[srv] GetRestrictedToken");
        return ERROR_INVALID_PARAMETER;
    }
    *token = nullptr;
    return ERROR_NOT_SUPPORTED;
}
