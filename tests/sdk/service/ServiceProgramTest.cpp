// The service program itself, started in a temporary root and driven through the wire records alone: open a
// network port on the printer emulator, status, direct I/O, lock, two clients, another user, the port
// closed after its last client, and SIGTERM.

#include "EmulatorSupport.h"
#include "ShellRun.h"
#include "TempRoot.h"
#include "WireClient.h"

#include "CommLib/Printer.h"
#include "platform/process/Process.h"
#include "platform/service/ServiceHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sdk;
using Bytes = std::vector<BYTE>;

// What the emulated printer reports while idle and online.
const Bytes kEmulatorIdle(kbxfixture::EmulatorDevice::kIdleStatus.begin(),
                          kbxfixture::EmulatorDevice::kIdleStatus.end());

// Gives the program's exit code, or 0xFFFF when it could not be started or was still running after
// ten seconds. Checks for 0 therefore fail on a hang too. The program's own output is thrown away.
DWORD run(const std::vector<std::string>& arguments) {
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / "KbxVqSrv";
    how.arguments = arguments;
    how.output = platform::StandardStream::null();
    how.error = platform::StandardStream::null();
    platform::Process p;
    if (platform::Process::start(how, p) != ERROR_SUCCESS || p.wait(10000) != WAIT_OBJECT_0)
        return 0xFFFF;
    return p.exitCode();
}

// The unit KbxVqSrv --unit prints for a program.
std::string unitPrinted(const fs::path& program) {
    return kbxtest::runShell((kbxtest::builtBinFolder() / "KbxVqSrv").string() + " --unit " +
                             program.string())
        .output;
}

// Base of the tests that run the real program. The service process has to be gone before the
// temporary root is removed, and two things see to that: TearDown ends a service left running, and
// service_ is declared after root_, so it is destroyed first.
class ServiceProgram : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSpoolerBackend(nullptr);
        // Other users reach the service's sockets below the root.
        ::chmod(root_.path().c_str(), 0755);
    }
    void TearDown() override {
        // A test that has already stopped the service with SIGTERM finds nothing to do here. This
        // is for a test that ended early or never stops it, and SIGKILL cannot be held up by a
        // service that is stuck.
        if (service_.valid() && service_.running()) {
            ::kill(service_.pid(), SIGKILL);
            // Waits for the process to be really gone, since it may still be using files below the
            // root, which is removed after this.
            service_.wait(5000);
        }
    }

    // Installs first, because the program refuses to run without its installation, then starts it
    // without arguments and waits for the root pipe's socket. The tests add their ports before
    // calling this. It returns void because the ASSERT macros need that.
    void start() {
        ASSERT_EQ(run({"-Service"}), 0u);
        platform::ProcessStart how;
        how.program = kbxtest::builtBinFolder() / "KbxVqSrv";
        how.output = platform::StandardStream::toFile(root_.path() / "service.out");
        how.error = platform::StandardStream::toFile(root_.path() / "service.err");
        ASSERT_EQ(platform::Process::start(how, service_), ERROR_SUCCESS);
        const fs::path socket = wire::socketFolder() / "dnl2s_sdk_root";
        const auto end = std::chrono::steady_clock::now() + 5s;
        // Three things end the wait: the socket appears, five seconds pass, or the service exits
        // early. The last one saves waiting out the full time for a service that failed at its
        // start.
        while (!fs::exists(socket) && std::chrono::steady_clock::now() < end && service_.running())
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(fs::exists(socket)) << "the root pipe came up";
    }

    std::u16string addPrinter(kbxtest::RunningEmulator& printer) {
        const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
        kbxtest::addTcpPort(name, printer.address(), 9100);
        return name;
    }

    kbxtest::TempRoot root_;
    platform::Process service_;
};

// The service started on one printer.
class ServiceOnPrinter : public ServiceProgram {
protected:
    // The order matters: the base prepares the root, the emulator must be listening, and the port
    // must be listed before the service starts.
    void SetUp() override {
        ServiceProgram::SetUp();
        ASSERT_TRUE(printer_.listening());
        port_ = addPrinter(printer_);
        start();
    }
    // May use root_ in its initializer because the base class's members are constructed before
    // those of this class.
    kbxtest::RunningEmulator printer_{root_.path()};
    std::u16string port_;
};

// Asks for the four-byte status word. 0xFFFFFFFF stands for a failed exchange as well as for an
// error reported in the reply's header.
DWORD statusWord(platform::PipeConnection& pipe) {
    const wire::Reply r = wire::exchange(pipe, wire::request(CTL_GET_SRV_STATUS, 4));
    return r.result == 0 && r.header.dwError == 0 ? wire::u32(r.data) : 0xFFFFFFFF;
}

