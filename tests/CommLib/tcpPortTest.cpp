#include "DeviceTestSupport.h"

#include "CommLib/Printer.h"
#include "CommLib/tcpPort.h"
#include "TempRoot.h"
#include "platform/service/ServiceHost.h"

#include <gtest/gtest.h>

namespace {

void addPort(const std::u16string& name, std::u16string_view monitor,
             DWORD protocol = platform::PROTOCOL_RAWTCP_TYPE) {
    platform::PortInfo p;
    p.portName = name;
    p.monitorName = std::u16string(monitor);
    p.protocol = protocol;
    ASSERT_EQ(platform::spoolerBackend().setPort(p), ERROR_SUCCESS);
}

} // namespace

TEST(SdkPorts, PortNamesAndTheirMonitors) {
    kbxtest::TempRoot root;
    platform::setSpoolerBackend(nullptr);
    addPort(u"IP_10.0.0.5", platform::kStandardTcpIpMonitor, platform::PROTOCOL_RAWTCP_TYPE);
    addPort(u"IP_10.0.0.6", platform::kStandardTcpIpMonitor, platform::PROTOCOL_LPR_TYPE);
    addPort(u"IP_10.0.0.7", platform::kStandardTcpIpMonitor, 3);
    addPort(u"WSD-1234", u"WSD Port");
    addPort(u"LPT1:", platform::kLocalPortMonitor);
    addPort(u"FILE:", platform::kStandardTcpIpMonitor); // even a TCP/IP-like FILE: port is refused by name
    struct Row {
        const char16_t* name;
        BOOL sdk;
        const char* source;
    };
    static const Row rows[] = {
        {u"USB001", TRUE, "USB port"},
        {u"usb002", TRUE, "USB port in lowercase"},
        {u"USB", FALSE, "needs USB0"},
        {u"COM1:", TRUE, "serial port"},
        {u"com12", TRUE, "serial port in lowercase"},
        {u"FILE:", FALSE, "file port"},
        {u"file:", FALSE, "file port in lowercase"},
        {u"FILEUSB0", FALSE, "anything that begins with FILE"},
        {u"\\\\server\\USB001", FALSE, "a remote print server's port"},
        {u"LPT1:", FALSE, "local monitor does not answer the configuration request"},
        {u"IP_10.0.0.5", TRUE, "standard TCP/IP port, RAW"},
        {u"ip_10.0.0.6", TRUE, "standard TCP/IP port, LPR, name in another case"},
        {u"IP_10.0.0.7", FALSE, "standard TCP/IP port with another protocol"},
        {u"WSD-1234", FALSE, "another monitor's port"},
        {u"NoSuchPort", FALSE, "unknown port"},
        {u"", FALSE, "empty name"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(IsSdkPort(rows[i].name), rows[i].sdk) << "row " << i << ": " << rows[i].source;
    EXPECT_FALSE(IsSdkPort(nullptr));
    EXPECT_FALSE(IsRawOrLprTcpPort(u"XPSPort:"));
    EXPECT_EQ(OpenTcpPort(nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(SdkPorts, TcpPortDataCarriesTheProtocol) {
    kbxtest::TempRoot root;
    platform::setSpoolerBackend(nullptr);
    addPort(u"IP_10.0.0.6", platform::kStandardTcpIpMonitor, platform::PROTOCOL_LPR_TYPE);
    platform::PrinterHandle port;
    ASSERT_EQ(OpenTcpPort(u"IP_10.0.0.6", &port), ERROR_SUCCESS);
    std::array<BYTE, platform::kPortData1Size> data{};
    ASSERT_EQ(GetTcpPortData(&port, &data), ERROR_SUCCESS);
    EXPECT_EQ(data[132], 2) << "protocol field of the 964-byte record";
    platform::PrinterHandle missing;
    EXPECT_EQ(OpenTcpPort(u"IP_1.2.3.4", &missing), ERROR_UNKNOWN_PORT);
    EXPECT_FALSE(missing.isOpen());
}

TEST(SdkService, RunningOnlyWhenTheServiceReportsRunning) {
    struct Row {
        DWORD result;
        DWORD state;
        BOOL running;
        const char* what;
    };
    static const Row rows[] = {
        {ERROR_SUCCESS, kServiceRunning, TRUE, "running"},
        {ERROR_SUCCESS, kServiceStopped, FALSE, "stopped"},
        {ERROR_SUCCESS, kServicePaused, FALSE, "paused"},
        {ERROR_SERVICE_DOES_NOT_EXIST, 0, FALSE, "missing"},
        {ERROR_ACCESS_DENIED, kServiceRunning, FALSE, "status query failed"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::u16string asked;
        SetServiceStateQuery([&](std::u16string_view name, DWORD& state) {
            asked = name;
            state = rows[i].state;
            return rows[i].result;
        });
        EXPECT_EQ(IsRunService(u"spooler"), rows[i].running) << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(asked, u"KbxVqSrv") << "row " << i << ": always the SDK service";
    }
    SetServiceStateQuery(nullptr);
    kbxtest::TempRoot root;
    EXPECT_FALSE(IsRunService()) << "the service host: no service holds its pid file";
    {
        platform::ServiceRunLock running;
        ASSERT_EQ(running.acquire("KbxVqSrv"), ERROR_SUCCESS);
        EXPECT_TRUE(IsRunService()) << "its pid file is held";
        platform::ServiceRunLock second;
        EXPECT_EQ(second.acquire("KbxVqSrv"), ERROR_SERVICE_ALREADY_RUNNING) << "one service at a time";
    }
    EXPECT_FALSE(IsRunService()) << "released";
}
