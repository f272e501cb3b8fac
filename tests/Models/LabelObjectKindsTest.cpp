// The object kinds' own operations: field-link placeholders and counts, the text object's postal barcode
// values, picture pixels, and the barcode object's data building (serial numbers, field values, symbology,
// 2D settings and MaxiCode texts) up to the barcode creator.

#include "LabelModelTestSupport.h"
#include "Models/Common/KbxBarcodeDidovav.h"
#include "Models/core/Label/KbxBarcodeCreator.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"
#include "platform/barcode/BarcodeLibrary.h"
#include "platform/barcode/BarcodePicture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace labeltest;

namespace {

class LabelObjectKindsTest : public LabelModelTest {
protected:
    // Holds the one reference that keeps the object alive. text(), barcode() and picture() return
    // a raw pointer into it, and the next call to one of them replaces made, so a pointer from an
    // earlier call must not be used after that.
    RefPtr<LabelObject> made;
    TextLabelObject* text() {
        made = makeObject(1);
        return dynamic_cast<TextLabelObject*>(made.get());
    }
    BarcodeLabelObject* barcode() {
        made = makeObject(3);
        return dynamic_cast<BarcodeLabelObject*>(made.get());
    }
    PictureLabelObject* picture() {
        made = makeObject(2);
        return dynamic_cast<PictureLabelObject*>(made.get());
    }
};

// Makes 16-bit text printable in failure messages. Characters from U+0080 up become '?', so two
// different non-ASCII texts can come out equal; use it only where the expected texts are ASCII, as
// in the serial number rows.
std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The placeholders run from U+00A0 to U+00B6 with a gap at U+00AD. Below the gap the field number
// is the code minus 0x9F (0xAC gives 13), above it the code minus 0xA0 (0xAE gives 14, 0xB6 gives
// 22). The rows sit on both sides of each edge, where an off-by-one would show.
TEST(FieldLinkNames, PlaceholderTable) {
    struct Row {
        const char* source;
        char16_t c;
        const char16_t* name;
    } rows[] = {
        {"FLD01 is U+00A0", u'\u00A0', u"FLD01"}, {"FLD13 is U+00AC", u'\u00AC', u"FLD13"},
        {"U+00AD is no field", u'\u00AD', u""},   {"FLD14 is U+00AE", u'\u00AE', u"FLD14"},
        {"FLD22 is U+00B6", u'\u00B6', u"FLD22"}, {"U+00B7 is past the table", u'\u00B7', u""},
        {"U+009F is before it", u'\u009F', u""},  {"a letter", u'A', u""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(fieldNameOfPlaceholder(rows[i].c), rows[i].name)
            << "row " << i << " (" << rows[i].source << ")";
    // Numbers outside 1 to 22 answer "NONE", whereas a character outside the table answers an
    // empty name, so callers have to test the two functions differently.
    EXPECT_EQ(fieldNameOfNumber(0), u"NONE");
    EXPECT_EQ(fieldNameOfNumber(7), u"FLD07");
    EXPECT_EQ(fieldNameOfNumber(22), u"FLD22");
    EXPECT_EQ(fieldNameOfNumber(23), u"NONE");
}

TEST_F(LabelObjectKindsTest, TextFieldLinks) {
    TextLabelObject* t = text();
    // Counting and detecting are separate questions. The count looks at characters and takes
    // U+00AD as well, though that character names no field; hasFieldLink looks at the attribute
    // marks and the postal link and stays false for this text.
    t->text.initialize(u"A\u00A0\u00ADB");
    EXPECT_EQ(t->getFieldLinkCount(), 2u) << "worked example: U+00AD counts as a placeholder character";
    EXPECT_FALSE(t->hasFieldLink());
    t->text.initialize(u"plain");
    t->kindProperty()->postalFieldLink.assign(u"FLD03");
    EXPECT_TRUE(t->hasFieldLink()) << "worked example: a postal link alone";
    t->kindProperty()->postalFieldLink.reset();
    EXPECT_FALSE(t->hasFieldLink());
    // The text is "plain" and the postal link has just been reset, so the marked attribute record
    // is the one thing left that can turn the answer to true.
    KBXStringAttribute mark;
    mark.fieldLinkMark = 1;
    t->text.setAttribute(1, 1, mark);
    EXPECT_TRUE(t->hasFieldLink());
    // made and t are the same object, so this takes the property away from under t. The count has
    // to be answered with a null property too.
    made->property.reset();
    EXPECT_EQ(t->getFieldLinkCount(), 0u);
}

struct PostalRow {
    const char* source;
    std::int32_t type;
    const char16_t* value;
    std::int32_t libraryType;
    const char16_t* data; // null: no data
};

// Types 1 to 6 map by adding 62 and types 13 to 17 by adding 27; the rest are single cases. For
// types 11 and 12 the value follows 20 digits built from the four tracking fields, zero-padded to
// 2, 3, 6 and 9 places: 01, 002, 000003, 000000004, then 12345. An empty value gives no data at
// all, not the 20 digits alone, and the library type is set even when there is no data.
const PostalRow kPostalRows[] = {
    {"types 1 to 6 are 63 to 68", 1, u"12345678", 63, u"12345678"},
    {"types 1 to 6 are 63 to 68", 6, u"1", 68, u"1"},
    {"type 7", 7, u"x", 96, u"x"},
    {"type 8", 8, u"x", 76, u"x"},
    {"type 9", 9, u"x", 90, u"x"},
    {"type 10", 10, u"x", 70, u"x"},
    {"worked example: type 11 tracking fields in front", 11, u"12345", 85, u"0100200000300000000412345"},
    {"type 12 as 11", 12, u"9", 85, u"010020000030000000049"},
    {"type 11 with an empty value: no data", 11, u"", 85, nullptr},
    {"types 13 to 17 are 40 to 44", 13, u"12345", 40, u"12345"},
    {"worked example: type 15 drops the dash", 15, u"12345-6789", 42, u"123456789"},
    {"worked example: type 15 without a dash", 15, u"123456789", 42, u"123456789"},
    {"type 18", 18, u"x", 45, u"x"},
    {"unknown type", 19, u"x", 0, u"x"},
    {"no value: no data", 3, nullptr, 65, nullptr},
};

TEST_F(LabelObjectKindsTest, PostalBarcodeValues) {
    // The dpi of the build values comes from this source and not from the object: 72 here, 96 in
    // the symbology test.
    kbxmodel::setCoordinateResolutionSource([] { return 72; });
    for (std::size_t i = 0; i < std::size(kPostalRows); ++i) {
        const PostalRow& row = kPostalRows[i];
        TextLabelObject* t = text();
        TextProperty& p = *t->kindProperty();
        p.postalBarcodeType = row.type;
        // Four different numbers, so that each non-zero digit in the expected type 11 and 12 texts
        // shows which field it came from and where that field ends.
        p.barcodeIdentifier = 1, p.serviceType = 2, p.mailerId = 3, p.mailSerialNumber = 4;
        // The postal barcode takes its font from faceName, while the barcode object takes
        // fullName.
        p.faceName.assign(u"OCR");
        p.pointSize = 9;
        p.horizontalAlign = 103;
        const BarcodeBuildValues v = t->postalBarcodeValues(row.value);
        EXPECT_EQ(v.barcodeType, row.libraryType) << "row " << i << " (" << row.source << ")";
        // Null means "no data" and is checked with isNull, because a comparison with an empty text
        // would not state that difference. The type 11 row starts from an empty value and must
        // still end in null.
        if (row.data)
            EXPECT_EQ(v.text.view(), row.data) << "row " << i << " (" << row.source << ")";
        else
            EXPECT_TRUE(v.text.isNull()) << "row " << i << " (" << row.source << ")";
        EXPECT_EQ(v.printText, 0) << "row " << i;
        EXPECT_EQ(v.fontName.view(), u"OCR") << "row " << i;
        EXPECT_EQ(v.fontHeight, 9) << "row " << i;
        EXPECT_EQ(v.textAlignment, 2) << "row " << i << ": 103 is right";
        EXPECT_EQ(v.dpi, 72) << "row " << i;
        EXPECT_FALSE(v.has2DSettings) << "row " << i;
    }
}

TEST_F(LabelObjectKindsTest, PicturePixelsFollowTheImageSource) {
    PictureLabelObject* p = picture();
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0, w = 0, h = 0;
    // 0x1000 is the failure result that the object calls in these tests give for refused arguments
    // or missing data; 0 is success.
    EXPECT_EQ(p->getImageData(&data, &size, &w, &h), 0x1000u) << "no data yet";
    const std::uint8_t pixels[] = {0x00, 0x7f, 0xff, 0x10};
    p->imagePath.assign(u"C:\\a.bmp");
    // The arguments after the pixels are byte count, width, height and format. Format 1 is stored
    // as it is, one byte per pixel, so 2 by 2 needs 4 bytes.
    ASSERT_EQ(p->setImageData(pixels, 4, 2, 2, 1), 0u);
    EXPECT_TRUE(p->imagePath.isNull()) << "storing pixels releases the path";
    ASSERT_EQ(p->getImageData(&data, &size, &w, &h), 0u);
    EXPECT_EQ(data, p->imageData()) << "the object's own buffer is lent";
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    // Pixels are stored at this point, so the refusal can come only from the missing pointer for
    // the data.
    EXPECT_EQ(p->getImageData(nullptr, &size, &w, &h), 0x1000u);

    // dump writes to standard output, so the capture has to start before the call. The four bytes
    // 00 7f ff 10 are expected as lowercase hex with two digits each and no separators.
    testing::internal::CaptureStdout();
    p->dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    mImageData[007fff10]\n");

    // With image sources 1 and 4 the object neither takes nor hands out pixels. A refused store
    // must change nothing: the path is kept, although a successful store releases it, and the old
    // pixels remain.
    for (std::int32_t source : {1, 4}) {
        p->kindProperty()->imageSource = source;
        // The path has to be set again here because the successful store above released it;
        // without it the check that a refusal keeps the path would have nothing to look at.
        p->imagePath.assign(u"C:\\b.bmp");
        const std::uint8_t other[] = {9, 9, 9, 9};
        EXPECT_EQ(p->setImageData(other, 4, 2, 2, 1), 0x1000u) << "worked example: source " << source;
        EXPECT_EQ(p->imagePath.view(), u"C:\\b.bmp") << "source " << source;
        // The first stored byte was 0x00 and the refused buffer is all 9, so one byte is enough to
        // tell the two apart.
        EXPECT_EQ(p->imageData()[0], 0) << "source " << source << ": the pixels stay";
        EXPECT_EQ(p->getImageData(&data, &size, &w, &h), 0x1000u) << "source " << source;
    }
    // Back to a source that accepts pixels. Otherwise the refusals below would come from the
    // source and not from the null pointer, the short buffer or the format.
    p->kindProperty()->imageSource = 0;
    EXPECT_EQ(p->setImageData(nullptr, 4, 2, 2, 1), 0x1000u);
    // Other formats become gray through the image processor; the source must hold every pixel of them.
    const std::uint8_t bgr[] = {0, 0, 0, 255, 255, 255};
    EXPECT_EQ(p->setImageData(bgr, 5, 2, 1, 4), 0x1000u) << "two 3-byte pixels need 6 bytes";
    // Black and white are used because they come out as 0 and 255 however the three channels are
    // weighted. The new data replaces the old buffer, so the size drops from 4 bytes to 2.
    ASSERT_EQ(p->setImageData(bgr, 6, 2, 1, 4), 0u);
    EXPECT_EQ(p->dataSize(), 2u) << "one gray byte per pixel";
    EXPECT_EQ(p->imageData()[0], 0);
    EXPECT_EQ(p->imageData()[1], 255);
    // The buffer holds the full 6 bytes that were enough for format 4, so the refusal is due to
    // the format number alone.
    EXPECT_EQ(p->setImageData(bgr, 6, 2, 1, 5), 0x1000u) << "mended: a format nobody converts is refused";
    EXPECT_EQ(p->imageData()[1], 255) << "and the pixels stay";
}

// digits is a minimum width, and 0 asks for no leading zeros. A null expected stands for a null
// result, which is not the same as a copy of the data.
struct SerialRow {
    const char* source;
    const char16_t* data;
    const char16_t* replace;
    std::uint32_t start;
    std::uint16_t digits;
    const char16_t* expected; // null: none
};

// A number is padded but not shortened: 7 with 3 digits gives 007, while 12345 with 3 digits stays
// whole. The search resumes behind the inserted number; in "1x" with start 11 the inserted text
// contains the replace text, and searching it again would not end. Text without a match comes back
// as a copy, but empty data or a missing or empty replace text gives null.
const SerialRow kSerialRows[] = {
    {"worked example: No.# start 7, 3 digits", u"No.#", u"#", 7, 3, u"No.007"},
    {"worked example: without leading zeros", u"No.#", u"#", 7, 0, u"No.7"},
    {"worked example: nothing is cut", u"No.#", u"#", 12345, 3, u"No.12345"},
    {"worked example: every occurrence", u"##", u"#", 5, 0, u"55"},
    {"search goes on after the inserted number", u"#-#", u"#", 10, 0, u"10-10"},
    {"a replace text inside the number is not replaced again", u"1x", u"1", 11, 0, u"11x"},
    {"a longer replace text", u"ab[n]cd", u"[n]", 42, 4, u"ab0042cd"},
    {"not found: a copy", u"abc", u"#", 1, 0, u"abc"},
    {"empty data", u"", u"#", 1, 0, nullptr},
    {"no replace text", u"abc", nullptr, 1, 0, nullptr},
    {"empty replace text", u"abc", u"", 1, 0, nullptr},
};

TEST(BarcodeSerialNumbers, InsertSerialNumber) {
    for (std::size_t i = 0; i < std::size(kSerialRows); ++i) {
        const SerialRow& row = kSerialRows[i];
        const OwnedWideString out =
            BarcodeLabelObject::insertSerialNumber(row.data, row.replace, row.start, row.digits);
        if (row.expected)
            EXPECT_EQ(narrow(out.view()), narrow(row.expected)) << "row " << i << " (" << row.source << ")";
        else
            EXPECT_TRUE(out.isNull()) << "row " << i << " (" << row.source << ")";
    }
}

// links goes into fieldLinks. The rows show that it switches replacement on and is checked against
// the text length, while the placeholder character itself picks the field: U+00A5 with link 1
// gives an empty value although FLD02 holds x.
struct BarcodeDataRow {
    const char* source;
    const char16_t* data;
    bool serial;
    std::vector<std::int32_t> links;
    bool withSource;
    const char16_t* fld02; // the record's FLD02 value
    const char16_t* expected;
};

// A field without a value, for whatever reason, drops out and leaves AB. Without links even a
// valid placeholder stays in the text. Three links on a text of two characters give no data, since
// each link needs a character of its own.
const BarcodeDataRow kBarcodeDataRows[] = {
    {"worked example: A, FLD02, B with x", u"A\u00A1B", false, {1}, true, u"x", u"AxB"},
    {"worked example: the value empty", u"A\u00A1B", false, {1}, true, u"", u"AB"},
    {"worked example: no record source", u"A\u00A1B", false, {1}, false, u"x", u"AB"},
    {"the value null", u"A\u00A1B", false, {1}, true, nullptr, u"AB"},
    {"a field the record does not fill", u"A\u00A5B", false, {1}, true, u"x", u"AB"},
    {"no field links: the text as it is", u"A\u00A1B", false, {}, true, u"x", u"A\u00A1B"},
    {"more links than characters: no data", u"A\u00A1", false, {0, 1, 1}, true, u"x", nullptr},
    {"serial first, then the field", u"#\u00A1", true, {1}, true, u"x", u"007x"},
    {"U+00AD is kept: it is no placeholder", u"A\u00AD", false, {}, false, u"x", u"A\u00AD"},
};

TEST_F(LabelObjectKindsTest, BarcodeDataText) {
    // The rows read record 1. Record 0 has no FLD02, so taking the wrong record would yield AB in
    // place of AxB and show up.
    Database database = makeDatabase({{{2, u"never"}}, {{1, u"one"}}});
    for (std::size_t i = 0; i < std::size(kBarcodeDataRows); ++i) {
        const BarcodeDataRow& row = kBarcodeDataRows[i];
        // The database is shared by all the rows, so the value is written anew for each one; a
        // null row value makes the field null again.
        database.records[1].values[1].assign(row.fld02);
        BarcodeLabelObject* b = barcode();
        BarcodeProperty& p = *b->kindProperty();
        p.data.assign(row.data);
        p.fieldLinks = row.links;
        // The other serial settings are the same in each row, and this switch decides whether they
        // count. With start 7 and 3 digits, "#" followed by U+00A1 becomes 007 and then x.
        p.serialEnabled = row.serial ? 1 : 0;
        p.serialReplace.assign(u"#");
        p.serialStart = 7;
        p.serialLeadingZeros = 1;
        p.serialDigits = 3;
        const BarcodeBuildValues v = b->barcodeValues(row.withSource ? &database : nullptr, 1);
        if (row.expected)
            EXPECT_EQ(v.text.view(), row.expected) << "row " << i << " (" << row.source << ")";
        else
            EXPECT_TRUE(v.text.isNull()) << "row " << i << " (" << row.source << ")";
    }
    BarcodeLabelObject* b = barcode();
    b->kindProperty()->data.assign(u"\u00A1");
    b->kindProperty()->fieldLinks = {0};
    // The database has two records, so index 5 is outside them. The placeholder then disappears
    // like an empty field, and the call does not fail.
    EXPECT_EQ(b->barcodeValues(&database, 5).text.view(), u"") << "a record index outside the records";
    b->kindProperty()->data.reset();
    EXPECT_TRUE(b->barcodeValues(&database, 0).text.isNull()) << "no data: the text stays null";
}

TEST_F(LabelObjectKindsTest, BarcodeSymbologyLookAnd2DSettings) {
    struct Row {
        const char* source;
        std::int32_t kind;
        std::int32_t type;
        bool twoD;
    } rows[] = {
        {"worked example: kind 2 is 8, no 2D", 2, 8, false},
        {"worked example: kind 10 is 57 with 2D", 10, 57, true},
        {"kind 1 Codabar", 1, 18, false},
        {"kind 9 EAN128", 9, 16, false},
        {"kind 11 PDF417", 11, 55, true},
        {"kind 12 DataMatrix", 12, 71, true},
        {"kind 13 QR Code", 13, 58, true},
        {"kind 14 DataBar", 14, 29, true},
        {"kind 20 DataBar Expanded Stacked", 20, 81, true},
        {"kind 0: type 0", 0, 0, false},
        {"kind 21: type 0", 21, 0, false},
    };
    // Another value than in the postal test, so a resolution fixed in the code could not satisfy
    // both.
    kbxmodel::setCoordinateResolutionSource([] { return 96; });
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        BarcodeLabelObject* b = barcode();
        BarcodeProperty& p = *b->kindProperty();
        p.barcodeKind = rows[i].kind;
        // The 2D settings are filled for each kind, including the linear ones. Rows without 2D
        // must still report 0 and an empty service class, which shows that the values are held
        // back and not merely unset.
        p.mode2D = 2;
        p.security2D = 3;
        p.maxiServiceClass.assign(u"001");
        // The two names differ so that the check on fontName can tell which of them was used.
        p.fullName.assign(u"Mono Full");
        p.faceName.assign(u"Mono");
        p.pointSize = 10;
        p.showText = 0;
        p.horizontalAlign = 102;
        const BarcodeBuildValues v = b->barcodeValues(nullptr, 0);
        EXPECT_EQ(v.barcodeType, rows[i].type) << "row " << i << " (" << rows[i].source << ")";
        EXPECT_EQ(v.has2DSettings, rows[i].twoD) << "row " << i << " (" << rows[i].source << ")";
        EXPECT_EQ(v.mode2D, rows[i].twoD ? 2 : 0) << "row " << i;
        EXPECT_EQ(v.security2D, rows[i].twoD ? 3 : 0) << "row " << i;
        EXPECT_EQ(v.maxiServiceClass.view(), rows[i].twoD ? u"001" : u"") << "row " << i;
        EXPECT_EQ(v.fontName.view(), u"Mono Full") << "row " << i << ": the barcode takes the full name";
        EXPECT_EQ(v.fontHeight, 10) << "row " << i;
        EXPECT_EQ(v.printText, 0) << "row " << i;
        EXPECT_EQ(v.textAlignment, 3) << "row " << i << ": 102 is centre";
        EXPECT_EQ(v.dpi, 96) << "row " << i;
    }
    // Indexed by barRatio. 0 and 5 lie on either side of the four known ratios, and for both the
    // ratio must stay null instead of falling back to a neighbour.
    const char16_t* ratios[] = {nullptr, u"1:2:1:2", u"1:2.2:1:2.2", u"1:2.5:1:2.5", u"1:3:1:3", nullptr};
    for (std::int32_t r = 0; r <= 5; ++r) {
        BarcodeLabelObject* b = barcode();
        b->kindProperty()->barRatio = r;
        const BarcodeBuildValues v = b->barcodeValues(nullptr, 0);
        if (ratios[r])
            EXPECT_EQ(v.ratio.view(), ratios[r]) << "ratio " << r;
        else
            EXPECT_TRUE(v.ratio.isNull()) << "worked example: ratio " << r << " leaves the library's own";
    }
}

TEST_F(LabelObjectKindsTest, MaxiCodeTextsFromTheirLinks) {
    Database database = makeDatabase({{{1, u"002"}, {4, u"90210"}}});
    BarcodeLabelObject* b = barcode();
    BarcodeProperty& p = *b->kindProperty();
    p.barcodeKind = 10;
    p.mode2D = 2;
    p.maxiServiceClass.assign(u"001");
    p.maxiCountryCode.assign(u"840");
    p.maxiPostalCode.assign(u"123456789");
    // The own texts are filled, but they do not make a field link; that takes a non-zero link
    // number.
    EXPECT_FALSE(b->hasFieldLink()) << "worked example: all three links 0";
    p.maxiPostalCodeLink = 4;
    p.maxiServiceClassLink = 1;
    p.maxiCountryCodeLink = 7; // a field the record leaves empty
    EXPECT_TRUE(b->hasFieldLink()) << "worked example: a link without field links";

    // With a record at hand a linked text replaces the own one. The country code's link leads to
    // an empty field and gives null; the own "840" is not used as a fallback.
    BarcodeBuildValues v = b->barcodeValues(&database, 0);
    EXPECT_EQ(v.maxiServiceClass.view(), u"002");
    EXPECT_TRUE(v.maxiCountryCode.isNull());
    EXPECT_EQ(v.maxiPostalCode.view(), u"90210");
    v = b->barcodeValues(nullptr, 0);
    EXPECT_EQ(v.maxiServiceClass.view(), u"001") << "without a record source the own texts";
    EXPECT_EQ(v.maxiPostalCode.view(), u"123456789");
    // No source and an empty source differ: a null pointer keeps the own texts, while a database
    // without records makes the linked texts null.
    Database emptyDatabase;
    v = b->barcodeValues(&emptyDatabase, 0);
    EXPECT_TRUE(v.maxiPostalCode.isNull()) << "a source without records gives none";

    // The three links are still set, so the mode alone changes the answer.
    p.mode2D = 4;
    EXPECT_FALSE(b->hasFieldLink()) << "links count only in modes 2 and 3";
    // The count goes by the placeholder characters in the data, U+00A0 and U+00B6 here, and
    // depends neither on the mode nor on fieldLinks, which is empty.
    p.data.assign(u"\u00A0x\u00B6");
    EXPECT_EQ(b->getFieldLinkCount(), 2u);
    // p refers to the property that goes away here and must not be used after this line. Both
    // questions must still be answered without a property.
    made->property.reset();
    EXPECT_FALSE(b->hasFieldLink());
    EXPECT_EQ(b->getFieldLinkCount(), 0u);
}

// The creator double: keeps what it was given and answers with a fixed result.
struct CreatorCall {
    int calls = 0;
    std::u16string text;
    std::int32_t type = 0, width = 0, height = 0;
};
// Global because the creator is installed as a plain function and has no object of its own to
// record into. A test that counts calls has to clear it first.
CreatorCall lastCall;

std::uint32_t recordingCreator(const BarcodeBuildValues& values, std::unique_ptr<platform::BarcodePicture>*,
                               std::int32_t width, std::int32_t height, std::int32_t* barcodeWidth,
                               std::int32_t* barcodeHeight) {
    ++lastCall.calls;
    // Copied into a string of its own, because the build values belong to the caller and may be
    // gone when the test looks at the text.
    lastCall.text = values.text.str();
    lastCall.type = values.barcodeType;
    lastCall.width = width;
    lastCall.height = height;
    *barcodeWidth = 1000;
    *barcodeHeight = 2000;
    // Neither 0 nor 0x1000, so a caller that replaced the creator's result with one of its own
    // would be noticed.
    return 0xBC0005;
}

TEST_F(LabelObjectKindsTest, BuildingHandsTheValuesToTheCreatorAndReturnsItsResult) {
    BarcodeLabelObject* b = barcode();
    b->kindProperty()->data.assign(u"CODE");
    std::int32_t bw = 0, bh = 0;
    // This check has to come before setBarcodeCreator and relies on no creator being left over
    // from another test.
    EXPECT_EQ(b->buildBarcode(nullptr, 0, nullptr, 100, 50, &bw, &bh), 0x1000u) << "no creator installed";
    lastCall = {};
    kbxmodel::setBarcodeCreator(&recordingCreator);
    EXPECT_EQ(b->buildBarcode(nullptr, 0, nullptr, 100, 50, &bw, &bh), 0xBC0005u);
    EXPECT_EQ(lastCall.calls, 1);
    EXPECT_EQ(lastCall.text, u"CODE");
    // Nothing sets barcodeKind here, so 8 is the type of a newly made barcode object, the one that
    // kind 2 maps to.
    EXPECT_EQ(lastCall.type, 8);
    EXPECT_EQ(lastCall.width, 100);
    EXPECT_EQ(lastCall.height, 50);
    EXPECT_EQ(bw, 1000);
    // text() replaces made, so b is no longer usable from here on.
    TextLabelObject* t = text();
    t->kindProperty()->postalBarcodeType = 9;
    // The postal barcode of a text object goes through the same creator: type 9 arrives as 90, and
    // the value is passed in directly without a record.
    EXPECT_EQ(t->buildPostalBarcode(u"1234", nullptr, 10, 20, &bw, &bh), 0xBC0005u);
    EXPECT_EQ(lastCall.type, 90);
    EXPECT_EQ(lastCall.text, u"1234");
}

TEST_F(LabelObjectKindsTest, BarcodeValuesTakeTheLookAndTwoDimensionalSettings) {
    BarcodeLabelObject* object = barcode();
    BarcodeProperty& p = *object->kindProperty();
    p.barcodeKind = 10;
    p.mode2D = 2;
    p.security2D = 5;
    p.barRatio = 0;
    p.showText = 0;
    p.fullName.assign(u"Noto Sans");
    p.pointSize = 9;
    p.horizontalAlign = kbx::kAlignRight;
    p.maxiServiceClass.assign(u"001");
    p.maxiCountryCode.assign(u"840");
    p.maxiPostalCode.assign(u"12345");
    const BarcodeBuildValues r = object->barcodeValues(nullptr, 0);
    EXPECT_EQ(57, r.barcodeType);
    EXPECT_TRUE(r.ratio.isNull()) << "barRatio 0 sends no ratio";
    EXPECT_EQ(0, r.printText);
    EXPECT_EQ(u"Noto Sans", r.fontName.view());
    EXPECT_EQ(9, r.fontHeight);
    EXPECT_EQ(2, r.textAlignment) << "right";
    EXPECT_TRUE(r.has2DSettings);
    EXPECT_EQ(2, r.mode2D);
    EXPECT_EQ(5, r.security2D);
    EXPECT_EQ(u"12345", r.maxiPostalCode.view());
    // Code 39 carries none of the 2D settings.
    BarcodeProperty linear;
    linear.mode2D = 3;
    linear.maxiPostalCode.assign(u"9");
    // p refers to the object's own property, so this assignment overwrites all its settings at
    // once. The barcode kind falls back to the default, and mode2D and the postal code stay filled
    // to show that they are not handed on.
    p = linear;
    const BarcodeBuildValues l = object->barcodeValues(nullptr, 0);
    EXPECT_EQ(8, l.barcodeType);
    EXPECT_FALSE(l.has2DSettings);
    EXPECT_EQ(0, l.mode2D);
    EXPECT_TRUE(l.maxiPostalCode.isNull());
    EXPECT_EQ(u"1:2.2:1:2.2", l.ratio.view()) << "default barRatio 2";
}

// The model's own creator draws the object's barcode through the barcode layer.
TEST_F(LabelObjectKindsTest, TheModelsOwnCreatorDrawsTheBarcode) {
    kbxmodel::setBarcodeCreator(&kbxmodel::createBarcodeWithDidovav);
    BarcodeLabelObject* b = barcode();
    b->kindProperty()->data.assign(u"KBX-0042");
    std::unique_ptr<platform::BarcodePicture> picture;
    std::int32_t bw = 0, bh = 0;
    EXPECT_EQ(b->buildBarcode(nullptr, 0, &picture, 300, 100, &bw, &bh), 0u);
    ASSERT_TRUE(picture);
    EXPECT_GT(bw, 0);
    EXPECT_GT(bh, 0);
    b->kindProperty()->barcodeKind = 5; // a numeric symbology: the letters are refused, no picture
    // Emptied first so that the last check speaks about the refused call and not about the picture
    // drawn before.
    picture.reset();
    EXPECT_NE(b->buildBarcode(nullptr, 0, &picture, 300, 100, &bw, &bh), 0u);
    EXPECT_FALSE(picture);
}

// The creator keeps the last symbols it made: one is handed out again only for the same values and size.
TEST(ModelsOwnCreator, KeptSymbolsServeOnlyTheirOwnValues) {
    // A copy of all that one call produced. The comparison is exact, doubles included, which suits
    // results that must be identical and not just close.
    struct Made {
        std::vector<std::tuple<double, double, double, double>> bars;
        std::int32_t width = 0, height = 0;
        std::uint32_t result = 0;
        bool operator==(const Made&) const = default;
    };
    auto make = [](std::int32_t type, const char16_t* text, std::int32_t w, std::int32_t h,
                   const char16_t* ratio = nullptr) {
        BarcodeBuildValues v;
        v.text.assign(text);
        v.barcodeType = type;
        v.fontName.assign(u"DejaVu Sans");
        v.ratio.assign(ratio);
        v.has2DSettings = type == BC_TYPE_QRCODE;
        v.dpi = 96;
        Made made;
        std::unique_ptr<platform::BarcodePicture> picture;
        // On refusal no picture is expected, so bars stays empty and the result code carries the
        // news.
        made.result = kbxmodel::createBarcodeWithDidovav(v, &picture, w, h, &made.width, &made.height);
        if (picture)
            for (const platform::BarcodeBar& bar : picture->bars)
                made.bars.emplace_back(bar.x, bar.y, bar.width, bar.height);
        return made;
    };
    struct Case {
        std::int32_t type;
        const char16_t *first, *second; // the same length
    };
    const Case cases[] = {{BC_TYPE_QRCODE, u"https://example.org/100001", u"https://example.org/100002"},
                          {BC_TYPE_CODE128, u"VQ-100001", u"VQ-100002"}};
    for (const Case& c : cases) {
        const Made first = make(c.type, c.first, 300, 300);
        const Made second = make(c.type, c.second, 300, 300);
        ASSERT_EQ(first.result, 0u);
        ASSERT_FALSE(first.bars.empty());
        EXPECT_FALSE(first == second) << "type " << c.type << ": other data of the same length";
        // Asked after the second text was made, so the first symbol has to be found again, or made
        // again, without being mixed up with the newer one.
        EXPECT_TRUE(make(c.type, c.first, 300, 300) == first) << "type " << c.type << ": the same data again";
        EXPECT_FALSE(make(c.type, c.first, 400, 200) == first)
            << "type " << c.type << ": another size is made anew";
    }
    // Symbols the library refuses are not kept: each attempt is refused again.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_NE(make(BC_TYPE_EAN13, u"letters", 300, 100).result, 0u) << "attempt " << attempt;
}

// A kept symbol asked for in another rectangle is laid out again from its modules, not encoded again, and
// comes out as a symbol made anew for that rectangle: every 2D kind, and a linear one for its text.
TEST(ModelsOwnCreator, AKeptSymbolInAnotherRectangleIsLaidOutAgainAsMadeAnew) {
    // Static so that the lambda below, which captures nothing, can count in it.
    static int creates = 0;
    // Its address is handed to setLibraryCalls and used by later library calls, so it must outlive
    // them. Only create is replaced; it counts and then calls the real BCCreate, so the symbols
    // are genuine.
    static const BarcodeLibraryCalls counting = [] {
        BarcodeLibraryCalls c;
        c.create = [](HBARCODE h) {
            ++creates;
            return BCCreate(h);
        };
        return c;
    }();
    struct Case {
        const char* source;
        std::int32_t type;
        std::int16_t mode2D;
        const char16_t* text;
    };
    // These texts appear in no other test here. A symbol already kept for one of them would bring
    // the count of encodings to 0 and not 1.
    const Case cases[] = {
        {"QR Code", BC_TYPE_QRCODE, 0, u"https://example.org/track/200001"},
        {"Data Matrix, square", BC_TYPE_DATAMATRIX, 0, u"https://example.org/track/200002"},
        {"Data Matrix, rectangular", BC_TYPE_DATAMATRIX, 1, u"https://example.org/track/200003"},
        {"PDF417", BC_TYPE_PDF417, 0, u"https://example.org/track/200004"},
        {"MaxiCode (hexagons and rings)", BC_TYPE_MAXICODE, 0, u"https://example.org/track/200005"},
        {"Code 128 with its text", BC_TYPE_CODE128, 0, u"VQ-200006"},
    };
    struct Size {
        std::int32_t width, height;
    };
    const Size sizes[] = {{300, 100}, {251, 97}, {90, 90}};
    // Flattens a picture into comparable numbers. A hexagon has no fourth measure, so -1 stands
    // in. Texts are compared by position and size, not by their characters.
    const auto shapes = [](const platform::BarcodePicture& p) {
        std::vector<std::tuple<double, double, double, double>> all;
        for (const platform::BarcodeBar& b : p.bars)
            all.emplace_back(b.x, b.y, b.width, b.height);
        for (const platform::BarcodeHexagon& x : p.hexagons)
            all.emplace_back(x.x, x.y, x.diameter, -1);
        for (const platform::BarcodeRing& r : p.rings)
            all.emplace_back(r.x, r.y, r.diameter, r.lineWidth);
        for (const platform::BarcodeText& t : p.texts)
            all.emplace_back(t.x, t.y, t.width, t.height);
        return std::tuple(p.width, p.height, p.symbolWidth, p.symbolHeight, p.moduleWidth, all);
    };
    for (const Case& c : cases) {
        BarcodeBuildValues v;
        v.text.assign(c.text);
        v.barcodeType = c.type;
        v.fontName.assign(u"DejaVu Sans");
        v.has2DSettings = BarcodeDidovav::takes2DSettings(c.type);
        v.mode2D = c.mode2D;
        v.dpi = 300;
        BarcodeDidovav::setLibraryCalls(&counting);
        creates = 0;
        std::vector<std::unique_ptr<platform::BarcodePicture>> kept;
        std::vector<std::int32_t> made;
        for (const Size& size : sizes) {
            std::unique_ptr<platform::BarcodePicture> picture;
            std::int32_t w = 0, h = 0;
            ASSERT_EQ(0u, kbxmodel::createBarcodeWithDidovav(v, &picture, size.width, size.height, &w, &h))
                << c.source;
            ASSERT_TRUE(picture) << c.source;
            kept.push_back(std::move(picture));
            // Width and height go in as pairs, so rectangle i is found at 2 * i and 2 * i + 1
            // below.
            made.insert(made.end(), {w, h});
        }
        // Three rectangles were asked for, so a count of 3 would mean that the symbol was encoded
        // anew for each.
        EXPECT_EQ(1, creates) << c.source << ": one encoding for every rectangle";
        BarcodeDidovav::setLibraryCalls(nullptr);
        // Draws without the creator and its kept symbols, as the reference to compare with. Its
        // fields must match those set in v above, or the comparison would be between two different
        // barcodes.
        BarcodeDidovav anew;
        anew.text.assign(c.text);
        anew.barcodeType = c.type;
        anew.fontName.assign(u"DejaVu Sans");
        anew.mode2D = c.mode2D;
        anew.dpi = 300;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            std::unique_ptr<platform::BarcodePicture> picture;
            std::int32_t w = 0, h = 0;
            ASSERT_EQ(0, anew.createBarcodeData(&picture, sizes[i].width, sizes[i].height, &w, &h))
                << c.source;
            EXPECT_EQ(shapes(*picture), shapes(*kept[i])) << c.source << ", rectangle " << i;
            EXPECT_EQ(w, made[2 * i]) << c.source << ", rectangle " << i;
            EXPECT_EQ(h, made[2 * i + 1]) << c.source << ", rectangle " << i;
        }
    }
}

} // namespace
