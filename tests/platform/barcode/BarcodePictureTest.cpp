// How the symbol is laid out in the caller's rectangle, and how the picture maps onto device pixels.

#include "tests/platform/barcode/BarcodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using kbxtest::buildBarcode;
using kbxtest::decode;
using platform::BarcodePicture;
using platform::BarcodeTextAlign;

namespace {

// Builds symbols through the C-style barcode API, fetches each as a BarcodePicture and checks its
// geometry in the caller's units, or in device pixels after scaledTo. Some tests configure a
// Handle directly, which allocates in its constructor and frees at scope end; the others go
// through buildBarcode, which fixes the call order. Pictures are held by unique_ptr and are read
// after their handle has been freed, so they must not depend on it. Tables of cases name the
// failing row in each message.
struct Handle {
    HBARCODE h = nullptr;
    Handle() { BCAlloc(&h); }
    ~Handle() { BCFree(h); }
};

// Code 128 "ABC123" with its text: 12 points at 96 units per inch make a 16-unit text band.
std::unique_ptr<BarcodePicture> code128WithText(std::int32_t alignment, std::int32_t above) {
    Handle b;
    // EXPECT is used because gtest's ASSERT macros return void and can't stand in a function that
    // returns a value. After a failed call the rest still run, and the caller checks the pointer
    // for null before using it.
    EXPECT_EQ(BC_OK, BCSetTextW(b.h, u"ABC123", 6));
    EXPECT_EQ(BC_OK, BCSetBCType(b.h, BC_TYPE_CODE128));
    EXPECT_EQ(BC_OK, BCSetTextAlignment(b.h, alignment));
    EXPECT_EQ(BC_OK, BCSetFontHeight(b.h, 12));
    EXPECT_EQ(BC_OK, BCSetFontNameW(b.h, u"Noto Sans"));
    EXPECT_EQ(BC_OK, BCSetPrintText(b.h, 1, above));
    // The resolution turns the font height into units: 12 points * 96 / 72 = 16, the band height
    // that the table rows rely on.
    EXPECT_EQ(BC_OK, BCSetDPI(b.h, 96, 96));
    EXPECT_EQ(BC_OK, BCCreate(b.h));
    std::unique_ptr<BarcodePicture> p;
    EXPECT_EQ(BC_OK, BCGetEnhMetaFile(b.h, &p, 300, 60));
    return p;
}

} // namespace

// In a height of 60 the text band takes 16 and the bars keep 44. Below the bars the text starts at
// y 44; above them it starts at 0 and the bars run from 16 to 60. The x value is an anchor that
// follows the alignment: 0 for left, 150 for centre, 300 for right. Alignment codes 0 and 3 both
// give centre.
TEST(BarcodePicture, LinearTextTakesItsBandAndAlignment) {
    static const struct {
        const char* source;
        std::int32_t alignment, above;
        double textX, textY, barsTop, barsBottom;
        BarcodeTextAlign align;
    } cases[] = {
        {"library's own: centred below", 0, 0, 150, 44, 0, 44, BarcodeTextAlign::Centre},
        {"left", 1, 0, 0, 44, 0, 44, BarcodeTextAlign::Left},
        {"right", 2, 0, 300, 44, 0, 44, BarcodeTextAlign::Right},
        {"centre, above the bars", 3, 1, 150, 0, 16, 60, BarcodeTextAlign::Centre},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto p = code128WithText(cases[i].alignment, cases[i].above);
        ASSERT_NE(nullptr, p) << "row " << i;
        ASSERT_EQ(1u, p->texts.size()) << "row " << i;
        const auto& t = p->texts[0];
        EXPECT_EQ(u"ABC123", t.text) << "row " << i;
        EXPECT_DOUBLE_EQ(cases[i].textX, t.x) << "row " << i << ": " << cases[i].source;
        EXPECT_DOUBLE_EQ(cases[i].textY, t.y) << "row " << i << ": " << cases[i].source;
        EXPECT_DOUBLE_EQ(16, t.height) << "row " << i;
        EXPECT_EQ(cases[i].align, t.align) << "row " << i;
        EXPECT_EQ(u"Noto Sans", p->fontName) << "row " << i;
        // Every bar must have the same top and bottom, since Code 128 has no longer guard bars as
        // EAN does.
        for (const auto& bar : p->bars) {
            EXPECT_DOUBLE_EQ(cases[i].barsTop, bar.y) << "row " << i;
            EXPECT_DOUBLE_EQ(cases[i].barsBottom, bar.y + bar.height) << "row " << i;
        }
        EXPECT_DOUBLE_EQ(300, p->symbolWidth) << "row " << i;
        EXPECT_DOUBLE_EQ(60, p->symbolHeight) << "row " << i;
        // The bars fill the width: the first starts at 0, the last ends at 300 (Code 128 ends on a bar).
        double right = 0;
        for (const auto& bar : p->bars) {
            right = std::max(right, bar.x + bar.width);
        }
        EXPECT_NEAR(300, right, 1e-9) << "row " << i;
    }
}

