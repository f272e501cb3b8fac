#include "platform/pipe/PipeServer.h"
#include "platform/process/Process.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::u16string kName = u"\\\\.\\pipe\\dnl2s_Test_000";

std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed = 0) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::uint8_t((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return v;
}

std::vector<std::uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

using Clock = std::chrono::steady_clock;

// A socket file as a server leaves it when it ends without removing it.
void leaveStaleSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
    ::close(fd);
}

class PipeTest : public ::testing::Test {
protected:
    fs::path folder() const { return root.path() / "Run" / "pipes"; }

    PipeServerOptions serverOptions() const {
        PipeServerOptions o;
        o.folder = folder();
        return o;
    }
    PipeClientOptions clientOptions() const {
        PipeClientOptions o;
        o.folder = folder();
        return o;
    }

    // A server and one connected client on it.
    void connectPair(PipeServer& server, PipeConnection& serverEnd, PipeConnection& client,
                     std::size_t clientMax = kDefaultPipeMessage) {
        ASSERT_EQ(PipeServer::create(kName, serverOptions(), server), ERROR_SUCCESS);
        DWORD accepted = ERROR_GEN_FAILURE;
        std::thread t([&] { accepted = server.accept(serverEnd, 5000); });
        PipeClientOptions o = clientOptions();
        o.maxMessage = clientMax;
        EXPECT_EQ(PipeConnection::connect(kName, o, 5000, client), ERROR_SUCCESS);
        t.join();
        ASSERT_EQ(accepted, ERROR_SUCCESS);
    }

    kbxtest::TempRoot root;
};

} // namespace

TEST_F(PipeTest, MessagesKeepTheirBoundariesUpToTheCap) {
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    struct Row {
        std::size_t size;
        DWORD writeResult;
        const char* why;
    };
    static const Row rows[] = {
        {0, ERROR_SUCCESS, "a zero-length message is a message"},
        {1, ERROR_SUCCESS, "one byte"},
        {96, ERROR_SUCCESS, "one SDK header"},
        {kDefaultPipeMessage - 1, ERROR_SUCCESS, "just below the cap"},
        {kDefaultPipeMessage, ERROR_SUCCESS, "exactly the cap"},
        {kDefaultPipeMessage + 1, ERROR_INVALID_PARAMETER, "over the cap: refused, nothing sent"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto sent = pattern(rows[i].size, unsigned(i));
        ASSERT_EQ(client.writeMessage(sent, 1000), rows[i].writeResult) << "row " << i << ": " << rows[i].why;
        if (rows[i].writeResult != ERROR_SUCCESS)
            continue;
        std::vector<std::uint8_t> got = text("stale");
        ASSERT_EQ(serverEnd.readMessage(got, 1000), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(got, sent) << "row " << i << ": " << rows[i].why;
        // And back, into a buffer of exactly the message's size.
        ASSERT_EQ(serverEnd.writeMessage(got, 1000), ERROR_SUCCESS) << "row " << i;
        std::vector<std::uint8_t> back(rows[i].size + 1, 0xEE);
        std::size_t n = 99;
        ASSERT_EQ(client.readMessage(std::span(back).first(rows[i].size), n, 1000), ERROR_SUCCESS)
            << "row " << i;
        EXPECT_EQ(n, rows[i].size) << "row " << i;
        EXPECT_EQ(std::vector(back.begin(), back.begin() + std::ptrdiff_t(n)), sent) << "row " << i;
    }
    // Nothing of the refused message arrived: the next read finds the next message.
    ASSERT_EQ(client.writeMessage(text("after"), 1000), ERROR_SUCCESS);
    std::vector<std::uint8_t> got;
    ASSERT_EQ(serverEnd.readMessage(got, 1000), ERROR_SUCCESS);
    EXPECT_EQ(got, text("after"));
}

TEST_F(PipeTest, AShortBufferGetsMoreDataAndTheRestComesNext) {
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    ASSERT_EQ(client.writeMessage(text("0123456789"), 1000), ERROR_SUCCESS);
    ASSERT_EQ(client.writeMessage(text("next"), 1000), ERROR_SUCCESS);
    struct Row {
        std::size_t buffer;
        DWORD result;
        const char* part;
    };
    static const Row rows[] = {
        {4, ERROR_MORE_DATA, "0123"},
        {4, ERROR_MORE_DATA, "4567"},
        {4, ERROR_SUCCESS, "89"},
        {16, ERROR_SUCCESS, "next"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        std::vector<std::uint8_t> buf(rows[i].buffer);
        std::size_t n = 0;
        EXPECT_EQ(serverEnd.readMessage(buf, n, 1000), rows[i].result) << "row " << i;
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + std::ptrdiff_t(n)), rows[i].part) << "row " << i;
    }
}

TEST_F(PipeTest, AMessageOverTheReadersBoundIsRefusedAndTheNextOneArrives) {
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client, kMaxPipeMessage);
    ASSERT_EQ(client.writeMessage(pattern(kDefaultPipeMessage + 1), 1000), ERROR_SUCCESS);
    ASSERT_EQ(client.writeMessage(text("fine"), 1000), ERROR_SUCCESS);
    std::vector<std::uint8_t> got;
    EXPECT_EQ(serverEnd.readMessage(got, 1000), ERROR_INVALID_DATA);
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(serverEnd.readMessage(got, 1000), ERROR_SUCCESS);
    EXPECT_EQ(got, text("fine"));
}

