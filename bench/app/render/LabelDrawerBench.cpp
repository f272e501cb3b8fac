// A 72 x 100 mm label with three texts, a Code 128 and a QR code drawn by the label drawer onto the 1-bit
// print canvas at 203 dpi, and its bits read, as a print run does for each label (contents rebuilt and layout
// redone on every label). Two forms: the canvas kept for the job, as in a merge print, and a new drawer for
// every label.

#include "BenchTextObject.h"
#include "Models/core/Label/KbxLabel.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using bench::textObject;

RefPtr<CWinBarcodeLabelObject> labelBarcode(int kind, const char16_t* data, float x, float y, float w,
                                            float h) {
    auto o = RefPtr<CWinBarcodeLabelObject>::adopt(new CWinBarcodeLabelObject);
    auto property = std::make_unique<BarcodeProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->barcodeKind = kind;
    property->barHeight = 36;
    property->data.assign(data);
    o->property = std::move(property);
    o->SetPosition(x, y, 1);
    o->width = w;
    o->height = h;
    o->UpdateContents();
    return o;
}

std::unique_ptr<Label> shippingLabel() {
    auto label = std::make_unique<Label>();
    label->width = 72 / 25.4f * 300;
    label->length = 100 / 25.4f * 300;
    label->root->addObject(textObject(u"Order 000123-45", 16, 16, 300, 40, 14).get(), false);
    label->root->addObject(
        textObject(u"Ship to: 1234 Industrial Avenue\rSpringfield, ST 56789", 16, 70, 340, 60, 9).get(),
        false);
    label->root->addObject(textObject(u"FRAGILE", 16, 140, 150, 50, 20).get(), false);
    label->root->addObject(labelBarcode(4, u"000123-45-VQ", 16, 200, 230, 64).get(), false);
    label->root->addObject(labelBarcode(13, u"https://example.com/t/000123-45", 270, 150, 100, 100).get(),
                           false);
    return label;
}

void drawLabel(CKbxLabelDrawer& drawer, Label& label) {
    for (const auto& o : label.root->objects())
        if (CWinLabelObject* drawable = CWinLabelObject::from(o.get()))
            drawable->UpdateContents();
    drawer.DrawLabelObjects(&label.root->objects(), nullptr, nullptr);
    int stride = 0;
    benchmark::DoNotOptimize(drawer.canvasDC()->monoBits(&stride));
}

void ShippingLabel203dpiKeptCanvas(benchmark::State& state) {
    auto label = shippingLabel();
    CDC reference(1, 1, CDC::Depth::Color);
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(&reference, label.get(), 203, 1.0f, TRUE);
    OutputRenderingFlag = 1;
    for (auto _ : state)
        drawLabel(drawer, *label);
    OutputRenderingFlag = 0;
}
BENCHMARK(ShippingLabel203dpiKeptCanvas)->Unit(benchmark::kMillisecond);

void ShippingLabel203dpiNewDrawer(benchmark::State& state) {
    auto label = shippingLabel();
    CDC reference(1, 1, CDC::Depth::Color);
    OutputRenderingFlag = 1;
    for (auto _ : state) {
        CKbxLabelDrawer drawer;
        drawer.UpdateCanvas(&reference, label.get(), 203, 1.0f, TRUE);
        drawLabel(drawer, *label);
    }
    OutputRenderingFlag = 0;
}
BENCHMARK(ShippingLabel203dpiNewDrawer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
