#include "Printer.h"

#define KBX_LOG_SOURCE ".\\Printer"
#include "LogCall.h"

#include "platform/service/ServiceHost.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex serviceQueryMutex;
ServiceStateQuery serviceQuery;

void copyName(char16_t* buffer, DWORD length, const std::u16string& name) {
    const std::size_t n = std::min<std::size_t>(name.size(), length - 1);
    std::copy_n(name.begin(), n, buffer);
    buffer[n] = 0;
}

// Reads the level-2 information; the two names differ only in their failure texts.
BOOL readPrinterName(const platform::PrinterHandle* printer, char16_t* buffer, DWORD length, bool driver) {
    if (!printer || !buffer || length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!printer->isOpen()) {
        KBX_CLOG(LOG_ERROR, u"GetPrinter size is 0.");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    platform::PrinterInfo info;
    if (const DWORD e = platform::getPrinterInfo(*printer, info); e != ERROR_SUCCESS) {
        if (driver)
            KBX_CLOG(LOG_ERROR, u"GetPrinter is Failed.[err:%d]", static_cast<int>(e));
        else
            KBX_CLOG(LOG_ERROR, u"GetPrinter returns 0.");
        SetLastError(e);
        return FALSE;
    }
    copyName(buffer, length, driver ? info.driverName : info.printerName);
    return TRUE;
}

void logSystemError(const char16_t* decimalForm, const char16_t* hexForm, DWORD e) {
    KBX_CLOG(LOG_ERROR, e < 0x10000 ? decimalForm : hexForm, e);
}

} // namespace

BOOL Get_Printer_Name(const platform::PrinterHandle* printer, char16_t* buffer, DWORD length) {
    KBX_CLOG_IN();
    if (buffer && length > 0)
        buffer[0] = 0;
    const BOOL r = readPrinterName(printer, buffer, length, false);
    KBX_CLOG_OUT(r);
    return r;
}

BOOL Get_Driver_Name(const platform::PrinterHandle* printer, char16_t* buffer, DWORD length) {
    KBX_CLOG_IN();
    const BOOL r = readPrinterName(printer, buffer, length, true);
    KBX_CLOG_OUT(r);
    return r;
}

void SetServiceStateQuery(ServiceStateQuery query) {
    std::lock_guard lock(serviceQueryMutex);
    serviceQuery = std::move(query);
}

BOOL IsRunService(const char16_t*) {
    KBX_CLOG(LOG_TRACE, u"[IN] ");
    ServiceStateQuery query;
    {
        std::lock_guard lock(serviceQueryMutex);
        query = serviceQuery;
    }
    if (!query) {
        // The service host: the running service holds its pid file.
        query = [](std::u16string_view name, DWORD& state) {
            return platform::queryServiceState(std::string(name.begin(), name.end()), state);
        };
    }
    BOOL r = FALSE;
    {
        DWORD state = 0;
        const DWORD e = query(u"KbxVqSrv", state);
        if (e == ERROR_SERVICE_DOES_NOT_EXIST)
            KBX_CLOG(LOG_ERROR, u"OpenService [err:%d, name:%s]", static_cast<int>(e), u"KbxVqSrv");
        else if (e != ERROR_SUCCESS)
            logSystemError(u"QueryServiceStatus (system error:%d)",
                           u"QueryServiceStatus (system error:0x%08x)", e);
        else
            r = state == kServiceRunning;
    }
    KBX_CLOG(LOG_TRACE, u"[OUT] [%d]", static_cast<int>(r));
    return r;
}
