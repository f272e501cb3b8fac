// The LAN worker: discovery passes against the printer emulator's UDP answer and against a responder of
// edge replies, on loopback addresses of this test only, and the standard TCP/IP ports it makes in the
// built-in spooler.

#include "setup/discovery/UtilTcp.h"
#include "DebugLog.h"
#include "DiscoveryTestSupport.h"
#include "OtherUser.h"
#include "PrinterEmulator.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/file/UniqueFd.h"
#include "platform/spooler/CupsSpooler.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace setupdisc;
using namespace platform;

namespace {

struct Targets {
    explicit Targets(std::vector<LanTarget> t) { SetLanDiscoveryTargets(std::move(t)); }
    ~Targets() { SetLanDiscoveryTargets(std::nullopt); }
};

// The emulator answers the discovery at its own loopback address; a found printer there is listed only
// while its print port is held (by root or this user), so it takes the series' print port unless told not to.
std::unique_ptr<kbxfixture::PrinterEmulator> emulatorAt(std::uint32_t address, const std::string& name,
                                                        bool holdsThePrintPort = true) {
    kbxfixture::PrinterEmulator::Options o;
    o.bindAddress = disctest::addressText(address);
    o.printPort = holdsThePrintPort ? kLanPrintPort : 0;
    o.statusPort = -1;
    o.verbose = false;
    o.discovery.name = name;
    auto e = std::make_unique<kbxfixture::PrinterEmulator>(o);
    std::string error;
    EXPECT_TRUE(e->listen(error)) << error;
    EXPECT_EQ(e->discoveryPort(), 26100) << "the emulator's discovery answer on " << o.bindAddress;
    return e;
}

TEST(UtilTcpTest, ListsEachAnsweringPrinterOnceWithItsTexts) {
    kbxtest::TempRoot root;
    const std::uint32_t a = disctest::loopbackAddress(0), b = disctest::loopbackAddress(1);
    auto first = emulatorAt(a, "KBX576VQ");
    auto second = emulatorAt(b, "Counter");
    // The first printer is reached over two "subnets": it answers twice with the same address.
    Targets targets({{a, kLanDiscoveryPort}, {b, kLanDiscoveryPort}, {a, kLanDiscoveryPort}});
    disctest::EventLog log;
    CUtilTcp worker(&disctest::EventLog::Callback, &log);
    EXPECT_EQ(worker.ShowProgress(), 1u);
    worker.StartThread();
    ASSERT_TRUE(log.waitFor(kEventListGrew, 5000));
    worker.Stop();
    ASSERT_EQ(worker.Count(), 2u);
    std::map<std::u16string, std::u16string> nameOf;
    for (DWORD i = 0; i < 2; ++i) {
        const auto e = worker.Entry(i);
        EXPECT_FALSE(e.PortName) << "a found printer has no port yet";
        EXPECT_EQ(e.MacText, std::u16string(u"00:1B:44:11:3A:B7"));
        nameOf[e.AddressText.value()] = e.DisplayName.value();
    }
    EXPECT_EQ(nameOf[platform::utf8ToUtf16(disctest::addressText(a))], u"KBX576VQ");
    EXPECT_EQ(nameOf[platform::utf8ToUtf16(disctest::addressText(b))], u"Counter");
    EXPECT_EQ(log.count(kEventDiscoveryEnded), 1);

    // A found printer's port is named after its address.
    const std::u16string address = worker.Entry(0).AddressText.value();
    worker.CreatePort(DWORD{0});
    EXPECT_EQ(log.events().back().event, kEventPortCreated);
    EXPECT_EQ(log.events().back().value, kPortOk);
    ASSERT_EQ(worker.Selected(), 2);
    EXPECT_EQ(worker.Entry(2).PortName, address);
    platform::PortInfo port;
    ASSERT_EQ(platform::spoolerBackend().findPort(address, port), ERROR_SUCCESS);
    EXPECT_EQ(port.hostAddress, address);
}

// Answers every request with the rows of edge replies, in this order: two 13-byte replies (no address), a
// reply of another command, an empty datagram, a reply that names another host than its sender, then 33
// printers, each from the address it names.
class EdgeResponder {
public:
    static constexpr int kPrinters = 33;
    static std::uint32_t printerAddress(int i) { return disctest::loopbackAddress(unsigned(i) + 2); }

