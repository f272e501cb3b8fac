// What the view shows at 100 % and what the printer gets are one size: an inch of the label (96 units, the
// ruler's inch) is an inch on paper at 203 dpi, for text, a linear barcode and a QR code alike. And a Code
// 128 with its readable text ticked shows that text below its bars, on the view and on paper.

#include "BarcodeReading.h"
#include "DrawingSupport.h"

#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/CWinTextLabelObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace screen_and_paper {

constexpr int kPrinterDpi = 203;
constexpr float kPrintScale = float(kPrinterDpi) / 96.0f;

RefPtr<CWinTextLabelObject> textObject(std::u16string_view text) {
    auto o = RefPtr<CWinTextLabelObject>::adopt(new CWinTextLabelObject);
    auto property = std::make_unique<TextProperty>();
    property->faceName.assign(u"DejaVu Sans");
    o->property = std::move(property);
    o->SetPosition(10, 10, 1);
    o->width = 300;
    o->height = 60;
    KBXStringAttribute a;
    a.faceName.assign(u"DejaVu Sans");
    o->text.initialize(std::u16string(text).c_str(), &a);
    o->Refresh();
    return o;
}

// A barcode as the application makes one: the property's defaults (bar height, readable text, its font).
RefPtr<CWinBarcodeLabelObject> barcodeObject(int kind, std::u16string_view data, float w, float h) {
    auto o = RefPtr<CWinBarcodeLabelObject>::adopt(new CWinBarcodeLabelObject);
    auto property = std::make_unique<BarcodeProperty>();
    property->barcodeKind = kind;
    property->data.assign(std::u16string(data).c_str());
    o->property = std::move(property);
    o->SetPosition(10, 10, 1);
    o->width = w;
    o->height = h;
    o->UpdateContents();
    return o;
}

struct Drawn {
    QImage image;
    drawtest::InkBox ink;
};

// The object on the view's colour canvas at 100 % (s = 1), or on the printer's 1-bit canvas at 203 dpi.
Drawn draw(CWinLabelObject& o, bool paper) {
    const float s = paper ? kPrintScale : 1.0f;
    const int side = paper ? 1200 : 600;
    CDC dc(side, side, paper ? CDC::Depth::Mono : CDC::Depth::Color);
    dc.FillSolidRect(RECT{0, 0, side, side}, RGB(255, 255, 255));
    OutputRenderingFlag = paper ? 1 : 0;
    o.UpdateContents();
    o.Draw(&dc, s);
    OutputRenderingFlag = 0;
    Drawn d{dc.image().copy(), {}};
    d.ink = drawtest::inkBox(d.image);
    return d;
}

double inches(int from, int to, int dpi) {
    return double(to - from + 1) / dpi;
}

TEST(ScreenAndPaper, OneInchOnTheViewIsOneInchOnPaper) {
    auto text = textObject(u"Kabrix VQ label 2026");
    auto code128 = barcodeObject(4, u"VQ-2024-0001", 144, 43);
    auto qr = barcodeObject(13, u"https://example.invalid/r/1042", 78, 78);
    struct Row {
        const char* name;
        CWinLabelObject* object;
    } rows[] = {{"text", text.get()}, {"code128", code128.get()}, {"qr", qr.get()}};
    for (const Row& r : rows) {
        const Drawn screen = draw(*r.object, false);
        const Drawn paper = draw(*r.object, true);
        drawtest::saveRender(screen.image, std::string("screen-and-paper-") + r.name + "-screen");
        drawtest::saveRender(paper.image, std::string("screen-and-paper-") + r.name + "-paper");
        ASSERT_FALSE(screen.ink.empty()) << r.name;
        ASSERT_FALSE(paper.ink.empty()) << r.name;
        const double screenW = inches(screen.ink.left, screen.ink.right, 96);
        const double paperW = inches(paper.ink.left, paper.ink.right, kPrinterDpi);
        const double screenH = inches(screen.ink.top, screen.ink.bottom, 96);
        const double paperH = inches(paper.ink.top, paper.ink.bottom, kPrinterDpi);
        // A dot of the view is 1/96 inch: the two agree to a view dot (and a printer dot of rounding).
        const double dot = 1.0 / 96 + 1.0 / kPrinterDpi;
        EXPECT_NEAR(paperW, screenW, dot)
            << r.name << ": width on the view " << screenW << " in, on paper " << paperW << " in";
        EXPECT_NEAR(paperH, screenH, dot)
            << r.name << ": height on the view " << screenH << " in, on paper " << paperH << " in";
        // Both start where the object starts (10 units from the corner).
        EXPECT_NEAR(double(paper.ink.left) / kPrinterDpi, double(screen.ink.left) / 96, dot) << r.name;
    }
}

// The 2D symbols at every box size a user draws near their natural sizes: a module takes as many printer
// dots on the view as on paper, so the symbol shows at the size it prints (within a view dot), from the same
// corner.
TEST(ScreenAndPaper, TwoDimensionalSymbolsShowAtTheSizeTheyPrintForEveryBoxSize) {
    struct Row {
        const char* name;
        int kind;
        const char16_t* data;
        float from, to;
    };
    const Row rows[] = {
        {"qr 25 modules", 13, u"https://kbx.example/1", 50, 110},
        {"qr 29 modules", 13, u"https://example.invalid/r/1042", 60, 120},
        {"data matrix", 12, u"KBX-2026-0001", 40, 90},
        {"pdf417", 11, u"KBX-2026-0001", 150, 200},
        {"maxicode", 10, u"KBX-2026-0001", 95, 130},
    };
    const double dot = 1.0 / 96 + 1.0 / kPrinterDpi;
    for (const Row& r : rows) {
        int mismatches = 0;
        for (float side = r.from; side <= r.to; side += 1.0f) {
            auto o = barcodeObject(r.kind, r.data, side, r.kind == 11 ? side / 3 : side);
            ASSERT_EQ(o->status, 0) << r.name << " at " << side;
            const Drawn screen = draw(*o, false);
            const Drawn paper = draw(*o, true);
            ASSERT_FALSE(screen.ink.empty() || paper.ink.empty()) << r.name << " at " << side;
            const double screenW = inches(screen.ink.left, screen.ink.right, 96);
            const double paperW = inches(paper.ink.left, paper.ink.right, kPrinterDpi);
            const double screenH = inches(screen.ink.top, screen.ink.bottom, 96);
            const double paperH = inches(paper.ink.top, paper.ink.bottom, kPrinterDpi);
            const bool same =
                std::abs(paperW - screenW) <= dot && std::abs(paperH - screenH) <= dot &&
                std::abs(double(paper.ink.left) / kPrinterDpi - double(screen.ink.left) / 96) <= dot;
            EXPECT_TRUE(same) << r.name << " in a box of " << side << ": on the view " << screenW << " x "
                              << screenH << " in, on paper " << paperW << " x " << paperH << " in";
            mismatches += same ? 0 : 1;
            if (mismatches > 3)
                break; // enough said
        }
    }
}

// The characters drawn below the bars: the separate ink groups across the rows after the last row of bars
// (rows as the top bar row is), or -1 when the bars reach the ink's bottom.
int glyphsBelowTheBars(const QImage& image, const drawtest::InkBox& ink) {
    const auto sameRow = [&](int a, int b) {
        for (int x = ink.left; x <= ink.right; ++x)
            if (drawtest::isInk(image.pixel(x, a)) != drawtest::isInk(image.pixel(x, b)))
                return false;
        return true;
    };
    int lastBarRow = ink.top;
    while (lastBarRow < ink.bottom && sameRow(ink.top, lastBarRow + 1))
        ++lastBarRow;
    if (lastBarRow >= ink.bottom)
        return -1;
    int groups = 0;
    bool inGroup = false;
    for (int x = ink.left; x <= ink.right; ++x) {
        bool any = false;
        for (int y = lastBarRow + 1; y <= ink.bottom && !any; ++y)
            any = drawtest::isInk(image.pixel(x, y));
        groups += any && !inGroup ? 1 : 0;
        inGroup = any;
    }
    return groups;
}

