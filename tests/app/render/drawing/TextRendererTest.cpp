// The text renderer: paragraph editing, format codes, hit testing, layout and drawing checked by structure.

#include "DrawingSupport.h"

#include "Models/core/Label/LabelObject/KbxIllustLabelObject.h"
#include "app/render/CTextRenderer.h"
#include "app/render/MyFont.h"

#include <gtest/gtest.h>

#include <string>

using namespace textformat;
using drawtest::InkBox;
using drawtest::inkBox;

namespace {

// Callers often pass length 0, because paragraph() and SetRunAttribute() take the length from the
// text or the range instead.
TextRun makeRun(std::uint32_t length, std::uint32_t size = 12,
                std::uint32_t format = kWrap | kLeft | kTop | kRegular) {
    TextRun run;
    run.length = length;
    run.fontSize = size;
    run.format = format;
    copyFontName(run.logFont.lfFaceName, 32, u"DejaVu Sans");
    run.logFont.lfWeight = 400;
    return run;
}

// The look is set while the paragraph is still empty, and the text is inserted afterwards under
// that one run. Its length is the text's, not twice that: 64 characters and one more inserted give
// a single run of 65. Empty text skips the insertion and leaves just the look.
std::unique_ptr<TextParagraph> paragraph(std::u16string_view text, const TextRun& run) {
    auto p = std::make_unique<TextParagraph>();
    TextRun sized = run;
    sized.length = std::uint32_t(text.size());
    p->SetRunAttribute(sized, 0, 0);
    if (!text.empty())
        p->InsertText(text.data(), std::uint32_t(text.size()), 0, {});
    return p;
}

// The lengths come in text order and add up to the number of characters, as {3, 4, 3} does for
// ten.
std::vector<std::uint32_t> runLengths(const TextParagraph& p) {
    std::vector<std::uint32_t> lengths;
    for (const auto& r : p.runs)
        lengths.push_back(r->length);
    return lengths;
}

// A text-drawing object over a plain model object, for geometry.
class TextBox : public IllustLabelObject, public CTextRenderer {
public:
    // Bases are constructed in the order they are listed, so the label object is complete when the
    // renderer receives the pointer to it.
    TextBox(float x, float y, float w, float h) : CTextRenderer(this) {
        if (!property)
            property = std::make_unique<IllustProperty>();
        SetPosition(x, y, 1);
        SetSize(w, h, 1);
    }
    // Splits at CR alone and gives each piece the same look. A CR at the end adds an empty last
    // paragraph, and empty text makes one empty paragraph, unlike the text object, which makes
    // none.
    void setText(std::u16string_view text, const TextRun& run) {
        TextParagraphList list;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find(u'\r', start);
            list.push_back(paragraph(
                text.substr(start, end == std::u16string_view::npos ? text.npos : end - start), run));
            if (end == std::u16string_view::npos)
                break;
            start = end + 1;
        }
        SetParagraphs(list);
    }
};

RefPtr<TextBox> textBox(float x, float y, float w, float h) {
    return RefPtr<TextBox>::adopt(new TextBox(x, y, w, h));
}

// Drawing also does the layout, so callers read line widths, heights and run scales after this
// call. The ink box is in canvas pixels: limits given in object units must be multiplied by s.
InkBox render(TextBox& box, int width, int height, float s, const std::string& name, bool mono = true) {
    CDC dc(width, height, mono ? CDC::Depth::Mono : CDC::Depth::Color);
    box.Draw(&dc, s);
    drawtest::saveRender(dc.image(), name);
    if (mono) {
        EXPECT_TRUE(drawtest::onlyBlackAndWhite(dc.image())) << name;
    }
    return inkBox(dc.image());
}

