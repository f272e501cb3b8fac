// The text object: paragraphs from the model text, serial numbers, field values and the barcode band.

#include "DrawingSupport.h"

#include "Models/core/Database/KbxDatabase.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/render/CWinTextLabelObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    o->text.initialize(std::u16string(text).c_str(), &a);
    return o;
}

std::u16string shown(CWinTextLabelObject& o) {
    std::u16string all;
    for (const auto& p : o.GetParagraphs()) {
        if (!all.empty())
            all += u'|';
        all += p->chars();
    }
    return all;
}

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
    o->InsertSerialNumbers();
    EXPECT_EQ(shown(*o), u"No #") << "turning serial numbers off restores the placeholder";
}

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
    o->text.setAttribute(5, 1, mark);
    o->SetDataSource(&db);
    o->Refresh();
    EXPECT_EQ(o->GetFieldLinkCount(), 1);
    EXPECT_EQ(shown(*o), u"Dear \t!") << "no record chosen: the link shows nothing";
    o->ApplyRecord(0);
    EXPECT_EQ(shown(*o), u"Dear Smith!");
    o->ApplyRecord(5);
    EXPECT_EQ(shown(*o), u"Dear \t!") << "beyond the last record";
    o->ApplyRecord(0);
    o->Refresh();
    EXPECT_EQ(o->text.text().view(), u"Dear \u00A2!") << "substitutions never reach the model";

    o->replacementValues = {u"", u"", u"Jo\rnes"};
    o->Refresh();
    EXPECT_EQ(shown(*o), u"Dear Jones!") << "replacement values win, without CR";
}

TEST(TextObject, BarcodeBandHeight) {
    struct Row {
        float height;
        int position;
        float reserved;
    } rows[] = {{30, 1, 30}, {100, 1, 37.333332f}, {100, 2, -37.333332f}, {100, 0, 0}};
    for (const Row& r : rows) {
        auto o = textObject(u"x", 200, r.height);
        TextProperty* p = o->kindProperty();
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
    CDC dc(800, 400, CDC::Depth::Mono);
    const float s = 203.0f / 96.0f;
    o->UpdateContents();
    o->Draw(&dc, s);
    OutputRenderingFlag = 0;
    drawtest::saveRender(dc.image(), "text-object-203dpi");
    const drawtest::InkBox ink = drawtest::inkBox(dc.image());
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, int(20 * s));
    EXPECT_LE(ink.right, int(220 * s));
    EXPECT_LE(ink.bottom, int(90 * s));
    EXPECT_TRUE(drawtest::onlyBlackAndWhite(dc.image()));
}

} // namespace
