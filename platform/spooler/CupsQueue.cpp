#include "CupsQueue.h"

#include "BuiltinSpooler.h"
#include "CupsSpooler.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/CaseFold.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

// The value of a PPD's main keyword (the text after "*Key:"), or empty. The keywords of a PPD are lines of
// at most 255 bytes (PPD 4.3); a file of the print server's is read, so a bound on the lines is enough.
std::string ppdValue(const std::filesystem::path& ppd, std::string_view keyword) {
    if (ppd.empty())
        return {};
    std::ifstream in(ppd);
    // Built up in place: g++ 12 at -O3 falsely reports an overlapping copy in "*" + std::string(...).
    std::string key;
    key.reserve(keyword.size() + 2);
    key += '*';
    key += keyword;
    key += ':';
    std::string line;
    for (int n = 0; n < 20000 && std::getline(in, line); ++n) {
        if (!line.starts_with(key) || line.size() > 255)
            continue;
        std::string value = line.substr(key.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.erase(value.begin());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        return value;
    }
    return {};
}

} // namespace

std::u16string ppdDriverName(const std::filesystem::path& ppd) {
    const std::string value = ppdValue(ppd, "NickName");
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return {};
    return utf8ToUtf16(value.substr(1, value.size() - 2));
}

std::string ppdDefaultChoice(const std::filesystem::path& ppd, std::string_view option) {
    return ppdValue(ppd, "Default" + std::string(option));
}

DriverInfo suiteDriverRecord(std::u16string_view driverName) {
    DriverInfo d;
    d.name = std::u16string(driverName);
    d.monitorName = u"KbxVqLm";
    d.driverPath = u"KbxVqUni";
    d.configFile = u"KbxVqUi";
    d.dataFile = u"KbxVq.gpd";
    return d;
}

namespace {

// The queue's printer for a driver name (see cupsQueuePrinter).
DWORD queuePrinterOfDriver(std::u16string_view queue, const std::u16string& driver,
                           std::u16string_view portName, PrinterInfo& out, bool& recorded) {
    recorded = false;
    if (queue.empty())
        return ERROR_INVALID_PRINTER_NAME;
    if (BuiltinSpooler().findPrinter(queue, out) == ERROR_SUCCESS) {
        recorded = true;
        return ERROR_SUCCESS;
    }
    if (driver.empty())
        return ERROR_INVALID_PRINTER_NAME;
    DriverInfo known;
    if (findPrinterDriver(driver, known) != ERROR_SUCCESS)
        addProcessPrinterDriver(suiteDriverRecord(driver));
    out = {};
    out.printerName = std::u16string(queue);
    out.driverName = driver;
    out.portName = std::u16string(portName);
    BuiltinSpooler::addProcessPrinter(out);
    return ERROR_SUCCESS;
}

constexpr std::string_view kScheme = "kbxvq:";

bool portNameChar(char c) {
    return c > 0x20 && c < 0x7F && c != '/' && c != '\\' && c != '?' && c != '#';
}

} // namespace

DWORD cupsQueuePrinter(std::u16string_view queue, const std::filesystem::path& ppd,
                       std::u16string_view portName, PrinterInfo& out, bool& recorded) {
    return queuePrinterOfDriver(queue, ppdDriverName(ppd), portName, out, recorded);
}

bool parseKbxvqUri(std::string_view uri, KbxvqUri& out) {
    out = {};
    if (!uri.starts_with(kScheme))
        return false;
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon == 0)
            return false;
        const std::string_view host = rest.substr(0, colon);
        // No host is longer than a DNS name: a longer one is refused before it reaches a port record.
        if (host.size() > kMostUriHostChars)
            return false;
        const std::string_view port = rest.substr(colon + 1);
        DWORD number = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (ec != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535)
            return false;
        for (char c : host)
            if (!portNameChar(c))
                return false;
        out.host = std::string(host);
        out.tcpPort = number;
        return true;
    }
    if (!rest.starts_with("/") || rest.size() < 2)
        return false;
    rest.remove_prefix(1);
    for (char c : rest)
        if (!portNameChar(c))
            return false;
    out.portName = utf8ToUtf16(rest);
    return true;
}

bool isComName(std::u16string_view name) {
    return name.size() > 3 && equalsNoCase(name.substr(0, 3), u"COM") &&
           name.find_first_not_of(u"0123456789", 3) == std::u16string_view::npos;
}

DWORD findKbxvqUriPort(const KbxvqUri& uri, PortInfo& out) {
    BuiltinSpooler ports;
    if (!uri.portName.empty()) {
        const DWORD e = ports.findPort(uri.portName, out);
        // A serial line's port is "COMn:" in the spooler's list, listed as the device kbxvq:/COMn.
        if (e == ERROR_UNKNOWN_PORT && isComName(uri.portName))
            return ports.findPort(uri.portName + u":", out);
        return e;
    }
    std::vector<PortInfo> all;
    if (const DWORD e = ports.enumPorts(all); e != ERROR_SUCCESS)
        return e;
    const std::u16string host = utf8ToUtf16(uri.host);
    for (const PortInfo& p : all) {
        if (p.monitorName == kStandardTcpIpMonitor && p.protocol == PROTOCOL_RAWTCP_TYPE &&
            equalsNoCase(p.hostAddress, host) && p.portNumber == uri.tcpPort) {
            out = p;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_UNKNOWN_PORT;
}

std::u16string kbxvqUriPortName(std::u16string_view deviceUri) {
    KbxvqUri uri;
    if (!parseKbxvqUri(utf16ToUtf8(deviceUri), uri))
        return {};
    if (!uri.portName.empty())
        return uri.portName;
    // Not recorded yet: the name the back-end gives the port on the queue's first job.
    PortInfo recorded;
    return findKbxvqUriPort(uri, recorded) == ERROR_SUCCESS ? recorded.portName
                                                            : u"IP_" + utf8ToUtf16(uri.host);
}

DWORD findCupsQueuePrinter(std::u16string_view queue, PrinterInfo& out) {
    // A test root meets only the CUPS server its environment names, never the machine's.
    if (queue.empty() || (!kbxRoot().empty() && !std::getenv("CUPS_SERVER")))
        return ERROR_INVALID_PRINTER_NAME;
    PrinterInfo cups;
    if (CupsSpooler().findPrinter(queue, cups) != ERROR_SUCCESS)
        return ERROR_INVALID_PRINTER_NAME;
    const std::u16string port = kbxvqUriPortName(cups.portName);
    if (port.empty())
        return ERROR_INVALID_PRINTER_NAME;
    bool recorded = false;
    return queuePrinterOfDriver(cups.printerName, cups.driverName, port, out, recorded);
}

} // namespace platform
