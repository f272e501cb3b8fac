#include "PrinterModelTable.h"

#include "platform/registry/Registry.h"

std::int32_t PrinterModelOfDriver(std::u16string_view driverName) {
    for (const PrinterModelRow& row : PrinterModelTable) {
        if (driverName.find(row.driverNameText) != std::u16string_view::npos)
            return row.modelCode;
    }
    return kModelCodeNotLabelPrinter;
}

std::vector<platform::PrinterInfo> EnumeratePrinters() {
    std::vector<platform::PrinterInfo> printers;
    if (platform::spoolerBackend().enumPrinters(printers) != ERROR_SUCCESS)
        printers.clear();
    return printers;
}

namespace {

std::u16string sectionKey() {
    std::u16string key(kProfileKey);
    key += u'\\';
    key += kPrintSettingSection;
    return key;
}

} // namespace

std::u16string ReadSavedPrinterName() {
    platform::RegistryKey key;
    std::u16string name;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser, sectionKey(), key) !=
            ERROR_SUCCESS ||
        key.queryString(kSavedPrinterValue, name) != ERROR_SUCCESS)
        return {};
    return name;
}

DWORD WriteSavedPrinterName(std::u16string_view printerName) {
    platform::RegistryKey key;
    const DWORD opened =
        platform::RegistryKey::create(platform::RegistryHive::CurrentUser, sectionKey(), key);
    if (opened != ERROR_SUCCESS)
        return opened;
    return key.setString(kSavedPrinterValue, printerName);
}

std::int32_t LoadSavedPrinter() {
    const std::vector<platform::PrinterInfo> printers = EnumeratePrinters();
    const std::u16string saved = ReadSavedPrinterName();
    if (!saved.empty()) {
        for (const auto& printer : printers) {
            if (printer.printerName == saved)
                return PrinterModelOfDriver(printer.driverName);
        }
        return kModelCodeNotLabelPrinter;
    }
    const platform::PrinterInfo* chosen = nullptr;
    std::int32_t chosenCode = kModelCodeNotLabelPrinter;
    for (const auto& printer : printers) {
        const std::int32_t code = PrinterModelOfDriver(printer.driverName);
        if (code == kModelCodeNotLabelPrinter)
            continue;
        chosen = &printer;
        chosenCode = code;
        if (code == kModelCodeCurrentSeries)
            break;
    }
    if (chosen)
        WriteSavedPrinterName(chosen->printerName);
    return chosenCode;
}
