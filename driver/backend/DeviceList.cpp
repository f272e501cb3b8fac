/*
 * Builds the device listing as text, one line for each distinct device URI. Four sources are asked
 * in a fixed order: printers answering a network discovery, USB printers, the machine's serial
 * ports, and the spooler layer's recorded ports. They all feed one collector that keeps the first
 * entry for a URI, so the order decides which description survives. A source that fails or finds
 * nothing adds no lines, and the others are still listed. Network, serial and spooler URIs are put
 * through the back-end's own parser first, so that a job sent to a listed one is not turned away
 * for its form.
 */
#include "DeviceList.h"

#include "CupsBackend.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/UniqueFd.h"
#include "platform/lan/LanDiscovery.h"
#include "platform/serial/SerialDevices.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/UsbPortMonitor.h"
#include "platform/usb/UsbPrinter.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace backend {
namespace {

// The print port the listed URIs name.
constexpr std::uint16_t kPrintPort = platform::kLanPrintPort;

// The maker's USB vendor.
constexpr std::u16string_view kMakerVendor = u"VID_FF5A&";

// Text for a quoted field of a listing line.
std::string field(const std::u16string& text) {
    // A quote or line end inside a name would close the field or split the line, so such
    // characters become spaces: the name A"B is listed as A B.
    std::string out = platform::utf16ToUtf8(text);
    for (char& c : out)
        if (c == '"' || c == '\n' || c == '\r' || c == '\\')
            c = ' ';
    return out;
}

// Collects finished lines, with the URIs already used kept beside them. A second add with the same
// URI, compared exactly, is dropped whole, even if its texts say more.
struct Lines {
    std::vector<std::string> uris, lines;
    void add(const std::string& kind, const std::string& uri, const std::string& makeModel,
             const std::string& info, const std::string& deviceId = {}) {
        if (std::find(uris.begin(), uris.end(), uri) != uris.end())
            return;
        uris.push_back(uri);
        std::string line = kind + " " + uri + " \"" + makeModel + "\" \"" + info + "\"";
        // The device ID is an optional last field; without one the line ends after the info text,
        // with no empty quotes.
        if (!deviceId.empty())
            line += " \"" + deviceId + "\"";
        lines.push_back(line + "\n");
    }
};

// The printers that answer the discovery request, each once.
std::vector<platform::LanDiscoveryReply> discover(const DeviceSearch& search) {
    std::vector<DeviceSearch::Target> targets;
    // Targets given by the caller replace the broadcast addresses entirely, so an empty list given
    // there means no search and no wait.
    if (search.targets) {
        targets = *search.targets;
    } else {
        std::vector<platform::InterfaceAddress> interfaces;
        if (platform::LocalInterfaceAddresses(interfaces) == 0)
            for (std::uint32_t a : platform::BroadcastAddressesOf(interfaces, 16))
                targets.push_back({a, platform::kLanDiscoveryPort});
    }
    std::vector<platform::LanDiscoveryReply> found;
    if (targets.empty())
        return found;
    // Non-blocking, because a datagram that poll announced can still be discarded before it is
    // read; a blocking read could then outlast the deadline.
    platform::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int on = 1;
    // Without SO_BROADCAST the system refuses to send to a broadcast address.
    if (!socket || ::setsockopt(socket.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return found;
    const auto request = platform::LanDiscoveryRequest();
    for (const DeviceSearch::Target& t : targets) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(t.port);
        to.sin_addr.s_addr = htonl(t.address);
        ::sendto(socket.get(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }
    // One deadline covers all replies. The number of printers is not known, so the full waitMs
    // passes even after the first has answered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(search.waitMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd p{socket.get(), POLLIN, 0};
        // A time-out or an interrupted wait goes back to the top, where the time left is worked
        // out afresh; less than a millisecond counts as 0 and ends the search.
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        std::array<std::uint8_t, platform::kLanReplyBufferSize> buffer{};
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(socket.get(), buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0)
            continue;
        auto reply = platform::ParseLanDiscoveryReply({buffer.data(), std::size_t(n)});
        // A reply counts only from the address it names, or at its sender when it names none; one from this
        // machine only for a printer whose print port here no other local user holds.
        const std::uint32_t sender = ntohl(from.sin_addr.s_addr);
        const auto listed = reply ? platform::ListedAddressOf(*reply, sender) : std::nullopt;
        if (!listed || !platform::ListableDiscoveredPrinter(sender, kPrintPort) ||
            std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.address == *listed; }))
            continue;
        // The accepted address replaces the one in the reply, which may be empty; the duplicate
        // test above and the URI in deviceList both use it.
        reply->address = *listed;
        found.push_back(*reply);
    }
    return found;
}

// Either sign is enough: the vendor prefix at the start of the identity, in any letter case, or
// the exact manufacturer text. The prefix ends in "&", so a longer vendor number does not match.
bool seriesUsbPrinter(const platform::UsbPrinterInfo& p) {
    return (p.identity.size() >= kMakerVendor.size() &&
            platform::equalsNoCase(std::u16string_view(p.identity).substr(0, kMakerVendor.size()),
                                   kMakerVendor)) ||
           p.manufacturer == u"DNL";
}

// A serial port's name as the URI names it: the spooler's "COM1:" is the device "kbxvq:/COM1" listed with
// the machine's serial ports.
std::string comPortName(std::string name) {
    // The first non-digit after the three letters must be the final colon. "COM12:" has it at
    // index 5 of 6 characters and becomes "COM12"; "COM1A:" stops at index 4 and stays as it is,
    // as does "COM:", which is too short.
    if (name.size() > 4 && name.back() == ':' && (name.rfind("COM", 0) == 0 || name.rfind("com", 0) == 0) &&
        name.find_first_not_of("0123456789", 3) == name.size() - 1)
        name.pop_back();
    return name;
}

} // namespace

