// Port sessions of the service's root in this process, with a scripted printer behind the device interface:
// the framed, filtered and free collection of direct I/O, the reply room, the cancel window, a session
// without automatic status, locks.

#include "sdk/service/Root.h"

#include "sdk/client/KbxVqSdk.h"

#include "DebugLog.h"
#include "OtherUser.h"
#include "TempRoot.h"
#include "WireClient.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace sdk;
using namespace std::chrono_literals;
using Bytes = std::vector<BYTE>;

// A printer that answers the commands of a script with their bytes (and the automatic status command with its
// block), and keeps everything written to it.
class ScriptedPrinter : public CCommon {
public:
    ScriptedPrinter(std::u16string name, DWORD mode) : CCommon(std::move(name), mode) {}
    ~ScriptedPrinter() override { StopThreads(); }

    static std::mutex lock;
    static std::map<Bytes, Bytes> answers;
    static Bytes written;
    static std::vector<DWORD> syncFlags;

    BOOL Close() override { return TRUE; }
    BOOL Write() override {
        std::lock_guard object(csObject);
        const Bytes data(pWriteData, pWriteData + dwWriteSize);
        dwWritten = dwWriteSize;
        std::lock_guard l(lock);
        written.insert(written.end(), data.begin(), data.end());
        if (auto a = answers.find(data); a != answers.end())
            input_.insert(input_.end(), a->second.begin(), a->second.end());
        else if (data.size() >= 3 && data[0] == 0x1D && data[1] == 0x61)
            input_.insert(input_.end(),
                          {0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0}); // automatic status on
        return TRUE;
    }
    BOOL Init() override { return TRUE; }
    BOOL Disconnect() override { return TRUE; }
    BOOL Open() override {
        SetStatusBits(PORT_STATUS_OFFLINE, false);
        return TRUE;
    }
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override {
        std::lock_guard l(lock);
        const DWORD n = std::min<DWORD>(size, DWORD(input_.size()));
        std::copy_n(input_.begin(), n, buffer);
        input_.erase(input_.begin(), input_.begin() + n);
        *read = n;
        return TRUE;
    }
    BOOL Reset() override { return TRUE; }
    BOOL Cancel() override { return TRUE; }
    DWORD SyncConfig(DWORD flag, const char16_t*) override {
        std::lock_guard l(lock);
        syncFlags.push_back(flag);
        return ERROR_NOT_SUPPORTED;
    }
    BOOL IsKeepOpen() override { return FALSE; }
    BOOL IsCloseWhenLocked() override { return FALSE; }
    DWORD GetCloseDelay() override { return 0; }
    BOOL PwrMng(BOOL) override { return TRUE; }

private:
    Bytes input_;
};
std::mutex ScriptedPrinter::lock;
std::map<Bytes, Bytes> ScriptedPrinter::answers;
Bytes ScriptedPrinter::written;
std::vector<DWORD> ScriptedPrinter::syncFlags;

constexpr const char16_t* kPort = u"USB001";

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSpoolerBackend(nullptr);
        platform::PortInfo p;
        p.portName = u"USB001:";
        p.monitorName = platform::kLocalPortMonitor;
        ASSERT_EQ(platform::spoolerBackend().setPort(p), ERROR_SUCCESS);
        SetPortClassFactory(PortKind::Usb, [](const std::u16string& name, DWORD mode) {
            return std::make_unique<ScriptedPrinter>(name, mode);
        });
        SessionTimings t;
        t.cancelWindow = 400;
        t.settle = 10;
        SetSessionTimings(t);
        ASSERT_EQ(InitServerSdkLib(), ERROR_SUCCESS);
    }
    void TearDown() override {
        TermServerSdkLib();
        SetPortClassFactory(PortKind::Usb, nullptr);
        SetSessionTimings(SessionTimings{});
        std::lock_guard l(ScriptedPrinter::lock);
        ScriptedPrinter::answers.clear();
        ScriptedPrinter::written.clear();
        ScriptedPrinter::syncFlags.clear();
    }
    void open(platform::PipeConnection& dyn, DWORD options = 0) {
        DWORD n = 0;
        ASSERT_EQ(wire::openPort(kPort, n, 4, options), 0u);
        ASSERT_EQ(wire::connect(kPort, int(n), dyn), 0u);
    }
    static void answer(const Bytes& command, const Bytes& reply) {
        std::lock_guard l(ScriptedPrinter::lock);
        ScriptedPrinter::answers[command] = reply;
    }
    static Bytes written() {
        std::lock_guard l(ScriptedPrinter::lock);
        return ScriptedPrinter::written;
    }
    kbxtest::TempRoot root_;
};

DWORD connectRoot(platform::PipeConnection& c) {
    return wire::connect(std::u16string(kRootPipePort), kRootPipe, c);
}

// Connections to the root pipe that never send a request, every other one with half a header.
int holdIdleConnections(std::vector<platform::PipeConnection>& held, std::size_t count) {
    const Bytes half(10, 0x55);
    for (std::size_t i = 0; i < count; ++i) {
        platform::PipeConnection c;
        if (connectRoot(c) != 0)
            return 1;
        if (i % 2 == 1)
            c.write(half, 1000); // fails on a connection already dropped over the cap
        held.push_back(std::move(c));
    }
    return 0;
}

// Whether the service has closed the connection (reads end) within the time.
bool droppedWithin(platform::PipeConnection& c, DWORD ms) {
    std::uint8_t byte = 0;
    std::size_t got = 0;
    return c.read(std::span<std::uint8_t>(&byte, 1), got, ms) == ERROR_BROKEN_PIPE;
}

wire::Reply directIo(const Bytes& data, CmdRespSelector sel, DWORD respBufSize, DWORD timeoutMs = 600,
                     SepBufInfo position = {}, DWORD flags = 0) {
    platform::PipeConnection print;
    wire::Reply failed;
    if ((failed.result = wire::connect(kPort, kPrintPipe, print)) != 0)
        return failed;
    SdkIpcHeader h = wire::request(DNL_DIRECT_IO | kCtrlDirectIo | flags, respBufSize, timeoutMs);
    h.qwParam = sel.toParam();
    h.BufInfo = position;
    return wire::exchange(print, h, data);
}

} // namespace

