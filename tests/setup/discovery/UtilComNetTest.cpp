// The serial port worker over the serial device map, the network printer worker over the spooler's share
// ports, and the existing-port test they share.

#include "DiscoveryTestSupport.h"
#include "PrivateCupsd.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "setup/discovery/PortServices.h"
#include "setup/discovery/UtilCom.h"
#include "setup/discovery/UtilNet.h"

#include <gtest/gtest.h>

using namespace setupdisc;
using platform::RegistryHive;
using platform::RegistryKey;

namespace {

RegistryKey serialMap() {
    RegistryKey key;
    EXPECT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kSerialCommKey, key), ERROR_SUCCESS);
    return key;
}

std::vector<std::u16string> listed(const CUtilPort& worker) {
    std::vector<std::u16string> names;
    for (DWORD i = 0; i < worker.Count(); ++i) {
        const auto e = worker.Entry(i);
        EXPECT_EQ(e.PortName, e.DisplayName) << "entry " << i;
        names.push_back(e.PortName.value_or(u"?"));
    }
    return names;
}

TEST(UtilComTest, ListsSerialPortsOfTheDeviceMapOnceEach) {
    kbxtest::TempRoot root;
    RegistryKey map = serialMap();
    map.setString(u"\\Device\\Serial0", u"COM1");
    map.setString(u"\\Device\\BthModem0", u"COM5"); // a Bluetooth link: the Bluetooth kind lists it
    map.setString(u"\\device\\vcp0", u"COM9");      // the prefix in lower case
    map.setString(u"\\Device\\USBPDO-3", u"COM4");
    map.setString(u"\\Device\\Serial1", u"COM1"); // the same COM name twice
    map.setString(u"\\Device\\Other", u"COM6");
    disctest::EventLog log;
    CUtilCom worker(&disctest::EventLog::Callback, &log);
    EXPECT_TRUE(worker.FindComPort());
    EXPECT_EQ(listed(worker), (std::vector<std::u16string>{u"COM1", u"COM9", u"COM4"}));
    EXPECT_EQ(log.count(kEventListGrew), 3);

    // A port plugged in while the page is open comes with the next pass.
    map.setString(u"\\Device\\Serial7", u"COM8");
    EXPECT_TRUE(worker.FindComPort());
    EXPECT_EQ(listed(worker), (std::vector<std::u16string>{u"COM1", u"COM9", u"COM4", u"COM8"}));
    EXPECT_FALSE(worker.IsNotFoundYet(u"COM8"));
    EXPECT_TRUE(worker.IsNotFoundYet(u"com8")) << "case counts";

    worker.CreatePort(DWORD{0});
    EXPECT_EQ(log.events().back().event, kEventPortCreated);
    EXPECT_EQ(log.events().back().value, kPortNotSupported);
    EXPECT_EQ(worker.Selected(), -1);
}

TEST(UtilComTest, ThreadPassesUntilStoppedAndReportsWhetherAnythingWasFound) {
    kbxtest::TempRoot root;
    for (const bool withPort : {false, true}) {
        if (withPort)
            serialMap().setString(u"\\Device\\Serial2", u"COM3");
        disctest::EventLog log;
        CUtilCom worker(&disctest::EventLog::Callback, &log);
        EXPECT_EQ(worker.ShowProgress(), 0u);
        worker.StartThread();
        if (withPort) {
            ASSERT_TRUE(log.waitFor(kEventListGrew, 3000));
        }
        worker.Stop();
        ASSERT_EQ(log.count(kEventDiscoveryEnded), 1);
        EXPECT_EQ(log.events().back().value, withPort ? 1u : 0u);
    }
}

TEST(UtilPortTest, ExistingPortNamesCompareWithoutCase) {
    kbxtest::TempRoot root;
    platform::PortInfo tcp;
    tcp.portName = u"IP_192.0.2.5";
    tcp.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    tcp.hostAddress = u"192.0.2.5";
    ASSERT_EQ(platform::spoolerBackend().setPort(tcp), ERROR_SUCCESS);
    platform::PortInfo local;
    local.portName = u"LPT1:";
    local.monitorName = std::u16string(platform::kLocalPortMonitor);
    ASSERT_EQ(platform::spoolerBackend().setPort(local), ERROR_SUCCESS);
    serialMap().setString(u"\\Device\\Serial0", u"COM1");
    disctest::EventLog log;
    CUtilCom worker(&disctest::EventLog::Callback, &log);
    EXPECT_TRUE(worker.IsExistName(u"ip_192.0.2.5"));
    EXPECT_TRUE(worker.IsExistName(u"com1")) << "COM ports without colon, as the device map names them";
    EXPECT_FALSE(worker.IsExistName(u"LPT1:")) << "local ports are not existing ports of an install";
    EXPECT_FALSE(worker.IsExistName(u"IP_192.0.2.6"));
}

