#pragma once
// The spooler-layer printer behind a CUPS queue. A queue made by kbxprinter has a printer record of its name;
// one made by CUPS's own tools (lpadmin with the model's PPD, the web interface, the desktop's settings) has
// only its PPD, whose NickName is the driver's name. Such a queue's job gets a printer of this process alone
// (BuiltinSpooler::addProcessPrinter) with that driver, and, where no driver of that name is recorded, the
// suite's own driver record, so that the filter and the back-end print as for a recorded printer.

#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <filesystem>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

// The queue's PPD as the CUPS server keeps it, copied into a temporary file that the caller removes; empty
// when the server gives none.
std::filesystem::path cupsQueuePpdCopy(std::u16string_view queue);

// The driver name a PPD names (*NickName), or empty when the file cannot be read or names none.
std::u16string ppdDriverName(const std::filesystem::path& ppd);

// A PPD's default choice of an option ("*DefaultPageSize: 58x100mm" for "PageSize"), or empty.
std::string ppdDefaultChoice(const std::filesystem::path& ppd, std::string_view option);

// The suite's driver record of a driver of the series: its language monitor, UI module and description.
DriverInfo suiteDriverRecord(std::u16string_view driverName);

// The queue's printer: the recorded one (recorded is set), else one of this process with the PPD's driver
// on portName, made known to the spooler layer of this process. ERROR_INVALID_PRINTER_NAME when the queue has
// neither a record nor a PPD that names a driver.
DWORD cupsQueuePrinter(std::u16string_view queue, const std::filesystem::path& ppd,
                       std::u16string_view portName, PrinterInfo& out, bool& recorded);

} // namespace platform
#pragma GCC visibility pop