TEST_F(Session, CollectionFramedFilteredAndFree) {
    platform::PipeConnection dyn;
    open(dyn);
    struct Row {
        Bytes answer;
        CmdRespSelector sel;
        DWORD respBufSize;
        DWORD error;
        Bytes reply;
        const char* why;
    };
    const Row rows[] = {
        {{0x02, 0x41, 0x42, 0x43, 0x00},
         {3, 0xFF, 0x02},
         16,
         0,
         {0x02, 0x41, 0x42, 0x43, 0x00},
         "framed, n + 2"},
        {{0x02, 0x41, 0x42, 0x00}, {3, 0xFF, 0x02}, 16, ERROR_INVALID_DATA, {}, "framed, one byte short"},
        {{0x02, 0x41, 0x42, 0x43, 0x44, 0x00},
         {3, 0xFF, 0x02},
         16,
         ERROR_INVALID_DATA,
         {},
         "framed, one too many"},
        {{0x10, 0x32, 0x41, 0x00},
         {1, 0xFF, 0x12},
         16,
         0,
         {0x10, 0x32, 0x41, 0x00},
         "0x10 kind, 0x32 inside"},
        {{0x0E, 0xE1, 0xE2, 0x00}, {1, 0xFF, 0x0E}, 16, 0, {0x0E, 0xE1, 0xE2, 0x00}, "0x0E kind, 2n + 2"},
        {{0x41, 0x42}, {2, 0xF0, 0x40}, 16, 0, {0x41, 0x42}, "filtered"},
        {{0x41, 0x99}, {2, 0xF0, 0x40}, 16, ERROR_INVALID_DATA, {}, "a byte outside the filter"},
        {{'a', 'b', 'c'}, {0, 0, 0}, 16, 0, {'a', 'b', 'c'}, "free: the first chunk"},
        {{0x02, 0x41, 0x42, 0x43, 0x44, 0x00},
         {4, 0xFF, 0x02},
         4,
         ERROR_INSUFFICIENT_BUFFER,
         {},
         "room 4, 6 needed"},
        {{}, {1, 0xFF, 0x22}, 16, ERROR_INVALID_DATA, {}, "a kind outside 0x00 and 0x10"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Bytes command = {0x1B, 0x76, BYTE(i)};
        answer(command, rows[i].answer);
        const wire::Reply r = directIo(command, rows[i].sel, rows[i].respBufSize);
        ASSERT_EQ(r.result, 0u) << "row " << i;
        EXPECT_EQ(r.header.dwError, rows[i].error) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(r.data, rows[i].reply) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(r.header.dwWritten, 3u) << "row " << i << ": the data went out in any case";
    }
    const wire::Reply small = directIo({0x1B, 0x76, 7}, {4, 0xFF, 0x02}, 4);
    EXPECT_EQ(small.header.cbReturned, 6u) << "the size that would have been needed";
}

TEST_F(Session, BytesBehindAFramedResponseAreTheNextRead) {
    platform::PipeConnection dyn;
    open(dyn);
    answer({0x1B, 0x01}, {0x10, 0x32, 0x41, 0x00, 0x55, 0x56});
    const wire::Reply r = directIo({0x1B, 0x01}, {1, 0xFF, 0x12}, 16);
    ASSERT_EQ(r.header.dwError, 0u);
    EXPECT_EQ(r.data, (Bytes{0x10, 0x32, 0x41, 0x00}));
    // Status blocks the printer sent meanwhile are left out.
    const wire::Reply next = directIo({}, {0, 0, 0}, 16, 600, r.header.BufInfo, kCtrlRemoveAsb);
    EXPECT_EQ(next.header.dwError, 0u);
    EXPECT_EQ(next.data, (Bytes{0x55, 0x56}));
}

TEST_F(Session, DirectIoWithinTheCancelWindowIsRefusedUnwritten) {
    platform::PipeConnection dyn;
    open(dyn);
    const wire::Reply cancel = wire::exchange(dyn, wire::request(CTL_DEV_IO_CANCEL_EX));
    EXPECT_EQ(cancel.header.dwError, 0u);
    const std::size_t before = written().size();
    const wire::Reply refused = directIo({'X'}, {}, 0);
    EXPECT_EQ(refused.header.dwError, ERROR_CANCELLED);
    EXPECT_EQ(written().size(), before) << "nothing was written";
    std::this_thread::sleep_for(450ms);
    const wire::Reply later = directIo({'Y'}, {}, 0);
    EXPECT_EQ(later.header.dwError, 0u) << "after the window";
    EXPECT_EQ(later.header.dwWritten, 1u);
}

TEST_F(Session, ThePrintersSilenceOnTheSecondStatusCommandGives1170) {
    platform::PipeConnection dyn;
    open(dyn);
    const wire::Reply r =
        wire::exchange(dyn, wire::request(DNL_GET_ASB_WITH_CMD | kCtrlExternalRing, 8, 300));
    EXPECT_EQ(r.header.dwError, kErrNoSecondAsb);
    EXPECT_EQ(r.header.cbReturned, 0u);
    const Bytes sent = written();
    const Bytes second = {0x12, 0x53, 0x01};
    EXPECT_NE(std::search(sent.begin(), sent.end(), second.begin(), second.end()), sent.end())
        << "the second type's command went out";
}

TEST_F(Session, EachReadOfThePortLogsItsCountAndAnIdlePortsLineIsKeptQuiet) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP() << "the log took its folder before this test (ctest runs it in a process of its own)";
    platform::PipeConnection dyn;
    open(dyn);
    const wire::Reply asb = wire::exchange(dyn, wire::request(CTL_GET_CUR_ASB, 8));
    ASSERT_EQ(asb.header.dwError, 0u);
    const std::string status = "[USB001] pfnReadPort(8byte)";
    const std::string idle = "[USB001] pfnReadPort(0byte)";
    const std::string note = "pfnReadPort(0byte) (The same message is recorded.";
    std::string lines;
    for (int i = 0; i < 300 && lines.find(note) == std::string::npos; ++i) {
        wire::exchange(dyn, wire::request(CTL_GET_RAW_DATA, 64)); // waits for a read pass
        lines += log.taken();
    }
    EXPECT_NE(lines.find(status), std::string::npos) << lines;
    EXPECT_NE(lines.find(note), std::string::npos) << lines;
    const std::string after = lines.substr(lines.find(note));
    EXPECT_EQ(after.find(idle, 1), std::string::npos) << "a third idle read is not written:\n" << lines;
}

