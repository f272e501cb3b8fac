/*
 * Builds the printers' discovery request, decodes replies to it and decides which answering
 * addresses may be listed. A datagram becomes a LanDiscoveryReply of cleaned text fields, which is
 * then checked against the address it came from. For one of the machine's own addresses, the
 * kernel's TCP tables tell who holds the print port. The broadcast targets are computed from the
 * interface addresses that getifaddrs reports. The functions share no state, and addresses pass
 * between them in host byte order.
 */
#include "LanDiscovery.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <iterator>
#include <netinet/in.h>
#include <sstream>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint8_t kMagic[4] = {'D', 'N', 'L', 0};
constexpr std::uint8_t kDiscoveryCommand = 0x88;

// The bytes [from, from + size) up to the first zero byte, from the ANSI page, at most maxChars long.
std::u16string textField(const std::uint8_t* buffer, std::size_t from, std::size_t size,
                         std::size_t maxChars) {
    // A field that fills its whole width has no zero byte, so size ends the scan too.
    std::size_t n = 0;
    while (n < size && buffer[from + n] != 0)
        ++n;
    const std::string bytes(reinterpret_cast<const char*>(buffer + from), n);
    // Bytes that the ANSI page conversion gives no result for are read as UTF-8 instead.
    std::u16string text = toUtf16(CP_ACP, bytes).value_or(utf8ToUtf16(bytes));
    // The limit counts UTF-16 units, so the cut comes after the conversion and not on the bytes.
    if (text.size() > maxChars)
        text.resize(maxChars);
    for (auto& c : text)
        if (c < 0x20 || c == 0x7F)
            c = u'?';
    return text;
}

} // namespace

std::array<std::uint8_t, kLanDiscoveryRequestSize> LanDiscoveryRequest() {
    return {'D', 'N', 'L', 0, 0x00, 0xC0, kDiscoveryCommand, 0x00, 0x00, 0x00, 0x00, 0x73, 0x00};
}

std::optional<LanDiscoveryReply> ParseLanDiscoveryReply(std::span<const std::uint8_t> datagram) {
    // The size test must come first: it keeps the magic comparison and the read of byte 6 inside
    // the datagram.
    if (datagram.size() < kLanDiscoveryRequestSize || std::memcmp(datagram.data(), kMagic, 4) != 0 ||
        datagram[6] != kDiscoveryCommand)
        return std::nullopt;
    // Zero filling lets the fixed offsets below be read whatever the datagram's length: a 13-byte
    // reply gives three empty texts.
    std::array<std::uint8_t, kLanReplyBufferSize> buffer{};
    std::memcpy(buffer.data(), datagram.data(), std::min(datagram.size(), buffer.size()));
    LanDiscoveryReply reply;
    reply.address = textField(buffer.data(), 41, 16, 15);
    reply.name = textField(buffer.data(), 57, 33, 31);
    // Twelve characters written in pairs with colons; the text ends where a zero byte stands.
    std::string mac;
    // The bytes 29 to 40 end right before the address field at 41, so the count of 12 must hold
    // even without a zero byte. "A1B2C" becomes "A1:B2:C".
    for (std::size_t i = 0; i < 12 && buffer[29 + i] != 0; ++i) {
        if (i > 0 && i % 2 == 0)
            mac += ':';
        mac += static_cast<char>(buffer[29 + i]);
    }
    // Twelve characters and five colons make the 17. The pass through textField replaces control
    // characters here as well.
    reply.mac = textField(reinterpret_cast<const std::uint8_t*>(mac.c_str()), 0, mac.size(), 17);
    return reply;
}

std::optional<std::u16string> ListedAddressOf(const LanDiscoveryReply& reply, std::uint32_t sender) {
    in_addr from{htonl(sender)};
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &from, text, sizeof text))
        return std::nullopt;
    const std::u16string senderText = platform::utf8ToUtf16(text);
    if (reply.address.empty())
        return senderText;
    in_addr named{};
    // Compared as numbers, not as text; a name that is no dotted IPv4 address matches nothing and
    // the reply is dropped.
    if (::inet_pton(AF_INET, platform::utf16ToUtf8(reply.address).c_str(), &named) == 1 &&
        ntohl(named.s_addr) == sender)
        return senderText;
    return std::nullopt;
}

