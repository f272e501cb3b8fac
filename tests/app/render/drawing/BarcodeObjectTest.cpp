// The barcode object on a 1-bit printer canvas: read back by a barcode reader at every turn, placed at the
// top-left of its own frame, serial numbers, and refused data shown as an error text, never as bars.

#include "BarcodeReading.h"
#include "DrawingSupport.h"

#include "Models/Common/KbxModelCodes.h"
#include "app/render/BarcodePainter.h"
#include "app/render/CWinBarcodeLabelObject.h"
#include "app/render/TextFormatInfo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// About 2.115 canvas dots for each unit of the box: a left edge at 20 falls on dot 42, and a right
// edge at 280 on dot 592.
constexpr float kPrintScale = 203.0f / 96.0f;

// Returns an object whose symbol is already built, or whose status already tells of the refusal. A
// test that changes the property afterwards has to call UpdateContents again, or a method that
// rebuilds, before it looks at the symbol.
RefPtr<CWinBarcodeLabelObject> barcodeObject(int kind, std::u16string_view data, float w, float h,
                                             int rotation = 0) {
    auto o = RefPtr<CWinBarcodeLabelObject>::adopt(new CWinBarcodeLabelObject);
    auto property = std::make_unique<BarcodeProperty>();
    property->faceName.assign(u"DejaVu Sans");
    property->barcodeKind = kind;
    property->barHeight = 36;
    property->data.assign(std::u16string(data).c_str());
    o->property = std::move(property);
    // Turning moves the box about its centre, so the box is placed after the turn.
    o->SetRotation(rotation);
    o->SetPosition(20, 10, 1);
    o->width = w;
    o->height = h;
    // This comes last because the symbol is made from both the property and the size of the box.
    o->UpdateContents();
    return o;
}

// The width and height are those of the box as it stands on the label. For the quarter turns they
// are therefore swapped, 90 by 260 instead of 260 by 90, which leaves the bars the same length to
// run along.
struct ReadCase {
    int kind;
    const char16_t* data;
    const char* expected;
    float w, h;
    int rotation;
    const char* name;
};

class BarcodeObjectReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BarcodeObjectReads, FromTheCanvas) {
    const ReadCase c = GetParam();
    auto o = barcodeObject(c.kind, c.data, c.w, c.h, c.rotation);
    ASSERT_EQ(o->status, 0);
    CDC dc(1000, 1000, CDC::Depth::Mono);
    dc.FillSolidRect(RECT{0, 0, 1000, 1000}, RGB(255, 255, 255));
    OutputRenderingFlag = 1;
    o->Draw(&dc, kPrintScale);
    // The flag is global and goes back to 0 before the first check, so a failure here cannot
    // change how later tests draw.
    OutputRenderingFlag = 0;
    drawtest::saveRender(dc.image(), std::string("barcode-") + c.name);
    EXPECT_TRUE(drawtest::onlyBlackAndWhite(dc.image()));
    const drawtest::InkBox ink = drawtest::inkBox(dc.image());
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, int(20 * kPrintScale));
    EXPECT_GE(ink.top, int(10 * kPrintScale));
    // The box's edges are truncated to whole dots and one dot of slack is given at the right and
    // bottom. For a width of 260 that is 592 + 1 = 593.
    EXPECT_LE(ink.right, int((20 + c.w) * kPrintScale) + 1);
    EXPECT_LE(ink.bottom, int((10 + c.h) * kPrintScale) + 1);
    // The reader tries other orientations by itself, so this proves that the symbol is legible but
    // not which way it was turned. Where a turned symbol lies is checked by the tests on the
    // frame's corner and left edge.
    EXPECT_EQ(drawtest::readBarcode(dc.image()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Turns, BarcodeObjectReads,
                         ::testing::Values(ReadCase{4, u"VQ-2024", "VQ-2024", 260, 90, 0, "code128-0"},
                                           ReadCase{4, u"VQ-2024", "VQ-2024", 90, 260, 90, "code128-90"},
                                           ReadCase{4, u"VQ-2024", "VQ-2024", 260, 90, 180, "code128-180"},
                                           ReadCase{4, u"VQ-2024", "VQ-2024", 90, 260, 270, "code128-270"},
                                           ReadCase{13, u"kabrix label", "kabrix label", 100, 60, 0, "qr-0"},
                                           ReadCase{13, u"kabrix label", "kabrix label", 60, 100, 90,
                                                    "qr-90"}),
                         [](const ::testing::TestParamInfo<ReadCase>& param) {
                             // Test names may hold only letters, digits and underscores, so
                             // "code128-90" becomes "code128_90". The saved pictures keep the name
                             // with its hyphen.
                             std::string n = param.param.name;
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = '_';
                             return n;
                         });

// The readable line of each linear symbology of the property page's list says the whole data: none of its
// characters is lost at the end (the line as the barcode library lays it out; start and stop characters and
// application identifier brackets are the symbology's own).
TEST(BarcodeObject, ReadableTextOfEverySymbologyIsItsData) {
    // The shown text can be longer than the data. Twelve digits of kind 8 gain a check digit: 20
    // from the odd places plus 3 x 23 from the even ones is 89, and 1 completes it to 90. For kind
    // 7, 1234567 weighs 60, so the digit is 0. Kind 2 puts an asterisk at either end.
    const struct {
        int kind;
        const char16_t* data;
        const char16_t* shown;
    } rows[] = {
        {2, u"ABC-12345", u"*ABC-12345*"},      {3, u"12345678", u"12345678"},
        {4, u"ABC-12345", u"ABC-12345"},        {4, u"SKU-1001", u"SKU-1001"},
        {8, u"400638133393", u"4006381333931"}, {1, u"A40156B", u"A40156B"},
        {7, u"1234567", u"12345670"},           {9, u"(01)09501101530003", u"(01)09501101530003"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto o = barcodeObject(rows[i].kind, rows[i].data, 300, 90);
        auto* property = static_cast<BarcodeProperty*>(o->property.get());
        property->showText = 1;
        property->horizontalAlign = kbx::kAlignCentre;
        property->pointSize = 12;
        // The helper built the symbol before the text was switched on, so it has to be built again
        // for the readable line to take part.
        o->UpdateContents();
        ASSERT_EQ(o->status, 0) << "row " << i;
        ASSERT_NE(o->metafile, nullptr) << "row " << i;
        CDC dc(1000, 400, CDC::Depth::Mono);
        dc.FillSolidRect(RECT{0, 0, 1000, 400}, RGB(255, 255, 255));
        o->Draw(&dc, kPrintScale);
        drawtest::saveRender(dc.image(), "barcode-readable-" + std::to_string(i));
        std::u16string shown;
        // A symbology may lay its line out in several pieces, so they are joined in their order
        // before comparing. Checking the pieces singly would tie the test to the layout.
        for (const platform::BarcodeText& t : o->metafile->texts)
            shown += t.text;
        EXPECT_EQ(QString::fromStdU16String(shown).toStdString(),
                  QString::fromStdU16String(rows[i].shown).toStdString())
            << "row " << i;
    }
}

// A readable line wider than its symbol is drawn whole and inside its box, in a smaller face: never cut at
// the box's edge (which lost the last characters), never spilling over it.
TEST(BarcodeObject, AReadableLineWiderThanItsBoxIsDrawnWhole) {
    platform::BarcodePicture picture;
    // The picture is as large as the rectangle it is played into, 200 by 80, so its units are
    // canvas dots and the numbers below can be read directly as columns and rows.
    picture.width = picture.symbolWidth = 200;
    picture.height = picture.symbolHeight = 80;
    picture.fontName = u"DejaVu Sans";
    platform::BarcodeText line;
    line.text = u"ABC-12345";
    line.x = 0;
    line.y = 30;
    line.width = 120;
    line.height = 50; // a 40-pixel face: some 250 pixels of text for a box of 120
    line.align = platform::BarcodeTextAlign::Left;
    picture.texts.push_back(line);
    CDC dc(300, 100, CDC::Depth::Mono);
    dc.FillSolidRect(RECT{0, 0, 300, 100}, RGB(255, 255, 255));
    playBarcodePicture(&dc, picture, QRectF(0, 0, 200, 80), false);
    const QImage image = dc.image();
    drawtest::saveRender(image, "barcode-wide-line");
    int left = -1, right = -1, glyphs = 0;
    bool inGlyph = false;
    // Walks the columns of the line's rows and counts each step from a blank column to an inked
    // one as a new glyph. The nine characters must stay separated by blank columns to count as
    // nine; a cut line would give fewer.
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 30; y < 80 && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink) {
            left = left < 0 ? x : left;
            right = x;
        }
        glyphs += ink && !inGlyph ? 1 : 0;
        inGlyph = ink;
    }
    ASSERT_GE(left, 0) << "the line is drawn";
    // The box covers columns 0 to 119, so this leaves two dots of slack. The lower limit of 80
    // below rules out a face shrunk much further than needed.
    EXPECT_LE(right, 121) << "inside its box";
    EXPECT_GE(right - left, 80) << "in a face that fills the box";
    EXPECT_EQ(glyphs, 9) << "every character of ABC-12345";
}

// At 90 degrees the picture's top lies along the box's left edge.
TEST(BarcodeObject, LinearAtNinetyLiesAlongTheLeftEdge) {
    auto o = barcodeObject(4, u"VQ-2024", 200, 300, 90);
    ASSERT_EQ(o->status, 0);
    CDC dc(1000, 1000, CDC::Depth::Mono);
    dc.FillSolidRect(RECT{0, 0, 1000, 1000}, RGB(255, 255, 255));
    o->Draw(&dc, kPrintScale);
    const drawtest::InkBox ink = drawtest::inkBox(dc.image());
    ASSERT_FALSE(ink.empty());
    // The height the symbol has by itself, in dots: 36 points are 48 units, plus the text line,
    // times the scale. With no text line that is 101 dots, so the ink must end by 42 + 101 + 1 =
    // 144.
    const int natural = int((36 * 96.0f / 72.0f + float(o->textLineHeight)) * kPrintScale);
    EXPECT_LE(ink.right, int(20 * kPrintScale) + natural + 1);
    // The box's right edge is at dot 465. Ink staying more than 20 dots short of it shows that the
    // symbol neither fills the box's width nor lies against the far side.
    EXPECT_LT(ink.right, int(220 * kPrintScale) - 20);
}

TEST(BarcodeObject, QrCodeIsASquareAtTheFrameCorner) {
    // The square takes the shorter side, 60. Unturned it spans 20 to 80 from the left edge; after
    // half a turn the frame's corner is at the right edge, 120, and the square spans 60 to 120.
    // The one dot in each check is slack.
    for (int rotation : {0, 180}) {
        auto o = barcodeObject(13, u"kabrix", 100, 60, rotation);
        ASSERT_EQ(o->status, 0);
        CDC dc(600, 400, CDC::Depth::Mono);
        dc.FillSolidRect(RECT{0, 0, 600, 400}, RGB(255, 255, 255));
        o->Draw(&dc, 1.0f);
        const drawtest::InkBox ink = drawtest::inkBox(dc.image());
        ASSERT_FALSE(ink.empty());
        if (rotation == 0) {
            EXPECT_LE(ink.right, 20 + 60 + 1);
        } else {
            EXPECT_GE(ink.left, 120 - 60 - 1);
        }
    }
}

// An unturned 2D symbol of bars is drawn straight onto the canvas: dot for dot what copying it from a white
// picture of its own gives, on every canvas depth, ink beneath it cleared and ink beside it kept. The square
// symbols fill the box's shorter side; the rectangular Data Matrix is laid out at the drawing size and keeps
// its own size; PDF417 is stretched over the box.
TEST(BarcodeObject, SymbolsDrawnInPlaceMatchTheirOwnPicture) {
    struct Case {
        const char* name;
        int kind;
        std::int16_t mode2D;
        float w, h, scale;
    };
    const Case cases[] = {
        {"QR Code, wide box", 13, 0, 100, 60, kPrintScale},
        {"QR Code, tall box", 13, 0, 60, 100, kPrintScale},
        {"QR Code, odd side", 13, 0, 61, 61, 1.0f},
        {"Data Matrix, square", 12, 0, 100, 60, kPrintScale},
        {"Data Matrix, rectangular", 12, 1, 180, 60, kPrintScale},
        {"Data Matrix, rectangular, odd box", 12, 1, 121, 47, 1.0f},
        {"PDF417", 11, 0, 240, 90, kPrintScale},
    };
    for (CDC::Depth depth : {CDC::Depth::Mono, CDC::Depth::Gray, CDC::Depth::Color}) {
        for (const Case& c : cases) {
            auto o = barcodeObject(c.kind, u"https://example.org/track/100001", c.w, c.h);
            o->kindProperty()->mode2D = c.mode2D;
            // The helper built the symbol with the default mode, so the case's mode only takes
            // effect with this second build.
            o->UpdateContents();
            ASSERT_EQ(o->status, 0) << c.name;
            ASSERT_TRUE(o->metafile) << c.name;
            // Both canvases start out identical. The black band ends at row 60 while the boxes
            // start at row 21 or 10, so the symbols lie partly on black and partly on white, and a
            // symbol that only added its dark dots would differ from the copy.
            auto canvas = [&] {
                auto dc = std::make_unique<CDC>(600, 400, depth);
                dc->FillSolidRect(RECT{0, 0, 600, 400}, RGB(255, 255, 255));
                dc->FillSolidRect(RECT{0, 0, 600, 60},
                                  RGB(0, 0, 0)); // ink under the symbol's top and beside it
                return dc;
            };
            const auto drawn = canvas(), expected = canvas();
            // Position and size are truncated to whole dots separately: at the print scale a 100
            // by 60 box becomes 211 by 126 dots, and a square symbol then keeps 126 by 126 of
            // them.
            const int x = int(20 * c.scale), y = int(10 * c.scale);
            const int W = int(c.w * c.scale), H = int(c.h * c.scale);
            // The symbol's own picture and the part of it the box keeps.
            std::unique_ptr<platform::BarcodePicture> device;
            const platform::BarcodePicture* picture = o->metafile.get();
            int frameW = W, frameH = H, keptW = W, keptH = H;
            if (c.kind == 13 || (c.kind == 12 && c.mode2D == 0)) {
                frameW = frameH = keptW = keptH = std::min(W, H);
            } else if (c.kind == 12) {
                std::int32_t aw = 0, ah = 0;
                // The rectangular symbol is built anew for the box in dots, and the size it really
                // takes comes back in aw and ah. These are held between 1 and the box, so the copy
                // below is never empty or larger than the box. The new picture belongs to device,
                // which has to outlive its use through the plain pointer.
                ASSERT_EQ(0u, o->buildBarcode(nullptr, 0, &device, W, H, &aw, &ah)) << c.name;
                frameW = keptW = std::clamp(aw, 1, W);
                frameH = keptH = std::clamp(ah, 1, H);
                picture = device.get();
            }
            CDC own(W, frameH, CDC::Depth::Mono);
            playBarcodePicture(&own, *picture, QRectF(0, 0, frameW, frameH), paperDotPixels(c.scale));
            // Source and destination have the same size, so nothing is stretched and each dot is
            // copied as it is. The plain copy carries the white dots too, which is what clears the
            // band under the symbol.
            expected->StretchBlt(x, y, keptW, keptH, &own, 0, 0, keptW, keptH, gdi::SRCCOPY);
            OutputRenderingFlag = 1;
            o->Draw(drawn.get(), c.scale);
            OutputRenderingFlag = 0;
            // The whole canvases are compared, not just the symbol's part, so a stray dot in the
            // band beside it fails as well.
            EXPECT_TRUE(drawn->image() == expected->image())
                << c.name << ", depth " << int(depth) << ", box " << c.w << " x " << c.h << " at scale "
                << c.scale;
        }
    }
}

TEST(BarcodeObject, SerialWrapsAfterTheLastValue) {
    auto o = barcodeObject(4, u"N#", 260, 90);
    BarcodeProperty* p = o->kindProperty();
    p->serialEnabled = 1;
    p->serialReplace.assign(u"#");
    p->serialStart = 99999;
    p->serialIncrement = 1;
    EXPECT_EQ(o->HasSerialNumber(), 1);
    // Finishing a print moves the number on. From 99999 a step of 1 does not give 100000 or 0 but
    // starts again at 1, and the status shows that the object still has a valid symbol after the
    // change.
    EXPECT_EQ(o->EndPrint(), 0);
    EXPECT_EQ(p->serialStart, 1u);
    EXPECT_EQ(o->status, 0);
}

// Data the symbology refuses (a wrong check digit) is an error with its message, never another symbol.
TEST(BarcodeObject, RefusedDataShowsTheErrorText) {
    // The first twelve digits call for the check digit 1, as in the readable text test above, and
    // the data ends in 2. The object must not quietly correct it.
    auto o = barcodeObject(8, u"4006381333932", 260, 90);
    EXPECT_NE(o->status, 0);
    EXPECT_EQ(o->metafile, nullptr);
    EXPECT_NE(o->PrepareForPrint(), 0);
    CDC dc(1000, 400, CDC::Depth::Mono);
    dc.FillSolidRect(RECT{0, 0, 1000, 400}, RGB(255, 255, 255));
    o->Draw(&dc, kPrintScale);
    drawtest::saveRender(dc.image(), "barcode-refused");
    const drawtest::InkBox ink = drawtest::inkBox(dc.image());
    ASSERT_FALSE(ink.empty());
    // There is ink but no barcode in it, so what was drawn is the message. The checks below keep
    // that message between the box's left and right edges, dots 42 and 593.
    EXPECT_TRUE(drawtest::readBarcode(dc.image()).empty());
    EXPECT_GE(ink.left, int(20 * kPrintScale));
    EXPECT_LE(ink.right, int(280 * kPrintScale) + 1);
}

TEST(BarcodeObject, FieldLinksAndCounts) {
    auto o = barcodeObject(4, u"AB", 260, 90);
    BarcodeProperty* p = o->kindProperty();
    EXPECT_EQ(o->HasFieldLinks(), 0);
    // A link can come from the postal code setting alone, with no link in the data. Both values go
    // back to 0 afterwards, so that the next answers depend on the data's own link.
    p->mode2D = 2;
    p->maxiPostalCodeLink = 3;
    EXPECT_EQ(o->HasFieldLinks(), 1);
    p->mode2D = 0;
    p->maxiPostalCodeLink = 0;
    p->data.assign(u"A\xF0A3");
    p->fieldLinks = {1};
    // The links are counted while the data still holds the raw code 0xF0A3. UpdateContents then
    // rewrites the property's data to 0xA3, so the order of these steps matters to what is tested.
    EXPECT_EQ(o->GetFieldLinkCount(), 1);
    EXPECT_EQ(o->HasFieldLinks(), 1);
    o->UpdateContents();
    EXPECT_EQ(p->data.view(), std::u16string_view(u"A\xA3"));
}

// The format toolbar's changes of the human-readable text's font, as the property keeps them.
TEST(BarcodeObject, FormatToolbarChangesTheTextFont) {
    using namespace textformat;
    // The result is 1 when the property was changed and 0 when the request was cancelled or
    // selected nothing. The full name follows from the family and the style and not from the
    // record: the "face" row passes "x" and still gets "DejaVu Serif", and italic added to bold
    // turns style 2 into 3 and picks "DejaVu Sans Bold Oblique".
    struct Row {
        const char* name;
        std::int32_t styleBefore;
        std::uint64_t changes;
        TextFormatInfo record;
        const char16_t* face;
        const char16_t* fullName; // the completed member of the family
        std::uint16_t size;
        std::int32_t style, align;
        int result;
    };
    const Row rows[] = {
        {"size", 0, textattr::kSize, {u"", u"", 1, 20, 0}, u"DejaVu Sans", u"DejaVu Sans", 20, 0, 101, 1},
        {"size 0 cancels",
         0,
         textattr::kSize,
         {u"", u"", 1, 0, 0},
         u"DejaVu Sans",
         u"DejaVu Sans",
         12,
         0,
         101,
         0},
        {"empty face cancels the size with it",
         0,
         textattr::kFace | textattr::kSize,
         {u"", u"", 1, 30, 0},
         u"DejaVu Sans",
         u"DejaVu Sans",
         12,
         0,
         101,
         0},
        {"face",
         0,
         textattr::kFace,
         {u"DejaVu Serif", u"x", 1, 0, 0},
         u"DejaVu Serif",
         u"DejaVu Serif",
         12,
         0,
         101,
         1},
        {"bold on picks the bold member",
         0,
         textattr::kStyle,
         {u"", u"", 1, 0, kBold},
         u"DejaVu Sans",
         u"DejaVu Sans Bold",
         12,
         2,
         101,
         1},
        {"italic on beside bold",
         2,
         textattr::kStyle,
         {u"", u"", 1, 0, kItalic},
         u"DejaVu Sans",
         u"DejaVu Sans Bold Oblique",
         12,
         3,
         101,
         1},
        {"bold off",
         2,
         textattr::kStyle,
         {u"", u"", 1, 0, ~kBold},
         u"DejaVu Sans",
         u"DejaVu Sans",
         12,
         0,
         101,
         1},
        {"centre",
         0,
         textattr::kHorizontal,
         {u"", u"", 1, 0, kCentre},
         u"DejaVu Sans",
         u"DejaVu Sans",
         12,
         0,
         102,
         1},
        {"no change", 0, 0, {u"", u"", 1, 0, 0}, u"DejaVu Sans", u"DejaVu Sans", 12, 0, 101, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        auto o = barcodeObject(4, u"VQ-2024", 260, 90);
        BarcodeProperty* p = o->kindProperty();
        // The starting font is written straight into the property after the symbol was built. The
        // toolbar call is thus the only step between this state and the checks, including the
        // status, which must still be 0.
        p->fullName.assign(u"DejaVu Sans");
        p->pointSize = 12;
        p->fontStyle = row.styleBefore;
        EXPECT_EQ(o->SetFontToolbarInfo(&row.record, row.changes), row.result) << i << " " << row.name;
        EXPECT_EQ(p->faceName.view(), row.face) << i << " " << row.name;
        // A cancelled request makes no promise here about the full name, so it is compared only
        // after a real change.
        if (row.result) {
            EXPECT_EQ(p->fullName.view(), row.fullName) << i << " " << row.name;
        }
        EXPECT_EQ(p->pointSize, row.size) << i << " " << row.name;
        EXPECT_EQ(p->fontStyle, row.style) << i << " " << row.name;
        EXPECT_EQ(p->horizontalAlign, row.align) << i << " " << row.name;
        EXPECT_EQ(o->status, 0) << i << " " << row.name;
    }
}

// A rebuild from the same values and size keeps the symbol it has; any change of them makes it again.
TEST(BarcodeObject, SymbolMadeAgainOnlyWhenItsInputsChange) {
    auto o = barcodeObject(4, u"VQ-2024", 260, 90);
    const platform::BarcodePicture* first = o->metafile.get();
    ASSERT_NE(first, nullptr);
    o->UpdateContents();
    // The same address means the picture was kept and not replaced by an equal one.
    EXPECT_EQ(o->metafile.get(), first);
    // Draws the object as it is at the moment of the call, since it is captured by reference.
    // Reading the bars back proves that a new symbol reflects the new data, which comparing
    // addresses alone would not.
    const auto read = [&] {
        CDC dc(800, 300, CDC::Depth::Mono);
        o->Draw(&dc, kPrintScale);
        return drawtest::readBarcode(dc.image());
    };
    o->kindProperty()->data.assign(u"VQ-2025");
    o->UpdateContents();
    EXPECT_EQ(read(), "VQ-2025");
    // Setting the size rebuilds the symbol by itself, so no UpdateContents follows here, unlike
    // after writing to the property directly.
    o->SetSize(300, 90, 1);
    ASSERT_NE(o->metafile, nullptr);
    EXPECT_EQ(o->metafile->width, 300) << "made for the new size";
    auto refused = barcodeObject(8, u"4006381333932", 260, 90);
    // The second build sees exactly the same inputs. If unchanged inputs alone were taken as a
    // reason to skip the work, the refusal could turn into a success without a symbol.
    refused->UpdateContents();
    EXPECT_NE(refused->status, 0) << "a refusal is not kept as a symbol";
}

} // namespace

