/*
 * Finds USB printers through libusb and opens them for bulk transfers. The back-end creates one
 * libusb context when first needed and keeps it; the other libusb calls depend on that step,
 * because it also loads the library. Enumerating walks the device list, keeps devices with a
 * usable printer interface and builds their identities; opening walks a fresh list and matches on
 * an identity built the same way. Results become Win32 codes on the way out, with a transfer's
 * timeout counted as success and a short byte count.
 */
#include "UsbPrinter.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/SystemLibrary.h"
#include "platform/win32/Win32Error.h"

#include <libusb.h>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

// libusb, loaded when a USB printer is first looked for rather than at the start of every program that links
// this layer (it brings libudev along).
#define KBX_LIBUSB_CALLS(X)                                                                                  \
    X(libusb_bulk_transfer)                                                                                  \
    X(libusb_claim_interface)                                                                                \
    X(libusb_close)                                                                                          \
    X(libusb_control_transfer)                                                                               \
    X(libusb_exit)                                                                                           \
    X(libusb_free_config_descriptor)                                                                         \
    X(libusb_free_device_list)                                                                               \
    X(libusb_get_active_config_descriptor)                                                                   \
    X(libusb_get_bus_number)                                                                                 \
    X(libusb_get_device_descriptor)                                                                          \
    X(libusb_get_device_list)                                                                                \
    X(libusb_get_port_numbers)                                                                               \
    X(libusb_get_string_descriptor_ascii)                                                                    \
    X(libusb_init)                                                                                           \
    X(libusb_open)                                                                                           \
    X(libusb_release_interface)                                                                              \
    X(libusb_set_auto_detach_kernel_driver)
// The same list feeds this struct and the binding in libusbCalls, so a libusb function added to
// the list reaches both.
struct LibusbCalls {
    KBX_LIBUSB_CALLS(KBX_SYSTEM_CALL_POINTER)
};

const LibusbCalls* libusbCalls() {
    static LibusbCalls c;
    static SystemLibrary library(KBX_LIBUSB_SONAME);
    return library.load([](SystemLibrary& l) { return true KBX_LIBUSB_CALLS(KBX_SYSTEM_CALL_BIND); })
               ? &c
               : nullptr;
}

// Only where a context is open (LibusbBackend::context), which loaded the library.
const LibusbCalls& usb() {
    // There is no null test here: context() must have called libusbCalls and got a table before
    // anything uses this.
    return *libusbCalls();
}

constexpr std::uint8_t kPrinterClass = 7;
constexpr std::uint8_t kSoftReset = 2;

