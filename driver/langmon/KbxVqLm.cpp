// KbxVqLm, the driver's language monitor: between the spooler and the port monitor of each port a printer of
// the driver uses. Each job goes through the SDK service when it serves the port and runs, otherwise to the
// port monitor below; rendered jobs have their real-time commands filtered, and every job can be captured.

#include "IniPort.h"
#include "Job.h"
#include "RealCmdFilter.h"

#define KBX_LOG_SOURCE ".\\KbxVqLm.cpp"
#include "CommLib/LogCall.h"
#include "CommLib/Printer.h"
#include "CommLib/tcpPort.h"

#include "platform/codepage/CodePage.h"
#include "platform/win32/CaseFold.h"

#include <pwd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// The port list and its lock, which is re-entered while a port entry is deleted.
std::recursive_mutex& portListLock() {
    static auto* lock = new std::recursive_mutex; // outlives static teardown: a spooler may close ports late
    return *lock;
}
IniPort* g_ports = nullptr;

constexpr DWORD kWatchIntervalMs = 500;

unsigned low32(const void* p) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 0xFFFFFFFFu);
}

const char16_t* orEmpty(const char16_t* s) {
    return s ? s : u"";
}

// The spooler's impersonation calls: a Linux spooler process has one identity, so both change nothing.
HANDLE RevertToPrinterSelf() {
    return reinterpret_cast<HANDLE>(1);
}
BOOL ImpersonatePrinterClient(HANDLE) {
    return TRUE;
}

