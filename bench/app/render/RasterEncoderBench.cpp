// Both raster encoders on label images beside a plain copy of the same bitmap into a buffer allocated once:
// the copy is the floor that the encoders' time is measured against.
//
// The samples that count are real text, set in an installed font at 203 dpi without anti-aliasing: an
// address label (a few lines of 7 to 18 points, most of the label white) and dense 8-point text filling the
// label. Glyph outlines change from row to row, so almost no inked row repeats the one above. The synthetic
// text-like sample (vertical strokes and bars, most inked rows repeated and so copied cheaply) and random
// dots are kept as extras. Each run prints the share of black dots, inked rows, repeated rows and colour
// changes per inked row of the sample, and the mean job size.
//
// The height series shows that the time of both encoders grows with the rows and nothing else.

#include "DNLKBXProcessBitmap.h"
#include "DNLQHProcessBitmap.h"
#include "TextSamples.h"

#include "tests/fixtures/RasterSamples.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace {

using kbxfixture::PackedImage;
using kbxfixture::SampleKind;

enum Sample { Address, Dense, SyntheticText, RandomDots };

const char* sampleName(int sample) {
    switch (sample) {
    case Address:
        return "address label";
    case Dense:
        return "8-point text";
    case SyntheticText:
        return "synthetic text-like";
    default:
        return "random";
    }
}

// Every iteration takes the next of several labels of the same kind and size (other addresses, other
// words), as a run of labels printed from a database does. Encoding one label over and over lets the branch
// predictor learn its rows: a label of 800 rows then seemed to cost half as much per row as one of 3200.
// 16 labels and at least 25600 rows in all are more than it can learn.
constexpr int kLabelsPerSample = 16;
constexpr int kRowsPerSample = 25600;

using Labels = std::vector<PackedImage>;

PackedImage render(int sample, int width, int height, unsigned seed) {
    switch (sample) {
    case Address:
        return kbxbench::renderTextSample(kbxbench::TextSample::AddressLabel, width, height, seed);
    case Dense:
        return kbxbench::renderTextSample(kbxbench::TextSample::DenseText, width, height, seed);
    case SyntheticText:
        return kbxfixture::makeSample(SampleKind::TextLike, width, height, seed);
    default:
        return kbxfixture::makeSample(SampleKind::Random, width, height, seed);
    }
}

// Rendered once per size: setting text takes longer than any measurement.
const Labels& labels(int sample, int width, int height) {
    static std::map<std::tuple<int, int, int>, Labels> made;
    const auto key = std::make_tuple(sample, width, height);
    auto it = made.find(key);
    if (it == made.end()) {
        const int count = std::max(kLabelsPerSample, (kRowsPerSample + height - 1) / height);
        Labels all;
        for (int i = 0; i < count; ++i) {
            all.push_back(render(sample, width, height, 11 + static_cast<unsigned>(i)));
        }
        it = made.emplace(key, std::move(all)).first;
    }
    return it->second;
}

const Labels& sample(const benchmark::State& state) {
    return labels(static_cast<int>(state.range(2)), static_cast<int>(state.range(0)),
                  static_cast<int>(state.range(1)));
}

void describe(benchmark::State& state, const Labels& all) {
    const PackedImage& img = all.front();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(img.bits.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * img.height); // rows
    state.SetLabel(sampleName(static_cast<int>(state.range(2))));
    kbxbench::SampleStats sum;
    for (const PackedImage& one : all) {
        const kbxbench::SampleStats s = kbxbench::measureSample(one);
        sum.black += s.black / static_cast<double>(all.size());
        sum.inkedRows += s.inkedRows / static_cast<double>(all.size());
        sum.repeatedRows += s.repeatedRows / static_cast<double>(all.size());
        sum.changesPerRow += s.changesPerRow / static_cast<double>(all.size());
    }
    state.counters["black%"] = 100 * sum.black;
    state.counters["inked%"] = 100 * sum.inkedRows;
    state.counters["repeated%"] = 100 * sum.repeatedRows;
    state.counters["changes"] = sum.changesPerRow;
}