// Takes libusb error codes only; a positive byte count would end up in the default case. I/O
// errors and stalled pipes are reported like a device that is gone, so callers cannot tell these
// apart.
DWORD win32FromUsb(int e) {
    switch (e) {
    case LIBUSB_SUCCESS:
        return ERROR_SUCCESS;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_PIPE:
        return ERROR_DEVICE_NOT_CONNECTED;
    case LIBUSB_ERROR_ACCESS:
        return ERROR_ACCESS_DENIED;
    case LIBUSB_ERROR_BUSY:
        return ERROR_BUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return ERROR_TIMEOUT;
    case LIBUSB_ERROR_NO_MEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case LIBUSB_ERROR_INTERRUPTED:
        return ERROR_OPERATION_ABORTED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// RAII over the C objects: the context (libusb_exit), a device list (libusb_free_device_list), an open handle
// (libusb_close) and a claimed interface (libusb_release_interface).
struct ContextDeleter {
    void operator()(libusb_context* c) const { usb().libusb_exit(c); }
};
using Context = std::unique_ptr<libusb_context, ContextDeleter>;

class DeviceList {
public:
    // The count is negative when libusb fails; size() then gives 0, so loops over the list do not
    // run.
    explicit DeviceList(libusb_context* c) { count_ = usb().libusb_get_device_list(c, &list_); }
    ~DeviceList() {
        // The 1 also drops the list's reference to each device. A handle opened from the list
        // holds a reference of its own, so it outlives the list.
        if (count_ >= 0)
            usb().libusb_free_device_list(list_, 1);
    }
    // A copy would free the same list twice.
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    ssize_t size() const { return count_ < 0 ? 0 : count_; }
    libusb_device* operator[](ssize_t i) const { return list_[i]; }

private:
    libusb_device** list_ = nullptr;
    ssize_t count_ = -1;
};

struct ConfigDeleter {
    void operator()(libusb_config_descriptor* c) const { usb().libusb_free_config_descriptor(c); }
};

// An endpoint address of 0 can stand for "none", because endpoint 0 is the control endpoint and
// never a bulk one.
struct PrinterInterface {
    int number = -1;
    std::uint8_t out = 0;
    std::uint8_t in = 0; // 0: a printer that cannot answer
};

// The first printer-class interface of the active configuration.
bool findPrinterInterface(libusb_device* d, PrinterInterface& out) {
    libusb_config_descriptor* raw = nullptr;
    if (usb().libusb_get_active_config_descriptor(d, &raw) != 0)
        return false;
    // Owned from here on, so each return below frees the descriptor.
    std::unique_ptr<libusb_config_descriptor, ConfigDeleter> config(raw);
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting; ++a) {
            const libusb_interface_descriptor& alt = itf.altsetting[a];
            if (alt.bInterfaceClass != kPrinterClass)
                continue;
            PrinterInterface p;
            p.number = alt.bInterfaceNumber;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const auto& ep = alt.endpoint[e];
                // The low two bits of the attributes hold the transfer type; control, isochronous
                // and interrupt endpoints are passed over.
                if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK)
                    continue;
                // Bit 7 of the address is the direction: 0x81 is an in endpoint, 0x02 an out one.
                // The first of each is kept, with the address whole, as libusb_bulk_transfer takes
                // it.
                if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN)
                    p.in = p.in ? p.in : ep.bEndpointAddress;
                else
                    p.out = p.out ? p.out : ep.bEndpointAddress;
            }
            // Bulk-out is required, since the data go out through it. Without one the search goes
            // on to the next setting or interface; a missing bulk-in is accepted.
            if (p.out) {
                out = p;
                return true;
            }
        }
    }
    return false;
}

// The identity names the place as well as the model: two equal printers differ by their ports, and
// a printer moved to another socket gets a new identity. Vendor 04B8, product 0202 on bus 1 behind
// ports 4 and 2 gives "VID_04B8&PID_0202#1-4.2".
std::u16string identityOf(libusb_device* d) {
    libusb_device_descriptor desc{};
    usb().libusb_get_device_descriptor(d, &desc);
    std::uint8_t ports[8] = {};
    // USB allows at most seven ports in a path, so eight entries are enough. On an error n is
    // negative, the loop below adds nothing and the identity ends at the dash.
    const int n = usb().libusb_get_port_numbers(d, ports, sizeof ports);
    char text[64];
    std::snprintf(text, sizeof text, "VID_%04X&PID_%04X#%u-", desc.idVendor, desc.idProduct,
                  unsigned(usb().libusb_get_bus_number(d)));
    std::string id = text;
    for (int i = 0; i < n; ++i) {
        if (i)
            id += '.';
        id += std::to_string(ports[i]);
    }
    return utf8ToUtf16(id);
}

// The product and manufacturer texts of the device's string descriptors; empty when the device cannot be
// opened to read them.
struct DeviceTexts {
    std::u16string product, manufacturer;
};

