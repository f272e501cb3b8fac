// The SDK road as an application sees it: the client library talking to the real service program (KbxVqSrv,
// started in a temporary root) and the printer emulator program behind a network port, each figure beside
// its floor in the same run:
// - direct I/O of 96 bytes with its framed reply, requests 150 ms apart as a POS program asks before each
//   receipt (median and 90th percentile in counters), and the same sent back to back, which the pause
//   between two status connections paces;
// - the status read of an open session, through the library and as the service answers it on the wire;
// - a 1 MB job;
// - the floors: one exchange of the network status protocol on a new connection, and the job over a bare
//   TCP connection with the print connection's 1460-byte send buffer.
// - `kbxsdk status` as a user runs it, one process on a port the service has closed (so that each run opens
//   it anew), round by round beside a Python script doing one status exchange with the printer (the peer);
//   goal: 1.5 times the script's wall time.
// Service, emulator and benchmark run as three processes; run the whole under taskset to place them.

#include "sdk/client/KbxVqSdk.h"

#include "EmulatorRun.h"
#include "ProcessRounds.h"
#include "SdkServiceRun.h"
#include "TempRoot.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "tests/sdk/service/WireClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// GS I 'A': the emulator answers 02 "1.00" 00 (the library hands over "1.00" 00); padded with ESC ! 0 (print
// mode, no answer) to 96 bytes.
std::vector<unsigned char> query96() {
    std::vector<unsigned char> q;
    while (q.size() < 93)
        q.insert(q.end(), {0x1B, 0x21, 0x00});
    q.insert(q.end(), {0x1D, 0x49, 0x41});
    return q;
}
const KbxVqSdkSelector kVersionFrame{4, 0xFF, 0x02, {0, 0}};

std::string freshLoopbackAddress() {
    std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    std::uniform_int_distribution<int> part(1, 254);
    return "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
           std::to_string(part(random));
}

// One temporary root with the emulator on an address of its own (9100, 26100), its port in the spooler,
// the service and one open session.
struct Road {
    kbxtest::TempRoot root;
    std::string address = freshLoopbackAddress();
    std::unique_ptr<kbxtest::EmulatorRun> printer;
    std::unique_ptr<kbxtest::SdkServiceRun> service;
    std::u16string port;
    uint32_t session = 0;
    bool ok = false;

    Road() {
        platform::setSpoolerBackend(nullptr);
        printer = std::make_unique<kbxtest::EmulatorRun>(root.path() / "labels", address, 9100, 26100);
        if (printer->printPort() == 0)
            return;
        port = u"IP_" + platform::utf8ToUtf16(address);
        platform::PortInfo p;
        p.portName = port;
        p.monitorName = platform::kStandardTcpIpMonitor;
        p.protocol = platform::PROTOCOL_RAWTCP_TYPE;
        p.hostAddress = platform::utf8ToUtf16(address);
        p.portNumber = 9100;
        if (platform::spoolerBackend().setPort(p) != ERROR_SUCCESS)
            return;
        // Setup writes the log settings; without the key every log line of the service would look for it
        // again.
        platform::RegistryKey key;
        if (platform::RegistryKey::create(platform::RegistryHive::LocalMachine,
                                          u"SOFTWARE\\DNL\\DavazedUvoviziRez", key) == ERROR_SUCCESS)
            key.setDword(u"LogLevelPos", 0);
        service = std::make_unique<kbxtest::SdkServiceRun>();
        if (!service->failure().empty())
            return;
        session = KBXVQSDK_OPEN_PORT_NAME;
        ok = KbxVqSdk_Open(port.c_str(), &session) == 0;
    }
    ~Road() {
        if (ok)
            KbxVqSdk_Close(session);
        service.reset();
        printer.reset();
    }

