// The text object: paragraphs from the model text, serial numbers, field values and the barcode band.

#include "DrawingSupport.h"

#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/render/CWinTextLabelObject.h"
#include "app/render/MyFont.h"
#include "app/render/TextFormatInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The property and the text's own attribute are both given the same face, because the object and
// its characters each carry a font. Nothing is laid out here: the tests call Refresh() on the
// result before they read its paragraphs.
RefPtr<CWinTextLabelObject> textObject(std::u16string_view text, float w = 300, float h = 100) {
    auto o = RefPtr<CWinTextLabelObject>::adopt(new CWinTextLabelObject);
    auto property = std::make_unique<TextProperty>();
    property->faceName.assign(u"DejaVu Sans");
    o->property = std::move(property);
    o->SetPosition(0, 0, 1);
    o->width = w;
    o->height = h;
    KBXStringAttribute a;
    a.faceName.assign(u"DejaVu Sans");
    // The view is copied into a std::u16string because a string_view need not end in a null, and
    // this call passes a bare pointer.
    o->text.initialize(std::u16string(text).c_str(), &a);
    return o;
}

// Joins the paragraphs with a bar, added only once some text has been collected. "one" and "" give
// "one|", but an empty first paragraph leaves no bar, so the paragraph test compares the count as
// well.
std::u16string shown(CWinTextLabelObject& o) {
    std::u16string all;
    for (const auto& p : o.GetParagraphs()) {
        if (!all.empty())
            all += u'|';
        all += p->chars();
    }
    return all;
}

// CR LF, LF and CR each count as one break, and n breaks give n + 1 paragraphs, even when the last
// or a middle one is empty. Empty text is the exception and gives none.
TEST(TextObject, ParagraphsFromLineBreaks) {
    struct Row {
        const char16_t* text;
        const char16_t* paragraphs;
        std::size_t count;
    } rows[] = {
        {u"one\r\ntwo", u"one|two", 2},
        {u"one\ntwo", u"one|two", 2},
        {u"one\r", u"one|", 2},
        {u"a\r\rb", u"a||b", 3},
        {u"", u"", 0},
    };
    for (const Row& r : rows) {
        auto o = textObject(r.text);
        o->Refresh();
        // The failure message narrows each char16_t to a char, which loses nothing because the
        // rows hold plain ASCII.
        EXPECT_EQ(shown(*o), r.paragraphs)
            << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
        EXPECT_EQ(o->GetParagraphs().size(), r.count);
    }
    auto o = textObject(u"one\ntwo");
    o->Refresh();
    EXPECT_EQ(o->text.text().view(), u"one\rtwo") << "the model keeps LF as CR";
    auto last = textObject(u"end\r");
    last->Refresh();
    EXPECT_EQ(last->GetParagraphs().back()->runs.size(), 1u) << "the empty last line keeps the text's look";
}

TEST(TextObject, SerialNumbersAdvanceAndFormat) {
    // The next value starts over past 99999: 99999 + 1 = 100000 becomes 1, and 99990 + 20 = 100010
    // becomes 11, so 99999 is taken off and the rest of the step is kept. With leading zeros and
    // five digits, 42 shows as 00042; without zeros, a digit count of 1 does not shorten 99999.
    struct Row {
        std::uint32_t value, step;
        bool zeros;
        int digits;
        std::uint32_t next;
        const char16_t* shownBefore;
    } rows[] = {
        {99999, 1, false, 1, 1, u"No 99999"},
        {99990, 20, false, 1, 11, u"No 99990"},
        {42, 1, true, 5, 43, u"No 00042"},
    };
    for (const Row& r : rows) {
        auto o = textObject(u"No #");
        TextProperty* p = o->kindProperty();
        p->serialEnabled = 1;
        p->serialReplace.assign(u"#");
        p->serialStart = r.value;
        p->serialIncrement = r.step;
        p->serialLeadingZeros = r.zeros;
        p->serialDigits = std::uint16_t(r.digits);
        // The shown text is checked before the print cycle because it holds the current number,
        // while the cycle below moves serialStart on by the increment.
        o->Refresh();
        EXPECT_EQ(shown(*o), r.shownBefore);
        o->PrepareForPrint();
        o->EndPrint();
        EXPECT_EQ(p->serialStart, r.next);
    }
    auto o = textObject(u"No #");
    TextProperty* p = o->kindProperty();
    p->serialEnabled = 1;
    p->serialReplace.assign(u"#");
    p->serialStart = 7;
    o->Refresh();
    EXPECT_EQ(shown(*o), u"No 7");
    p->serialEnabled = 0;
    // Called without a Refresh(), so the paragraphs must change through this call alone, also when
    // it has to take the number out again.
    o->InsertSerialNumbers();
    EXPECT_EQ(shown(*o), u"No #") << "turning serial numbers off restores the placeholder";
}

