#include "LanDiscovery.h"

#include "platform/codepage/CodePage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace platform {

namespace {

constexpr std::uint8_t kMagic[4] = {'D', 'N', 'L', 0};
constexpr std::uint8_t kDiscoveryCommand = 0x88;

// The bytes [from, from + size) up to the first zero byte, from the ANSI page, at most maxChars long.
std::u16string textField(const std::uint8_t* buffer, std::size_t from, std::size_t size,
                         std::size_t maxChars) {
    std::size_t n = 0;
    while (n < size && buffer[from + n] != 0)
        ++n;
    const std::string bytes(reinterpret_cast<const char*>(buffer + from), n);
    std::u16string text = toUtf16(CP_ACP, bytes).value_or(utf8ToUtf16(bytes));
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
    if (datagram.size() < kLanDiscoveryRequestSize || std::memcmp(datagram.data(), kMagic, 4) != 0 ||
        datagram[6] != kDiscoveryCommand)
        return std::nullopt;
    std::array<std::uint8_t, kLanReplyBufferSize> buffer{};
    std::memcpy(buffer.data(), datagram.data(), std::min(datagram.size(), buffer.size()));
    LanDiscoveryReply reply;
    reply.address = textField(buffer.data(), 41, 16, 15);
    reply.name = textField(buffer.data(), 57, 33, 31);
    // Twelve characters written in pairs with colons; the text ends where a zero byte stands.
    std::string mac;
    for (std::size_t i = 0; i < 12 && buffer[29 + i] != 0; ++i) {
        if (i > 0 && i % 2 == 0)
            mac += ':';
        mac += static_cast<char>(buffer[29 + i]);
    }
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
    if (::inet_pton(AF_INET, platform::utf16ToUtf8(reply.address).c_str(), &named) == 1 &&
        ntohl(named.s_addr) == sender)
        return senderText;
    return std::nullopt;
}

std::vector<std::uint32_t> BroadcastAddressesOf(const std::vector<InterfaceAddress>& interfaces,
                                                std::size_t capacity) {
    std::vector<std::uint32_t> out;
    for (const auto& i : interfaces) {
        if ((i.address >> 24) == 127 || i.prefixLength >= 32)
            continue;
        if (out.size() >= capacity)
            break;
        const std::uint32_t hostBits = i.prefixLength == 0 ? 0xFFFFFFFFu : (0xFFFFFFFFu >> i.prefixLength);
        out.push_back(i.address | hostBits);
    }
    return out;
}

int LocalInterfaceAddresses(std::vector<InterfaceAddress>& out) {
    out.clear();
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return errno;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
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
