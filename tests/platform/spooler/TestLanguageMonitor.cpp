// A language monitor for the tests, written from the print-monitor records alone: it opens the port through
// the port monitor below it, reads its job's record, frames every job as "LM[<datatype>]" ... "]LM", tells
// the spooler the job was sent, and keeps one value under its registry key.

#include "platform/spooler/JobRecords.h"
#include "platform/spooler/PrintMonitor.h"

#include <string>

namespace {

struct LmPort {
    HANDLE below = nullptr;
    MONITOR2 fn{};
    std::u16string printer;
    DWORD jobId = 0;
};

BOOL writeBelow(LmPort* port, const std::string& text) {
    DWORD written = 0;
    return port->fn.pfnWritePort(port->below, reinterpret_cast<BYTE*>(const_cast<char*>(text.data())),
                                 DWORD(text.size()), &written);
}

BOOL lmOpenPortEx(HANDLE, HANDLE monitorPort, LPWSTR portName, LPWSTR printerName, HANDLE* port,
                  MONITOR2* pm) {
    if (!pm || !pm->pfnOpenPort || !port)
        return FALSE;
    auto* p = new LmPort();
    if (!pm->pfnOpenPort(monitorPort, portName, &p->below)) {
        delete p;
        return FALSE;
    }
    p->fn = *pm;
    p->printer = printerName;
    *port = p;
    return TRUE;
}

BOOL lmStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, BYTE* docInfo) {
    auto* p = static_cast<LmPort*>(port);
    if (!p->fn.pfnStartDocPort(p->below, printerName, jobId, level, docInfo))
        return FALSE;
    p->jobId = jobId;
    platform::PrinterHandle printer;
    platform::JobInfo job;
    // Built in place: g++ 12 at -O3 reads "literal" + string as a false overlap.
    std::string mark = "LM[";
    if (platform::openPrinter(printerName, printer) == ERROR_SUCCESS &&
        platform::getJob(printer, jobId, job) == ERROR_SUCCESS)
        mark.append(job.datatype.begin(), job.datatype.end());
    else
        mark += '?';
    mark += ']';
    return writeBelow(p, mark);
}

BOOL lmWritePort(HANDLE port, BYTE* buffer, DWORD size, DWORD* written) {
    auto* p = static_cast<LmPort*>(port);
    return p->fn.pfnWritePort(p->below, buffer, size, written);
}

BOOL lmReadPort(HANDLE, BYTE*, DWORD, DWORD* read) {
    *read = 0;
    return TRUE;
}

BOOL lmEndDocPort(HANDLE port) {
    auto* p = static_cast<LmPort*>(port);
    platform::PrinterHandle printer;
    platform::JobInfo job;
    std::string mark = "]LM-";
    if (platform::openPrinter(p->printer, printer) == ERROR_SUCCESS &&
        platform::setJob(printer, p->jobId, platform::JOB_CONTROL_SENT_TO_PRINTER) == ERROR_SUCCESS &&
        platform::getJob(printer, p->jobId, job) == ERROR_SUCCESS && job.sentToPrinter)
        mark.back() = 'S';
    writeBelow(p, mark);
    return p->fn.pfnEndDocPort(p->below);
}

BOOL lmClosePort(HANDLE port) {
    auto* p = static_cast<LmPort*>(port);
    p->fn.pfnClosePort(p->below);
    delete p;
    return TRUE;
}

MONITOR2 table = [] {
    MONITOR2 t{};
    t.cbSize = sizeof t;
    t.pfnOpenPortEx = &lmOpenPortEx;
    t.pfnStartDocPort = &lmStartDocPort;
    t.pfnWritePort = &lmWritePort;
    t.pfnReadPort = &lmReadPort;
    t.pfnEndDocPort = &lmEndDocPort;
    t.pfnClosePort = &lmClosePort;
    return t;
}();

} // namespace

extern "C" __attribute__((visibility("default"))) MONITOR2* InitializePrintMonitor2(MONITORINIT* init,
                                                                                    HANDLE* hMonitor) {
    if (!init || !init->hSpooler || !init->hckRegistryRoot || !init->pMonitorReg || !hMonitor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const MONITORREG& reg = *init->pMonitorReg;
    HANDLE settings = nullptr;
    DWORD disposition = 0;
    if (reg.fpCreateKey(init->hckRegistryRoot, u"Settings", 0, 0, nullptr, &settings, &disposition,
                        init->hSpooler) != ERROR_SUCCESS)
        return nullptr;
    const DWORD one = 1;
    reg.fpSetValue(settings, u"Initialized", 4, reinterpret_cast<const BYTE*>(&one), sizeof one,
                   init->hSpooler);
    reg.fpCloseKey(settings, init->hSpooler);
    *hMonitor = init;
    return &table;
}
