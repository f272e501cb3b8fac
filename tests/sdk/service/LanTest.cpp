// The network port against the printer emulator on loopback: write, read back, status changes seen by the
// analysis, the print port chosen from the port's configuration, a printer without status service, and a
// scripted status server that sends broken frames.

#include "sdk/service/port/Lan.h"
#include "sdk/service/Analyze.h"
#include "sdk/service/port/Globals.h"

#include "DebugLog.h"
#include "EmulatorSupport.h"
#include "ShortLanTimings.h"
#include "TempRoot.h"
#include "emulator/PrinterEmulator.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kbxtest::addTcpPort;
using kbxtest::freshLoopbackAddress;
using kbxtest::RunningEmulator;
using Bytes = std::vector<BYTE>;

// Reads the port until the wanted byte count came or the time is up; everything that came.
Bytes readFor(PortHandle h, std::size_t wanted, std::chrono::milliseconds limit = 2000ms) {
    // One read may bring a part of what is wanted, so the parts are joined. Nothing is cut off, so
    // the result can also be longer than wanted, and callers compare the whole of it.
    Bytes all;
    std::vector<BYTE> buffer(65535);
    const auto end = std::chrono::steady_clock::now() + limit;
    // A successful read of 0 bytes is no end, just nothing yet; the time limit is what stops the
    // loop then.
    while (all.size() < wanted && std::chrono::steady_clock::now() < end) {
        DWORD n = 0;
        // An error ends the reading but keeps what came before it, so a caller sees the failure as
        // a result that is too short.
        if (pfnReadPort(h, buffer.data(), DWORD(buffer.size()), &n) != ERROR_SUCCESS)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + n);
    }
    return all;
}

// Gives a test the short network timings and a folder of its own. Ports are global to the process,
// so they are ended after each test, or one left open would reach into the next.
class NetworkPort : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setSpoolerBackend(nullptr);
        SetLanTimings(kbxtest::shortLanTimings());
    }
    void TearDown() override {
        // The ports end first, while the short timings still apply, and the default timings come
        // back afterwards.
        pfnTerminatePorts();
        SetLanTimings(LanTimings{});
    }
    kbxtest::TempRoot root_;
};

const Bytes kOnline = {0xC0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
// What the emulated printer reports while idle and online.
const Bytes kIdle(kbxfixture::EmulatorDevice::kIdleStatus.begin(),
                  kbxfixture::EmulatorDevice::kIdleStatus.end());
// Differs from kOnline in the second byte alone, D8 for D0; the paper end below has D1 there.
const Bytes kCoverOpen = {0xC0, 0xD8, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};
const Bytes kPaperEnd = {0xC0, 0xD1, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0};

// Turns a status block into the array type the emulator takes. b must hold at least 8 bytes, as
// its size is not checked.
std::array<std::uint8_t, 8> block(const Bytes& b) {
    std::array<std::uint8_t, 8> a{};
    std::copy_n(b.begin(), 8, a.begin());
    return a;
}

} // namespace