// A client that asks for the serial settings twice counts once; its giving up the port ends them once, and
// the port, which it was the last to use, closes a little later though the client stays connected.
TEST_F(Session, ASerialSettingsUserCountsOnceAndTheLastClientsLeavingClosesThePort) {
    SessionTimings t = GetSessionTimings();
    t.lastClientClose = 100;
    SetSessionTimings(t);
    platform::PipeConnection dyn;
    open(dyn);
    EXPECT_EQ(wire::exchange(dyn, wire::request(DNL_DEV_IO_SYNC_COM_REQ)).header.dwError, 0u);
    EXPECT_EQ(wire::exchange(dyn, wire::request(DNL_DEV_IO_SYNC_COM_REQ)).header.dwError, 0u);
    EXPECT_EQ(wire::exchange(dyn, wire::request(CTL_NOT_USED_SDK)).header.dwError, 0u);
    CSSdk* session = GetRoot()->FindSession(kPort);
    ASSERT_NE(session, nullptr);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (session->PortOpen() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(session->PortOpen()) << "closed for lack of clients";
    EXPECT_TRUE(session->Status() & SSDK_OFFLINE);
    dyn.close();
    TermServerSdkLib(); // every thread of the session has ended
    std::lock_guard l(ScriptedPrinter::lock);
    EXPECT_EQ(ScriptedPrinter::syncFlags, std::vector<DWORD>{0}) << "the serial settings were ended once";
}

TEST_F(Session, WithoutAutomaticStatusAndLockRules) {
    platform::PipeConnection dyn;
    open(dyn, OPEN_OPT_NO_ASB);
    const wire::Reply asb = wire::exchange(dyn, wire::request(DNL_GET_ASB_WITH_CMD, 8));
    EXPECT_EQ(asb.header.dwError, 0u);
    EXPECT_EQ(asb.header.cbReturned, 0u) << "no automatic status for this session";

    EXPECT_EQ(wire::exchange(dyn, wire::request(DNL_CLR_LOCK)).header.dwError, kErrNotLocked);
    EXPECT_EQ(wire::exchange(dyn, wire::request(DNL_SET_LOCK, 3)).header.dwError, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetRoot()->FindSession(kPort)->Status() & SSDK_LOCKED, 0u) << "a refused lock changes nothing";
    const wire::Reply lock = wire::exchange(dyn, wire::request(DNL_SET_LOCK, 4));
    ASSERT_EQ(lock.header.dwError, 0u);
    SdkIpcHeader c = wire::request(CTL_DEV_IO_CANCEL_EX);
    c.dwLockId = wire::u32(lock.data) + 1;
    EXPECT_EQ(wire::exchange(dyn, c).header.dwError, kErrLockedOther) << "another lock id, the same user";
    EXPECT_TRUE(GetRoot()->FindSession(kPort)->Status() & SSDK_CANCEL_REQ) << "the cancel is noted";
    const wire::Reply st = wire::exchange(dyn, wire::request(CTL_GET_SRV_STATUS, 8));
    EXPECT_EQ(st.header.cbReturned, 4u) << "a status word of 4 bytes in a room of 8";
}

// The port status the spooler holds, once it is the one wanted or the time is up.
platform::PortStatus spoolerStatusWithin(DWORD wanted, std::chrono::milliseconds limit) {
    platform::PortStatus st;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (platform::getPortStatus(u"USB001:", st) == ERROR_SUCCESS && st.dwStatus != wanted &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return st;
}

TEST_F(Session, ThePrintersStateReachesTheSpoolerAndLeavesItWithThePort) {
    platform::PrinterInfo printer;
    printer.printerName = u"VQ";
    printer.portName = u"USB001:";
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
    const Bytes doorOpen = {0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
    const Bytes paperOut = {0xC0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
    answer({0x10, 0x01}, doorOpen);
    answer({0x10, 0x02}, paperOut);
    const struct {
        Bytes command;
        DWORD portStatus, severity, printerBit;
    } rows[] = {
        {{0x10, 0x01},
         platform::PORT_STATUS_DOOR_OPEN,
         platform::PORT_STATUS_TYPE_WARNING,
         platform::PRINTER_STATUS_DOOR_OPEN},
        {{0x10, 0x02},
         platform::PORT_STATUS_PAPER_OUT,
         platform::PORT_STATUS_TYPE_WARNING,
         platform::PRINTER_STATUS_PAPER_OUT},
    };
    {
        platform::PipeConnection dyn;
        open(dyn);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            directIo(rows[i].command, {}, 64, 300);
            const platform::PortStatus st = spoolerStatusWithin(rows[i].portStatus, 3s);
            EXPECT_EQ(st.dwStatus, rows[i].portStatus) << "row " << i;
            EXPECT_EQ(st.dwSeverity, rows[i].severity) << "row " << i;
            platform::PrinterInfo read;
            ASSERT_EQ(platform::spoolerBackend().findPrinter(u"VQ", read), ERROR_SUCCESS);
            EXPECT_EQ(read.status, rows[i].printerBit) << "row " << i;
        }
        // The last client gives the port up: it closes and its state leaves the spooler.
        wire::exchange(dyn, wire::request(CTL_NOT_USED_SDK));
        const auto end = std::chrono::steady_clock::now() + 5s;
        platform::PortStatus st;
        while (platform::getPortStatus(u"USB001:", st) == ERROR_SUCCESS && !(st == platform::PortStatus{}) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(st, platform::PortStatus{});
    }
    platform::PrinterInfo read;
    ASSERT_EQ(platform::spoolerBackend().findPrinter(u"VQ", read), ERROR_SUCCESS);
    EXPECT_EQ(read.status, 0u);
}

TEST_F(Session, ThePrintersStateLeavesTheSpoolerWhenTheLastClientIsGone) {
    answer({0x10, 0x01}, {0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
    {
        platform::PipeConnection dyn;
        open(dyn);
        directIo({0x10, 0x01}, {}, 64, 300);
        ASSERT_EQ(spoolerStatusWithin(platform::PORT_STATUS_DOOR_OPEN, 3s).dwStatus,
                  platform::PORT_STATUS_DOOR_OPEN);
    } // dropped without giving the port up
    EXPECT_EQ(spoolerStatusWithin(0, 3s), platform::PortStatus{});
}

TEST_F(Session, TwoOpensShareASessionAndTheNumbersRunOn) {
    platform::PipeConnection a, b;
    open(a);
    open(b);
    EXPECT_EQ(GetRoot()->SessionCount(), 1u);
    DWORD n = 0;
    EXPECT_EQ(wire::openPort(u"usb001", n), 0u);
    EXPECT_EQ(n, 4u) << "2 and 3 are taken";
    EXPECT_EQ(wire::openPort(u"USB002", n), kErrSessionOpen) << "a port the spooler does not list";
    EXPECT_EQ(GetRoot()->SessionCount(), 1u) << "and no session of it stays";
    // The root pipe serves only the open; any other request comes back as it went, without data.
    platform::PipeConnection root;
    ASSERT_EQ(connectRoot(root), 0u);
    const wire::Reply other = wire::exchange(root, wire::request(CTL_GET_SRV_STATUS, 64));
    ASSERT_EQ(other.result, 0u);
    EXPECT_EQ(other.header.dwError, 0u);
    EXPECT_TRUE(other.data.empty());
    EXPECT_EQ(GetRoot()->SessionCount(), 1u);
}

TEST_F(Session, TheRootPipeServesConnectionsAtOnceAndCapsEachUser) {
    // Idle and half-sent requests of this user, one below its cap: an open still goes through at once.
    std::vector<platform::PipeConnection> idle;
    ASSERT_EQ(holdIdleConnections(idle, CRoot::kMaxConnectionsPerUid - 1), 0);
    const auto start = std::chrono::steady_clock::now();
    DWORD n = 0;
    ASSERT_EQ(wire::openPort(kPort, n), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CRoot::kHeaderTimeout))
        << "served beside the idle connections, not after them";

    // At the cap, the next connection is dropped unanswered: its connect finds the pipe busy for as long as
    // it tries, which is before the idle connections' header deadline lets any of them go.
    ASSERT_EQ(holdIdleConnections(idle, 1), 0);
    platform::PipeConnection over;
    EXPECT_EQ(wire::connect(std::u16string(kRootPipePort), kRootPipe, over, CRoot::kHeaderTimeout / 4),
              ERROR_SEM_TIMEOUT)
        << "one connection over the cap";
    EXPECT_FALSE(droppedWithin(idle.front(), 0))
        << "the connection over the cap went only with the idle ones";

    // A request's header has a short deadline: the idle ones go, and their user is served again.
    EXPECT_TRUE(droppedWithin(idle.front(), CRoot::kHeaderTimeout + 2000));
    EXPECT_TRUE(droppedWithin(idle.back(), 1000));
    idle.clear();
    EXPECT_EQ(wire::openPort(kPort, n), 0u);
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (GetRoot()->ServingCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(GetRoot()->ServingCount(), 0u) << "no connection is left being served";
}

namespace {

KBXTEST_OTHER_USER_TASK(holdIdleRootConnections) {
    static std::vector<platform::PipeConnection> held; // until the run ends
    return holdIdleConnections(held, CRoot::kMaxConnectionsPerUid + 4) == 0 ? 0 : 1;
}

} // namespace

TEST_F(Session, AnotherUsersIdleConnectionsNeverHoldTheRootPipe) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
    // More than the cap: the rest are dropped, the held ones never answered.
    kbxtest::OtherUserHold other("holdIdleRootConnections");
    ASSERT_EQ(other.result(), 0) << "the other user reached the root pipe";
    const auto start = std::chrono::steady_clock::now();
    DWORD n = 0;
    EXPECT_EQ(wire::openPort(kPort, n), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CRoot::kHeaderTimeout))
        << "root is served while the other user's connections wait";
}

namespace {

// A raw connect to a pipe's socket, as any program may make one: 0 when it is queued for the server, else
// the error (EAGAIN: the server's queue is full).
int rawConnect(const std::u16string& pipeName, platform::UniqueFd& out) {
    std::string file;
    platform::pipeSocketName(pipeName, file);
    const std::string path = (wire::socketFolder() / file).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return ENAMETOOLONG;
    std::copy(path.begin(), path.end(), address.sun_path);
    out.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!out || ::connect(out.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    return 0;
}

constexpr int kQueuedByOneUser = 64;

// Connections queued on the port's print pipe (which its locker holds), kept until the run ends.
KBXTEST_OTHER_USER_TASK(queueOnThePrintPipe) {
    static std::vector<platform::UniqueFd> held;
    for (int i = 0; i < kQueuedByOneUser; ++i) {
        platform::UniqueFd c;
        if (rawConnect(sdkPipeName(kPort, kPrintPipe), c) != 0)
            break;
        held.push_back(std::move(c));
    }
    return held.empty() ? 1 : 0;
}

// Connects to the dynamic pipe given by number (another user's) before its client does.
KBXTEST_OTHER_USER_TASK(connectFirstToADynamicPipe) {
    platform::PipeConnection c;
    return wire::connect(kPort, std::stoi(argument), c, 3000) == 0 ? 0 : 1;
}

} // namespace

// One user's connects neither fill a pipe's queue for others nor take another user's pipe: connections
// queued on a held print pipe leave room for another user's, and a dynamic pipe that another user reached
// first still takes its own client.
TEST_F(Session, OneUsersConnectsLeaveOthersTheirConnects) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
    platform::PipeConnection dyn, locker;
    open(dyn);
    ASSERT_EQ(wire::connect(kPort, kPrintPipe, locker), 0u);
    ASSERT_EQ(wire::exchange(locker, wire::request(DNL_SET_LOCK, 4)).header.dwError, 0u);
    {
        kbxtest::OtherUserHold queued("queueOnThePrintPipe");
        ASSERT_EQ(queued.result(), 0);
        platform::UniqueFd mine;
        EXPECT_EQ(rawConnect(sdkPipeName(kPort, kPrintPipe), mine), 0)
            << "another user's connect finds room in the queue";
    }
    DWORD n = 0;
    ASSERT_EQ(wire::openPort(kPort, n), 0u);
    EXPECT_EQ(kbxtest::runAsOtherUser("connectFirstToADynamicPipe", std::to_string(n)), 0)
        << "the other user's connect is taken, and let go";
    platform::PipeConnection own;
    ASSERT_EQ(wire::connect(kPort, int(n), own), 0u) << "the pipe still waits for its own client";
    EXPECT_EQ(wire::exchange(own, wire::request(CTL_GET_SRV_STATUS, 4)).header.dwError, 0u);
}

namespace {

// Print-pipe traffic that once let a lock go: a refused unlock, a bad frame, an idle client, one that left.
int printPipeTraffic(DWORD lockId) {
    int failures = 0;
    {
        platform::PipeConnection print;
        SdkIpcHeader u = wire::request(DNL_CLR_LOCK);
        u.dwLockId = lockId + 1;
        if (wire::connect(kPort, kPrintPipe, print) != 0 ||
            wire::exchange(print, u).header.dwError != kErrLockedOther)
            failures |= 1;
    }
    {
        platform::PipeConnection print;
        SdkIpcHeader bad = wire::request(CTL_GET_SRV_STATUS, 4);
        bad.dwSignature = 0x12345678;
        if (wire::connect(kPort, kPrintPipe, print) != 0 ||
            wire::exchange(print, bad).header.dwError != kErrBadSignature)
            failures |= 2;
    }
    {
        platform::PipeConnection print;
        if (wire::connect(kPort, kPrintPipe, print) != 0 || !droppedWithin(print, 3000))
            failures |= 4; // idle: the service lets it go after its read time
    }
    {
        platform::PipeConnection print;
        if (wire::connect(kPort, kPrintPipe, print) != 0)
            failures |= 8;
    }
    return failures;
}

KBXTEST_OTHER_USER_TASK(otherUsersPrintPipeTraffic) {
    return printPipeTraffic(DWORD(std::stoul(argument)));
}

} // namespace

TEST_F(Session, ALockOnADynamicPipeIsLetGoOnlyByItsOwnConnection) {
    SessionTimings t = GetSessionTimings();
    t.printRead = 200;
    SetSessionTimings(t);
    platform::PipeConnection dyn;
    open(dyn);
    const wire::Reply locked = wire::exchange(dyn, wire::request(DNL_SET_LOCK, 4));
    ASSERT_EQ(locked.header.dwError, 0u);
    const DWORD lockId = wire::u32(locked.data);

    EXPECT_EQ(printPipeTraffic(lockId), 0) << "another connection of the same user";
    EXPECT_TRUE(GetRoot()->FindSession(kPort)->Status() & SSDK_LOCKED);
    if (const std::string why = kbxtest::otherUserUnavailable(); why.empty()) {
        ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
        EXPECT_EQ(kbxtest::runAsOtherUser("otherUsersPrintPipeTraffic", std::to_string(lockId)), 0)
            << "another user";
        EXPECT_TRUE(GetRoot()->FindSession(kPort)->Status() & SSDK_LOCKED) << "the lock is still the owner's";
    } else {
        std::printf("another user's part skipped: %s\n", why.c_str());
    }
    SdkIpcHeader c = wire::request(CTL_DEV_IO_CANCEL_EX);
    c.dwLockId = lockId;
    EXPECT_EQ(wire::exchange(dyn, c).header.dwError, 0u) << "the owner's cancel";
    SdkIpcHeader u = wire::request(DNL_CLR_LOCK);
    u.dwLockId = lockId;
    EXPECT_EQ(wire::exchange(dyn, u).header.dwError, 0u) << "and unlock";

    // A lock whose connection ends goes with it.
    platform::PipeConnection other;
    open(other);
    ASSERT_EQ(wire::exchange(other, wire::request(DNL_SET_LOCK, 4)).header.dwError, 0u);
    other.close();
    const auto end = std::chrono::steady_clock::now() + 2s;
    while ((GetRoot()->FindSession(kPort)->Status() & SSDK_LOCKED) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(GetRoot()->FindSession(kPort)->Status() & SSDK_LOCKED);
}

namespace {

KBXTEST_OTHER_USER_TASK(openMorePipesThanAShare) {
    DWORD n = 0;
    for (std::ptrdiff_t i = 0; i < CSSdk::kMaxPipesPerUid; ++i)
        if (wire::openPort(kPort, n) != 0)
            return 1;
    return wire::openPort(kPort, n) == kErrNoFreePipe ? 0 : 2;
}

// A client's events as the reply to its open brings them: 0 when both came, are events, have no name the
// client (or anyone) could open, and the first status block after the open signals ASB. With plant, every
// slot of the shared folder under the pipe's event names is filled with junk first.
int clientEventsWork(bool plant) {
    // The planted files go with the run: left behind, every later start on the machine would sweep them.
    struct Planted {
        std::vector<std::string> paths;
        ~Planted() {
            for (const std::string& p : paths)
                ::unlink(p.c_str());
        }
    } planted;
    if (plant) {
        for (const char16_t* kind : {u"ASB", u"SCN"}) {
            std::string flat;
            {
                platform::KernelHandle probe;
                if (platform::createEvent(sdkEventName(kPort, 2, kind), false, false, probe,
                                          platform::kObjectEveryone) != ERROR_SUCCESS)
                    return 1;
                flat = platform::objectFilePath(probe);
            }
            for (int slot = 0; slot < 64; ++slot) {
                const std::string path = slot == 0 ? flat : flat + "." + std::to_string(slot);
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                if (fd >= 0)
                    planted.paths.push_back(path);
                const bool written = fd >= 0 && ::write(fd, "junk", 4) == 4;
                if (fd >= 0)
                    ::close(fd);
                if (!written)
                    return 2;
            }
        }
    }
    DWORD n = 0;
    std::vector<platform::UniqueFd> files;
    if (wire::openPort(kPort, n, 4, 0, &files) != 0)
        return 3;
    if (files.size() != 2)
        return 4;
    for (const platform::UniqueFd& f : files) {
        struct stat st {};
        // No file changed owner: they are the service's.
        if (::fstat(f.get(), &st) != 0 || (st.st_uid != 0 && st.st_uid != ::getuid()))
            return 5;
    }
    platform::KernelHandle asb, scn, byName;
    if (platform::adoptEvent(std::move(files[0]), asb) != ERROR_SUCCESS ||
        platform::adoptEvent(std::move(files[1]), scn) != ERROR_SUCCESS)
        return 6;
    for (const char16_t* kind : {u"ASB", u"SCN"})
        if (platform::openEvent(sdkEventName(kPort, int(n), kind), byName) != ERROR_FILE_NOT_FOUND)
            return 7;
    platform::PipeConnection dyn;
    if (wire::connect(kPort, int(n), dyn) != 0 ||
        wire::exchange(dyn, wire::request(CTL_GET_CUR_ASB, 8)).result != 0)
        return 8;
    return platform::waitForSingleObject(asb, 5000) == WAIT_OBJECT_0 ? 0 : 9;
}

KBXTEST_OTHER_USER_TASK(plantEventsThenOpenAPort) {
    return clientEventsWork(true);
}

} // namespace

TEST_F(Session, OneUserHoldsAtMostItsShareOfTheDynamicPipes) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
    const int refused = kbxtest::runAsOtherUser("openMorePipesThanAShare");
    EXPECT_EQ(refused, 0) << "the user's share, then error 4";
    DWORD n = 0;
    EXPECT_EQ(wire::openPort(kPort, n), 0u) << "others still get a pipe";
}

// A dynamic pipe's events reach their client over its own connection (so the service changes no file's
// owner, which its unit's capabilities would not allow): for the service's own user and for another one,
// whose planted files under the events' names change nothing.
TEST_F(Session, ADynamicPipesEventsComeWithTheOpenReplyAndHaveNoName) {
    EXPECT_EQ(clientEventsWork(false), 0) << "the service's own user";
    TermServerSdkLib();
    ASSERT_EQ(InitServerSdkLib(), ERROR_SUCCESS);
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
    EXPECT_EQ(kbxtest::runAsOtherUser("plantEventsThenOpenAPort"), 0) << "another user, over planted files";
}

namespace {

Bytes rawFrom(const SepBufInfo& position) {
    platform::PipeConnection print;
    Bytes all;
    if (wire::connect(kPort, kPrintPipe, print) != 0)
        return all;
    SdkIpcHeader h = wire::request(CTL_GET_RAW_DATA, 4096);
    h.BufInfo = position;
    return wire::exchange(print, h).data;
}

bool has(const Bytes& data, const Bytes& part) {
    return std::search(data.begin(), data.end(), part.begin(), part.end()) != data.end();
}

// A ring position as a task's argument: its wire record in hexadecimal.
std::string encodePosition(const SepBufInfo& position) {
    Bytes record(kSepBufInfoSize);
    encodeSepBufInfo(position, record);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : record) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

SepBufInfo decodePosition(const std::string& text) {
    Bytes record(kSepBufInfoSize);
    for (std::size_t i = 0; i < record.size() && 2 * i + 1 < text.size(); ++i)
        record[i] = BYTE(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return decodeSepBufInfo(record);
}

// The printer's status block for an open door, which comes behind another user's answer.
const Bytes kDoorOpen = {0xC8, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};

KBXTEST_OTHER_USER_TASK(readTheRingAndAnswersOfItsOwn) {
    const SepBufInfo before = decodePosition(argument);
    DWORD n = 0;
    if (wire::openPort(kPort, n) != 0)
        return 1;
    const Bytes first = rawFrom(before);
    if (has(first, {'S', 'E', 'C', 'R', 'E', 'T'}))
        return 2;
    if (!has(first, kDoorOpen))
        return 5;
    const wire::Reply mine = directIo({0x1B, 0x76, 0x02}, {0, 0, 0}, 16);
    if (mine.header.dwError != 0 || !has(mine.data, {'M', 'I', 'N', 'E'}))
        return 3;
    const Bytes again = rawFrom(before);
    return has(again, {'M', 'I', 'N', 'E'}) && !has(again, {'S', 'E', 'C', 'R', 'E', 'T'}) ? 0 : 4;
}

} // namespace

// What the printer answers to one user's data is that user's: another user reading the ring from before it
// passes over it, and reads its own answers, but the printer's status block that came right behind the answer
// is the port's, for everyone; root reads everything.
TEST_F(Session, AnswersToOneUserAreNotReadByAnother) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(root_.path().c_str(), 0755), 0);
    platform::PipeConnection dyn;
    open(dyn);
    const wire::Reply info = wire::exchange(dyn, wire::request(CTL_GET_SRV_BUF_INFO, kSepBufInfoSize));
    ASSERT_EQ(info.header.dwError, 0u);
    ASSERT_EQ(info.data.size(), kSepBufInfoSize);
    const SepBufInfo before = decodeSepBufInfo(info.data);
    Bytes secretThenDoor = {'S', 'E', 'C', 'R', 'E', 'T'};
    secretThenDoor.insert(secretThenDoor.end(), kDoorOpen.begin(), kDoorOpen.end());
    answer({0x1B, 0x76, 0x01}, secretThenDoor);
    answer({0x1B, 0x76, 0x02}, {'M', 'I', 'N', 'E'});
    const wire::Reply secret = directIo({0x1B, 0x76, 0x01}, {0, 0, 0}, 16);
    ASSERT_EQ(secret.header.dwError, 0u);
    ASSERT_TRUE(has(secret.data, {'S', 'E', 'C', 'R', 'E', 'T'}));

    const int other = kbxtest::runAsOtherUser("readTheRingAndAnswersOfItsOwn", encodePosition(before));
    EXPECT_EQ(other, 0)
        << "1: no port, 2: read root's answer, 3: no answer of its own, 4: the ring again, 5: "
           "the status block did not reach it";
    const Bytes all = rawFrom(before);
    EXPECT_TRUE(has(all, {'S', 'E', 'C', 'R', 'E', 'T'}));
    EXPECT_TRUE(has(all, {'M', 'I', 'N', 'E'})) << "root reads every user's";
}

namespace {

// Sends a header as it stands (sizes included) with its data, and reads the reply to it.
wire::Reply sendAsItStands(platform::PipeConnection& c, const SdkIpcHeader& h, const Bytes& data) {
    wire::Reply r;
    const SdkIpcBytes bytes = encodeHeader(h);
    Bytes message(bytes.begin(), bytes.end());
    message.insert(message.end(), data.begin(), data.end());
    if ((r.result = c.write(message, 5000)) != 0)
        return r;
    SdkIpcBytes in{};
    if ((r.result = c.readAll(in, 10000)) == 0)
        r.header = decodeHeader(in);
    return r;
}

} // namespace

TEST_F(Session, RequestsWhoseSizesTheWireCannotCarryAreRefusedAndTheConnectionStays) {
    platform::PipeConnection dyn;
    open(dyn);
    platform::PipeConnection locker;
    ASSERT_EQ(wire::connect(kPort, kPrintPipe, locker), 0u);
    const wire::Reply locked = wire::exchange(locker, wire::request(DNL_SET_LOCK, 4));
    ASSERT_EQ(locked.header.dwError, 0u);
    const DWORD lockId = wire::u32(locked.data);
    struct Row {
        DWORD dataLen;
        DWORD totalSizeOffset; // added to 96 + dataLen
        DWORD error;
        const char* why;
    };
    static const Row rows[] = {
        {65537, 0, ERROR_OUTOFMEMORY, "one byte more than the wire's data"},
        {200000, 0, ERROR_OUTOFMEMORY, "several messages of data"},
        {16, 1, ERROR_INVALID_DATA, "a total size beyond the data"},
        {16, DWORD(-1), ERROR_INVALID_DATA, "a total size short of the data"},
    };
    for (platform::PipeConnection* c : {&dyn, &locker}) {
        const char* pipe = c == &dyn ? "dynamic pipe" : "locked print pipe";
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            // A rejected header ends its connection's lock, as any broken request does.
            if (c == &locker && rows[i].error != ERROR_OUTOFMEMORY)
                continue;
            SdkIpcHeader h = wire::request(DNL_DIRECT_IO | kCtrlDirectIo, 0, 3000);
            h.dwLockId = lockId;
            h.dwDataLen = rows[i].dataLen;
            h.dwTotalSize = DWORD(kSdkIpcHeaderSize + rows[i].dataLen + rows[i].totalSizeOffset);
            const Bytes data(rows[i].dataLen, 0x41);
            const wire::Reply r = sendAsItStands(*c, h, data);
            ASSERT_EQ(r.result, 0u) << pipe << " row " << i << ": " << rows[i].why;
            EXPECT_EQ(r.header.dwChkCode, h.dwChkCode) << pipe << " row " << i;
            EXPECT_EQ(r.header.dwError, rows[i].error) << pipe << " row " << i << ": " << rows[i].why;
            EXPECT_EQ(r.header.dwWritten, 0u) << pipe << " row " << i << ": nothing went to the printer";
            const wire::Reply next = wire::exchange(*c, wire::request(CTL_GET_SRV_STATUS, 4));
            ASSERT_EQ(next.result, 0u) << pipe << " row " << i << ": the connection stays";
            EXPECT_EQ(next.header.dwError, 0u) << pipe << " row " << i;
            EXPECT_TRUE(wire::u32(next.data) & SSDK_LOCKED) << pipe << " row " << i << ": the lock stays";
        }
    }
    const Bytes all = written();
    EXPECT_EQ(std::count(all.begin(), all.end(), BYTE(0x41)), 0) << "no refused byte was written";
}

namespace {

constexpr DWORD kIdleLock = 300;

// Another user may open the test's root, and locks end after a short idle time; why not, or "".
std::string withShortIdleLocks(const kbxtest::TempRoot& root) {
    if (std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        return why;
    if (::chmod(root.path().c_str(), 0755) != 0)
        return "the test's root cannot be opened to another user";
    SessionTimings t = GetSessionTimings();
    t.idleLock = kIdleLock;
    SetSessionTimings(t);
    return {};
}

wire::Reply statusOn(platform::PipeConnection& c) {
    return wire::exchange(c, wire::request(CTL_GET_SRV_STATUS, 4));
}

// Takes the port's lock on the print pipe and uses it for a while (still locked at each request), then falls
// silent until the service takes the print pipe back; then a write and an unlock with the lost lock's id.
KBXTEST_OTHER_USER_TASK(holdALockThenFallSilent) {
    DWORD n = 0;
    platform::PipeConnection dyn, print;
    if (wire::openPort(kPort, n) != 0 || wire::connect(kPort, int(n), dyn) != 0 ||
        wire::connect(kPort, kPrintPipe, print) != 0)
        return 1;
    const wire::Reply locked = wire::exchange(print, wire::request(DNL_SET_LOCK, 4));
    if (locked.header.dwError != 0)
        return 2;
    const DWORD lockId = wire::u32(locked.data);
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleLock / 2));
        const wire::Reply st = statusOn(print);
        if (st.result != 0 || !(wire::u32(st.data) & SSDK_LOCKED))
            return 3;
    }
    if (!droppedWithin(print, 5000))
        return 4;
    SdkIpcHeader write = wire::request(DNL_DIRECT_IO | kCtrlDirectIo, 0, 600);
    write.dwLockId = lockId;
    const Bytes lost = {'L', 'O', 'S', 'T'};
    platform::PipeConnection again;
    if (wire::connect(kPort, kPrintPipe, again) != 0 ||
        wire::exchange(again, write, lost).header.dwError != kErrLockedOther)
        return 5;
    SdkIpcHeader unlock = wire::request(DNL_CLR_LOCK);
    unlock.dwLockId = lockId;
    if (wire::exchange(dyn, unlock).header.dwError != kErrLockedOther)
        return 6;
    return 0;
}

} // namespace

