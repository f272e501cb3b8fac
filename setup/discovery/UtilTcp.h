#pragma once
// CUtilTcp: the Ethernet/wireless LAN worker. Its discovery thread broadcasts the discovery request to port
// 26100 of every local IPv4 subnet and lists each printer that answers; for a listed printer, or an address
// and port name the user typed, it makes a standard TCP/IP RAW port on 9100.

#include "UtilPort.h"
#include "platform/lan/LanDiscovery.h"

#include <optional>

namespace setupdisc {

// Where a discovery pass sends its request: an IPv4 address and UDP port (host byte order).
struct LanTarget {
    std::uint32_t address = 0;
    std::uint16_t port = platform::kLanDiscoveryPort;
};

// Replaces the broadcast addresses of every later pass (tests send to loopback only); nothing goes back to
// the machine's subnets.
void SetLanDiscoveryTargets(std::optional<std::vector<LanTarget>> targets);
// Replaces the machine's interface addresses that later passes take their broadcast addresses from.
void SetLanDiscoveryInterfaces(std::optional<std::vector<platform::InterfaceAddress>> interfaces);

} // namespace setupdisc

class CUtilTcp : public CUtilPort {
public:
    static constexpr DWORD kMaxBroadcastAddresses = 10;
    static constexpr DWORD kPassMs = 2000;

    CUtilTcp(UtilPortCallback notify, void* context);
    ~CUtilTcp() override;

    // A port from a typed address and port name.
    void CreatePort(const char16_t* address, const char16_t* portName) override;
    // The port of a found printer, named after its address.
    void CreatePort(DWORD index) override;
    DWORD ThreadProc() override;

    // One pass; 0 or the error of the address query. newPrinters: how many the pass listed.
    DWORD GatherInfoUDP(DWORD& newPrinters);
    // The targets of a pass: the subnet broadcast addresses, port 26100.
    DWORD GetBroadcastAddresses(std::vector<setupdisc::LanTarget>& out, DWORD capacity);
    // A dotted IPv4 address: four parts of one to three digits, none above 255, none with a leading zero.
    static bool CheckTcpPortParam(const char16_t* text);

private:
    void ClearTexts();

    std::array<std::u16string, kMaxPortEntries> names_;
    std::array<std::u16string, kMaxPortEntries> addresses_;
    std::array<std::u16string, kMaxPortEntries> macTexts_;
    setupdisc::WaitEvent syncEvent_{false, true};
};
