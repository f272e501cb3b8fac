// The parts of one direct-I/O round trip that the service's inner parts carry: a request through the pipe
// end and back (header, 16 data bytes, reply of 8), and a small write through the port layer to the printer
// emulator's print connection on loopback. Goal of the whole round trip (with the service program): at most
// 150 us median; a Unix socket round trip is about 30 us. Then the same through a port session of the
// service's root: a status request (13) on the client's dynamic pipe, and a 64-byte direct-I/O write without
// response on the print pipe kept by a lock.

#include "sdk/service/Pipe2.h"
#include "sdk/service/Root.h"
#include "sdk/service/port/Globals.h"
#include "sdk/service/port/Lan.h"

#include "emulator/PrinterEmulator.h"
#include "platform/pipe/PipeName.h"
#include "platform/spooler/Spooler.h"
#include "tests/sdk/service/WireClient.h"
#include "tests/support/TempRoot.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

// The server half runs CPipe2 on its own thread while the timed loop plays the client on the main
// thread. Both meet at the pipe named by BENCH1 and 2, so CreatePipe and sdkPipeName have to be
// given the same pair.
void BM_PipeRequestRoundTrip(benchmark::State& state) {
    kbxtest::TempRoot root;
    auto cancel = platform::PipeCancel::make();
    CPipe2 pipe(cancel);
    // Created before the thread starts, so a failure can return with nothing to join and the
    // client never looks for a pipe that does not exist yet.
    if (!pipe.CreatePipe(u"BENCH1", 2)) {
        state.SkipWithError("no pipe");
        return;
    }
    std::thread server([&] {
        if (!pipe.ConnectPipe(5000) || !pipe.connected())
            return;
        SdkRequest req;
        // There is no time limit here; the loop ends when ReadHeader or WriteReply fails, which
        // the teardown below brings about.
        while (pipe.ReadHeader(req, INFINITE)) {
            req.header.cbReturned = 8;
            if (!pipe.WriteReply(req, true))
                break;
        }
    });
    platform::PipeClientOptions o;
    o.folder = platform::machineSocketFolder(sdk::kSdkSocketFolderName);
    platform::PipeConnection c;
    if (platform::PipeConnection::connect(sdk::sdkPipeName(u"BENCH1", 2), o, 5000, c) != 0) {
        state.SkipWithError("no connection");
        // The server may still be waiting in ConnectPipe. It has to be ended and joined before the
        // return, because destroying a joinable std::thread terminates the program.
        cancel->set();
        server.join();
        return;
    }
    sdk::SdkIpcHeader h;
    h.dwCtrlCode = sdk::DNL_DIRECT_IO;
    h.dwDataLen = 16;
    // A 96-byte header and 16 data bytes make 112 bytes for the request; the reply is 96 + 8 = 104
    // bytes, and the client reads exactly that many.
    h.dwTotalSize = 96 + 16;
    h.dwRespBufSize = 8;
    std::vector<std::uint8_t> request(96 + 16, 0x41);
    std::vector<std::uint8_t> reply(96 + 8);
    for (auto _ : state) {
        // The changing field makes each header differ, so encoding it is part of the measured
        // time. Only the header bytes are overwritten; the 0x41 data after them stays.
        ++h.dwChkCode;
        const auto head = sdk::encodeHeader(h);
        std::copy(head.begin(), head.end(), request.begin());
        if (c.write(request, 1000) != 0 || c.readAll(reply, 1000) != 0) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    // Order matters: the server sits in ReadHeader without a time limit and uses pipe by
    // reference, so the join comes after the close and the cancel, and before the locals go.
    c.close();
    cancel->set();
    server.join();
}
// Real time, because the server thread's share of the round trip would not show in the main
// thread's CPU time.
BENCHMARK(BM_PipeRequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_NetworkPortWrite(benchmark::State& state) {
    kbxtest::TempRoot root;
    platform::setSpoolerBackend(nullptr);
    kbxfixture::PrinterEmulator::Options o;
    o.device.labelFolder = root.path() / "labels";
    o.bindAddress = "127.77.0.1";
    o.verbose = false;
    kbxfixture::PrinterEmulator emulator(o);
    std::string error;
    // Listening starts before the serving thread does, so the port layer cannot connect too early
    // and a failure leaves no thread behind.
    if (!emulator.listen(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::atomic<bool> stop{false};
    std::thread serving([&] { emulator.run(stop); });
    platform::PortInfo p;
    p.portName = u"IP_127.77.0.1";
    p.monitorName = platform::kStandardTcpIpMonitor;
    p.hostAddress = u"127.77.0.1";
    platform::spoolerBackend().setPort(p);
    PortHandle h = 0;
    // A failed open does not return: the serving thread already runs, and the shared teardown
    // below has to stop and join it.
    if (pfnOpenPort(0, p.portName.c_str(), &h) != 0) {
        state.SkipWithError("open failed");
    } else {
        const std::vector<BYTE> data(64, 0x1B);
        for (auto _ : state) {
            DWORD written = 0;
            // A short write counts as a failure too, so every timed iteration stands for 64 bytes
            // accepted.
            if (pfnWritePort(h, data.data(), DWORD(data.size()), &written, 1000) != 0 ||
                written != data.size()) {
                state.SkipWithError("write failed");
                break;
            }
        }
    }
    // The ports end while the emulator still serves them; only then is it told to stop and joined,
    // as its thread refers to emulator and stop on this stack.
    pfnTerminatePorts();
    stop = true;
    serving.join();
}
BENCHMARK(BM_NetworkPortWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The service's root in this process, a network port on the emulator opened through it.
class SessionBench {
public:
    // A constructor has no result to return, so each failed step marks the benchmark state as
    // skipped and callers ask ok() before their loop.
    explicit SessionBench(benchmark::State& state) : state_(state) {
        platform::setSpoolerBackend(nullptr);
        kbxfixture::PrinterEmulator::Options o;
        o.device.labelFolder = root_.path() / "labels";
        o.bindAddress = "127.77.0.2";
        o.verbose = false;
        emulator_ = std::make_unique<kbxfixture::PrinterEmulator>(o);
        std::string error;
        if (!emulator_->listen(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        serving_ = std::thread([this] { emulator_->run(stop_); });
        platform::PortInfo p;
        p.portName = port;
        p.monitorName = platform::kStandardTcpIpMonitor;
        p.hostAddress = u"127.77.0.2";
        platform::spoolerBackend().setPort(p);
        DWORD n = 0;
        // The steps run left to right and stop at the first failure: the service root, then the
        // port, whose opening yields n, then the dynamic pipe with that number.
        if (InitServerSdkLib() != 0 || wire::openPort(port, n) != 0 ||
            wire::connect(port, int(n), dynamic) != 0)
            state.SkipWithError("no session");
    }
    // Runs after a failed setup as well. The client pipe goes first, then the service root, and
    // the emulator last, so that the printer side outlives its users.
    ~SessionBench() {
        dynamic.close();
        TermServerSdkLib();
        stop_ = true;
        // The thread was never started if listen failed.
        if (serving_.joinable())
            serving_.join();
    }
    bool ok() const { return !state_.error_occurred(); }

    static constexpr const char16_t* port = u"IP_127.77.0.2";
    platform::PipeConnection dynamic;

private:
    benchmark::State& state_;
    // Declared before the emulator, so the folder holding its labels is destroyed after it.
    kbxtest::TempRoot root_;
    std::unique_ptr<kbxfixture::PrinterEmulator> emulator_;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

void BM_SessionStatusRoundTrip(benchmark::State& state) {
    SessionBench bench(state);
    if (!bench.ok())
        return;
    for (auto _ : state) {
        const wire::Reply r = wire::exchange(bench.dynamic, wire::request(sdk::CTL_GET_SRV_STATUS, 4));
        if (r.result != 0 || r.header.dwError != 0) {
            state.SkipWithError("request failed");
            break;
        }
    }
}
BENCHMARK(BM_SessionStatusRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SessionDirectIoWrite(benchmark::State& state) {
    SessionBench bench(state);
    if (!bench.ok())
        return;
    // Declared after bench, so it is destroyed before the session's teardown runs.
    platform::PipeConnection print;
    if (wire::connect(SessionBench::port, sdk::kPrintPipe, print) != 0) {
        state.SkipWithError("no print pipe");
        return;
    }
    const wire::Reply lock = wire::exchange(print, wire::request(sdk::DNL_SET_LOCK, 4));
    const std::vector<BYTE> data(64, 0x1B);
    sdk::SdkIpcHeader h = wire::request(sdk::DNL_DIRECT_IO | sdk::kCtrlDirectIo, 0, 2000);
    // The lock's reply carries its id as a 32-bit value; the one header built here takes it into
    // every write, whereas the status benchmark builds its request anew each time.
    h.dwLockId = wire::u32(lock.data);
    for (auto _ : state) {
        const wire::Reply r = wire::exchange(print, h, data);
        // With no response data asked for, dwWritten in the reply header is what shows that all 64
        // bytes went out.
        if (r.result != 0 || r.header.dwError != 0 || r.header.dwWritten != data.size()) {
            state.SkipWithError("direct I/O failed");
            break;
        }
    }
}
BENCHMARK(BM_SessionDirectIoWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
