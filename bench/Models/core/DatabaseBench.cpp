// A 100,000-record, 10-field CSV file (about 12 MB) imported into the database model, saved as a .kxdb file
// and loaded again; the import also of 1,000,000 records (about 120 MB), each beside a plain read of the
// file. Counters: the file sizes, and the heap the import and the load hold at their peak and when done
// (counted by replacing operator new and delete), as multiples of the CSV file's size (and, for the load, of
// the .kxdb file it reads); each is to stay within 3 times the file it reads at its peak.
//
// ConvertCsvBesidePython: `kbxdb convert` of the 1,000,000-row file into a .kxdb file as a user runs it,
// alternated round by round with Python's csv.reader over the same file (the peer); the process's CPU time
// and peak memory (wait4's, as /usr/bin/time -v shows it). Goals: CPU at most the peer's (ratio_cpu 1.0 or
// under), peak memory under 64 MiB whatever the file's size, as the rows are written as they are read.

#include "Models/core/Database/KbxDatabaseManager.h"
#include "ProcessRounds.h"
#include "TempRoot.h"
#include "platform/paths/KnownFolders.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <new>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
std::atomic<std::size_t> g_heap{0};
std::atomic<std::size_t> g_peak{0};

void* counted(std::size_t size, bool nothrow) {
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    const std::size_t now = g_heap += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p) {
        g_heap -= malloc_usable_size(p);
        std::free(p);
    }
}
} // namespace

void* operator new(std::size_t size) {
    return counted(size, false);
}
void* operator new[](std::size_t size) {
    return counted(size, false);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size, true);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    uncounted(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    uncounted(p);
}

namespace {

struct Sample {
    kbxtest::TempRoot root;
    fs::path csv;
    fs::path kxdb;
    std::uint64_t csvBytes = 0;

    int rows = 0;

    explicit Sample(int rowCount) : rows(rowCount) {
        fs::create_directories(root.path() / "C");
        csv = root.path() / "C" / "sample.csv";
        kxdb = root.path() / "C" / "sample.kxdb";
        std::mt19937 random(7);
        const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";
        std::string text;
        text.reserve(std::size_t(rows) * 140);
        for (int r = 0; r < rows; ++r) {
            for (int f = 0; f < 10; ++f) {
                if (f)
                    text += ',';
                const int length = 8 + int(random() % 5);
                const bool quote = f % 2 == 0;
                if (quote)
                    text += '"';
                for (int k = 0; k < length; ++k)
                    text += letters[random() % (sizeof letters - 1)];
                if (quote && r % 50 == 0)
                    text += "\"\"x\"\"";
                if (quote)
                    text += '"';
            }
            text += "\r\n";
        }
        std::ofstream(csv, std::ios::binary) << text;
        csvBytes = text.size();
    }
};

// The 100,000-row sample, and the 1,000,000-row one made only when a benchmark asks for it.
Sample& sample(int rows = 100000) {
    static Sample small(100000);
    if (rows == small.rows)
        return small;
    static Sample large(rows);
    return large;
}

std::u16string win(const fs::path& path) {
    return platform::toWindowsPath(path);
}

// Heap held at the peak and at the end of what runs between begin and end, above the level at begin.
struct HeapUse {
    std::size_t base = 0;
    double peak = 0;
    double held = 0;
    void begin() {
        base = g_heap.load();
        g_peak = base;
    }
    void end(double per) {
        peak = std::max(peak, double(g_peak.load() - base) / per);
        held = std::max(held, double(g_heap.load() - base) / per);
    }
};

void BM_ImportCsv(benchmark::State& state) {
    Sample& s = sample(int(state.range(0)));
    DatabaseManager manager;
    const std::u16string path = win(s.csv);
    HeapUse heap;
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<DatabaseSet>();
        heap.begin();
        state.ResumeTiming();
        std::uint32_t word = 0;
        if (manager.importCsvOrTxt(path.c_str(), 1, &word, set.get()) != 0 ||
            set->databases.at(0).records.size() != std::size_t(s.rows))
            state.SkipWithError("import failed");
        state.PauseTiming();
        heap.end(double(s.csvBytes));
        set.reset();
        state.ResumeTiming();
    }
    state.counters["csv_MB"] = double(s.csvBytes) / 1e6;
    state.counters["peak_x_csv"] = heap.peak;
    state.counters["held_x_csv"] = heap.held;
    state.SetBytesProcessed(std::int64_t(state.iterations() * s.csvBytes));
}
BENCHMARK(BM_ImportCsv)->ArgName("rows")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor under the import: the same file read whole into memory, nothing parsed.
void BM_ReadCsvFile(benchmark::State& state) {
    Sample& s = sample(int(state.range(0)));
    std::string bytes;
    for (auto _ : state) {
        std::ifstream in(s.csv, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (bytes.size() != s.csvBytes)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * s.csvBytes));
}
BENCHMARK(BM_ReadCsvFile)->ArgName("rows")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The imported set as the current one, for the saves and loads.
void makeCurrent(DatabaseManager& manager) {
    Sample& s = sample();
    std::uint32_t word = 0;
    manager.createDatabaseObject(u"Sample");
    manager.importCsvOrTxt(win(s.csv).c_str(), 1, &word, manager.getDatabase());
}

