// A merge print as the engine runs it: a 72 x 100 mm label with three merged texts, a Code 128 and a QR
// code, rendered at 203 dpi, turned and encoded for the current series once per record (the label drawer
// made per job as the engine does, and kept for the run), the peak memory of 10,000 records, and RAW jobs
// through the built-in spooler to a loopback port.

#include "BenchPrinter.h"
#include "BenchRecords.h"
#include "TempRoot.h"

#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/CKbxLabelDrawer.h"
#include "tests/app/print/PrintSamples.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

RefPtr<CWinTextLabelObject> mergedText(const char16_t* chars, float x, float y, float w, float h, int size) {
    auto o = printtest::textObject(chars, x, y, w, h, size);
    printtest::markFieldLinks(*o, size);
    return o;
}

std::unique_ptr<Label> mergeLabel() {
    auto label = printtest::emptyLabel(72, 100);
    label->root->addObject(mergedText(u"\u00A0", 16, 16, 300, 40, 14).get(), false);
    label->root->addObject(mergedText(u"To: \u00A1", 16, 60, 340, 30, 10).get(), false);
    label->root->addObject(mergedText(u"\u00A2", 16, 90, 340, 30, 9).get(), false);
    label->root->addObject(printtest::barcodeObject(4, u"VQ-2024-0001", 16, 130, 240, 90).get(), false);
    label->root->addObject(
        printtest::barcodeObject(13, u"https://example.org/track/0001", 270, 130, 90, 90).get(), false);
    return label;
}

void MergePrintRenderEncode(benchmark::State& state) {
    const bool keepDrawer = state.range(0) != 0;
    constexpr int kRecords = 1000;
    bench::loadRecords(kRecords);
    auto label = mergeLabel();
    CKbxLabelDrawer kept;
    std::vector<std::uint8_t> job;
    int record = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        PrintSettingRecord settings;
        settings.totalJobs = kRecords;
        if (keepDrawer) {
            kbxprint::buildLabelJob(record, 203, 0x1001, *label, settings, record, kept, job);
        } else {
            CKbxLabelDrawer drawer;
            kbxprint::buildLabelJob(record, 203, 0x1001, *label, settings, record, drawer, job);
        }
        bytes += job.size();
        record = (record + 1) % kRecords;
    }
    state.counters["job_bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}
BENCHMARK(MergePrintRenderEncode)->ArgName("keep_drawer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Peak RSS after printing the given number of records (the engine's path, a drawer per job): flat in the
// record count when every job frees what it took.
void MergePrintPeakMemory(benchmark::State& state) {
    const int records = int(state.range(0));
    bench::loadRecords(records);
    auto label = mergeLabel();
    std::vector<std::uint8_t> job;
    const long before = bench::peakRssKb();
    for (auto _ : state)
        for (int r = 0; r < records; ++r) {
            PrintSettingRecord settings;
            settings.totalJobs = records;
            CKbxLabelDrawer drawer;
            kbxprint::buildLabelJob(r, 203, 0x1001, *label, settings, r, drawer, job);
        }
    state.counters["peak_rss_mb"] = double(bench::peakRssKb()) / 1024.0;
    state.counters["rss_growth_mb"] = double(bench::peakRssKb() - before) / 1024.0;
}
BENCHMARK(MergePrintPeakMemory)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole job as PrintLabelJob runs it for one record: the printer's resolution read, a drawer of its own,
// render, encode and the RAW job to a loopback port.
void MergePrintJobThroughSpooler(benchmark::State& state) {
    kbxtest::TempRoot root;
    kbxtest::LoopbackListener listener;
    bench::addLoopbackPrinter(listener);
    constexpr int kRecords = 1000;
    bench::loadRecords(kRecords);
    auto label = mergeLabel();
    int record = 0, failed = 0;
    for (auto _ : state) {
        PrintSettingRecord settings;
        settings.totalJobs = kRecords;
        int barcodeError = 0;
        failed +=
            PrintLabelJob(record + 1, u"Bench", 0x1001, label.get(), settings, &barcodeError, record) ? 0 : 1;
        record = (record + 1) % kRecords;
    }
    state.counters["failed"] = failed;
}
BENCHMARK(MergePrintJobThroughSpooler)->Unit(benchmark::kMillisecond);

// One RAW job of a label's size through the built-in spooler to a loopback port that reads it all.
void BuiltinSpoolerRawJob(benchmark::State& state) {
    kbxtest::TempRoot root;
    kbxtest::LoopbackListener listener;
    bench::addLoopbackPrinter(listener);
    const std::vector<std::uint8_t> job(std::size_t(state.range(0)), 0x55);
    int failed = 0;
    for (auto _ : state)
        failed += kbxprint::sendRawJob(u"Bench", u"Merge.kx", 1, job) == 1 ? 0 : 1;
    state.counters["failed"] = failed;
}
BENCHMARK(BuiltinSpoolerRawJob)->Arg(8 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // The settings manager starts up (and writes its files) under a private root, not the user's folders.
    kbxtest::TempRoot root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppSettingManager::DestroyInstance();
    DatabaseManager::destroyInstance();
    return 0;
}
