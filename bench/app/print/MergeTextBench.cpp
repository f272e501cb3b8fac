// The merge print's texts alone: the three merged texts of the merge label (14, 10 and 9 points) taking a
// record's values, rebuilt and drawn onto the 1-bit canvas at 203 dpi, as the print engine does per record;
// beside them the same texts drawn with their values fixed. The difference is the texts' per-record work.

#include "BenchPrinter.h"
#include "BenchRecords.h"
#include "LabelBenchMain.h"
#include "MergeLabelTexts.h"
#include "TempRoot.h"

#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/DrawingObjectCreators.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int kDpi = 203;
constexpr int kRecords = 1000;

std::unique_ptr<Label> textLabel() {
    auto label = printtest::emptyLabel(72, 100);
    bench::addMergeTexts(*label);
    return label;
}

// The print engine's steps for the texts of one record.
void mergeRecord(const CKbxLabelDrawer::ObjectList& objects, int record, CKbxLabelDrawer& drawer) {
    for (const auto& o : objects)
        if (CWinLabelObject* drawable = CWinLabelObject::from(o.get())) {
            drawable->PrepareForPrint();
            drawable->ApplyRecord(record);
        }
    for (const auto& o : objects)
        if (CWinLabelObject* drawable = CWinLabelObject::from(o.get()))
            drawable->UpdateContents();
    OutputRenderingFlag = 1;
    drawer.DrawLabelObjects(&objects, nullptr, nullptr);
    OutputRenderingFlag = 0;
    for (const auto& o : objects)
        if (CWinLabelObject* drawable = CWinLabelObject::from(o.get()))
            drawable->EndPrint();
}

void run(benchmark::State& state, bool merge) {
    bench::loadRecords(kRecords);
    auto label = textLabel();
    CDC reference(1, 1, CDC::Depth::Color);
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(&reference, label.get(), kDpi, 1.0f, TRUE);
    const CKbxLabelDrawer::ObjectList& objects = label->root->objects();
    mergeRecord(objects, 0, drawer);
    int record = 0;
    const double start = bench::cpuMicroseconds();
    for (auto _ : state) {
        if (merge) {
            mergeRecord(objects, record, drawer);
            record = (record + 1) % kRecords;
        } else {
            OutputRenderingFlag = 1;
            drawer.DrawLabelObjects(&objects, nullptr, nullptr);
            OutputRenderingFlag = 0;
        }
        benchmark::ClobberMemory();
    }
    state.counters["cpu_us_per_label"] =
        (bench::cpuMicroseconds() - start) / double(std::max<std::int64_t>(state.iterations(), 1));
}

void MergedTexts(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(MergedTexts)->Unit(benchmark::kMicrosecond);

void FixedTexts(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(FixedTexts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runLabelBenchmarks(argc, argv);
}
