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

// A device URI of the series' back-end: "kbxvq:/COM1", "kbxvq:/USB001" (a port of the spooler layer by its
// name) or "kbxvq://host:9100" (a printer on the network).
struct KbxvqUri {
    std::u16string portName; // kbxvq:/NAME
    std::string host;        // kbxvq://host:port
    DWORD tcpPort = 0;
};

// The longest host a network URI may name: a DNS name's length.
inline constexpr std::size_t kMostUriHostChars = 253;

// False for text that is not one of the three forms (or a host longer than a DNS name).
bool parseKbxvqUri(std::string_view uri, KbxvqUri& out);

// A serial line's port name as a URI names it: "COM" and digits only, in any case.
bool isComName(std::u16string_view name);

// The spooler-layer port a URI names: the port of that name (for COMn, else the serial port "COMn:"), or the
// standard TCP/IP RAW port of that host and TCP port. ERROR_UNKNOWN_PORT when there is none.
DWORD findKbxvqUriPort(const KbxvqUri& uri, PortInfo& out);

// The spooler-layer port a kbxvq: device URI names (a network URI: the standard TCP/IP port recorded for its
// host and TCP port, else the name the back-end records it under on the queue's first job); empty for any
// other URI.
std::u16string kbxvqUriPortName(std::u16string_view deviceUri);

// The spooler-layer printer of a CUPS queue of the series (device URI kbxvq:) that the spooler layer has no
// record of, as the SDK, the printer API and the utility open a printer by name: a printer of this process
// with the queue's driver (its make and model, the PPD's NickName) on the port the URI names (for a network
// URI the standard TCP/IP port recorded for it, which the back-end records on the queue's first job). Asked
// of the CUPS server CUPS_SERVER names (under a test root only of that one). ERROR_INVALID_PRINTER_NAME when
// CUPS has no such queue of the series.
DWORD findCupsQueuePrinter(std::u16string_view queue, PrinterInfo& out);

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