// Follows one connection through its whole use: the first status, the answer to a command, three
// status changes passed to the analysis, and a label. The order matters, since each read expects
// just the bytes caused by the step before it.
TEST_F(NetworkPort, WriteReadBackAndStatusChangesReachTheAnalysis) {
    RunningEmulator printer(root_.path());
    ASSERT_TRUE(printer.listening());
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
    addTcpPort(name, printer.address(), 9100, platform::PROTOCOL_LPR_TYPE); // LPR is served as RAW is
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, name.c_str(), &h), ERROR_SUCCESS);
    PortInfo info;
    ASSERT_EQ(pfnGetPortInfo(h, &info), ERROR_SUCCESS);
    EXPECT_EQ(info.dwMonitorInterval, 500u);

    EXPECT_EQ(readFor(h, 8), kIdle) << "the first read delivers the printer's status";

    // Enable automatic status: the printer answers with its block, which the next reads bring.
    const Bytes enable = {0x1D, 0x61, 0xFF};
    // Three bytes go out; they also stay at the front of what the emulator has received, which the
    // comparison at the end takes into account.
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, enable.data(), DWORD(enable.size()), &written, 2000), ERROR_SUCCESS);
    EXPECT_EQ(written, 3u);
    CAnalyze analysis(u"IP");
    // 99 is none of the expected values, so a status the analysis did not write would show.
    DWORD status = 99;
    Bytes got = readFor(h, 8);
    ASSERT_EQ(got, kIdle);
    EXPECT_TRUE(analysis.AnalyzeRecData(got.data(), DWORD(got.size()), &status));
    EXPECT_EQ(status, 0u);

    struct Row {
        const Bytes& state;
        DWORD portStatus;
        const char* what;
    };
    // Neighbouring rows differ in their state, so each pass is a real change for the printer to
    // report, and the last row shows that the port status returns to 0 from an error.
    const Row rows[] = {
        {kCoverOpen, 7, "cover open"}, {kPaperEnd, 3, "paper end"}, {kOnline, 0, "ready again"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        printer->setAutomaticStatus(block(rows[i].state));
        got = readFor(h, 8);
        EXPECT_EQ(got, rows[i].state) << "row " << i << ": " << rows[i].what;
        EXPECT_TRUE(analysis.AnalyzeRecData(got.data(), DWORD(got.size()), &status)) << "row " << i;
        EXPECT_EQ(status, rows[i].portStatus) << "row " << i << ": " << rows[i].what;
    }

    // A label goes out on the same print connection.
    Bytes label(5000);
    // The pattern steps by 7 modulo 256 and repeats after 256 bytes, so a lost, doubled or swapped
    // byte shifts it and fails the comparison.
    for (std::size_t i = 0; i < label.size(); ++i)
        label[i] = BYTE(i * 7);
    ASSERT_EQ(pfnWritePort(h, label.data(), DWORD(label.size()), &written, 2000), ERROR_SUCCESS);
    EXPECT_EQ(written, label.size());
    // A finished write means the bytes were handed to the connection, not that the emulator's
    // thread has read them. The wait ends at 3 + 5000 bytes or after 2 seconds, and the comparison
    // then decides.
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (printer->received().size() < enable.size() + label.size() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    Bytes expected = enable;
    expected.insert(expected.end(), label.begin(), label.end());
    EXPECT_EQ(printer->received(), expected);
}

// Sends a command before anything was read. The open's own status must then come first and the
// command's answer after it, with neither swallowed by the other.
TEST_F(NetworkPort, TheAnswerToACommandSentRightAfterTheFirstOpenIsRead) {
    RunningEmulator printer(root_.path());
    ASSERT_TRUE(printer.listening());
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
    addTcpPort(name, printer.address(), 9100);
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, name.c_str(), &h), ERROR_SUCCESS);
    const Bytes query = {0x12, 0x6C, 0x00}; // the memory switches, answered as 0E, 40 x (Ex Fx), 00
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, query.data(), DWORD(query.size()), &written, 2000), ERROR_SUCCESS);
    const auto end = std::chrono::steady_clock::now() + 2s;
    // Reading starts once the printer has the query, so that the first read meets an answer that
    // is due or already there.
    while (printer->received().size() < query.size() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    // The answer is 0E, 40 pairs and 00, which makes 1 + 80 + 1 = 82 bytes, behind the 8 of the
    // status.
    const Bytes got = readFor(h, 8 + 82);
    // A fatal check, because the lines below index into got and would run past the end of a short
    // one.
    ASSERT_EQ(got.size(), 8u + 82u) << "the status of the first read, then the whole answer";
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), kIdle);
    EXPECT_EQ(got[8], 0x0E);
    EXPECT_EQ(got.back(), 0x00);
}