// The marked U+00A2 stands for field 3, whose value sits at index 2 of the record: an index is the
// field number less one.
TEST(TextObject, FieldLinksTakeTheRecordsValues) {
    Database db;
    db.table.fieldIds.resize(22);
    for (int i = 0; i < 22; ++i)
        db.table.fieldIds[i].assign(fieldNameOfNumber(i + 1).c_str());
    DatabaseRecord record;
    record.values[2].assign(u"Smith");
    db.records.push_back(record);

    auto o = textObject(u"Dear \u00A2!");
    KBXStringAttribute mark;
    mark.faceName.assign(u"DejaVu Sans");
    mark.fieldLinkMark = 1;
    // "Dear " is five characters long, so the link is the single character at index 5.
    o->text.setAttribute(5, 1, mark);
    o->SetDataSource(&db);
    o->Refresh();
    EXPECT_EQ(o->GetFieldLinkCount(), 1);
    EXPECT_EQ(shown(*o), u"Dear \t!") << "no record chosen: the link shows nothing";
    o->ApplyRecord(0);
    EXPECT_EQ(shown(*o), u"Dear Smith!");
    o->ApplyRecord(5);
    EXPECT_EQ(shown(*o), u"Dear \t!") << "beyond the last record";
    // Record 0 is applied again so that a substitution has been made before the model text is
    // compared.
    o->ApplyRecord(0);
    o->Refresh();
    EXPECT_EQ(o->text.text().view(), u"Dear \u00A2!") << "substitutions never reach the model";

    // Index 2 is field 3 again. The record applied last still has Smith there, so Jones can only
    // come from the replacement values.
    o->replacementValues = {u"", u"", u"Jo\rnes"};
    o->Refresh();
    EXPECT_EQ(shown(*o), u"Dear Jones!") << "replacement values win, without CR";
}

// The band takes 37.33 units of a 100 unit object, but no more than the object has: at height 30
// it takes all 30. The position sets the sign, positive for 1 and negative for 2, and position 0
// reserves nothing.
TEST(TextObject, BarcodeBandHeight) {
    struct Row {
        float height;
        int position;
        float reserved;
    } rows[] = {{30, 1, 30}, {100, 1, 37.333332f}, {100, 2, -37.333332f}, {100, 0, 0}};
    for (const Row& r : rows) {
        auto o = textObject(u"x", 200, r.height);
        TextProperty* p = o->kindProperty();
        // No data source is set, so the band is reserved from the properties alone.
        p->postalFieldLink.assign(u"FLD01");
        p->postalBarcodePosition = r.position;
        p->postalBarcodeType = 1;
        o->Refresh();
        EXPECT_FLOAT_EQ(o->reservedHeight, r.reserved) << r.height << " " << r.position;
    }
}

