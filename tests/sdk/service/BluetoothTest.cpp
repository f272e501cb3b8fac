// The Bluetooth port class: which COM names are Bluetooth links and where they lead, a link the monitor
// opens and keeps (an rfcomm device stood in for by a pseudo-terminal), and a virtual COM port that is no
// Bluetooth link, which stays offline.

#include "sdk/service/port/Bluetooth.h"
#include "sdk/service/port/Globals.h"
#include "sdk/service/port/PortClasses.h"

#include "DebugLog.h"
#include "FakeSerialPrinter.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/serial/SerialLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

class BluetoothPort : public ::testing::Test {
protected:
    void SetUp() override {
        devices_ = root_.path() / "dev";
        std::filesystem::create_directories(devices_);
        platform::setSerialDeviceFolder(devices_.string());
        ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                                u"HARDWARE\\DEVICEMAP\\SERIALCOMM", map_),
                  ERROR_SUCCESS);
        map_.setString(u"\\Device\\Serial0", u"COM1");
        map_.setString(u"\\Device\\BthModem0", u"COM5");
        map_.setString(u"\\Device\\BthModemX", u"COM8");
        map_.setString(u"\\Device\\VCP0", u"COM6");
        map_.setString(u"/dev/rfcomm3", u"COM12");
        RegisterPortClasses();
    }
    void TearDown() override {
        pfnTerminatePorts();
        platform::setSerialDeviceFolder("/dev");
    }

    kbxtest::TempRoot root_;
    std::filesystem::path devices_;
    platform::RegistryKey map_;
};

TEST_F(BluetoothPort, NamesOfBluetoothLinks) {
    struct Row {
        const char16_t* name;
        bool bluetooth;
        PortKind kind;
        std::string device; // below the device folder; "" none, "/..." absolute
    };
    const Row rows[] = {
        {u"COM5", true, PortKind::Bluetooth, "rfcomm0"},
        {u"COM5:", true, PortKind::Bluetooth, "rfcomm0"},
        {u"com5", true, PortKind::Bluetooth, "rfcomm0"},
        {u"COM51", false, PortKind::Com, "ttyS50"}, // the registered COM5 is no match
        {u"COM1", false, PortKind::Com, "ttyS0"},
        {u"COM6", false, PortKind::Bluetooth, ""}, // virtual, but no Bluetooth link
        {u"COM8", false, PortKind::Bluetooth, ""}, // no modem number
        {u"COM12", true, PortKind::Bluetooth, "/dev/rfcomm3"},
        {u"COM0", false, PortKind::Com, ""},
        {u"LPT1", false, PortKind::None, ""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(platform::isBluetoothComPort(rows[i].name), rows[i].bluetooth) << "row " << i;
        EXPECT_EQ(ChoosePortKind(rows[i].name), rows[i].kind) << "row " << i;
        const std::string expected = rows[i].device.empty()     ? ""
                                     : rows[i].device[0] == '/' ? rows[i].device
                                                                : (devices_ / rows[i].device).string();
        EXPECT_EQ(platform::comDevicePath(rows[i].name), expected) << "row " << i;
    }
}

TEST_F(BluetoothPort, AVirtualPortThatIsNoLinkStaysOffline) {
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"COM6", &h), ERROR_SUCCESS);
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.bVirtualPort, 1u);
    EXPECT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, PORT_STATUS_OFFLINE);
    BYTE buffer[65535];
    DWORD got = 0;
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &got), ERROR_DEVICE_NOT_CONNECTED);
    const BYTE data[2] = {1, 2};
    DWORD written = 0;
    EXPECT_EQ(pfnWritePort(h, data, 2, &written, 200), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(pfnResetPort(h), ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(BluetoothPort, TheMonitorOpensTheLinkAndKeepsIt) {
    kbxtest::FakeSerialPrinter printer;
    std::filesystem::create_symlink(printer.slavePath(), devices_ / "rfcomm0");
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0x80, u"COM5:", &h), ERROR_SUCCESS);
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwStatus, PORT_STATUS_NO_REAL_RESET) << "online once the open returns";

    std::vector<BYTE> job(5000, 0x42);
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, job.data(), DWORD(job.size()), &written, 2000), ERROR_SUCCESS);
    EXPECT_EQ(written, job.size());
    for (int i = 0; i < 100 && printer.received().size() < job.size(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(printer.received(), job);

    printer.send({0x01, 0x02, 0x03});
    std::vector<BYTE> answer;
    BYTE buffer[65535];
    DWORD got = 0;
    for (int i = 0; i < 50 && answer.size() < 3; ++i)
        if (pfnReadPort(h, buffer, sizeof buffer, &got) == ERROR_SUCCESS)
            answer.insert(answer.end(), buffer, buffer + got);
    EXPECT_EQ(answer, (std::vector<BYTE>{1, 2, 3}));

    EXPECT_EQ(pfnClosePort(h), ERROR_SUCCESS);
    PortHandle again = 0;
    ASSERT_EQ(pfnOpenPort(0x80, u"COM5:", &again), ERROR_SUCCESS) << "opened again within 5 s: kept open";
    EXPECT_EQ(again, h);
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, 0u);
}

