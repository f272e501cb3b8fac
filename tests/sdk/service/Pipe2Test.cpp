// The pipe server end, driven by a client that writes the wire bytes itself (not through the wire record
// code): good requests, every refusal, clients that stop or die half way, two clients at once, cancel.

#include "sdk/service/Pipe2.h"

#include "TempRoot.h"
#include "platform/pipe/PipeName.h"
#include "platform/process/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void le32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
std::uint32_t rd32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// A request header as the wire table lays it out.
struct Wire {
    std::uint32_t signature = 0x5F535053, version = 20, totalSize = 96, chk = 0, ctrl = 0, timeout = 1000,
                  dataLen = 0, respBuf = 0;
    Bytes bytes() const {
        Bytes b(96, 0);
        le32(b, 0, signature);
        le32(b, 4, version);
        le32(b, 8, totalSize);
        le32(b, 16, chk);
        le32(b, 20, ctrl);
        le32(b, 24, timeout);
        le32(b, 28, dataLen);
        le32(b, 32, respBuf);
        return b;
    }
};

struct Reply {
    DWORD result = 0;
    Bytes head;
    Bytes data;
    std::uint32_t field(std::size_t at) const { return rd32(head, at); }
};

std::u16string pipeName(const char16_t* port) {
    return sdk::sdkPipeName(port, sdk::kPrintPipe);
}

platform::PipeClientOptions clientOptions() {
    platform::PipeClientOptions o;
    o.folder = platform::machineSocketFolder(sdk::kSdkSocketFolderName);
    o.serverUid = ::geteuid();
    return o;
}

Reply roundTrip(platform::PipeConnection& c, const Bytes& request, const Bytes& data = {}) {
    Reply r;
    Bytes all = request;
    all.insert(all.end(), data.begin(), data.end());
    if ((r.result = c.write(all, 2000)) != ERROR_SUCCESS)
        return r;
    r.head.resize(96);
    if ((r.result = c.readAll(r.head, 2000)) != ERROR_SUCCESS)
        return r;
    if (r.field(36) == 0 && r.field(44) > 0) {
        r.data.resize(r.field(44));
        r.result = c.readAll(r.data, 2000);
    }
    return r;
}

// A small server on one pipe: request 13 answers 4 bytes, request 2 echoes its data, anything else 87.
class EchoServer {
public:
    EchoServer(const char16_t* port, bool stayConnected, DWORD restTimeout = CPipe2::kRestTimeout)
        : cancel_(platform::PipeCancel::make()), pipe_(cancel_), stayConnected_(stayConnected) {
        pipe_.setTimeouts(restTimeout, 2000);
        created_ = pipe_.CreatePipe(port, sdk::kPrintPipe);
        if (created_)
            thread_ = std::thread([this] { run(); });
    }
    ~EchoServer() {
        cancel_->set();
        if (thread_.joinable())
            thread_.join();
    }
    bool created() const { return created_; }
    std::vector<DWORD> readFailures() {
        std::lock_guard lock(m_);
        return failures_;
    }
    platform::PeerCredentials lastPeer() {
        std::lock_guard lock(m_);
        return peer_;
    }
    int served() const { return served_; }
    CPipe2& pipe() { return pipe_; }

private:
    void run() {
        while (pipe_.ConnectPipe(INFINITE)) {
            if (!pipe_.connected())
                continue;
            {
                std::lock_guard lock(m_);
                peer_ = pipe_.peer();
            }
            for (;;) {
                SdkRequest req;
                if (!pipe_.ReadHeader(req, stayConnected_ ? INFINITE : 1000)) {
                    std::lock_guard lock(m_);
                    failures_.push_back(GetLastError());
                    break;
                }
                auto& h = req.header;
                if (h.dwError == 0) {
                    const DWORD code = sdk::requestCode(h.dwCtrlCode);
                    if (code == sdk::CTL_GET_SRV_STATUS) {
                        if (h.dwRespBufSize < 4) {
                            h.dwError = ERROR_INSUFFICIENT_BUFFER;
                            h.cbReturned = 4;
                        } else {
                            const std::uint8_t status[4] = {0x09, 0x00, 0x00, 0x00};
                            std::copy(status, status + 4, req.reply().begin());
                            h.cbReturned = 4;
                        }
                    } else if (code == sdk::DNL_DIRECT_IO) {
                        const auto data = req.data();
                        const Bytes copy(data.begin(), data.end());
                        const std::size_t n = std::min(copy.size(), req.reply().size());
                        std::copy_n(copy.begin(), n, req.reply().begin());
                        h.cbReturned = DWORD(n);
                    } else {
                        h.dwError = ERROR_INVALID_PARAMETER;
                    }
                }
                ++served_;
                if (!pipe_.WriteReply(req, stayConnected_ && !req.dropClient) || req.dropClient ||
                    !stayConnected_)
                    break;
            }
            pipe_.DisconnectPipe();
        }
    }

