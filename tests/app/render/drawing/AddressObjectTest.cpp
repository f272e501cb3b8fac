// The address object: its styled text drawn like a text object's, rebuilt from the property at every drawing
// and stored back in normalised form; the format toolbar's changes and the shared style of its characters.

#include "DrawingSupport.h"

#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "app/render/CWinAddressLabelObject.h"
#include "app/render/DrawingObjectCreators.h"
#include "app/render/MyFont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both names get the same face, since the tests only compare plain members of a family. Fields
// left alone keep their defaults, which the toolbar test relies on when it expects style 0 and
// alignment 101 for untouched characters.
KBXStringAttribute look(std::uint16_t size = 12, const char16_t* face = u"DejaVu Sans") {
    KBXStringAttribute a;
    a.faceName.assign(face);
    a.fullName.assign(face);
    a.pointSize = size;
    return a;
}

// The string view need not end in a null, so it goes through a temporary u16string before its
// c_str() is passed on; a null inside the text would end it early. The object takes over the
// property by move, and the characters all start with the 12-point look.
RefPtr<CWinAddressLabelObject> address(std::u16string_view chars, float w = 300, float h = 100) {
    auto o = RefPtr<CWinAddressLabelObject>::adopt(new CWinAddressLabelObject);
    auto property = std::make_unique<AddressProperty>();
    property->faceName.assign(u"DejaVu Sans");
    const KBXStringAttribute a = look();
    property->returnAddress.text.initialize(std::u16string(chars).c_str(), &a);
    o->property = std::move(property);
    o->SetPosition(10, 10, 1);
    o->width = w;
    o->height = h;
    return o;
}

// The reference points into the property the object owns, so it is valid only until that property
// is replaced or reset. Changes made through it go straight to the stored text, without telling
// the object.
KBXString& textOf(CWinAddressLabelObject& o) {
    return o.kindProperty()->returnAddress.text;
}

// The canvas is painted white first, so that whatever dark dots are found afterwards come from
// Draw alone. The canvas dies with this function; copy() gives the caller an image with pixels of
// its own.
QImage draw(CWinAddressLabelObject& o, int w, int h, float s, CDC::Depth depth = CDC::Depth::Mono) {
    CDC dc(w, h, depth);
    dc.FillSolidRect(RECT{0, 0, w, h}, RGB(255, 255, 255));
    o.Draw(&dc, s);
    return dc.image().copy();
}

TEST(AddressObject, DrawingRebuildsTheParagraphsAndStoresTheTextBack) {
    auto o = address(u"A\nB");
    const QImage image = draw(*o, 400, 200, 1);
    ASSERT_EQ(o->GetParagraphs().size(), 2u);
    EXPECT_EQ(o->GetParagraphs()[1]->chars(), u"B");
    EXPECT_EQ(textOf(*o).text().view(), u"A\rB") << "the line feed is stored as a carriage return";
    const drawtest::InkBox ink = drawtest::inkBox(image);
    ASSERT_FALSE(ink.empty());
    // The ink must be taller than the first paragraph, which fails if both letters land on one
    // line.
    EXPECT_GT(ink.bottom - ink.top, o->GetParagraphs()[0]->height) << "two lines";

    // The drawing always shows the property's current text.
    const KBXStringAttribute a = look();
    // Only the property changes here and nothing asks for a rebuild, so the next drawing has to
    // notice by itself. Expecting one paragraph afterwards also shows that the two old ones are
    // dropped and not added to.
    textOf(*o).initialize(u"C", &a);
    draw(*o, 400, 200, 1);
    ASSERT_EQ(o->GetParagraphs().size(), 1u);
    EXPECT_EQ(o->GetParagraphs()[0]->chars(), u"C");
}

TEST(AddressObject, TrailingBreakKeepsTheLastCharactersFont) {
    auto o = address(u"ab");
    KBXString& text = textOf(*o);
    text.initialize(u"ab\r");
    // The ranges are start and count: "ab" gets 12 points, and the break at index 2 gets 20. The
    // break opens a second paragraph without characters, which still needs one run to have a font;
    // that run must say 20, taken from the break, and not 12 from the letters.
    text.setAttribute(0, 2, look(12));
    text.setAttribute(2, 1, look(20));
    ASSERT_EQ(o->BuildParagraphs(), 0);
    ASSERT_EQ(o->GetParagraphs().size(), 2u);
    const TextParagraph& last = *o->GetParagraphs().back();
    EXPECT_EQ(last.count, 0u);
    ASSERT_EQ(last.runs.size(), 1u);
    EXPECT_EQ(last.runs[0]->fontSize, 20u);
}