BOOL invalidParameter(const char16_t* function, const void* port) {
    KBX_CLOG(LOG_ERROR, u"ERROR_INVALID_PARAMETER [%s, hPort:0x%08x]", function, low32(port));
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// A handle the spooler gives back is one of the listed entries, with the signature.
IniPort* checkedPort(HANDLE handle) {
    std::lock_guard lock(portListLock());
    for (IniPort* p = g_ports; p; p = p->pNext)
        if (p == handle)
            return p->signature == kIniPortSignature ? p : nullptr;
    return nullptr;
}

IniPort* FindIniPort(const char16_t* portName) {
    if (!portName || !*portName)
        return nullptr;
    std::lock_guard lock(portListLock());
    for (IniPort* p = g_ports; p; p = p->pNext)
        if (platform::equalsNoCase(p->portName, portName))
            return p;
    return nullptr;
}

IniPort* CreatePortEntry(const char16_t* printerName, const char16_t* portName) {
    auto* port = new (std::nothrow) IniPort;
    if (!port) {
        KBX_CLOG(LOG_ERROR, u"Memory error [pIniPort:0x%08x, Port:%s, Printer:%s, hEvent:0x%08x]", 0u,
                 orEmpty(portName), orEmpty(printerName), 0u);
        return nullptr;
    }
    port->printerName = orEmpty(printerName);
    port->portName = orEmpty(portName);
    std::lock_guard lock(portListLock());
    port->pNext = g_ports;
    g_ports = port;
    return port;
}

void FreeIniJobs(std::unique_ptr<IniJob> jobs) {
    while (jobs) {
        std::unique_ptr<IniJob> next = std::move(jobs->pNext);
        FreeIniJob(std::move(jobs));
        jobs = std::move(next);
    }
}

void DeletePortEntry(IniPort* port) {
    std::lock_guard lock(portListLock());
    IniPort** link = &g_ports;
    while (*link && *link != port)
        link = &(*link)->pNext;
    if (!*link) {
        KBX_CLOG(LOG_ERROR, u"DeletePortEntry port not found");
        return;
    }
    *link = port->pNext;
    FreeIniJobs(std::move(port->jobs));
    port->signature = 0;
    delete port;
}

void SendLastPageEjectedForIniJob(IniJob& job) {
    if (!job.printer.isOpen())
        return;
    if (const DWORD e = platform::setJob(job.printer, job.jobId, platform::JOB_CONTROL_LAST_PAGE_EJECTED);
        e != ERROR_SUCCESS)
        KBX_CLOG(LOG_ERROR, u"SetJob [err:%d, hPrinter:0x%08x]", static_cast<int>(e), low32(&job.printer));
}

// The entry of the list with that id found last, and the entry before it (null when it is the head).
IniJob* FindIniJobFromJobId(IniPort& port, DWORD jobId, IniJob*& before) {
    IniJob* found = nullptr;
    before = nullptr;
    IniJob* previous = nullptr;
    for (IniJob* j = port.jobs.get(); j; previous = j, j = j->pNext.get()) {
        if (j->jobId == jobId) {
            found = j;
            before = previous;
        }
    }
    return found;
}

constexpr DWORD kAllJobs = DWORD(-1);

void SendJobLastPageEjected(IniPort& port, DWORD jobId) {
    std::unique_ptr<IniJob> taken;
    {
        std::lock_guard lock(portListLock());
        if (jobId == kAllJobs) {
            taken = std::move(port.jobs);
        } else {
            IniJob* before = nullptr;
            if (!FindIniJobFromJobId(port, jobId, before))
                return;
            taken = before ? std::move(before->pNext) : std::move(port.jobs);
        }
    }
    for (IniJob* j = taken.get(); j; j = j->pNext.get())
        SendLastPageEjectedForIniJob(*j);
    FreeIniJobs(std::move(taken));
}

bool jobStatus(const platform::PrinterHandle& printer, DWORD jobId, DWORD& status) {
    platform::JobInfo info;
    if (platform::getJob(printer, jobId, info) != ERROR_SUCCESS)
        return false;
    status = info.status;
    return true;
}

BOOL IsCancelJob(IniPort& port) {
    IniJob* job = port.jobs.get();
    if (!job || !job->printer.isOpen() || !port.sdkRoute)
        return FALSE;
    DWORD status = 0;
    if (!jobStatus(job->printer, job->jobId, status) || !(status & kJobCancelStatus))
        return FALSE;
    KBX_CLOG(LOG_INFO, u"CANCEL,Status:0x%08x", static_cast<unsigned>(status));
    return TRUE;
}

void ThreadJobCanMon(IniJob* job) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    if (!job->printer.isOpen())
        return;
    for (;;) {
        if (job->stopEvent->waitFor(kWatchIntervalMs))
            return;
        platform::JobInfo info;
        if (const DWORD e = platform::getJob(job->printer, job->jobId, info); e != ERROR_SUCCESS) {
            KBX_CLOG(LOG_ERROR, u"GetJob [err:%d, dwJobId:%d, pPrinterName:%s]", static_cast<int>(e),
                     static_cast<int>(job->jobId), job->printer.name().c_str());
            return;
        }
        if (info.status & kJobCancelStatus) {
            KBX_CLOG(LOG_INFO, u"CANCEL,Status:0x%08x", static_cast<unsigned>(info.status));
            if (!job->sdk->Cancel())
                KBX_CLOG(LOG_ERROR, u"CANCEL,Status:0x%08x", static_cast<unsigned>(info.status));
            return;
        }
    }
}

uid_t userId(const std::u16string& userName) {
    if (userName.empty())
        return uid_t(-1);
    const std::string name = platform::utf16ToUtf8(userName);
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    return ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
               ? found->pw_uid
               : uid_t(-1);
}

// Ends the route a job set up before its start failed: the watch thread, the SDK connection, or the port
// monitor's document.
void undoRoute(IniPort& port, IniJob& job) {
    if (port.sdkRoute && job.sdk) {
        const HANDLE token = RevertToPrinterSelf();
        if (job.watchThread.joinable()) {
            job.stopEvent->set();
            job.watchThread.join();
        }
        job.sdk->UnlockAndClose();
        job.sdk->UnloadDll();
        ImpersonatePrinterClient(token);
    } else if (port.fn.pfnEndDocPort) {
        port.fn.pfnEndDocPort(port.hPort);
    }
}

