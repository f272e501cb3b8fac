#pragma once
// Helpers of the print engine tests: a scripted PrintUi, labels built in code, built-in printers on loopback
// ports, and the expected image of a label rendered apart from the engine (turned by the bitmap utilities).

#include "Bitmap.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/Label/KbxLabel.h"
#include "PrintSamples.h"
#include "TestPrinters.h"
#include "app/print/KbxPrintEngine.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/UImage.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace printtest {

class FakePrintUi : public PrintUi {
public:
    DialogResult dialog{true, u"Engine", 0x1001};
    std::int32_t modelCode = 0x1001;
    std::vector<DialogRequest> dialogRequests;
    std::vector<int> messages;
    // Answers of the barcode error question: Yes or No, and the check box.
    struct BarcodeAnswer {
        bool yes;
        bool tick;
    };
    std::deque<BarcodeAnswer> barcodeAnswers;
    int barcodeQuestions = 0;
    // Start numbers typed into the serial start dialog; nullopt is Cancel.
    std::deque<std::optional<std::uint32_t>> serialStarts;
    int serialPrompts = 0;
    int layoutUpdates = 0;
    int redraws = 0;
    int inPlaceEnds = 0;
    bool hasUntitled = true;
    int selectedRow = -1;

    DialogResult showPrintDialog(const DialogRequest& request) override {
        dialogRequests.push_back(request);
        return dialog;
    }
    bool askBarcodeError(bool& dontShowAgain) override {
        ++barcodeQuestions;
        const BarcodeAnswer a = barcodeAnswers.empty() ? BarcodeAnswer{true, false} : barcodeAnswers.front();
        if (!barcodeAnswers.empty())
            barcodeAnswers.pop_front();
        dontShowAgain = a.tick;
        return a.yes;
    }
    bool askSerialStart(CommonProperty& property) override {
        ++serialPrompts;
        std::optional<std::uint32_t> v;
        if (!serialStarts.empty()) {
            v = serialStarts.front();
            serialStarts.pop_front();
        }
        if (!v)
            return false;
        if (auto* t = dynamic_cast<TextProperty*>(&property))
            t->serialStart = *v;
        if (auto* b = dynamic_cast<BarcodeProperty*>(&property))
            b->serialStart = *v;
        return true;
    }
    void showMessage(int messageId, Icon) override { messages.push_back(messageId); }
    bool loadString(int stringId, std::u16string& out) override {
        if (stringId != kStrUntitled || !hasUntitled)
            return false;
        out = u"Untitled";
        return true;
    }
    std::int32_t currentModelCode() override { return modelCode; }
    void setCurrentModelCode(std::int32_t code) override { modelCode = code; }
    void endInPlaceEditing() override { ++inPlaceEnds; }
    void updateLabelLayout(Label&) override { ++layoutUpdates; }
    void redrawView() override { ++redraws; }
    int firstSelectedDatabaseRow() override { return selectedRow; }
};

// A built-in printer on a raw TCP port of loopback (portNumber 0 gives a port nothing listens on).
inline void addTcpPrinter(const std::u16string& name, int portNumber, DWORD resolution = 203) {
    platform::setSpoolerBackend(nullptr);
    kbxtest::addTcpPrinter(name, portNumber, u"DNL KBX576VQ", resolution);
}

// A label type of the settings' list with one device record per model-code position.
inline std::shared_ptr<KBXLabelType> addLabelType(std::uint32_t id, int turned) {
    auto type = std::make_shared<KBXLabelType>();
    type->labelTypeId = id;
    type->currentData.turned = std::uint8_t(turned);
    for (int i = 0; i < 4; ++i) {
        DeviceDensityRecord device;
        device.reverseFeed = std::uint8_t(60 + i);
        device.forwardFeed = std::uint8_t(4 + i);
        DensityEntry first, second;
        first.offsets = {std::int8_t(i), std::int8_t(10 + i), std::int8_t(20 + i)};
        second.offsets = {std::int8_t(-i), std::int8_t(-10 - i), std::int8_t(-20 - i)};
        device.entries = {first, second};
        device.entryCount = 2;
        type->currentData.devices.push_back(device);
    }
    type->currentData.deviceCount = 4;
    AppSettingManager::GetInstance()->labelTypeList.push_back(type);
    return type;
}

inline kbxfixture::Bitmap bitmapOf(const QImage& mono) {
    kbxfixture::Bitmap b(mono.width(), mono.height());
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            b.set(x, y, (mono.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1u);
    return b;
}

// The label drawn as a print job draws it (record applied), its 1-bit canvas turned clockwise when asked,
// through the bitmap utilities rather than the engine's own turn. 1 is black.
inline kbxfixture::Bitmap expectedImage(Label& label, int dpi, int record, bool turn) {
    CDC screen(1, 1, CDC::Depth::Color);
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(&screen, &label, dpi, 1.0f, TRUE);
    const auto& objects = label.root->objects();
    for (const auto& o : objects)
        if (CWinLabelObject* d = CWinLabelObject::from(o.get())) {
            d->PrepareForPrint();
            if (record != -1)
                d->ApplyRecord(record);
            d->UpdateContents();
        }
    OutputRenderingFlag = 1;
    drawer.DrawLabelObjects(&objects, nullptr, nullptr);
    OutputRenderingFlag = 0;
    for (const auto& o : objects)
        if (CWinLabelObject* d = CWinLabelObject::from(o.get()))
            d->EndPrint();
    int stride = 0;
    const auto bits = drawer.canvasDC()->monoBits(&stride);
    QImage mono(drawer.canvasWidth(), drawer.canvasHeight(), QImage::Format_Mono);
    for (int y = 0; y < mono.height(); ++y)
        std::memcpy(mono.scanLine(y), bits.data() + std::size_t(y) * stride, std::size_t(stride));
    if (turn)
        mono = UImage::turnMono(mono, 270);
    return bitmapOf(mono);
}

inline int inkCount(const kbxfixture::Bitmap& b) {
    int n = 0;
    for (auto d : b.dots)
        n += d;
    return n;
}

} // namespace printtest
