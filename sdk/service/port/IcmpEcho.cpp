/*
 * Tells whether a host can be reached within a given time. The constructor settles the method
 * once, by the first socket the system grants: raw ICMP, then the ping socket, then none, which
 * leaves the TCP probe. An echo then sends one request and waits for the reply that belongs to it,
 * or tries one TCP connection and drops it. The ICMP socket lives as long as the object and late
 * replies can stay queued on it, so every request carries a new sequence number.
 */
#include "IcmpEcho.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kPayload[] = "DNL Prn"; // 7 bytes

// The Internet checksum: big-endian 16-bit words are added, the carries folded back in, and the
// result inverted. A sum of 0x1FFFE folds to 0xFFFF and yields 0.
std::uint16_t checksum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += std::uint32_t(data[i] << 8 | data[i + 1]);
    // The echo packet has 15 bytes, so its last one, 'n' (0x6E), is added as 0x6E00, as if a zero
    // followed.
    if (length & 1)
        sum += std::uint32_t(data[length - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// The result is never negative, because poll takes a negative timeout as waiting without end.
int remainingMs(std::chrono::steady_clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

CIcmpEcho::CIcmpEcho() {
    fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (fd_ >= 0) {
        kind_ = Kind::Raw;
    } else {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
        kind_ = fd_ >= 0 ? Kind::Datagram : Kind::TcpProbe;
    }
    // The object's address is mixed in so that two objects of one process can have different ids.
    id_ = static_cast<std::uint16_t>(::getpid() ^ reinterpret_cast<std::uintptr_t>(this));
}

CIcmpEcho::~CIcmpEcho() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool CIcmpEcho::echo(const in_addr& host, std::uint16_t probePort, DWORD timeoutMs) {
    if (kind_ == Kind::TcpProbe)
        return tcpProbe(host, probePort, timeoutMs);
    return icmpEcho(host, timeoutMs);
}

bool CIcmpEcho::icmpEcho(const in_addr& host, DWORD timeoutMs) {
    std::uint8_t packet[8 + sizeof kPayload - 1] = {};
    const std::uint16_t seq = ++sequence_;
    packet[0] = ICMP_ECHO;
    packet[4] = static_cast<std::uint8_t>(id_ >> 8);
    packet[5] = static_cast<std::uint8_t>(id_);
    packet[6] = static_cast<std::uint8_t>(seq >> 8);
    packet[7] = static_cast<std::uint8_t>(seq);
    std::memcpy(packet + 8, kPayload, sizeof kPayload - 1);
    // Taken while bytes 2 and 3 are still zero, as the checksum field itself has to count as zero.
    const std::uint16_t sum = checksum(packet, sizeof packet);
    packet[2] = static_cast<std::uint8_t>(sum >> 8);
    packet[3] = static_cast<std::uint8_t>(sum);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = host;
    if (::sendto(fd_, packet, sizeof packet, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return false;
    // The end is fixed before the loop, so replies meant for others do not lengthen the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, remainingMs(end));
        if (n <= 0)
            return false;
        std::uint8_t reply[512];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            ::recvfrom(fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got <= 0)
            continue;
        std::size_t at = 0;
        if (kind_ == Kind::Raw) {
            // The low four bits give the header length in 32-bit words: 0x45 means 5 * 4 = 20
            // bytes.
            at = std::size_t(reply[0] & 0x0F) * 4; // past the IP header
        }
        if (std::size_t(got) < at + 8 || from.sin_addr.s_addr != host.s_addr)
            continue;
        const std::uint8_t* icmp = reply + at;
        if (icmp[0] != ICMP_ECHOREPLY)
            continue;
        const std::uint16_t replySeq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
        // The ping socket chooses its own id; a raw socket sees every echo reply of the machine.
        const std::uint16_t replyId = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
        if (replySeq == seq && (kind_ == Kind::Datagram || replyId == id_))
            return true;
    }
}

bool CIcmpEcho::tcpProbe(const in_addr& host, std::uint16_t port, DWORD timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = host;
    to.sin_port = htons(port);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        answered = true;
    } else if (errno == ECONNREFUSED) {
        answered = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, int(timeoutMs)) == 1) {
            // The socket turns writable on failure too, so SO_ERROR is what tells a connection or
            // a refusal from an unreachable host.
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            answered = err == 0 || err == ECONNREFUSED;
        }
    }
    ::close(fd);
    return answered;
}