void BM_SaveKxdb(benchmark::State& state) {
    DatabaseManager manager;
    makeCurrent(manager);
    const std::u16string path = win(sample().kxdb);
    for (auto _ : state) {
        if (manager.saveDatabase(path.c_str(), u"1.0.0", 16) != 0)
            state.SkipWithError("save failed");
    }
    state.counters["kxdb_MB"] = double(fs::file_size(sample().kxdb)) / 1e6;
}
BENCHMARK(BM_SaveKxdb)->Unit(benchmark::kMillisecond);

void BM_LoadKxdb(benchmark::State& state) {
    DatabaseManager manager;
    makeCurrent(manager);
    const std::u16string path = win(sample().kxdb);
    manager.saveDatabase(path.c_str(), u"1.0.0", 16);
    HeapUse heap;
    for (auto _ : state) {
        state.PauseTiming();
        manager.createDatabaseObject(nullptr);
        heap.begin();
        state.ResumeTiming();
        if (manager.loadDatabase(path.c_str()) != 0 ||
            manager.getDatabase()->databases.at(0).records.size() != 100000)
            state.SkipWithError("load failed");
        state.PauseTiming();
        heap.end(double(sample().csvBytes));
        state.ResumeTiming();
    }
    state.counters["peak_x_csv"] = heap.peak;
    state.counters["held_x_csv"] = heap.held;
    // The file this load reads: the goal of three times the file read, measured against it.
    const double perFile = double(sample().csvBytes) / double(fs::file_size(sample().kxdb));
    state.counters["peak_x_kxdb"] = heap.peak * perFile;
}
BENCHMARK(BM_LoadKxdb)->Unit(benchmark::kMillisecond);

void ConvertCsvBesidePython(benchmark::State& state) {
    Sample& s = sample(1000000);
    const std::filesystem::path python = kbxbench::systemPython();
    if (python.empty()) {
        state.SkipWithError("python3 is not installed");
        return;
    }
    const fs::path out = s.root.path() / "C" / "converted.kxdb";
    kbxbench::Command ours;
    ours.argv = {(kbxtest::builtBinFolder() / "kbxdb").string(), "convert", s.csv.string(), out.string()};
    ours.environment = {{"KBX_ROOT", s.root.path().string()}};
    kbxbench::Command peer;
    peer.argv = {python.string(), "-c",
                 "import csv, sys\n"
                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                 "    for row in csv.reader(f): pass\n",
                 s.csv.string()};
    kbxbench::PairedRounds rounds("convert 1,000,000 rows", "kbxdb", "python_csv",
                                  kbxbench::PairedRounds::Measure::Cpu);
    for (auto _ : state) {
        if (!rounds.round(
                state, [&] { return kbxbench::runMeasured(ours); },
                [&] { return kbxbench::runMeasured(peer); }))
            break;
    }
    rounds.report(state);
    state.counters["csv_MB"] = double(s.csvBytes) / 1e6;
    std::error_code ec;
    fs::remove(out, ec);
}
BENCHMARK(ConvertCsvBesidePython)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
