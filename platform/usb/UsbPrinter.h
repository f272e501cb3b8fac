#pragma once
// USB printers: the printer-class interfaces present on the machine, each named by a stable identity (its
// vendor, product and place on the bus), opened for bulk transfers and the class's soft reset. The back-end
// is libusb-1.0 (the kernel's printer driver is detached while a device is open); tests install fakes.
// The ports the printers get (USB001 ...) are the spooler layer's: platform/spooler/UsbPortMonitor.h.

#include "platform/win32/Win32Types.h"

#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace platform {

// One open printer interface. Calls on one device may come from several threads (one writer, one reader,
// one reset). Errors: ERROR_DEVICE_NOT_CONNECTED once the device is gone.
class UsbPrinterDevice {
public:
    virtual ~UsbPrinterDevice() = default;
    // One bulk-out transfer: what went out within the time, ERROR_SUCCESS also when that is less than asked.
    virtual DWORD write(const BYTE* data, DWORD size, DWORD& written, DWORD timeoutMs) = 0;
    // One bulk-in transfer: nothing within the time is ERROR_SUCCESS with 0 bytes.
    virtual DWORD read(BYTE* buffer, DWORD size, DWORD& got, DWORD timeoutMs) = 0;
    // The printer class's SOFT_RESET request.
    virtual DWORD softReset(DWORD timeoutMs) = 0;
};

struct UsbPrinterInfo {
    std::u16string identity;     // "VID_04B8&PID_0202#1-4.2"
    std::u16string description;  // the device's product text, when it can be read
    std::u16string manufacturer; // the device's manufacturer text, when it can be read
};

class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    virtual DWORD enumerate(std::vector<UsbPrinterInfo>& out) = 0;
    // ERROR_DEVICE_NOT_CONNECTED when no present printer has that identity.
    virtual DWORD open(const std::u16string& identity, std::shared_ptr<UsbPrinterDevice>& out) = 0;
};

// The process's back-end (libusb unless one was installed); null goes back to libusb.
UsbBackend& usbBackend();
void setUsbBackend(std::unique_ptr<UsbBackend> backend);

} // namespace platform

#pragma GCC visibility pop