// With a height of 76 and a 16-unit band, ordinary bars end at 60 and guard bars at 60 + 16 / 2 =
// 68.
TEST(BarcodePicture, EanGuardBarsReachHalfWayIntoTheText) {
    std::unique_ptr<BarcodePicture> p;
    const auto configure = [](HBARCODE h) { return BCSetFontHeight(h, 12); };
    // Twelve digits go in; the thirteenth, the check digit 1, is worked out by the library and
    // shows up at the end of the last text group.
    ASSERT_EQ(BC_OK, buildBarcode(BC_TYPE_EAN13, u"400638133393", configure, 300, 76, p, true));
    // A set folds equal bottoms together, so exactly two distinct values prove that there are no
    // other bar lengths.
    std::set<double> bottoms;
    for (const auto& bar : p->bars) {
        bottoms.insert(bar.y + bar.height);
    }
    EXPECT_EQ((std::set<double>{60, 68}), bottoms) << "bars end at the band (76 - 16), guards 8 lower";
    ASSERT_EQ(3u, p->texts.size());
    EXPECT_EQ(u"4", p->texts[0].text);
    EXPECT_EQ(u"006381", p->texts[1].text);
    EXPECT_EQ(u"333931", p->texts[2].text);
}

// The module is the smaller of width / columns and height / rows. For 12 rows by 26 columns in 260
// x 100 that is min(10, 8.333), so the symbol is 216.67 wide and 100 high. For 8 by 18 in 180 x
// 180 it is min(22.5, 10), giving 180 x 80.
TEST(BarcodePicture, MatrixSymbolsKeepSquareModulesInTheirRectangle) {
    static const struct {
        const char* source;
        std::int32_t type;
        std::u16string data;
        std::int32_t rectangular, size;
        int width, height;
        double symbolWidth, symbolHeight;
    } cases[] = {
        {"QR version 1 (21 modules) in 100 x 60", BC_TYPE_QRCODE, u"QR", 0, 0, 100, 60, 60, 60},
        {"DataMatrix 8x18 in 180 x 180", BC_TYPE_DATAMATRIX, u"AB", 1, 25, 180, 180, 180, 80},
        {"DataMatrix 12x26 in 260 x 100", BC_TYPE_DATAMATRIX, u"AB", 1, 27, 260, 100, 216.66666666666666,
         100},
        {"DataMatrix 10x10 in 50 x 80", BC_TYPE_DATAMATRIX, u"AB", 0, 0, 50, 80, 50, 50},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Handle b;
        ASSERT_EQ(BC_OK, BCSetTextW(b.h, c.data.data(), static_cast<std::int32_t>(c.data.size())));
        ASSERT_EQ(BC_OK, BCSetBCType(b.h, c.type));
        // The shape and size settings apply to DataMatrix alone; the QR row leaves both columns at
        // 0 and they are not read.
        if (c.type == BC_TYPE_DATAMATRIX) {
            ASSERT_EQ(BC_OK, BCSet_DM_Rectangular(b.h, c.rectangular));
            ASSERT_EQ(BC_OK, BCSet_DM_Size(b.h, c.size));
        }
        ASSERT_EQ(BC_OK, BCCreate(b.h)) << "row " << i;
        const RECT rect{0, 0, c.width, c.height};
        double w = 0, h = 0;
        // In this unit the result is the size in the rectangle's units divided by 1000, so a width
        // of 60 comes back as 0.06.
        ASSERT_EQ(BC_OK, BCGetBarcodeSize(b.h, &rect, 0, BC_SIZE_UNIT_RECT_THOUSANDS, &w, &h));
        EXPECT_NEAR(c.symbolWidth / 1000, w, 1e-12) << "row " << i << ": " << c.source;
        EXPECT_NEAR(c.symbolHeight / 1000, h, 1e-12) << "row " << i << ": " << c.source;
        ASSERT_EQ(BC_OK, BCGetBarcodeSize(b.h, &rect, 0, BC_SIZE_UNIT_RECT, &w, &h));
        EXPECT_NEAR(c.symbolWidth, w, 1e-9) << "row " << i;
        std::unique_ptr<BarcodePicture> p;
        ASSERT_EQ(BC_OK, BCGetEnhMetaFile(b.h, &p, c.width, c.height));
        EXPECT_NEAR(c.symbolWidth, p->symbolWidth, 1e-9) << "row " << i;
        EXPECT_DOUBLE_EQ(p->moduleWidth, p->moduleHeight) << "row " << i;
        // The symbol sits at the top left of its rectangle and is not centred: a QR symbol of 60
        // centred in a width of 100 would reach 80 and fail here.
        for (const auto& bar : p->bars) {
            EXPECT_LE(bar.x + bar.width, c.symbolWidth + 1e-9) << "row " << i;
            EXPECT_LE(bar.y + bar.height, c.symbolHeight + 1e-9) << "row " << i;
        }
    }
}

// The same data and rectangle are built twice. The truncated type takes its height from the
// module, 13 * 2 = 26, and leaves the rest of the 100 unused, while the plain type fills the full
// height.
TEST(BarcodePicture, TruncatedDataBarKeepsItsThirteenModuleHeight) {
    std::unique_ptr<BarcodePicture> truncated, omni;
    ASSERT_EQ(BC_OK, buildBarcode(BC_TYPE_DATABAR_TRUNCATED, u"0950110153000", nullptr, 192, 100, truncated));
    ASSERT_EQ(BC_OK, buildBarcode(BC_TYPE_DATABAR, u"0950110153000", nullptr, 192, 100, omni));
    EXPECT_DOUBLE_EQ(2, truncated->moduleWidth) << "96 modules in 192";
    EXPECT_DOUBLE_EQ(26, truncated->symbolHeight);
    EXPECT_DOUBLE_EQ(100, omni->symbolHeight);
}

// Only the wide elements change with the ratio, so the module shrinks to keep the total at 1000:
// at ratio 2 there are 3 * 12 + 2 = 38 modules of about 26.3, at ratio 3 there are 47 of about
// 21.3.
TEST(BarcodePicture, RatioSetsTheWideElements) {
    static const struct {
        const char16_t* ratio;
        double wide;
    } cases[] = {{u"1:2:1:2", 2}, {u"1:2.2:1:2.2", 2.2}, {u"1:2.5:1:2.5", 2.5}, {u"1:3:1:3", 3}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::unique_ptr<BarcodePicture> p;
        ASSERT_EQ(BC_OK, buildBarcode(
                             BC_TYPE_CODE39, u"A", [&](HBARCODE h) { return BCSetRatioW(h, cases[i].ratio); },
                             1000, 50, p));
        std::set<long> widths;
        for (const auto& bar : p->bars) {
            // Widths are kept as whole tenths of a module, so that floating-point noise can't
            // split one width into two set entries; a ratio of 2.2 becomes 22.
            widths.insert(std::lround(bar.width / p->moduleWidth * 10));
        }
        // Code 39 "*A*": 3 characters of 9 elements (3 wide) and 2 narrow gaps.
        const double modules = 3 * (6 + 3 * cases[i].wide) + 2;
        EXPECT_NEAR(1000 / modules, p->moduleWidth, 1e-9) << "row " << i;
        EXPECT_EQ((std::set<long>{10, std::lround(cases[i].wide * 10)}), widths) << "row " << i;
    }
}

