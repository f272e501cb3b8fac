// Styled strings: stored form, runs, text and attribute edits, all-or-nothing loading; the reference-counted
// base and the owned string copy that they build on.

#include "Models/Common/KbxString.h"
#include "Models/Common/CRefObject.h"
#include "Models/Common/ReplaceWideString.h"
#include "SerializerTestSupport.h"

#include <gtest/gtest.h>

using kbxtest::firstDifference;
using serialtest::Bytes;
using serialtest::hex;

namespace {

// A default record as stored: 47 bytes.
const Bytes kDefaultRecord = hex(R"(
    00 00 00 00 ; fieldLinkMark 0
    00 00 00 00 ; faceName null
    00 00 00 00 ; fullName null
    00 00 00 00 ; fontStyle 0
    0C 00       ; pointSize 12
    00 00 00 00 ; effect
    00 00 00 00 ; underline
    00 00 00 00 ; strikeout
    65 00 00 00 ; horizontalAlign 101
    C9 00 00 00 ; verticalAlign 201
    00          ; inverse
    01 00 00 00 ; charSet 1
    00 00 00 00 ; fontWidth
)");

KBXStringAttribute namedRecord(const char16_t* face, std::uint16_t size = 12) {
    KBXStringAttribute r;
    r.faceName.assign(face);
    r.fullName.assign(face);
    r.pointSize = size;
    return r;
}

KBXString styled(const char16_t* text, std::initializer_list<KBXStringAttribute> records) {
    KBXString s;
    s.initialize(text);
    std::int32_t i = 0;
    for (const auto& r : records)
        s.setAttribute(i++, 1, r);
    return s;
}

// A string that uses every field of a record, as a load target and as damaged-data source.
KBXString richString() {
    KBXStringAttribute a = namedRecord(u"Arial", 9);
    a.fieldLinkMark = 1;
    a.fontStyle = 3;
    a.effect = 2;
    a.underline = 1;
    a.strikeout = 2;
    a.horizontalAlign = 103;
    a.verticalAlign = 203;
    a.inverse = 1;
    a.charSet = 128;
    KBXString s = styled(u"xyz", {a, namedRecord(u"Mincho"), a});
    return s;
}

} // namespace