TEST(UtilNetTest, SharePathCheck) {
    const struct {
        const char16_t* name;
        DWORD result;
    } rows[] = {
        {u"\\\\server\\printer", 0},
        {u"\\\\s\\p", 0},
        {u"\\\\server", kPortBadPrinterName},
        {u"\\\\server\\", kPortBadPrinterName},
        {u"\\\\server\\\\printer", kPortBadPrinterName},
        {u"\\\\\\server", kPortBadPrinterName},
        {u"\\\\s\\", kPortBadPrinterName},
        {u"server\\printer", kPortBadPrinterName},
        {u"", kPortBadPrinterName},
        {nullptr, kPortBadPrinterName},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(CUtilNet::CheckLocalPortParam(rows[i].name), rows[i].result) << "row " << i;
}

TEST(UtilNetTest, ListsSharePortsAndCreatesPortsOnlyForReachableShares) {
    kbxtest::TempRoot root;
    auto& spooler = platform::spoolerBackend();
    platform::PortInfo share;
    share.portName = u"\\\\server\\labels";
    share.monitorName = std::u16string(platform::kLocalPortMonitor);
    ASSERT_EQ(spooler.setPort(share), ERROR_SUCCESS);
    platform::PortInfo tcpShare = share;
    tcpShare.portName = u"\\\\server\\tcp";
    tcpShare.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    ASSERT_EQ(spooler.setPort(tcpShare), ERROR_SUCCESS);

    disctest::EventLog log;
    CUtilNet worker(&disctest::EventLog::Callback, &log);
    worker.StartThread();
    ASSERT_TRUE(log.waitFor(kEventDiscoveryEnded, 3000));
    worker.Stop();
    EXPECT_EQ(listed(worker), (std::vector<std::u16string>{u"\\\\server\\labels"}));
    ASSERT_EQ(log.events().size(), 2u);
    EXPECT_EQ(log.events()[0].value, 1u) << "the network-printer worker's list event carries 1";

    // A share whose port exists: at once, nothing made.
    worker.CreatePort(u"\\\\SERVER\\labels", nullptr);
    EXPECT_EQ(log.events().back().value, kPortOk);
    EXPECT_EQ(worker.Selected(), 1);
    EXPECT_EQ(worker.Entry(1).PortName, std::u16string(u"\\\\SERVER\\labels"));
    std::vector<platform::PortInfo> ports;
    spooler.enumPorts(ports);
    EXPECT_EQ(ports.size(), 2u);
    // A share that cannot be opened.
    worker.CreatePort(u"\\\\nowhere\\printer", nullptr);
    EXPECT_EQ(log.events().back().value, kPortBadPrinterName);
    EXPECT_EQ(worker.Selected(), -1);
    worker.CreatePort(u"\\\\bad", nullptr);
    EXPECT_EQ(log.events().back().value, kPortBadPrinterName);
    worker.CreatePort(nullptr, nullptr);
    EXPECT_EQ(log.events().back().value, kPortNotSupported);
    worker.CreatePort(DWORD{0});
    EXPECT_EQ(log.events().back().value, kPortNotSupported);
    spooler.enumPorts(ports);
    EXPECT_EQ(ports.size(), 2u) << "no failed creation leaves a port";
}

// The share page's manual entry against a print server (a private cupsd on loopback): a queue the server
// has becomes a printer connection with its local port; one it lacks is refused and leaves no port.
TEST(UtilNetTest, AShareTheServerHasGetsItsPort) {
    kbxtest::TempRoot root;
    kbxtest::PrivateCupsd server;
    if (const std::string why = server.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    ASSERT_TRUE(server.addRawQueue("labels", 9, true));
    const std::u16string host = platform::utf8ToUtf16(server.server());

    disctest::EventLog log;
    CUtilNet worker(&disctest::EventLog::Callback, &log);
    worker.CreatePort((u"\\\\" + host + u"\\nosuch").c_str(), nullptr);
    EXPECT_EQ(log.events().back().value, kPortBadPrinterName);
    const std::u16string share = u"\\\\" + host + u"\\labels";
    worker.CreatePort(share.c_str(), nullptr);
    EXPECT_EQ(log.events().back().value, kPortOk);
    EXPECT_EQ(worker.Selected(), 0);
    std::vector<platform::PortInfo> ports;
    platform::spoolerBackend().enumPorts(ports);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].portName, share);
    EXPECT_EQ(ports[0].monitorName, platform::kLocalPortMonitor);
}

// The spooler's side of a local port, scripted: the share answers, and the monitor's AddPort gives a result
// and makes the port or not.
class ScriptedShares : public PortServices {
public:
    DWORD addResult = ERROR_SUCCESS;
    bool makes = true;
    DWORD OpenSharedPrinter(std::u16string_view) override { return ERROR_SUCCESS; }
    DWORD AddLocalPort(std::u16string_view name) override {
        if (addResult == ERROR_SUCCESS && makes)
            return PortServices::AddLocalPort(name);
        return addResult;
    }
};

TEST(UtilNetTest, LocalPortCreationResults) {
    const struct {
        DWORD addResult;
        bool makes;
        DWORD code;
    } rows[] = {
        {ERROR_SUCCESS, true, kPortOk},
        {ERROR_SUCCESS, false, kPortLocalFailed}, // made, but the spooler does not list it
        {ERROR_NOT_ENOUGH_MEMORY, false, kPortLocalNoMemory},
        {ERROR_ACCESS_DENIED, false, kPortLocalFailed},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        kbxtest::TempRoot root;
        auto scripted = std::make_unique<ScriptedShares>();
        scripted->addResult = rows[i].addResult;
        scripted->makes = rows[i].makes;
        setPortServices(std::move(scripted));
        disctest::EventLog log;
        CUtilNet worker(&disctest::EventLog::Callback, &log);
        EXPECT_EQ(worker.CreateLocalPort(u"\\\\server\\printer"), rows[i].code) << "row " << i;
        setPortServices(nullptr);
        platform::PortInfo port;
        EXPECT_EQ(platform::spoolerBackend().findPort(u"\\\\server\\printer", port) == ERROR_SUCCESS,
                  rows[i].code == kPortOk)
            << "row " << i;
    }
}

} // namespace
