// Label types: packages built from their stored layout, loaded, checked and listed.

#include "Models/Common/win/ZipWriter.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace settingstest;

namespace {

// Widens byte by byte, with no UTF-8 decoding, so it is right only for ASCII text such as the file
// names and label names used here.
std::u16string u16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Every label type below is loaded from the user's PaperType folder.
struct LabelTypeFixture : ::testing::Test {
    // googletest makes a new fixture object for each test, so packages written by one test live
    // under that test's own root.
    SettingsRoot root;
    fs::path paperType() const { return root.folders().settings() / "PaperType"; }
    // The ASSERT returns from this helper only. If a package cannot be built, the failure is
    // recorded but the calling test goes on. Calling it again with a name already used replaces
    // the package, which LoadsEveryFieldOfAPackage relies on.
    void package(const std::string& name, const std::map<std::string, Bytes>& members) {
        ASSERT_TRUE(makePackage(paperType() / name, members)) << name;
    }
};

// The four margins all differ, so two swapped fields would show up in a comparison. The first
// device has two density entries and the second has one, which makes the record 18 + 91 + 80 = 189
// bytes. Tests copy the spec and change single fields.
LabelDataSpec twoDeviceSpec() {
    LabelDataSpec spec;
    spec.number = 1;
    spec.category = 3;
    spec.width = 331;
    spec.length = 1051;
    spec.margins[0] = 6;
    spec.margins[1] = 7;
    spec.margins[2] = 12;
    spec.margins[3] = 13;
    spec.turned = 1;
    // A 32-character pattern fills its 64 bytes without a terminator; an empty one is all zeros.
    spec.devices = {
        {u"DNL KBX39*-ABCDEFGHIJKLMNOPQRSTU", 0x44, 10, {{u"US", {0, -10, -20}}, {u"DE", {5, -5, -35}}}},
        {u"", 0, 24, {{u"", {10, 0, -1}}}}};
    return spec;
}

// The two records differ only in their margins. A derived second entry would have marginA 11, so
// finding 1 there proves that LabelData1.bin itself was read.
TEST_F(LabelTypeFixture, LoadsEveryFieldOfAPackage) {
    LabelDataSpec second = twoDeviceSpec();
    second.margins[0] = 1;
    second.margins[1] = 2;
    second.margins[2] = 3;
    second.margins[3] = 4;
    package("12345.kxd", {{"LabelData.bin", labelDataBytes(twoDeviceSpec())},
                          {"LabelData1.bin", labelDataBytes(second)},
                          {"LabelImage.png", Bytes{0x89, 'P', 'N', 'G'}},
                          {"LabelName.txt", labelNameBytes(elevenLines("Address", "KX-A1"))}});
    // The record's size: 18 + (69 + 11 M) per device record.
    ASSERT_EQ(labelDataBytes(twoDeviceSpec()).size(), 18u + (69 + 22) + (69 + 11));

    KBXLabelType type;
    // The loader takes a bare file name and finds it in the PaperType folder. The result 0 means
    // success.
    ASSERT_EQ(type.loadKXDFile(u"12345.kxd"), 0u);
    // The id equals the digits of the file name; nothing in the package members carries 12345.
    EXPECT_EQ(type.labelTypeId, 12345u);
    EXPECT_EQ(type.fileName.view(), u"12345.kxd");
    EXPECT_EQ(type.name.view(), u"Address");
    EXPECT_EQ(type.mediaCode.view(), u"KX-A1");
    EXPECT_EQ(type.sizeTextInch.view(), u"1.1\" x 3.5\"");
    EXPECT_EQ(type.sizeTextMm.view(), u"28mm x 89mm");
    // The display text is put together as media code, name in square brackets, then the size in
    // round brackets. The inch text below has the same shape with the other size.
    EXPECT_EQ(type.displayTextMm.view(), u"KX-A1 [Address] (28mm x 89mm)");
    EXPECT_EQ(type.displayTextInch.view(), u"KX-A1 [Address] (1.1\" x 3.5\")");
    // The member holds just the first four bytes of a PNG, so the path is set because the file is
    // there and not because an image could be decoded.
    EXPECT_FALSE(type.picturePath.isNull());
    EXPECT_TRUE(type.thumbnailPath.isNull()) << "no LabelThumbnail.png in the package";

    ASSERT_EQ(type.dataEntries.size(), 2u);
    const LabelTypeData& first = type.dataEntries[0];
    // After a load currentData equals entry 0, even though the second record was read as well.
    EXPECT_EQ(first, type.currentData);
    EXPECT_EQ(first.category, 3);
    EXPECT_EQ(first.width, 331);
    EXPECT_EQ(first.length, 1051);
    EXPECT_EQ(first.marginA, 6);
    EXPECT_EQ(first.marginB, 7);
    EXPECT_EQ(first.marginC, 12);
    EXPECT_EQ(first.marginD, 13);
    EXPECT_EQ(first.turned, 1);
    // An ASSERT rather than an EXPECT, because the lines below index into the vector and must not
    // run when it is shorter.
    ASSERT_EQ(first.devices.size(), 2u);
    EXPECT_EQ(first.devices[0].pattern.view(), u"DNL KBX39*-ABCDEFGHIJKLMNOPQRSTU");
    EXPECT_EQ(first.devices[0].reverseFeed, 0x44);
    EXPECT_EQ(first.devices[0].forwardFeed, 10);
    ASSERT_EQ(first.devices[0].entries.size(), 2u);
    EXPECT_EQ(first.devices[0].entries[1].country.view(), u"DE");
    EXPECT_EQ(first.devices[0].entries[1].offsets, (std::array<std::int8_t, 3>{5, -5, -35}));
    EXPECT_TRUE(first.devices[1].pattern.isNull()) << "an all-zero pattern gives a record without one";
    EXPECT_TRUE(first.devices[1].entries[0].country.isNull());
    EXPECT_EQ(type.dataEntries[1].marginA, 1);
    EXPECT_EQ(type.dataEntries[1].marginD, 4);

    // The path is copied now because closeKXDFile empties workFolder, and the checks after the
    // close still need it.
    const fs::path work = platform::toNativePath(type.workFolder);
    EXPECT_TRUE(fs::is_regular_file(work / "KXD_Contents" / "LabelData.bin"));
    // One object holds one package at a time, so closeKXDFile has to come between two loads, as it
    // does for the second object further down.
    EXPECT_EQ(type.loadKXDFile(u"12345.kxd"), 0x1002u) << "a second load while one is loaded";
    type.closeKXDFile();
    EXPECT_TRUE(type.workFolder.empty());
    EXPECT_TRUE(fs::is_regular_file(work / "KXD_Contents" / "LabelData.bin"))
        << "the unpacked package stays in the user's cache";
    // Closing clears the loaded fields too, so a caller must take what it needs before the close.
    EXPECT_TRUE(type.name.isNull());

    // Loaded again from the cache while the package stays as it is, unpacked anew once it changed (the
    // cached copy of the older one removed); a cache that cannot be made falls back to a work folder.
    KBXLabelType again;
    ASSERT_EQ(again.loadKXDFile(u"12345.kxd"), 0u);
    // The package has not changed, so the second object gets the very same folder as the first.
    EXPECT_EQ(platform::toNativePath(again.workFolder), work);
    again.closeKXDFile();
    package("12345.kxd", simplePackage("KX-B2"));
    // The file name is the same but the content is new. Reading the old media code here would mean
    // that a stale cached copy had been used.
    ASSERT_EQ(again.loadKXDFile(u"12345.kxd"), 0u);
    EXPECT_EQ(again.mediaCode.view(), u"KX-B2");
    const fs::path changed = platform::toNativePath(again.workFolder);
    EXPECT_NE(changed, work);
    EXPECT_FALSE(fs::exists(work));
    again.closeKXDFile();
    // The unpacked folder lies directly in the cache folder, so its parent is the cache. Swapping
    // that folder for a plain file makes it impossible to create anything below it.
    const fs::path cache = changed.parent_path();
    fs::remove_all(cache);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the next load starts.
    std::ofstream(cache.string()) << "not a folder";
    ASSERT_EQ(again.loadKXDFile(u"12345.kxd"), 0u);
    EXPECT_EQ(again.mediaCode.view(), u"KX-B2");
    // Taken before the close for the same reason as above: afterwards workFolder is empty and the
    // removal could not be checked.
    const fs::path temporary = platform::toNativePath(again.workFolder);
    again.closeKXDFile();
    EXPECT_FALSE(fs::exists(temporary)) << "a work folder outside the cache is removed when closed";
    fs::remove(cache);
}

// The expected entry starts as a copy of entry 0, so the comparison also proves that the fields
// not set here are carried over unchanged. Only the number and the four margins are replaced, with
// 11, 11, 22 and 22.
TEST_F(LabelTypeFixture, WithoutSecondRecordEntryOneIsDerived) {
    package("23456.kxd", simplePackage("M"));
    KBXLabelType type;
    ASSERT_EQ(type.loadKXDFile(u"23456.kxd"), 0u);
    ASSERT_EQ(type.dataEntries.size(), 2u);
    LabelTypeData expected = type.dataEntries[0];
    expected.number = 2;
    expected.marginA = 11;
    expected.marginB = 11;
    expected.marginC = 22;
    expected.marginD = 22;
    EXPECT_EQ(type.dataEntries[1], expected);
    EXPECT_EQ(type.currentData, type.dataEntries[0]);
}

// A result of 0 from loadKXDFile does not prove that entry 0 holds data. With a foreign magic the
// load succeeds, entry 0 stays at its defaults and the media code still comes from LabelName.txt.
// Only checkLabelTypePackage turns the package down.
TEST_F(LabelTypeFixture, ForeignFirstRecordLoadsEmptyAndIsNotInstallable) {
    auto members = simplePackage("M");
    members["LabelData.bin"][0] = 'X';
    package("34567.kxd", members);
    KBXLabelType type;
    ASSERT_EQ(type.loadKXDFile(u"34567.kxd"), 0u);
    EXPECT_EQ(type.dataEntries[0], LabelTypeData{});
    EXPECT_EQ(type.mediaCode.view(), u"M");
    EXPECT_FALSE(checkLabelTypePackage(kbxfiletest::win(paperType() / "34567.kxd").c_str()));
}

// Which line of LabelName.txt names the label type, by the system language.
struct NameRow {
    const char* language;
    // How many lines of LabelName.txt are kept; fewer than 11 makes the line for some languages
    // missing.
    int lines;
    const char* expectedName;
    const char* source;
};
const NameRow kNameRows[] = {
    {"en_US", 11, "N", "index 1: line 1"},
    {"de_DE", 11, "N-3", "index 3 (German): line 3"},
    {"ru_RU", 11, "N-11", "index 11 (Russian): line 11"},
    {"ko_KR", 11, "N", "index 0: the English line"},
    {"ru_RU", 2, "N", "a missing line: the English line (left to the implementer)"},
};

TEST(LabelTypeNames, LineByLanguage) {
    for (std::size_t i = 0; i < std::size(kNameRows); ++i) {
        const NameRow& row = kNameRows[i];
        // The language belongs to the root, so each row needs a root of its own, made before the
        // label type is loaded.
        SettingsRoot root("2.0.0", row.language);
        auto lines = elevenLines("N", "M");
        lines.resize(static_cast<std::size_t>(row.lines));
        auto members = simplePackage("M");
        members["LabelName.txt"] = labelNameBytes(lines);
        ASSERT_TRUE(makePackage(root.folders().settings() / "PaperType" / "12345.kxd", members));
        KBXLabelType type;
        ASSERT_EQ(type.loadKXDFile(u"12345.kxd"), 0u) << "row " << i;
        EXPECT_EQ(type.name.view(), u16(row.expectedName)) << "row " << i << ": " << row.source;
    }
}

// "Only;;Name" splits at the semicolons into "Only", an empty piece and "Name". With the empty
// piece dropped, "Name" moves up to second place, and no piece is left for the sizes. The display
// text keeps its brackets around the empty size.
TEST_F(LabelTypeFixture, LineWithFewFieldsLeavesTheRestEmpty) {
    auto members = simplePackage("M");
    members["LabelName.txt"] = labelNameBytes({"Only;;Name"});
    package("12345.kxd", members);
    KBXLabelType type;
    ASSERT_EQ(type.loadKXDFile(u"12345.kxd"), 0u);
    // Empty pieces are skipped: "Name" becomes the media code.
    EXPECT_EQ(type.name.view(), u"Only");
    EXPECT_EQ(type.mediaCode.view(), u"Name");
    EXPECT_EQ(type.sizeTextMm.view(), u"");
    EXPECT_EQ(type.displayTextMm.view(), u"Name [Only] ()");
}

// A damaged second record: its load fails, entry 1 is derived and entry 0 is untouched.
struct DamageRow {
    std::size_t keep; // bytes of the good record kept
    int deviceCount;  // -1: as built
    const char* source;
};
// The cuts follow the record layout: 18 fixed bytes, then 69 bytes for a device followed by 11 for
// each of its entries. The last cut keeps 18 + 69 + 22 + 69 + 10 = 188 of 189 bytes, so a single
// missing byte must already fail the read.
const DamageRow kDamageRows[] = {
    {3, -1, "cut inside the magic"},
    {10, -1, "cut inside the fixed fields (length at 8..9 complete, margins missing)"},
    {17, -1, "cut before the device count"},
    {18 + 30, -1, "cut inside the first device pattern"},
    {18 + 69 + 5, -1, "cut inside the first density entry"},
    {18 + 69 + 22 + 69 + 10, -1, "cut inside the last density entry"},
    {SIZE_MAX, 200, "device count 200 with two records present"},
};

TEST_F(LabelTypeFixture, DamagedSecondRecordLeavesTheFirst) {
    const Bytes good = labelDataBytes(twoDeviceSpec());
    for (std::size_t i = 0; i < std::size(kDamageRows); ++i) {
        const DamageRow& row = kDamageRows[i];
        // SIZE_MAX stands for the whole record: the smaller of the two sizes is taken, here 189.
        // Without that limit the end iterator would lie far beyond the data.
        Bytes damaged(good.begin(),
                      good.begin() + static_cast<std::ptrdiff_t>(std::min(row.keep, good.size())));
        // The device count is one byte at offset 17, the last of the fixed bytes. The only row
        // that sets it keeps the whole record, so the index is in range.
        if (row.deviceCount >= 0)
            damaged[17] = static_cast<unsigned char>(row.deviceCount);
        // The root is shared by all rows, so each row gets its own number, 40000 to 40006, and
        // cannot meet the package of an earlier one.
        const std::string name = std::to_string(40000 + i) + ".kxd";
        package(name, {{"LabelData.bin", good}, {"LabelData1.bin", damaged}});
        KBXLabelType type;
        ASSERT_EQ(type.loadKXDFile(u16(name).c_str()), 0u) << "row " << i;
        ASSERT_EQ(type.dataEntries.size(), 2u) << "row " << i;
        EXPECT_EQ(type.dataEntries[0].devices.size(), 2u) << "row " << i << ": " << row.source;
        // The good record has marginA 6, so 11 can only come from the derivation.
        EXPECT_EQ(type.dataEntries[1].marginA, 11) << "row " << i << ": " << row.source;
        EXPECT_EQ(type.dataEntries[1].number, 2) << "row " << i << ": " << row.source;
        // Read once more directly, because loadKXDFile hides the failure by deriving the entry and
        // returning 0.
        EXPECT_EQ(type.loadLabelData(u"LabelData1.bin") != 0, true) << "row " << i;
        EXPECT_EQ(type.currentData, type.dataEntries[0]) << "row " << i << ": a failed read changes nothing";
    }
}

// checkLabelTypePackage: the name, the number and the first record's magic.
struct CheckRow {
    const char* relative; // under the test folder
    int content; // 0 good package, 1 foreign magic, 2 not a zip, 3 missing, 4 entry leaving its folder
    bool valid;
    const char* source;
};
const CheckRow kCheckRows[] = {
    {"12345.kxd", 0, true, "five digits and a valid LabelData.bin"},
    {"10000.kxd", 0, true, "lowest number"},
    {"99999.kxd", 0, true, "highest number"},
    {"09999.kxd", 0, false, "five characters, number 9999"},
    {"1234.kxd", 0, false, "four digits"},
    {"123456.kxd", 0, false, "six digits"},
    {"12345.KXD", 0, false, "extension in capitals"},
    {"12345.kxd.kxd", 0, false, "first .kxd not at the end"},
    {"a.kxd/12345.kxd", 0, false, "first .kxd of the path in a folder name"},
    {"12345.kxd", 1, false, "foreign magic"},
    {"12345.kxd", 2, false, "not a zip archive"},
    {"12345.kxd", 3, false, "missing file"},
    {"12345.kxd", 4, false, "an entry that leaves the unpack folder"},
};

// Each row gets a new root, so the check for a leftover unpack folder cannot be upset by the row
// before it.
TEST(LabelTypeCheck, PackageTable) {
    for (std::size_t i = 0; i < std::size(kCheckRows); ++i) {
        const CheckRow& row = kCheckRows[i];
        SettingsRoot root;
        const fs::path file = root.path() / "C" / "in" / row.relative;
        auto members = simplePackage("M");
        // Byte 3 is still part of the magic. The archive stays readable and only the check of the
        // record can refuse it.
        if (row.content == 1)
            members["LabelData.bin"][3] = '!';
        // Content 3 matches none of these branches, so nothing is written and the file is missing.
        if (row.content == 0 || row.content == 1) {
            ASSERT_TRUE(makePackage(file, members)) << "row " << i;
        }
        if (row.content == 2)
            writeFile(file, Bytes{'n', 'o', 't', ' ', 'z', 'i', 'p'});
        // The archive also contains a good LabelData.bin under the expected name, so the entry
        // with the leading dots is the one reason left to refuse it.
        if (row.content == 4) {
            const fs::path data = root.path() / "C" / "LabelData.bin";
            writeFile(data, members["LabelData.bin"]);
            fs::create_directories(file.parent_path());
            ZipWriter zip;
            ASSERT_TRUE(zip.create(file) && zip.addFile(u"KXD_Contents\\LabelData.bin", data) &&
                        zip.addFile(u"..\\..\\escaped.bin", data) && zip.commit(""))
                << "row " << i;
        }
        EXPECT_EQ(checkLabelTypePackage(kbxfiletest::win(file).c_str()), row.valid)
            << "row " << i << ": " << row.source;
        // The unpack folder is always removed.
        const fs::path work = root.folders().work();
        // A missing folder and an empty one both count as removed. The existence test has to come
        // first, because is_empty throws for a path that does not exist.
        const bool workEmpty = !fs::exists(work) || fs::is_empty(work);
        EXPECT_TRUE(workEmpty) << "row " << i;
        EXPECT_FALSE(fs::exists(root.folders().root / "Temp" / "escaped.bin")) << "row " << i;
    }
}

// Fills only what the list functions are tested on: the id, the media code and the category in
// currentData. The entries in dataEntries stay empty.
std::shared_ptr<KBXLabelType> madeType(std::uint32_t id, const char16_t* media, std::uint8_t category) {
    auto type = std::make_shared<KBXLabelType>();
    type->labelTypeId = id;
    type->mediaCode.assign(media);
    type->currentData.category = category;
    return type;
}

// Inserted as B, A-10, A-1 and A-10 again. A-1 sorts before A-10 because it is a prefix of it, and
// the second A-10 takes the place of the first, so three remain.
TEST(LabelTypeList, InsertKeepsMediaCodeOrderAndOnePerCode) {
    std::vector<std::shared_ptr<KBXLabelType>> list;
    insertLabelType(list, madeType(1, u"B", 0));
    insertLabelType(list, madeType(2, u"A-10", 0));
    insertLabelType(list, madeType(3, u"A-1", 0));
    auto later = madeType(4, u"A-10", 0);
    insertLabelType(list, later);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->mediaCode.view(), u"A-1");
    // Compares the pointers, so it proves that the new object is in the list and not merely an
    // equal one.
    EXPECT_EQ(list[1], later) << "the later label type of a media code replaces the earlier";
    EXPECT_EQ(list[2]->mediaCode.view(), u"B");
}