    std::shared_ptr<platform::PipeCancel> cancel_;
    CPipe2 pipe_;
    bool stayConnected_;
    bool created_ = false;
    std::thread thread_;
    std::mutex m_;
    std::vector<DWORD> failures_;
    platform::PeerCredentials peer_;
    std::atomic<int> served_{0};
};

platform::PipeConnection connectTo(const char16_t* port) {
    platform::PipeConnection c;
    EXPECT_EQ(platform::PipeConnection::connect(pipeName(port), clientOptions(), 2000, c), ERROR_SUCCESS);
    return c;
}

} // namespace

TEST(SdkPipe, GoodRequestsAndThePeerKept) {
    kbxtest::TempRoot root;
    EchoServer server(u"COM1:", true);
    ASSERT_TRUE(server.created());
    struct stat st {};
    const auto socket = platform::machineSocketFolder(sdk::kSdkSocketFolderName) / "dnl2s_com1_000";
    ASSERT_EQ(::stat(socket.c_str(), &st), 0) << socket;
    EXPECT_EQ(st.st_mode & 0777, 0666u) << "every local user may connect";

    auto c = connectTo(u"COM1:");
    Wire status;
    status.chk = 0xA1B2C3D4;
    status.ctrl = sdk::CTL_GET_SRV_STATUS;
    status.respBuf = 4;
    const Reply r = roundTrip(c, status.bytes());
    ASSERT_EQ(r.result, ERROR_SUCCESS);
    EXPECT_EQ(r.field(0), 0x5F535053u);
    EXPECT_EQ(r.field(4), 20u);
    EXPECT_EQ(r.field(8), 100u) << "96 + dwRespBufSize";
    EXPECT_EQ(r.field(16), 0xA1B2C3D4u) << "check code echoed";
    EXPECT_EQ(r.field(20), sdk::CTL_GET_SRV_STATUS | sdk::kCtrlKeepConnected);
    EXPECT_EQ(r.field(36), 0u);
    EXPECT_EQ(r.field(44), 4u);
    EXPECT_EQ(r.data, (Bytes{0x09, 0, 0, 0}));

    // Direct I/O with data on the same connection; the reply is cut to the client's buffer.
    Wire io;
    io.chk = 2;
    io.ctrl = sdk::DNL_DIRECT_IO;
    io.dataLen = 5;
    io.totalSize = 96 + 5;
    io.respBuf = 3;
    const Reply e = roundTrip(c, io.bytes(), {1, 2, 3, 4, 5});
    ASSERT_EQ(e.result, ERROR_SUCCESS);
    EXPECT_EQ(e.field(44), 3u);
    EXPECT_EQ(e.data, (Bytes{1, 2, 3}));

    EXPECT_EQ(server.lastPeer().uid, ::getuid());
    EXPECT_EQ(server.lastPeer().pid, ::getpid());
}

