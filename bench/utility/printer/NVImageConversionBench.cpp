// A 2000 x 2000 photo to the 1-bit form the printer registers (gray, fitted to the printable width, toned,
// dithered, one bit a dot), beside the label model's image processor on the same photo (gray, tone,
// binarization at full size).

#include "utility/printer/NVImageConversion.h"
#include "utility/printer/NVImageProjectFile.h"

#include "utility/controls/CMyDibSection2.h"

#include "Models/Common/KbxImageProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 2000;

std::vector<std::uint8_t> photo() {
    // Blue, green, red: gradients with a little texture.
    std::vector<std::uint8_t> p(static_cast<std::size_t>(kSide) * kSide * 3);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < p.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const auto pixel = static_cast<int>(i / 3);
        const int x = pixel % kSide, y = pixel / kSide;
        p[i] = static_cast<std::uint8_t>((x * 255 / kSide + y * 255 / kSide) / 2 +
                                         static_cast<int>(seed >> 29) + static_cast<int>(i % 3) * 10);
    }
    return p;
}

CMyDibSection2 picture(const std::vector<std::uint8_t>& bgr) {
    CMyDibSection2 image;
    image.Alloc(kSide, kSide, 24, 96);
    for (int y = 0; y < kSide; ++y)
        std::copy_n(bgr.data() + static_cast<std::size_t>(y) * kSide * 3, kSide * 3, image.Get_LinePtr(0, y));
    return image;
}

void nvRegisteredForm(benchmark::State& state) {
    const CMyDibSection2 source = picture(photo());
    NvConversionContext context;
    context.fitWidths = {0, 54, 52, 36, 255};
    NVImageItem item;
    item.PaperFitting = static_cast<int>(state.range(1));
    item.Dither = static_cast<int>(state.range(0));
    item.Contrast = 10;
    for (auto _ : state) {
        CMyDibSection2 image = source;
        int r = Conv_NVImageResize(&image, item, context);
        r |= Conv_NVImagePrint(&image, item, context);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(image.Bits());
    }
}

void modelImageProcessor(benchmark::State& state) {
    const std::vector<std::uint8_t> source = photo();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kSide) * kSide);
    const ImageRegion extent{0, kSide, kSide, 0};
    const std::int32_t format = KbxImageProcessor::kFormatBgr24;
    const std::int16_t brightness = 1, contrast = 0;
    const auto mode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        const std::uint32_t r = KbxImageProcessor::adjustColor(out.data(), source.data(), &extent, &format,
                                                               &brightness, &contrast, &mode);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

// Dither 4 (error diffusion) and 1 (ordered, 4 x 4); fitted to 54 bytes (1) or kept at its size (0), which
// the printable width and the height limit cut.
BENCHMARK(nvRegisteredForm)->Args({4, 1})->Args({1, 1})->Args({4, 0})->Unit(benchmark::kMillisecond);
// 2 Burkes, 3 ordered.
BENCHMARK(modelImageProcessor)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

namespace {

// A project file of one image followed by 8 MiB of line feeds, or of bytes of every value.
std::vector<std::uint8_t> projectWithJunk(bool lineFeeds) {
    NVImageItem item;
    item.KeyName = u"Logo";
    std::vector<std::uint8_t> file = NVImageProjectFileBytes({item}, kNvWorkFile, u"", 1);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < (8u << 20); ++i) {
        seed = seed * 1664525u + 1013904223u;
        file.push_back(lineFeeds ? 0x0A : static_cast<std::uint8_t>(seed >> 24));
    }
    return file;
}

// The project reader over junk a user may be handed: linear, with a small constant.
void BM_ProjectReaderOverJunk(benchmark::State& state) {
    const std::vector<std::uint8_t> file = projectWithJunk(state.range(0) == 0);
    for (auto _ : state) {
        std::vector<NVImageItem> list;
        std::u16string select;
        NvListCounters counters;
        benchmark::DoNotOptimize(ParseNVImageProjectFile(kNvWorkFile, file, list, select, counters));
    }
    state.SetLabel(state.range(0) == 0 ? "8 MiB of line feeds" : "8 MiB of random bytes");
}
BENCHMARK(BM_ProjectReaderOverJunk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