// Polls the status word until the bits are as wanted or the time is up.
bool waitStatus(platform::PipeConnection& pipe, DWORD bits, bool set, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The test comes at the end of the loop, so the status is read at least once, however short
    // the limit.
    do {
        const DWORD s = statusWord(pipe);
        // A failed reading has to be sorted out first: 0xFFFFFFFF has every bit set and would
        // otherwise pass for a printer that is offline, locked and waiting all at once.
        if (s != 0xFFFFFFFF && ((s & bits) != 0) == set)
            return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

} // namespace

TEST_F(ServiceProgram, SwitchesWriteAndRemoveTheUnitBelowTheRoot) {
    const fs::path unit = root_.path() / "systemd/system/KbxVqSrv.service";
    EXPECT_NE(run({}), 0u) << "not installed: the program refuses to run";
    EXPECT_EQ(run({"/service"}), 0u) << "a switch in lower case with a slash";
    ASSERT_TRUE(fs::exists(unit));
    std::ifstream in(unit);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ExecStart=\"" + (kbxtest::builtBinFolder() / "KbxVqSrv").string() + "\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("KillSignal=SIGTERM"), std::string::npos);
    // Root, fenced in by systemd's sandboxing.
    EXPECT_EQ(text.find("User="), std::string::npos);
    for (const char* line :
         {"ProtectSystem=strict\n", "ProtectHome=yes\n", "PrivateTmp=yes\n", "NoNewPrivileges=yes\n",
          "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n",
          "CapabilityBoundingSet=CAP_DAC_OVERRIDE CAP_FOWNER\n", "RuntimeDirectory=kbxvq KbxVqSrv\n",
          "StateDirectory=kabrix\n", "DevicePolicy=closed\n", "DeviceAllow=char-ttyUSB rw\n",
          "DeviceAllow=char-usb_device rw\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // What the install lays out is this same text, for the program it names.
    EXPECT_EQ(unitPrinted(kbxtest::builtBinFolder() / "KbxVqSrv"), text);
    // A missing tool is noted and passed over instead of skipping the test, so that the removal
    // switches below are still checked.
    if (::access("/usr/bin/systemd-analyze", X_OK) != 0) {
        std::printf("skipped: systemd-analyze is not installed\n");
    } else {
        const kbxtest::ShellRun verify =
            kbxtest::runShell("/usr/bin/systemd-analyze verify " + unit.string());
        EXPECT_EQ(verify.status, 0) << verify.output;
        const kbxtest::ShellRun security =
            kbxtest::runShell("/usr/bin/systemd-analyze security --offline=true " + unit.string());
        const std::string::size_type at = security.output.find("Overall exposure level");
        ASSERT_NE(at, std::string::npos) << security.output;
        // The figure follows the first colon and space after the label. From "Overall exposure
        // level for KbxVqSrv.service: 2.4 OK" the text handed to atof begins at "2.4", and atof
        // stops at the space behind it.
        const std::string::size_type colon = security.output.find(": ", at);
        const double exposure = std::atof(security.output.c_str() + colon + 2);
        // atof gives 0.0 for text that is no number, which would slip through the upper bound
        // below. A lower figure means a tighter unit, on a scale that goes up to 10.
        EXPECT_GT(exposure, 0.0) << security.output;
        EXPECT_LE(exposure, 3.0) << security.output;
    }
    EXPECT_EQ(run({"-RegServer"}), 0u);
    EXPECT_FALSE(fs::exists(unit)) << "-RegServer removes an installed service";
    // Installed once more, because -RegServer has just removed the unit and the check after
    // -UnregServer would otherwise prove nothing.
    EXPECT_EQ(run({"-Service"}), 0u);
    EXPECT_EQ(run({"-UnregServer"}), 0u);
    EXPECT_FALSE(fs::exists(unit));
    EXPECT_NE(run({}), 0u) << "the AppID values went with it";
}

// One long run against a single service, in which each stage builds on the one before. dyn1 stays
// connected from the first open to the end and serves as the outside view of the port while other
// connections lock, write and unlock.
TEST_F(ServiceProgram, OpenStatusDirectIoLockTwoClientsAndStop) {
    kbxtest::RunningEmulator printer(root_.path());
    ASSERT_TRUE(printer.listening());
    const std::u16string port = addPrinter(printer);
    EXPECT_FALSE(IsRunService()) << "not started yet";
    start();
    EXPECT_TRUE(IsRunService()) << "its pid file is held";

    // Refused opens leave nothing behind.
    DWORD n = 0;
    EXPECT_EQ(wire::openPort(u"", n), ERROR_INVALID_NAME);
    EXPECT_EQ(wire::openPort(u"IP_nowhere", n), kErrSessionOpen);

    DWORD first = 0;
    ASSERT_EQ(wire::openPort(port, first), 0u);
    EXPECT_EQ(first, 2u) << "the first client's dynamic pipe";
    platform::PipeConnection dyn1;
    ASSERT_EQ(wire::connect(port, int(first), dyn1), 0u);
    {
        // The session's case-insensitive: a second client shares it.
        std::u16string upper = port;
        for (auto& c : upper)
            c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        DWORD second = 0;
        ASSERT_EQ(wire::openPort(upper, second), 0u);
        EXPECT_EQ(second, 3u);
        platform::PipeConnection dyn2;
        ASSERT_EQ(wire::connect(port, int(second), dyn2), 0u);
        EXPECT_NE(statusWord(dyn2), 0xFFFFFFFFu);
        // A failed open of a shared session (reply room below 4) destroys nothing of the others'.
        DWORD unused = 0;
        EXPECT_EQ(wire::openPort(port, unused, 3), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_NE(statusWord(dyn1), 0xFFFFFFFFu) << "the first client's pipe still answers";
        // The second client gives the port up here, which leaves dyn1 as the last one. The closing
        // of the port near the end of this test depends on that.
        wire::exchange(dyn2, wire::request(CTL_NOT_USED_SDK));
    }

    // Status: the automatic status block of the printer, with and without the command.
    ASSERT_TRUE(waitStatus(dyn1, SSDK_OFFLINE, false, 3s));
    {
        // The print pipe serves one client at a time, so this connection lives in a block of its
        // own and is gone before the next block connects.
        platform::PipeConnection print;
        ASSERT_EQ(wire::connect(port, kPrintPipe, print), 0u);
        const wire::Reply r = wire::exchange(print, wire::request(DNL_GET_ASB_WITH_CMD, 8));
        EXPECT_EQ(r.header.dwError, 0u);
        EXPECT_EQ(r.data, kEmulatorIdle);
    }
    {
        const wire::Reply r = wire::exchange(dyn1, wire::request(CTL_GET_CUR_ASB, 8));
        EXPECT_EQ(r.header.dwError, 0u);
        EXPECT_EQ(r.data, kEmulatorIdle);
        // A room of 3 is one byte short of the status word. The refusal carries no partial data,
        // and the connection goes on: the next request uses it too.
        const wire::Reply small = wire::exchange(dyn1, wire::request(CTL_GET_SRV_STATUS, 3));
        EXPECT_EQ(small.header.dwError, ERROR_INSUFFICIENT_BUFFER);
        EXPECT_TRUE(small.data.empty());
        const wire::Reply unknown = wire::exchange(dyn1, wire::request(9));
        EXPECT_EQ(unknown.header.dwError, ERROR_INVALID_PARAMETER);
    }

    // Direct I/O: the memory switches' framed response (0E, two bytes per switch, 00).
    {
        platform::PipeConnection print;
        ASSERT_EQ(wire::connect(port, kPrintPipe, print), 0u);
        // The room fits the answer exactly: one byte 0E, two bytes for each of 40 switches and a
        // closing 00 make 1 + 80 + 1 = 82.
        SdkIpcHeader h = wire::request(DNL_DIRECT_IO | kCtrlDirectIo, 82, 5000);
        // The selector holds the expected count, the filter and the kind. With the filter 0xFF the
        // answer is collected as a frame, and for the kind 0x0E a count of 40 means 2 * 40 + 2
        // bytes.
        h.qwParam = CmdRespSelector{40, 0xFF, 0x0E}.toParam();
        const Bytes read = {0x12, 0x6C, 0x00};
        const wire::Reply r = wire::exchange(print, h, read);
        EXPECT_EQ(r.header.dwError, 0u);
        EXPECT_EQ(r.header.dwWritten, 3u);
        ASSERT_EQ(r.data.size(), 82u);
        EXPECT_EQ(r.data.front(), 0x0E);
        EXPECT_EQ(r.data.back(), 0x00);
        EXPECT_NE(r.header.BufInfo.CreateId, 0u) << "the client's ring position comes back";
    }

    // Lock: the print pipe stays with its client; another user can neither take it over, clear nor cancel
    // it, nor reset the port; serial settings are for root alone.
    platform::PipeConnection locker;
    // Declared outside any block because the lock is tied to this connection, which has to stay
    // open until the unlock below.
    ASSERT_EQ(wire::connect(port, kPrintPipe, locker), 0u);
    const wire::Reply locked = wire::exchange(locker, wire::request(DNL_SET_LOCK, 4));
    ASSERT_EQ(locked.header.dwError, 0u);
    // Without a lock the print pipe takes a single request from each connection. This flag in the
    // reply tells the client that its connection is kept for more.
    EXPECT_TRUE(locked.header.dwCtrlCode & kCtrlKeepConnected);
    const DWORD lockId = wire::u32(locked.data);
    EXPECT_TRUE(statusWord(dyn1) & SSDK_LOCKED);
    // Changing to another uid needs root, so both the tool and the rights are checked before this
    // part is run.
    if (::access("/usr/bin/setpriv", X_OK) != 0 || ::geteuid() != 0) {
        std::printf("skipped: a client of another user needs root and setpriv (uid 65534)\n");
    } else {
        platform::ProcessStart how;
        how.program = "/usr/bin/setpriv";
        const std::string narrow(port.begin(), port.end());
        // The options up to --clear-groups are setpriv's own; then come the helper and its
        // arguments. Clearing the groups keeps root's supplementary groups from granting access.
        // The helper is given the correct lock id, so a refusal cannot be blamed on a wrong one.
        how.arguments = {
            "--reuid=65534",       "--regid=65534",
            "--clear-groups",      (kbxtest::builtBinFolder() / "sdk_service_test_helper").string(),
            "other-user",          narrow,
            std::to_string(lockId)};
        const fs::path out = root_.path() / "other.out";
        how.output = platform::StandardStream::toFile(out);
        platform::Process other;
        ASSERT_EQ(platform::Process::start(how, other), ERROR_SUCCESS);
        ASSERT_EQ(other.wait(20000), WAIT_OBJECT_0);
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        // The whole line is compared, so each refusal must carry exactly this code and not merely
        // differ from 0. Opening the port succeeds: sharing it is allowed to other users.
        EXPECT_EQ(line, "open=0 lock=212 unlock=212 cancel=212 reset=5 serial=5");
        EXPECT_TRUE(statusWord(dyn1) & SSDK_LOCKED) << "the lock is still the first user's";
        EXPECT_FALSE(statusWord(dyn1) & SSDK_CANCEL_REQ) << "no cancel window was opened";
    }
    // Writing under the lock, then unlocking.
    {
        SdkIpcHeader h = wire::request(DNL_DIRECT_IO | kCtrlDirectIo, 0, 3000);
        // A write under the lock has to name the lock's id in its header; the reply room of 0 says
        // that no answer from the printer is wanted.
        h.dwLockId = lockId;
        const Bytes label = {'L', 'A', 'B', 'E', 'L'};
        const wire::Reply r = wire::exchange(locker, h, label);
        EXPECT_EQ(r.header.dwError, 0u);
        EXPECT_EQ(r.header.dwWritten, label.size());
        SdkIpcHeader u = wire::request(DNL_CLR_LOCK);
        u.dwLockId = lockId + 1;
        // The wrong id must leave the lock as it was, or the unlock with the right id that follows
        // would not succeed.
        EXPECT_EQ(wire::exchange(locker, u).header.dwError, kErrLockedOther) << "another lock id";
        u.dwLockId = lockId;
        const wire::Reply unlocked = wire::exchange(locker, u);
        EXPECT_EQ(unlocked.header.dwError, 0u);
        EXPECT_FALSE(unlocked.header.dwCtrlCode & kCtrlKeepConnected) << "the print pipe is free again";
        platform::PipeConnection again;
        ASSERT_EQ(wire::connect(port, kPrintPipe, again), 0u);
        // The header still carries the old, once valid id. With no lock left the error is that
        // nothing is locked, not that somebody else holds it.
        EXPECT_EQ(wire::exchange(again, u).header.dwError, kErrNotLocked) << "a second unlock";
        const auto end = std::chrono::steady_clock::now() + 3s;
        Bytes got;
        while (std::chrono::steady_clock::now() < end) {
            got = printer->received();
            // Searched for instead of compared, since the emulator also receives the service's own
            // commands. The loop is there because the data may reach the emulator's record later
            // than the reply reaches the client.
            if (std::search(got.begin(), got.end(), label.begin(), label.end()) != got.end())
                break;
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_NE(std::search(got.begin(), got.end(), label.begin(), label.end()), got.end())
            << "the printer got the data";
    }

    // The last client gives the port up: it closes a second later and opens again with the next request.
    wire::exchange(dyn1, wire::request(CTL_NOT_USED_SDK));
    // The closing delay of one second plus 300 ms to spare.
    std::this_thread::sleep_for(1300ms);
    // This request does two things: its reply still shows the closed port, and it makes the
    // service open the port again, which the wait below then sees.
    const wire::Reply after = wire::exchange(dyn1, wire::request(CTL_GET_SRV_STATUS, 4));
    EXPECT_TRUE(wire::u32(after.data) & SSDK_OFFLINE) << "closed for lack of clients";
    EXPECT_TRUE(waitStatus(dyn1, SSDK_OFFLINE, false, 3s)) << "the request opened it again";

    // SIGTERM ends the service cleanly, with its clients still connected.
    ASSERT_EQ(::kill(service_.pid(), SIGTERM), 0);
    ASSERT_EQ(service_.wait(5000), WAIT_OBJECT_0) << "stopped within the time";
    EXPECT_EQ(service_.exitCode(), 0u);
    EXPECT_FALSE(fs::exists(wire::socketFolder() / "dnl2s_sdk_root"));
    EXPECT_FALSE(IsRunService());
}

namespace {

// GS I 'A', the firmware version: the emulator answers 02 "1.00" 00.
const Bytes kVersionQuery = {0x1D, 0x49, 0x41};
// Six bytes in all: the kind 02, four characters and the closing 00. The expected length in a
// selector counts the characters alone, so 4 is the value that fits.
const Bytes kVersionReply = {0x02, '1', '.', '0', '0', 0x00};

// On the print pipe, which takes one request of a client that holds no lock.
wire::Reply directIo(const std::u16string& port, const Bytes& data, CmdRespSelector selector,
                     DWORD respBufSize, DWORD timeoutMs) {
    platform::PipeConnection print;
    // A failed connect is handed back in result, where the callers can tell it from an error the
    // service reports in the header.
    if (const DWORD e = wire::connect(port, kPrintPipe, print); e != 0) {
        wire::Reply r;
        r.result = e;
        return r;
    }
    SdkIpcHeader h = wire::request(DNL_DIRECT_IO | kCtrlDirectIo, respBufSize, timeoutMs);
    h.qwParam = selector.toParam();
    return wire::exchange(print, h, data);
}

// A client's hold on a port. The dynamic pipe has to stay connected for as long as the test uses
// the port, because the service closes a port that has lost its last client.
struct OpenSession {
    std::u16string port;
    platform::PipeConnection dyn;
};

// Fills the caller's object, as a function with ASSERT macros cannot return one. The reply to the
// open can come before the printer is online, so the wait for the offline bit to clear spares the
// tests that race.
void openSession(const std::u16string& port, OpenSession& s) {
    s.port = port;
    DWORD n = 0;
    ASSERT_EQ(wire::openPort(port, n), 0u);
    ASSERT_EQ(wire::connect(port, int(n), s.dyn), 0u);
    ASSERT_TRUE(waitStatus(s.dyn, SSDK_OFFLINE, false, 3s));
}

} // namespace

TEST_F(ServiceOnPrinter, ResponsesEndAsSoonAsTheyAreCompleteFramedOrFree) {
    OpenSession s;
    openSession(port_, s);
    struct Case {
        const char* what;
        CmdRespSelector selector;
        DWORD timeoutMs;
        DWORD error;
        Bytes reply;
    };
    // Traced on the six-byte reply: a count of 5 wants seven bytes, but the 00 already stands
    // sixth; a count of 3 wants the 00 as the fifth byte, where a '0' character stands. A count of
    // 0 drops the length check, and a selector of all zeros takes what comes first.
    const Case cases[] = {
        {"framed, the expected length", {4, 0xFF, 0x02}, 3000, 0, kVersionReply},
        {"framed without a length check", {0, 0xFF, 0x02}, 3000, 0, kVersionReply},
        {"framed, the 00 comes before the expected length", {5, 0xFF, 0x02}, 500, ERROR_INVALID_DATA, {}},
        {"framed, longer than the expected length", {3, 0xFF, 0x02}, 500, ERROR_INVALID_DATA, {}},
        {"free: the first chunk", {0, 0x00, 0x00}, 3000, 0, kVersionReply},
    };
    for (const Case& c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        const wire::Reply r = directIo(s.port, kVersionQuery, c.selector, 64, c.timeoutMs);
        const auto spent = std::chrono::steady_clock::now() - t0;
        EXPECT_EQ(r.result, 0u) << c.what;
        EXPECT_EQ(r.header.dwError, c.error) << c.what;
        EXPECT_EQ(r.data, c.reply) << c.what;
        // The time is checked for successful rows alone, as a row that fails may use up its whole
        // timeout. Ending before 3000 ms shows that the reply itself ended the wait.
        if (c.error == 0) {
            EXPECT_LT(spent, std::chrono::milliseconds(c.timeoutMs))
                << c.what << ": a complete reply ends it";
        }
    }
    // Free mode with nothing to come: what was collected (nothing) when the time is up, no failure.
    const wire::Reply none = directIo(s.port, {0x1B, 0x40}, {0, 0x00, 0x00}, 64, 300);
    EXPECT_EQ(none.header.dwError, 0u);
    EXPECT_TRUE(none.data.empty());
}

TEST_F(ServiceOnPrinter, StoppedPrinterReadsOfflineWithinTwoSecondsAndNotOnlineAgain) {
    OpenSession s;
    openSession(port_, s);
    {
        const wire::Reply r = wire::exchange(s.dyn, wire::request(CTL_GET_CUR_ASB, 8));
        ASSERT_EQ(r.header.dwError, 0u);
        ASSERT_EQ(r.data, kEmulatorIdle);
    }
    printer_.stop();
    const auto stopped = std::chrono::steady_clock::now();
    // The limit is longer than the two seconds allowed, so a slow detection fails on the measured
    // time below and not as a status that never came.
    ASSERT_TRUE(waitStatus(s.dyn, SSDK_OFFLINE, true, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s) << "offline within two seconds";
    // The status block and the status word stay offline over the monitor's next cycles.
    const auto end = std::chrono::steady_clock::now() + 2500ms;
    // Sampling every 50 ms for 2.5 seconds catches a short return to online that a single check at
    // the end would miss. The status block must be refused, not answered with the last idle one.
    while (std::chrono::steady_clock::now() < end) {
        const wire::Reply r = wire::exchange(s.dyn, wire::request(CTL_GET_CUR_ASB, 8));
        ASSERT_EQ(r.header.dwError, ERROR_DEVICE_NOT_CONNECTED);
        ASSERT_TRUE(statusWord(s.dyn) & SSDK_OFFLINE);
        std::this_thread::sleep_for(50ms);
    }
}

TEST_F(ServiceProgram, SilentPrinterOnOnePortDelaysNoClientOfAnother) {
    kbxtest::RunningEmulator silent(root_.path() / "a");
    kbxtest::RunningEmulator other(root_.path() / "b");
    ASSERT_TRUE(silent.listening() && other.listening());
    const std::u16string silentPort = addPrinter(silent);
    const std::u16string otherPort = addPrinter(other);
    start();
    OpenSession a, b;
    openSession(silentPort, a);
    openSession(otherPort, b);
    // Silenced after both sessions are open, because openSession waits for a printer that is
    // online.
    silent->setSilent(true);
    // Written by the waiting thread and read by the test's own, hence atomic.
    std::atomic<bool> silentDone{false};
    std::thread waiting([&] {
        directIo(a.port, kVersionQuery, {4, 0xFF, 0x02}, 64, 4000);
        silentDone = true;
    });
    // The silent port's request is waiting for its answer.
    EXPECT_TRUE(waitStatus(a.dyn, SSDK_WAIT_RESP, true, 3s));
    // Up to the join the checks are EXPECT and not ASSERT: returning early would destroy a thread
    // that is still joinable, which terminates the program.
    for (int i = 0; i < 3; ++i) {
        const wire::Reply r = directIo(b.port, kVersionQuery, {4, 0xFF, 0x02}, 64, 3000);
        EXPECT_EQ(r.header.dwError, 0u);
        EXPECT_EQ(r.data, kVersionReply);
        const wire::Reply st = wire::exchange(b.dyn, wire::request(CTL_GET_CUR_ASB, 8));
        EXPECT_EQ(st.header.dwError, 0u);
        EXPECT_EQ(st.data, kEmulatorIdle);
    }
    // Has to be read before the join, after which it is true in any case. It holds if the three
    // rounds fit into the 4000 ms that the silent port's request may wait.
    EXPECT_FALSE(silentDone) << "the other port's clients were served while the silent one still waited";
    waiting.join();
}