// The emulator listens on a single print port per row, so data that arrives there proves which
// port was chosen; a wrong choice would find nobody.
TEST_F(NetworkPort, PrintPortFromThePortsConfiguration) {
    struct Row {
        DWORD configured;
        int listening;
        DWORD protocol;
        const char* why;
    };
    static const Row rows[] = {
        {9102, 9102, platform::PROTOCOL_RAWTCP_TYPE, "9102 is taken as it stands"},
        {515, 9100, platform::PROTOCOL_LPR_TYPE, "an LPR port's 515 prints to 9100"},
        {9104, 9100, platform::PROTOCOL_RAWTCP_TYPE, "9104 is outside 9100 to 9103"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A new emulator has a new address and with it a new port name, so no row meets the port
        // or the connection of the one before.
        RunningEmulator printer(root_.path(), rows[i].listening);
        ASSERT_TRUE(printer.listening()) << "row " << i;
        const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
        addTcpPort(name, printer.address(), rows[i].configured, rows[i].protocol);
        PortHandle h = 0;
        ASSERT_EQ(pfnOpenPort(0, name.c_str(), &h), ERROR_SUCCESS) << "row " << i;
        // The row number is the last byte, so data from another row could not pass for this one's.
        const Bytes data = {0x1B, 0x40, BYTE(i)};
        DWORD written = 0;
        EXPECT_EQ(pfnWritePort(h, data.data(), DWORD(data.size()), &written, 2000), ERROR_SUCCESS)
            << "row " << i;
        EXPECT_EQ(written, data.size()) << "row " << i << ": " << rows[i].why;
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (printer->received().size() < data.size() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(printer->received(), data) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(pfnClosePort(h), ERROR_SUCCESS);
    }
}

// Both opens must be refused with a parameter error and leave the handle at 0. Compare the
// unreachable address further down, which is well formed and does open.
TEST_F(NetworkPort, AddressesThatCannotServe) {
    addTcpPort(u"IP_printer", "printer.example", 9100);
    PortHandle h = 0;
    EXPECT_EQ(pfnOpenPort(0, u"IP_printer", &h), ERROR_INVALID_PARAMETER) << "host names are not resolved";
    EXPECT_EQ(h, 0u);
    addTcpPort(u"IP_empty", "", 9100);
    EXPECT_EQ(pfnOpenPort(0, u"IP_empty", &h), ERROR_INVALID_PARAMETER);
}

// A status port of -1 gives an emulator that prints but offers no status. Reads then succeed with
// no data, and the port must not report the printer offline on that account.
TEST_F(NetworkPort, APrinterWithoutStatusServiceReadsEmptyAndResets) {
    kbxtest::DebugLog log(LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG | LOG_TRACE);
    RunningEmulator printer(root_.path(), 9100, -1);
    ASSERT_TRUE(printer.listening());
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
    addTcpPort(name, printer.address(), 9100);
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, name.c_str(), &h), ERROR_SUCCESS);
    std::vector<BYTE> buffer(65535);
    for (int i = 0; i < 2; ++i) {
        // Starts at 7 so that the read has to set it to 0 itself.
        DWORD n = 7;
        EXPECT_EQ(pfnReadPort(h, buffer.data(), DWORD(buffer.size()), &n), ERROR_SUCCESS) << "read " << i;
        EXPECT_EQ(n, 0u) << "read " << i;
    }
    // The log is an extra check here: without it the test goes on, since the reads and the port's
    // status show the behaviour too.
    if (log.ready()) {
        // The print connection opens; the status connection, which no one serves, is logged from its try to
        // its socket's close.
        const std::string lines = log.taken();
        const std::string port = "[" + platform::utf16ToUtf8(name) + "] ";
        // The text stops at "count:" because the number behind it may vary.
        const auto tried = lines.find(port + "connect() [26100, count:");
        // This search starts where the try was found, and the one for the closed socket where the
        // refusal was found, so the three lines have to stand in that order. If one is not found,
        // its npos makes the later searches fail as well.
        const auto refused = lines.find(port + "connect() [26100] [iError:", tried);
        EXPECT_NE(lines.find(port + "connect() [9100, count:"), std::string::npos) << lines;
        EXPECT_NE(tried, std::string::npos) << lines;
        EXPECT_NE(refused, std::string::npos) << lines;
        EXPECT_NE(lines.find(port + "closesocket() error. [26100]", refused), std::string::npos) << lines;
    }
    PortInfo info;
    pfnGetPortInfo(h, &info);
    // Just the offline bit is tested; other bits of the status are left open.
    EXPECT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, 0u) << "the printer answers: online";
    EXPECT_EQ(pfnResetPort(h), ERROR_SUCCESS);
}

// The opposite of the test above: here the status service did answer once, so its later silence
// counts as the printer having gone. It is tried with the emulator stopped and with it running but
// mute.
TEST_F(NetworkPort, APrinterWhoseStatusServiceStopsAnsweringReadsGoneThoughItsHostAnswers) {
    for (const bool silent : {false, true}) {
        RunningEmulator printer(root_.path() / (silent ? "silent" : "stopped"));
        ASSERT_TRUE(printer.listening());
        const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
        addTcpPort(name, printer.address(), 9100);
        PortHandle h = 0;
        ASSERT_EQ(pfnOpenPort(0, name.c_str(), &h), ERROR_SUCCESS);
        std::vector<BYTE> buffer(65535);
        DWORD n = 0;
        // This read has to succeed first, because it is what shows the port that there is a status
        // service at all.
        ASSERT_EQ(pfnReadPort(h, buffer.data(), DWORD(buffer.size()), &n), ERROR_SUCCESS);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), kIdle) << "the first read: the status";
        // Loopback answers the echo either way: only the status service tells the printer went.
        if (silent)
            printer->setSilent(true);
        else
            printer.stop();
        // Two reads, so that the error is seen to last and not to be reported once and then
        // forgotten.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(pfnReadPort(h, buffer.data(), DWORD(buffer.size()), &n), ERROR_DEVICE_NOT_CONNECTED)
                << (silent ? "silent, read " : "stopped, read ") << i;
        // Just the silent emulator can come back. After stop() the emulator object is gone, and
        // the arrow operator would give a null pointer.
        if (silent) {
            printer->setSilent(false);
            EXPECT_EQ(pfnReadPort(h, buffer.data(), DWORD(buffer.size()), &n), ERROR_SUCCESS)
                << "answering again";
        }
        EXPECT_EQ(pfnClosePort(h), ERROR_SUCCESS);
    }
}

