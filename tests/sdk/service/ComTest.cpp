// The serial port class against a printer at the far end of a pseudo-terminal: the settings text as it is
// applied, the flow-control bits, the line set up and watched through the port layer, and the
// synchronisation of the line settings with the printer.

#include "sdk/service/port/Com.h"
#include "sdk/service/port/ComPort.h"
#include "sdk/service/port/Globals.h"
#include "sdk/service/port/PortClasses.h"

#include "DebugLog.h"
#include "FakeSerialPrinter.h"
#include "FinishesWithin.h"
#include "TempRoot.h"
#include "platform/registry/Registry.h"
#include "platform/serial/SerialLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using platform::CommState;

TEST(ComSettings, TextIsNormalisedByItsLastCharacter) {
    struct Row {
        const char16_t* in;
        const char16_t* out;
        bool xon;
    };
    // The rows are the port's worked examples: a missing handshake letter becomes the hardware handshake.
    static const Row rows[] = {
        {u"9600,n,8,1", u"9600,n,8,1,p", false},     {u"9600,n,8,1,", u"9600,n,8,1,p", false},
        {u"9600,n,8,1 ", u"9600,n,8,1,p", false},    {u"9600,n,8,1, ", u"9600,n,8,1,p", false},
        {u"9600,n,8,1,x", u"9600,n,8,1,x", true},    {u"9600,n,8,1,p", u"9600,n,8,1,p", false},
        {u"9600,n,8,1,q", u"115200,n,8,1,p", false}, {u"", u"115200,n,8,1,p", false},
        {u"9600,n,8,1.5", u"9600,n,8,1.5,p", false}, {u"9600,n,8,1  ", u"9600,n,8,1,p", false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        bool xon = !rows[i].xon;
        EXPECT_EQ(CCom::NormaliseConfig(rows[i].in, xon), std::u16string(rows[i].out)) << "row " << i;
        EXPECT_EQ(xon, rows[i].xon) << "row " << i;
    }
}

TEST(ComSettings, FlowControlBitsFollowTheHandshakeAndTheSynchronisedMode) {
    struct Row {
        const char16_t* text;
        bool syncMode;
        bool cts, dsr, outX, inX;
        BYTE dtr, rts;
    };
    static const Row rows[] = {
        // ,p builds DSR and DTR handshakes: only CTS output control with RTS handshake stays.
        {u"9600,n,8,1,p", false, true, false, false, false, 1, 2},
        {u"9600,n,8,1,x", false, false, false, true, true, 1, 1},
        {u"9600,n,8,1", false, true, false, false, false, 1, 2},
        // Synchronised: no output control, RTS handshake; XON/XOFF output only when the text asks for it.
        {u"9600,n,8,1", true, false, false, false, false, 1, 2},
        {u"9600,n,8,1,x", true, false, false, true, false, 1, 2},
        {u"9600,n,8,1,p", true, false, false, false, false, 1, 2},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto built = platform::BuildCommState(rows[i].text);
        ASSERT_TRUE(built) << "row " << i;
        const CommState d = CCom::AdjustFlowControl(*built, rows[i].syncMode);
        EXPECT_EQ(d.fOutxCtsFlow, rows[i].cts) << "row " << i;
        EXPECT_EQ(d.fOutxDsrFlow, rows[i].dsr) << "row " << i;
        EXPECT_EQ(d.fOutX, rows[i].outX) << "row " << i;
        EXPECT_EQ(d.fInX, rows[i].inX) << "row " << i;
        EXPECT_EQ(d.fDtrControl, rows[i].dtr) << "row " << i;
        EXPECT_EQ(d.fRtsControl, rows[i].rts) << "row " << i;
    }
    EXPECT_FALSE(platform::BuildCommState(u"9600;n,8,1"));
    EXPECT_EQ(platform::CommStateText(*platform::BuildCommState(u"19200,e,7,2,x")), u"19200,e,7,2,x");
}

// COM7 is the physical serial line \Device\Serial6, whose device is the printer's pseudo-terminal.
class ComPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        devices_ = root_.path() / "dev";
        std::filesystem::create_directories(devices_);
        std::filesystem::create_symlink(printer_.slavePath(), devices_ / "ttyS6");
        platform::setSerialDeviceFolder(devices_.string());
        platform::RegistryKey map;
        ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                                u"HARDWARE\\DEVICEMAP\\SERIALCOMM", map),
                  ERROR_SUCCESS);
        map.setString(u"\\Device\\Serial6", u"COM7");
        RegisterPortClasses();
        ASSERT_EQ(platform::RegistryKey::open(platform::RegistryHive::LocalMachine, CCom::kPortsKey, ports_),
                  ERROR_SUCCESS);
        SetComConfigInterval(50);
        SetCueReadTimeout(20);
    }
    void TearDown() override {
        pfnTerminatePorts();
        platform::setSerialDeviceFolder("/dev");
        SetComConfigInterval(10000);
        SetCueReadTimeout(50);
    }
    template <class F> bool eventually(F ready) {
        for (int i = 0; i < 200; ++i) {
            if (ready())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return ready();
    }

    kbxtest::TempRoot root_;
    kbxtest::FakeSerialPrinter printer_;
    std::filesystem::path devices_;
    platform::RegistryKey ports_;
};

