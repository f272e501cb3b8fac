#pragma once
// The printer-model table: which installed printers are label printers, and of which model, by the text
// their driver name contains; the saved printer of the application profile; and the model code the
// application starts with.

#include "app/render/PrinterModelCode.h"
#include "platform/spooler/Spooler.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PrinterModelRow {
    std::u16string_view driverNameText;
    std::int32_t modelCode;
};

// Tried in order; the first row whose text the driver name contains decides.
inline constexpr std::array<PrinterModelRow, 10> PrinterModelTable{{
    {u"Kabrix Printer 376", 0},
    {u"Kabrix Printer 816", 1},
    {u"Kabrix Printer 896", 2},
    {u"Kabrix Printer 396", 3},
    {u"DNL Kabrix Printer 376", 0},
    {u"DNL Kabrix Printer 816", 1},
    {u"DNL Kabrix Printer 896", 2},
    {u"DNL Kabrix Printer 396", 3},
    {u"Kabrix Printer 396LX", 4},
    {u"DNL KBX576VQ", kModelCodeCurrentSeries},
}};

// The model code of a driver name (case-sensitive substring search), -1 for a printer that is not a label
// printer.
std::int32_t PrinterModelOfDriver(std::u16string_view driverName);

// The local printers and the user's printer connections, in the spooler's order; empty when the
// enumeration fails.
std::vector<platform::PrinterInfo> EnumeratePrinters();

// The saved printer: the profile value "Printer" of the section "PrintSetting" (empty when none).
inline constexpr std::u16string_view kProfileKey = u"Software\\DNL\\KabrixDidovav\\KbxApp";
inline constexpr std::u16string_view kPrintSettingSection = u"PrintSetting";
inline constexpr std::u16string_view kSavedPrinterValue = u"Printer";
std::u16string ReadSavedPrinterName();
// A Win32 result.
DWORD WriteSavedPrinterName(std::u16string_view printerName);

// The model code of the saved printer, or -1. Without a saved printer the first current-series printer, else
// the last other label printer, becomes the saved one.
std::int32_t LoadSavedPrinter();
