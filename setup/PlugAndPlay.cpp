#include "PlugAndPlay.h"

#include "Install.h"
#include "SetupLog.h"

#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"

#include <chrono>
#include <cstdio>

namespace fs = std::filesystem;

namespace setup {
namespace {

using platform::equalsNoCase;

constexpr auto kScanTime = std::chrono::milliseconds(10000);
constexpr std::u16string_view kUsbIdPrefix = u"USB\\";
// The manufacturer text of the maker's USB devices.
constexpr std::u16string_view kMakerManufacturer = u"DNL";

bool usbStartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool containsNoCase(std::u16string_view text, std::u16string_view part) {
    const std::u16string t = platform::foldCase(text), p = platform::foldCase(part);
    return !p.empty() && t.find(p) != std::u16string::npos;
}

// "VID_FF5A&PID_5760#1-4.2" is the device of "USB\VID_FF5A&PID_5760".
bool hasHardwareId(std::u16string_view identity, std::u16string_view hardwareId) {
    if (!usbStartsWithNoCase(hardwareId, kUsbIdPrefix))
        return false;
    const std::u16string_view id = hardwareId.substr(kUsbIdPrefix.size());
    const std::u16string_view own = identity.substr(0, identity.find(u'#'));
    return !id.empty() && equalsNoCase(own, id);
}

std::u16string usbPortName(DWORD number) {
    char text[16];
    std::snprintf(text, sizeof text, "USB%03u", unsigned(number));
    return platform::utf8ToUtf16(text);
}

bool printerOnPort(std::u16string_view port) {
    std::vector<platform::PrinterInfo> printers;
    if (platform::spoolerBackend().enumPrinters(printers) != ERROR_SUCCESS)
        return false;
    for (const auto& p : printers)
        if (equalsNoCase(p.portName, port))
            return true;
    return false;
}

} // namespace

std::u16string UsbPrinterModel(const InfInfo& driver, const platform::UsbPrinterInfo& device) {
    for (const std::u16string& entry : driver.modelHardwareIds) {
        const std::size_t tab = entry.find(u'\t');
        if (tab != std::u16string::npos &&
            hasHardwareId(device.identity, std::u16string_view(entry).substr(tab + 1)))
            return entry.substr(0, tab);
    }
    if (!equalsNoCase(device.manufacturer, kMakerManufacturer))
        return {};
    for (const std::u16string& model : driver.models)
        if (containsNoCase(model, device.description))
            return model;
    return driver.models.size() == 1 ? driver.models.front() : std::u16string();
}

void ScanForHardwareChanges(const SetupInfo* info, const fs::path& stored) {
    const auto start = std::chrono::steady_clock::now();
    SLOG_I(u"Setup Class Guids");
    std::vector<platform::UsbPrinterInfo> devices;
    if (platform::usbBackend().enumerate(devices) != ERROR_SUCCESS) {
        SLOG_E(u"[err] Setup Class Guids");
        return;
    }
    SLOG_I(u"Setup Enum Device Info");
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (std::chrono::steady_clock::now() - start > kScanTime) {
            SLOG_E(u"[err] Timeout for scan device");
            break;
        }
        const platform::UsbPrinterInfo& device = devices[i];
        SLOG_I(u"Scan index [%d]", int(i));
        SLOG_I(u"Detect devices [%s]", device.identity.c_str());
        if (!info || !info->driver || stored.empty())
            continue;
        const std::u16string model = UsbPrinterModel(*info->driver, device);
        if (model.empty())
            continue;
        const DWORD number = platform::usbPortNumber(device.identity, device.description);
        if (number == 0) {
            SLOG_E(u"[err] Locate DevNode [%08x]", unsigned(ERROR_NO_MORE_ITEMS));
            continue;
        }
        const std::u16string port = usbPortName(number);
        if (printerOnPort(port))
            continue;
        SLOG_I(u"Reenumerate DevNode");
        if (const DWORD e = InstPrinterDriver(stored, model, port, ModelPrintProcessor(*info->driver, model));
            e != ERROR_SUCCESS)
            SLOG_E(u"[err] Reenumerate DevNode");
    }
}

} // namespace setup