    bool directIo(const std::vector<unsigned char>& request) {
        unsigned char reply[64];
        uint32_t needed = 0;
        const uint32_t e =
            KbxVqSdk_GetCmdRespEx(session, &kVersionFrame, request.data(), uint32_t(request.size()), reply,
                                  sizeof reply, &needed, 3000);
        if (e != 0 || needed != 5 || reply[0] != '1')
            std::fprintf(stderr, "direct I/O: error %u, %u bytes %02x %02x %02x\n", e, needed, reply[0],
                         reply[1], reply[4]);
        return e == 0 && needed == 5 && reply[0] == '1';
    }
};

Road* road() {
    // One service for the whole run, as a POS program meets it; it goes when the program ends.
    static const std::unique_ptr<Road> r = std::make_unique<Road>();
    return r.get();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

void reportSamples(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
    state.counters["max_ms"] = percentile(ms, 1.0);
}

void BM_DirectIo96Paced150ms(benchmark::State& state) {
    Road* r = road();
    if (!r->ok) {
        state.SkipWithError("no service road");
        return;
    }
    const auto request = query96();
    r->directIo(request); // the session's first request enables the automatic status
    std::vector<double> samples;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const auto t0 = Clock::now();
        const bool ok = r->directIo(request);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError("direct I/O failed");
            return;
        }
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    reportSamples(state, samples);
}
BENCHMARK(BM_DirectIo96Paced150ms)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DirectIo96BackToBack(benchmark::State& state) {
    Road* r = road();
    if (!r->ok) {
        state.SkipWithError("no service road");
        return;
    }
    const auto request = query96();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!r->directIo(request)) {
            state.SkipWithError("direct I/O failed");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    reportSamples(state, samples);
}
BENCHMARK(BM_DirectIo96BackToBack)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StatusReadOpenSession(benchmark::State& state) {
    Road* r = road();
    if (!r->ok) {
        state.SkipWithError("no service road");
        return;
    }
    unsigned char asb[8];
    for (auto _ : state) {
        uint32_t returned = 0;
        if (KbxVqSdk_DevIoCtrl(r->session, u"SDK_GET_ASB_NO_CLR_CBS", nullptr, 0, nullptr, asb, sizeof asb,
                               &returned, 3000) != 0 ||
            returned == 0) {
            state.SkipWithError("status read failed");
            return;
        }
    }
}
BENCHMARK(BM_StatusReadOpenSession)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The service's own part of it: request 3 on a dynamic pipe of the session, in the wire records alone.
void BM_StatusRequestToService(benchmark::State& state) {
    Road* r = road();
    DWORD number = 0;
    platform::PipeConnection pipe;
    if (!r->ok || wire::openPort(r->port, number) != 0 || wire::connect(r->port, int(number), pipe) != 0) {
        state.SkipWithError("no dynamic pipe");
        return;
    }
    for (auto _ : state) {
        const wire::Reply reply = wire::exchange(pipe, wire::request(sdk::CTL_GET_CUR_ASB, 8));
        if (reply.result != 0 || reply.header.dwError != 0 || reply.data.size() != 8) {
            state.SkipWithError("status request failed");
            return;
        }
    }
    wire::exchange(pipe, wire::request(sdk::CTL_NOT_USED_SDK));
}
BENCHMARK(BM_StatusRequestToService)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