TEST(AddressObject, FieldLinkStaysAMarkerGlyph) {
    auto o = address(u"x");
    KBXString& text = textOf(*o);
    text.initialize(u"To \xF0A3");
    // The plain look covers all four characters first and the link then replaces the one at index
    // 3. In the other order the plain look would wipe out the link mark.
    text.setAttribute(0, 4, look());
    KBXStringAttribute link = look();
    link.fieldLinkMark = 1;
    text.setAttribute(3, 1, link);
    const QImage image = draw(*o, 400, 200, 1, CDC::Depth::Color);
    // Drawing writes the normalised text back: 0xF0A3 loses its 0xF000 part and becomes 0x00A3.
    // The character is then told from an ordinary one by its attribute, which is why it still
    // forms a run of its own after "To ".
    EXPECT_EQ(text.text().view(), u"To \x00A3") << "stored as the plain code";
    ASSERT_EQ(o->GetParagraphs().size(), 1u);
    const auto& runs = o->GetParagraphs()[0]->runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1]->markerFont, 4) << "field 4";
    EXPECT_EQ(o->GetParagraphs()[0]->chars(), u"To \x00A3");
}

TEST(AddressObject, TextIsCutAtTheBoxEdgesInEveryTurn) {
    for (int rotation : {0, 90, 180, 270}) {
        auto o = address(u"WWWWWWWWWWWWWWWWWWWW\rWWWWWWWWWWWW\rWWWWWWWWWWWW", 40, 30);
        const KBXStringAttribute big = look(48);
        // Every character is raised to 48 points, so the lines overrun the 40 by 30 box both
        // across and down and each edge has something to cut.
        textOf(*o).setAttribute(0, std::int32_t(textOf(*o).length()), big);
        o->SetRotation(rotation);
        // The position is set after the turn because turning moves the box about its centre; set
        // before, the box would end up elsewhere for the quarter turns.
        o->SetPosition(40, 40, 1);
        const float s = 203.0f / 96.0f;
        // This flag is global, so it is raised only around the drawing and put back before the
        // checks, some of which leave the test at once on failure.
        OutputRenderingFlag = 1;
        const QImage image = draw(*o, 600, 600, s);
        OutputRenderingFlag = 0;
        drawtest::saveRender(image, "address-cut-" + std::to_string(rotation));
        FloatPair p, z;
        // Position and size are asked for at the drawing scale, which makes them comparable with
        // the ink's dots after the turn as well.
        o->GetPosition(p, s);
        o->GetSize(z, s);
        const drawtest::InkBox ink = drawtest::inkBox(image);
        ASSERT_FALSE(ink.empty()) << rotation;
        EXPECT_GE(ink.left, int(p.x)) << rotation;
        EXPECT_GE(ink.top, int(p.y)) << rotation;
        EXPECT_LT(ink.right, int(p.x + z.x)) << rotation;
        EXPECT_LT(ink.bottom, int(p.y + z.y)) << rotation;
    }
}

TEST(AddressObject, WithoutAPropertyNothingIsDrawn) {
    auto o = RefPtr<CWinAddressLabelObject>::adopt(new CWinAddressLabelObject);
    // The box still gets a real size, so an empty picture can only be due to the absent property.
    // The calls answer with -1 or 0 and must cope with a null record too.
    o->property.reset();
    o->width = 100;
    o->height = 50;
    TextRun record;
    EXPECT_EQ(CWinAddressLabelObject::GetFontInfo(nullptr, nullptr, &record), -1);
    EXPECT_EQ(o->BuildParagraphs(), -1);
    EXPECT_TRUE(drawtest::inkBox(draw(*o, 200, 100, 1)).empty());
    EXPECT_EQ(o->SetFontToolbarInfo(nullptr, textattr::kSize), 0);
}