TEST(KBXString, StoredForms) {
    struct Row {
        const char* source;
        KBXString value;
        Bytes stored;
    };
    const Row rows[] = {
        {"edge case: null text", KBXString(), hex("00 00 00 00 | 00 00 00 00")},
        {"edge case: ab with two default records", styled(u"ab", {}),
         serialtest::concat({hex("04 00 00 00 61 00 62 00 | 02 00 00 00"), kDefaultRecord, kDefaultRecord})},
        {"hand decode: one character in a named face", styled(u"Q", {namedRecord(u"A", 8)}),
         hex(R"(02 00 00 00 51 00 | 01 00 00 00
                00 00 00 00 | 02 00 00 00 41 00 | 02 00 00 00 41 00 | 00 00 00 00 | 08 00
                00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 65 00 00 00 | C9 00 00 00 | 00 | 01 00 00 00 | 00 00 00 00)")},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        std::uint32_t measured = 0;
        ASSERT_EQ(row.value.serializeToBuffer(nullptr, &measured), 0u);
        EXPECT_EQ(measured, row.stored.size());

        Bytes written(measured);
        ASSERT_EQ(row.value.serializeToBuffer(written.data(), &measured), 0u);
        EXPECT_EQ(firstDifference(row.stored, written), "");

        KBXString loaded;
        auto reader = Serializer::memoryReader(written.data(), measured);
        ASSERT_EQ(loaded.loadSerializeData(reader), 0u);
        EXPECT_EQ(reader.remaining(), 0u);
        EXPECT_TRUE(loaded == row.value);
        EXPECT_EQ(firstDifference(row.stored, serialtest::writeRecord(loaded).bytes), "");
    }
}

TEST(KBXString, RunsJoinRecordsWithPresentEqualNames) {
    struct Row {
        const char* source;
        KBXString value;
        std::vector<std::int32_t> runLengths; // at every index
    };
    KBXStringAttribute narrow = namedRecord(u"Arial");
    KBXStringAttribute wide = narrow;
    wide.fontWidth = 40;
    const Row rows[] = {
        {"edge case: three equal named records", styled(u"abc", {narrow, narrow, narrow}), {3, 2, 1}},
        {"edge case: null face names never join", styled(u"abc", {}), {1, 1, 1}},
        {"edge case: fontWidth takes no part", styled(u"ab", {narrow, wide}), {2, 1}},
        {"hand decode: size change splits",
         styled(u"abc", {narrow, narrow, namedRecord(u"Arial", 20)}),
         {2, 1, 1}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        for (std::size_t k = 0; k < row.runLengths.size(); ++k) {
            std::int32_t run = 0;
            row.value.getAttribute(static_cast<std::int32_t>(k), &run);
            EXPECT_EQ(run, row.runLengths[k]) << "index " << k;
        }
    }
    // Outside the records: the default record and a run of one, so that a walk still ends.
    std::int32_t run = 0;
    EXPECT_TRUE(styled(u"a", {}).getAttribute(5, &run) == KBXStringAttribute());
    EXPECT_EQ(run, 1);
}

TEST(KBXString, SetAttributeKeepsCountAndFontWidth) {
    KBXStringAttribute measured;
    measured.fontWidth = 5;
    KBXString widths;
    widths.initialize(u"abcde", &measured);
    KBXStringAttribute bold = namedRecord(u"Arial");
    bold.fontStyle = 2;
    bold.fontWidth = 77;
    // Edge case: start 1, count 2 on five characters changes records 1 and 2 only.
    widths.setAttribute(1, 2, bold);
    ASSERT_EQ(widths.attributes().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& r = widths.attributes()[i];
        const bool changed = i == 1 || i == 2;
        EXPECT_EQ(r.fontStyle, changed ? 2 : 0) << "record " << i;
        EXPECT_EQ(r.faceName.isNull(), !changed) << "record " << i;
        EXPECT_EQ(r.fontWidth, 5) << "record " << i;
    }
    // Indices outside the list are ignored, negative starts included.
    widths.setAttribute(-3, 4, bold);
    widths.setAttribute(4, 100, bold);
    EXPECT_EQ(widths.attributes().size(), 5u);
    EXPECT_EQ(widths.attributes()[0].fontStyle, 2);
    EXPECT_EQ(widths.attributes()[3].fontStyle, 0);
    EXPECT_EQ(widths.attributes()[4].fontStyle, 2);
}

TEST(KBXString, SetTextKeepsTheRecordsOfTheLastCharacters) {
    const KBXStringAttribute a = namedRecord(u"A"), b = namedRecord(u"B"), c = namedRecord(u"C");
    // Edge case: abc (A, B, C) to abcde gives A, A, A, B, C.
    KBXString s = styled(u"abc", {a, b, c});
    s.setText(u"abcde");
    ASSERT_EQ(s.attributes().size(), 5u);
    const char16_t* expected[] = {u"A", u"A", u"A", u"B", u"C"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(s.attributes()[i].faceName.view(), expected[i]) << "record " << i;
    EXPECT_EQ(std::u16string(s.getText()), u"abcde");
    // Edge case: back to ab keeps the last two records.
    s.setText(u"ab");
    ASSERT_EQ(s.attributes().size(), 2u);
    EXPECT_EQ(s.attributes()[0].faceName.view(), u"B");
    EXPECT_EQ(s.attributes()[1].faceName.view(), u"C");
    s.setText(nullptr);
    EXPECT_TRUE(s.attributes().empty());
    // An empty string has no first record to copy: it takes default records.
    s.setText(u"xy");
    ASSERT_EQ(s.attributes().size(), 2u);
    EXPECT_TRUE(s.attributes()[0] == KBXStringAttribute());
}

TEST(KBXString, InitializeKeepsExistingRecords) {
    // Edge case: four characters on a string with two records keeps them and appends two copies.
    KBXString s = styled(u"ab", {namedRecord(u"A"), namedRecord(u"B")});
    const KBXStringAttribute given = namedRecord(u"G");
    s.initialize(u"abcd", &given);
    ASSERT_EQ(s.attributes().size(), 4u);
    const char16_t* expected[] = {u"A", u"B", u"G", u"G"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.attributes()[i].faceName.view(), expected[i]) << "record " << i;
    s.initialize(u"a");
    EXPECT_EQ(s.attributes().size(), 1u);
    EXPECT_EQ(s.attributes()[0].faceName.view(), u"A");
    // The string's own record as the fill, and its own text as the new text.
    s.initialize(u"abcdefghij", &s.attributes()[0]);
    ASSERT_EQ(s.attributes().size(), 10u);
    EXPECT_EQ(s.attributes()[9].faceName.view(), u"A");
    s.setText(s.getText() + 4);
    EXPECT_EQ(std::u16string(s.getText()), u"efghij");
    EXPECT_EQ(s.attributes().size(), 6u);
}

// Damaged data leaves the string as it was: every cut of a valid stream, and counts the data cannot hold.
TEST(KBXString, DamagedDataLeavesTheStringUnchanged) {
    const Bytes valid = serialtest::writeRecord(richString()).bytes;
    const KBXString before = styled(u"keep", {});
    for (std::size_t cut = 0; cut < valid.size(); ++cut) {
        KBXString s = before;
        auto reader = Serializer::memoryReader(valid.data(), static_cast<std::uint32_t>(cut));
        EXPECT_EQ(s.loadSerializeData(reader), kbx::kResultNoMemory) << "cut at " << cut;
        EXPECT_TRUE(s == before) << "cut at " << cut;
    }

    struct Row {
        const char* source;
        Bytes stored;
        std::uint32_t result;
    };
    const Row rows[] = {
        {"record count 0xFFFFFFFF", hex("02 00 00 00 61 00 | FF FF FF FF"), kbx::kResultNoMemory},
        // 0x677D46CF x 47 is 1 in 32 bits: a wrapped check would let it pass.
        {"record count whose size wraps in 32 bits",
         serialtest::concat({hex("00 00 00 00 | CF 46 7D 67"), kDefaultRecord}), kbx::kResultNoMemory},
        {"text of two characters with one record",
         serialtest::concat({hex("04 00 00 00 61 00 62 00 | 01 00 00 00"), kDefaultRecord}),
         kbx::kResultBadFile},
        {"face name count beyond the data",
         hex("02 00 00 00 61 00 | 01 00 00 00 | 00 00 00 00 | FF FF FF 7F"), kbx::kResultNoMemory},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.source << ")");
        KBXString s = before;
        auto reader =
            Serializer::memoryReader(row.stored.data(), static_cast<std::uint32_t>(row.stored.size()));
        EXPECT_EQ(s.loadSerializeData(reader), row.result);
        EXPECT_TRUE(s == before);
    }
}

TEST(KBXStringAttribute, DamagedRecordKeepsEveryField) {
    const KBXStringAttribute before = richString().attributes()[0];
    const Bytes valid = serialtest::writeRecord(namedRecord(u"Other", 30)).bytes;
    ASSERT_EQ(valid.size(), 47u + 10 + 10);
    for (std::size_t cut = 0; cut < valid.size(); ++cut) {
        KBXStringAttribute r = before;
        auto reader = Serializer::memoryReader(valid.data(), static_cast<std::uint32_t>(cut));
        EXPECT_NE(r.loadSerializeData(reader), 0u) << "cut at " << cut;
        EXPECT_TRUE(r == before) << "cut at " << cut;
    }
}

TEST(ReplaceWideString, CopiesFreesAndIgnoresTheSameString) {
    char16_t* target = nullptr;
    const char16_t* source = u"abc";
    ReplaceWideString(&target, &source);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(static_cast<const char16_t*>(target), source);
    EXPECT_EQ(std::u16string(target), u"abc");
    // Edge case: the same pointer in both slots leaves the string unchanged.
    const char16_t* same = target;
    ReplaceWideString(&target, &same);
    EXPECT_EQ(target, same);
    EXPECT_EQ(std::u16string(target), u"abc");
    // Edge case: a null source frees the target and leaves null.
    const char16_t* none = nullptr;
    ReplaceWideString(&target, &none);
    EXPECT_EQ(target, nullptr);

    OwnedWideString owned(u"x");
    OwnedWideString copy = owned;
    EXPECT_NE(copy.get(), owned.get());
    EXPECT_TRUE(copy == owned);
    owned.assign(owned.get());
    EXPECT_EQ(owned.view(), u"x");
    // Null and empty store alike, so they compare alike; only present names join runs.
    EXPECT_TRUE(OwnedWideString() == OwnedWideString(u""));
    EXPECT_FALSE(OwnedWideString().samePresentText(OwnedWideString()));
    EXPECT_TRUE(OwnedWideString(u"").samePresentText(OwnedWideString(u"")));
}

namespace {

struct Counted : CRefObject {
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }
    int* destroyed_;
};

} // namespace

// At -O3 GCC 12 follows the path on which the release of `second` deletes the object, which the counts
// rule out, and reports the next use of `moved` as a use after free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
TEST(CRefObject, LastReleaseDestroys) {
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    EXPECT_EQ(object->refCount(), 1u);
    // Edge case: a count of 2 released once stays alive with 1; the next release destroys it.
    object->addRef();
    object->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->refCount(), 1u);
    object->release();
    EXPECT_EQ(destroyed, 1);

    {
        RefPtr<Counted> first = makeRef<Counted>(&destroyed);
        EXPECT_EQ(first->refCount(), 1u);
        RefPtr<CRefObject> second = first;
        EXPECT_EQ(first->refCount(), 2u);
        RefPtr<Counted> moved = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(moved->refCount(), 2u);
        second.reset();
        EXPECT_EQ(moved->refCount(), 1u);
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2);
}
#pragma GCC diagnostic pop