BOOL failStart(IniPort& port, std::unique_ptr<IniJob> job, DWORD error) {
    FreeIniJob(std::move(job));
    {
        std::lock_guard lock(portListLock());
        port.status &= ~kPortJobInProgress;
        port.sdkRoute = FALSE;
    }
    SetLastError(error);
    return FALSE;
}

DWORD lastErrorOr(DWORD fallback) {
    const DWORD e = GetLastError();
    return e != ERROR_SUCCESS ? e : fallback;
}

// ---- MONITOR2 ---------------------------------------------------------------------------------------------

BOOL MonOpenPortEx(HANDLE hMonitor, HANDLE hMonitorPort, LPWSTR pPortName, LPWSTR pPrinterName,
                   HANDLE* pHandle, MONITOR2* pMonitor) {
    KBX_CLOG(LOG_INFO, u"[IN] [Port:%s/Printer:%s]", orEmpty(pPortName), orEmpty(pPrinterName));
    (void)hMonitor;
    if (!pPortName || !*pPortName || !pHandle || !pMonitor || !pMonitor->pfnOpenPort) {
        KBX_CLOG(LOG_ERROR, u"ERROR_INVALID_PARAMETER [Port:%s/Printer:%s]", orEmpty(pPortName),
                 orEmpty(pPrinterName));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pHandle = nullptr;
    std::lock_guard lock(portListLock());
    if (FindIniPort(pPortName)) {
        KBX_CLOG(LOG_ERROR, u"ERROR_BUSY [Port:%s/Printer:%s]", pPortName, orEmpty(pPrinterName));
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    IniPort* port = CreatePortEntry(pPrinterName, pPortName);
    if (!port) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    if (pMonitor->pfnOpenPort(hMonitorPort, pPortName, &port->hPort) && port->hPort) {
        port->fn = *pMonitor;
    } else {
        KBX_CLOG(LOG_ERROR, u"(*pMonitor->pfnOpenPort) [Port:%s/Printer:%s]", pPortName,
                 orEmpty(pPrinterName));
        port->hPort = nullptr;
    }
    if (!port->hPort) {
        const DWORD e = lastErrorOr(ERROR_OPEN_FAILED);
        DeletePortEntry(port);
        SetLastError(e);
        return FALSE;
    }
    *pHandle = port;
    return TRUE;
}

BOOL MonStartDocPort(HANDLE hPort, LPWSTR pPrinterName, DWORD JobId, DWORD Level, BYTE* pDocInfo) {
    KBX_CLOG(LOG_INFO, u"[IN] [pszPrinterName:%s, JobId:%d]", orEmpty(pPrinterName), static_cast<int>(JobId));
    IniPort* port = checkedPort(hPort);
    if (!port || Level != 1 || !pDocInfo || !pPrinterName || !*pPrinterName)
        return invalidParameter(u"MonStartDocPort", hPort);
    {
        std::lock_guard lock(portListLock());
        if (port->status & kPortJobInProgress) {
            KBX_CLOG(LOG_WARNING, u"ERROR_BUSY [pszPrinterName:%s, JobId:%d]", pPrinterName,
                     static_cast<int>(JobId));
            SetLastError(ERROR_BUSY);
            return FALSE;
        }
        port->status |= kPortJobInProgress;
    }
    auto job = std::unique_ptr<IniJob>(new (std::nothrow) IniJob);
    if (!job) {
        KBX_CLOG(LOG_ERROR, u"Memory Error");
        return failStart(*port, nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
    job->jobId = JobId;
    if (const DWORD e = platform::openPrinter(pPrinterName, job->printer); e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"OpenPrinter [err:%d, PrinterName:%s]", static_cast<int>(e), pPrinterName);
        return failStart(*port, std::move(job), e);
    }

    // The route, decided again for every job.
    HANDLE token = RevertToPrinterSelf();
    port->sdkRoute = FALSE;
    if (IsSdkPort(port->portName.c_str()))
        port->sdkRoute = IsRunService(u"KbxVqSrv");
    if (port->sdkRoute) {
        job->sdk = std::make_unique<CSdk>();
        if (!job->sdk->LoadDll()) {
            job->sdk.reset();
            port->sdkRoute = FALSE;
        }
    }
    if (port->sdkRoute) {
        if (!job->sdk->OpenAndLock(pPrinterName)) {
            const DWORD e = lastErrorOr(ERROR_OPEN_FAILED);
            job->sdk->UnloadDll();
            ImpersonatePrinterClient(token);
            return failStart(*port, std::move(job), e);
        }
        job->stopEvent = std::make_unique<MonitorEvent>(true, false);
        try {
            job->watchThread = std::thread(ThreadJobCanMon, job.get());
        } catch (const std::system_error&) {
            KBX_CLOG(LOG_ERROR, u"CreateThread [PrinterName:%s, JobId:0x%08x]", pPrinterName,
                     static_cast<unsigned>(JobId));
        }
        ImpersonatePrinterClient(token);
    } else {
        ImpersonatePrinterClient(token);
        SetLastError(ERROR_SUCCESS);
        if (!port->fn.pfnStartDocPort(port->hPort, pPrinterName, JobId, 1, pDocInfo)) {
            const DWORD e = lastErrorOr(ERROR_OPEN_FAILED);
            KBX_CLOG(LOG_ERROR, u"(*pIniPort->fn.pfnStartDocPort) [PrinterName:%s, JobId:0x%08x]",
                     pPrinterName, static_cast<unsigned>(JobId));
            return failStart(*port, std::move(job), e);
        }
    }

    job->jobInfo = std::make_unique<platform::JobInfo>();
    if (const DWORD e = platform::getJob(job->printer, JobId, *job->jobInfo); e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"GetJob() [err:%d, cbNeeded:%d, hPrinter:0x%08x, dwJobId:0x%08x]",
                 static_cast<int>(e), 0, low32(&job->printer), static_cast<unsigned>(JobId));
        undoRoute(*port, *job);
        return failStart(*port, std::move(job), e);
    }
    job->captureOwner = userId(job->jobInfo->userName);

    IniJob* current = job.get();
    {
        std::lock_guard lock(portListLock());
        job->pNext = std::move(port->jobs);
        port->jobs = std::move(job);
    }
    port->jobEvent.wait();
    current->startTime = platform::localTime();
    CJob& capture = JobCapture();
    std::lock_guard lock(capture.lock());
    capture.MakeSettings(current->printer, current->startTime, current->captureFolder, current->captureFile);
    return TRUE;
}

BOOL MonWritePort(HANDLE hPort, BYTE* pBuffer, DWORD cbBuf, DWORD* pcbWritten) {
    KBX_CLOG(LOG_TRACE, u"[IN] [cbBuf:%d]", static_cast<int>(cbBuf));
    IniPort* port = checkedPort(hPort);
    if (!port || !pcbWritten || !pBuffer || cbBuf == 0)
        return invalidParameter(u"MonWritePort", hPort);
    *pcbWritten = 0;
    IniJob* job = port->jobs.get();
    if (IsCancelJob(*port)) {
        KBX_CLOG(LOG_WARNING, u"Cancel job [pszPortName:0x%s, pBuf:0x%08x, cbBuf:%d]", port->portName.c_str(),
                 low32(pBuffer), static_cast<int>(cbBuf));
        *pcbWritten = cbBuf;
        return TRUE;
    }
    if (job && job->jobInfo && !platform::equalsNoCase(job->jobInfo->datatype, u"RAW"))
        CheckRealCmd(job->filterState, pBuffer, cbBuf);
    BOOL ok = FALSE;
    if (port->sdkRoute && job && job->sdk) {
        const HANDLE token = RevertToPrinterSelf();
        ok = job->sdk->Send(pBuffer, cbBuf, pcbWritten);
        const DWORD e = GetLastError();
        ImpersonatePrinterClient(token);
        SetLastError(e);
    } else {
        ok = port->fn.pfnWritePort(port->hPort, pBuffer, cbBuf, pcbWritten);
        const DWORD e = GetLastError();
        KBX_CLOG(ok ? LOG_INFO : LOG_ERROR, u"(*pIniPort->fn.pfnWritePort) [pszPortName:%s,cbBuf:%d/%d]",
                 port->portName.c_str(), static_cast<int>(*pcbWritten), static_cast<int>(cbBuf));
        SetLastError(e);
    }
    if (ok && *pcbWritten > 0 && job && !job->captureFile.empty()) {
        const DWORD e = GetLastError();
        CJob::OutputJobFile(job->captureFile, pBuffer, *pcbWritten, job->captureOwner);
        SetLastError(e);
    }
    return ok;
}

BOOL MonReadPort(HANDLE hPort, BYTE* pBuffer, DWORD cbBuffer, DWORD* pcbRead) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    if (!checkedPort(hPort) || !pBuffer || cbBuffer == 0 || !pcbRead)
        return invalidParameter(u"MonReadPort", hPort);
    *pcbRead = 0;
    return TRUE;
}

BOOL MonEndDocPort(HANDLE hPort) {
    KBX_CLOG(LOG_INFO, u"[IN] ");
    IniPort* port = checkedPort(hPort);
    if (!port)
        return invalidParameter(u"MonEndDocPort", hPort);
    IniJob* job = port->jobs.get();
    if (job) {
        if (const DWORD e = platform::setJob(job->printer, job->jobId, platform::JOB_CONTROL_SENT_TO_PRINTER);
            e != ERROR_SUCCESS)
            KBX_CLOG(LOG_ERROR, u"SetJob [err:%d, hPrinter:0x%08x]", static_cast<int>(e),
                     low32(&job->printer));
    }
    BOOL result = TRUE;
    DWORD error = ERROR_SUCCESS;
    if (port->sdkRoute && job && job->sdk) {
        HANDLE token = RevertToPrinterSelf();
        if (job->stopEvent)
            job->stopEvent->set();
        if (job->watchThread.joinable())
            job->watchThread.join();
        job->stopEvent.reset();
        if (IsCancelJob(*port)) {
            job->sdk->Cancel();
            job->sdk->Reset();
            // A cancelled job has not printed; the spooler must not take it for printed.
            result = FALSE;
            error = ERROR_PRINT_CANCELLED;
        }
        ImpersonatePrinterClient(token);
        token = RevertToPrinterSelf();
        job->sdk->UnlockAndClose();
        job->sdk->UnloadDll();
        ImpersonatePrinterClient(token);
    } else {
        if (job)
            KBX_CLOG(LOG_INFO, u"(*pIniPort->fn.pfnEndDocPort) [pszPortName:%s, JobId:%d]",
                     port->portName.c_str(), static_cast<int>(job->jobId));
        else
            KBX_CLOG(LOG_WARNING, u"(*pIniPort->fn.pfnEndDocPort) [pszPortName:%s]", port->portName.c_str());
        SetLastError(ERROR_SUCCESS);
        // The port's verdict on the document is the job's: a port that did not take it all fails the job.
        if (!port->fn.pfnEndDocPort(port->hPort)) {
            result = FALSE;
            error = lastErrorOr(ERROR_WRITE_FAULT);
        }
    }
    if (job) {
        JobCapture().CheckPurge(job->printer, job->captureFolder);
        SendJobLastPageEjected(*port, job->jobId);
    }
    {
        std::lock_guard lock(portListLock());
        port->status &= ~kPortJobInProgress;
    }
    port->jobEvent.set();
    SetLastError(error);
    return result;
}

BOOL MonClosePort(HANDLE hPort) {
    KBX_CLOG(LOG_INFO, u"[IN] ");
    IniPort* port = checkedPort(hPort);
    if (!port)
        return invalidParameter(u"MonClosePort", hPort);
    SendJobLastPageEjected(*port, kAllJobs);
    std::lock_guard lock(portListLock());
    if (port->fn.pfnClosePort)
        port->fn.pfnClosePort(port->hPort);
    DeletePortEntry(port);
    return TRUE;
}

BOOL MonGetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR pValueName, LPWSTR lpInBuffer,
                               DWORD cbInBuffer, LPWSTR lpOutBuffer, DWORD cbOutBuffer, DWORD* lpcbReturned) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    IniPort* port = checkedPort(hPort);
    if (!port)
        return invalidParameter(u"MonGetPrinterDataFromPort", hPort);
    if (!port->fn.pfnGetPrinterDataFromPort) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    KBX_CLOG(LOG_INFO,
             u"(pfnGetPrinterDataFromPort) "
             u"[pszPortName:%s,ControlID:%d,pValueName:%s,cbInBuffer:%d,cbOutBuffer:%d]",
             port->portName.c_str(), static_cast<int>(ControlID), orEmpty(pValueName),
             static_cast<int>(cbInBuffer), static_cast<int>(cbOutBuffer));
    return port->fn.pfnGetPrinterDataFromPort(port->hPort, ControlID, pValueName, lpInBuffer, cbInBuffer,
                                              lpOutBuffer, cbOutBuffer, lpcbReturned);
}

