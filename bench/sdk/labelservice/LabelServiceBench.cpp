// One label request handled by the rendering service, as the channel hands it over: a 72 x 100 mm label
// opened from its file, its objects replaced, drawn at 203 dpi and written back as the reply. Two labels:
// three texts with fixed replacements, and three texts, a Code 128 and a QR code whose replacements change
// with every request. Beside them in the same run: the label drawer alone drawing the second label, values
// fixed.

#include "sdk/labelservice/CKBXApp.h"

#include "CommLib/ByteFields.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "TempRoot.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinTextLabelObject.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"
#include "sdk/labelservice/ServiceLabelManager.h"
#include "tests/app/print/PrintSamples.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace lr = labelrequest;
using namespace commlib;

RefPtr<CWinTextLabelObject> labelText(std::uint32_t number, const char16_t* chars, float x, float y, float w,
                                      float h, int size) {
    auto o = RefPtr<CWinTextLabelObject>::adopt(new CWinTextLabelObject);
    auto property = std::make_unique<TextProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->pointSize = std::uint16_t(size);
    o->property = std::move(property);
    o->SetPosition(x, y, 1);
    o->width = w;
    o->height = h;
    o->objectNumber = number;
    KBXStringAttribute a;
    a.faceName.assign(u"DejaVu Sans");
    a.pointSize = std::uint16_t(size);
    o->text.initialize(chars, &a);
    return o;
}

RefPtr<CWinBarcodeLabelObject> labelBarcode(std::uint32_t number, int kind, const char16_t* data, float x,
                                            float y, float w, float h) {
    auto o = printtest::barcodeObject(kind, data, x, y, w, h);
    o->objectNumber = number;
    return o;
}

// A label file under the root; its Windows path.
std::u16string writeLabel(const std::filesystem::path& root, const char* name, void (*fill)(Label&)) {
    Label label;
    label.width = 72 / 25.4f * 300;
    label.length = 100 / 25.4f * 300;
    label.coordinateResolution = 96;
    fill(label);
    std::uint32_t size = 0;
    label.serializeToBuffer(nullptr, &size);
    std::vector<std::uint8_t> bytes(LabelFileHeader::kStoredSize + size, 0);
    std::memcpy(bytes.data(), LabelFileHeader::kMagic.data(), 4);
    std::memcpy(bytes.data() + 4, LabelFileHeader::kVersion.data(), 4);
    bytes[8] = std::uint8_t(LabelFileHeader::kUserLabelKind);
    label.serializeToBuffer(bytes.data() + LabelFileHeader::kStoredSize, &size);
    const std::filesystem::path contents = root / "C" / "stage" / "Contents";
    std::filesystem::create_directories(contents);
    std::ofstream(contents / "Label.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::u16string file = platform::toWindowsPath(root / "C" / name);
    packFolder(platform::toWindowsPath(contents), file, "KX.");
    std::filesystem::remove_all(contents);
    return file;
}

void shippingObjects(Label& label) {
    label.root->addObject(labelText(0, u"Order 000000-00", 16, 16, 300, 40, 14).get(), false);
    label.root->addObject(labelText(1, u"Ship to:", 16, 70, 340, 60, 9).get(), false);
    label.root->addObject(labelText(2, u"-", 200, 180, 150, 60, 20).get(), false);
}

// The merge label's layout: three texts, a Code 128 and a QR code.
void mergedObjects(Label& label) {
    label.root->addObject(labelText(0, u"Order 000000", 16, 16, 300, 40, 14).get(), false);
    label.root->addObject(labelText(1, u"To: -", 16, 60, 340, 30, 10).get(), false);
    label.root->addObject(labelText(2, u"-", 16, 90, 340, 30, 9).get(), false);
    label.root->addObject(labelBarcode(3, 4, u"VQ-000000", 16, 130, 240, 90).get(), false);
    label.root->addObject(labelBarcode(4, 13, u"https://example.org/track/000000", 270, 130, 90, 90).get(),
                          false);
}

struct Replacement {
    BYTE kind;
    DWORD id; // the object's stored number + 1
    std::u16string text;
};

void putText(BYTE* p, std::u16string_view text) {
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i] : u'\0';
        p[2 * i] = BYTE(c);
        p[2 * i + 1] = BYTE(c >> 8);
    }
}

// The request bytes the printer API library writes.
std::vector<BYTE> labelRequest(const std::u16string& path, const std::u16string& printer,
                               const std::vector<Replacement>& replacements) {
    std::vector<BYTE> area(64 * 1024, 0);
    LabelRequestHeader head;
    head.dwWritten = 1;
    head.dwResult = LabelRequestHeader::kNoResult;
    head.setPrinterName(printer);
    putText(area.data() + lr::kOffPath, path);
    const std::size_t entries = lr::kOffPath + 2 * (path.size() + 1);
    std::vector<std::vector<BYTE>> payloads(replacements.size());
    ReplaceObjTable table{};
    ReplaceObjData data{};
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        payloads[i].resize(2 * (replacements[i].text.size() + 1));
        putText(payloads[i].data(), replacements[i].text);
        table[i] = ReplaceObjEntry{0, replacements[i].kind, replacements[i].id, DWORD(payloads[i].size()), 0};
        data[i] = payloads[i].data();
    }
    const DWORD used =
        LabelObjReplaceData(area.data() + entries, DWORD(area.size() - entries), &table, &data);
    head.dwLength = std::uint32_t(entries + used);
    head.write(area.data());
    area.resize(entries + used);
    return area;
}