int connectTo(const std::string& address, int port, int sendBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (sendBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Floor of a read pass: one recorded-data request of the status protocol on a new connection.
void BM_FloorStatusExchange(benchmark::State& state) {
    Road* r = road();
    if (!r->ok) {
        state.SkipWithError("no service road");
        return;
    }
    const unsigned char request[13] = {'D', 'N', 'L', 0, 0, 0xC0, 0x80, 0, 0, 0, 0, 0x00, 0x10};
    for (auto _ : state) {
        const int fd = connectTo(r->address, 26100, 0);
        unsigned char reply[4096 + 13];
        bool ok = fd >= 0 && ::send(fd, request, sizeof request, MSG_NOSIGNAL) == 13;
        if (ok) {
            pollfd p{fd, POLLIN, 0};
            ok = ::poll(&p, 1, 2000) == 1 && ::recv(fd, reply, sizeof reply, 0) >= 13;
        }
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            state.SkipWithError("exchange failed");
            return;
        }
    }
}
BENCHMARK(BM_FloorStatusExchange)->Iterations(20)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::vector<unsigned char> job1MB() {
    // Raster lines of the full paper width (GS v 0, 72 bytes a row), no cut: the emulator takes it as
    // one image and prints nothing until the connection ends.
    std::vector<unsigned char> job;
    job.reserve(1 << 20);
    while (job.size() + 8 + 72 * 1000 <= (1u << 20)) {
        job.insert(job.end(), {0x1D, 0x76, 0x30, 0x00, 72, 0, 0xE8, 0x03});
        for (int i = 0; i < 72 * 1000; ++i)
            job.push_back(static_cast<unsigned char>((i * 7) & 0x55));
    }
    job.resize(1 << 20, 0x00);
    return job;
}

void BM_Job1MB(benchmark::State& state) {
    Road* r = road();
    if (!r->ok) {
        state.SkipWithError("no service road");
        return;
    }
    const auto job = job1MB();
    for (auto _ : state) {
        uint32_t written = 0;
        if (KbxVqSdk_DevIoCtrl(r->session, nullptr, job.data(), uint32_t(job.size()), &written, nullptr, 0,
                               nullptr, 60000) != 0 ||
            written != job.size()) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(job.size()));
}
BENCHMARK(BM_Job1MB)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor of the job: the same bytes over one TCP connection to the print port, with the print
// connection's send buffer of 1460 bytes and pieces of at most 1460 bytes.
void BM_FloorJob1MBRawTcp1460(benchmark::State& state) {
    Road* r = road();
    if (!r->ok) {
        state.SkipWithError("no service road");
        return;
    }
    const auto job = job1MB();
    const int fd = connectTo(r->address, 9100, 1460);
    if (fd < 0) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        std::size_t sent = 0;
        while (sent < job.size()) {
            const ssize_t n =
                ::send(fd, job.data() + sent, std::min<std::size_t>(1460, job.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                state.SkipWithError("send failed");
                ::close(fd);
                return;
            }
            sent += std::size_t(n);
        }
    }
    ::close(fd);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(job.size()));
}
BENCHMARK(BM_FloorJob1MBRawTcp1460)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// kbxsdk status beside Python's one status exchange, alternated. The bench's own session is closed first and
// each round waits until the service has closed the port (its close delay), so that kbxsdk opens it anew.
void KbxsdkStatusBesidePython(benchmark::State& state) {
    Road* r = road();
    const std::filesystem::path python = kbxbench::systemPython();
    if (!r->ok || python.empty()) {
        state.SkipWithError(!r->ok ? "no service road" : "python3 is not installed");
        return;
    }
    KbxVqSdk_Close(r->session);
    r->ok = false;
    kbxbench::Command ours;
    ours.argv = {(kbxtest::builtBinFolder() / "kbxsdk").string(), "--port", platform::utf16ToUtf8(r->port),
                 "status"};
    kbxbench::Command peer;
    peer.argv = {python.string(), "-c",
                 "import socket, sys\n"
                 "s = socket.create_connection((sys.argv[1], 26100), 2)\n"
                 "s.sendall(b'DNL\\0\\0\\xc0\\0\\0\\0\\0\\0\\x08\\0')\n"
                 "got = b''\n"
                 "while len(got) < 21:\n"
                 "    part = s.recv(64)\n"
                 "    if not part: break\n"
                 "    got += part\n"
                 "s.close()\n"
                 "print('status', got[13:21].hex())\n"
                 "sys.exit(0 if len(got) >= 21 else 1)\n",
                 r->address};
    kbxbench::PairedRounds rounds("kbxsdk status", "kbxsdk", "python_status",
                                  kbxbench::PairedRounds::Measure::Wall);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (!rounds.round(
                state, [&] { return kbxbench::runMeasured(ours); },
                [&] { return kbxbench::runMeasured(peer); }))
            break;
    }
    rounds.report(state);
}
BENCHMARK(KbxsdkStatusBesidePython)->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace
