// The per-job state: scale and fit of the print area, the label stocks' positioning feeds, the centring
// offset, margins on sheets, the data area of drawing calls and when device fonts may be used.

#include "OemTestDevice.h"

#include "CommLib/OEMDevmode.h"
#include "driver/oemuni/CImageData.h"
#include "driver/oemuni/COutputRaw.h"
#include "driver/oemuni/CRotate.h"

#include <gtest/gtest.h>

namespace {

using oemtest::TestDevice;
using oemuni::COemPDEV;

TEST(PdevState, ThePrintAreaIsScaledOrFittedWithinThePrintableSize) {
    struct Case {
        BYTE fitWidth;
        int scale;
        LONG expectedWidth;
    } const cases[] = {
        {0, 50, 216},    // half of 432
        {0, 150, 432},   // never beyond the printable width
        {40, 100, 319},  // floor(432 x 203 x 40 / 25.4 / 432)
        {255, 100, 432}, // 255 is "scale", not a fit width
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TestDevice d(false);
        d.set8(OEMDevmode::kOffFitToWidth, cases[i].fitWidth);
        d.set16(OEMDevmode::kOffScale, cases[i].scale);
        // Without an information context the paper comes from the public device mode, here one dot per
        // tenth of a millimetre: 432 x 479 dots.
        d.pub.dmPaperWidth = 432;
        d.pub.dmPaperLength = 479;
        d.pub.dmYResolution = 254;
        SURFOBJ so{};
        so.dhpdev = &d.devobj;
        so.sizlBitmap = SIZEL{432, 100};
        ASSERT_TRUE(d.pdev.InitParam(&so, &d.devobj));
        EXPECT_EQ(d.pdev.printableWidth, 432) << "row " << i;
        EXPECT_EQ(d.pdev.scaledPrintableWidth, cases[i].expectedWidth) << "row " << i;
        EXPECT_EQ(d.pdev.bandCount, 5u) << "row " << i; // 479 rows in bands of 100
    }
}

TEST(PdevState, LabelStocksPositioningFeedsAndCentring) {
    struct Case {
        const char16_t* form;
        SHORT feed;
    } const stocks[] = {
        {u"kbx-92m,-92ms 35mm(38x11mm)", 19}, // case ignored
        {u"KBX-C426 Receipt(57x150mm)", 15},
        {u"A4", 0},
    };
    for (std::size_t i = 0; i < std::size(stocks); ++i) {
        DEVMODEW dm{};
        std::u16string_view form(stocks[i].form);
        std::copy(form.begin(), form.end(), dm.dmFormName);
        EXPECT_EQ(COemPDEV::GetNeedPositioningFeed(&dm), stocks[i].feed) << "row " << i;
    }
    EXPECT_EQ(COemPDEV::GetNeedPositioningFeed(nullptr), 0);

    TestDevice d;
    const struct { LONG paper, offset; } widths[] = {{320, 56}, {432, 0}, {500, -1}, {0, -1}};
    for (const auto& w : widths)
        EXPECT_EQ(COemPDEV::PaperGetLeftMarginWidth(d.devobj.hPrinter, w.paper), w.offset) << w.paper;
    EXPECT_EQ(COemPDEV::PaperGetLeftMarginWidth(nullptr, 320), -1);
}

TEST(PdevState, SheetsHaveNoSideMarginsButKeepTheirOffsets) {
    TestDevice d(false);
    d.pdev.margins = oemuni::Margins{10, 20, 30, 40};
    LONG x = 0, y = 0, l = 0, t = 0, r = 0, b = 0;
    d.pub.dmPaperSize = 9; // A4
    d.pdev.GetRotateMargin(&d.devobj, &x, &y, &l, &t, &r, &b);
    EXPECT_EQ((std::vector<LONG>{x, y, l, t, r, b}), (std::vector<LONG>{10, 20, 0, 0, 0, 0}));
    d.pub.dmPaperSize = 256;
    d.pub.dmOrientation = DMORIENT_LANDSCAPE;
    d.pdev.GetRotateMargin(&d.devobj, &x, &y, &l, &t, &r, &b);
    EXPECT_EQ((std::vector<LONG>{x, y, l, t, r, b}), (std::vector<LONG>{40, 10, 40, 10, 20, 30}));
}

TEST(PdevState, TheDataAreaGrowsWithDrawingButAWhiteFillNeverStartsIt) {
    TestDevice d(false);
    const RECTL white{0, 0, 432, 600}, ink{10, 20, 30, 40}, later{100, 5, 120, 10};
    d.pdev.SetDataArea(nullptr, &white, TRUE);
    EXPECT_TRUE(oemuni::rectEmpty(d.pdev.dataArea));
    d.pdev.SetDataArea(nullptr, &ink, FALSE);
    d.pdev.bandOrigin = POINTL{0, 100};
    CLIPOBJ clip{};
    clip.rclBounds = RECTL{0, 0, 110, 8};
    d.pdev.SetDataArea(&clip, &later, FALSE); // the clip cuts it to 100..110, 105..108 on the page
    EXPECT_EQ(d.pdev.dataArea.left, 10);
    EXPECT_EQ(d.pdev.dataArea.top, 20);
    EXPECT_EQ(d.pdev.dataArea.right, 110);
    EXPECT_EQ(d.pdev.dataArea.bottom, 108);
    // Drawn after other content, a white fill extends it.
    d.pdev.bandOrigin = POINTL{0, 0};
    d.pdev.SetDataArea(nullptr, &white, TRUE);
    EXPECT_EQ(d.pdev.dataArea.bottom, 600);
}

TEST(PdevState, DeviceFontsOnlyAtFullScaleUnturnedAndWithoutWatermark) {
    struct Case {
        std::size_t offset;
        BYTE value;
        bool possible;
    } const cases[] = {
        {OEMDevmode::kOffScale, 100, true},        {OEMDevmode::kOffScale, 99, false},
        {OEMDevmode::kOffWatermarkMode, 1, false}, {OEMDevmode::kOffPaperValue2, 2, false},
        {OEMDevmode::kOffFitToWidth, 40, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TestDevice d(false);
        d.set8(cases[i].offset, cases[i].value);
        EXPECT_EQ(d.pdev.CheckQRMFontPossible(&d.devobj) != FALSE, cases[i].possible) << "row " << i;
    }
    TestDevice landscape(false);
    landscape.pub.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_FALSE(landscape.pdev.CheckQRMFontPossible(&landscape.devobj));
}

} // namespace

namespace {

TEST(PdevState, AHalfTurnMirrorsThePageImageAndItsRectangles) {
    oemtest::TestDevice d(false);
    d.set8(OEMDevmode::kOffPaperValue2, 2);
    d.pdev.printableWidth = d.pdev.scaledPrintableWidth = 432;
    d.pdev.scaledPrintableLength = 800;
    oemuni::PageImage* image = d.pdev.m_pOutputRaw->GetPageImage(0);
    ASSERT_NE(image, nullptr);
    image->bits[std::size_t(20) * std::size_t(image->rowSize()) + 1] = 0x80; // dot (8, 20)
    d.pdev.m_pImageData->SaveImageRect(RECTL{10, 20, 110, 60});
    d.pdev.dataArea = RECTL{10, 20, 110, 60};
    ASSERT_TRUE(d.pdev.m_pRotate->RotateImage());
    ASSERT_TRUE(d.pdev.m_pRotate->RotateImageRect());
    const RECTL& r = d.pdev.m_pImageData->rects()[0];
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{322, 740, 422, 780}));
    EXPECT_EQ(d.pdev.dataArea.left, 322);
    // Dot (8, 20) is now at (432 - 1 - 8, 800 - 1 - 20).
    const LONG x = 423, y = 779;
    EXPECT_TRUE(image->bits[std::size_t(y) * std::size_t(image->rowSize()) + std::size_t(x / 8)] &
                (0x80 >> (x % 8)));
}

} // namespace
