// Reading a value from a hive of a thousand values: settled (last written long ago), and just after a write
// (within the file system's time stamp granularity), and the write itself.

#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int kValues = 1000;
constexpr const char16_t* kKey = u"SOFTWARE\\Bench\\Values";

// A private root with one key of kValues string values.
struct Hive {
    fs::path root;
    RegistryKey key;

    Hive() {
        std::string t = (fs::temp_directory_path() / "kbxregbench-XXXXXX").string();
        root = ::mkdtemp(t.data());
        ::setenv("KBX_ROOT", root.c_str(), 1);
        RegistryKey::create(RegistryHive::LocalMachine, kKey, key);
        for (int i = 0; i < kValues; ++i) {
            const std::string n = "Value" + std::to_string(i);
            key.setString(std::u16string(n.begin(), n.end()), u"some text of a typical length");
        }
    }
    ~Hive() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path file() const { return kbxRoot() / "Registry" / "HKLM.hive"; }
    // Moves the hive's stamp, as a write a moment ago (now) or long ago would have left it.
    void stamp(bool now) const {
        timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        if (!now) {
            ::clock_gettime(CLOCK_REALTIME, &times[1]);
            times[1].tv_sec -= 60;
        }
        ::utimensat(AT_FDCWD, file().c_str(), times, 0);
    }
};

void BM_QuerySettled(benchmark::State& state) {
    Hive hive;
    hive.stamp(false);
    DWORD value = 0;
    hive.key.queryDword(u"Value500", value); // loads the cache
    std::u16string text;
    for (auto _ : state) {
        const DWORD rc = hive.key.queryString(u"Value500", text);
        if (rc != ERROR_SUCCESS)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_QuerySettled);

void BM_QueryAfterWrite(benchmark::State& state) {
    Hive hive;
    std::u16string text;
    for (auto _ : state) {
        state.PauseTiming();
        hive.stamp(true);
        state.ResumeTiming();
        const DWORD rc = hive.key.queryString(u"Value500", text);
        if (rc != ERROR_SUCCESS)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_QueryAfterWrite);

void BM_SetValue(benchmark::State& state) {
    Hive hive;
    DWORD n = 0;
    for (auto _ : state) {
        if (hive.key.setDword(u"Value500", ++n) != ERROR_SUCCESS)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SetValue);

} // namespace
