// Both raster encoders on label-sized images, text-like and random, beside a plain copy of the same bitmap:
// the copy is the floor that the encoders' time is measured against.
//
// Two text samples. The text-like one is a label filled from top to bottom with lines of small glyphs: at
// 576 x 800 about 16 % of the dots are black, 75 % of the rows have ink and a row changes colour about 47
// times. Real text set at 300 dpi compares as follows: 8-point lines filling the label 15 %, 76 %, 39; a
// typical address label (a few lines of 10 to 18 points) 12 %, 55 %, 19. So the text-like sample stands for
// the denser end of real labels, and the address-label sample (12 %, 54 %, 19.5) for the typical one.

#include "DNLKBXProcessBitmap.h"
#include "DNLQHProcessBitmap.h"

#include "tests/fixtures/RasterSamples.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using kbxfixture::SampleKind;

kbxfixture::PackedImage sample(const benchmark::State& state) {
    return kbxfixture::makeSample(static_cast<SampleKind>(state.range(2)), static_cast<int>(state.range(0)),
                                  static_cast<int>(state.range(1)), 11);
}

void setLabel(benchmark::State& state, const kbxfixture::PackedImage& img) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(img.bits.size()));
    state.SetLabel(kbxfixture::sampleName(static_cast<SampleKind>(state.range(2))));
}

void BM_CopyBitmap(benchmark::State& state) {
    const kbxfixture::PackedImage img = sample(state);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(img.bits.begin(), img.bits.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setLabel(state, img);
}

// One job per iteration into a fresh buffer, as the print engine does per label.
template <typename Encode> void encodeEach(benchmark::State& state, Encode encode) {
    const kbxfixture::PackedImage img = sample(state);
    const RasterImage raster{img.width, img.height, img.stride, img.bits.data()};
    std::size_t jobBytes = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> job;
        if (encode(raster, job) != RasterResult::Ok) {
            state.SkipWithError("encoding failed");
            break;
        }
        jobBytes = job.size();
        benchmark::DoNotOptimize(job.data());
    }
    setLabel(state, img);
    state.counters["job_bytes"] = static_cast<double>(jobBytes);
}

PrintSettingRecord benchSettings() {
    PrintSettingRecord settings;
    settings.density = 100;
    settings.totalJobs = 1;
    return settings;
}

void BM_OlderFamilyEncode(benchmark::State& state) {
    const PrintSettingRecord settings = benchSettings();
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

void labelSizes(benchmark::internal::Benchmark* b) {
    for (int kind : {static_cast<int>(SampleKind::TextLike), static_cast<int>(SampleKind::AddressLabel),
                     static_cast<int>(SampleKind::Random)}) {
        b->Args({576, 800, kind});
        b->Args({832, 1200, kind});
    }
    b->ArgNames({"w", "h", "kind"});
}

BENCHMARK(BM_CopyBitmap)->Apply(labelSizes);
BENCHMARK(BM_OlderFamilyEncode)->Apply(labelSizes);
BENCHMARK(BM_CurrentSeriesEncode)->Apply(labelSizes);

} // namespace
