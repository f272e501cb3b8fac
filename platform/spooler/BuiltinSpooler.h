#pragma once
// The built-in spooler back-end. Printers and ports are described in two UTF-8 files of sections under the
// spooler folder, beside the machine's registry folder ($KBX_ROOT/Spooler, /var/lib/kabrix/Spooler without a
// root):
//
//   Printers.ini   [<printer name>]  Driver=  Port=  Share=  Comment=  Location=  Attributes=  Status=
//                                    DevMode=<hex bytes>  Resolution=<dots per inch>
//   Ports.ini      [<port name>]     Monitor=  Description=  Protocol=1|2  Host=  PortNumber=  Queue=
//                                    Configuration=  Device=  StatusPortNumber= (only when not 26100)
//   PortStatus.ini [<port name>]   Status=  Text=  Severity=   (the ports whose status is set)
//
// A RAW job goes straight to the printer's port while it is written, so every write's result is the port's:
// a standard TCP/IP port of protocol RAW is a TCP connection to Host:PortNumber; a local port is a serial
// device (set up from its configuration) or a file, replaced whole when the job ends; a job with an output
// file goes to that file.
//
// Printer data lives in the registry, where Windows keeps it: under HKLM
// "SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>\PrinterDriverData". The printer-driver
// folder is "C:\Windows\System32\spool\drivers\x64" (mapped by the known-folder layer). Writers take a
// lock file and replace a file whole. Names of printers and ports compare without case, as on Windows.

#include "Spooler.h"

#include <filesystem>

#pragma GCC visibility push(default)
namespace platform {

class BuiltinSpooler : public SpoolerBackend {
public:
    // An empty folder means the default spooler folder, worked out at each call (so a test's root applies).
    explicit BuiltinSpooler(std::filesystem::path folder = {});

    static std::filesystem::path defaultFolder();

    // Records of this process alone, which no file holds: the printer and port a job of a CUPS queue made by
    // CUPS's own tools needs, where the job's user may not write the machine's records. Lookups in the
    // default folder see them beside the files' records (a file's record of the same name goes first).
    static void addProcessPrinter(const PrinterInfo& printer);
    static void addProcessPort(const PortInfo& port);
    // Whether the port is a record of this process alone (no other process, the SDK service among them,
    // knows it).
    static bool isProcessPort(std::u16string_view name);

    DWORD enumPrinters(std::vector<PrinterInfo>& out) override;
    DWORD findPrinter(std::u16string_view name, PrinterInfo& out) override;
    DWORD setPrinter(const PrinterInfo& printer) override;
    DWORD deletePrinter(std::u16string_view name) override;
    DWORD enumPorts(std::vector<PortInfo>& out) override;
    DWORD findPort(std::u16string_view name, PortInfo& out) override;
    DWORD setPort(const PortInfo& port) override;
    DWORD deletePort(std::u16string_view name) override;
    DWORD setPortStatus(std::u16string_view name, const PortStatus& status) override;
    DWORD getPortStatus(std::u16string_view name, PortStatus& out) override;
    DWORD printerDriverDirectory(std::u16string& windowsPath) override;
    DWORD getPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD& type,
                         std::vector<std::uint8_t>& data) override;
    DWORD setPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD type,
                         std::span<const std::uint8_t> data) override;
    DWORD startJob(const PrinterInfo& printer, const DocInfo& doc, std::unique_ptr<SpoolerJob>& out) override;

protected:
    // Adds the status bits of the printer's port to its status.
    void addPortStatus(PrinterInfo& printer);

private:
    std::filesystem::path folder() const;
    std::filesystem::path folder_;
};

} // namespace platform
#pragma GCC visibility pop
