// The merge print as a user runs it, from files: a .kx label (72 x 100 mm) of three texts, a Code 128 and a
// QR code, each merged from a column of a CSV file; the label opened, the CSV imported as the current
// database, then one job per record rendered at 203 dpi, encoded for the current series and sent as a RAW job
// through the built-in spooler to a loopback port. Every merged value changes from one record to the next.
// Beside it in the same run: the same label built in memory over records in memory (no files, no spooler),
// and the label drawer alone drawing the label with its values fixed; and the label in memory with each 2D
// symbol in turn in the QR code's place. Counters: wall and processor time per
// label, and the peak memory of the process.

#include "BenchPrinter.h"
#include "BenchRecords.h"
#include "LabelBenchMain.h"
#include "MergeLabelTexts.h"
#include "TempRoot.h"

#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/DrawingObjectCreators.h"
#include "platform/paths/KnownFolders.h"
#include "tests/app/print/PrintSamples.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kDpi = 203;
constexpr int kModel = 0x1001;

// Record i's five values: order, customer, street, the Code 128's data and the QR code's.
std::string csvLine(int i) {
    const std::string n = std::to_string(100000 + i);
    return "\"Order " + n + "\",\"Customer number " + std::to_string(i * 7) + "\",\"" +
           std::to_string(i % 9000 + 1) + " Industrial Avenue, Springfield\",VQ-" + n +
           ",https://example.org/track/" + n + "\r\n";
}

// A barcode whose data holds the placeholder of a field at position at.
RefPtr<CWinBarcodeLabelObject> mergedBarcode(int kind, const char16_t* data, std::int32_t at, float x,
                                             float y, float w, float h) {
    auto o = printtest::barcodeObject(kind, data, x, y, w, h);
    o->kindProperty()->fieldLinks = {at};
    o->UpdateContents();
    return o;
}

void addMergeObjects(Label& label) {
    bench::addMergeTexts(label);
    label.root->addObject(mergedBarcode(4, u"\u00A3", 0, 16, 130, 240, 90).get(), false);
    label.root->addObject(mergedBarcode(13, u"\u00A4", 0, 270, 130, 90, 90).get(), false);
}

// The merge label with another 2D symbol in the QR code's place, in a box of its shape.
struct Symbol2D {
    int kind;
    std::int16_t mode2D;
    float width, height;
};
constexpr Symbol2D kSymbols2D[] = {
    {13, 0, 90, 90},  // QR Code
    {12, 0, 90, 90},  // Data Matrix, square
    {12, 1, 180, 60}, // Data Matrix, rectangular
    {11, 0, 340, 90}, // PDF417
    {10, 0, 90, 90},  // MaxiCode
};

void addSymbolMergeObjects(Label& label, const Symbol2D& symbol) {
    bench::addMergeTexts(label);
    label.root->addObject(mergedBarcode(4, u"\u00A3", 0, 16, 130, 240, 90).get(), false);
    auto o = printtest::barcodeObject(symbol.kind, u"\u00A4", 16, 230, symbol.width, symbol.height);
    o->kindProperty()->mode2D = symbol.mode2D;
    o->kindProperty()->fieldLinks = {0};
    o->UpdateContents();
    label.root->addObject(o.get(), false);
}

// The label file and the CSV file of the largest run, made once under the process's root.
struct Files {
    std::u16string label;
    std::u16string csv;
    int csvRecords = 0;
};

Files& files() {
    static Files f;
    return f;
}

bool makeFiles(int records) {
    Files& f = files();
    const fs::path folder = platform::toNativePath(u"C:\\Merge");
    fs::create_directories(folder);
    LabelManager* labels = AppSettingManager::GetInstance() ? LabelManager::GetInstance() : nullptr;
    if (!labels)
        return false;
    std::ofstream csv(folder / "Merge.csv", std::ios::binary);
    for (int i = 0; i < records; ++i)
        csv << csvLine(i);
    csv.close();
    f.csv = platform::toWindowsPath(folder / "Merge.csv");
    f.csvRecords = records;
    // The label is saved with the database it was designed over, as the design application saves it.
    DatabaseManager* databases = DatabaseManager::GetInstance();
    std::uint32_t encoding = 0;
    databases->createDatabaseObject(u"Merge");
    if (!csv || databases->importCsvOrTxt(f.csv.c_str(), 1, &encoding, databases->getDatabase()) != 0)
        return false;
    // A label file opens only over a label type the settings know.
    constexpr std::uint32_t kType = 20001;
    auto type = std::make_shared<KBXLabelType>();
    type->labelTypeId = kType;
    AppSettingManager::GetInstance()->labelTypeList.push_back(type);
    labels->createLabel(kType, 1101, 1201, 0, 1);
    Label* current = labels->getCurrentLabel();
    current->width = 72 / 25.4f * 300;
    current->length = 100 / 25.4f * 300;
    addMergeObjects(*current);
    f.label = platform::toWindowsPath(folder / "Merge.kx");
    return labels->saveLabel(f.label.c_str(), true, LabelSaveUser) == 0;
}

struct Spent {
    std::chrono::steady_clock::duration wall{};
    double cpu = 0;
    std::chrono::steady_clock::time_point wallStart;
    double cpuStart = 0;
    void start() {
        wallStart = std::chrono::steady_clock::now();
        cpuStart = bench::cpuMicroseconds();
    }
    void stop() {
        wall += std::chrono::steady_clock::now() - wallStart;
        cpu += bench::cpuMicroseconds() - cpuStart;
    }
};

void setPerLabel(benchmark::State& state, const Spent& spent, std::int64_t labels) {
    const double count = double(std::max<std::int64_t>(labels, 1));
    state.counters["wall_us_per_label"] =
        std::chrono::duration<double, std::micro>(spent.wall).count() / count;
    state.counters["cpu_us_per_label"] = spent.cpu / count;
    state.counters["peak_rss_mb"] = double(bench::peakRssKb()) / 1024.0;
}

// The whole road per iteration: open, import, one job per record out (send 1: each through the spooler to
// the port; send 0: each job built and dropped, to tell the spooler's share).
void MergeRoadFromFiles(benchmark::State& state) {
    const int records = int(state.range(0));
    const bool send = state.range(1) != 0;
    if (!makeFiles(records)) {
        state.SkipWithError("the label or CSV file could not be written");
        return;
    }
    kbxtest::LoopbackListener listener(kbxtest::LoopbackListener::Behaviour::Discard);
    bench::addLoopbackPrinter(listener);
    LabelManager* labels = LabelManager::GetInstance();
    DatabaseManager* databases = DatabaseManager::GetInstance();
    Spent spent;
    int failed = 0;
    long warm = 0, growth = 0;
    for (auto _ : state) {
        spent.start();
        Label* label = labels->openLabel(files().label.c_str(), false, nullptr, nullptr);
        std::uint32_t encoding = 0;
        databases->createDatabaseObject(u"Merge");
        if (!label ||
            databases->importCsvOrTxt(files().csv.c_str(), 1, &encoding, databases->getDatabase()) ||
            databases->getDatabase()->databases.at(0).records.size() != std::size_t(records)) {
            state.SkipWithError("the label or CSV file could not be read");
            break;
        }
        const std::u16string name = kbxprint::jobNameOf(*label);
        CKbxLabelDrawer drawer;
        std::vector<std::uint8_t> job;
        for (int r = 0; r < records; ++r) {
            // Memory flat: what the process holds once the first hundred labels are made (the label, the
            // database, the drawer's canvas) against what it holds after the last.
            if (r == std::min(100, records - 1))
                warm = bench::currentRssKb();
            PrintSettingRecord settings;
            settings.totalJobs = records;
            if (kbxprint::buildLabelJob(r, kDpi, kModel, *label, settings, r, drawer, job) !=
                    kbxprint::BuildResult::Built ||
                (send && kbxprint::sendRawJob(u"Bench", name, r + 1, job) != 1))
                ++failed;
        }
        growth = std::max(growth, bench::currentRssKb() - warm);
        labels->closeLabel(&label);
        spent.stop();
    }
    setPerLabel(state, spent, state.iterations() * records);
    state.counters["failed"] = failed;
    state.counters["rss_growth_mb"] = double(growth) / 1024.0;
}
BENCHMARK(MergeRoadFromFiles)
    ->ArgNames({"records", "send"})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One label per iteration, rendered and encoded from the label in memory, a drawer kept for the run.
void mergeLabels(benchmark::State& state, Label& label, int records) {
    CKbxLabelDrawer drawer;
    std::vector<std::uint8_t> job;
    int record = 0, failed = 0;
    Spent spent;
    spent.start();
    for (auto _ : state) {
        PrintSettingRecord settings;
        settings.totalJobs = records;
        if (kbxprint::buildLabelJob(record, kDpi, kModel, label, settings, record, drawer, job) !=
            kbxprint::BuildResult::Built)
            ++failed;
        record = (record + 1) % records;
    }
    spent.stop();
    setPerLabel(state, spent, state.iterations());
    state.counters["failed"] = failed;
}

void MergeInMemory(benchmark::State& state) {
    constexpr int kRecords = 1000;
    bench::loadRecords(kRecords);
    auto label = printtest::emptyLabel(72, 100);
    addMergeObjects(*label);
    mergeLabels(state, *label, kRecords);
}
BENCHMARK(MergeInMemory)->Unit(benchmark::kMillisecond);

// As MergeInMemory with each 2D symbol in turn (a row of kSymbols2D) in the QR code's place. A fixed count
// of labels, so that runs under an encode-counting preload compare label for label.
void MergeSymbolInMemory(benchmark::State& state) {
    constexpr int kRecords = 1000;
    bench::loadRecords(kRecords);
    auto label = printtest::emptyLabel(72, 100);
    addSymbolMergeObjects(*label, kSymbols2D[state.range(0)]);
    mergeLabels(state, *label, kRecords);
}
BENCHMARK(MergeSymbolInMemory)
    ->ArgName("symbol")
    ->DenseRange(0, int(std::size(kSymbols2D)) - 1)
    ->Iterations(500)
    ->Unit(benchmark::kMillisecond);

// The drawer alone: the same label's objects drawn onto the kept 1-bit canvas, values fixed.
void LabelDrawerAlone(benchmark::State& state) {
    bench::loadRecords(1);
    auto label = printtest::emptyLabel(72, 100);
    addMergeObjects(*label);
    CDC reference(1, 1, CDC::Depth::Color);
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(&reference, label.get(), kDpi, 1.0f, TRUE);
    for (const auto& o : label->root->objects())
        if (CWinLabelObject* drawable = CWinLabelObject::from(o.get()))
            drawable->ApplyRecord(0);
    OutputRenderingFlag = 1;
    Spent spent;
    spent.start();
    for (auto _ : state) {
        drawer.DrawLabelObjects(&label->root->objects(), nullptr, nullptr);
        int stride = 0;
        benchmark::DoNotOptimize(drawer.canvasDC()->monoBits(&stride));
    }
    OutputRenderingFlag = 0;
    spent.stop();
    setPerLabel(state, spent, state.iterations());
}
BENCHMARK(LabelDrawerAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runLabelBenchmarks(argc, argv);
}
