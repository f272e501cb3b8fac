#include "UtilNet.h"

#define KBX_LOG_SOURCE ".\\UtilNet.cpp"
#include "DiscoveryLog.h"

#include "PortServices.h"
#include "platform/win32/CaseFold.h"

#include <cstdio>

namespace {

bool startsNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

CUtilNet::CUtilNet(UtilPortCallback notify, void* context) : CUtilPort(notify, context, 0) {}

CUtilNet::~CUtilNet() {
    Stop();
}

void CUtilNet::CreatePort(DWORD) {
    NotSupported();
}

DWORD CUtilNet::ThreadProc() {
    ClearEntries();
    names_.fill({});
    KBX_DLOG(LOG_DEBUG, u"Finding local printer ports.");
    DWORD result = 0;
    std::vector<platform::PortInfo> ports;
    if (setupdisc::portServices().EnumPorts(ports) != ERROR_SUCCESS) {
        KBX_DLOG(LOG_ERROR, u"EnumPorts API error");
    } else {
        DWORD count = 0;
        for (const auto& p : ports) {
            if (count >= kMaxPortEntries)
                break;
            if (!startsNoCase(p.portName, u"\\\\") || startsNoCase(p.monitorName, u"tcpmon.dll") ||
                p.monitorName == platform::kStandardTcpIpMonitor)
                continue;
            names_[count] = p.portName.substr(0, 260);
            SetEntry(count, {names_[count], names_[count], std::nullopt, std::nullopt});
            SetCount(++count);
        }
        if (count > 0)
            Notify(kEventListGrew, 1);
        result = 1;
    }
    Notify(kEventDiscoveryEnded, result);
    return result;
}

DWORD CUtilNet::CheckLocalPortParam(const char16_t* name) {
    const std::u16string_view n = name ? std::u16string_view(name) : std::u16string_view();
    bool good = n.size() > 4 && n.substr(0, 2) == u"\\\\";
    if (good) {
        const auto slash = n.find(u'\\', 3);
        good = slash != std::u16string_view::npos && slash + 1 < n.size() && n[slash + 1] != u'\\';
    }
    if (good)
        return 0;
    KBX_DLOG(LOG_ERROR, u"Bad Local port [%s]", name ? name : u"");
    return kPortBadPrinterName;
}

void CUtilNet::CreatePort(const char16_t* name, const char16_t*) {
    SetSelected(-1);
    DWORD code = kPortNotSupported;
    if (name) {
        code = CheckLocalPortParam(name);
        if (code == 0)
            code = CreateLocalPort(name);
        if (code == 0) {
            const DWORD count = Count();
            if (count < kMaxPortEntries) {
                names_[count] = std::u16string(name).substr(0, 260);
                SetEntry(count, {names_[count], names_[count], std::nullopt, std::nullopt});
                SetSelected(static_cast<int>(count));
            } else {
                // The port exists, but the full list has no row through which the page could take it.
                code = kPortTcpFailed;
            }
        }
    }
    Notify(kEventPortCreated, code);
}

DWORD CUtilNet::CreateLocalPort(const char16_t* name) {
    const std::u16string_view n = name ? std::u16string_view(name) : std::u16string_view();
    if (n.size() < 4)
        return kPortBadPrinterName;
    if (IsExistName(n)) {
        KBX_DLOG(LOG_WARNING, u"Already exist local port name [%s]", name);
        return 0;
    }
    auto& services = setupdisc::portServices();
    if (services.OpenSharedPrinter(n) != ERROR_SUCCESS) {
        KBX_DLOG(LOG_ERROR, u"Failed to open printer [%s]", name);
        return kPortBadPrinterName;
    }
    if (const DWORD e = services.AddLocalPort(n); e != ERROR_SUCCESS) {
        std::printf("XcvData() failed with %u.\n", e);
        return e == ERROR_NOT_ENOUGH_MEMORY || e == ERROR_OUTOFMEMORY ? kPortLocalNoMemory : kPortLocalFailed;
    }
    portListStale = true;
    if (!IsExistName(n)) {
        KBX_DLOG(LOG_WARNING, u"IsExistName [%s]", name);
        return kPortLocalFailed;
    }
    return 0;
}