// Whole-pixel modules keep equal elements equal on the device. The module must be rounded down:
// going from 1.6 to 2 pixels would make the symbol wider than its target, which the width check
// forbids.
TEST(BarcodePicture, SnappingMakesModulesWholePixels) {
    static const struct {
        const char* source;
        std::int32_t type;
        std::u16string data;
        double scale;
    } cases[] = {
        {"QR at 203 dpi", BC_TYPE_QRCODE, u"Snap to pixels", 203.0 / 96},
        {"Code 128 at 203 dpi", BC_TYPE_CODE128, u"SNAP-128", 203.0 / 96},
        {"DataMatrix at 300 dpi", BC_TYPE_DATAMATRIX, u"Snap to 300 dpi pixels", 300.0 / 96},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::unique_ptr<BarcodePicture> p;
        ASSERT_EQ(BC_OK, buildBarcode(cases[i].type, cases[i].data, nullptr, 96, 96, p));
        // The last argument turns snapping on. The 96-unit square is one inch, so the target is
        // 203 or 300 pixels a side.
        const BarcodePicture px = p->scaledTo(96 * cases[i].scale, 96 * cases[i].scale, true);
        EXPECT_EQ(std::floor(px.moduleWidth), px.moduleWidth) << "row " << i << ": " << cases[i].source;
        EXPECT_GE(px.moduleWidth, 1) << "row " << i;
        EXPECT_LE(px.symbolWidth, 96 * cases[i].scale) << "row " << i;
        for (const auto& bar : px.bars) {
            // Both the start and the width must be whole, or edges would still fall inside a
            // pixel.
            EXPECT_EQ(std::round(bar.x), bar.x) << "row " << i;
            EXPECT_EQ(std::round(bar.width), bar.width) << "row " << i;
        }
    }
}

// A full round trip: build at 96 units per inch, scale to 203 dpi with snapping, paint, and read
// back with zxing-cpp. Both format and text are compared.
TEST(BarcodePicture, DenseSymbolsDecodeAtTwoHundredDpiWhenSnapped) {
    static const struct {
        const char* source;
        std::int32_t type;
        std::u16string data;
        ZXing::BarcodeFormat format;
    } cases[] = {
        {"QR of 120 characters in one inch", BC_TYPE_QRCODE,
         u"KBX-LABEL-0001;LOT=2026-12-15;SERIAL=000123456789;SHIP-TO=WAREHOUSE 7, DOCK 3;ITEM=THERMAL LABEL "
         u"ROLL 58MM",
         ZXing::BarcodeFormat::QRCode},
        {"DataMatrix of 100 digits in one inch", BC_TYPE_DATAMATRIX, std::u16string(100, u'7'),
         ZXing::BarcodeFormat::DataMatrix},
        {"Code 128 of 30 characters in two inches", BC_TYPE_CODE128, u"ORDER-2026-12-15-000123-PICK-A",
         ZXing::BarcodeFormat::Code128},
    };
    const double scale = 203.0 / 96;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Code 128 gets two inches by 40 units; the matrix symbols get one inch square.
        const int w = cases[i].type == BC_TYPE_CODE128 ? 192 : 96,
                  h = cases[i].type == BC_TYPE_CODE128 ? 40 : 96;
        std::unique_ptr<BarcodePicture> p;
        ASSERT_EQ(BC_OK, buildBarcode(cases[i].type, cases[i].data, nullptr, w, h, p));
        // The margin of 20 is in pixels and gives the decoder a white quiet zone on all sides.
        const auto decoded = decode(p->scaledTo(w * scale, h * scale, true), 20);
        EXPECT_EQ(cases[i].format, decoded.format) << "row " << i << ": " << cases[i].source;
        // Copying each char16_t into a char is lossless only because the table holds plain ASCII.
        std::string expected(cases[i].data.begin(), cases[i].data.end());
        EXPECT_EQ(expected, decoded.text) << "row " << i << ": " << cases[i].source;
    }
}

// MaxiCode fills other lists of the picture than the linear and matrix types: its modules are
// hexagons and its centre pattern is rings, so code that draws only bars would show nothing.
TEST(BarcodePicture, MaxiCodeIsHexagonsAndThreeRings) {
    std::unique_ptr<BarcodePicture> p;
    ASSERT_EQ(BC_OK, buildBarcode(
                         BC_TYPE_MAXICODE, u"Hexagons", [](HBARCODE h) { return BCSet_Maxi_Mode(h, 4); }, 300,
                         300, p));
    EXPECT_TRUE(p->bars.empty());
    EXPECT_EQ(3u, p->rings.size());
    EXPECT_FALSE(p->hexagons.empty());
    for (const auto& r : p->rings) {
        // The ring centre may be off the middle by up to one module; only the horizontal position
        // is checked.
        EXPECT_NEAR(p->symbolWidth / 2, r.x, p->moduleWidth) << "rings sit at the centre";
    }
}
