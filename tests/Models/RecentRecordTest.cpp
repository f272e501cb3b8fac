// Recent-list records, navigation records and template lists: stored bytes, read-back and damaged data.

#include "Models/core/Application/KbxNavigationToolbar.h"
#include "Models/core/Application/KbxRecent.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/KbxTemplateList.h"
#include "SerializerTestSupport.h"
#include "SettingsFakeDatabases.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

using serialtest::hex;
using serialtest::writeRecord;
using namespace settingstest;

namespace {

// A template, so the same bytes can be loaded into the different record types. The reader ends
// with this call, so whatever the record keeps has to be its own copy.
template <typename R> std::uint32_t readBack(R& record, const Bytes& bytes) {
    auto reader = Serializer::memoryReader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record.loadSerializeData(reader);
}

// A new record, 65 bytes.
const Bytes kNewRecord = hex(R"(
    00                         ; favourite
    00000000                   ; key: empty
    00000000 00000000          ; data width, height
    01000000                   ; data value 1
    00000000                   ; data: empty counted blob
    00000000 00000000 00000000 00000000   ; texts 1 to 4
    0000000000000000           ; time
    00000000 00000000 00000000 00000000   ; texts 5 to 8
    00000000                   ; number
)");

// The fields hold values other than their defaults, so a field that is skipped on writing or
// reading shows in the comparison.
KBXRecentInfo filledRecord() {
    KBXRecentInfo r;
    r.setFavorite(1);
    r.setKey(u"K");
    // A local array that is gone when the function returns; the record stays usable because
    // setData copies the bytes.
    const std::uint8_t data[] = {0xAA, 0xBB, 0xCC};
    r.setData(data, 3, 16, 8, 3);
    const char16_t* texts[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"};
    // Text numbers start at 1, hence the i - 1 for the array.
    for (int i = 1; i <= 8; ++i)
        r.setText(i, texts[i - 1]);
    // Eight different bytes, so a wrong byte order or a time cut to 32 bits would show. It is
    // stored lowest byte first, from 08 to 01.
    r.setTime(0x0102030405060708ULL);
    r.setNumber(9);
    return r;
}

// String counts are in bytes, so "K" has count 2. The time stands between texts 4 and 5. In total
// 1 + 6 + 8 + 4 + 7 + 24 + 8 + 24 + 4 = 86 bytes.
const Bytes kFilledRecord = hex(R"(
    01                         ; favourite
    02000000 4B00              ; key "K"
    10000000 08000000          ; width 16, height 8
    03000000                   ; value 3
    03000000 AABBCC            ; data: count 3, bytes
    02000000 6100 | 02000000 6200 | 02000000 6300 | 02000000 6400   ; texts 1 to 4
    0807060504030201           ; time, bit for bit
    02000000 6500 | 02000000 6600 | 02000000 6700 | 02000000 6800   ; texts 5 to 8
    09000000                   ; number
)");

TEST(RecentRecord, NewRecordIsSixtyFiveBytesAndReadsBackAsNew) {
    const KBXRecentInfo fresh;
    const auto written = writeRecord(fresh);
    ASSERT_EQ(written.result, 0u);
    // 1 for the favourite, 4 for the key, 8 for the sizes, 4 for the value, 4 for the data count,
    // 16 for four texts, 8 for the time, 16 for four more texts and 4 for the number.
    EXPECT_EQ(written.bytes.size(), 65u);
    EXPECT_EQ(kbxtest::firstDifference(kNewRecord, written.bytes), "");
    RecentLabel loaded;
    // Set before the load to prove that an empty stored text replaces an older one instead of
    // leaving it.
    loaded.setText(3, u"old");
    ASSERT_EQ(readBack(loaded, kNewRecord), 0u);
    EXPECT_EQ(loaded, fresh);
    EXPECT_FALSE(loaded.hasData());
}

// The bytes are written from the base record and read into a RecentType, so both share one stored
// form.
TEST(RecentRecord, FilledRecordStoredFieldByField) {
    const KBXRecentInfo filled = filledRecord();
    const auto written = writeRecord(filled);
    ASSERT_EQ(written.result, 0u);
    EXPECT_EQ(kbxtest::firstDifference(kFilledRecord, written.bytes), "");
    RecentType loaded;
    ASSERT_EQ(readBack(loaded, kFilledRecord), 0u);
    EXPECT_EQ(loaded, filled);
    EXPECT_EQ(loaded.checkData(), 0u);
}

TEST(RecentRecord, DataBlockIsCopiedAndMissingDataIsRefused) {
    KBXRecentInfo fresh;
    const std::uint8_t* data = nullptr;
    // A marker value: it shows that a refused getData leaves the caller's variable alone.
    std::uint32_t size = 77;
    EXPECT_EQ(fresh.getData(&data, &size, nullptr, nullptr, nullptr), 0x1000u);
    EXPECT_EQ(size, 77u) << "outs unchanged";
    // Null data with a size of 1 is refused by setData itself, before there is anything to store.
    EXPECT_EQ(fresh.setData(nullptr, 1, 1, 1, 1), 0x1000u);
    EXPECT_EQ(RecentLabel().checkData(), 0x1000u);
    EXPECT_EQ(RecentFormat().checkData(), 0u) << "templates do not check their data";

    const KBXRecentInfo original = filledRecord();
    const KBXRecentInfo copy(original);
    const std::uint8_t *a = nullptr, *b = nullptr;
    // Outputs that are not wanted may be null.
    ASSERT_EQ(original.getData(&a, nullptr, nullptr, nullptr, nullptr), 0u);
    ASSERT_EQ(copy.getData(&b, &size, nullptr, nullptr, nullptr), 0u);
    EXPECT_NE(a, b) << "a copy owns its own block";
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(copy, original);
}

// With the offsets of the filled record, 4 cuts the key count, 17 the value, 21 the data count, 25
// the data bytes, 30 falls between the count and the text of text 1, 60 cuts the count of text 5,
// and the last leaves out one byte of the number.
TEST(RecentRecord, CutRecordsFail) {
    const std::size_t cuts[] = {0, 1, 4, 17, 21, 25, 30, 60, kFilledRecord.size() - 1};
    for (std::size_t i = 0; i < std::size(cuts); ++i) {
        const Bytes cut(kFilledRecord.begin(), kFilledRecord.begin() + static_cast<std::ptrdiff_t>(cuts[i]));
        KBXRecentInfo record;
        EXPECT_NE(readBack(record, cut), 0u) << "row " << i << ": cut at " << cuts[i];
    }
    Bytes huge = kFilledRecord;
    // The key count fills bytes 1 to 4, lowest first. 02 00 00 00 becomes FF 00 00 7F, which is
    // 0x7F0000FF and far more than the 86 bytes present.
    huge[1] = 0xFF; // key count beyond the data
    huge[4] = 0x7F;
    KBXRecentInfo record;
    EXPECT_NE(readBack(record, huge), 0u) << "a count beyond the data is refused";
}

// Two numbers of 4 bytes with a one-byte flag between them, then the counted name. A new object
// stores 1, 1, 1 and an empty name in 13 bytes.
TEST(NavigationRecord, StoredFormAndCreate) {
    KBXNavigationToolbar fresh;
    EXPECT_EQ(kbxtest::firstDifference(hex("01000000 01 01000000 00000000"), writeRecord(fresh).bytes), "");
    KBXNavigationToolbar named;
    named.value1 = -2;
    named.flag = 0;
    named.value2 = 0x10203;
    named.name.assign(u"Nav");
    const Bytes stored = hex("FEFFFFFF | 00 | 03020100 | 06000000 4E00 6100 7600");
    EXPECT_EQ(kbxtest::firstDifference(stored, writeRecord(named).bytes), "");
    auto reader = Serializer::memoryReader(stored.data(), static_cast<std::uint32_t>(stored.size()));
    // Gives either a complete object or null, so a caller never sees one that was filled halfway.
    auto made = KBXNavigationToolbar::create(reader);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, named);
    // The cuts fall before the first value, after it, after the flag, after the second value and,
    // at 12, one byte short of the name's count.
    for (std::size_t cut : {0u, 4u, 5u, 9u, 12u}) {
        auto short_ = Serializer::memoryReader(stored.data(), static_cast<std::uint32_t>(cut));
        EXPECT_EQ(KBXNavigationToolbar::create(short_), nullptr) << "cut at " << cut;
    }
}

// Names compare by character code, so the capital B (0x42) comes before a (0x61). The path marks
// the second "a", since the names alone could not show whether equal entries kept their order.
TEST(TemplateList, SortByNameKeepsEqualNamesInOrder) {
    std::vector<TemplateInfo> list(4);
    list[0].name = u"b";
    list[1].name = u"a";
    list[2].name = u"B";
    list[3].name = u"a";
    list[3].path = u"second a";
    sortTemplateList(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, u"B");
    EXPECT_EQ(list[1].name, u"a");
    EXPECT_EQ(list[2].path, u"second a");
    EXPECT_EQ(list[3].name, u"b");
}

// Template lists over real label templates (a label named by the text given) and fake field lists.
struct TemplateFixture : ::testing::Test {
    SettingsRoot root;
    ScopedFakeDatabases databases;
    AppSettingManager* manager = nullptr;

