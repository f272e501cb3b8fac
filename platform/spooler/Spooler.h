#pragma once
// The print spooler as the system uses it: printers with their driver and port, per-printer data, the port
// list with each port's monitor configuration, the printer-driver folder, and the standard TCP/IP port
// monitor's configuration call. Calls go to a back-end; the built-in one keeps printers and ports in files
// under the spooler folder (see BuiltinSpooler.h). Results are Win32 codes.

#include "platform/win32/Win32Error.h"

#include <cstdint>
#include <filesystem>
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
inline constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x400;

inline constexpr DWORD PRINTER_STATUS_PAUSED = 0x1;
inline constexpr DWORD PRINTER_STATUS_ERROR = 0x2;
inline constexpr DWORD PRINTER_STATUS_PAPER_JAM = 0x8;
inline constexpr DWORD PRINTER_STATUS_PAPER_OUT = 0x10;
inline constexpr DWORD PRINTER_STATUS_OFFLINE = 0x80;
inline constexpr DWORD PRINTER_STATUS_DOOR_OPEN = 0x400000;

// Port states that the program owning a port reports (PORT_INFO_3), and their severities.
inline constexpr DWORD PORT_STATUS_OFFLINE = 1;
inline constexpr DWORD PORT_STATUS_PAPER_JAM = 2;
inline constexpr DWORD PORT_STATUS_PAPER_OUT = 3;
inline constexpr DWORD PORT_STATUS_DOOR_OPEN = 7;
inline constexpr DWORD PORT_STATUS_TYPE_ERROR = 1;
inline constexpr DWORD PORT_STATUS_TYPE_WARNING = 2;
inline constexpr DWORD PORT_STATUS_TYPE_INFO = 3;

// Spooler results beyond the general Win32 codes.
inline constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
inline constexpr DWORD ERROR_SPL_NO_STARTDOC = 3003;

// The resolution a printer reports when its record names none: the head of both printer families.
inline constexpr DWORD kDefaultPrinterResolution = 203;

// The monitor names the system tells apart.
inline constexpr std::u16string_view kStandardTcpIpMonitor = u"Standard TCP/IP Port";
inline constexpr std::u16string_view kLocalPortMonitor = u"Local Port";

// The standard TCP/IP port monitor's protocols.
inline constexpr DWORD PROTOCOL_RAWTCP_TYPE = 1;
inline constexpr DWORD PROTOCOL_LPR_TYPE = 2;
inline constexpr DWORD kDefaultStatusPortNumber = 26100;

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
    DWORD resolution = kDefaultPrinterResolution; // dots per inch, both ways (LOGPIXELSX and LOGPIXELSY)
    friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;

    bool offline() const { return (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0; }
};

struct PortInfo {
    std::u16string portName;
    std::u16string monitorName; // kStandardTcpIpMonitor, kLocalPortMonitor, or another monitor's name
    std::u16string description;
    // Standard TCP/IP ports.
    DWORD protocol = PROTOCOL_RAWTCP_TYPE;
    std::u16string hostAddress;
    DWORD portNumber = 9100;
    // Where the printer answers the network status protocol; printers of the series always use 26100, a
    // printer emulator sharing a machine with another may not.
    DWORD statusPortNumber = kDefaultStatusPortNumber;
    std::u16string queue;
    // Local ports: the configuration text (for serial ports "9600,n,8,1,x").
    std::u16string configuration;
    // Local ports: the Linux device or file a job is written to. Empty: "COMn:" is /dev/ttyS(n-1), and a
    // port named by a Windows path ("C:\out\job.prn") is that file.
    std::u16string device;
    friend bool operator==(const PortInfo&, const PortInfo&) = default;
};

// PORT_INFO_3. All zero clears the port's status.
struct PortStatus {
    DWORD dwStatus = 0;
    std::u16string pszStatus;
    DWORD dwSeverity = 0;
    friend bool operator==(const PortStatus&, const PortStatus&) = default;
};

// The printer status bits a port status gives the printers on that port, as the spooler shows them.
DWORD printerStatusOfPort(const PortStatus& status);

// One document being sent to a printer. The back-end writes the bytes where the printer's port leads.
class SpoolerJob {
public:
    virtual ~SpoolerJob() = default;
    // Writes all of data or fails; written tells how many bytes went out before a failure.
    virtual DWORD write(std::span<const std::uint8_t> data, DWORD& written) = 0;
    // Answers of the printer collected so far (at most a bounded amount; see kAnswerCapacity), without
    // waiting. ERROR_NOT_SUPPORTED where the port gives no way back.
    virtual DWORD read(std::span<std::uint8_t> buffer, DWORD& read) = 0;
    // Finishes the document: the result tells whether the printer took all of it.
    virtual DWORD end() = 0;
    // Drops the document; what was already sent cannot be called back.
    virtual void abort() = 0;
};

// Answers a job keeps from its printer: the newest bytes up to this count.
inline constexpr std::size_t kAnswerCapacity = 4096;

// DOC_INFO_1.
struct DocInfo {
    std::u16string docName;
    std::u16string outputFile; // empty: the printer's port
    std::u16string dataType;   // "RAW" (or empty, which means RAW here)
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
    // The status of a port of the list (ERROR_UNKNOWN_PORT for another); it lasts until it is cleared, and a
    // printer on the port reads it in its status. A port whose status was never set reads all zero. A
    // back-end without port states refuses (ERROR_NOT_SUPPORTED).
    virtual DWORD setPortStatus(std::u16string_view name, const PortStatus& status);
    virtual DWORD getPortStatus(std::u16string_view name, PortStatus& out);

    // The printer-driver folder of the local machine as Windows path text.
    virtual DWORD printerDriverDirectory(std::u16string& windowsPath) = 0;

    // Printer data values (typed like registry values; ERROR_FILE_NOT_FOUND when the value is missing).
    virtual DWORD getPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD& type,
                                 std::vector<std::uint8_t>& data) = 0;
    virtual DWORD setPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD type,
                                 std::span<const std::uint8_t> data) = 0;

    // Starts a RAW document on a printer (found by findPrinter). A back-end without jobs refuses.
    virtual DWORD startJob(const PrinterInfo& printer, const DocInfo& doc, std::unique_ptr<SpoolerJob>& out);
};

// The process's back-end: the one installed, else CUPS when KBX_SPOOLER is "cups", else the built-in one.
SpoolerBackend& spoolerBackend();
// Installs a back-end for the process; null goes back to the built-in one.
void setSpoolerBackend(std::unique_ptr<SpoolerBackend> backend);

struct PrinterJobState;

// An open printer, or an open port object of a port monitor (",XcvPort <port>"). Copies of a handle share its
// document, as copies of a Windows handle value do.
class PrinterHandle {
public:
    enum class Kind { None, Printer, XcvPort };