void MonShutdown(HANDLE hMonitor) {
    KBX_CLOG(LOG_INFO, u"[hMonitor:0x%08x]", low32(hMonitor));
}

MONITOR2 g_monitor = [] {
    MONITOR2 t{};
    t.cbSize = sizeof(MONITOR2);
    t.pfnOpenPortEx = &MonOpenPortEx;
    t.pfnStartDocPort = &MonStartDocPort;
    t.pfnWritePort = &MonWritePort;
    t.pfnReadPort = &MonReadPort;
    t.pfnEndDocPort = &MonEndDocPort;
    t.pfnClosePort = &MonClosePort;
    t.pfnGetPrinterDataFromPort = &MonGetPrinterDataFromPort;
    t.pfnShutdown = &MonShutdown;
    return t;
}();

// Process attach and detach.
__attribute__((constructor)) void attach() {
    SetLogModule(LOG_MODULE_DRV_LM);
    portListLock();
    KBX_CLOG(LOG_INFO, u"DLL_PROCESS_ATTACH");
}

__attribute__((destructor)) void detach() {
    KBX_CLOG(LOG_INFO, u"DLL_PROCESS_DETACH");
}

} // namespace

void MonitorEvent::set() {
    {
        std::lock_guard lock(lock_);
        set_ = true;
    }
    if (manual_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void MonitorEvent::reset() {
    std::lock_guard lock(lock_);
    set_ = false;
}

void MonitorEvent::wait() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [&] { return set_; });
    if (!manual_)
        set_ = false;
}

