// Start-up to the first painted main window: the application object's whole start (language library, the
// instance check, the settings manager with its files, creators, profile, the first document and its frame)
// until the frame has painted once, then its end. The first iteration is a first start in an empty root (the
// delivered data is copied); the later ones start with the settings of the run before, as a user does.
// QApplication itself (one per process) and the process start are outside the measure.

#include "TempRoot.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/FrameWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdlib>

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

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    CKBXApp app(qtArgc, argv, labelFrameSetup());
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
