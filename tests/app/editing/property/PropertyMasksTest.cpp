// The common-field masks of selections and the masked copies: a dialog over a mixed selection replaces only
// the confirmed fields of each object and keeps the fields in which the objects differ.

#include "PropertyUiTestSupport.h"

#include "app/editing/property/ObjectControllerTable.h"
#include "app/editing/property/PropertyMasks.h"

using namespace fieldmask;
using namespace proptest;

namespace {

TEST(PropertyMasksTest, TableFindsEveryKindWithAControllerAndNoOther) {
    const std::int32_t kinds[] = {1, 6, 2, 3, 4, 5, 7, 11};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        const ObjectControllerEntry* entry = FindObjectController(kinds[i]);
        ASSERT_NE(entry, nullptr) << "row " << i;
        EXPECT_EQ(entry, &ObjectControllerTable[i]) << "row " << i;
        EXPECT_NE(entry->editProperty, nullptr) << "row " << i;
    }
    EXPECT_EQ(FindObjectController(10), nullptr); // the label root
    EXPECT_EQ(FindObjectController(0), nullptr);
    EXPECT_NE(FindObjectController(1)->getCommonMask, nullptr);
    EXPECT_EQ(FindObjectController(2)->getCommonMask, nullptr);
}

TEST(PropertyMasksTest, EmptySelectionHasNoCommonField) {
    EXPECT_EQ(GetTextObjectsCommonMask({}), (CommonFieldMask{0, 0}));
    EXPECT_EQ(GetBarcodeObjectsCommonMask({}), (CommonFieldMask{0, 0}));
}

TEST(PropertyMasksTest, SingleTextKeepsItsGroupsAndTwoTextsLoseThem) {
    auto a = textObject(0, 0, 50, 20);
    auto b = textObject(0, 0, 50, 20);
    const CommonFieldMask one = GetTextObjectsCommonMask({a.get()});
    EXPECT_EQ(one.high & (kTextSerialGroup | kTextPostalGroup), kTextSerialGroup | kTextPostalGroup);
    EXPECT_TRUE(one.high & CommonFieldMask::kRotation);
    const CommonFieldMask two = GetTextObjectsCommonMask({a.get(), b.get()});
    EXPECT_EQ(two.high & (kTextSerialGroup | kTextPostalGroup), 0u);
    EXPECT_EQ(two.low & kFontFields, kFontFields);
}

TEST(PropertyMasksTest, FieldsThatDifferAreNotCommon) {
    auto a = textObject(0, 0, 50, 20, 0);
    auto b = textObject(0, 0, 50, 20, 90);
    auto c = textObject(0, 0, 50, 20, 90);
    textOf(b.get()).pointSize = 20;
    textOf(c.get()).faceName.assign(u"Other");
    const CommonFieldMask m = GetTextObjectsCommonMask({a.get(), b.get(), c.get()});
    EXPECT_FALSE(m.low & kSize);
    EXPECT_FALSE(m.low & kFace);
    EXPECT_TRUE(m.low & kStyle);
    // Rotations 0, 90, 90 do not all agree.
    EXPECT_FALSE(m.high & CommonFieldMask::kRotation);
}

TEST(PropertyMasksTest, ATextWhoseRunsDifferHasThatFontFieldUndetermined) {
    auto a = textObject(0, 0, 50, 20);
    a->text.initialize(u"ab");
    KBXStringAttribute big = a->text.attributes()[1];
    big.pointSize = 30;
    a->text.setAttribute(1, 1, big);
    const CommonFieldMask m = GetTextObjectsCommonMask({a.get()});
    EXPECT_FALSE(m.low & kSize);
    EXPECT_TRUE(m.high & kTextSerialGroup);
}

TEST(PropertyMasksTest, DrawingHintsTellLinesAndKeepAspect) {
    const std::int32_t line = 1, rectangle = 2;
    auto l = RefPtr<CWinIllustLabelObject>::adopt(new CWinIllustLabelObject(&line));
    auto r1 = RefPtr<CWinIllustLabelObject>::adopt(new CWinIllustLabelObject(&rectangle));
    auto r2 = RefPtr<CWinIllustLabelObject>::adopt(new CWinIllustLabelObject(&rectangle));
    for (auto* o : {l.get(), r1.get(), r2.get()})
        o->property = std::make_unique<IllustProperty>();
    dynamic_cast<IllustProperty*>(r2->property.get())->keepAspect = 1;
    struct Case {
        std::vector<LabelObject*> selection;
        std::uint32_t hints;
    };
    const Case cases[] = {
        {{l.get()}, kAllLines},
        {{l.get(), r1.get()}, kAspectOff},
        {{r2.get()}, kAspectOn},
        {{r1.get(), r2.get()}, kAspectOff | kAspectOn},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GetDrawingObjectsCommonMask(cases[i].selection).low & (kAllLines | kAspectOff | kAspectOn),
                  cases[i].hints)
            << "row " << i;
}

TEST(PropertyMasksTest, PictureSingleSelectionBitAndGroupPositionBit) {
    PictureProperty p, q;
    EXPECT_TRUE(ComparePictureProperty(p, nullptr).low & kSinglePicture);
    EXPECT_FALSE(ComparePictureProperty(p, &q).low & kSinglePicture);
    CommonProperty g1, g2;
    g1.y = 10;
    g2.y = 10;
    g2.x = 99;
    EXPECT_TRUE(CompareGroupProperty(g1, &g2).high & kGroupPosition);
    g2.y = 11;
    EXPECT_FALSE(CompareGroupProperty(g1, &g2).high & kGroupPosition);
}