TEST_F(PipeTest, BytesReadAsAStreamAcrossMessages) {
    // The SDK's exchange: a 96-byte header, then data, read as "96 bytes" and "n bytes" whatever messages the
    // writer made of them.
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    const auto header = pattern(96, 1), data = pattern(200000, 2);
    std::vector<std::uint8_t> joined = header;
    joined.insert(joined.end(), data.begin(), data.begin() + 1000);
    std::size_t written = 0;
    ASSERT_EQ(client.write(joined, 1000, &written), ERROR_SUCCESS);
    EXPECT_EQ(written, joined.size());
    ASSERT_EQ(client.writeMessage({}, 1000), ERROR_SUCCESS); // skipped by a byte reader
    std::thread writer([&] { EXPECT_EQ(client.write(std::span(data).subspan(1000), 5000), ERROR_SUCCESS); });
    std::vector<std::uint8_t> h(96), d(data.size());
    EXPECT_EQ(serverEnd.readAll(h, 5000), ERROR_SUCCESS);
    std::size_t got = 0;
    EXPECT_EQ(serverEnd.readAll(d, 5000, &got), ERROR_SUCCESS);
    writer.join();
    EXPECT_EQ(got, data.size());
    EXPECT_EQ(h, header);
    EXPECT_EQ(d, data);
    EXPECT_EQ(client.write({}, 0), ERROR_SUCCESS) << "nothing to send is no error";
}

TEST_F(PipeTest, TimeOutsAreHonoured) {
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    struct Row {
        const char* what;
        DWORD timeout;
        DWORD expected;
    };
    const Row rows[] = {
        {"read", 0, ERROR_TIMEOUT},   {"read", 120, ERROR_TIMEOUT},   {"readAll", 120, ERROR_TIMEOUT},
        {"accept", 0, ERROR_TIMEOUT}, {"accept", 120, ERROR_TIMEOUT},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string what = rows[i].what;
        const auto t0 = Clock::now();
        DWORD r;
        std::vector<std::uint8_t> buf(8);
        std::size_t n = 0;
        PipeConnection another;
        if (what == "read")
            r = serverEnd.read(buf, n, rows[i].timeout);
        else if (what == "readAll")
            r = serverEnd.readAll(buf, rows[i].timeout);
        else
            r = server.accept(another, rows[i].timeout);
        const auto took = Clock::now() - t0;
        EXPECT_EQ(r, rows[i].expected) << "row " << i << ": " << what;
        EXPECT_GE(took, std::chrono::milliseconds(rows[i].timeout)) << "row " << i;
        EXPECT_LT(took, std::chrono::milliseconds(rows[i].timeout) + 2s) << "row " << i;
    }
}

