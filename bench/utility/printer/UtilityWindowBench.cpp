// The printer utility's window opening for a printer on the emulator (the goal is 150 ms): from the call of
// the entry point until the first page is shown and the printer's status has been read, through the
// application core, the SDK client library and the SDK service program. Offscreen, in a private root. The
// counter shown_ms is the time until the first page is shown.
//
// ProcessStartToVisibleWindow: KbxVqUtl as a user starts it, from its process's creation to its first
// mapped application-sized window on an X server of the run's own (the utility's window on the printer,
// whose status it has read through the service), alternated round by round with a bare Qt Widgets window
// (the yardstick: the goal is 2.0 times the bare window's time), the ratio taken in each round. The root,
// the emulator and the service are kept over the rounds; the first start is not measured.

#include "ProcessRounds.h"
#include "ProcessStart.h"
#include "UtilityOnService.h"

#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PrinterUtilityApp.h"
#include "utility/printer/PrinterUtilityDlg.h"

#include "CommLib/ErrorCodes.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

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

std::filesystem::path g_binFolder;

void ProcessStartToVisibleWindow(benchmark::State& state) {
    static kbxbench::PrivateXServer x;
    if (x.display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const std::filesystem::path ours = g_binFolder / "KbxVqUtl";
    const std::filesystem::path bare = g_binFolder / "bare_qt_window";
    if (::access(ours.c_str(), X_OK) != 0 || ::access(bare.c_str(), X_OK) != 0) {
        state.SkipWithError("KbxVqUtl or bare_qt_window is not built");
        return;
    }
    UtilityOnService env;
    if (!env.failure().empty()) {
        state.SkipWithError(env.failure().c_str());
        return;
    }
    // The utility module where the start program looks for it, beside the resource library.
    const std::filesystem::path driver =
        platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
    std::error_code ec;
    std::filesystem::copy_file(g_binFolder / platform::moduleFileName("KbxVqUtlPrn"),
                               driver / platform::moduleFileName("KbxVqUtlPrn"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        state.SkipWithError("the utility module cannot be copied");
        return;
    }
    const std::map<std::string, std::string> environment{{"KBX_ROOT", env.env().root().string()},
                                                         {"QT_QPA_PLATFORM", "xcb"},
                                                         {"XDG_RUNTIME_DIR", env.env().root().string()}};
    std::string why; // names the program and how it ended
    if (x.startToWindow(ours, {}, environment, 20000, &why) < 0 ||
        x.startToWindow(bare, {}, environment, 20000, &why) < 0) {
        state.SkipWithError(why.c_str());
        return;
    }
    kbxbench::PairedRounds rounds("start to window", "KbxVqUtl", "bare_qt_window",
                                  kbxbench::PairedRounds::Measure::Wall);
    for (auto _ : state) {
        kbxbench::ProcessCost a;
        if (!rounds.round(
                state, [&] { return a = kbxbench::startToWindowCost(x, ours, environment); },
                [&] { return kbxbench::startToWindowCost(x, bare, environment); }))
            break;
        state.SetIterationTime(a.wallMs / 1000.0);
    }
    rounds.report(state);
}

} // namespace

BENCHMARK(UtilityWindowOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ProcessStartToVisibleWindow)
    ->Name("ProcessStartToVisibleWindow/KbxVqUtl")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

int main(int argc, char** argv) {
    g_binFolder = std::filesystem::path(argv[0]).parent_path();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