// Another user's lock holds while its holder uses the port, even with a job waiting; once its holder has
// been silent for the idle time, the waiting job goes on, and the holder's next request that needs the lock
// is refused.
TEST_F(Session, AnIdleLockOfAnotherUserEndsForAWaitingJobAndItsHolderHearsOfIt) {
    if (const std::string why = withShortIdleLocks(root_); !why.empty())
        GTEST_SKIP() << why;
    platform::PipeConnection dyn;
    open(dyn);
    std::chrono::steady_clock::time_point lockedAt, doneAt;
    wire::Reply job;
    std::thread waiting([&] {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!(GetRoot()->FindSession(kPort)->Status() & SSDK_LOCKED) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        lockedAt = std::chrono::steady_clock::now();
        job = directIo({'J', 'O', 'B'}, {0, 0, 0}, 0);
        doneAt = std::chrono::steady_clock::now();
    });
    const int other = kbxtest::runAsOtherUser("holdALockThenFallSilent");
    waiting.join();
    EXPECT_EQ(other, 0)
        << "1: no port, 2: no lock, 3: the lock ended while in use, 4: it never ended, 5: a write "
           "with the lost lock was not refused, 6: nor its unlock";
    EXPECT_EQ(job.result, 0u);
    EXPECT_EQ(job.header.dwError, 0u);
    EXPECT_TRUE(has(written(), {'J', 'O', 'B'})) << "the waiting job went on";
    EXPECT_FALSE(has(written(), {'L', 'O', 'S', 'T'})) << "the lost lock wrote nothing";
    EXPECT_GE(doneAt - lockedAt, std::chrono::milliseconds(2 * kIdleLock))
        << "it waited while the lock was in use";
}