const std::vector<Replacement> kShippingTexts = {
    {kReplaceText, 1, u"Order 000123-45"},
    {kReplaceText, 2, u"Ship to: 1234 Industrial Avenue\rSpringfield, ST 56789"},
    {kReplaceText, 3, u"FRAGILE"}};

// Record i's replacements of the merge label: order, customer, street, the Code 128's data and the QR code's.
std::vector<Replacement> mergedValues(int i) {
    const std::u16string n = platform::utf8ToUtf16(std::to_string(100000 + i));
    return {{kReplaceText, 1, u"Order " + n},
            {kReplaceText, 2, u"To: Customer number " + platform::utf8ToUtf16(std::to_string(i * 7))},
            {kReplaceText, 3,
             platform::utf8ToUtf16(std::to_string(i % 9000 + 1)) + u" Industrial Avenue, Springfield"},
            {kReplaceBarcodeData, 4, u"VQ-" + n},
            {kReplaceBarcodeData, 5, u"https://example.org/track/" + n}};
}

// The service's printer, application object and data area for one benchmark.
struct Service {
    kbxtest::TempRoot root;
    platform::PrinterInfo printer;
    CKBXApp app;
    std::vector<BYTE> area = std::vector<BYTE>(kShmDataSize, 0);
    std::uint32_t result = 0; // the reply's result field

    Service() {
        printer.printerName = u"VQ Bench";
        printer.driverName = u"DNL VQ Series";
        printer.portName = u"FILE:";
        printer.resolution = 203;
        platform::spoolerBackend().setPrinter(printer);
        app.Prepare();
    }
    // One request through the channel's callback; false when it was refused.
    bool handle(const std::vector<BYTE>& request) {
        std::memcpy(area.data(), request.data(), request.size());
        CKBXApp::CallbackClientRequest(&app, nullptr, area.data());
        benchmark::DoNotOptimize(area[lr::kOffRows]);
        std::memcpy(&result, area.data() + 4, sizeof result); // little-endian, as the host
        return result == 0;
    }
};

void LabelRequestThreeTexts203dpi(benchmark::State& state) {
    Service service;
    const std::vector<BYTE> request =
        labelRequest(writeLabel(service.root.path(), "shipping.kx", &shippingObjects),
                     service.printer.printerName, kShippingTexts);
    // The first request makes the document and warms the font caches.
    if (!service.handle(request)) {
        state.SkipWithError("the request was refused");
        return;
    }
    bool refused = false;
    for (auto _ : state)
        refused = !service.handle(request) || refused;
    if (refused)
        state.SkipWithError("a request was refused");
}
BENCHMARK(LabelRequestThreeTexts203dpi)->Unit(benchmark::kMillisecond);

// Every request replaces all five objects with the next record's values (1000 records, made beforehand).
void LabelRequestMergedBarcodes203dpi(benchmark::State& state) {
    constexpr int kRecords = 1000;
    Service service;
    const std::u16string file = writeLabel(service.root.path(), "merge.kx", &mergedObjects);
    std::vector<std::vector<BYTE>> requests;
    for (int i = 0; i < kRecords; ++i)
        requests.push_back(labelRequest(file, service.printer.printerName, mergedValues(i)));
    if (!service.handle(requests.back())) {

        state.SkipWithError(("the request was refused: " + std::to_string(service.result)).c_str());
        return;
    }
    bool refused = false;
    std::size_t next = 0;
    for (auto _ : state) {
        refused = !service.handle(requests[next]) || refused;
        next = (next + 1) % requests.size();
    }
    if (refused)
        state.SkipWithError("a request was refused");
}
BENCHMARK(LabelRequestMergedBarcodes203dpi)->Unit(benchmark::kMillisecond);

// The peer: the label drawer alone drawing the merge label as the service opened it, onto a kept canvas.
void LabelDrawerAlone(benchmark::State& state) {
    Service service;
    if (!service.handle(labelRequest(writeLabel(service.root.path(), "merge.kx", &mergedObjects),
                                     service.printer.printerName, mergedValues(0)))) {
        state.SkipWithError(("the request was refused: " + std::to_string(service.result)).c_str());
        return;
    }
    Label* label = ServiceLabelManager::GetInstance()->getCurrentLabel();
    CDC screen(1, 1, CDC::Depth::Color);
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(&screen, label, 203, 1.0f, TRUE);
    const int saved = OutputRenderingFlag;
    OutputRenderingFlag = 1;
    for (auto _ : state) {
        drawer.DrawLabelObjects(&label->root->objects(), nullptr, nullptr);
        int stride = 0;
        benchmark::DoNotOptimize(drawer.canvasDC()->monoBits(&stride));
    }
    OutputRenderingFlag = saved;
}
BENCHMARK(LabelDrawerAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
