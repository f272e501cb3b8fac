// One direct I/O of 96 bytes with its reply through the client library, the test SDK server and the printer
// emulator; one exchange without the printer; a 1 MB job to the network port.

#include "sdk/client/KbxVqSdk.h"
#include "tests/sdk/client/TestSdkServer.h"

#include "TempRoot.h"

#include <benchmark/benchmark.h>

#include <memory>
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

} // namespace