namespace {

DWORD lockRequest(uint32_t session, const char16_t* name) {
    return KbxVqSdk_DevIoCtrl(session, name, nullptr, 0, nullptr, nullptr, 0, nullptr, 3000);
}

DWORD sendThrough(uint32_t session, const Bytes& data) {
    uint32_t written = 0;
    return KbxVqSdk_DevIoCtrl(session, nullptr, data.data(), uint32_t(data.size()), &written, nullptr, 0,
                              nullptr, 3000);
}

// Through the client library: takes the port's lock and falls silent until the file named by the argument
// exists (the lock has been taken away meanwhile); then a write under the lost lock, its unlock, a new lock
// and a write under that one.
KBXTEST_OTHER_USER_TASK(lockThroughTheLibraryAndLoseIt) {
    uint32_t session = KBXVQSDK_OPEN_PORT_NAME;
    if (KbxVqSdk_Open(kPort, &session) != 0)
        return 1;
    if (lockRequest(session, u"SDK_SET_LOCK") != 0)
        return 2;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(argument) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    if (!std::filesystem::exists(argument))
        return 3;
    if (sendThrough(session, {'L', 'O', 'S', 'T'}) != kErrLockedOther)
        return 4;
    if (lockRequest(session, u"SDK_CLR_LOCK") != kErrLockedOther)
        return 5;
    // The port's own word on its lock, on a connection of this user's beside the library's.
    DWORD n = 0;
    platform::PipeConnection dyn;
    if (wire::openPort(kPort, n) != 0 || wire::connect(kPort, int(n), dyn) != 0)
        return 1;
    const auto locked = [&] { return (wire::u32(statusOn(dyn).data) & SSDK_LOCKED) != 0; };
    if (lockRequest(session, u"SDK_SET_LOCK") != 0)
        return 6;
    if (!locked())
        return 9;
    if (sendThrough(session, {'A', 'G', 'A', 'I', 'N'}) != 0)
        return 7;
    if (lockRequest(session, u"SDK_CLR_LOCK") != 0)
        return 8;
    if (locked())
        return 10;
    KbxVqSdk_Close(session);
    return 0;
}

} // namespace

