// The printer utility's window opening for a printer on the emulator (the goal is 150 ms): from the call of
// the entry point until the first page is shown and the printer's status has been read, through the
// application core, the SDK client library and the SDK service program. Offscreen, in a private root. The
// counter shown_ms is the time until the first page is shown.

#include "UtilityOnService.h"

#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PrinterUtilityApp.h"
#include "utility/printer/PrinterUtilityDlg.h"

#include "CommLib/ErrorCodes.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point callStart;
double openSeconds = 0;
double shownSeconds = 0;
bool opened = false;

int openAndClose(CPrinterUtilityDlg& dialog) {
    opened = dialog.OnInitDialog() && dialog.currentPage() == 0;
    shownSeconds = std::chrono::duration<double>(Clock::now() - callStart).count();
    opened = opened && dialog.mainApp->devInterface->Is_DeviceConnect() == 1;
    openSeconds = std::chrono::duration<double>(Clock::now() - callStart).count();
    dialog.close();
    return dialog.result();
}

void UtilityWindowOpen(benchmark::State& state) {
    UtilityOnService env;
    if (!env.failure().empty()) {
        state.SkipWithError(env.failure().c_str());
        return;
    }
    SetUsesOwnMessageBoxes(false);
    SetMessageBoxPresenter([](void*, std::u16string_view, UINT) { return 1; });
    SetUtilityWindowRunner(&openAndClose);
    const PrinterUtilityParam p = env.param(env.model());
    double shown = 0;
    for (auto _ : state) {
        callStart = Clock::now();
        opened = false;
        DlgPrinterUtility(&p);
        if (!opened) {
            state.SkipWithError("the window did not open on the printer");
            break;
        }
        state.SetIterationTime(openSeconds);
        shown += shownSeconds;
    }
    // The part of it until the first page is shown (the rest waits for the printer's first status).
    state.counters["shown_ms"] = benchmark::Counter(shown * 1000, benchmark::Counter::kAvgIterations);
    SetUtilityWindowRunner(nullptr);
    SetMessageBoxPresenter(nullptr);
}

} // namespace

BENCHMARK(UtilityWindowOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