    PrinterHandle() = default;
    bool isOpen() const { return kind_ != Kind::None; }
    Kind kind() const { return kind_; }
    const std::u16string& name() const { return name_; }
    // Forgets the handle; a document still open on it is dropped (closePrinter reports that).
    void close();

private:
    friend DWORD openPrinter(std::u16string_view, PrinterHandle&);
    friend PrinterJobState* jobState(const PrinterHandle&);
    Kind kind_ = Kind::None;
    std::u16string name_;
    std::shared_ptr<PrinterJobState> job_;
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

// SetPort at level 3: the port's status in the spooler.
DWORD setPortStatus(std::u16string_view portName, const PortStatus& status);
DWORD getPortStatus(std::u16string_view portName, PortStatus& out);

// The printer's resolution in dots per inch (what a device context on it reports as LOGPIXELSX).
DWORD getPrinterResolution(const PrinterHandle& printer, DWORD& dotsPerInch);

// SetPrinterW level 2: the printer's information, its stored device mode among it, replaced as a whole.
DWORD setPrinterInfo(const PrinterHandle& printer, const PrinterInfo& info);
// ResetPrinterW: the default data type and device mode of this handle (and its copies) alone; the printer's
// stored settings stay. ERROR_INVALID_DATATYPE for any data type but RAW.
DWORD resetPrinter(PrinterHandle& printer, std::u16string_view dataType,
                   std::span<const std::uint8_t> devMode);
// The device mode ResetPrinterW gave the handle, or empty.
std::vector<std::uint8_t> handleDevMode(const PrinterHandle& printer);

// The user's own device mode of a printer (what the printing preferences store), kept per user where a print
// filter working for the user reads it (HKCU "Printers\DevModePerUser", one value per printer; see
// isSharedUserKey). ERROR_FILE_NOT_FOUND when the user has set none.
DWORD getUserDevMode(std::u16string_view printerName, std::vector<std::uint8_t>& out);
DWORD setUserDevMode(std::u16string_view printerName, std::span<const std::uint8_t> devMode);
// The device mode a job of the printer starts from: the user's own, else the printer's stored one, else
// empty (the driver's defaults).
std::vector<std::uint8_t> jobDevMode(const PrinterInfo& printer);

// A file of the printer-driver folder's 3/ (a plain file name), else the suite's own copy of it; empty when
// neither exists or the name is not a plain file name.
std::filesystem::path driverFolderFile(std::u16string_view fileName);

// FORM_INFO_1: a form of the printer's description, its size and printable area in thousandths of a
// millimetre.
struct FormInfo {
    std::u16string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The forms of a printer description file ("*Form:" lines of the driver's data file); a file over 1 MiB
// has none, and the first 1024 forms are taken.
std::vector<FormInfo> readDescriptionForms(const std::filesystem::path& descriptionFile);
// The paper sources of a printer description file ("*PaperSource:" lines), the default first.
std::vector<std::u16string> readDescriptionPaperSources(const std::filesystem::path& descriptionFile);
// The PPD size name of a label stock of the description (a form whose name holds its product code before a
// parenthesis), as CUPS wants it: the size's standard name (turned when wider than long, full bleed when the
// head prints all of it), and for a size without a standard of its own, then the stock's product code
// ("28x89mm.Fullbleed.KBX-BTM"). Empty for a form that is not a stock, and where libcups (whose table of
// standard sizes this is) cannot be loaded.
std::string ppdSizeNameOfStock(const FormInfo& form);
// A device face of a printer description: text set in the installed font of that name is sent to the
// printer as its own characters or barcodes.
struct DeviceFaceInfo {
    std::uint32_t id = 0;
    std::u16string family;      // the installed font's family
    std::string postScriptName; // the font's PostScript name, as documents name it
    std::int32_t cellWidth = 0,
                 cellHeight = 0; // one character's cell, in dots at the description's resolution
    bool bold = false;
};
// The device faces of a printer description file ("*DeviceFace:" lines), within the limits of the forms.
std::vector<DeviceFaceInfo> readDescriptionFaces(const std::filesystem::path& descriptionFile);
// GetFormW level 1: the form of that name (exact) from the printer's driver's description (its data file in
// the driver folder's 3/). ERROR_INVALID_FORM_NAME when the description has no such form.
DWORD getForm(const PrinterHandle& printer, std::u16string_view formName, FormInfo& out);
// GetPrinterDriverW level 6: dwlDriverVersion, four 16-bit parts (major, minor, build, private) from the
// highest down; the suite's version (KBX_PRODUCT_VERSION overrides it).
DWORD getPrinterDriverVersion(const PrinterHandle& printer, std::uint64_t& dwlDriverVersion);

// RAW documents, as StartDocPrinter/StartPagePrinter/WritePrinter/EndPagePrinter/EndDocPrinter/ReadPrinter/
// AbortPrinter/ClosePrinter: ERROR_SPL_NO_STARTDOC without a document, ERROR_INVALID_DATATYPE for any data
// type but RAW. A document in which a write failed ends with that write's error, never as printed.
DWORD startDocPrinter(PrinterHandle& printer, const DocInfo& doc, DWORD& jobId);
DWORD startPagePrinter(PrinterHandle& printer);
DWORD writePrinter(PrinterHandle& printer, std::span<const std::uint8_t> data, DWORD& written);
DWORD readPrinter(PrinterHandle& printer, std::span<std::uint8_t> buffer, DWORD& read);
DWORD endPagePrinter(PrinterHandle& printer);
DWORD endDocPrinter(PrinterHandle& printer);
DWORD abortPrinter(PrinterHandle& printer);
// Closes the handle. The result is the failure of the last document on it (ERROR_PRINT_CANCELLED for one
// left open), else ERROR_SUCCESS, so that a caller that judges a job by the close is told the truth.
DWORD closePrinter(PrinterHandle& printer);

// The standard TCP/IP port monitor's configuration record (964 bytes) and request (132 bytes).
inline constexpr std::size_t kPortData1Size = 964;
inline constexpr std::size_t kConfigInfoData1Size = 132;
inline constexpr std::size_t kPortData1ProtocolOffset = 132;

// The 964-byte record of a standard TCP/IP port, written field by field.
std::vector<std::uint8_t> encodePortData1(const PortInfo& port);

// A port monitor's data call on a port object. "GetConfigInfo" on a standard TCP/IP port takes the 132-byte
// request (version 1 at byte 128) and gives the 964-byte record; "StatusPortNumber" takes nothing and gives
// the port of the network status protocol as 4 bytes. A port of another monitor does not answer
// (ERROR_INVALID_FUNCTION). ERROR_INSUFFICIENT_BUFFER when outputCapacity is below the answer's size.
DWORD xcvData(const PrinterHandle& port, std::u16string_view dataName, std::span<const std::uint8_t> input,
              std::size_t outputCapacity, std::vector<std::uint8_t>& output);

} // namespace platform
#pragma GCC visibility pop
