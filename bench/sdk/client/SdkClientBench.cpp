// One direct I/O of 96 bytes with its reply through the client library, the test SDK server and the printer
// emulator; one exchange without the printer; a 1 MB job to the network port. Beside them, 96 bytes over a
// bare Unix socket and the job over a bare TCP connection to the emulator: the floor of each figure. Run them
// under taskset on one core and on two to see what placement costs.

#include "sdk/client/KbxVqSdk.h"
#include "tests/sdk/client/TestSdkServer.h"

#include "TempRoot.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Rig {
    kbxtest::TempRoot root;
    TestPrinter printer{root.path()};
    TestSdkServer server;
    uint32_t session = 0;
    bool ok = false;

    Rig() {
        const std::u16string port = printer.addNetworkPort(1);
        if (!printer.listening() || port.empty() || !server.start())
            return;
        session = KBXVQSDK_OPEN_PORT_NAME;
        ok = KbxVqSdk_Open(port.c_str(), &session) == 0;
    }
    ~Rig() {
        if (ok)
            KbxVqSdk_Close(session);
    }
};

void BM_DirectIo96(benchmark::State& state) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no rig");
        return;
    }
    // The memory-switch query, padded with status-enable commands to 96 bytes; the reply is the query's.
    std::vector<unsigned char> request = {0x12, 0x6C, 0x00};
    while (request.size() < 96)
        request.insert(request.end(), {0x1D, 0x61, 0xFF});
    std::vector<unsigned char> reply(4096);
    for (auto _ : state) {
        uint32_t written = 0, returned = 0;
        const uint32_t e = KbxVqSdk_DevIoCtrl(rig.session, u"DIRECT_IO_NASB", request.data(), 96, &written,
                                              reply.data(), uint32_t(reply.size()), &returned, 3000);
        if (e != 0 || returned == 0) {
            state.SkipWithError("direct I/O failed");
            return;
        }
    }
}
BENCHMARK(BM_DirectIo96)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// One exchange of client and server without the printer (the service's ring position): the share of the
// pipes and the library in a request.
void BM_PipeRoundTrip(benchmark::State& state) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no rig");
        return;
    }
    for (auto _ : state) {
        if (KbxVqSdk_DevIoCtrl(rig.session, u"GET_RAW_DATA_CLR", nullptr, 0, nullptr, nullptr, 0, nullptr,
                               3000) != 0) {
            state.SkipWithError("request failed");
            return;
        }
    }
}
BENCHMARK(BM_PipeRoundTrip)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_Job1MB(benchmark::State& state) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no rig");
        return;
    }
    std::vector<unsigned char> job(1 << 20);
    for (std::size_t i = 0; i < job.size(); ++i)
        job[i] = static_cast<unsigned char>(0x20 + i % 90);
    for (auto _ : state) {
        uint32_t written = 0;
        if (KbxVqSdk_DevIoCtrl(rig.session, nullptr, job.data(), uint32_t(job.size()), &written, nullptr, 0,
                               nullptr, 60000) != 0 ||
            written != job.size()) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(job.size()));
}
BENCHMARK(BM_Job1MB)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// 96 bytes out and back over a message socket pair with an echo thread.
void BM_RawUnixRoundTrip96(benchmark::State& state) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    std::thread echo([fd = fds[1]] {
        unsigned char b[96];
        for (;;) {
            const ssize_t n = ::recv(fd, b, sizeof b, 0);
            if (n <= 0 || ::send(fd, b, std::size_t(n), MSG_NOSIGNAL) != n)
                return;
        }
    });
    unsigned char out[96] = {}, in[96];
    for (auto _ : state)
        if (::send(fds[0], out, sizeof out, MSG_NOSIGNAL) != 96 || ::recv(fds[0], in, sizeof in, 0) != 96) {
            state.SkipWithError("round trip failed");
            break;
        }
    ::shutdown(fds[0], SHUT_RDWR);
    echo.join();
    ::close(fds[0]);
    ::close(fds[1]);
}
BENCHMARK(BM_RawUnixRoundTrip96)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

int connectToEmulator(const std::string& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(9100);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The 1 MB job straight to the emulator's print port, each on its own connection, until the socket took it
// all (as the job through the service ends when the port took it).
void BM_RawTcpJob1MB(benchmark::State& state) {
    kbxtest::TempRoot root;
    TestPrinter printer(root.path());
    std::vector<unsigned char> job(1 << 20);
    for (std::size_t i = 0; i < job.size(); ++i)
        job[i] = static_cast<unsigned char>(0x20 + i % 90);
    for (auto _ : state) {
        const int fd = printer.listening() ? connectToEmulator(printer.address()) : -1;
        if (fd < 0) {
            state.SkipWithError("no printer");
            return;
        }
        std::size_t sent = 0;
        while (sent < job.size()) {
            const ssize_t n = ::send(fd, job.data() + sent, job.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        ::close(fd);
        if (sent != job.size()) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(job.size()));
}
BENCHMARK(BM_RawTcpJob1MB)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
