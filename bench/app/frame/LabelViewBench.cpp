// The label view's paint: a 50-object label opened by the document and painted at 100 % (the goal is 20 ms
// for both), and a zoom change repainted (10 ms). The application runs started in a private root, offscreen.

#include "Models/core/KbxLabelManager.h"
#include "TempRoot.h"
#include "app/frame/CKBXApp.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CKBXView.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/ModelPath.h"
#include "app/render/CWinIllustLabelObject.h"
#include "tests/app/print/PrintSamples.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Set in main before any benchmark runs and points to main's local application object, so it stays
// valid for every benchmark body.
CKBXApp* g_app = nullptr;

struct Started {
    CMainFrame* frame = nullptr;
    CKBXDoc* document = nullptr;
    CKBXView* view = nullptr;
    std::u16string file;
};

// 20 texts, 10 barcodes and 20 drawings over a label, saved as a label file.
bool startWithLabel(Started& s, const std::filesystem::path& folder) {
    if (!g_app->InitInstance())
        return false;
    s.frame = dynamic_cast<CMainFrame*>(g_app->GetMainWnd());
    if (!s.frame)
        return false;
    // Calls the splash's timer handler directly instead of waiting for a timer to fire.
    s.frame->splash().OnTimer(1);
    s.frame->show();
    QApplication::processEvents();
    s.document = s.frame->labelDocument();
    s.view = s.frame->activeView();
    Label* label = LabelManager::GetInstance()->getCurrentLabel();
    // Five columns by four rows, lettered A to T: i = 7 gives column 2, row 1, so x = 130 and y =
    // 34.
    for (int i = 0; i < 20; ++i)
        label->root->addObject(printtest::textObject(u"Item " + std::u16string(1, char16_t(u'A' + i)),
                                                     float(10 + (i % 5) * 60), float(10 + (i / 5) * 24), 56,
                                                     20, 9)
                                   .get(),
                               false);
    // Two rows of five, starting at y = 110 because the last text row starts at 82; i = 9 lands at
    // x = 250, y = 150.
    for (int i = 0; i < 10; ++i)
        label->root->addObject(printtest::barcodeObject(4, u"VQ-" + std::u16string(1, char16_t(u'0' + i)),
                                                        float(10 + (i % 5) * 60), float(110 + (i / 5) * 40),
                                                        56, 36)
                                   .get(),
                               false);
    // The shape number cycles 1, 2, 3 and the drawings fill two rows of ten, so i = 19 is shape 2
    // at x = 280, y = 230.
    for (int i = 0; i < 20; ++i) {
        const std::int32_t shape = 1 + i % 3;
        auto drawing = RefPtr<CWinIllustLabelObject>::adopt(new CWinIllustLabelObject(&shape));
        drawing->SetPosition(float(10 + (i % 10) * 30), float(200 + (i / 10) * 30), 1);
        drawing->SetSize(26, 20, 1);
        drawing->Refresh();
        label->root->addObject(drawing.get(), false);
    }
    label->coordinateResolution = 96;
    s.file = modelPathOf((folder / "Fifty.kx").u16string());
    return LabelManager::GetInstance()->saveLabel(s.file.c_str(), true, LabelSaveUser) == 0;
}

// With no fixed iteration count the library may call this function several times to find one, so
// each call starts the application, writes its own label file and ends the application again
// before its root goes.
void OpenAndPaintAt100(benchmark::State& state) {
    kbxtest::TempRoot root;
    Started s;
    if (!startWithLabel(s, root.path())) {
        state.SkipWithError("the start failed");
        return;
    }
    // This is a position in the combo box, not a percentage: reordering the zoom entries would
    // change what is measured.
    s.frame->zoomCombo()->setCurrentIndex(3);
    for (auto _ : state) {
        // The count must equal the 20 + 10 + 20 objects saved, or a partly loaded label would pass
        // as a fast open.
        if (!s.document->OnOpenDocument(s.file) ||
            LabelManager::GetInstance()->getCurrentLabel()->root->objectCount() != 50) {
            state.SkipWithError("the open failed");
            break;
        }
        benchmark::DoNotOptimize(s.view->renderBuffer().constBits());
    }
    g_app->ExitInstance();
}
BENCHMARK(OpenAndPaintAt100)->Unit(benchmark::kMillisecond);

void ZoomChangeRepaint(benchmark::State& state) {
    kbxtest::TempRoot root;
    Started s;
    // The order matters: the document pointer is only filled in once startWithLabel succeeds.
    if (!startWithLabel(s, root.path()) || !s.document->OnOpenDocument(s.file)) {
        state.SkipWithError("the start failed");
        return;
    }
    bool large = false;
    for (auto _ : state) {
        // Each pass goes to the other level (1.0, 0.75, 1.0, ...), so no pass sets the level it
        // already has; the reported time averages both directions.
        large = !large;
        s.view->SetZoomLevel(large ? 1.0f : 0.75f);
        benchmark::DoNotOptimize(s.view->renderBuffer().constBits());
    }
    g_app->ExitInstance();
}
BENCHMARK(ZoomChangeRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The application sees only the program name; the full argc is left for the benchmark
    // library's own flags.
    int qtArgc = 1;
    CKBXApp app(qtArgc, argv, labelFrameSetup());
    g_app = &app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
