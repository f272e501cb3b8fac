// One RAW job through the built-in spooler to a raw port on loopback: open, start, write a label-sized job,
// end, close, as the print engine does per label. Goal: at most 1 ms per job.

#include "platform/spooler/Spooler.h"
#include "tests/platform/spooler/LoopbackListener.h"
#include "tests/support/TempRoot.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

void BM_RawJobToLoopbackTcp(benchmark::State& state) {
    kbxtest::TempRoot root;
    kbxtest::LoopbackListener printer;
    setSpoolerBackend(nullptr);
    PortInfo port;
    port.portName = u"IP_127.0.0.1";
    port.monitorName = std::u16string(kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    port.portNumber = static_cast<DWORD>(printer.port());
    spoolerBackend().setPort(port);
    PrinterInfo p;
    p.printerName = u"Bench";
    p.driverName = u"DNL KBX576VQ";
    p.portName = port.portName;
    spoolerBackend().setPrinter(p);
    // A 72 x 100 mm label at 203 dpi in raster blocks is some 60 KB.
    const std::vector<std::uint8_t> job(static_cast<std::size_t>(state.range(0)), 0x5A);
    std::size_t failed = 0;
    for (auto _ : state) {
        PrinterHandle h;
        DWORD id = 0, written = 0;
        if (openPrinter(u"Bench", h) != ERROR_SUCCESS ||
            startDocPrinter(h, {u"A.kx", {}, u"RAW"}, id) != ERROR_SUCCESS) {
            ++failed;
            continue;
        }
        startPagePrinter(h);
        writePrinter(h, job, written);
        endPagePrinter(h);
        endDocPrinter(h);
        if (closePrinter(h) != ERROR_SUCCESS)
            ++failed;
    }
    if (failed)
        state.SkipWithError("jobs failed");
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * state.range(0));
    setSpoolerBackend(nullptr);
}
BENCHMARK(BM_RawJobToLoopbackTcp)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace
