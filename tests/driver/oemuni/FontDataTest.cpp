// Device-font records: their stored form round trip, the reading order, barcode runs joined again, runs a
// band edge delivers twice dropped; the page writer puts text lines and image rows apart.

#include "DebugLog.h"
#include "OemTestDevice.h"

#include "driver/oemuni/CFontData.h"
#include "driver/oemuni/CImageData.h"
#include "driver/oemuni/COutputRaw.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using oemtest::TestDevice;
using oemuni::DeviceFontRecord;

// A run as the core hands it to the text hook.
struct TextRun {
    std::u16string text;
    RECTL box;
    ULONG face = 1;
    // STROBJ points into this vector and into text, so a run must stay where it was built: a copy
    // or a move would leave the pointers on the old object. Tests that collect runs use a
    // std::deque, whose emplace_back does not move the elements it already holds.
    std::vector<GLYPHPOS> glyphs;
    STROBJ str{};
    FONTOBJ font{};
    CLIPOBJ clip{};

    // With positions set, each character gets its own glyph position, 12 dots after the one before
    // and 4 dots above the bottom of the box. Without it the glyph pointer is null, so both forms
    // of input can be tested.
    TextRun(std::u16string t, RECTL b, ULONG f, bool positions = false)
        : text(std::move(t)), box(b), face(f) {
        if (positions)
            for (std::size_t i = 0; i < text.size(); ++i)
                glyphs.push_back(GLYPHPOS{text[i], nullptr, POINTL{b.left + LONG(i) * 12, b.bottom - 4}});
        str.cGlyphs = ULONG(text.size());
        str.flAccel = SO_HORIZONTAL;
        str.rclBkGround = box;
        str.pgp = glyphs.empty() ? nullptr : glyphs.data();
        str.pwszOrg = text.data();
        font.iFace = face;
        font.cxMax = 12;
        font.flFontType = DEVICE_FONTTYPE;
        font.ulStyleSize = 10;
        clip.iDComplexity = DC_RECT;
        // The clip is the run's own box, so no part of the text is clipped away.
        clip.rclBounds = box;
    }
};

// Passes the run on with a surface that carries just the device pointer. Success does not mean
// that a record was added: duplicates and runs left of the page also return true, so tests check
// recordCount as well.
bool save(TestDevice& d, TextRun& r) {
    SURFOBJ so{};
    so.dhpdev = &d.devobj;
    return d.pdev.m_pFontData->SaveDeviceFontData(&so, &r.str, &r.font, &r.clip) != FALSE;
}

TEST(FontData, RecordsKeepEveryFieldInTheirStoredForm) {
    for (bool positions : {false, true}) {
        DeviceFontRecord r;
        r.written = 1;
        // The negative left edge shows that coordinates keep their sign in the stored form.
        r.position = RECTL{-3, 10, 200, 40};
        r.face = 27;
        r.cxMax = 16;
        r.fontType = DEVICE_FONTTYPE;
        r.styleSize = 9;
        r.accel = SO_HORIZONTAL;
        r.charInc = 16;
        r.background = RECTL{0, 12, 190, 38};
        r.lowestBottom = 38;
        // Letters outside ASCII show that characters are kept as 16-bit units: 5 of them take 10
        // bytes.
        r.chars = u"Grüße";
        if (positions)
            for (LONG i = 0; i < 5; ++i)
                r.positions.push_back(POINTL{i * 16, 36});
        std::vector<BYTE> buffer;
        r.appendTo(buffer);
        // 80 bytes of fixed fields, 2 for each character and 8 for each position: 90 bytes without
        // positions, 130 with them.
        EXPECT_EQ(buffer.size(), 80u + 10u + (positions ? 40u : 0u));
        DeviceFontRecord back;
        ASSERT_TRUE(DeviceFontRecord::read(buffer, 0, back));
        EXPECT_EQ(back.chars, r.chars);
        EXPECT_EQ(back.positions.size(), r.positions.size());
        EXPECT_EQ(back.position.left, -3);
        EXPECT_EQ(back.background.bottom, 38);
        EXPECT_EQ(back.face, 27u);
        EXPECT_EQ(back.lowestBottom, 38);
        // A cut record is refused, not read past its end.
        buffer.pop_back();
        // With one byte missing, the lengths in the record no longer fit the buffer. Depending on
        // the pass, the cut falls into the characters or into the positions.
        EXPECT_FALSE(DeviceFontRecord::read(buffer, 0, back));
    }
}

TEST(FontData, RecordsComeLineByLineAndLeftToRight) {
    TestDevice d;
    // A is saved first but lies to the right of B on the same rows, so the order of saving alone
    // would give ABC.
    TextRun a(u"A", RECTL{300, 100, 312, 130}, 1), b(u"B", RECTL{20, 100, 32, 130}, 1),
        c(u"C", RECTL{0, 300, 12, 330}, 1);
    ASSERT_TRUE(save(d, a));
    ASSERT_TRUE(save(d, b));
    ASSERT_TRUE(save(d, c));
    std::u16string order;
    DeviceFontRecord r;
    BOOL same = FALSE;
    // Each call hands out the next record, and the loop ends when there is none left.
    while (d.pdev.m_pFontData->GetDFontData(r, &same))
        order += r.chars;
    EXPECT_EQ(order, u"BAC");
}

TEST(FontData, BarcodeRunsJoinAsTheirTypesAllow) {
    // Face 18 is record 7 (CODE128, joinable); face 13 is record 2 (EAN13, joined when the boxes touch).
    struct Case {
        ULONG face;
        std::vector<RECTL> boxes;
        // Marks a data area before every run after the first. Something drawn between two barcode
        // runs must keep them apart, even if their boxes touch and their type can be joined.
        bool fillBetween;
        DWORD records;
    } const cases[] = {
        {18, {{0, 0, 40, 30}, {40, 0, 80, 30}, {80, 0, 120, 30}}, false, 1},
        {18, {{0, 0, 40, 30}, {40, 0, 80, 30}}, true, 2},
        {13, {{0, 0, 40, 30}, {40, 0, 80, 30}}, false, 1},
        {13, {{0, 0, 40, 30}, {50, 0, 90, 30}}, false, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TestDevice d;
        // Keeps the runs at fixed addresses while more are added.
        std::deque<TextRun> runs;
        for (const RECTL& box : cases[i].boxes)
            runs.emplace_back(u"12", box, cases[i].face);
        for (std::size_t k = 0; k < runs.size(); ++k) {
            if (k > 0 && cases[i].fillBetween)
                d.pdev.SetDataArea(nullptr, &cases[i].boxes[0], FALSE);
            ASSERT_TRUE(save(d, runs[k])) << "row " << i;
        }
        EXPECT_EQ(d.pdev.m_pFontData->recordCount(), cases[i].records) << "row " << i;
        if (cases[i].records == 1) {
            const auto records = d.pdev.m_pFontData->records();
            // Every run holds the two characters "12", so three joined runs give 6. The box must
            // also have grown to the right edge of the last run, 120 in the first row.
            EXPECT_EQ(records[0].chars.size(), 2 * runs.size()) << "row " << i;
            EXPECT_EQ(records[0].position.right, cases[i].boxes.back().right) << "row " << i;
        }
    }
}

// Why runs were joined or kept apart is in the debug log, as the join rules read.
TEST(FontData, TheJoinOfBarcodeRunsIsToldInTheDebugLog) {
    TestDevice d;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    // The order of the steps matters, because each run is compared with the one saved before it:
    // 13/18 reads as the new face and the previous one. The last run touches its neighbour and has
    // the same face, yet it is kept apart as a single space, 0x20.
    struct Step {
        ULONG face;
        std::u16string text;
        RECTL box;
        // Starts at the bracket that closes the line's prefix, so the changing part in front of it
        // is not compared.
        const char* line;
    } const steps[] = {
        {18, u"12", {0, 0, 40, 30}, "] PreBanding."},
        {18, u"34", {40, 0, 80, 30}, "] Connect barcodes.[iface:18/18, type:"},
        {13, u"12", {0, 40, 40, 70}, "] Do not connect barcodes.[iface:13/18]"},
        {13, u"34", {50, 40, 90, 70}, "] Do not connect barcodes.[iface:13/13]"},
        {13, u"56", {90, 40, 130, 70}, "] Connect barcodes.[iface:13/13, type:"},
        {21, u"QR", {0, 80, 40, 120}, "] Do not connect barcodes.[iface:21/13]"},
        {21, u" ", {40, 80, 50, 120}, "] Do not connect barcodes.[iface:21/21, char:1, data:0x20]"},
    };
    std::deque<TextRun> runs;
    for (const Step& step : steps) {
        runs.emplace_back(step.text, step.box, step.face);
        ASSERT_TRUE(save(d, runs.back()));
        const std::string written = log.taken();
        EXPECT_NE(written.find(step.line), std::string::npos) << "no \"" << step.line << "\" in:\n"
                                                              << written;
    }
}

TEST(FontData, ARunCrossingABandEdgeIsKeptOnce) {
    TestDevice d;
    d.pdev.bandCount = 4;
    d.pdev.bandSize = SIZEL{432, 100};
    // Boxes are relative to the band: top 90 in the band at 300 is page row 390.
    d.pdev.bandOrigin = POINTL{0, 300};
    TextRun first(u"Hi", RECTL{10, 90, 34, 120}, 1); // rows 390..420 cross the edge at 400
    ASSERT_TRUE(save(d, first));
    d.pdev.bandOrigin = POINTL{0, 400};
    // In the band at 400, rows -10..20 are again page rows 390..420. Text and page position match
    // the first run, so it is recognised as the same one.
    TextRun again(u"Hi", RECTL{10, -10, 34, 20}, 1);
    ASSERT_TRUE(save(d, again));
    EXPECT_EQ(d.pdev.m_pFontData->recordCount(), 1u);
    // A run starting left of the page is not kept.
    TextRun left(u"X", RECTL{-5, 50, 7, 70}, 1);
    // The call succeeds although the run is dropped; the unchanged count shows it.
    ASSERT_TRUE(save(d, left));
    EXPECT_EQ(d.pdev.m_pFontData->recordCount(), 1u);
}

TEST(FontData, ATextLineAndTheImageRowsBesideItArePrintedApart) {
    TestDevice d;
    d.pdev.printableWidth = 432;
    d.pdev.scaledPrintableLength = 200;
    d.pdev.m_pOutputRaw->outputMode = 1;
    oemuni::PageImage* image = d.pdev.m_pOutputRaw->GetPageImage(0);
    ASSERT_NE(image, nullptr);
    // Text at rows 20..50; an image at rows 40..80 (10 rows beside the line).
    TextRun text(u"AB", RECTL{0, 20, 24, 50}, 4);
    ASSERT_TRUE(save(d, text));
    // Byte 10 of a row holds dots 80 to 87, the same columns as the rectangle saved below.
    for (LONG y = 40; y < 80; ++y)
        image->bits[std::size_t(y) * std::size_t(image->rowSize()) + 10] = 0xFF;
    // The page writer is told about the rectangle separately from the bits, so the two have to
    // describe the same area.
    d.pdev.m_pImageData->SaveImageRect(RECTL{80, 40, 88, 80});
    d.set8(OEMDevmode::kOffPaperValue1, 0); // nothing kept
    d.pdev.m_pOutputRaw->OutputDFontPage(*image);
    const std::string s = d.take();
    // The line, then the 10 rows beside it, then the 30 below.
    const auto text0 = s.find("1B 21 00 1C 21 00 41 42");
    // Both blocks are 1 byte wide. 0A 00 is the 10 rows 40..50 that share the text line's height,
    // and 1E 00 is the 30 rows 50..80 under it. One block of 40 rows would match neither search.
    const auto part1 = s.find("1D 76 30 00 01 00 0A 00");
    const auto part2 = s.find("1D 76 30 00 01 00 1E 00");
    ASSERT_NE(text0, std::string::npos) << s;
    ASSERT_NE(part1, std::string::npos) << s;
    ASSERT_NE(part2, std::string::npos) << s;
    EXPECT_LT(text0, part1);
    EXPECT_LT(part1, part2);
}

} // namespace