TEST(TextObject, DrawsInsideItsBoxOnAPrintCanvas) {
    auto o = textObject(u"Kabrix\rVQ label", 200, 80);
    o->SetPosition(20, 10, 1);
    o->Refresh();
    OutputRenderingFlag = 1;
    // The canvas is larger than the scaled box, so ink outside the box would show up in the ink
    // box instead of being cut off.
    CDC dc(800, 400, CDC::Depth::Mono);
    const float s = 203.0f / 96.0f;
    o->UpdateContents();
    o->Draw(&dc, s);
    // The flag is global and must be cleared before the assertions: a failing ASSERT_FALSE returns
    // at once and would leave it set for later tests.
    OutputRenderingFlag = 0;
    drawtest::saveRender(dc.image(), "text-object-203dpi");
    const drawtest::InkBox ink = drawtest::inkBox(dc.image());
    ASSERT_FALSE(ink.empty());
    // At 203 / 96 the box from 20 to 220 across and down to 90 gives limits of 42, 465 and 190
    // dots.
    EXPECT_GE(ink.left, int(20 * s));
    EXPECT_LE(ink.right, int(220 * s));
    EXPECT_LE(ink.bottom, int(90 * s));
    EXPECT_TRUE(drawtest::onlyBlackAndWhite(dc.image()));
}

// A database whose records hold the values of fields 1 and 2.
Database recordsOf(const std::vector<std::pair<std::u16string, std::u16string>>& values) {
    Database db;
    db.table.fieldIds.resize(22);
    for (int i = 0; i < 22; ++i)
        db.table.fieldIds[i].assign(fieldNameOfNumber(i + 1).c_str());
    for (const auto& [first, second] : values) {
        DatabaseRecord record;
        record.values[0].assign(first.c_str());
        record.values[1].assign(second.c_str());
        db.records.push_back(record);
    }
    return db;
}

// A text of the given look whose U+00A0 and U+00A1 take fields 1 and 2.
RefPtr<CWinTextLabelObject> mergedText(std::u16string_view chars, const char16_t* face, int size, int style,
                                       Database& db) {
    auto o = textObject(chars, 300, 60);
    o->SetPosition(12, 8, 1);
    // textObject() has already set a face, so face and size are replaced in the property here and
    // in the character attributes below.
    o->kindProperty()->faceName.assign(face);
    o->kindProperty()->pointSize = std::uint16_t(size);
    KBXStringAttribute a;
    a.faceName.assign(face);
    a.pointSize = std::uint16_t(size);
    a.fontStyle = style;
    // The look of the whole text goes in before the marks; set afterwards, it would cover them.
    // Each mark is a copy of that look, so a link keeps the size and style of the text around it.
    o->text.setAttribute(0, std::int32_t(chars.size()), a);
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i] == u'\u00A0' || chars[i] == u'\u00A1') {
            KBXStringAttribute mark = a;
            mark.fieldLinkMark = 1;
            o->text.setAttribute(std::int32_t(i), 1, mark);
        }
    o->SetDataSource(&db);
    o->Refresh();
    return o;
}

// The dots of one record merged as the print engine merges it.
std::vector<std::uint8_t> printedDots(CWinTextLabelObject& o, int record) {
    o.PrepareForPrint();
    o.ApplyRecord(record);
    o.UpdateContents();
    // The box ends at (312, 68) units, about 660 by 144 dots, so it fits on this canvas.
    CDC dc(720, 180, CDC::Depth::Mono);
    OutputRenderingFlag = 1;
    o.Draw(&dc, 203.0f / 96.0f);
    OutputRenderingFlag = 0;
    o.EndPrint();
    // The stride is not needed: the buffers compared come from canvases of equal size and depth.
    int stride = 0;
    return dc.monoBits(&stride);
}