std::string deviceList(const DeviceSearch& search) {
    Lines out;
    for (const platform::LanDiscoveryReply& r : discover(search)) {
        const std::string address = field(r.address), name = field(r.name);
        DeviceUri check;
        const std::string uri = "kbxvq://" + address + ":" + std::to_string(kPrintPort);
        if (!parseDeviceUri(uri, check))
            continue;
        out.add("network", uri, "DNL " + (name.empty() ? std::string("Printer") : name),
                name + " (" + address + (r.mac.empty() ? "" : ", " + field(r.mac)) + ")",
                "MFG:DNL;MDL:" + name + ";");
    }
    std::vector<platform::UsbPrinterInfo> usb;
    if (platform::usbBackend().enumerate(usb) == ERROR_SUCCESS)
        for (const platform::UsbPrinterInfo& p : usb) {
            if (!seriesUsbPrinter(p))
                continue;
            const DWORD number = platform::usbPortNumber(p.identity, p.description);
            // Port number 0 gives no port to name in a URI, so the printer is left out.
            if (number == 0)
                continue;
            char port[16];
            // Padded to three digits: number 1 gives USB001, and so kbxvq:/USB001.
            std::snprintf(port, sizeof port, "USB%03u", unsigned(number));
            const std::string product = p.description.empty() ? std::string("Printer") : field(p.description);
            out.add("direct", std::string("kbxvq:/") + port, "DNL " + product, product + " (" + port + ")",
                    "MFG:DNL;MDL:" + product + ";");
        }
    std::vector<std::u16string> comNames;
    platform::serialComNames(comNames);
    const std::vector<platform::SerialDevice> serial = platform::findSerialDevices();
    for (std::size_t i = 0; i < comNames.size(); ++i) {
        const std::string com = field(comNames[i]);
        DeviceUri check;
        if (!parseDeviceUri("kbxvq:/" + com, check))
            continue;
        // Names and devices are paired by index; a name beyond the end of the device list is still
        // listed, as unknown and without a path.
        const bool maker = i < serial.size() && serial[i].kind == platform::SerialDeviceKind::MakerUsb;
        const std::string device = i < serial.size() ? serial[i].devicePath : std::string();
        out.add("serial", "kbxvq:/" + com, maker ? "DNL Printer" : "Unknown",
                "Serial port " + com + (device.empty() ? "" : " (" + device + ")"));
    }
    // The spooler layer's own ports, made by setup or kbxprinter.
    std::vector<platform::PortInfo> ports;
    // Asked last, since these entries know no make: a port already found above keeps its fuller
    // line.
    if (platform::BuiltinSpooler().enumPorts(ports) == ERROR_SUCCESS)
        for (const platform::PortInfo& p : ports) {
            const std::string info = field(p.description.empty() ? p.portName : p.description);
            DeviceUri check;
            if (p.monitorName == platform::kStandardTcpIpMonitor) {
                const std::string uri =
                    "kbxvq://" + platform::utf16ToUtf8(p.hostAddress) + ":" + std::to_string(p.portNumber);
                if (parseDeviceUri(uri, check))
                    out.add("network", uri, "Unknown", info);
            } else if (const std::string uri = "kbxvq:/" + comPortName(platform::utf16ToUtf8(p.portName));
                       parseDeviceUri(uri, check)) {
                // Covers all ports not on the TCP/IP monitor, serial ones included. A recorded
                // "COM1:" becomes kbxvq:/COM1 and is dropped if the serial listing already has it.
                out.add("direct", uri, "Unknown", info);
            }
        }
    std::string text;
    for (const std::string& l : out.lines)
        text += l;
    return text;
}

} // namespace backend