TEST_F(PipeTest, ABusyServerMakesTheClientWaitAndTimeOut) {
    // One instance: the server serves one client and accepts nobody else meanwhile.
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    PipeConnection second;
    auto t0 = Clock::now();
    EXPECT_EQ(PipeConnection::connect(kName, clientOptions(), 150, second), ERROR_SEM_TIMEOUT);
    EXPECT_GE(Clock::now() - t0, 150ms);
    EXPECT_FALSE(second.valid());
    EXPECT_EQ(PipeConnection::connect(kName, clientOptions(), 0, second), ERROR_PIPE_BUSY);
    // The clients that gave up are not handed to the server later.
    PipeConnection ghost;
    EXPECT_EQ(server.accept(ghost, 100), ERROR_TIMEOUT);

    // A client waiting while the first is served gets the pipe as soon as the server takes the next one.
    DWORD waited = ERROR_GEN_FAILURE;
    std::thread t([&] { waited = PipeConnection::connect(kName, clientOptions(), 5000, second); });
    std::this_thread::sleep_for(100ms);
    serverEnd.close();
    PipeConnection next;
    EXPECT_EQ(server.accept(next, 5000), ERROR_SUCCESS);
    t.join();
    EXPECT_EQ(waited, ERROR_SUCCESS);
    EXPECT_EQ(next.peer().pid, ::getpid());
}