std::vector<unsigned> TcpListenerOwners(std::string_view table, std::uint32_t address, std::uint16_t port) {
    // The state column is hexadecimal; 0A is LISTEN.
    constexpr char kListen[] = "0A";
    std::vector<unsigned> owners;
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line); // the column names
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        unsigned uid = 0;
        // The uid is the eighth word, because the queue and timer pairs are each joined by a
        // colon. Lines too short to reach it are skipped.
        if (!(words >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid) ||
            state != kListen)
            continue;
        // Ports are in hex too: 9100 stands as 238C.
        const std::size_t colon = local.find(':');
        if (colon == std::string::npos || std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port)
            continue;
        // The address as the kernel prints it: each 32-bit word of network order in host order, in hex.
        const std::string hex = local.substr(0, colon);
        if (hex.size() != 8 && hex.size() != 32)
            continue;
        std::vector<std::uint32_t> word;
        for (std::size_t i = 0; i < hex.size(); i += 8)
            word.push_back(std::uint32_t(std::strtoul(hex.substr(i, 8).c_str(), nullptr, 16)));
        const std::uint32_t wanted = htonl(address);
        // One word is an IPv4 socket, four are IPv6: there either all words are zero, or the
        // address is ::ffff:a.b.c.d with the wanted address last.
        const bool reaches = word.size() == 1 ? word[0] == 0 || word[0] == wanted
                                              : word[0] == 0 && word[1] == 0 &&
                                                    ((word[2] == 0 && word[3] == 0) ||
                                                     (word[2] == htonl(0x0000FFFFu) && word[3] == wanted));
        if (reaches)
            owners.push_back(uid);
    }
    return owners;
}

bool ListableDiscoveredPrinter(std::uint32_t address, std::uint16_t printPort) {
    bool own = (address >> 24) == 127;
    std::vector<InterfaceAddress> interfaces;
    if (!own && LocalInterfaceAddresses(interfaces) == 0)
        own = std::any_of(interfaces.begin(), interfaces.end(),
                          [&](const InterfaceAddress& i) { return i.address == address; });
    if (!own)
        return true;
    std::vector<unsigned> owners;
    // A listener on an IPv6 socket stands only in the second table, so both are needed. A table
    // that can't be read adds no owners.
    for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(file);
        const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<unsigned> found = TcpListenerOwners(table, address, printPort);
        owners.insert(owners.end(), found.begin(), found.end());
    }
    const unsigned self = ::geteuid();
    // all_of is true for an empty list, so a port nobody listens on has to be refused separately.
    return !owners.empty() &&
           std::all_of(owners.begin(), owners.end(), [&](unsigned uid) { return uid == 0 || uid == self; });
}

std::uint32_t BroadcastAddressOf(const InterfaceAddress& i) {
    return i.address | (i.prefixLength == 0 ? 0xFFFFFFFFu : (0xFFFFFFFFu >> i.prefixLength));
}

std::vector<std::uint32_t> BroadcastAddressesOf(const std::vector<InterfaceAddress>& interfaces,
                                                std::size_t capacity) {
    std::vector<std::uint32_t> out;
    for (const auto& i : interfaces) {
        if ((i.address >> 24) == 127 || i.prefixLength >= 32)
            continue;
        // Tested after the skips, so skipped interfaces take no place. Two interfaces on one
        // subnet give its address twice.
        if (out.size() >= capacity)
            break;
        out.push_back(BroadcastAddressOf(i));
    }
    return out;
}

int LocalInterfaceAddresses(std::vector<InterfaceAddress>& out) {
    // Cleared before the call, so a failure leaves an empty list and not old entries.
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return errno;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs can report an interface without an address, so the null test precedes the
        // family test.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_netmask)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        const auto* mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask);
        InterfaceAddress i;
        i.address = ntohl(address->sin_addr.s_addr);
        i.prefixLength = static_cast<unsigned>(__builtin_popcount(mask->sin_addr.s_addr));
        out.push_back(i);
    }
    ::freeifaddrs(list);
    return 0;
}

} // namespace platform