// Rows 0 and 3 differ only in the style, and their codes only in 0x10000000: style 0 has a bit of
// its own, so a code without style bits is not the same as regular.
TEST(TextFormatCodes, PackAndUnpack) {
    struct Row {
        int inverse, wrap, effect, underline, strike, h, v, style;
        std::uint32_t code;
    } rows[] = {
        {0, 1, 0, 0, 0, 101, 201, 0, 0x10211000},
        {1, 0, 2, 1, 2, 103, 203, 3, 0x61144212},
        {0, 1, 3, 2, 1, 102, 202, 2, 0x40222124},
        {0, 1, 0, 0, 0, 101, 201, 4, 0x00211000}, // style 4 adds no style bits
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        std::uint32_t code = 0;
        ASSERT_EQ(
            MakeTextFormatCode(&code, r.inverse, r.wrap, r.effect, r.underline, r.strike, r.h, r.v, r.style),
            0);
        EXPECT_EQ(code, r.code) << "row " << i;
        // Without style bits the style cannot be read back, so such a row checks packing only.
        if (r.style > 3)
            continue;
        TextFormat f;
        ParseTextFormatCode(code, &f);
        EXPECT_EQ(f.inverse, r.inverse) << "row " << i;
        EXPECT_EQ(f.wrap, r.wrap) << "row " << i;
        EXPECT_EQ(f.effect, r.effect) << "row " << i;
        EXPECT_EQ(f.underline, r.underline) << "row " << i;
        EXPECT_EQ(f.strike, r.strike) << "row " << i;
        EXPECT_EQ(f.horizontalAlign, r.h) << "row " << i;
        EXPECT_EQ(f.verticalAlign, r.v) << "row " << i;
        EXPECT_EQ(f.style, r.style) << "row " << i;
    }
    // The fields start with values that differ from what a plain reset would leave. Code 0 turns
    // wrap from 0 into 1 and the alignments into 101 and 201, while underline, strike and style
    // keep 2, 1 and 3. A caller that reuses a TextFormat therefore keeps old values in those
    // three.
    TextFormat kept{0, 0, 0, 2, 1, 0, 0, 3};
    ParseTextFormatCode(0, &kept);
    EXPECT_EQ(kept.horizontalAlign, 101);
    EXPECT_EQ(kept.verticalAlign, 201);
    EXPECT_EQ(kept.wrap, 1);
    EXPECT_EQ(kept.effect, 0);
    EXPECT_EQ(kept.underline, 2) << "unknown values leave the field";
    EXPECT_EQ(kept.strike, 1);
    EXPECT_EQ(kept.style, 3);
    EXPECT_EQ(MakeTextFormatCode(nullptr, 0, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(ParseTextFormatCode(0, nullptr), -1);
}

// Capacity is the count rounded up to a multiple of 64. Exactly 64 characters fit without growing,
// the 65th takes it to 128, and 65 + 130 = 195 needs 256 because 192 is too small.
TEST(TextParagraphs, BuffersGrowInStepsOfSixtyFour) {
    auto p = paragraph(std::u16string(64, u'a'), makeRun(0));
    EXPECT_EQ(p->capacity, 64u);
    ASSERT_EQ(p->InsertChar(u'b', 10), 1);
    EXPECT_EQ(p->capacity, 128u);
    EXPECT_EQ(p->count, 65u);
    EXPECT_EQ(p->text[10], u'b');
    // A plain insertion lengthens the run it falls in and makes no new one.
    EXPECT_EQ(runLengths(*p), std::vector<std::uint32_t>{65});
    const std::u16string many(130, u'c');
    p->InsertText(many.data(), 130, 0, {});
    EXPECT_EQ(p->capacity, 256u);
}

TEST(TextParagraphs, RunAttributesSplitAndReplaceRuns) {
    auto p = paragraph(u"abcdefghij", makeRun(0));
    TextRun bold = makeRun(0, 12, kWrap | kBold);
    // The range is a start and a length: 3 and 4 cover "defg" and cut the single run into abc,
    // defg and hij. The run's own length of 0 plays no part.
    ASSERT_EQ(p->SetRunAttribute(bold, 3, 4), 1);
    EXPECT_EQ(runLengths(*p), (std::vector<std::uint32_t>{3, 4, 3}));
    EXPECT_EQ(p->FindRunAt(4)->format & kStyleMask, kBold);
    EXPECT_EQ(p->FindRunAt(99), p->runs.back().get()) << "past the end: the last run";
    ASSERT_EQ(p->SetRunAttribute(makeRun(0, 20), 3, 4), 1);
    EXPECT_EQ(runLengths(*p), (std::vector<std::uint32_t>{3, 4, 3})) << "a whole run is replaced";
    EXPECT_EQ(p->FindRunAt(3)->fontSize, 20u);
    // The runs on both sides have the same look but stay separate after the deletion: {3, 3}, not
    // {6}.
    p->DeleteText(3, 4);
    EXPECT_EQ(runLengths(*p), (std::vector<std::uint32_t>{3, 3})) << "a run emptied by a deletion goes";
    EXPECT_EQ(p->chars(), u"abchij");
    TextRun styled = makeRun(2, 30);
    // Index 3 is now the border between the two remaining runs, so the styled text becomes a run
    // between them and splits neither.
    p->InsertStyledText(u"XY", 2, 3, styled);
    EXPECT_EQ(p->chars(), u"abcXYhij");
    EXPECT_EQ(runLengths(*p), (std::vector<std::uint32_t>{3, 2, 3}));
    EXPECT_EQ(p->FindRunAt(4)->fontSize, 30u);
    auto copy = CloneParagraph(*p);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->chars(), p->chars());
    EXPECT_EQ(runLengths(*copy), runLengths(*p));
    EXPECT_FLOAT_EQ(copy->runs[0]->runScale, 1.0f);
}

TEST(TextParagraphs, HitTestOverLaidOutLines) {
    // Two lines of three characters of 10 units each; line height 20.
    auto p = paragraph(u"abcdef", makeRun(0));
    // The boxes are filled in by hand, so no font decides the result. Character 4, for example,
    // spans 10 to 20 on the second line, which starts at 20.
    for (int i = 0; i < 6; ++i)
        p->boxes[i] = TextCharBox{(i % 3) * 10, (i / 3) * 20, (i % 3) * 10 + 10, (i / 3) * 20};
    p->lineWidths = {30, 30};
    p->height = 40;
    // Without exact, the answer is the nearest gap between characters: x = 3 is left of the middle
    // of a and gives 0, x = 12 lies between the middles at 5 and 15 and gives 1. Index 3 is both
    // the end of the first line and the start of the second, and the line end flag tells them
    // apart. With exact, a point beside the characters gives 0.
    struct Row {
        POINT point;
        bool exact;
        std::uint32_t index;
        int atLineEnd;
    } rows[] = {
        {{3, 5}, false, 0, 0},   // first character, left half
        {{12, 5}, false, 1, 0},  // from the middle of a to the middle of b
        {{40, 5}, false, 3, 1},  // right of a middle line: the next line's start, at the line end
        {{40, 25}, false, 6, 0}, // right of the last line: after the last character
        {{40, 90}, false, 0, 0}, // below every line
        {{12, 5}, true, 1, 0},   {{40, 5}, true, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Starting at -1 shows that the flag is written in every row, also where the answer is 0.
        int atEnd = -1;
        EXPECT_EQ(p->HitTestChar(rows[i].point, &atEnd, rows[i].exact), rows[i].index) << "row " << i;
        EXPECT_EQ(atEnd, rows[i].atLineEnd) << "row " << i;
    }
    TextParagraph empty;
    // The flag pointer may be null, and a paragraph without text or lines answers 0.
    EXPECT_EQ(empty.HitTestChar(POINT{5, 5}, nullptr, false), 0u);
}

// The text has no spaces, so the lines must break between letters. At scale 1 pixels equal object
// units, and the canvas is 10 wider than the box, so ink past 120 would be seen.
TEST(TextLayout, WrapBreaksAtTheObjectWidth) {
    auto box = textBox(0, 0, 120, 200);
    box->setText(u"WWWWWWWWWWWWWWWWWWWW", makeRun(0, 12));
    const InkBox ink = render(*box, 130, 210, 1.0f, "wrap");
    EXPECT_GT(box->GetParagraphs()[0]->lineWidths.size(), 2u);
    for (int w : box->GetParagraphs()[0]->lineWidths)
        EXPECT_LE(w, 120);
    EXPECT_LE(ink.right, 120);
}

TEST(TextLayout, ShrinkToFitStaysInItsBox) {
    // Shrinking takes the place of wrapping here: kWrap is left out.
    const std::uint32_t fit = kShrinkToFit | kLeft | kTop | kRegular;
    struct Row {
        const char16_t* text;
        float width;
        float minScale, maxScale;
    } rows[] = {
        {u"Hi", 200, 1.0f, 1.0f},                              // already fits: scale 1
        {u"MMMMMMMMMMMMMMMMMMMM", 200, 0.05f, 0.95f},          // too wide: shrunk
        {u"Line one\rLine two\rLine three", 400, 0.2f, 0.99f}, // too tall: shrunk
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto box = textBox(10, 10, rows[i].width, 40);
        box->setText(rows[i].text, makeRun(0, 24, fit));
        const InkBox ink = render(*box, int(rows[i].width) + 40, 80, 1.0f, "fit-" + std::to_string(i));
        // The scale is a result of the layout, so it is read after drawing. The 40 unit height
        // limits the three lines, while the width limits the long row of M.
        const float scale = box->GetParagraphs()[0]->runs[0]->runScale;
        EXPECT_GE(scale, rows[i].minScale) << "row " << i;
        EXPECT_LE(scale, rows[i].maxScale) << "row " << i;
        ASSERT_FALSE(ink.empty()) << "row " << i;
        EXPECT_GE(ink.left, 10) << "row " << i;
        EXPECT_LE(ink.right, 10 + int(rows[i].width)) << "row " << i;
        EXPECT_LE(ink.bottom, 50) << "row " << i;
    }
}

TEST(TextLayout, TooLongEvenAtOnePointDrawsNothingBeyondItsBox) {
    auto box = textBox(0, 0, 60, 20);
    box->setText(std::u16string(400, u'M'), makeRun(0, 24, kShrinkToFit | kRegular));
    const InkBox ink = render(*box, 200, 40, 1.0f, "fit-overflow");
    EXPECT_LE(ink.right, 60);
    // The scale stops where the size reaches one point: 24 * 1/24 = 1. The text is still too wide
    // then, so what lies beyond the 60 units must be left undrawn.
    EXPECT_NEAR(box->GetParagraphs()[0]->runs[0]->runScale, 1.0f / 24, 1e-6);
}

TEST(TextLayout, VerticalAlignmentPlacesTheText) {
    // The expected top counts half lines. The box has 3 L to spare, so middle is 1.5 L or 3 halves
    // and bottom is 3 L or 6 halves; with L = 20 the offsets are 0, 30 and 60.
    struct Row {
        std::uint32_t vertical;
        int expectedTop; // of the text area, for a line of height L in a box of 4 L
    } rows[] = {{kTop, 0}, {kMiddle, 3}, {kBottom, 6}};
    int lineHeight = 0;
    for (const Row& r : rows) {
        auto box = textBox(0, 0, 300, 0);
        box->setText(u"x", makeRun(0, 12, kWrap | r.vertical));
        CDC probe(10, 10, CDC::Depth::Mono);
        // The first draw in a roomy box only serves to learn the line height; the second uses a
        // box of exactly four lines. The canvas can be tiny because the layout is checked, not the
        // ink.
        box->SetSize(300, 400, 1);
        box->Draw(&probe, 1.0f);
        lineHeight = box->GetParagraphs()[0]->height;
        ASSERT_GT(lineHeight, 0);
        box->SetSize(300, float(lineHeight * 4), 1);
        box->Draw(&probe, 1.0f);
        // The tolerance of 1 covers integer halving: with L = 15 the middle is 22.5 and the
        // expected value 22.
        EXPECT_NEAR(box->verticalOffset(), r.expectedTop * lineHeight / 2, 1);
    }
    // Text taller than its box is top-aligned.
    auto tall = textBox(0, 0, 300, 5);
    tall->setText(u"x", makeRun(0, 12, kWrap | kBottom));
    CDC probe(10, 10, CDC::Depth::Mono);
    tall->Draw(&probe, 1.0f);
    // The spare height is negative here, and bottom alignment must not turn it into an offset
    // above the box.
    EXPECT_EQ(tall->verticalOffset(), 0);
}

TEST(TextLayout, RotationKeepsTheTextInsideItsBox) {
    for (int rotation : {0, 90, 180, 270}) {
        auto box = textBox(20, 30, 200, 60);
        box->setText(u"Label 123", makeRun(0, 20));
        box->SetRotation(rotation); // the box turns about its centre
        FloatPair p, z;
        // Position and size are read back after the turn, so the limits follow the box the object
        // reports, not the 200 by 60 it was made with.
        box->GetPosition(p, 1);
        box->GetSize(z, 1);
        const float s = 300.0f / 96.0f;
        const InkBox ink = render(*box, 900, 900, s, "rotation-" + std::to_string(rotation));
        ASSERT_FALSE(ink.empty()) << rotation;
        // One dot of slack on each side allows for rounding at 3.125 dots per unit.
        EXPECT_GE(ink.left, int(p.x * s) - 1) << rotation;
        EXPECT_GE(ink.top, int(p.y * s) - 1) << rotation;
        EXPECT_LE(ink.right, int((p.x + z.x) * s) + 1) << rotation;
        EXPECT_LE(ink.bottom, int((p.y + z.y) * s) + 1) << rotation;
        const bool sideways = rotation == 90 || rotation == 270;
        // Staying inside the box is not enough, since unturned text might do so too; at 90 and 270
        // degrees the ink must also be taller than wide.
        EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, sideways) << rotation;
    }
}

TEST(TextDrawing, EffectsAndInvisibleCharacters) {
    // Shadow: two copies (grey then black); on a colour canvas grey stays grey.
    auto shadow = textBox(0, 0, 200, 40);
    shadow->setText(u"H", makeRun(0, 20, kWrap | kShadow | kRegular));
    CDC dc(200, 40, CDC::Depth::Color);
    shadow->Draw(&dc, 1.0f);
    bool grey = false;
    // The mask drops the alpha byte, so just the colour is compared with the grey.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            grey = grey || (dc.image().pixel(x, y) & 0xFFFFFF) == 0x7F7F7F;
    EXPECT_TRUE(grey);

    // A field link without a value appears as a TAB in the text object's paragraphs, so this rule
    // keeps unfilled links off the label.
    auto invisible = textBox(0, 0, 200, 40);
    invisible->setText(u"\t\t\t", makeRun(0, 20));
    EXPECT_TRUE(render(*invisible, 200, 40, 1.0f, "tabs").empty()) << "TAB is never drawn";

    auto inverse = textBox(0, 0, 200, 40);
    inverse->setText(u"Inverse", makeRun(0, 20, kWrap | kInverse | kRegular));
    const InkBox ink = render(*inverse, 200, 40, 1.0f, "inverse");
    EXPECT_FALSE(ink.empty());
    EXPECT_EQ(ink.left, 0) << "the background of inverse text is filled";

    // Each effect is set alone, and the test asks only that something is drawn; the saved image
    // carries the flag's number in its name.
    for (std::uint32_t effect : {kOutline, kBorder, kUnderline, kDoubleStrike}) {
        auto box = textBox(5, 5, 300, 50);
        box->setText(u"Effect", makeRun(0, 20, kWrap | effect | kRegular));
        const InkBox e = render(*box, 320, 70, 2.0f, "effect-" + std::to_string(effect));
        EXPECT_FALSE(e.empty()) << effect;
    }
}

// The black and white check sits in render(), which makes it for mono canvases, the default. The
// box ends at 969 by 406 dots and fits the canvas.
TEST(TextDrawing, PrintCanvasAtThreeHundredDpiHoldsOnlyBlackAndWhite) {
    OutputRenderingFlag = 1;
    auto box = textBox(10, 10, 300, 120);
    box->setText(u"Kabrix VQ\rAddress line two\rThe third line of text", makeRun(0, 10));
    const InkBox ink = render(*box, 1000, 500, 300.0f / 96.0f, "print-300dpi");
    OutputRenderingFlag = 0;
    EXPECT_FALSE(ink.empty());
    EXPECT_EQ(box->GetParagraphs().size(), 3u);
}

TEST(TextDrawing, FieldLinkMarkersAreDrawnInRed) {
    auto box = textBox(0, 0, 200, 40);
    TextRun marker = makeRun(0, 20);
    // The marker is a property of the run, and paragraph() copies the run and changes only its
    // length, so the value reaches the renderer.
    marker.markerFont = 3;
    box->setText(u"\u00A2", marker);
    // This needs a colour canvas, because a mono one has no red to find.
    CDC dc(200, 40, CDC::Depth::Color);
    box->Draw(&dc, 1.0f);
    drawtest::saveRender(dc.image(), "marker");
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb p = dc.image().pixel(x, y);
            // White fails on green and black fails on red, so neither paper nor ordinary text is
            // counted. Pale edge pixels may drop out as well, which is why a handful of strong
            // ones is enough.
            red += qRed(p) > 200 && qGreen(p) < 80 ? 1 : 0;
        }
    EXPECT_GT(red, 10);
}

} // namespace