    void SetUp() override {
        // One delivered label type, the one the templates are made of.
        const fs::path paperType = root.folders().commonData() / "PaperType";
        fs::create_directories(paperType);
        std::error_code ec;
        // On Linux this link names the running test program; the delivered data folder lies beside
        // it.
        const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path();
        // With an error code the copy does not throw, so the ASSERT below can report the missing
        // file in plain words.
        fs::copy_file(program / "data" / "Kabrix Didovav" / "PaperType" / "40001.kxd",
                      paperType / "40001.kxd", ec);
        ASSERT_FALSE(ec) << "the delivered label types are missing: " << ec.message();
        manager = AppSettingManager::GetInstance();
        ASSERT_NE(manager, nullptr);
    }
    // Both managers are singletons that would outlive the test. TearDown runs before the fixture's
    // members are destroyed, so the settings folder still exists while they shut down.
    void TearDown() override {
        LabelManager::DestroyInstance();
        AppSettingManager::DestroyInstance();
    }
    // In the Template folder the content becomes the name of a real label saved as a template. In
    // other folders, and for "broken", it is written to the file as it stands.
    void put(const char* folder, const char* name, const std::string& content) {
        const fs::path file = root.folders().settings() / folder / name;
        // The view makes this a comparison of text; two plain char pointers would be compared by
        // address.
        if (std::string_view(folder) != "Template" || content == "broken") {
            writeFile(file, Bytes(content.begin(), content.end()));
            return;
        }
        fs::create_directories(file.parent_path());
        LabelManager* labels = LabelManager::GetInstance();
        ASSERT_NE(labels, nullptr);
        labels->createLabel(40001, 1101, 1201, 0, 0);
        Label& label = *labels->getCurrentLabel();
        label.name = OwnedWideString(std::u16string(content.begin(), content.end()));
        label.templateText1.assign(u"template text");
        ASSERT_EQ(labels->saveLabel(kbxfiletest::win(file).c_str(), true, LabelSaveTemplate), 0u) << name;
    }
};

TEST_F(TemplateFixture, TemplatesListedByLabelName) {
    put("Template", "b.kx", "b");
    put("Template", "a.kx", "a");
    put("Template", "c.kx", "B");
    // A template that would open, so it can only be left out because of its file name.
    put("Template", "y.kx.bak", "not a template name");
    put("Template", "d.kx", "broken");
    manager->renewTemplateList();
    std::vector<std::u16string> names;
    for (const auto& entry : manager->templateList)
        names.push_back(entry.name);
    // The order follows the label names and not the file names: "B" comes from c.kx and still
    // stands first. The broken d.kx is not listed.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"B", u"a", u"b"}));
    EXPECT_EQ(manager->templateList[0].kind, 65u);
    EXPECT_EQ(manager->templateList[0].text, u"template text");
    EXPECT_GT(manager->templateList[0].modificationTime, 0);

    std::u16string path = u"unchanged";
    // A match is reported as 0x1007, so a caller must not test for 0 here.
    EXPECT_EQ(findTemplatePath(u"a", 65, path), 0x1007u);
    EXPECT_EQ(path, kbxfiletest::win(root.folders().settings() / "Template" / "a.kx"));
    EXPECT_EQ(findTemplatePath(u"A", 65, path), 0x1006u) << "names compare exactly";
    EXPECT_EQ(path, u"");
    // Set again to tell the two refusals apart: a name that is not found empties the path, while
    // an unknown kind leaves it untouched.
    path = u"unchanged";
    EXPECT_EQ(findTemplatePath(u"a", 3, path), 0x1000u);
    EXPECT_EQ(path, u"unchanged");
}

TEST_F(TemplateFixture, FieldListsAreListedEvenWhenUnreadable) {
    put("Database", "x.kxdb.bak", "Backup");
    put("Database", "USER_1.kxdb", "");
    put("Database", "other.txt", "Other");
    EXPECT_TRUE(manager->fieldListTemplateList.empty());
    std::u16string path;
    // An empty list is rebuilt first, even when the name is then not found.
    EXPECT_EQ(findTemplatePath(u"missing", 17, path), 0x1006u);
    EXPECT_EQ(manager->fieldListTemplateList.size(), 2u);
    // One read for each listed file, so other.txt was not even opened.
    EXPECT_EQ(databases.reads.size(), 2u);
    EXPECT_EQ(manager->fieldListTemplateList[0].name, u"") << "an unreadable field list keeps an empty name";
    EXPECT_EQ(manager->fieldListTemplateList[1].name, u"Backup");
    EXPECT_EQ(manager->fieldListTemplateList[1].kind, 17u);
}

struct ReadRow {
    const char* file; // under the settings folder; "" for an empty path
    std::uint32_t kind;
    std::uint32_t expected;
    const char* source;
};

TEST_F(TemplateFixture, ReadResults) {
    put("Template", "ok.kx", "ok");
    put("Template", "broken.kx", "broken");
    // A folder with a template's name: existing is not enough, the path has to be a file.
    fs::create_directories(root.folders().settings() / "Template" / "folder.kx");
    const ReadRow rows[] = {
        {"Template/ok.kx", 65, 0, "a template that opens"},
        {"", 65, 0x1100, "empty path"},
        {"Template/ok.kx", 3, 0x1100, "kind neither 17 nor 65"},
        {"Template/missing.kx", 65, 0x1006, "no such file"},
        {"Template/folder.kx", 65, 0x1006, "a folder"},
        {"Template/broken.kx", 65, 0x1002, "a template that does not open"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        TemplateInfo entry;
        // Filled beforehand, so an empty name after a failure can only come from read clearing it.
        entry.name = u"stale";
        const std::u16string path =
            *rows[i].file ? kbxfiletest::win(root.folders().settings() / rows[i].file) : std::u16string();
        EXPECT_EQ(entry.read(path, rows[i].kind), rows[i].expected) << "row " << i << ": " << rows[i].source;
        if (rows[i].expected != 0) {
            EXPECT_EQ(entry.name, u"") << "row " << i << ": cleared first";
        }
    }
}

} // namespace