DeviceTexts textsOf(libusb_device* d) {
    libusb_device_descriptor desc{};
    // String index 0 means the device has no such text; when both are 0 it is not opened at all.
    if (usb().libusb_get_device_descriptor(d, &desc) != 0 || (desc.iProduct == 0 && desc.iManufacturer == 0))
        return {};
    libusb_device_handle* h = nullptr;
    if (usb().libusb_open(d, &h) != 0)
        return {};
    const auto read = [h](std::uint8_t index) -> std::u16string {
        if (index == 0)
            return {};
        unsigned char text[128] = {};
        // This call replaces characters outside ASCII with '?'. An error or an empty text gives an
        // empty string, so one unreadable text does not lose the other.
        const int n = usb().libusb_get_string_descriptor_ascii(h, index, text, sizeof text - 1);
        return n > 0 ? utf8ToUtf16(std::string(reinterpret_cast<const char*>(text), std::size_t(n))) : u"";
    };
    DeviceTexts texts{read(desc.iProduct), read(desc.iManufacturer)};
    // Closed only after both reads, which use the handle. No interface is claimed for them, so the
    // kernel's driver keeps the printer.
    usb().libusb_close(h);
    return texts;
}

// Owns the handle and the claim on the interface, so it must be built only after the claim has
// succeeded. It has no lock of its own; libusb lets several threads use one handle.
class LibusbDevice : public UsbPrinterDevice {
public:
    LibusbDevice(libusb_device_handle* h, PrinterInterface itf) : handle_(h), itf_(itf) {}
    ~LibusbDevice() override {
        // The interface must be released while the handle is still open; with automatic detaching
        // on, this is also what returns it to the kernel's driver.
        usb().libusb_release_interface(handle_, itf_.number);
        usb().libusb_close(handle_);
    }
    DWORD write(const BYTE* data, DWORD size, DWORD& written, DWORD timeoutMs) override {
        int done = 0;
        // libusb takes one non-const pointer for both directions; an out transfer only reads from
        // it. A timeout of 0 would wait without limit.
        const int r = usb().libusb_bulk_transfer(handle_, itf_.out, const_cast<BYTE*>(data), int(size), &done,
                                                 timeoutMs);
        written = static_cast<DWORD>(done);
        // Part of the data may have gone out before the time ran out. If 1024 of 4096 bytes went,
        // the result is success with written 1024, and UsbPortJob::write continues from there.
        return r == LIBUSB_ERROR_TIMEOUT ? ERROR_SUCCESS : win32FromUsb(r);
    }
    DWORD read(BYTE* buffer, DWORD size, DWORD& got, DWORD timeoutMs) override {
        got = 0;
        // A printer without a bulk-in endpoint looks like one that has nothing to say.
        if (!itf_.in)
            return ERROR_SUCCESS;
        int done = 0;
        const int r = usb().libusb_bulk_transfer(handle_, itf_.in, buffer, int(size), &done, timeoutMs);
        got = static_cast<DWORD>(done);
        return r == LIBUSB_ERROR_TIMEOUT ? ERROR_SUCCESS : win32FromUsb(r);
    }
    DWORD softReset(DWORD timeoutMs) override {
        // The request type comes to 0x23 (host to device, class request, other recipient), with
        // the interface number as the index and no data.
        const int r = usb().libusb_control_transfer(
            handle_, int(LIBUSB_ENDPOINT_OUT) | int(LIBUSB_REQUEST_TYPE_CLASS) | int(LIBUSB_RECIPIENT_OTHER),
            kSoftReset, 0, static_cast<std::uint16_t>(itf_.number), nullptr, 0, timeoutMs);
        // A control transfer returns a byte count or a negative error, so only negative values are
        // translated. Here a timeout is reported as ERROR_TIMEOUT.
        return r < 0 ? win32FromUsb(r) : ERROR_SUCCESS;
    }

private:
    libusb_device_handle* handle_;
    PrinterInterface itf_;
};