namespace {

// A status server that answers each 13-byte request with the next scripted reply, sent in pieces.
class ScriptedStatusServer {
public:
    // A part of a reply and the pause before it. TCP keeps no message borders, so it is the pause
    // that makes the receiver see two parts.
    struct Piece {
        Bytes bytes;
        std::chrono::milliseconds delayBefore{0};
    };
    // Takes up to five random addresses until one can be bound. If none can, listener_ stays -1
    // and serve returns at once, so a test would see its connection refused.
    explicit ScriptedStatusServer(std::vector<std::vector<Piece>> replies) : replies_(std::move(replies)) {
        for (int attempt = 0; attempt < 5 && listener_ < 0; ++attempt) {
            address_ = freshLoopbackAddress();
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(26100);
            ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0)
                listener_ = fd;
            else
                ::close(fd);
        }
        // Started last, when the listener and the address are set; the thread reads listener_
        // without a lock, which holds as long as nothing changes it before the join.
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedStatusServer() {
        // The thread is joined before the listener is closed, since it polls that descriptor. Its
        // waits of 20 ms, and the pauses of a reply under way, bound the time this takes.
        stop_ = true;
        thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    const std::string& address() const { return address_; }
    // Returns a copy made under the lock, so the caller can index it while the server goes on
    // recording.
    std::vector<Bytes> requests() {
        std::lock_guard lock(m_);
        return requests_;
    }

private:
    void serve() {
        // Counts through the script across connections: a client that connects again gets the next
        // reply, not the first one. Requests after the script's end are recorded but not answered.
        std::size_t next = 0;
        while (!stop_ && listener_ >= 0) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1)
                continue;
            // Serves one connection at a time; a second client waits in the listen queue until the
            // first has closed.
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0)
                continue;
            Bytes in;
            while (!stop_) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) != 1)
                    continue;
                BYTE chunk[64];
                const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
                // 0 is the client's close and a negative value an error; both lead back to
                // accepting.
                if (n <= 0)
                    break;
                in.insert(in.end(), chunk, chunk + n);
                // A read may hold part of a request or several, so 13 bytes are taken at a time.
                // Of 20 bytes, one request is served and 7 wait for the rest.
                while (in.size() >= 13) {
                    {
                        // Recorded before the reply is sent, so a test that has its answer is sure
                        // to find the request in requests().
                        std::lock_guard lock(m_);
                        requests_.emplace_back(in.begin(), in.begin() + 13);
                    }
                    in.erase(in.begin(), in.begin() + 13);
                    if (next < replies_.size()) {
                        for (const Piece& piece : replies_[next]) {
                            std::this_thread::sleep_for(piece.delayBefore);
                            ::send(c, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
                        }
                        ++next;
                    }
                }
            }
            ::close(c);
        }
    }

    std::vector<std::vector<Piece>> replies_;
    std::string address_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<Bytes> requests_;
};

// Builds the 13-byte reply head, with both numbers low byte first: head(0x80, 0x0123, 300) ends in
// 23 01 2C 01. The length is what the head announces, and the tests make it differ from what
// follows on purpose.
Bytes head(BYTE command, std::uint16_t counter, std::uint16_t length) {
    return {'D',
            'N',
            'L',
            0,
            0,
            0xC0,
            command,
            0,
            0,
            BYTE(counter),
            BYTE(counter >> 8),
            BYTE(length),
            BYTE(length >> 8)};
}

// a is taken by value, so the caller's bytes stay as they are while the copy grows.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A listening socket on the print port of address, with the given receive buffer (0: the system's), or -1.
int listenOnPrintPort(const std::string& address, int receiveBuffer = 0) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9100);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    // Set before listen, because accepted connections take their buffer size from the listener,
    // and the window offered to the sender depends on it.
    if (receiveBuffer > 0)
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 4) != 0) {
        ::close(listener);
        // On success the caller owns the descriptor and has to close it; after a failure nothing
        // is left open.
        return -1;
    }
    return listener;
}

} // namespace