// A client whose idle lock ended for another user hears it at its next write and at its unlock; after that
// unlock the session is unlocked, and its next lock is a new one that it prints under.
TEST_F(Session, AClientWhoseLockWasTakenAwayLocksAnewAfterItsUnlock) {
    if (const std::string why = withShortIdleLocks(root_); !why.empty())
        GTEST_SKIP() << why;
    platform::PipeConnection dyn;
    open(dyn);
    const std::filesystem::path taken = root_.path() / "lock-taken";
    bool tookIt = false;
    std::thread waiter([&] {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!(GetRoot()->FindSession(kPort)->Status() & SSDK_LOCKED) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        // The holder says nothing for longer than the idle time; then a lock request ends its lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(kIdleLock + 100));
        const wire::Reply locked = wire::exchange(dyn, wire::request(DNL_SET_LOCK, 4));
        if (locked.result == 0 && locked.header.dwError == 0) {
            SdkIpcHeader unlock = wire::request(DNL_CLR_LOCK);
            unlock.dwLockId = wire::u32(locked.data);
            tookIt = wire::exchange(dyn, unlock).header.dwError == 0;
        }
        kbxtest::writeFileBytes(taken, {'1'});
    });
    const int other = kbxtest::runAsOtherUser("lockThroughTheLibraryAndLoseIt", taken.string());
    waiter.join();
    EXPECT_TRUE(tookIt) << "the idle lock ended for the other user's lock request";
    EXPECT_EQ(other, 0)
        << "1: no session, 2: no lock, 3: no word from the test, 4: the write under the lost "
           "lock was not refused, 5: nor its unlock, 6: no new lock, 7: no write under it, 8: "
           "no unlock of it, 9: the new lock is not the port's, 10: its unlock did not reach the port";
    EXPECT_FALSE(has(written(), {'L', 'O', 'S', 'T'}));
    EXPECT_TRUE(has(written(), {'A', 'G', 'A', 'I', 'N'}));
}