// A server that picks whom it serves: a full queue of waiting clients and a connection dropped untaken are
// both waited out within the client's time-out, clients that gave up are passed over, and a server that
// drops everyone is busy for the whole time-out.
TEST_F(PipeTest, AFullQueueOrAConnectionDroppedUntakenIsWaitedOutWithinTheTimeOut) {
    PipeServerOptions o = serverOptions();
    o.backlog = 1;
    PipeServer server;
    ASSERT_EQ(PipeServer::create(kName, o, server), ERROR_SUCCESS);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, server.socketPath().c_str());
    std::vector<UniqueFd> fillers;
    for (int i = 0; i < 16; ++i) {
        UniqueFd f(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (::connect(f.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
        fillers.push_back(std::move(f));
    }
    ASSERT_FALSE(fillers.empty());
    std::atomic<DWORD> result{ERROR_GEN_FAILURE};
    PipeConnection client;
    std::thread t([&] { result = PipeConnection::connect(kName, clientOptions(), 5000, client); });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(result, ERROR_GEN_FAILURE) << "the client waits while the queue is full";
    const int queued = int(fillers.size());
    fillers.clear();
    int gaveUp = 0, dropped = 0;
    const auto end = Clock::now() + 5s;
    for (PipeConnection taken; Clock::now() < end;) {
        const DWORD e = server.takeWaiting(taken);
        if (e == ERROR_NO_DATA) {
            ++gaveUp;
        } else if (e == ERROR_NO_MORE_ITEMS) {
            server.waitForClient(100);
        } else if (e == ERROR_SUCCESS && dropped++ == 0) {
            taken.close();
        } else {
            ASSERT_EQ(e, ERROR_SUCCESS);
            EXPECT_EQ(taken.sendAccepted(), ERROR_SUCCESS);
            break;
        }
    }
    t.join();
    EXPECT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(gaveUp, queued) << "every client that gave up was passed over";
    EXPECT_EQ(dropped, 2) << "once dropped, then taken";

    std::atomic<bool> stop{false};
    std::thread dropper([&] {
        for (PipeConnection c; !stop;)
            if (server.takeWaiting(c) == ERROR_SUCCESS)
                c.close();
            else
                server.waitForClient(10);
    });
    const auto t0 = Clock::now();
    PipeConnection refused;
    EXPECT_EQ(PipeConnection::connect(kName, clientOptions(), 200, refused), ERROR_SEM_TIMEOUT);
    EXPECT_GE(Clock::now() - t0, 200ms);
    stop = true;
    dropper.join();
}

TEST_F(PipeTest, CancelWakesBlockedWaits) {
    auto cancel = PipeCancel::make();
    PipeServerOptions so = serverOptions();
    so.cancel = cancel;
    PipeServer server;
    ASSERT_EQ(PipeServer::create(kName, so, server), ERROR_SUCCESS);
    struct Row {
        const char* what;
    };
    static const Row rows[] = {{"accept"}, {"read"}, {"connect"}};
    // The served connection (inherits the server's cancel) and a busy server for the waiting connect.
    PipeConnection serverEnd, client;
    {
        std::thread t([&] { EXPECT_EQ(server.accept(serverEnd, 5000), ERROR_SUCCESS); });
        ASSERT_EQ(PipeConnection::connect(kName, clientOptions(), 5000, client), ERROR_SUCCESS);
        t.join();
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string what = rows[i].what;
        cancel->reset();
        DWORD r = ERROR_GEN_FAILURE;
        std::atomic<bool> done{false};
        const auto t0 = Clock::now();
        std::thread t([&] {
            if (what == "accept") {
                PipeConnection c;
                r = server.accept(c, INFINITE);
            } else if (what == "read") {
                std::vector<std::uint8_t> m;
                r = serverEnd.readMessage(m, INFINITE);
            } else {
                PipeClientOptions o = clientOptions();
                o.cancel = cancel;
                PipeConnection c;
                r = PipeConnection::connect(kName, o, INFINITE, c);
            }
            done = true;
        });
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(done) << "row " << i << ": " << what << " should still wait";
        cancel->set();
        t.join();
        EXPECT_EQ(r, ERROR_CANCELLED) << "row " << i << ": " << what;
        EXPECT_LT(Clock::now() - t0, 2s) << "row " << i;
    }
    // A message that is already there is still read while the signal is set.
    ASSERT_TRUE(cancel->isSet());
    ASSERT_EQ(client.writeMessage(text("x"), 1000), ERROR_SUCCESS);
    std::vector<std::uint8_t> m;
    EXPECT_EQ(serverEnd.readMessage(m, INFINITE), ERROR_SUCCESS);
}

TEST_F(PipeTest, BothEndsKnowWhoIsAtTheOtherEnd) {
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    for (const PipeConnection* end : {&serverEnd, &client}) {
        EXPECT_EQ(end->peer().pid, ::getpid());
        EXPECT_EQ(end->peer().uid, ::geteuid());
        EXPECT_EQ(end->peer().gid, ::getegid());
    }
    // The client checks the server's user before it sends anything.
    PipeClientOptions o = clientOptions();
    o.serverUid = ::geteuid() + 1;
    PipeConnection wrong;
    serverEnd.close();
    EXPECT_EQ(PipeConnection::connect(kName, o, 1000, wrong), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(wrong.valid());
    o.serverUid = ::geteuid();
    std::thread t([&] {
        PipeConnection c;
        EXPECT_EQ(server.accept(c, 5000), ERROR_SUCCESS);
    });
    EXPECT_EQ(PipeConnection::connect(kName, o, 5000, wrong), ERROR_SUCCESS);
    t.join();
}

TEST_F(PipeTest, ASecondUserSeesTheServersUser) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run a client as a second user (uid 65534)";
    // A folder the other user may enter, beside the private test root.
    std::string shared = "/tmp/kbxpipe-XXXXXX";
    ASSERT_NE(::mkdtemp(shared.data()), nullptr);
    ::chmod(shared.c_str(), 0755);
    const fs::path helper = kbxtest::builtBinFolder() / "pipe_test_helper";
    struct Row {
        unsigned socketMode;
        std::string requiredServer;
        std::string expected;
        const char* why;
    };
    const Row rows[] = {
        {0666, "0", "connect=0 server=0 reply=seen 65534/65534", "open to every user; server checked"},
        {0666, "1000", "connect=5 server=-1", "the client refuses a server of another user"},
        {0600, "-", "connect=5 server=-1", "owner-only socket"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        PipeServerOptions so;
        so.folder = fs::path(shared) / "kbxvq";
        so.socketMode = rows[i].socketMode;
        PipeServer server;
        ASSERT_EQ(PipeServer::create(kName, so, server), ERROR_SUCCESS) << "row " << i;
        const fs::path out = fs::path(shared) / ("out" + std::to_string(i));
        ProcessStart how;
        how.program = "/usr/bin/setpriv";
        how.arguments = {"--reuid=65534",        "--regid=65534",
                         "--clear-groups",       helper.string(),
                         so.folder.string(),     "\\\\.\\pipe\\DNL2S_test_000",
                         rows[i].requiredServer, "hi"};
        how.output = StandardStream::toFile(out);
        Process p;
        ASSERT_EQ(Process::start(how, p), ERROR_SUCCESS) << "row " << i;
        if (rows[i].expected.find("reply") != std::string::npos) {
            PipeConnection c;
            ASSERT_EQ(server.accept(c, 5000), ERROR_SUCCESS) << "row " << i;
            EXPECT_EQ(c.peer().uid, 65534u) << "row " << i;
            EXPECT_EQ(c.peer().gid, 65534u) << "row " << i;
            EXPECT_EQ(c.peer().pid, p.pid()) << "row " << i;
            std::vector<std::uint8_t> m;
            ASSERT_EQ(c.readMessage(m, 5000), ERROR_SUCCESS) << "row " << i;
            EXPECT_EQ(m, text("hi")) << "row " << i;
            const std::string reply =
                "seen " + std::to_string(c.peer().uid) + "/" + std::to_string(c.peer().gid);
            EXPECT_EQ(c.writeMessage(text(reply), 5000), ERROR_SUCCESS) << "row " << i;
        }
        ASSERT_EQ(p.wait(10000), WAIT_OBJECT_0) << "row " << i;
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, rows[i].expected) << "row " << i << ": " << rows[i].why;
    }
    fs::remove_all(shared);
}

TEST_F(PipeTest, ConcurrentClientsAreServedByAnAcceptLoop) {
    PipeServer server;
    ASSERT_EQ(PipeServer::create(kName, serverOptions(), server), ERROR_SUCCESS);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Two accepting threads, each serving its connections on threads of their own: echo with a prefix.
    for (int a = 0; a < 2; ++a)
        workers.emplace_back([&] {
            std::vector<std::thread> sessions;
            while (!stop) {
                PipeConnection c;
                if (server.accept(c, 50) != ERROR_SUCCESS)
                    continue;
                sessions.emplace_back([conn = std::move(c)]() mutable {
                    std::vector<std::uint8_t> m;
                    while (conn.readMessage(m, 5000) == ERROR_SUCCESS) {
                        m.insert(m.begin(), 'R');
                        if (conn.writeMessage(m, 5000) != ERROR_SUCCESS)
                            break;
                    }
                });
            }
            for (auto& s : sessions)
                s.join();
        });
    constexpr int kClients = 8, kRounds = 50;
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k)
        clients.emplace_back([&, k] {
            PipeConnection c;
            ASSERT_EQ(PipeConnection::connect(kName, clientOptions(), 5000, c), ERROR_SUCCESS);
            for (int i = 0; i < kRounds; ++i) {
                const auto sent = pattern(std::size_t(1 + (k * 977 + i * 131) % 3000), unsigned(k * 100 + i));
                ASSERT_EQ(c.writeMessage(sent, 5000), ERROR_SUCCESS);
                std::vector<std::uint8_t> got;
                ASSERT_EQ(c.readMessage(got, 5000), ERROR_SUCCESS);
                ASSERT_EQ(got.size(), sent.size() + 1);
                if (std::equal(sent.begin(), sent.end(), got.begin() + 1))
                    ++good;
            }
        });
    for (auto& c : clients)
        c.join();
    stop = true;
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(good, kClients * kRounds);
}

TEST_F(PipeTest, OneServerPerNameAndARestartOverAStaleSocket) {
    PipeServer first, second;
    ASSERT_EQ(PipeServer::create(kName, serverOptions(), first), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_socket(first.socketPath()));
    EXPECT_EQ(PipeServer::create(u"\\\\.\\pipe\\DNL2S_TEST_000", serverOptions(), second), ERROR_PIPE_BUSY)
        << "the same name in another case is the same pipe";
    EXPECT_TRUE(fs::is_socket(first.socketPath())) << "the live server's socket stays";
    first.close();
    EXPECT_FALSE(fs::exists(folder() / "dnl2s_test_000"));
    PipeConnection c;
    EXPECT_EQ(PipeConnection::connect(kName, clientOptions(), 100, c), ERROR_FILE_NOT_FOUND);

    // A server that ended without cleaning up leaves its socket file: connecting finds nobody, and the next
    // server replaces it.
    const fs::path stale = folder() / "dnl2s_test_000";
    leaveStaleSocket(stale);
    ASSERT_TRUE(fs::is_socket(stale));
    EXPECT_EQ(PipeConnection::connect(kName, clientOptions(), 100, c), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(PipeServer::create(kName, serverOptions(), second), ERROR_SUCCESS);
    std::thread t([&] {
        PipeConnection s;
        EXPECT_EQ(second.accept(s, 5000), ERROR_SUCCESS);
    });
    EXPECT_EQ(PipeConnection::connect(kName, clientOptions(), 5000, c), ERROR_SUCCESS);
    t.join();
}

TEST_F(PipeTest, WhatIsNotOurSocketIsNeverRemoved) {
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0755);
    const fs::path inTheWay = folder() / "dnl2s_test_000";
    std::ofstream(inTheWay) << "keep me";
    PipeServer server;
    EXPECT_EQ(PipeServer::create(kName, serverOptions(), server), ERROR_ALREADY_EXISTS);
    std::ifstream in(inTheWay);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
    fs::remove(inTheWay);
    fs::create_directory(inTheWay);
    EXPECT_EQ(PipeServer::create(kName, serverOptions(), server), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(fs::is_directory(inTheWay));
    fs::remove(inTheWay);
    if (::geteuid() == 0) {
        // A stale socket of another user stays where it is.
        leaveStaleSocket(inTheWay);
        ASSERT_EQ(::chown(inTheWay.c_str(), 65534, 65534), 0);
        EXPECT_EQ(PipeServer::create(kName, serverOptions(), server), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(fs::is_socket(inTheWay));
    }
}

TEST_F(PipeTest, TheFolderAndTheSocketGetTheirModes) {
    const mode_t oldMask = ::umask(0077);
    struct Row {
        unsigned folderMode, socketMode;
    };
    static const Row rows[] = {{0755, 0666}, {0700, 0600}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        fs::remove_all(folder());
        PipeServerOptions o = serverOptions();
        o.folderMode = rows[i].folderMode;
        o.socketMode = rows[i].socketMode;
        PipeServer server;
        ASSERT_EQ(PipeServer::create(kName, o, server), ERROR_SUCCESS) << "row " << i;
        struct stat st {};
        ASSERT_EQ(::stat(folder().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, rows[i].folderMode) << "row " << i << ": despite the umask";
        EXPECT_EQ(st.st_uid, ::geteuid()) << "row " << i;
        ASSERT_EQ(::stat(server.socketPath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, rows[i].socketMode) << "row " << i;
    }
    ::umask(oldMask);
}

TEST_F(PipeTest, AnUnsafeFolderIsRefused) {
    PipeServer server;
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0777);
    EXPECT_EQ(PipeServer::create(kName, serverOptions(), server), ERROR_ACCESS_DENIED) << "others may write";
    ::chmod(folder().c_str(), 0755);
    const fs::path link = root.path() / "Run" / "linked";
    fs::create_directory_symlink(folder(), link);
    PipeServerOptions o = serverOptions();
    o.folder = link;
    EXPECT_EQ(PipeServer::create(kName, o, server), ERROR_DIRECTORY)
        << "a symbolic link in place of the folder";
    if (::geteuid() == 0) {
        ::chown(folder().c_str(), 65534, 65534);
        EXPECT_EQ(PipeServer::create(kName, serverOptions(), server), ERROR_ACCESS_DENIED)
            << "another's folder";
    }
    o.folder.clear();
    EXPECT_EQ(PipeServer::create(kName, o, server), ERROR_INVALID_PARAMETER);
}

TEST_F(PipeTest, AClosedPeerIsSeenByReadsAndWrites) {
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    EXPECT_FALSE(client.peerClosed());
    ASSERT_EQ(serverEnd.writeMessage(text("last words"), 1000), ERROR_SUCCESS);
    serverEnd.close();
    EXPECT_TRUE(client.peerClosed());
    std::vector<std::uint8_t> m;
    EXPECT_EQ(client.readMessage(m, 1000), ERROR_SUCCESS) << "what was sent before still arrives";
    EXPECT_EQ(m, text("last words"));
    EXPECT_EQ(client.readMessage(m, 1000), ERROR_BROKEN_PIPE);
    EXPECT_EQ(client.writeMessage(text("anyone?"), 1000), ERROR_NO_DATA);
    PipeConnection never;
    std::size_t n = 0;
    EXPECT_EQ(never.read(m, n, 0), ERROR_INVALID_HANDLE);
}

TEST_F(PipeTest, AFolderPathLongerThanASocketAddressWorks) {
    PipeServerOptions so = serverOptions();
    so.folder = root.path() / std::string(60, 'a') / std::string(60, 'b');
    PipeClientOptions co = clientOptions();
    co.folder = so.folder;
    ASSERT_GT((so.folder / "dnl2s_test_000").string().size(), sizeof(sockaddr_un::sun_path));
    PipeServer server;
    ASSERT_EQ(PipeServer::create(kName, so, server), ERROR_SUCCESS);
    std::thread t([&] {
        PipeConnection s;
        EXPECT_EQ(server.accept(s, 5000), ERROR_SUCCESS);
        EXPECT_EQ(s.writeMessage(text("long way"), 1000), ERROR_SUCCESS);
    });
    PipeConnection c;
    EXPECT_EQ(PipeConnection::connect(kName, co, 5000, c), ERROR_SUCCESS);
    std::vector<std::uint8_t> m;
    EXPECT_EQ(c.readMessage(m, 5000), ERROR_SUCCESS);
    EXPECT_EQ(m, text("long way"));
    t.join();
    server.close();
    EXPECT_FALSE(fs::exists(so.folder / "dnl2s_test_000"));
}

// Open files go with a message only to a reader that asked for them, and no more than it asked: a peer
// cannot fill the other end's table of files.
TEST_F(PipeTest, OpenFilesReachOnlyAReaderThatAskedForThem) {
    PipeServer server;
    PipeConnection serverEnd, client;
    connectPair(server, serverEnd, client);
    const int files[] = {::open("/dev/null", O_RDONLY | O_CLOEXEC), ::open("/dev/null", O_RDONLY | O_CLOEXEC),
                         ::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    const auto one = text("one");
    std::vector<std::uint8_t> got;
    // The server never asked: the files are closed on arrival, the message comes.
    ASSERT_EQ(client.write(one, 1000, nullptr, files), ERROR_SUCCESS);
    ASSERT_EQ(serverEnd.readMessage(got, 1000), ERROR_SUCCESS);
    EXPECT_EQ(got, one);
    EXPECT_TRUE(serverEnd.takeDescriptors().empty());
    // A reader that takes two gets two, each an open file of its own.
    client.acceptDescriptors(2);
    ASSERT_EQ(serverEnd.write(one, 1000, nullptr, files), ERROR_SUCCESS);
    ASSERT_EQ(client.readMessage(got, 1000), ERROR_SUCCESS);
    std::vector<platform::UniqueFd> passed = client.takeDescriptors();
    ASSERT_EQ(passed.size(), 2u);
    for (const platform::UniqueFd& f : passed) {
        struct stat st {};
        EXPECT_EQ(::fstat(f.get(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null";
        EXPECT_NE(f.get(), files[0]);
    }
    EXPECT_TRUE(client.takeDescriptors().empty()) << "taken once";
    for (int f : files)
        ::close(f);
}
