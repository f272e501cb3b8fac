// Text drawing: one text object of five lines laid out and drawn at 300 dpi, and a printer canvas of
// 832 x 1200 dots holding ten text objects, both as a print run draws them (layout redone on every draw).

#include "BenchTextObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using bench::textObject;

constexpr const char16_t* kFiveLines =
    u"Kabrix VQ Label Printer\rShipping Department\r1234 Industrial Avenue\r"
    u"Springfield, ST 56789\rOrder 000123-45";

void TextObjectFiveLines300dpi(benchmark::State& state) {
    auto o = textObject(kFiveLines, 10, 10, 260, 120, 10);
    CDC dc(1200, 600, CDC::Depth::Mono);
    OutputRenderingFlag = 1;
    for (auto _ : state) {
        o->Draw(&dc, 300.0f / 96.0f);
        benchmark::ClobberMemory();
    }
    OutputRenderingFlag = 0;
}
BENCHMARK(TextObjectFiveLines300dpi)->Unit(benchmark::kMillisecond);

void CanvasTenTextObjects(benchmark::State& state) {
    std::vector<RefPtr<CWinTextLabelObject>> objects;
    for (int i = 0; i < 10; ++i)
        objects.push_back(textObject(i % 2 ? u"Item 12345 - Widget, blue" : u"Lot 77\rBest before 2027-01-31",
                                     8, 8 + i * 55, 360, 50, 9 + i % 3));
    OutputRenderingFlag = 1;
    for (auto _ : state) {
        CDC dc(832, 1200, CDC::Depth::Mono);
        for (auto& o : objects) {
            o->UpdateContents();
            o->Draw(&dc, 203.0f / 96.0f);
        }
        int stride = 0;
        benchmark::DoNotOptimize(dc.monoBits(&stride));
    }
    OutputRenderingFlag = 0;
}
BENCHMARK(CanvasTenTextObjects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
