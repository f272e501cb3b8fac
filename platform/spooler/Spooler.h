#pragma once
// The print spooler as the system uses it: printers with their driver and port, per-printer data, the port
// list with each port's monitor configuration, the printer-driver folder, and the standard TCP/IP port
// monitor's configuration call. Calls go to a back-end; the built-in one keeps printers and ports in files
// under the spooler folder (see BuiltinSpooler.h). Results are Win32 codes.

#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x8;
inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x10;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x40;

// The monitor names the system tells apart.
inline constexpr std::u16string_view kStandardTcpIpMonitor = u"Standard TCP/IP Port";
inline constexpr std::u16string_view kLocalPortMonitor = u"Local Port";

// The standard TCP/IP port monitor's protocols.
inline constexpr DWORD PROTOCOL_RAWTCP_TYPE = 1;
inline constexpr DWORD PROTOCOL_LPR_TYPE = 2;

// The level-2 printer information the system reads.
struct PrinterInfo {
    std::u16string printerName;
    std::u16string shareName;
    std::u16string portName;
    std::u16string driverName;
    std::u16string comment;
    std::u16string location;
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
    DWORD status = 0;
    std::vector<std::uint8_t> devMode; // the printer's default device mode, as the driver stored it
    friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

struct PortInfo {
    std::u16string portName;
    std::u16string monitorName; // kStandardTcpIpMonitor, kLocalPortMonitor, or another monitor's name
    std::u16string description;
    // Standard TCP/IP ports.
    DWORD protocol = PROTOCOL_RAWTCP_TYPE;
    std::u16string hostAddress;
    DWORD portNumber = 9100;
    std::u16string queue;
    // Local ports: the configuration text (for serial ports "9600,n,8,1,x").
    std::u16string configuration;
    friend bool operator==(const PortInfo&, const PortInfo&) = default;
};

// What a spooler back-end provides. Names of printers and ports compare without case (foldCase).
class SpoolerBackend {
public:
    virtual ~SpoolerBackend() = default;

    virtual DWORD enumPrinters(std::vector<PrinterInfo>& out) = 0;
    // ERROR_INVALID_PRINTER_NAME when there is no such printer.
    virtual DWORD findPrinter(std::u16string_view name, PrinterInfo& out) = 0;
    // Adds or replaces a printer (by name).
    virtual DWORD setPrinter(const PrinterInfo& printer) = 0;
    virtual DWORD deletePrinter(std::u16string_view name) = 0;

    virtual DWORD enumPorts(std::vector<PortInfo>& out) = 0;
    // ERROR_UNKNOWN_PORT when there is no such port.
    virtual DWORD findPort(std::u16string_view name, PortInfo& out) = 0;
    virtual DWORD setPort(const PortInfo& port) = 0;
    virtual DWORD deletePort(std::u16string_view name) = 0;

    // The printer-driver folder of the local machine as Windows path text.
    virtual DWORD printerDriverDirectory(std::u16string& windowsPath) = 0;

    // Printer data values (typed like registry values; ERROR_FILE_NOT_FOUND when the value is missing).
    virtual DWORD getPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD& type,
                                 std::vector<std::uint8_t>& data) = 0;
    virtual DWORD setPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD type,
                                 std::span<const std::uint8_t> data) = 0;
};

// The process's back-end (the built-in one unless another was installed).
SpoolerBackend& spoolerBackend();
// Installs a back-end for the process; null goes back to the built-in one.
void setSpoolerBackend(std::unique_ptr<SpoolerBackend> backend);

// An open printer, or an open port object of a port monitor (",XcvPort <port>"). Closing releases nothing on
// the back-end; the handle only names what was opened.
class PrinterHandle {
public:
    enum class Kind { None, Printer, XcvPort };

    PrinterHandle() = default;
    bool isOpen() const { return kind_ != Kind::None; }
    Kind kind() const { return kind_; }
    const std::u16string& name() const { return name_; }
    void close() {
        kind_ = Kind::None;
        name_.clear();
    }

private:
    friend DWORD openPrinter(std::u16string_view, PrinterHandle&);
    Kind kind_ = Kind::None;
    std::u16string name_;
};

// Opens a printer by name, or with ",XcvPort <port>" the port object of a port (ERROR_UNKNOWN_PORT when the
// port does not exist). ERROR_INVALID_PRINTER_NAME for a missing printer.
DWORD openPrinter(std::u16string_view name, PrinterHandle& out);

// The level-2 information of an open printer (ERROR_INVALID_HANDLE for a closed or port handle).
DWORD getPrinterInfo(const PrinterHandle& printer, PrinterInfo& out);

DWORD getPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD& type,
                     std::vector<std::uint8_t>& data);
DWORD setPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD type,
                     std::span<const std::uint8_t> data);

DWORD getPrinterDriverDirectory(std::u16string& windowsPath);

// The standard TCP/IP port monitor's configuration record (964 bytes) and request (132 bytes).
inline constexpr std::size_t kPortData1Size = 964;
inline constexpr std::size_t kConfigInfoData1Size = 132;
inline constexpr std::size_t kPortData1ProtocolOffset = 132;

// The 964-byte record of a standard TCP/IP port, written field by field.
std::vector<std::uint8_t> encodePortData1(const PortInfo& port);

// A port monitor's data call on a port object. "GetConfigInfo" on a standard TCP/IP port takes the 132-byte
// request (version 1 at byte 128) and gives the 964-byte record; a port of another monitor does not answer
// (ERROR_INVALID_FUNCTION). ERROR_INSUFFICIENT_BUFFER when outputCapacity is below the record's size.
DWORD xcvData(const PrinterHandle& port, std::u16string_view dataName, std::span<const std::uint8_t> input,
              std::size_t outputCapacity, std::vector<std::uint8_t>& output);

} // namespace platform
#pragma GCC visibility pop