TEST(AddressObject, FormatToolbarChanges) {
    // The changes mask decides which parts of the record count. In the "size" row the empty face
    // name is harmless because kFace is not selected; with kFace selected, the same empty name
    // cancels the whole change and the size stays 12 instead of becoming 30.
    struct Row {
        const char* name;
        std::uint64_t changes;
        TextFormatInfo record;
        // Expected afterwards, of the property and of every character.
        const char16_t* face;
        std::uint16_t size;
        std::int32_t style;
        std::int32_t align;
    };
    const Row rows[] = {
        {"size", textattr::kSize, {u"", u"", 1, 20, 0}, u"DejaVu Sans", 20, 0, 101},
        {"face", textattr::kFace, {u"DejaVu Serif", u"DejaVu Serif", 1, 0, 0}, u"DejaVu Serif", 12, 0, 101},
        {"empty face cancels everything, the size too",
         textattr::kFace | textattr::kSize,
         {u"", u"", 1, 30, 0},
         u"DejaVu Sans",
         12,
         0,
         101},
        {"size 0 cancels", textattr::kSize, {u"DejaVu Serif", u"", 1, 0, 0}, u"DejaVu Sans", 12, 0, 101},
        {"bold on", textattr::kStyle, {u"", u"", 1, 0, textformat::kBold}, u"DejaVu Sans", 12, 2, 101},
        {"centre", textattr::kHorizontal, {u"", u"", 1, 0, textformat::kCentre}, u"DejaVu Sans", 12, 0, 102},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        auto o = address(u"abc");
        o->SetFontToolbarInfo(&row.record, row.changes);
        const AddressProperty& p = *o->kindProperty();
        EXPECT_EQ(p.faceName.view(), row.face) << i << " " << row.name;
        EXPECT_EQ(p.pointSize, row.size) << i << " " << row.name;
        EXPECT_EQ(p.fontStyle, row.style) << i << " " << row.name;
        EXPECT_EQ(p.horizontalAlign, row.align) << i << " " << row.name;
        // The property's own font and the attributes of the three characters are separate copies,
        // so a change has to reach both or they would disagree.
        for (const KBXStringAttribute& a : p.returnAddress.text.attributes()) {
            EXPECT_EQ(a.faceName.view(), row.face) << i << " " << row.name;
            EXPECT_EQ(a.pointSize, row.size) << i << " " << row.name;
            EXPECT_EQ(a.fontStyle, row.style) << i << " " << row.name;
            EXPECT_EQ(a.horizontalAlign, row.align) << i << " " << row.name;
        }
    }
    // Bold off again leaves regular.
    auto o = address(u"abc");
    o->kindProperty()->fontStyle = 2;
    // Switching a style off is passed as the complement of its bit. The property goes from 2
    // (bold) to 0.
    const TextFormatInfo off{u"", u"", 1, 0, ~textformat::kBold};
    o->SetFontToolbarInfo(&off, textattr::kStyle);
    EXPECT_EQ(o->kindProperty()->fontStyle, 0);
}

TEST(AddressObject, CommonStyleOfTheCharacters) {
    auto one = address(u"abc");
    // The low 32 bits tell which attributes all characters share, and the high half carries an
    // extra value. Three equal characters give every attribute bit plus kUnpairedExtra, while the
    // four characters below give 0 in the high half.
    EXPECT_EQ(one->GetCommonStyle(), (CWinAddressLabelObject::kUnpairedExtra << 32) | textattr::kAll);
    auto two = address(u"abcd");
    // "ab" stays at 12 points and "cd" becomes 20, so the size bit drops out while the face bit
    // remains. A text without characters has nothing that disagrees and answers with all 64 bits
    // set.
    textOf(*two).setAttribute(2, 2, look(20));
    const std::uint64_t common = two->GetCommonStyle();
    EXPECT_TRUE(common & textattr::kFace);
    EXPECT_FALSE(common & textattr::kSize);
    EXPECT_EQ(common >> 32, 0u);
    auto empty = address(u"");
    EXPECT_EQ(empty->GetCommonStyle(), ~std::uint64_t{0});
}

TEST(AddressObject, ApplyTextFormatWritesOnlyTheSelectedFields) {
    AddressProperty p;
    p.verticalAlign = 203;
    p.fontWidth = 7;
    TextRun record;
    copyFontName(record.logFont.lfFaceName, 32, u"DejaVu Serif");
    record.fontSize = 30;
    // The record's 103 and 202 differ from the property's 101 and 203, so a field copied without
    // being selected would show. A null mask, used in the second call, selects everything the
    // method can write.
    MakeTextFormatCode(&record.format, 0, 1, 0, 0, 0, 103, 202, 3);
    const std::uint64_t sizeOnly = textattr::kSize;
    EXPECT_EQ(CWinAddressLabelObject::ApplyTextFormat(&p, &sizeOnly, record), 0);
    EXPECT_EQ(p.pointSize, 30);
    EXPECT_EQ(p.horizontalAlign, 101);
    EXPECT_EQ(CWinAddressLabelObject::ApplyTextFormat(&p, nullptr, record), 0);
    EXPECT_EQ(p.faceName.view(), u"DejaVu Serif");
    EXPECT_EQ(p.fontStyle, 3);
    EXPECT_EQ(p.horizontalAlign, 103);
    EXPECT_EQ(p.verticalAlign, 203) << "never written";
    EXPECT_EQ(p.fontWidth, 7) << "never written";
    EXPECT_EQ(CWinAddressLabelObject::ApplyTextFormat(nullptr, nullptr, record), -1);
}

TEST(AddressObject, MadeByKindOnceTheCreatorsAreRegistered) {
    const auto saved = ObjectDidovavTable;
    RegisterDrawingObjectCreators();
    const RefPtr<LabelObject> o =
        LabelObjectDidovav::objectCreate({0, 0}, {100, 50}, nullptr, nullptr, LabelObjectKind::Address);
    // The table is global and is restored before the first assertion, because a failing ASSERT
    // returns at once and would leave the registered creators in place for later tests.
    ObjectDidovavTable = saved;
    ASSERT_TRUE(o);
    EXPECT_NE(dynamic_cast<CWinAddressLabelObject*>(o.get()), nullptr);
    EXPECT_NE(CWinLabelObject::from(o.get()), nullptr);
}

} // namespace
