// What the view shows at 100 % is what the printer of the series prints: each object kind drawn in the view
// and printed through the print engine to a printer on loopback takes the same size on both, the printed one
// read back from the job as the printer reads it (to a view pixel, 203/96 printer dots).

#include "LoopbackListener.h"
#include "PrintStreamDecoder.h"
#include "TestPrinters.h"
#include "ViewEditSupport.h"

#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "app/print/KbxPrintEngine.h"

#include <QImage>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

struct Extent {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

class ScreenIsThePrintTest : public ViewEditTest {
protected:
    // The dark pixels of the view's buffer within the label, relative to the label's print area.
    Extent onTheView() {
        const QImage& shown = view->renderBuffer();
        QPoint origin(0, 0);
        view->ClientToLabel(origin);
        const QPoint zero = -origin; // the label fits the view: nothing is scrolled
        const QSize size = view->labelPixels();
        Extent e;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QPoint at = zero + QPoint(x, y);
                if (!shown.rect().contains(at) || qGray(shown.pixel(at)) >= 96)
                    continue;
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
        return e;
    }
};

Extent inkOf(const kbxfixture::Bitmap& b) {
    Extent e;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.black(x, y)) {
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
    return e;
}

TEST_F(ScreenIsThePrintTest, EachObjectKindPrintsAtTheSizeTheViewShows) {
    kbxtest::LoopbackListener printer;
    kbxtest::addTcpPrinter(u"Series", printer.port(), u"DNL KBX576VQ");
    struct Row {
        const char* name;
        int barcodeKind; // 0: a rectangle
        const char16_t* data;
        float size;
    };
    const Row rows[] = {
        {"rectangle", 0, nullptr, 71},
        {"qr 25 modules", 13, u"https://kbx.example/1", 71},
        {"qr 25 modules", 13, u"https://kbx.example/1", 75},
        {"qr 25 modules", 13, u"https://kbx.example/1", 70.6f},
        {"qr 25 modules", 13, u"https://kbx.example/1", 71.4f},
        {"qr 29 modules", 13, u"https://example.invalid/r/1042", 80},
        {"data matrix", 12, u"KBX-2026-0001", 60},
    };
    std::size_t jobs = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.size));
        ASSERT_TRUE(document->OnNewDocument());
        while (!currentLabel()->root->objects().empty())
            currentLabel()->root->removeObjectAt(0); // the default text: the object alone is measured
        RefPtr<LabelObject> object = makeObject(
            r.barcodeKind ? LabelObjectKind::Barcode : LabelObjectKind::Illust, 20, 10, r.size, r.size, 2);
        if (r.barcodeKind) {
            auto* code = dynamic_cast<BarcodeLabelObject*>(object.get());
            code->kindProperty()->barcodeKind = r.barcodeKind;
            code->kindProperty()->data.assign(r.data);
        }
        CWinLabelObject::from(object.get())->UpdateContents();
        ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
        const Extent shown = onTheView();
        ASSERT_FALSE(shown.empty());
        PrintSettingRecord record;
        record.totalJobs = 1;
        int refused = 0;
        ASSERT_EQ(PrintLabelJob(0, u"Series", 0x1001, currentLabel(), record, &refused, -1), 1);
        const auto sent = printer.waitForJobs(++jobs);
        ASSERT_EQ(sent.size(), jobs);
        const kbxfixture::DecodedJob job = kbxfixture::decodeCurrentSeriesJob(sent.back());
        ASSERT_TRUE(job.ok()) << job.error;
        const Extent printed = inkOf(job.image);
        ASSERT_FALSE(printed.empty());
        // The label may be turned on the paper: its sides are compared as a set.
        const double scale = 203.0 / 96.0;
        const int a = std::min(printed.width(), printed.height()),
                  b = std::max(printed.width(), printed.height());
        const double sa = std::min(shown.width(), shown.height()) * scale,
                     sb = std::max(shown.width(), shown.height()) * scale;
        EXPECT_NEAR(a, sa, scale + 1) << "view " << shown.width() << " x " << shown.height() << " px, paper "
                                      << printed.width() << " x " << printed.height() << " dots";
        EXPECT_NEAR(b, sb, scale + 1);
    }
}

} // namespace