TEST_F(BluetoothPort, TheMonitorsStateLinesReachTheDebugLog) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (ctest runs it in a process of its own)";
    kbxtest::FakeSerialPrinter printer;
    std::filesystem::create_symlink(printer.slavePath(), devices_ / "rfcomm0");
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0x80, u"COM5:", &h), ERROR_SUCCESS);
    std::string lines = log.taken();
    EXPECT_NE(lines.find("[COM5:] Calling open function."), std::string::npos) << lines;
    EXPECT_NE(lines.find("[COM5:] Trying to open port."), std::string::npos) << lines;
    EXPECT_NE(lines.find("[COM5:] CreateFile"), std::string::npos) << lines;
    // A read wakes the monitor, which finds the link up.
    BYTE buffer[64];
    DWORD got = 0;
    for (int i = 0; i < 50 && lines.find("[COM5:] Port is connected.") == std::string::npos; ++i) {
        pfnReadPort(h, buffer, sizeof buffer, &got);
        std::this_thread::sleep_for(20ms);
        lines += log.taken();
    }
    EXPECT_NE(lines.find("[COM5:] Port is connected."), std::string::npos) << lines;
    EXPECT_EQ(pfnClosePort(h), ERROR_SUCCESS);
}

TEST_F(BluetoothPort, AStopEndsTheBackOffOfAFailingOpenAtOnce) {
    // A link device that cannot be opened as a line: the monitor's tries back off to 1280 ms apart.
    std::ofstream(devices_ / "rfcomm0") << "not a line";
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0x80, u"COM5:", &h), ERROR_SUCCESS);
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    ASSERT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, PORT_STATUS_OFFLINE);
    // The open waited 3 s for the link: the monitor sleeps out its back-off from about 2.55 s to 3.83 s.
    const auto start = std::chrono::steady_clock::now();
    pfnTerminatePorts();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 500ms) << "the stop waited "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST_F(BluetoothPort, TheMakersUsbVirtualPortIsKeptOpenLikeALink) {
    kbxtest::FakeSerialPrinter printer;
    const std::filesystem::path acm = devices_ / "ttyACM0";
    std::filesystem::create_symlink(printer.slavePath(), acm);
    map_.setString(platform::utf8ToUtf16(acm.string()), u"COM7");
    EXPECT_EQ(ChoosePortKind(u"COM7"), PortKind::Bluetooth);
    EXPECT_FALSE(platform::isBluetoothComPort(u"COM7"));
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0x80, u"COM7:", &h), ERROR_SUCCESS);
    const std::vector<BYTE> job(300, 0x42);
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, job.data(), DWORD(job.size()), &written, 2000), ERROR_SUCCESS);
    for (int i = 0; i < 100 && printer.received().size() < job.size(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(printer.received(), job);
    EXPECT_EQ(pfnClosePort(h), ERROR_SUCCESS);
}

} // namespace