struct FilterRow {
    std::uint32_t filter;
    std::uint32_t mode;
    std::vector<std::uint32_t> ids;
    const char* source;
};

// The filter and the mode must both let a label type through. Filter 3 with mode 1 leaves 10002
// alone: it has category 3 and lies outside 49001..49005. Filter 5 is not a plain match, since
// 10004 has category 5 and is still dropped.
TEST(LabelTypeList, FilterByCategoryAndIdMode) {
    SettingsRoot root;
    AppSettingManager* manager = AppSettingManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    // id, category
    manager->labelTypeList = {madeType(10001, u"a", 0),  madeType(10002, u"b", 3),  madeType(10003, u"c", 16),
                              madeType(49001, u"d", 0),  madeType(49005, u"e", 17), madeType(48005, u"f", 17),
                              madeType(48006, u"g", 15), madeType(10004, u"h", 5)};
    const FilterRow rows[] = {
        {0, 1, {10001, 10002, 48006, 10004}, "filter 0: categories 0..15; mode 1: not 49001..49005"},
        {16, 0, {10001, 10002, 10003, 49001, 49005, 48005, 48006, 10004}, "filter 16 and mode 0 keep all"},
        {17, 2, {49005, 48005}, "filter 17: that category; mode 2: the listed ids"},
        {5, 0, {10001, 49001}, "filter 5: category 0 only"},
        {3, 1, {10002}, "filter 3: that category"},
        {6, 0, {}, "another filter keeps none"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::vector<std::shared_ptr<KBXLabelType>> out;
        filterLabelTypes(out, rows[i].filter, rows[i].mode);
        std::vector<std::uint32_t> ids;
        for (const auto& t : out)
            ids.push_back(t->labelTypeId);
        // The order is compared as well, so the filter has to keep the order of the manager's
        // list.
        EXPECT_EQ(ids, rows[i].ids) << "row " << i << ": " << rows[i].source;
    }
    EXPECT_EQ(getLabelTypeCategory(10002), 3u);
    EXPECT_EQ(getLabelTypeCategory(77777), 0u);
    // Appended directly, because a second entry with the same id is needed to show that the two
    // lookups differ: one takes the last match, the other the first.
    manager->labelTypeList.push_back(madeType(10002, u"z", 9));
    EXPECT_EQ(findLabelType(10002)->currentData.category, 9) << "findLabelType: the last with the id";
    EXPECT_EQ(getLabelTypeCategory(10002), 3u) << "getLabelTypeCategory: the first with the id";
    EXPECT_EQ(findLabelType(77777), nullptr);
    // The manager is a singleton and would otherwise carry this list into the next test.
    AppSettingManager::DestroyInstance();
}

} // namespace
