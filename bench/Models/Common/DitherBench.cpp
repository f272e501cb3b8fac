// Binarizing a full 832 x 1200 gray label image (the 4-inch, 203-dpi head width) by each mode, through
// adjustColor as picture objects use it (conversion copy included).

#include "Models/Common/KbxImageProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 832, kHeight = 1200;

std::vector<std::uint8_t> photo() {
    // A gradient with a little texture, so that every error path is taken.
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kWidth) * kHeight);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < p.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const auto x = static_cast<std::int32_t>(i % kWidth), y = static_cast<std::int32_t>(i / kWidth);
        p[i] = static_cast<std::uint8_t>((x * 255 / kWidth + y * 255 / kHeight) / 2 +
                                         static_cast<int>(seed >> 29));
    }
    return p;
}

void dither(benchmark::State& state) {
    const std::vector<std::uint8_t> source = photo();
    std::vector<std::uint8_t> out(source.size());
    const ImageRegion extent{0, kHeight, kWidth, 0};
    const std::int32_t format = KbxImageProcessor::kFormatGray;
    const std::int16_t level = 0;
    const auto mode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        const std::uint32_t r = KbxImageProcessor::adjustColor(out.data(), source.data(), &extent, &format,
                                                               &level, &level, &mode);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

// 0 threshold, 1 Floyd-Steinberg, 2 Burkes, 3 ordered.
BENCHMARK(dither)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
