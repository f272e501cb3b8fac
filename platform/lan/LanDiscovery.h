#pragma once
// The network discovery request and reply of the series' printers (UDP port 26100), and the broadcast
// addresses of the local IPv4 networks.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

inline constexpr std::uint16_t kLanDiscoveryPort = 26100;
// The RAW print port a found printer is printed to.
inline constexpr std::uint16_t kLanPrintPort = 9100;
inline constexpr std::size_t kLanDiscoveryRequestSize = 13;
inline constexpr std::size_t kLanReplyBufferSize = 4109;

// The 13 bytes sent unchanged in every request: magic "DNL\0", 00 C0, command 88, 00 00, value 0, length 115.
std::array<std::uint8_t, kLanDiscoveryRequestSize> LanDiscoveryRequest();

// What a printer's reply tells. Texts come from the ANSI code page; control characters are shown as '?'
// so that nothing of the reply can break a row of the list or a log line.
struct LanDiscoveryReply {
    std::u16string name;    // at most 31 characters
    std::u16string address; // at most 15 characters
    std::u16string mac;     // XX:XX:XX:XX:XX:XX, cut at the first missing character
};

// Nothing when the datagram is shorter than 13 bytes, has another magic or another command. Bytes past the
// buffer's 4109 are not read; bytes a short reply lacks read as zeros.
std::optional<LanDiscoveryReply> ParseLanDiscoveryReply(std::span<const std::uint8_t> datagram);
// The address a reply is listed at, from the address it came from (host byte order): the one it names when
// that is its sender's, its sender's when it names none (a reply of the request's 13 bytes); nothing when it
// names another host, since any host could name another and lead jobs there.
std::optional<std::u16string> ListedAddressOf(const LanDiscoveryReply& reply, std::uint32_t sender);

// The owners (user ids) of the listening sockets of a /proc/net/tcp or /proc/net/tcp6 table that take
// connections to address:port (host byte order): those bound to the address, to its IPv4-mapped form or to
// a wildcard address.
std::vector<unsigned> TcpListenerOwners(std::string_view table, std::uint32_t address, std::uint16_t port);
// Whether a printer found at address may be listed with its print port: any other host's; at one of this
// machine's own addresses (loopback included) only while the print port there is held, and held by root or
// this process's user alone. Another local user could otherwise answer the discovery and take the jobs.
bool ListableDiscoveredPrinter(std::uint32_t address, std::uint16_t printPort);

// One IPv4 address of an interface (host byte order) and its prefix length.
struct InterfaceAddress {
    std::uint32_t address = 0;
    unsigned prefixLength = 0;
};

// The broadcast address of the interface's subnet (host byte order): all host bits set.
std::uint32_t BroadcastAddressOf(const InterfaceAddress& i);

// The subnet broadcast addresses (host byte order) of the interfaces, in order, at most capacity: loopback
// addresses (127/8) and prefixes of 32 or more are skipped.
std::vector<std::uint32_t> BroadcastAddressesOf(const std::vector<InterfaceAddress>& interfaces,
                                                std::size_t capacity);

// The IPv4 addresses of the machine's interfaces (getifaddrs); a system error code on failure.
int LocalInterfaceAddresses(std::vector<InterfaceAddress>& out);

} // namespace platform
#pragma GCC visibility pop