// The mutex guards the making of the context and the two flags; listing, opening and transfers run
// outside it.
class LibusbBackend : public UsbBackend {
public:
    DWORD enumerate(std::vector<UsbPrinterInfo>& out) override {
        out.clear();
        libusb_context* c = context();
        if (!c)
            return failure();
        DeviceList list(c);
        for (ssize_t i = 0; i < list.size(); ++i) {
            PrinterInterface itf;
            // Tested before the texts are read, so that only printers are opened and other USB
            // devices are left alone.
            if (findPrinterInterface(list[i], itf)) {
                DeviceTexts texts = textsOf(list[i]);
                out.push_back({identityOf(list[i]), std::move(texts.product), std::move(texts.manufacturer)});
            }
        }
        return ERROR_SUCCESS;
    }
    DWORD open(const std::u16string& identity, std::shared_ptr<UsbPrinterDevice>& out) override {
        out.reset();
        libusb_context* c = context();
        // Must come before the device list, whose constructor already needs the loaded library.
        if (!c)
            return failure();
        DeviceList list(c);
        for (ssize_t i = 0; i < list.size(); ++i) {
            PrinterInterface itf;
            // The identity is worked out again from the current list, so one from an unplugged
            // printer matches nothing and the loop runs out to ERROR_DEVICE_NOT_CONNECTED.
            if (identityOf(list[i]) != identity || !findPrinterInterface(list[i], itf))
                continue;
            libusb_device_handle* h = nullptr;
            if (const int r = usb().libusb_open(list[i], &h); r != 0)
                return win32FromUsb(r);
            // The kernel's printer driver gives the interface up while we hold it, and gets it back after.
            usb().libusb_set_auto_detach_kernel_driver(h, 1);
            // Automatic detaching takes effect at the claim, so it has to be switched on before
            // this. On failure the handle is closed by hand, as there is no LibusbDevice yet to do
            // it.
            if (const int r = usb().libusb_claim_interface(h, itf.number); r != 0) {
                usb().libusb_close(h);
                return win32FromUsb(r);
            }
            out = std::make_shared<LibusbDevice>(h, itf);
            return ERROR_SUCCESS;
        }
        return ERROR_DEVICE_NOT_CONNECTED;
    }

private:
    // Tried once per back-end: a failure is remembered, and later calls return null without trying
    // again.
    libusb_context* context() {
        std::lock_guard lock(m_);
        if (!context_ && !failed_) {
            libusb_context* c = nullptr;
            // Loading is checked before usb(), which would otherwise dereference null.
            if (!libusbCalls())
                failed_ = missing_ = true;
            else if (usb().libusb_init(&c) == 0)
                context_.reset(c);
            else
                failed_ = true;
        }
        return context_.get();
    }
    // Why there is no context: libusb cannot be loaded, or it has no access to the machine's USB devices.
    DWORD failure() {
        // Takes the lock itself, so it must be called after context() has returned and never from
        // inside it. UsbPortJob::open turns ERROR_NOT_SUPPORTED into a missing printer but passes
        // ERROR_MOD_NOT_FOUND on.
        std::lock_guard lock(m_);
        return missing_ ? ERROR_MOD_NOT_FOUND : ERROR_NOT_SUPPORTED;
    }
    std::mutex m_;
    Context context_;
    bool failed_ = false;
    bool missing_ = false;
};

std::mutex backendLock;
// The holder is never deleted, so the back-end is not torn down at exit and late-running code can
// still reach it.
std::unique_ptr<UsbBackend>& installed() {
    static auto* b = new std::unique_ptr<UsbBackend>;
    return *b;
}

} // namespace

// The lock covers finding or making the back-end, not its use: the reference is good only until
// setUsbBackend replaces the object.
UsbBackend& usbBackend() {
    std::lock_guard lock(backendLock);
    auto& b = installed();
    if (!b)
        b = std::make_unique<LibusbBackend>();
    return *b;
}

// The old back-end is destroyed here with the lock held, so its destructor must not call
// usbBackend. After a null, the next usbBackend call makes a new LibusbBackend.
void setUsbBackend(std::unique_ptr<UsbBackend> backend) {
    std::lock_guard lock(backendLock);
    installed() = std::move(backend);
}

} // namespace platform
