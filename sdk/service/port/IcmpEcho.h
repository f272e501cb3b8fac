#pragma once
// The reachability test of a network printer: an ICMP echo with a small payload, through a raw ICMP socket
// (the service runs as root) or the unprivileged ping socket where the system grants one. Where neither can
// be had, a TCP connection attempt to the print port stands in: an answer of any kind (accepted or refused)
// shows the printer is there.

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <netinet/in.h>

class CIcmpEcho {
public:
    enum class Kind { Raw, Datagram, TcpProbe };

    CIcmpEcho();
    ~CIcmpEcho();
    CIcmpEcho(const CIcmpEcho&) = delete;
    CIcmpEcho& operator=(const CIcmpEcho&) = delete;

    Kind kind() const { return kind_; }
    // True when the host answered within the time. probePort is the TCP port of the stand-in test.
    bool echo(const in_addr& host, std::uint16_t probePort, DWORD timeoutMs);

private:
    bool icmpEcho(const in_addr& host, DWORD timeoutMs);
    static bool tcpProbe(const in_addr& host, std::uint16_t port, DWORD timeoutMs);

    int fd_ = -1;
    Kind kind_ = Kind::TcpProbe;
    std::uint16_t id_ = 0;
    std::uint16_t sequence_ = 0;
};