TEST(SdkPipe, EveryRefusalIsAnsweredAndThePipeStaysInStep) {
    kbxtest::TempRoot root;
    EchoServer server(u"USB001", true);
    ASSERT_TRUE(server.created());
    struct Row {
        Wire wire;
        Bytes data;
        DWORD error;
        std::uint32_t cbReturned;
        bool dropped;
        const char* why;
    };
    auto w = [](auto change) {
        Wire x;
        x.ctrl = sdk::CTL_GET_SRV_STATUS;
        x.respBuf = 4;
        change(x);
        return x;
    };
    const Row rows[] = {
        {w([](Wire& x) { x.signature = 0x5F535054; }), {}, 12, 0, false, "wrong signature"},
        {w([](Wire& x) { x.totalSize = 95; }), {}, 13, 0, false, "total size 95"},
        {w([](Wire& x) {
             x.dataLen = 8;
             x.totalSize = 96;
         }),
         Bytes(8, 0xEE), 13, 0, false, "a total size without the data: the data consumed"},
        {w([](Wire& x) {
             x.version = 19;
             x.dataLen = 8;
         }),
         Bytes(8, 0xEE), 10, 0, false, "version 19: its 8 data bytes are consumed"},
        {w([](Wire& x) { x.ctrl = 9; }), {}, 87, 0, false, "request 9 is not served"},
        {w([](Wire& x) { x.ctrl = 12; }), {}, 87, 0, false, "request 12 is not served"},
        {w([](Wire& x) { x.respBuf = 3; }), {}, 122, 4, false, "reply buffer of 3 for 4 bytes"},
        {w([](Wire& x) {
             x.dataLen = 0x00010001;
             x.totalSize = 96 + 0x00010001;
         }),
         Bytes(0x00010001, 0xEE), 14, 0, false,
         "data above 64 KiB: refused, its data consumed, the client kept"},
        {w([](Wire& x) {
             x.dataLen = 0xFFFFFFFF;
             x.totalSize = 95 + 0;
         }),
         {},
         13,
         0,
         true,
         "a rejected header whose data could never be read"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto c = connectTo(u"USB001");
        const Reply r = roundTrip(c, rows[i].wire.bytes(), rows[i].data);
        ASSERT_EQ(r.result, ERROR_SUCCESS) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(r.field(36), rows[i].error) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(r.field(0), 0x5F535053u) << "row " << i << ": signature rewritten";
        EXPECT_EQ(r.field(4), 20u) << "row " << i << ": version rewritten";
        EXPECT_EQ(r.field(44), rows[i].cbReturned) << "row " << i << ": " << rows[i].why;
        EXPECT_TRUE(r.data.empty()) << "row " << i << ": no data behind a refusal";
        // The same connection serves the next request, unless the client was dropped.
        Wire next;
        next.chk = 77;
        next.ctrl = sdk::CTL_GET_SRV_STATUS;
        next.respBuf = 4;
        const Reply after = roundTrip(c, next.bytes());
        if (rows[i].dropped) {
            EXPECT_NE(after.result, ERROR_SUCCESS) << "row " << i << ": " << rows[i].why;
        } else {
            ASSERT_EQ(after.result, ERROR_SUCCESS) << "row " << i << ": " << rows[i].why;
            EXPECT_EQ(after.field(16), 77u) << "row " << i << ": in step";
            EXPECT_EQ(after.field(36), 0u) << "row " << i;
        }
    }
}

TEST(SdkPipe, AClientThatStopsOrDiesHalfWayNeverBlocksTheService) {
    kbxtest::TempRoot root;
    EchoServer server(u"USB002", true, 150);
    ASSERT_TRUE(server.created());
    Wire status;
    status.ctrl = sdk::CTL_GET_SRV_STATUS;
    status.respBuf = 4;
    const Bytes whole = status.bytes();
    {
        // Dies after half a header: the read ends with a broken pipe.
        auto c = connectTo(u"USB002");
        ASSERT_EQ(c.write(Bytes(whole.begin(), whole.begin() + 48), 1000), ERROR_SUCCESS);
    }
    {
        // Stays, silent, after half its data: the rest of a begun message is waited for a bounded time.
        Wire io;
        io.ctrl = sdk::DNL_DIRECT_IO;
        io.dataLen = 200;
        io.totalSize = 296;
        auto c = connectTo(u"USB002");
        Bytes partial = io.bytes();
        partial.resize(96 + 100, 0x41);
        ASSERT_EQ(c.write(partial, 1000), ERROR_SUCCESS);
        const auto start = std::chrono::steady_clock::now();
        auto next = connectTo(u"USB002"); // taken once the silent client is dropped
        const Reply r = roundTrip(next, whole);
        EXPECT_EQ(r.result, ERROR_SUCCESS);
        EXPECT_EQ(r.field(36), 0u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // The silent client was told why before it was dropped.
        Bytes head(96);
        ASSERT_EQ(c.readAll(head, 1000), ERROR_SUCCESS);
        EXPECT_EQ(rd32(head, 36), ERROR_TIMEOUT);
        EXPECT_NE(c.readAll(head, 1000), ERROR_SUCCESS) << "and then disconnected";
    }
    const auto failures = server.readFailures();
    ASSERT_GE(failures.size(), 1u);
    EXPECT_EQ(failures[0], ERROR_BROKEN_PIPE) << "the client that died half way";
}

TEST(SdkPipe, AClientKilledMidRequestFreesThePipe) {
    kbxtest::TempRoot root;
    EchoServer server(u"USB007", true, 10000); // a long rest time: only the kill may end the read early
    ASSERT_TRUE(server.created());
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / "sdk_service_test_helper";
    how.searchPath = false;
    how.arguments = {"USB007"};
    how.output = platform::StandardStream::fromDescriptor(out[1]);
    platform::Process helper;
    ASSERT_EQ(platform::Process::start(how, helper), ERROR_SUCCESS);
    ::close(out[1]);
    char ready[6] = {};
    ASSERT_EQ(::read(out[0], ready, 6), 6) << "the helper wrote half a header";
    ::close(out[0]);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(helper.kill(SIGKILL), ERROR_SUCCESS);
    ASSERT_EQ(helper.wait(5000), WAIT_OBJECT_0);

    Wire status;
    status.chk = 5;
    status.ctrl = sdk::CTL_GET_SRV_STATUS;
    status.respBuf = 4;
    auto next = connectTo(u"USB007");
    const Reply r = roundTrip(next, status.bytes());
    EXPECT_EQ(r.result, ERROR_SUCCESS);
    EXPECT_EQ(r.field(16), 5u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    const auto failures = server.readFailures();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures[0], ERROR_BROKEN_PIPE);
}

TEST(SdkPipe, TwoClientsAtOnceTakeTurnsOnOneInstance) {
    kbxtest::TempRoot root;
    EchoServer server(u"IP_10.0.0.9", false);
    ASSERT_TRUE(server.created());
    std::atomic<int> good{0};
    auto client = [&](std::uint32_t base) {
        for (std::uint32_t i = 0; i < 20; ++i) {
            platform::PipeConnection c;
            if (platform::PipeConnection::connect(pipeName(u"IP_10.0.0.9"), clientOptions(), 5000, c) != 0)
                continue;
            Wire io;
            io.chk = base + i;
            io.ctrl = sdk::DNL_DIRECT_IO;
            io.dataLen = 4;
            io.totalSize = 100;
            io.respBuf = 4;
            const Bytes payload = {std::uint8_t(base), std::uint8_t(i), 0x55, 0xAA};
            const Reply r = roundTrip(c, io.bytes(), payload);
            if (r.result == 0 && r.field(16) == base + i && r.data == payload)
                ++good;
        }
    };
    std::thread a(client, 0x100), b(client, 0x200);
    a.join();
    b.join();
    EXPECT_EQ(good.load(), 40);
}

TEST(SdkPipe, CancelEndsAWaitForAClientAndAPendingRead) {
    kbxtest::TempRoot root;
    auto cancel = platform::PipeCancel::make();
    CPipe2 pipe(cancel);
    ASSERT_TRUE(pipe.CreatePipe(u"USB003", 2));
    EXPECT_TRUE(pipe.asbEvent().valid());
    EXPECT_TRUE(pipe.scnEvent().valid());
    EXPECT_EQ(std::u16string(pipe.logName()), u"\\pipe\\dnl2s_usb003_002");

    EXPECT_TRUE(pipe.ConnectPipe(20)) << "a wait that times out is no failure";
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_FALSE(pipe.connected());

    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel->set();
    });
    EXPECT_FALSE(pipe.ConnectPipe(INFINITE));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    later.join();
    cancel->reset();

    platform::PipeConnection c;
    std::thread client(
        [&] { platform::PipeConnection::connect(sdk::sdkPipeName(u"USB003", 2), clientOptions(), 2000, c); });
    ASSERT_TRUE(pipe.ConnectPipe(2000));
    client.join();
    ASSERT_TRUE(pipe.connected());
    EXPECT_EQ(pipe.ReadDataFromClt(nullptr, 0, 0), ERROR_SUCCESS) << "length 0 touches nothing";
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel->set();
    });
    SdkRequest req;
    EXPECT_FALSE(pipe.ReadHeader(req, INFINITE));
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    stopper.join();
}
