#pragma once
// The USB port monitor: every USB printer seen gets a port number for good and a spooler port USB%03u, as the
// system's USB port monitor numbers them ("Port Number" and "Port Description", the printer's product text,
// in the "#\Device Parameters" key under the printer's device interface key, where the port list reads
// them), and a RAW job to such a port goes to the printer numbered so, in bulk transfers.

#include "Spooler.h"

#include "platform/usb/UsbPrinter.h"

#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

inline constexpr const char16_t* kUsbPrintInterfaceKey =
    u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";
inline constexpr std::u16string_view kUsbPortMonitor = u"USB Monitor";

// The port number of a printer: the one it had, else the lowest free one, recorded (with its spooler port);
// 0 when none can be recorded. A description given is recorded as the port's.
DWORD usbPortNumber(const std::u16string& identity, const std::u16string& description = {});

// Whether a port is one of the USB port monitor's (its monitor, or a name USB001 ... without one).
bool isUsbPort(const PortInfo& port);

class UsbPortJob : public SpoolerJob {
public:
    // The longest a bulk transfer may go without the printer taking a byte.
    static constexpr DWORD kWriteTimeoutMs = 10000;
    // One bulk transfer's wait: a job's writer comes back this often.
    static constexpr DWORD kTransferSliceMs = 500;

    // The printer numbered by the port's name, among those present (numbered first when they are new).
    // ERROR_DEVICE_NOT_CONNECTED when no present printer has that number.
    static DWORD open(const PortInfo& port, std::unique_ptr<SpoolerJob>& out);

    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override;
    DWORD read(std::span<std::uint8_t> buffer, DWORD& read) override;
    DWORD end() override;
    void abort() override;

private:
    explicit UsbPortJob(std::shared_ptr<UsbPrinterDevice> device) : device_(std::move(device)) {}
    std::shared_ptr<UsbPrinterDevice> device_;
};

} // namespace platform

#pragma GCC visibility pop