void BM_CopyBitmap(benchmark::State& state) {
    const Labels& all = sample(state);
    std::vector<std::uint8_t> copy(all.front().bits.size());
    std::size_t next = 0;
    for (auto _ : state) {
        const PackedImage& img = all[next];
        next = next + 1 == all.size() ? 0 : next + 1;
        std::memcpy(copy.data(), img.bits.data(), img.bits.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    describe(state, all);
}

// One job per iteration into a fresh buffer, as the print engine does per label.
template <typename Encode> void encodeEach(benchmark::State& state, Encode encode) {
    const Labels& all = sample(state);
    std::size_t next = 0;
    std::size_t jobBytes = 0;
    for (auto _ : state) {
        const PackedImage& img = all[next];
        next = next + 1 == all.size() ? 0 : next + 1;
        const RasterImage raster{img.width, img.height, img.stride, img.bits.data()};
        std::vector<std::uint8_t> job;
        if (encode(raster, job) != RasterResult::Ok) {
            state.SkipWithError("encoding failed");
            break;
        }
        jobBytes += job.size();
        benchmark::DoNotOptimize(job.data());
    }
    describe(state, all);
    state.counters["job_bytes"] =
        state.iterations() > 0 ? static_cast<double>(jobBytes) / static_cast<double>(state.iterations()) : 0;
}

PrintSettingRecord benchSettings() {
    PrintSettingRecord settings;
    settings.density = 100;
    settings.totalJobs = 1;
    return settings;
}

void BM_OlderFamilyEncode(benchmark::State& state) {
    const PrintSettingRecord settings = benchSettings();
    // Model code 1 has the family's widest head, 576 dots.
    encodeEach(state, [&](const RasterImage& raster, std::vector<std::uint8_t>& job) {
        return DNLKBXProcessBitmap::Encode(1, settings, raster, job);
    });
}

void BM_CurrentSeriesEncode(benchmark::State& state) {
    const PrintSettingRecord settings = benchSettings();
    encodeEach(state, [&](const RasterImage& raster, std::vector<std::uint8_t>& job) {
        return DNLQHProcessBitmap::Encode(0, settings, raster, job);
    });
}

constexpr int kAllSamples[] = {Address, Dense, SyntheticText, RandomDots};

// 576 x 800 dots is a 72 x 100 mm label at 203 dpi, 832 x 1200 about 104 x 150 mm. The older family's widest
// head is 576 dots, so its larger label is 576 x 1200.
void copySizes(benchmark::internal::Benchmark* b) {
    for (int kind : kAllSamples) {
        b->Args({576, 800, kind});
        b->Args({576, 1200, kind});
        b->Args({832, 1200, kind});
    }
    b->ArgNames({"w", "h", "sample"});
}

void olderSizes(benchmark::internal::Benchmark* b) {
    for (int kind : kAllSamples) {
        b->Args({576, 800, kind});
        b->Args({576, 1200, kind});
    }
    b->ArgNames({"w", "h", "sample"});
}

void currentSizes(benchmark::internal::Benchmark* b) {
    for (int kind : kAllSamples) {
        b->Args({576, 800, kind});
        b->Args({832, 1200, kind});
    }
    b->ArgNames({"w", "h", "sample"});
}

// Dense text on ever longer labels (continuous paper): time per row should stay the same.
void heights(benchmark::internal::Benchmark* b) {
    for (int h : {800, 1600, 3200, 6400, 12800}) {
        b->Args({576, h, Dense});
    }
    b->ArgNames({"w", "h", "sample"});
}

BENCHMARK(BM_CopyBitmap)->Apply(copySizes);
BENCHMARK(BM_OlderFamilyEncode)->Apply(olderSizes);
BENCHMARK(BM_CurrentSeriesEncode)->Apply(currentSizes);
BENCHMARK(BM_CopyBitmap)->Name("BM_CopyBitmap/Heights")->Apply(heights);
BENCHMARK(BM_OlderFamilyEncode)->Name("BM_OlderFamilyEncode/Heights")->Apply(heights);
BENCHMARK(BM_CurrentSeriesEncode)->Name("BM_CurrentSeriesEncode/Heights")->Apply(heights);

} // namespace

int main(int argc, char** argv) {
    // The font database needs a GUI application; no display is needed to draw into an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (const std::string found = kbxbench::checkSampleFace(); !found.empty()) {
        std::fprintf(stderr, "the samples need the font %s (fonts-dejavu-core); found %s in its place\n",
                     kbxbench::kSampleFace, found.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
