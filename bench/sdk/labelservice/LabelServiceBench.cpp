// One label request handled by the rendering service, as the channel hands it over: a 72 x 100 mm label with
// three texts, all three replaced, opened from its file, drawn at 203 dpi and written back as the reply.

#include "sdk/labelservice/CKBXApp.h"

#include "CommLib/ByteFields.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "TempRoot.h"
#include "app/render/CWinTextLabelObject.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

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

// The label file of the shipping label under the root; its Windows path.
std::u16string writeShippingLabel(const std::filesystem::path& root) {
    Label label;
    label.width = 72 / 25.4f * 300;
    label.length = 100 / 25.4f * 300;
    label.coordinateResolution = 96;
    label.root->addObject(labelText(0, u"Order 000000-00", 16, 16, 300, 40, 14).get(), false);
    label.root->addObject(labelText(1, u"Ship to:", 16, 70, 340, 60, 9).get(), false);
    label.root->addObject(labelText(2, u"-", 200, 180, 150, 60, 20).get(), false);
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
    const std::u16string file = platform::toWindowsPath(root / "C" / "shipping.kx");
    packFolder(platform::toWindowsPath(contents), file, "KX.");
    return file;
}

void putText(BYTE* p, std::u16string_view text) {
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i] : u'\0';
        p[2 * i] = BYTE(c);
        p[2 * i + 1] = BYTE(c >> 8);
    }
}

// The request bytes the printer API library writes.
std::vector<BYTE> shippingRequest(const std::u16string& path, const std::u16string& printer) {
    std::vector<BYTE> area(64 * 1024, 0);
    LabelRequestHeader head;
    head.dwWritten = 1;
    head.dwResult = LabelRequestHeader::kNoResult;
    head.setPrinterName(printer);
    putText(area.data() + lr::kOffPath, path);
    const std::size_t entries = lr::kOffPath + 2 * (path.size() + 1);
    const std::u16string texts[3] = {u"Order 000123-45",
                                     u"Ship to: 1234 Industrial Avenue\rSpringfield, ST 56789", u"FRAGILE"};
    std::vector<BYTE> payloads[3];
    ReplaceObjTable table{};
    ReplaceObjData data{};
    for (std::size_t i = 0; i < 3; ++i) {
        payloads[i].resize(2 * (texts[i].size() + 1));
        putText(payloads[i].data(), texts[i]);
        table[i] = ReplaceObjEntry{0, kReplaceText, DWORD(i + 1), DWORD(payloads[i].size()), 0};
        data[i] = payloads[i].data();
    }
    const DWORD used =
        LabelObjReplaceData(area.data() + entries, DWORD(area.size() - entries), &table, &data);
    head.dwLength = std::uint32_t(entries + used);
    head.write(area.data());
    area.resize(entries + used);
    return area;
}

void LabelRequestThreeTexts203dpi(benchmark::State& state) {
    kbxtest::TempRoot root;
    platform::PrinterInfo printer;
    printer.printerName = u"VQ Bench";
    printer.driverName = u"DNL VQ Series";
    printer.portName = u"FILE:";
    printer.resolution = 203;
    platform::spoolerBackend().setPrinter(printer);
    CKBXApp app;
    app.Prepare();
    const std::vector<BYTE> request = shippingRequest(writeShippingLabel(root.path()), printer.printerName);
    std::vector<BYTE> area(kShmDataSize, 0);
    // The first request makes the document and warms the font caches.
    std::memcpy(area.data(), request.data(), request.size());
    CKBXApp::CallbackClientRequest(&app, nullptr, area.data());
    if (area[4] != 0) {
        state.SkipWithError("the request was refused");
        return;
    }
    for (auto _ : state) {
        std::memcpy(area.data(), request.data(), request.size());
        CKBXApp::CallbackClientRequest(&app, nullptr, area.data());
        benchmark::DoNotOptimize(area[lr::kOffRows]);
    }
    if (area[4] != 0)
        state.SkipWithError("a request was refused");
}
BENCHMARK(LabelRequestThreeTexts203dpi)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
