// The printer API library's row compression (CompressRasterData) and the current-series encoder's
// (DNLQHProcessBitmap::CompressRows) on the same 576 x 800 labels, both in place on a fresh copy per
// iteration: the copy alone is measured too. Real text set in an installed font (an address label, dense
// 8-point text) is what counts; the synthetic text-like sample is an extra. Several labels of a kind are
// taken in turn so that the branch predictor cannot learn one.

#include "DNLQHProcessBitmap.h"
#include "TextSamples.h"

#include "CommLib/RasterCompression.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

using kbxfixture::PackedImage;

// The values travel as benchmark arguments and come back through state.range(0).
enum Sample { Address, Dense, SyntheticText };
constexpr int kLabels = 16;

// Rendered on first use, outside the timed loop. A std::map does not move its elements, so a
// reference handed out earlier stays valid when another kind is added.
const std::vector<PackedImage>& labels(int sample) {
    static std::map<int, std::vector<PackedImage>> made;
    auto it = made.find(sample);
    if (it == made.end()) {
        std::vector<PackedImage> all;
        for (int i = 0; i < kLabels; ++i) {
            const unsigned seed = 11 + static_cast<unsigned>(i);
            if (sample == Address)
                all.push_back(kbxbench::renderTextSample(kbxbench::TextSample::AddressLabel, 576, 800, seed));
            else if (sample == Dense)
                all.push_back(kbxbench::renderTextSample(kbxbench::TextSample::DenseText, 576, 800, seed));
            else
                all.push_back(kbxfixture::makeSample(kbxfixture::SampleKind::TextLike, 576, 800, seed));
        }
        it = made.emplace(sample, std::move(all)).first;
    }
    return it->second;
}

// As in labels(), any value other than Address or Dense means the synthetic sample.
const char* name(int sample) {
    return sample == Address ? "address label" : sample == Dense ? "8-point text" : "synthetic text-like";
}

// The callable gets the data, its size by reference and the bytes per row, and returns false on
// failure. The size it leaves behind is what is added up for out_bytes.
template <typename Compress> void run(benchmark::State& state, Compress compress) {
    const auto& all = labels(static_cast<int>(state.range(0)));
    // Sized from the first label; the others fit because all are made at 576 x 800.
    std::vector<std::uint8_t> work(all.front().bits.size());
    std::size_t next = 0, bytes = 0;
    for (auto _ : state) {
        const PackedImage& img = all[next];
        next = (next + 1) % all.size();
        // The last call may have overwritten the buffer, so each iteration restores the pixels.
        // This copy is in every figure; subtract BM_CopyOnly's time to get the compression alone.
        std::memcpy(work.data(), img.bits.data(), img.bits.size());
        // Set again each time, since the callable may have changed it to the previous label's
        // result.
        auto size = static_cast<std::uint32_t>(img.bits.size());
        if (!compress(work.data(), size, static_cast<std::uint32_t>(img.stride))) {
            state.SkipWithError("not compressed");
            break;
        }
        bytes += size;
        benchmark::DoNotOptimize(work.data());
        // Together with DoNotOptimize this makes the buffer's contents count as used; otherwise
        // the compiler could drop the copy in BM_CopyOnly.
        benchmark::ClobberMemory();
    }
    state.SetLabel(name(static_cast<int>(state.range(0))));
    // The mean per iteration, with a guard against dividing by zero when none ran.
    state.counters["out_bytes"] =
        state.iterations() ? static_cast<double>(bytes) / static_cast<double>(state.iterations()) : 0;
}

void BM_CopyOnly(benchmark::State& state) {
    // Leaves the size untouched, so out_bytes here is the uncompressed size, the base for judging
    // the other two.
    run(state, [](std::uint8_t*, std::uint32_t&, std::uint32_t) { return true; });
}

void BM_CompressRasterData(benchmark::State& state) {
    run(state, [](std::uint8_t* data, std::uint32_t& size, std::uint32_t rowBytes) {
        return CompressRasterData(data, &size, rowBytes);
    });
}

void BM_CurrentSeriesCompressRows(benchmark::State& state) {
    run(state, [](std::uint8_t* data, std::uint32_t& size, std::uint32_t rowBytes) {
        // run() wants a bool, so a result of zero is taken as failure and ends the run.
        return DNLQHProcessBitmap::CompressRows(data, size, rowBytes) != 0;
    });
}

// Shared by the three benchmarks so that their results line up sample by sample; the argument's
// name shows in each, as in BM_CopyOnly/sample:1.
void samples(benchmark::internal::Benchmark* b) {
    for (int s : {Address, Dense, SyntheticText})
        b->Arg(s);
    b->ArgName("sample");
}

BENCHMARK(BM_CopyOnly)->Apply(samples);
BENCHMARK(BM_CompressRasterData)->Apply(samples);
BENCHMARK(BM_CurrentSeriesCompressRows)->Apply(samples);

} // namespace

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept; offscreen is only the default, for machines without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked before anything is measured: another face would put different ink on the labels, and
    // the figures could not be compared between machines.
    if (const std::string found = kbxbench::checkSampleFace(); !found.empty()) {
        std::fprintf(stderr, "the samples need the font %s (fonts-dejavu-core); found %s in its place\n",
                     kbxbench::kSampleFace, found.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so anything left, such as a mistyped
    // option, ends the program with 1 instead of being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