// A Code 128 of 1.5 x 0.45 inches, made as the application makes one (readable text ticked, the default bar
// height and face): its box is lower than bars and line together, and the line is drawn whole below shorter
// bars, on the view and on paper; the bars still read.
TEST(ScreenAndPaper, ACode128ShowsItsReadableTextInALowBox) {
    auto o = barcodeObject(4, u"VQ-2024-0001", 144, 43);
    ASSERT_EQ(o->status, 0);
    // The lowest boxes a user draws (a new object is at least 28 units high) keep the line too.
    for (const float low : {28.0f, 29.0f, 32.0f, 36.0f}) {
        auto lowBox = barcodeObject(4, u"VQ-2024-0001", 144, low);
        for (const bool paper : {false, true}) {
            const Drawn d = draw(*lowBox, paper);
            const int glyphs = glyphsBelowTheBars(d.image, d.ink);
            EXPECT_GE(glyphs, 10) << (paper ? "paper" : "view") << ", a box " << low << " high";
            EXPECT_LE(d.ink.bottom, int((10 + low) * (paper ? kPrinterDpi : 96) / 96.0) + 1) << low;
            if (paper) {
                EXPECT_EQ(drawtest::readBarcode(d.image), "VQ-2024-0001") << "the bars still read at " << low;
            }
        }
    }
    for (const bool paper : {false, true}) {
        const Drawn d = draw(*o, paper);
        drawtest::saveRender(d.image, std::string("readable-text-code128-") + (paper ? "paper" : "screen"));
        ASSERT_FALSE(d.ink.empty());
        const int glyphs = glyphsBelowTheBars(d.image, d.ink);
        // "VQ-2024-0001": twelve characters; at the view's 16-pixel face two may touch.
        EXPECT_GE(glyphs, 10) << (paper ? "paper" : "view");
        EXPECT_LE(glyphs, 12) << (paper ? "paper" : "view");
        const int dpi = paper ? kPrinterDpi : 96;
        EXPECT_LE(d.ink.bottom, int((10 + 43) * dpi / 96.0) + 1) << "inside its box";
        if (paper) {
            EXPECT_EQ(drawtest::readBarcode(d.image), "VQ-2024-0001");
        }
    }
    // Unticked, the bars alone fill the box.
    static_cast<BarcodeProperty*>(o->property.get())->showText = 0;
    o->UpdateContents();
    const Drawn bare = draw(*o, true);
    EXPECT_EQ(glyphsBelowTheBars(bare.image, bare.ink), -1);
}

// A box lower than the readable line over the bars' lowest height never drops the line silently: the box
// shows the barcode error text whole inside it, and a print run is told (the label is not printed). Unticked,
// or in a box high enough, the bars draw.
TEST(ScreenAndPaper, ALinearBoxTooLowForItsReadableLineSaysSo) {
    auto o = barcodeObject(4, u"VQ-2024-0001", 144, 29);
    auto* p = static_cast<BarcodeProperty*>(o->property.get());
    p->pointSize = 24; // a 32-unit line: 0.3" leaves no room for bars under it
    o->UpdateContents();
    ASSERT_EQ(o->status, CWinBarcodeLabelObject::kBoxTooLowStatus);
    EXPECT_EQ(o->PrepareForPrint(), CWinBarcodeLabelObject::kBoxTooLowStatus);
    for (const bool paper : {false, true}) {
        const Drawn d = draw(*o, paper);
        drawtest::saveRender(d.image, std::string("barcode-box-too-low-") + (paper ? "paper" : "screen"));
        const int dpi = paper ? kPrinterDpi : 96;
        ASSERT_FALSE(d.ink.empty()) << "the error text is shown";
        EXPECT_GT(d.ink.left, int(10 * dpi / 96.0));
        EXPECT_GE(d.ink.top, int(10 * dpi / 96.0) - 1);
        EXPECT_LE(d.ink.right, int((10 + 144) * dpi / 96.0) + 1) << "the whole text inside its box";
        EXPECT_LE(d.ink.bottom, int((10 + 29) * dpi / 96.0) + 1) << "the whole text inside its box";
        EXPECT_EQ(drawtest::readBarcode(d.image), "");
    }
    p->showText = 0;
    o->UpdateContents();
    EXPECT_EQ(o->status, 0);
    EXPECT_EQ(drawtest::readBarcode(draw(*o, true).image), "VQ-2024-0001");
    p->showText = 1;
    o->height = 60;
    o->UpdateContents();
    EXPECT_EQ(o->status, 0);
    const Drawn tall = draw(*o, true);
    EXPECT_GE(glyphsBelowTheBars(tall.image, tall.ink), 10);
}

// A QR code whose data is one field link shows the error text before a record is current (its link gives
// no data yet), and the whole text fits its box, which is narrower than the text at the message font.
TEST(ScreenAndPaper, AFieldLinkedQrCodeWithoutARecordShowsTheWholeErrorTextInItsBox) {
    auto o = barcodeObject(13, u"\u00a0", 71, 71);
    static_cast<BarcodeProperty*>(o->property.get())->fieldLinks = {0};
    o->UpdateContents();
    ASSERT_NE(o->status, 0) << "no data without a record";
    const Drawn d = draw(*o, false);
    drawtest::saveRender(d.image, "qr-field-link-without-record");
    ASSERT_FALSE(d.ink.empty());
    EXPECT_GT(d.ink.left, 10) << "no letter cut at the box's edge";
    EXPECT_LT(d.ink.right, 10 + 71 - 1) << "the whole text inside its box";
    EXPECT_GT(d.ink.right - d.ink.left, 71 / 2) << "as large as the box allows";
}

} // namespace screen_and_paper
