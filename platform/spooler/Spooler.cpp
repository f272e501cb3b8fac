#include "Spooler.h"

#include "BuiltinSpooler.h"
#include "platform/win32/ByteOrder.h"

#include <mutex>

namespace platform {

namespace {

std::mutex backendMutex;
std::unique_ptr<SpoolerBackend> installed;

constexpr std::u16string_view kXcvPortPrefix = u",XcvPort ";

// A wide text field of a fixed number of characters, always ended by a zero within the field.
void putText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t chars, std::u16string_view text) {
    const std::size_t n = std::min(text.size(), chars - 1);
    for (std::size_t i = 0; i < n; ++i)
        putU16(b, at + 2 * i, text[i]);
}

} // namespace

SpoolerBackend& spoolerBackend() {
    std::lock_guard lock(backendMutex);
    if (!installed)
        installed = std::make_unique<BuiltinSpooler>();
    return *installed;
}

void setSpoolerBackend(std::unique_ptr<SpoolerBackend> backend) {
    std::lock_guard lock(backendMutex);
    installed = std::move(backend);
}

DWORD openPrinter(std::u16string_view name, PrinterHandle& out) {
    out.close();
    if (name.starts_with(kXcvPortPrefix)) {
        const std::u16string_view portName = name.substr(kXcvPortPrefix.size());
        PortInfo port;
        if (const DWORD e = spoolerBackend().findPort(portName, port); e != ERROR_SUCCESS)
            return e;
        out.kind_ = PrinterHandle::Kind::XcvPort;
        out.name_ = port.portName;
        return ERROR_SUCCESS;
    }
    PrinterInfo printer;
    if (const DWORD e = spoolerBackend().findPrinter(name, printer); e != ERROR_SUCCESS)
        return e;
    out.kind_ = PrinterHandle::Kind::Printer;
    out.name_ = printer.printerName;
    return ERROR_SUCCESS;
}

DWORD getPrinterInfo(const PrinterHandle& printer, PrinterInfo& out) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().findPrinter(printer.name(), out);
}

DWORD getPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD& type,
                     std::vector<std::uint8_t>& data) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().getPrinterData(printer.name(), valueName, type, data);
}

DWORD setPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD type,
                     std::span<const std::uint8_t> data) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().setPrinterData(printer.name(), valueName, type, data);
}

DWORD getPrinterDriverDirectory(std::u16string& windowsPath) {
    return spoolerBackend().printerDriverDirectory(windowsPath);
}

std::vector<std::uint8_t> encodePortData1(const PortInfo& port) {
    // PORT_DATA_1: name[64], version, protocol, size, reserved, host[49], SNMP community[33], double spool,
    // queue[33], IP address[16], 540 reserved bytes, 2 bytes of alignment, port number, SNMP enabled, SNMP
    // device index.
    std::vector<std::uint8_t> b(kPortData1Size, 0);
    putText(b, 0, 64, port.portName);
    putU32(b, 128, 1);
    putU32(b, kPortData1ProtocolOffset, port.protocol);
    putU32(b, 136, static_cast<DWORD>(kPortData1Size));
    putText(b, 144, 49, port.hostAddress);
    putText(b, 242, 33, u"public");
    putText(b, 312, 33, port.queue);
    putU32(b, 952, port.portNumber);
    return b;
}
static_assert(kPortData1Size == 952 + 12);

DWORD xcvData(const PrinterHandle& port, std::u16string_view dataName, std::span<const std::uint8_t> input,
              std::size_t outputCapacity, std::vector<std::uint8_t>& output) {
    output.clear();
    if (port.kind() != PrinterHandle::Kind::XcvPort)
        return ERROR_INVALID_HANDLE;
    PortInfo info;
    if (const DWORD e = spoolerBackend().findPort(port.name(), info); e != ERROR_SUCCESS)
        return e;
    if (info.monitorName != kStandardTcpIpMonitor || dataName != u"GetConfigInfo")
        return ERROR_INVALID_FUNCTION;
    if (input.size() < kConfigInfoData1Size)
        return ERROR_INVALID_PARAMETER;
    const DWORD version = getU32(input, 128);
    if (version != 1)
        return ERROR_INVALID_LEVEL;
    if (outputCapacity < kPortData1Size)
        return ERROR_INSUFFICIENT_BUFFER;
    output = encodePortData1(info);
    return ERROR_SUCCESS;
}

} // namespace platform
