#include "CupsQueue.h"

#include "BuiltinSpooler.h"
#include "platform/codepage/CodePage.h"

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

DWORD cupsQueuePrinter(std::u16string_view queue, const std::filesystem::path& ppd,
                       std::u16string_view portName, PrinterInfo& out, bool& recorded) {
    recorded = false;
    if (queue.empty())
        return ERROR_INVALID_PRINTER_NAME;
    if (BuiltinSpooler().findPrinter(queue, out) == ERROR_SUCCESS) {
        recorded = true;
        return ERROR_SUCCESS;
    }
    const std::u16string driver = ppdDriverName(ppd);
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

} // namespace platform