TEST_F(ComPortTest, WritesReadsAndFollowsTheSettingsOfAnOpenPort) {
    ports_.setString(u"COM7:", u"19200,n,8,1,x");
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"COM7", &h), ERROR_SUCCESS);
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwStatus, PORT_STATUS_XON_XOFF) << "online, XON/XOFF in use";
    EXPECT_EQ(printer_.lineBaud(), 19200u);

    std::vector<BYTE> job(3000);
    for (std::size_t i = 0; i < job.size(); ++i)
        job[i] = BYTE(i * 7);
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, job.data(), DWORD(job.size()), &written, 2000), ERROR_SUCCESS);
    EXPECT_EQ(written, job.size());
    ASSERT_TRUE(eventually([&] { return printer_.received().size() >= job.size(); }));
    EXPECT_EQ(printer_.received(), job) << "every byte, in order";

    printer_.send({0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    BYTE buffer[65535];
    DWORD got = 0;
    std::vector<BYTE> answer;
    ASSERT_TRUE(eventually([&] {
        if (pfnReadPort(h, buffer, sizeof buffer, &got) == ERROR_SUCCESS)
            answer.insert(answer.end(), buffer, buffer + got);
        return answer.size() >= 8;
    }));
    EXPECT_EQ(answer.size(), 8u);
    EXPECT_EQ(answer[0], 0xC0);

    // A new text while the port is open: the monitor applies it; the handshake letter comes back as ,p.
    ports_.setString(u"COM7:", u"38400,n,8,1");
    EXPECT_TRUE(eventually([&] { return printer_.lineBaud() == 38400u; }));
    EXPECT_TRUE(eventually([&] {
        pfnGetPortInfo(h, &info);
        return (info.dwStatus & PORT_STATUS_XON_XOFF) == 0;
    })) << "the bit goes with the letter";

    EXPECT_EQ(pfnResetPort(h), ERROR_SUCCESS) << "a break on the line";
    EXPECT_EQ(pfnClosePort(h), ERROR_SUCCESS);
}

TEST(SerialLineTimeouts, AreRefusedOnAClosedLineAndOnALineWhoseDeviceWentAway) {
    const platform::CommTimeouts first{30, 0, 100, 0, 0xFFFFFFFFu};
    const platform::CommTimeouts second{50, 0, 200, 0, 1000};
    platform::SerialLine closed;
    EXPECT_EQ(closed.setTimeouts(first), ERROR_INVALID_HANDLE);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    platform::SerialLine line;
    ASSERT_EQ(line.open(::ptsname(master)), ERROR_SUCCESS);
    EXPECT_EQ(line.setTimeouts(first), ERROR_SUCCESS);
    ::close(master); // the far end hangs up, as a dropped link does
    EXPECT_NE(line.setTimeouts(second), ERROR_SUCCESS);
    EXPECT_EQ(line.timeouts().ReadTotalTimeoutConstant, 100u) << "the former time-outs stay";
}

TEST_F(ComPortTest, APortAsleepIsTornDownWithoutWaitingForItsWake) {
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"COM7", &h), ERROR_SUCCESS);
    kbxtest::finishWithin(5000ms, "sleeping twice", [] {
        pfnPowerManagement(1);
        pfnPowerManagement(1);
    });
    kbxtest::finishWithin(5000ms, "the teardown of a sleeping port", [] { pfnTerminatePorts(); });
}

TEST_F(ComPortTest, APortWithoutItsDeviceIsOfflineAndWritesFail) {
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"COM9", &h), ERROR_SUCCESS) << "the session opens; the device is missing";
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, PORT_STATUS_OFFLINE);
    const BYTE data[4] = {1, 2, 3, 4};
    DWORD written = 0;
    EXPECT_EQ(pfnWritePort(h, data, 4, &written, 200), ERROR_DEVICE_NOT_CONNECTED);
    BYTE buffer[65535];
    DWORD got = 0;
    EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &got), ERROR_DEVICE_NOT_CONNECTED);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(ComPortTest, APortPolledWithoutItsDeviceLogsItsStateTwiceAndThenKeepsQuiet) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (ctest runs it in a process of its own)";
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"COM9", &h), ERROR_SUCCESS);
    log.taken();
    BYTE buffer[256];
    DWORD got = 0;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pfnReadPort(h, buffer, sizeof buffer, &got), ERROR_DEVICE_NOT_CONNECTED);
    const std::string lines = log.taken();
    EXPECT_EQ(occurrences(lines, "[COM9] Not connected."), 2u) << lines;
    EXPECT_EQ(occurrences(lines, "[COM9] hDevice is NULL."), 2u) << lines;
    EXPECT_EQ(occurrences(lines, "Suppress the same message until the state changes."), 2u) << lines;
}