TEST_F(NetworkPort, StatusFramesFromTheNetworkAreChecked) {
    using P = ScriptedStatusServer::Piece;
    // 300 printable bytes in a cycle of ten, 30 to 39, so a part joined at the wrong place breaks
    // the cycle unless it is off by a multiple of ten.
    Bytes raw300(300);
    for (std::size_t i = 0; i < raw300.size(); ++i)
        raw300[i] = BYTE(0x30 + i % 10);
    // Reply n answers the call made for row n of the table below, so the two lists have to keep
    // the same order and length.
    std::vector<std::vector<P>> script = {
        {{concat(head(0x40, 0, 8), kOnline)}},                  // 0: another command byte
        {{concat(head(0x00, 0, 7), Bytes(7, 0xC0))}},           // 1: 7 status bytes
        {{Bytes{'X', 'Y', 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 8, 0}}}, // 2: garbage
        {{head(0x80, 0x0123, 0)}},                              // 3: no data, counter taken
        {{concat(head(0x80, 0x0200, 300), Bytes(raw300.begin(), raw300.begin() + 100))},
         {Bytes(raw300.begin() + 100, raw300.end()), 100ms}}, // 4: 100 at once, 200 later
        {{concat(head(0x80, 0x0300, 300), Bytes(raw300.begin(), raw300.begin() + 100))}}, // 5: the rest never
        {{concat(head(0x80, 0x0300, 5000), Bytes(10, 0x41))}}, // 6: more announced than asked
        {{concat(head(0x00, 0, 8), kPaperEnd)}},               // 7: good
    };
    ScriptedStatusServer server(script);
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(server.address());
    addTcpPort(name, server.address(), 9100);
    // The class is used directly rather than through a port handle, so that the test sets the mode
    // and size of each exchange and sees its plain result.
    CLan lan(name, 0);
    ASSERT_TRUE(lan.Init());
    BYTE buffer[4096];
    struct Row {
        int mode;
        DWORD size;
        int result;
        const char* why;
    };
    // Mode 1 asks for the status block and mode 2 for recorded data. All rows run on one object,
    // so each also shows that the broken reply before it did no lasting harm.
    const Row rows[] = {
        {1, 8, 0, "worked example: 40 in reply to a status request gives 0"},
        {1, 8, 0, "worked example: 7 status bytes give 0"},
        {1, 8, 0, "a head that is not one gives 0"},
        {2, 4096, 0, "worked example: no data, 0, the counter kept"},
        {2, 4096, 300, "worked example: 300 announced, 100 at once, 200 within the time"},
        {2, 4096, 100, "worked example: the rest never comes, 100 delivered"},
        {2, 16, 10, "never more than the buffer holds"},
        {1, 8, 8, "a good status block after all that"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The result is the number of bytes delivered. In row 6 the head announces 5000, the
        // buffer takes 16 and 10 arrive, so the result is 10.
        const int r = lan.GetOptPortData(rows[i].mode, buffer, rows[i].size);
        EXPECT_EQ(r, rows[i].result) << "row " << i << ": " << rows[i].why;
        if (i == 4) {
            EXPECT_EQ(Bytes(buffer, buffer + 300), raw300) << "row " << i;
        }
        if (i == 7) {
            EXPECT_EQ(Bytes(buffer, buffer + 8), kPaperEnd) << "row " << i;
        }
    }
    const auto requests = server.requests();
    // One request per call: a broken reply is not asked for again. The check is fatal because the
    // lines below index into the list.
    ASSERT_EQ(requests.size(), std::size(rows));
    // Reply 3 carried the counter 0x0123 and request 4 is the next one for recorded data. Its
    // bytes 23 and 01 join to 0x23 | 0x01 << 8, as the shift binds tighter than the or.
    EXPECT_EQ(requests[4][9] | requests[4][10] << 8, 0x0123) << "the counter of the empty reply is sent on";
    EXPECT_EQ(requests[6][11] | requests[6][12] << 8, 16) << "the host asks for what it can take";
}

// A port opened again: its clearing read is the open's one status exchange; the read right after it, with
// nothing sent meanwhile, makes no second one (it would wait out the pause between two status connections
// for nothing); the read after that asks the printer again.
TEST_F(NetworkPort, TheReadRightAfterAnOpenThatFoundNothingAsksNoMore) {
    // Four replies for four exchanges. The number of requests after each step tells which calls
    // went to the printer and which were answered without it.
    ScriptedStatusServer server({
        {{head(0x80, 0, 0)}},                  // the first open's clearing read: nothing recorded
        {{concat(head(0x00, 0, 8), kOnline)}}, // and its status
        {{head(0x80, 0, 0)}},                  // the next open's clearing read: nothing recorded
        {{concat(head(0x80, 0, 8), kPaperEnd)}},
    });
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(server.address());
    addTcpPort(name, server.address(), 9100);
    CLan lan(name, 0);
    ASSERT_TRUE(lan.Init());
    BYTE buffer[4096];
    DWORD n = 0;
    // Two exchanges happen here, one for recorded data and one for the status. The read that
    // follows hands out the status already taken, so the count stays at 2.
    lan.ClearInput();
    ASSERT_TRUE(lan.Read(buffer, sizeof buffer, &n));
    EXPECT_EQ(Bytes(buffer, buffer + n), kOnline) << "the first open's status, taken by its clearing read";
    EXPECT_EQ(server.requests().size(), 2u);

    // The second clearing read finds no recorded data and asks for no status this time, which
    // brings the count to 3.
    lan.ClearInput();
    EXPECT_EQ(server.requests().size(), 3u);
    // Set to 99 so that the 0 below must come from the read itself.
    n = 99;
    ASSERT_TRUE(lan.Read(buffer, sizeof buffer, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(server.requests().size(), 3u) << "no exchange right after the open's";
    // The skip holds for one read. This one makes the fourth exchange, and its 8 bytes come back
    // as recorded data.
    ASSERT_TRUE(lan.Read(buffer, sizeof buffer, &n));
    EXPECT_EQ(Bytes(buffer, buffer + n), kPaperEnd);
    EXPECT_EQ(server.requests().size(), 4u);
}

// A session's open on a port whose print connection an earlier session left open and idle: the open's
// clearing read keeps that connection as one just made, so the session's first write goes out on it at once
// instead of waiting out the pause before a new connection.
TEST_F(NetworkPort, AnOpenKeepsThePrintConnectionItFindsForTheFirstWrite) {
    // The log is the main witness here, since keeping a connection shows in no return value;
    // without it the test is skipped.
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    // A known keeping time of 150 ms lets the sleep below be set at twice that, 300 ms, well past
    // the limit.
    LanTimings timings = kbxtest::shortLanTimings();
    timings.keepAfterSend = 150;
    SetLanTimings(timings);
    ScriptedStatusServer server({
        {{head(0x80, 0, 0)}},                  // the first open's clearing read: nothing recorded
        {{concat(head(0x00, 0, 8), kOnline)}}, // and its status
        {{head(0x80, 0, 0)}},                  // the next open's clearing read: nothing recorded
    });
    const std::string address = server.address();
    const int listener = listenOnPrintPort(address);
    ASSERT_GE(listener, 0);
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(address);
    addTcpPort(name, address, 9100);
    CLan lan(name, 0);
    ASSERT_TRUE(lan.Init());
    ASSERT_TRUE(lan.Open());
    pollfd p{listener, POLLIN, 0};
    // The kernel completes the connection for a listening socket, so the port's open does not wait
    // for the accept that follows.
    ASSERT_EQ(::poll(&p, 1, 2000), 1) << "the open makes the print connection";
    const int printer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(printer, 0);
    lan.ClearInput();
    const std::string first = log.taken();
    ASSERT_NE(first.find("bKeepConnect=TRUE [9100]"), std::string::npos)
        << "the first open's clearing read keeps the connection just made\n"
        << first;
    // Idle past the time a connection is kept after its last use.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * timings.keepAfterSend));

    // The earlier connection is still there, now idle for longer than it would be kept. The
    // clearing read after this open must treat it as new and not close it.
    ASSERT_TRUE(lan.Open());
    lan.ClearInput();
    const std::string lines = log.taken();
    EXPECT_EQ(server.requests().size(), 3u) << "the second open's clearing read went out";
    EXPECT_NE(lines.find("bKeepConnect=TRUE [9100]"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("closesocket() [9100]"), std::string::npos) << lines;
    // Data or the port's closing would each wake this poll, so 0 means the connection is open and
    // nothing was sent on it.
    pollfd q{printer, POLLIN | POLLRDHUP, 0};
    EXPECT_EQ(::poll(&q, 1, 0), 0) << "the printer's side of the connection is still open";
    // The listener has no connection waiting, which rules out that the port made a second one next
    // to the first.
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "and no other connection was made";
    ::close(printer);
    ::close(listener);
}

TEST_F(NetworkPort, AnUnreachablePrinterIsOffline) {
    // An address of the documentation range: nothing answers there.
    addTcpPort(u"IP_198.51.100.1", "198.51.100.1", 9100);
    PortHandle h = 0;
    // The open succeeds although the device cannot be reached; that shows in the status bit and in
    // the errors of the read and the write below.
    ASSERT_EQ(pfnOpenPort(0, u"IP_198.51.100.1", &h), ERROR_SUCCESS)
        << "the open is the session's, the device offline";
    PortInfo info;
    pfnGetPortInfo(h, &info);
    EXPECT_EQ(info.dwStatus & PORT_STATUS_OFFLINE, PORT_STATUS_OFFLINE);
    std::vector<BYTE> buffer(65535);
    DWORD n = 0;
    EXPECT_EQ(pfnReadPort(h, buffer.data(), DWORD(buffer.size()), &n), ERROR_DEVICE_NOT_CONNECTED);
    const Bytes data = {1, 2, 3};
    // Starts at 9, so that the write has to set it to 0 although it fails.
    DWORD written = 9;
    EXPECT_EQ(pfnWritePort(h, data.data(), 3, &written, 500), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(written, 0u) << "nothing reads as sent that was not sent";
}

// The emulator counts a job when a print connection ends, so the job count tells how many
// connections were made and whether the last is still open.
TEST_F(NetworkPort, OnePrintConnectionForQuickWritesClosedWhenIdleButNotWhileLocked) {
    RunningEmulator printer(root_.path());
    ASSERT_TRUE(printer.listening());
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
    addTcpPort(name, printer.address(), 9100);
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, name.c_str(), &h), ERROR_SUCCESS);
    // Returns the count whether it was reached or the time ran out. That serves both uses below:
    // waiting for a close, and showing that none comes within a time.
    auto waitForJobs = [&](int n, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (printer->finishedJobs() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return printer->finishedJobs();
    };
    const Bytes a = {0x1B, 0x40, 0x41}, b = {0x42, 0x43};
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, a.data(), 3, &written, 1000), ERROR_SUCCESS);
    ASSERT_EQ(pfnWritePort(h, b.data(), 2, &written, 1000), ERROR_SUCCESS);
    // Short enough to end before the idle close. The same wait with 2 seconds then sees the close,
    // and a count of 1 shows that both writes shared a connection.
    EXPECT_EQ(waitForJobs(1, 100ms), 0) << "the connection stays open right after a write";
    EXPECT_EQ(waitForJobs(1, 2000ms), 1) << "and closes once idle: both writes were one connection";
    EXPECT_EQ(printer->received(), (Bytes{0x1B, 0x40, 0x41, 0x42, 0x43}));

    ASSERT_EQ(pfnLockPort(h), ERROR_SUCCESS);
    ASSERT_EQ(pfnWritePort(h, a.data(), 3, &written, 1000), ERROR_SUCCESS);
    // The 700 ms mean something just as long as they exceed the idle time of the short timings;
    // whoever raises that time has to raise this one too.
    EXPECT_EQ(waitForJobs(2, 700ms), 1) << "locked: kept open past the idle time";
    ASSERT_EQ(pfnUnlockPort(h), ERROR_SUCCESS);
    EXPECT_EQ(waitForJobs(2, 2000ms), 2) << "unlocked: closed when idle";
}

// The print connection a lock keeps open may be closed by the printer while nothing is sent (here after
// 300 ms without data): the next write connects anew, and its bytes arrive.
TEST_F(NetworkPort, APrintConnectionThePrinterClosedUnderALockIsMadeAnewForTheNextWrite) {
    RunningEmulator printer(root_.path(), 9100, 26100, 300);
    ASSERT_TRUE(printer.listening());
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(printer.address());
    addTcpPort(name, printer.address(), 9100);
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0, name.c_str(), &h), ERROR_SUCCESS);
    // With the lock held the port does not close an idle connection itself, so the finished job
    // awaited below must come from the printer's side.
    ASSERT_EQ(pfnLockPort(h), ERROR_SUCCESS);
    const Bytes a = {0x1B, 0x40, 0x41}, b = {0x42, 0x43};
    DWORD written = 0;
    ASSERT_EQ(pfnWritePort(h, a.data(), 3, &written, 1000), ERROR_SUCCESS);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (printer->finishedJobs() < 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    // Fatal, because the second write tests nothing unless the old connection has ended.
    ASSERT_EQ(printer->finishedJobs(), 1) << "the printer closed the idle connection";
    // Must not report success for bytes sent into the closed connection: the count of 2 is checked
    // here and their arrival below.
    EXPECT_EQ(pfnWritePort(h, b.data(), 2, &written, 1000), ERROR_SUCCESS);
    EXPECT_EQ(written, 2u);
    const auto arrived = std::chrono::steady_clock::now() + 3s;
    while (printer->received().size() < 5 && std::chrono::steady_clock::now() < arrived)
        std::this_thread::sleep_for(10ms);
    // The emulator gathers the bytes of both connections, so 3 + 2 in this order show that nothing
    // was lost or sent twice.
    EXPECT_EQ(printer->received(), (Bytes{0x1B, 0x40, 0x41, 0x42, 0x43}));
    ASSERT_EQ(pfnUnlockPort(h), ERROR_SUCCESS);
}

TEST_F(NetworkPort, PowerOnZerosDroppedWithoutLosingTheDataBehindThem) {
    using P = ScriptedStatusServer::Piece;
    // The head announces 300 bytes, 96 zeros and 204 of data. The window is 4096 - 4000 = 96, so
    // the filter empties the first piece completely.
    std::vector<std::vector<P>> script = {
        // Counter 4000: a window of 96 leading zeros, all of them in the first piece; the data follows later.
        {{concat(head(0x80, 4000, 300), Bytes(96, 0x00))}, {Bytes(204, 0x41), 100ms}},
        {{concat(head(0x00, 0, 8), kPaperEnd)}},
    };
    ScriptedStatusServer server(script);
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(server.address());
    addTcpPort(name, server.address(), 9100);
    CLan lan(name, 0); // a new object: the filter is armed
    ASSERT_TRUE(lan.Init());
    BYTE buffer[4096];
    // After filtering, the first piece counts 0 bytes, which must not be taken for the end of the
    // data: the 204 still due come 100 ms later.
    ASSERT_EQ(lan.GetOptPortData(2, buffer, sizeof buffer), 204);
    EXPECT_EQ(Bytes(buffer, buffer + 204), Bytes(204, 0x41));
    // Bytes of the first reply left unread would be taken for the head of this one and make it
    // fail.
    ASSERT_EQ(lan.GetOptPortData(1, buffer, 8), 8) << "nothing of the first reply was left behind";
    EXPECT_EQ(Bytes(buffer, buffer + 8), kPaperEnd);
}

// With the option to read through the print connection, what the printer sends back on it while a long
// write runs is read and thrown away, and the log says how much.
TEST_F(NetworkPort, AReadDuringAWriteDrainsThePrintConnectionAndLogsIt) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    // The status service answers every read empty; the print side answers on its connection but takes
    // nothing in, so that the write stays running.
    using P = ScriptedStatusServer::Piece;
    // The first two replies serve the open; the 400 empty ones after them are a supply for the
    // reading loop below, which may ask many times.
    std::vector<std::vector<P>> script = {{{head(0x80, 0, 0)}}, {{concat(head(0x00, 0, 8), kOnline)}}};
    for (int i = 0; i < 400; ++i)
        script.push_back({{head(0x80, 0, 0)}});
    ScriptedStatusServer server(script);
    const std::string address = server.address();
    // A small receive buffer on the printer's side fills quickly, and the writer then has to wait.
    const int listener = listenOnPrintPort(address, 4096);
    ASSERT_GE(listener, 0);
    const std::u16string name = u"IP_" + platform::utf8ToUtf16(address);
    addTcpPort(name, address, 9100);
    PortHandle h = 0;
    ASSERT_EQ(pfnOpenPort(0x200, name.c_str(), &h), ERROR_SUCCESS);
    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1) << "the open makes the print connection";

    // 8 MiB, far more than the connection's buffers are expected to take while nobody reads, so
    // the write is still running when the reads begin.
    const Bytes job(8 << 20, 0x41);
    std::atomic<bool> writeEnded{false};
    // The thread uses the test's locals by reference and has to be joined on every way out. From
    // here to the join no fatal check may return early, which is why the checks are EXPECT and the
    // one FAIL comes after a join.
    std::thread writer([&] {
        DWORD written = 0;
        pfnWritePort(h, job.data(), DWORD(job.size()), &written, 1000);
        writeEnded = true;
    });
    // The printer answers on the connection the write uses: the open's, or a new one when the port's idle
    // close after the open came before the write began (a loaded machine).
    int printer = -1;
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         !writeEnded && std::chrono::steady_clock::now() < until;) {
        // Waits on the listener until a connection is accepted, then on that connection.
        pollfd q{printer < 0 ? listener : printer, POLLIN, 0};
        if (::poll(&q, 1, 50) != 1)
            continue;
        if (printer < 0) {
            printer = ::accept(listener, nullptr, nullptr);
            continue;
        }
        // Peeking leaves the byte in place. A result above 0 means the write's data has come on
        // this connection; otherwise the port closed it while idle, and the loop goes back to the
        // listener for the next one.
        char first = 0;
        if (::recv(printer, &first, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
            break;
        ::close(printer);
        printer = -1;
    }
    if (printer < 0) {
        // The writer ends first, then the listener and the port it was using are closed, and FAIL
        // returns last.
        writer.join();
        ::close(listener);
        pfnClosePort(h);
        FAIL() << "no connection carried the write";
    }
    const Bytes answer = {0x31, 0x32, 0x33, 0x34, 0x35};
    EXPECT_EQ(::send(printer, answer.data(), answer.size(), 0), ssize_t(answer.size()));
    std::vector<BYTE> buffer(65535);
    DWORD n = 0;
    std::string lines;
    // The 5 is the length of the answer sent above, so the line shows that all of it was drained
    // in one go.
    const std::string drained = "[" + platform::utf16ToUtf8(name) + "] Read recv() (5)";
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Reads are repeated because one of them may run before the answer has arrived. If the write
    // ends first there is nothing left to observe, so the loop stops then too.
    while (lines.find(drained) == std::string::npos && !writeEnded &&
           std::chrono::steady_clock::now() < end) {
        pfnReadPort(h, buffer.data(), DWORD(buffer.size()), &n);
        lines += log.taken();
    }
    ::shutdown(printer, SHUT_RDWR);
    // The shutdown above breaks the connection, so a writer still waiting for room comes back and
    // the join does not last.
    writer.join();
    ::close(printer);
    ::close(listener);
    pfnClosePort(h);
    // Checked after the cleanup, so a failure leaves no thread or socket behind.
    EXPECT_NE(lines.find(drained), std::string::npos) << lines;
}