// An object that merged other records before draws a record as an object that merges only that one.
TEST(TextObject, MergedRecordDrawsAsInAFreshObject) {
    // The values run from short to empty, long, broken by a CR and long again. The last record
    // repeats the first, so the kept object must come back to its first picture after all the
    // others.
    Database db = recordsOf({{u"Order 100001", u"Springfield"},
                             {u"", u"A much longer street name, Springfield"},
                             {u"Jo\rnes", u""},
                             {u"x", u"1234567890 1234567890 1234567890 1234567890"},
                             {u"Order 100001", u"Springfield"}});
    struct Row {
        const char16_t* text;
        const char16_t* face;
        int size;
        int style;
    } rows[] = {
        {u"\u00A0", u"DejaVu Sans", 14, 0},
        {u"To: \u00A1", u"DejaVu Sans", 10, 2},
        {u"\u00A0 / \u00A1!", u"DejaVu Serif", 9, 1},
        {u"\u00A1\r\u00A0", u"Liberation Sans", 12, 3},
        {u"No face \u00A0", u"Not Installed Face", 11, 0},
    };
    for (const Row& r : rows) {
        // This object lives through all the records of a row, while the fresh one below is built
        // anew for each record. Anything left over from an earlier record shows as a difference in
        // dots or paragraphs.
        auto kept = mergedText(r.text, r.face, r.size, r.style, db);
        for (int record = 0; record < int(db.records.size()); ++record) {
            auto fresh = mergedText(r.text, r.face, r.size, r.style, db);
            const std::vector<std::uint8_t> expected = printedDots(*fresh, record);
            EXPECT_EQ(printedDots(*kept, record), expected)
                << std::u16string_view(r.face).size() << " " << r.size << " record " << record;
            EXPECT_EQ(shown(*kept), shown(*fresh));
            EXPECT_TRUE(kept->text == fresh->text) << "the model text is the same";
        }
    }
}

// A change of the object's font or of its text's look between records is drawn.
TEST(TextObject, FontChangeBetweenRecordsIsDrawn) {
    Database db = recordsOf({{u"Order 100001", u"Springfield"}, {u"Order 100002", u"Shelbyville"}});
    using Change = void (*)(CWinTextLabelObject&);
    // The lambdas capture nothing, so they convert to plain function pointers and can be replayed
    // on any object.
    const struct {
        Change change;
        const char* what;
    } changes[] = {
        {[](CWinTextLabelObject& o) {
             TextFormatInfo size;
             size.size = 16;
             // The mask selects what is taken from the info. The face change below leaves its size
             // unset, and size 16 must still be there at the end.
             o.SetFontToolbarInfo(&size, textattr::kSize);
         },
         "size from the toolbar"},
        {[](CWinTextLabelObject& o) {
             TextFormatInfo face;
             face.faceName = u"DejaVu Serif";
             o.SetFontToolbarInfo(&face, textattr::kFace);
         },
         "face from the toolbar"},
        {[](CWinTextLabelObject& o) {
             KBXStringAttribute bold = o.text.attributes().front();
             bold.fontStyle = 2;
             o.text.setAttribute(0, std::int32_t(o.text.length()), bold);
             // The attribute is written straight into the model text, so the contents are updated
             // explicitly, which the toolbar changes do not need.
             o.UpdateContents();
         },
         "style of the model text"},
    };
    auto kept = mergedText(u"To: \u00A0", u"DejaVu Sans", 10, 0, db);
    std::vector<std::uint8_t> previous = printedDots(*kept, 0);
    // Record 1 is printed in between, so the object last held another record when the first change
    // arrives.
    printedDots(*kept, 1);
    for (std::size_t k = 0; k < std::size(changes); ++k) {
        changes[k].change(*kept);
        auto fresh = mergedText(u"To: \u00A0", u"DejaVu Sans", 10, 0, db);
        // The changes add up on the kept object, so the fresh one gets all of them up to k: for k
        // = 1, first the size and then the face.
        for (std::size_t i = 0; i <= k; ++i)
            changes[i].change(*fresh);
        const std::vector<std::uint8_t> now = printedDots(*kept, 0);
        // Comparing with the dots from just before the change catches a drawing that was reused;
        // comparing with the fresh object catches one that was only partly renewed.
        EXPECT_NE(now, previous) << changes[k].what;
        EXPECT_EQ(now, printedDots(*fresh, 0)) << changes[k].what;
        EXPECT_EQ(printedDots(*kept, 1), printedDots(*fresh, 1)) << changes[k].what;
        previous = now;
    }
    const TextRun& run = *kept->GetParagraphs().front()->runs.back();
    EXPECT_EQ(run.fontSize, 16u);
    EXPECT_EQ(fontNameView(run.logFont.lfFaceName, 32), u"DejaVu Serif");
}

} // namespace