TEST_F(ComPortTest, EachTextTheSettingsCouldNotTakeAsItWasIsLogged) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (ctest runs it in a process of its own)";
    ports_.setString(u"COM7:", u"9600,n,8,1  ");
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"COM7", &h), ERROR_SUCCESS);
    const std::string lines = log.taken();
    EXPECT_NE(lines.find("[COM7] [dcb:9600,n,8,1  ]"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[COM7] [dcb:9600,n,8,1 ]"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[COM7] SetCommState [dcb:9600,n,8,1,p]"), std::string::npos) << lines;
    EXPECT_EQ(printer_.lineBaud(), 9600u);
    EXPECT_EQ(pfnClosePort(h), ERROR_SUCCESS);
}

TEST_F(ComPortTest, SynchronisationStoresWhatThePrinterAnswersTo) {
    struct Row {
        const char16_t* list;
        unsigned printerBaud;
        std::set<unsigned> garbled;
        std::vector<std::uint8_t> flowReply;
        DWORD result;
        const char16_t* stored; // nullptr: nothing stored
    };
    const std::vector<std::uint8_t> hardware = {0x0E, 0xE1, 0xF0, 0x00};
    const std::vector<std::uint8_t> xonWithNoise = {0x33, 0x0E, 0x44, 0xE0, 0xF7, 0x55, 0x00, 0x66};
    const Row rows[] = {
        // The first rate brings no reply and is left after one attempt.
        {u"115200,9600", 9600, {}, {}, ERROR_SUCCESS, u"9600,n,8,1"},
        {u"4800,9600,p", 9600, {}, {}, ERROR_SUCCESS, u"9600,n,8,1"},
        {u"19200,x", 19200, {}, hardware, ERROR_SUCCESS, u"19200,n,8,1,p"},
        {u"19200,X", 19200, {}, xonWithNoise, ERROR_SUCCESS, u"19200,n,8,1,x"},
        // The printer does not tell its flow control: the settings are stored all the same, with 50.
        {u"19200,x", 19200, {}, {}, ERROR_NOT_SUPPORTED, u"19200,n,8,1"},
        // Replies that never end in 80: the fourth invalid one ends the run.
        {u"9600", 4800, {9600}, {}, ERROR_INVALID_DATA, nullptr},
        {u"9600;19200", 9600, {}, {}, ERROR_INVALID_PARAMETER, nullptr},
        {u"", 9600, {}, {}, ERROR_DEVICE_NOT_CONNECTED, nullptr},
        {u"38400", 9600, {}, {}, ERROR_DEVICE_NOT_CONNECTED, nullptr},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ports_.deleteValue(u"COM7:");
        printer_.setBaud(rows[i].printerBaud);
        printer_.setGarbledBauds(rows[i].garbled);
        printer_.setFlowReply(rows[i].flowReply);
        printer_.send({0x99, 0x98}); // left over from before: thrown away first
        std::this_thread::sleep_for(5ms);
        const DWORD r = SyncComConfig(u"COM7", printer_.slavePath(), rows[i].list);
        EXPECT_EQ(r, rows[i].result) << "row " << i;
        std::u16string text;
        const DWORD q = ports_.queryString(u"COM7:", text);
        if (rows[i].stored) {
            EXPECT_EQ(q, ERROR_SUCCESS) << "row " << i;
            EXPECT_EQ(text, std::u16string(rows[i].stored)) << "row " << i;
        } else {
            EXPECT_NE(q, ERROR_SUCCESS) << "row " << i << ": nothing stored";
        }
    }
}

TEST_F(ComPortTest, SyncConfigReopensThePortInSynchronisedMode) {
    ports_.setString(u"COM7:", u"19200,n,8,1");
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, u"COM7", &h), ERROR_SUCCESS);
    EXPECT_EQ(printer_.lineBaud(), 19200u);
    EXPECT_EQ(pfnSyncConfig(h, 0, nullptr), ERROR_SUCCESS) << "ending a mode that never began";
    printer_.setBaud(9600);
    EXPECT_EQ(pfnSyncConfig(h, 1, u"115200,9600"), ERROR_SUCCESS);
    std::u16string text;
    ASSERT_EQ(ports_.queryString(u"COM7:", text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"9600,n,8,1");
    EXPECT_EQ(printer_.lineBaud(), 9600u) << "opened again with the settings found";
    const BYTE data[3] = {0x1B, 0x40, 0x0A};
    DWORD written = 0;
    EXPECT_EQ(pfnWritePort(h, data, 3, &written, 1000), ERROR_SUCCESS);
    EXPECT_EQ(written, 3u);
}

} // namespace
