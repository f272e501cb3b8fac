/*
 * Classifies printer ports by name and, for TCP ports, by the protocol the spooler reports. Tests
 * that need only the name run first; a port is opened and queried only if they leave the question
 * open. Opening and querying are separate steps that return error codes, and the classifiers turn
 * any such error into FALSE.
 */
#include "tcpPort.h"

#include "ByteFields.h"

#define KBX_LOG_SOURCE ".\\tcpPort"
#include "LogCall.h"

#include "platform/win32/CaseFold.h"

#include <string_view>

namespace {

using platform::startsWithNoCase;

} // namespace

BOOL IsSdkPort(const char16_t* portName) {
    KBX_CLOG_IN();
    BOOL r = FALSE;
    if (portName && *portName) {
        const std::u16string_view name(portName);
        // File ports and names that begin with two backslashes are ruled out before any other
        // test, so the spooler is not asked about them.
        if (!startsWithNoCase(name, u"FILE") && !startsWithNoCase(name, u"\\\\"))
            r = startsWithNoCase(name, u"USB0") || startsWithNoCase(name, u"COM") ||
                IsRawOrLprTcpPort(portName);
    }
    KBX_CLOG_OUT(r);
    return r;
}

BOOL IsRawOrLprTcpPort(const char16_t* portName) {
    KBX_CLOG_IN();
    BOOL r = FALSE;
    if (portName) {
        const std::u16string_view name(portName);
        // These are compared as whole names, colon included, unlike the prefix tests in IsSdkPort.
        const bool never = platform::equalsNoCase(name, u"SHRFAX:") ||
                           platform::equalsNoCase(name, u"FILE:") ||
                           platform::equalsNoCase(name, u"XPSPort:");
        platform::PrinterHandle port;
        if (!never && OpenTcpPort(portName, &port) == ERROR_SUCCESS) {
            std::array<BYTE, platform::kPortData1Size> data{};
            const DWORD e = GetTcpPortData(&port, &data);
            // The handle is closed before the result is looked at, so a failed query does not
            // leave it open.
            port.close();
            if (e == ERROR_SUCCESS) {
                const DWORD protocol = commlib::getU32(data, platform::kPortData1ProtocolOffset);
                r = protocol == platform::PROTOCOL_RAWTCP_TYPE || protocol == platform::PROTOCOL_LPR_TYPE;
            }
        }
    }
    KBX_CLOG_OUT(r);
    return r;
}

DWORD OpenTcpPort(const char16_t* portName, platform::PrinterHandle* port) {
    KBX_CLOG_IN();
    DWORD e = ERROR_SUCCESS;
    if (!portName || !port) {
        KBX_CLOG(LOG_ERROR, u"Invalid parameter. pPortName is NULL.");
        e = ERROR_INVALID_PARAMETER;
    } else {
        // The ",XcvPort " prefix asks the Windows spooler interface for the port itself instead of
        // a printer: "IP_1" is opened as ",XcvPort IP_1".
        const std::u16string name = u",XcvPort " + std::u16string(portName);
        e = platform::openPrinter(name, *port);
        if (e != ERROR_SUCCESS) {
            KBX_CLOG(LOG_ERROR, u"OpenPrinter [err:%d, name:%s]", static_cast<int>(e), name.c_str());
            port->close();
        }
    }
    KBX_CLOG_OUT(e);
    return e;
}

DWORD GetTcpPortData(const platform::PrinterHandle* port,
                     std::array<BYTE, platform::kPortData1Size>* portData) {
    KBX_CLOG_IN();
    DWORD e = ERROR_INVALID_PARAMETER;
    if (port && portData) {
        std::array<BYTE, platform::kConfigInfoData1Size> request{};
        commlib::putU32(request, 128, 1);
        std::vector<BYTE> out;
        e = platform::xcvData(*port, u"GetConfigInfo", request, portData->size(), out);
        // Only a reply of exactly the expected size is copied. Any other size becomes
        // ERROR_INVALID_DATA, and the caller's array is left as it was on every failure.
        if (e == ERROR_SUCCESS && out.size() == portData->size())
            std::copy(out.begin(), out.end(), portData->begin());
        else if (e == ERROR_SUCCESS)
            e = ERROR_INVALID_DATA;
    }
    if (e != ERROR_SUCCESS) {
        KBX_CLOG(LOG_ERROR, u"XcvData [err:%d]", static_cast<int>(e));
        SetLastError(e);
    }
    KBX_CLOG_OUT(e);
    return e;
}
