/*
 * Gives USB printers lasting port numbers kept in the registry, and runs a job on the printer that
 * holds a port's number. Opening a job first numbers the printers present, then goes from the port
 * name to its number, from the number to the recorded key, and from that key back to a present
 * printer, whose device the job holds until end or abort. The registry links numbering and lookup,
 * so both must build key names the same way.
 */
#include "UsbPortMonitor.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/win32/CaseFold.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>

namespace platform {

namespace {

constexpr std::u16string_view kParameters = u"\\#\\Device Parameters";

// A backslash would split the identity into nested registry keys, so both slashes become '#':
// "a\b/c" gives "a#b#c". This cannot be undone, which is why open compares key names instead of
// turning one back into an identity.
std::u16string keyName(const std::u16string& identity) {
    std::u16string k = identity;
    for (char16_t& c : k)
        if (c == u'\\' || c == u'/')
            c = u'#';
    return k;
}

// 1 for "USB001"; 0 for a name that is not a USB port's.
DWORD numberOfPortName(std::u16string_view name) {
    if (name.size() < 4 || !equalsNoCase(name.substr(0, 3), u"USB"))
        return 0;
    const std::string digits = utf16ToUtf8(name.substr(3));
    DWORD n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Every character must be used up, so "USB12x" gives 0, and so does "USB1000", which is past
    // 999. Leading zeros do not matter: "USB1" and "USB001" both give 1.
    return ec == std::errc() && end == digits.data() + digits.size() && n > 0 && n <= 999 ? n : 0;
}

// The identity recorded for a port number; empty when none is.
std::u16string identityOfNumber(DWORD number) {
    RegistryKey classKey;
    if (RegistryKey::open(RegistryHive::LocalMachine, kUsbPrintInterfaceKey, classKey) != ERROR_SUCCESS)
        return {};
    std::vector<std::u16string> keys;
    classKey.enumSubKeys(keys);
    for (const auto& k : keys) {
        RegistryKey own;
        DWORD n = 0;
        if (classKey.openSubKey(k + std::u16string(kParameters), own) == ERROR_SUCCESS &&
            own.queryDword(u"Port Number", n) == ERROR_SUCCESS && n == number)
            return k;
    }
    return {};
}

} // namespace

DWORD usbPortNumber(const std::u16string& identity, const std::u16string& description) {
    // One lock spans the lookup, the search for a free number and its recording; without it two
    // threads could give the same number to different printers. It covers this process only.
    static std::mutex numbering;
    std::lock_guard lock(numbering);
    RegistryKey classKey;
    if (RegistryKey::create(RegistryHive::LocalMachine, kUsbPrintInterfaceKey, classKey) != ERROR_SUCCESS)
        return 0;
    const std::u16string name = keyName(identity) + std::u16string(kParameters);
    RegistryKey own;
    DWORD number = 0;
    // A recorded 0 counts as no number, and the printer is then numbered like a new one.
    if (classKey.openSubKey(name, own) == ERROR_SUCCESS && own.queryDword(u"Port Number", number) == 0 &&
        number != 0) {
        // An empty description leaves the recorded text alone, so a printer whose text could not
        // be read this time keeps the earlier one.
        if (!description.empty())
            own.setString(u"Port Description", description);
        return number;
    }
    std::vector<std::u16string> keys;
    std::set<DWORD> used;
    classKey.enumSubKeys(keys);
    for (const auto& k : keys) {
        RegistryKey other;
        DWORD n = 0;
        if (classKey.openSubKey(k + std::u16string(kParameters), other) == ERROR_SUCCESS &&
            other.queryDword(u"Port Number", n) == 0)
            used.insert(n);
    }
    // The lowest gap is taken: with 1, 2 and 4 recorded, this stops at 3. The set comes from the
    // registry and not from the printers present, so an unplugged printer's number stays taken
    // while its key exists.
    number = 1;
    while (used.count(number))
        ++number;
    // The limit is tested first, so no key is created for a number that numberOfPortName would not
    // read back.
    if (number > 999 || classKey.createSubKey(name, own) != ERROR_SUCCESS ||
        own.setDword(u"Port Number", number) != ERROR_SUCCESS)
        return 0;
    if (!description.empty())
        own.setString(u"Port Description", description);
    char text[16];
    std::snprintf(text, sizeof text, "USB%03u", unsigned(number));
    PortInfo port;
    port.portName = utf8ToUtf16(text);
    port.monitorName = std::u16string(kUsbPortMonitor);
    port.description = u"Virtual printer port for USB";
    PortInfo existing;
    if (spoolerBackend().findPort(port.portName, existing) != ERROR_SUCCESS)
        spoolerBackend().setPort(port);
    return number;
}

// The name decides only when both monitor and device are empty; a port called USB001 under another
// monitor is not taken.
bool isUsbPort(const PortInfo& port) {
    return port.monitorName == kUsbPortMonitor ||
           (port.monitorName.empty() && port.device.empty() && numberOfPortName(port.portName) != 0);
}

DWORD UsbPortJob::open(const PortInfo& port, std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    const DWORD number = numberOfPortName(port.portName);
    if (number == 0)
        return ERROR_UNKNOWN_PORT;
    UsbBackend& usb = usbBackend();
    std::vector<UsbPrinterInfo> present;
    // A back-end without USB access is reported as a printer that is not connected; other errors
    // pass through.
    if (const DWORD e = usb.enumerate(present); e != ERROR_SUCCESS)
        return e == ERROR_NOT_SUPPORTED ? DWORD(ERROR_DEVICE_NOT_CONNECTED) : e;
    // A printer plugged in since it was last seen keeps its number; a new one gets its number now.
    for (const UsbPrinterInfo& p : present)
        usbPortNumber(p.identity, p.description);
    // Looked up after the loop above, which may only now have recorded the wanted number.
    const std::u16string wanted = identityOfNumber(number);
    for (const UsbPrinterInfo& p : present) {
        if (wanted.empty() || keyName(p.identity) != wanted)
            continue;
        std::shared_ptr<UsbPrinterDevice> device;
        if (const DWORD e = usb.open(p.identity, device); e != ERROR_SUCCESS)
            return e;
        out.reset(new UsbPortJob(std::move(device)));
        return ERROR_SUCCESS;
    }
    return ERROR_DEVICE_NOT_CONNECTED;
}

DWORD UsbPortJob::write(std::span<const std::uint8_t> data, DWORD& written) {
    written = 0;
    if (!device_)
        return ERROR_INVALID_HANDLE;
    using Clock = std::chrono::steady_clock;
    // The limit runs from the last byte taken, not from the start of the call, so a long job that
    // keeps moving is not cut off. With slices of 500 ms, about 20 empty ones in a row reach the
    // 10000 ms.
    auto stalledSince = Clock::now();
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD step = 0;
        const DWORD e = device_->write(data.data() + done, DWORD(data.size() - done), step, kTransferSliceMs);
        // Counted before the error is looked at, so written includes what went out in the failing
        // transfer.
        done += step;
        written = DWORD(done);
        if (e != ERROR_SUCCESS)
            return e;
        if (step > 0)
            stalledSince = Clock::now();
        else if (Clock::now() - stalledSince >= std::chrono::milliseconds(kWriteTimeoutMs))
            return ERROR_TIMEOUT;
    }
    return ERROR_SUCCESS;
}

DWORD UsbPortJob::read(std::span<std::uint8_t> buffer, DWORD& read) {
    read = 0;
    if (!device_)
        return ERROR_INVALID_HANDLE;
    if (buffer.empty())
        return ERROR_SUCCESS;
    // A bulk-in transfer takes whole packets; a shorter buffer would lose the rest of one.
    if (buffer.size() < 64)
        return ERROR_INSUFFICIENT_BUFFER;
    // Rounds down to whole 64-byte packets, so a buffer of 200 is used as 192. The wait is 1 ms,
    // which makes this a poll.
    return device_->read(buffer.data(), DWORD(buffer.size() / 64 * 64), read, 1);
}

DWORD UsbPortJob::end() {
    if (!device_)
        return ERROR_INVALID_HANDLE;
    // Each bulk transfer was taken whole before write came back: nothing is left to wait for.
    device_.reset();
    return ERROR_SUCCESS;
}

// Drops the job's share of the device without sending a soft reset. Afterwards write, read and end
// return ERROR_INVALID_HANDLE.
void UsbPortJob::abort() {
    device_.reset();
}

} // namespace platform
