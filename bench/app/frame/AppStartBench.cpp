// Start-up to the first painted main window: the application object's whole start (language library, the
// instance check, the settings manager with its files, creators, profile, the first document and its frame)
// until the frame has painted once, then its end. The first iteration is a first start in an empty root (the
// delivered data is copied); the later ones start with the settings of the run before, as a user does.
// QApplication itself (one per process) and the process start are outside the measure.
//
// ProcessStartToVisibleWindow: the programs as a user starts them, each from its process's creation to its
// first mapped application-sized window on an X server of the run's own, alternated round by round with a
// bare Qt Widgets window (the yardstick: the design application is to show its window within 1.5 times the
// bare window's time), the ratio taken in each round; glabels-3 the same way where it is installed. Each
// start is a new process in a root kept over the rounds (the first start copies the delivered data; the
// times are the later starts' as a user meets them).

#include "ProcessRounds.h"
#include "ProcessStart.h"
#include "TempRoot.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/FrameWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

CKBXApp* g_app = nullptr;

class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

void StartToFirstPaint(benchmark::State& state) {
    kbxtest::TempRoot root;
    for (auto _ : state) {
        if (!g_app->InitInstance()) {
            state.SkipWithError("the start failed");
            break;
        }
        FirstPaint watcher;
        g_app->GetMainWnd()->installEventFilter(&watcher);
        QElapsedTimer waited;
        waited.start();
        while (!watcher.painted && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        g_app->GetMainWnd()->removeEventFilter(&watcher);
        g_app->ExitInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(StartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
// A first start alone: the delivered data copied into an empty root.
BENCHMARK(StartToFirstPaint)->Name("FirstStartToFirstPaint")->Unit(benchmark::kMillisecond)->Iterations(1);

std::filesystem::path g_binFolder;

// The program's path: beside the benchmark, else on the PATH; empty when neither has it.
std::filesystem::path programPath(const std::string& program) {
    std::filesystem::path path = g_binFolder / program;
    if (::access(path.c_str(), X_OK) != 0)
        path = kbxbench::onPath(program);
    return path;
}

// The program and the bare window alternated round by round, each start a new process in a root kept over
// the rounds (the first start, which copies the delivered data, is not measured).
void ProcessStartToVisibleWindow(benchmark::State& state, const std::string& program) {
    static kbxbench::PrivateXServer x;
    if (x.display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const std::filesystem::path ours = programPath(program);
    const std::filesystem::path bare = programPath("bare_qt_window");
    if (ours.empty() || bare.empty()) {
        state.SkipWithError((program + " is not installed").c_str());
        return;
    }
    kbxtest::TempRoot root;
    const std::map<std::string, std::string> environment{{"KBX_ROOT", root.path().string()},
                                                         {"QT_QPA_PLATFORM", "xcb"},
                                                         {"XDG_RUNTIME_DIR", root.path().string()}};
    std::string why;
    if (x.startToWindow(ours, {}, environment, 20000, &why) < 0 ||
        x.startToWindow(bare, {}, environment, 20000, &why) < 0) {
        state.SkipWithError(why.c_str());
        return;
    }
    kbxbench::PairedRounds rounds("start to window", program, "bare_qt_window",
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
BENCHMARK_CAPTURE(ProcessStartToVisibleWindow, KbxApp, std::string("KbxApp"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(ProcessStartToVisibleWindow, glabels3, std::string("glabels-3"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    g_binFolder = std::filesystem::path(argv[0]).parent_path();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    CKBXApp app(qtArgc, argv, labelFrameSetup());
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