// Masked copy of a working record (size 30, face "Work", serial on) into objects of a mixed selection.
struct CopyCase {
    const char* name;
    CommonFieldMask mask;
    std::uint16_t ownSize;
    std::uint16_t expectedSize;
    const char16_t* expectedFace;
    std::uint8_t expectedSerial;
};

const CopyCase kTextCopyCases[] = {
    {"size untouched keeps each object's own", {kFace, 0}, 9, 9, u"Work", 0},
    {"size chosen replaces it", {kSize, 0}, 9, 30, u"Own", 0},
    {"serial field bits alone copy nothing", {kSerialOn, 0}, 9, 9, u"Own", 0},
    {"serial group copies the group", {0, kTextSerialGroup}, 9, 9, u"Own", 1},
    {"everything", CommonFieldMask::all(), 9, 30, u"Work", 1},
};

TEST(PropertyMasksTest, TextMaskedCopyWritesOnlyConfirmedFields) {
    TextProperty working;
    working.pointSize = 30;
    working.faceName.assign(u"Work");
    working.serialEnabled = 1;
    working.serialReplace.assign(u"###");
    for (std::size_t i = 0; i < std::size(kTextCopyCases); ++i) {
        const CopyCase& c = kTextCopyCases[i];
        TextProperty own;
        own.pointSize = c.ownSize;
        own.faceName.assign(u"Own");
        own.x = 5;
        own.rotation = 90;
        auto fresh = CloneTextPropertyMasked(own, working, c.mask);
        ASSERT_TRUE(fresh) << "row " << i;
        EXPECT_EQ(fresh->pointSize, c.expectedSize) << "row " << i << ": " << c.name;
        EXPECT_EQ(fresh->faceName.view(), std::u16string_view(c.expectedFace))
            << "row " << i << ": " << c.name;
        EXPECT_EQ(fresh->serialEnabled, c.expectedSerial) << "row " << i << ": " << c.name;
        // The common part is the object's own: turns and moves are separate steps.
        EXPECT_EQ(fresh->x, 5) << "row " << i;
        EXPECT_EQ(fresh->rotation, 90) << "row " << i;
    }
}

TEST(PropertyMasksTest, BarcodeGroupAndFontFieldsCopyApart) {
    BarcodeProperty working;
    working.barcodeKind = 13;
    working.data.assign(u"QR");
    working.pointSize = 20;
    BarcodeProperty own;
    own.barcodeKind = 4;
    own.data.assign(u"own");
    CopyBarcodePropertyMasked(own, working, {kSize | kData | kSymbology, 0});
    EXPECT_EQ(own.pointSize, 20);
    EXPECT_EQ(own.barcodeKind, 4); // the display bits copy nothing
    EXPECT_EQ(own.data.view(), u"own");
    CopyBarcodePropertyMasked(own, working, {0, kBarcodeGroup});
    EXPECT_EQ(own.barcodeKind, 13);
    EXPECT_EQ(own.data.view(), u"QR");
}

TEST(PropertyMasksTest, MaskedCopiesAreSafeOntoThemselves) {
    TextProperty t;
    t.faceName.assign(u"Face");
    CopyTextPropertyMasked(t, t, CommonFieldMask::all());
    EXPECT_EQ(t.faceName.view(), u"Face");
    AddressProperty a;
    a.faceName.assign(u"Face");
    a.returnAddress.text.initialize(u"x");
    CopyAddressPropertyMasked(a, a, CommonFieldMask::all());
    EXPECT_EQ(a.returnAddress.text.length(), 1u);
}

TEST(PropertyMasksTest, AddressFontToTextRestylesEveryRun) {
    AddressProperty working;
    working.pointSize = 22;
    working.faceName.assign(u"Work");
    working.returnAddress.text.initialize(u"abc");
    AddressProperty own;
    CopyAddressPropertyMasked(own, working, {kSize, kReturnAddress | kFontToText});
    ASSERT_EQ(own.returnAddress.text.attributes().size(), 3u);
    for (const KBXStringAttribute& a : own.returnAddress.text.attributes()) {
        EXPECT_EQ(a.pointSize, 22);
        EXPECT_NE(a.faceName.view(), u"Work"); // the face bit was not set
    }
    EXPECT_EQ(own.pointSize, 22);
}

TEST(PropertyMasksTest, DrawingKeepAspectNeedsItsBitAndAKnownValue) {
    IllustProperty working;
    working.keepAspect = 1;
    working.lineWidth = 7;
    struct Case {
        std::uint32_t low;
        std::uint8_t aspect;
        std::int32_t width;
    };
    const Case cases[] = {{kKeepAspect, 1, 1}, {kKeepAspect | kKeepAspectUnknown, 0, 1}, {kLineWidth, 0, 7}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        IllustProperty own;
        CopyIllustPropertyMasked(own, working, {cases[i].low, 0});
        EXPECT_EQ(own.keepAspect, cases[i].aspect) << "row " << i;
        EXPECT_EQ(own.lineWidth, cases[i].width) << "row " << i;
    }
}

TEST(PropertyMasksTest, PictureSourceIsNeverCopied) {
    PictureProperty working;
    working.imageSource = 4;
    working.dither = 3;
    PictureProperty own;
    CopyPicturePropertyMasked(own, working, CommonFieldMask::all());
    EXPECT_EQ(own.imageSource, 0);
    EXPECT_EQ(own.dither, 3);
}

} // namespace