    explicit EdgeResponder(std::uint32_t address) {
        fd_.reset(bound(address, kLanDiscoveryPort));
        // Each printer's print port is held here (by this test's user), so that its answer is listed.
        printPorts_.emplace_back(disctest::listeningAt(address, kLanPrintPort));
        for (int i = 0; i < kPrinters; ++i) {
            senders_.emplace_back(bound(printerAddress(i), 0));
            printPorts_.emplace_back(disctest::listeningAt(printerAddress(i), kLanPrintPort));
        }
        for (const auto& p : printPorts_)
            EXPECT_TRUE(p) << "a print port of the responder's printers";
        thread_ = std::thread([this] { serve(); });
    }
    ~EdgeResponder() {
        stop_ = true;
        thread_.join();
    }

private:
    static int bound(std::uint32_t address, std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(address);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        return fd;
    }
    static std::vector<std::uint8_t> reply(std::size_t size, const std::string& address,
                                           std::uint8_t command = 0x88) {
        const auto r = LanDiscoveryRequest();
        std::vector<std::uint8_t> out(128, 0);
        std::memcpy(out.data(), r.data(), r.size());
        out[6] = command;
        std::memcpy(out.data() + 29, "0000000000AA", 12);
        std::memcpy(out.data() + 41, address.data(), address.size());
        std::memcpy(out.data() + 57, "P", 1);
        out.resize(size);
        return out;
    }
    void serve() {
        while (!stop_) {
            pollfd p{fd_.get(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t in[64];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            if (::recvfrom(fd_.get(), in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &size) <= 0)
                continue;
            const std::vector<std::vector<std::uint8_t>> replies = {
                reply(13, ""), reply(13, ""), reply(128, "10.0.0.200", 0x40), {}, reply(128, "10.0.0.201")};
            for (const auto& r : replies)
                ::sendto(fd_.get(), r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
            for (int i = 0; i < kPrinters; ++i) {
                const auto r = reply(128, disctest::addressText(printerAddress(i)));
                ::sendto(senders_[std::size_t(i)].get(), r.data(), r.size(), 0,
                         reinterpret_cast<sockaddr*>(&from), size);
            }
        }
    }
    platform::UniqueFd fd_;
    std::vector<platform::UniqueFd> senders_;
    std::vector<platform::UniqueFd> printPorts_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Listens on the print port of the address the argument names, as another user, until released.
KBXTEST_OTHER_USER_TASK(holdThePrintPortAt) {
    in_addr a{};
    if (::inet_pton(AF_INET, argument.c_str(), &a) != 1)
        return 1;
    return disctest::listeningAt(ntohl(a.s_addr), kLanPrintPort) >= 0 ? 0 : 1;
}

// A printer answering from this machine's own address is listed only while root or this user holds its
// print port there: not when nothing holds it, nor when another local user does (who would take the jobs).
TEST(UtilTcpTest, APrinterOnThisMachineIsListedOnlyWhileNoOtherUserHoldsItsPrintPort) {
    kbxtest::TempRoot root;
    const std::uint32_t held = disctest::loopbackAddress(0), idle = disctest::loopbackAddress(1),
                        taken = disctest::loopbackAddress(2);
    auto running = emulatorAt(held, "RUNSHERE");
    auto nobody = emulatorAt(idle, "NOBODYPRINTS", false);
    auto other = emulatorAt(taken, "OTHERUSER", false);
    std::vector<LanTarget> asked = {{held, kLanDiscoveryPort}, {idle, kLanDiscoveryPort}};
    std::unique_ptr<kbxtest::OtherUserHold> holder;
    if (const std::string why = kbxtest::otherUserUnavailable(); why.empty()) {
        holder = std::make_unique<kbxtest::OtherUserHold>("holdThePrintPortAt", disctest::addressText(taken));
        ASSERT_EQ(holder->result(), 0) << "the other user holds the print port";
        asked.push_back({taken, kLanDiscoveryPort});
    } else {
        std::printf("the other user's row is left out: %s\n", why.c_str());
    }
    Targets targets(asked);
    disctest::EventLog log;
    CUtilTcp worker(&disctest::EventLog::Callback, &log);
    worker.StartThread();
    // The list grows at the end of a pass, which every answer to its requests came within.
    ASSERT_TRUE(log.waitFor(kEventListGrew, 5000));
    worker.Stop();
    ASSERT_EQ(worker.Count(), 1u);
    EXPECT_EQ(worker.Entry(0).DisplayName, std::u16string(u"RUNSHERE"));
    EXPECT_EQ(worker.Entry(0).AddressText, platform::utf8ToUtf16(disctest::addressText(held)));
}

TEST(UtilTcpTest, ThirtyThreePrintersFillTheListAndEndDiscovery) {
    kbxtest::TempRoot root;
    const std::uint32_t a = disctest::loopbackAddress(0);
    EdgeResponder responder(a);
    Targets targets({{a, kLanDiscoveryPort}});
    disctest::EventLog log;
    CUtilTcp worker(&disctest::EventLog::Callback, &log);
    worker.StartThread();
    ASSERT_TRUE(log.waitFor(kEventDiscoveryEnded, 8000)) << "discovery stops by itself at 32 printers";
    worker.Stop();
    ASSERT_EQ(worker.Count(), 32u);
    // Replies are listed from the address they name, and a 13-byte one (no address) at its sender, once;
    // not the one that names another host; the reply of another command and the empty datagram are ignored.
    EXPECT_EQ(worker.Entry(0).AddressText, platform::utf8ToUtf16(disctest::addressText(a)));
    for (DWORD i = 1; i < 32; ++i)
        EXPECT_EQ(worker.Entry(i).AddressText,
                  platform::utf8ToUtf16(disctest::addressText(EdgeResponder::printerAddress(int(i) - 1))))
            << "entry " << i;
    EXPECT_EQ(worker.Entry(1).MacText, std::u16string(u"00:00:00:00:00:AA"));

    // With the list full, a port made by hand is refused.
    worker.CreatePort(u"192.0.2.1", u"Full");
    EXPECT_EQ(log.events().back().value, kPortTcpFailed);
}

// The broadcast addresses of the machine's interfaces, in their order: loopback passed over, a host prefix
// logged and passed over, and at ten the walk stops with its debug line.
TEST(UtilTcpTest, TheBroadcastAddressesStopAtTenWithTheirLine) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    struct Interfaces {
        explicit Interfaces(std::vector<InterfaceAddress> i) { SetLanDiscoveryInterfaces(std::move(i)); }
        ~Interfaces() { SetLanDiscoveryInterfaces(std::nullopt); }
    };
    const auto ip = [](unsigned c, unsigned d) { return 192u << 24 | 168u << 16 | c << 8 | d; };
    std::vector<InterfaceAddress> twelve = {{127u << 24 | 1, 8}, {ip(200, 7), 32}};
    for (unsigned c = 0; c < 12; ++c)
        twelve.push_back({ip(c, 1), 24});
    const struct Row {
        std::vector<InterfaceAddress> interfaces;
        std::size_t count;
        bool exceeds;
    } rows[] = {{twelve, 10, true}, {{twelve.begin(), twelve.begin() + 5}, 3, false}};
    disctest::EventLog events;
    CUtilTcp worker(&disctest::EventLog::Callback, &events);
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        Interfaces given(rows[r].interfaces);
        std::vector<LanTarget> out;
        ASSERT_EQ(worker.GetBroadcastAddresses(out, CUtilTcp::kMaxBroadcastAddresses), 0u);
        ASSERT_EQ(out.size(), rows[r].count) << "row " << r;
        for (unsigned c = 0; c < out.size(); ++c) {
            EXPECT_EQ(out[c].address, ip(c, 255)) << "row " << r << " target " << c;
            EXPECT_EQ(out[c].port, kLanDiscoveryPort);
        }
        const std::string lines = log.taken();
        EXPECT_NE(lines.find("Illegal subnet width 32, ignored."), std::string::npos) << "row " << r;
        EXPECT_EQ(lines.find("Exceeds maximum count.") != std::string::npos, rows[r].exceeds) << "row " << r;
        EXPECT_NE(lines.find("Number of Unicast Addresses(v4): " + std::to_string(rows[r].count)),
                  std::string::npos)
            << "row " << r;
    }
}

TEST(UtilTcpTest, PortsFromTypedAddressesAndNames) {
    kbxtest::TempRoot root;
    platform::PortInfo existing;
    existing.portName = u"IP_Existing";
    existing.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    existing.hostAddress = u"198.51.100.1";
    ASSERT_EQ(platform::spoolerBackend().setPort(existing), ERROR_SUCCESS);

    const std::u16string longName = u"A123456789B123456789C123456789D123456789";
    const struct {
        const char16_t* address;
        const char16_t* portName;
        DWORD result;
        std::u16string madePort; // empty: none made
    } rows[] = {
        {u"192.0.2.10", u"IP_192.0.2.10", kPortOk, u"IP_192.0.2.10"},
        {u"192.0.2.11", u"ip_existing", kPortOk, u""}, // exists (case ignored): nothing is made
        {u"192.0.2.12", u"bad\\name", kPortBadPortName, u""},
        {u"192.0.2.12", u"bad|name", kPortBadPortName, u""},
        {u"192.0.2.300", u"X", kPortBadAddress, u""},
        {nullptr, u"X", kPortNotSupported, u""},
        {u"192.0.2.14", nullptr, kPortNotSupported, u""},
        {u"192.0.2.13", longName.c_str(), kPortOk, longName.substr(0, 31)},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        disctest::EventLog log;
        CUtilTcp worker(&disctest::EventLog::Callback, &log);
        std::vector<platform::PortInfo> before;
        platform::spoolerBackend().enumPorts(before);
        worker.CreatePort(r.address, r.portName);
        ASSERT_EQ(log.events().size(), 1u) << "row " << i;
        EXPECT_EQ(log.events()[0].event, kEventPortCreated) << "row " << i;
        EXPECT_EQ(log.events()[0].value, r.result) << "row " << i;
        std::vector<platform::PortInfo> after;
        platform::spoolerBackend().enumPorts(after);
        EXPECT_EQ(after.size(), before.size() + (r.madePort.empty() ? 0 : 1)) << "row " << i;
        if (r.result != kPortOk) {
            EXPECT_EQ(worker.Selected(), -1) << "row " << i;
            continue;
        }
        // The entry lies behind the list, reached through selected.
        EXPECT_EQ(worker.Count(), 0u) << "row " << i;
        ASSERT_EQ(worker.Selected(), 0) << "row " << i;
        const auto e = worker.Entry(0);
        EXPECT_EQ(e.PortName, std::u16string(r.portName).substr(0, 31)) << "row " << i;
        EXPECT_EQ(e.DisplayName, std::u16string(u"(Created Port)")) << "row " << i;
        EXPECT_EQ(e.MacText, std::u16string(u"XX:XX:XX:XX:XX:XX")) << "row " << i;
        EXPECT_EQ(e.AddressText, std::u16string(r.address)) << "row " << i;
        if (r.madePort.empty())
            continue;
        platform::PortInfo port;
        ASSERT_EQ(platform::spoolerBackend().findPort(r.madePort, port), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(port.monitorName, platform::kStandardTcpIpMonitor) << "row " << i;
        EXPECT_EQ(port.protocol, platform::PROTOCOL_RAWTCP_TYPE) << "row " << i;
        EXPECT_EQ(port.portNumber, 9100u) << "row " << i;
        EXPECT_EQ(port.hostAddress, std::u16string(r.address)) << "row " << i;
        // A CUPS queue on the port prints through the kbxvq back-end to the printer's RAW port.
        EXPECT_EQ(platform::CupsSpooler::deviceUriOf(port),
                  "kbxvq://" + platform::utf16ToUtf8(r.address) + ":9100")
            << "row " << i;
    }
    platform::PortInfo kept;
    ASSERT_EQ(platform::spoolerBackend().findPort(u"IP_Existing", kept), ERROR_SUCCESS);
    EXPECT_EQ(kept.hostAddress, u"198.51.100.1");
}

} // namespace