// MaxiCode hexagons are filled as plain polygons: the dots are those of filling each hexagon as a path of its
// own, whatever the module size, the position's fractions and the turn.
TEST(BarcodeObject, HexagonsFillTheDotsOfTheirPaths) {
    platform::BarcodePicture picture;
    picture.width = picture.symbolWidth = 100;
    picture.height = picture.symbolHeight = 96;
    std::uint32_t seed = 12345;
    for (int row = 0; row < 33; ++row)
        for (int column = 0; column < 30; ++column) {
            // A small generator with a fixed start value, so every run gets the same pattern; the
            // unsigned arithmetic wraps by definition. Bit 16 is used because the lowest bits of
            // such a generator repeat after very few steps. It decides for each of the 990 places
            // whether a hexagon stands there.
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) & 1)
                picture.hexagons.push_back(
                    {3.33 * column + (row % 2 ? 1.67 : 0.0) + 1.5, 2.89 * row + 1.9, 3.6});
        }
    struct Case {
        double size;
        double angle;
    };
    // The sizes with fractions put the hexagons' corners between dots, where two ways of filling
    // would most easily disagree. The last two cases are turned and so take the other branch
    // below.
    const Case cases[] = {{100, 0}, {147.3, 0}, {203.9, 0}, {71.6, 0}, {150, 90}, {120.5, 30}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QRectF target(3.25, 4.5, c.size, c.size * 0.96);
        // The fill comes before the painter is moved and turned, so it covers the whole canvas.
        // The transform is left set on purpose: the picture is played through it.
        auto canvas = [&](CDC& dc) {
            dc.FillSolidRect(RECT{0, 0, 300, 300}, RGB(255, 255, 255));
            dc.painter().translate(40, 40);
            dc.painter().rotate(c.angle);
        };
        CDC drawn(300, 300, CDC::Depth::Mono);
        canvas(drawn);
        playBarcodePicture(&drawn, picture, target, false);
        // Each hexagon as its own path, through the same scaling.
        CDC expected(300, 300, CDC::Depth::Mono);
        canvas(expected);
        QPainter& p = expected.painter();
        const QTransform t = p.worldTransform();
        // Qt orders transform types by complexity, so this is true for moves and scalings and
        // false for the turns by 90 and 30 degrees.
        const bool aligned = t.type() <= QTransform::TxScale;
        const QRectF device = t.mapRect(target);
        const platform::BarcodePicture scaled = picture.scaledTo(
            aligned ? device.width() : target.width(), aligned ? device.height() : target.height(), false);
        p.save();
        if (aligned) {
            p.resetTransform();
            // Without a turn the picture starts on a whole dot: the target's corner at 3.25, 4.5
            // lies at 43.25, 44.5 on the canvas and rounds to 43, 45. The transform has to be
            // reset first, or the offset of 40 would count twice. A turned picture keeps its
            // fractions.
            p.translate(std::round(device.left()), std::round(device.top()));
        } else {
            p.translate(target.topLeft());
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const platform::BarcodeHexagon& hex : scaled.hexagons) {
            QPolygonF polygon;
            for (int k = 0; k < 6; ++k) {
                // The first corner is straight above the centre and the others follow in steps of
                // 60 degrees. The sine is subtracted because y grows downwards. An unscaled
                // hexagon of diameter 3.6 has its corners 1.8 from the centre.
                const double a = (90.0 + 60.0 * k) * 3.14159265358979323846 / 180.0;
                polygon << QPointF(hex.x + hex.diameter / 2 * std::cos(a),
                                   hex.y - hex.diameter / 2 * std::sin(a));
            }
            QPainterPath path;
            path.addPolygon(polygon);
            p.fillPath(path, QColor(Qt::black));
        }
        p.restore();
        const QImage a = drawn.image(), b = expected.image();
        int differing = 0, inked = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                // A dot counts as different when it is dark in just one of the images. The dark
                // dots of the reference are counted alongside, because two blank canvases would
                // also agree everywhere.
                differing += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
                inked += qGray(b.pixel(x, y)) < 128;
            }
        EXPECT_GT(inked, 1000) << "case " << i;
        EXPECT_EQ(differing, 0) << "case " << i;
    }
}