bool MonitorEvent::waitFor(DWORD timeoutMs) {
    std::unique_lock lock(lock_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return set_; }))
        return false;
    if (!manual_)
        set_ = false;
    return true;
}

IniJob::~IniJob() {
    if (watchThread.joinable()) {
        if (stopEvent)
            stopEvent->set();
        watchThread.join();
    }
}

void FreeIniJob(std::unique_ptr<IniJob> job) {
    if (!job)
        return;
    if (job->watchThread.joinable()) {
        job->stopEvent->set();
        job->watchThread.join();
    }
    if (job->sdk && job->sdk->loaded())
        job->sdk->UnloadDll();
    job.reset();
}

extern "C" __attribute__((visibility("default"))) MONITOR2* InitializePrintMonitor2(MONITORINIT* pMonitorInit,
                                                                                    HANDLE* phMonitor) {
    KBX_CLOG(LOG_INFO, u"[IN] ");
    if (!pMonitorInit || !pMonitorInit->hSpooler || !pMonitorInit->hckRegistryRoot ||
        !pMonitorInit->pMonitorReg || !phMonitor) {
        KBX_CLOG(LOG_ERROR, u"Invalid pararameter");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    KBX_CLOG(LOG_INFO, u"[ServerName:%s]", orEmpty(pMonitorInit->pszServerName));
    *phMonitor = pMonitorInit;
    return &g_monitor;
}
