// The six files of the settings manager: stored bytes, read-back, damaged and truncated files, restore and
// failed saves.

#include "Models/core/KbxAppSettingManager.h"
#include "SerializerTestSupport.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using serialtest::hex;
using serialtest::writeRecord;
using namespace settingstest;

namespace {

// A manager in a private root with nothing delivered (an empty common data folder).
struct FilesFixture : ::testing::Test {
    // The root has to outlive the manager: destroying the manager writes its files, and a test
    // fixture's members are destroyed after TearDown has run.
    SettingsRoot root;
    AppSettingManager* manager = nullptr;

    void SetUp() override {
        // The folder is made before start() because GetInstance already reads the settings files;
        // a manager created earlier would start against a different tree.
        fs::create_directories(root.folders().commonData());
        start();
    }
    // DestroyInstance saves on the way out, so this happens while root still exists. It also lets
    // the next test's GetInstance build a new manager that reads its own root.
    void TearDown() override { AppSettingManager::DestroyInstance(); }
    void start() {
        manager = AppSettingManager::GetInstance();
        // A fatal assertion leaves just this function, but when it fails during SetUp the
        // framework skips the test body, so the tests can use manager without checking it.
        ASSERT_NE(manager, nullptr);
    }
    void restart() {
        AppSettingManager::DestroyInstance();
        start();
    }
    fs::path file(const char* relative) const { return root.folders().settings() / relative; }
    Bytes bytes(const char* relative) const { return kbxtest::readFileBytes(file(relative)); }
};

// The expected bytes come from the record's own serialize, so comparisons built on this check the
// order, tags and counts around the records, not the layout inside them. The function returns void
// because ASSERT_EQ needs that, and the result is therefore passed through out.
template <typename R> void appendRecord(Bytes& out, const R& record) {
    const auto written = writeRecord(record);
    ASSERT_EQ(written.result, 0u);
    append(out, written.bytes);
}

// The application preferences of a new manager: every default, no navigation records.
const Bytes kDefaultAppPref = hex(R"(
    4B584330 01000001 30000000 00000000   ; head: "KXC0", version 01 00 00 01, kind 48, 0
    66616374                              ; "fact"
    00000000                              ; factory text: empty
    0000 | FFFF0000 | 6400 | 01000000     ; values A 0, B 65535, C 100, D 1
    00000000                              ; no factory navigation records
    00 00 00 00 00 | 00 | 00              ; flags 1 to 5, website message, flag 7
    01000000                              ; display unit 1 (millimetres)
    75736572                              ; "user"
    00000000                              ; user text: empty
    0000 | FFFF0000 | 6400 | 01000000     ; print margin 0, country 65535, zoom 100, value 1
    00000000                              ; no user navigation records
    00 00 00 00 00                        ; the five user flags: exactly five bytes after the count
)");

// The expected file is 80 bytes long: 16 for the head, 35 for the factory part with its tag, and
// 29 for the user part with its tag. Saving twice without a change must give the same bytes.
TEST_F(FilesFixture, DefaultAppPreferencesByteForByte) {
    ASSERT_EQ(manager->saveAppSetting(), 0u);
    const Bytes first = bytes("Default/KXCApplPref.kxdf");
    EXPECT_EQ(kbxtest::firstDifference(kDefaultAppPref, first), "");
    ASSERT_EQ(manager->saveAppSetting(), 0u);
    EXPECT_EQ(kbxtest::firstDifference(first, bytes("Default/KXCApplPref.kxdf")), "") << "no time stamp";
}

TEST_F(FilesFixture, AppPreferencesWithValuesAndNavigation) {
    // f here and u below are references into the manager. The reset further down assigns to the
    // same objects, so after loading they show what was read from the file.
    AppFactorySettings& f = manager->factorySettings;
    f.text.assign(u"F");
    // A negative value checks the sign both ways: it is stored in two bytes as FFFF and must come
    // back as -1, not 65535.
    f.valueA = -1;
    f.valueB = 7;
    f.valueC = 8;
    f.valueD = 9;
    // With the name "N" this record takes 4 + 1 + 4 + 4 + 2 = 15 bytes; with an empty name it
    // would take 13. The distinct numbers 2, 0 and 3 make swapped fields visible.
    KBXNavigationToolbar nav;
    nav.value1 = 2;
    nav.flag = 0;
    nav.value2 = 3;
    nav.name.assign(u"N");
    f.navigation = {nav};
    f.flags = {1, 2, 3, 4, 5};
    f.websiteMessage = 1;
    f.flag7 = 6;
    f.displayUnit = 2;
    AppUserSettings& u = manager->userSettings;
    u.text.assign(u"U");
    u.printDensity = 4; // not stored
    u.printMargin = 3;
    u.manufacturingCountry = 81;
    u.zoomLevel = 150;
    u.value = 5;
    // Just the first, third and fifth user flags are set, so the stored run is 01 00 01 00 01 and
    // swapping two neighbouring flags would change it.
    u.shrinkWarningMessage = 1;
    u.reservedFlag = 1;
    u.allowPostnet5 = 1;
    ASSERT_EQ(manager->saveAppSetting(), 0u);
    const Bytes expected = hex(R"(
        4B584330 01000001 30000000 00000000
        66616374 | 02000000 4600              ; "fact", text "F"
        FFFF | 07000000 | 0800 | 09000000     ; values A -1, B 7, C 8, D 9
        01000000                              ; one navigation record:
        02000000 00 03000000 02000000 4E00    ;   value 1, flag, value 2, name "N"
        01 02 03 04 05 | 01 | 06 | 02000000   ; flags 1 to 5, website message, flag 7, display unit 2
        75736572 | 02000000 5500              ; "user", text "U"
        0300 | 51000000 | 9600 | 05000000     ; margin 3, country 81, zoom 150, value 5
        00000000                              ; no navigation records
        01 00 01 00 01                        ; shrink message, sound, reserved, POSTNET warning, allow
    )");
    EXPECT_EQ(kbxtest::firstDifference(expected, bytes("Default/KXCApplPref.kxdf")), "");

    // Both parts go back to their defaults before loading, so the values checked below can come
    // only from the file. The print density shows the opposite case: it was 4, is not in the file,
    // and keeps the 0 of the reset.
    manager->factorySettings = AppFactorySettings();
    manager->userSettings = AppUserSettings();
    ASSERT_EQ(manager->loadAppSetting(), 0u);
    EXPECT_EQ(f.text.view(), u"F");
    EXPECT_EQ(f.valueA, -1);
    ASSERT_EQ(f.navigation.size(), 1u);
    EXPECT_EQ(f.navigation[0], nav);
    EXPECT_EQ(f.flags, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.displayUnit, 2);
    EXPECT_EQ(u.manufacturingCountry, 81);
    EXPECT_EQ(u.zoomLevel, 150);
    EXPECT_EQ(u.printDensity, 0) << "the density step is not stored";
    EXPECT_EQ(u.allowPostnet5, 1);
}

TEST_F(FilesFixture, ObjectPreferencesAreTheRecordsInTheirOrder) {
    // The three changed values lie in different records and in both sets, so mixing up the factory
    // and user halves on saving or loading would show.
    manager->userDefaults.text->pointSize = 20;
    manager->factoryDefaults.barcode->barHeight = 40;
    manager->userDefaults.label->orientation = 1102;
    ASSERT_EQ(manager->saveObjectPref(), 0u);
    Bytes expected = kxcHead(49);
    // Comparing the pointer picks the tag: the factory set comes first under "fact", then the user
    // set under "user". No count or length stands between the records, so the order of the eight
    // appends is itself part of the format.
    for (const ObjectDefaults* d : {&manager->factoryDefaults, &manager->userDefaults}) {
        putAscii(expected, d == &manager->factoryDefaults ? "fact" : "user");
        appendRecord(expected, *d->label);
        appendRecord(expected, *d->text);
        appendRecord(expected, *d->picture);
        appendRecord(expected, *d->barcode);
        appendRecord(expected, *d->illust);
        appendRecord(expected, *d->deco);
        appendRecord(expected, *d->dateTime);
        appendRecord(expected, *d->address);
    }
    EXPECT_EQ(kbxtest::firstDifference(expected, bytes("Default/KXCObjectPref.kxdf")), "");

    // Both sets are reset so that the 20, 40 and 1102 below have to come from the file and not
    // from memory.
    manager->userDefaults.resetToBuiltIn();
    manager->factoryDefaults.resetToBuiltIn();
    ASSERT_EQ(manager->loadObjectPref(), 0u);
    EXPECT_EQ(manager->userDefaults.text->pointSize, 20);
    EXPECT_EQ(manager->factoryDefaults.barcode->barHeight, 40);
    EXPECT_EQ(manager->userDefaults.label->orientation, 1102);
}

TEST_F(FilesFixture, ReturnAddressesAndRecentLists) {
    ReturnAddress home;
    home.name.assign(u"Home");
    manager->returnAddresses = {home};
    RecentLabel label;
    label.setKey(u"K");
    label.setNumber(7);
    manager->recentLabels = {label};
    // The list is left empty on purpose: an empty list must still be written as a file of 20
    // bytes, the head and its count.
    manager->recentTemplates.clear();
    manager->recentLabelTypes = {RecentType()};
    ASSERT_EQ(manager->saveReturnAddress(), 0u);
    ASSERT_EQ(manager->saveRecentLabel(), 0u);
    ASSERT_EQ(manager->saveRecentTemplate(), 0u);
    ASSERT_EQ(manager->saveRecentLabelType(), 0u);

    EXPECT_EQ(kbxtest::firstDifference(hex(R"(
        4B584330 01000001 14000000 00000000   ; kind 20
        01000000                              ; one address
        08000000 48006F006D006500             ; name "Home"
        00000000 00000000                     ; styled text: no characters, no attribute records
    )"),
                                       bytes("Database/KXCReturnAddress.kxra")),
              "");
    // The three recent lists share one frame: a head that differs in its kind (32, 33 or 34), a
    // 32-bit count, then the records one after another.
    Bytes labels = kxcHead(32);
    put32(labels, 1);
    appendRecord(labels, label);
    EXPECT_EQ(kbxtest::firstDifference(labels, bytes("Recent/KXCRecentLabel.kxps")), "");
    EXPECT_EQ(kbxtest::firstDifference(hex("4B584330 01000001 21000000 00000000 | 00000000"),
                                       bytes("Recent/KXCRecentFormat.kxps")),
              "")
        << "an empty list: the head and a count of 0";
    Bytes types = kxcHead(34);
    put32(types, 1);
    append(types, Bytes(65, 0));
    // The index is 16 for the head, 4 for the count and 13 into the record, which makes 33. Every
    // other byte of the 65-byte new record is 0, and the whole file has 85 bytes.
    types[16 + 4 + 1 + 4 + 8] = 1; // the new record's data value 1
    EXPECT_EQ(kbxtest::firstDifference(types, bytes("Recent/KXCRecentType.kxps")), "");

    manager->returnAddresses.clear();
    manager->recentLabels.clear();
    manager->recentLabelTypes.clear();
    ASSERT_EQ(manager->loadReturnAddress(), 0u);
    ASSERT_EQ(manager->loadRecentLabel(), 0u);
    // A file holding an empty list loads with result 0, unlike a file that does not exist, which
    // the missing-file test expects to give 0x1006.
    ASSERT_EQ(manager->loadRecentTemplate(), 0u);
    ASSERT_EQ(manager->loadRecentLabelType(), 0u);
    ASSERT_EQ(manager->returnAddresses.size(), 1u);
    EXPECT_EQ(manager->returnAddresses[0], home);
    ASSERT_EQ(manager->recentLabels.size(), 1u);
    EXPECT_EQ(manager->recentLabels[0], label);
    EXPECT_TRUE(manager->recentTemplates.empty());
    EXPECT_EQ(manager->recentLabelTypes.size(), 1u);
}

// --- Damaged files: every other file still loads, the damaged one is set aside.

void fillKnownContent(AppSettingManager& m) {
    // What is set here differs from a new manager's state wherever loadedAsWritten looks, for
    // example zoom 150 against 100, point size 20 against 12 and bar height 40 against 28. Without
    // that difference, a file that was not loaded could pass as loaded.
    ReturnAddress home, work;
    home.name.assign(u"Home");
    work.name.assign(u"Work");
    m.returnAddresses = {home, work};
    m.recentLabels.clear();
    for (const char16_t* key : {u"K1", u"K2", u"K3"}) {
        RecentLabel r;
        r.setKey(key);
        // Four data bytes and a two-character key fix the record length that the cut offsets in
        // kDamageRows count on; changing either one moves those offsets.
        const std::uint8_t data[] = {1, 2, 3, 4};
        r.setData(data, 4, 2, 2, 1);
        m.recentLabels.push_back(r);
    }
    RecentFormat t;
    t.setKey(u"T");
    m.recentTemplates = {t};
    RecentType a, b;
    a.setNumber(1);
    b.setNumber(2);
    m.recentLabelTypes = {a, b};
    m.factorySettings.valueB = 7;
    // Two records with empty names put the second one at byte 53, so the row that cuts at 58 ends
    // five bytes into it. Another count or a name here would shift the later offsets of the
    // application preferences.
    m.factorySettings.navigation = {KBXNavigationToolbar(), KBXNavigationToolbar()};
    m.factorySettings.displayUnit = 2;
    m.userSettings.zoomLevel = 150;
    m.userSettings.navigation = {KBXNavigationToolbar()};
    m.userDefaults.text->pointSize = 20;
    m.factoryDefaults.barcode->barHeight = 40;
}

// The values index kFiles, and the damage test loops from AppPref to RecentTypes, so a new file
// needs its place in both lists and the first and last names must stay at the ends.
enum FileId { AppPref, ObjectPref, Addresses, RecentLabels, RecentTemplates, RecentTypes };
const char* const kFiles[] = {"Default/KXCApplPref.kxdf",       "Default/KXCObjectPref.kxdf",
                              "Database/KXCReturnAddress.kxra", "Recent/KXCRecentLabel.kxps",
                              "Recent/KXCRecentFormat.kxps",    "Recent/KXCRecentType.kxps"};

// This is the counterpart of fillKnownContent, and the two have to change together. It samples
// counts and a few values instead of comparing whole records.
bool loadedAsWritten(const AppSettingManager& m, FileId id) {
    switch (id) {
    case AppPref:
        return m.factorySettings.valueB == 7 && m.factorySettings.navigation.size() == 2 &&
               m.factorySettings.displayUnit == 2 && m.userSettings.zoomLevel == 150 &&
               m.userSettings.navigation.size() == 1;
    case ObjectPref:
        return m.userDefaults.text->pointSize == 20 && m.factoryDefaults.barcode->barHeight == 40;
    case Addresses:
        return m.returnAddresses.size() == 2;
    case RecentLabels:
        // The key of the third record is checked as well as the count, which shows that reading
        // stayed aligned through the two records before it.
        return m.recentLabels.size() == 3 && m.recentLabels[2].getKey() == std::u16string_view(u"K3");
    case RecentTemplates:
        return m.recentTemplates.size() == 1;
    case RecentTypes:
        return m.recentLabelTypes.size() == 2;
    }
    return false;
}

struct DamageRow {
    FileId file;
    enum Kind { Cut, SetCount, SetByte } kind;
    // For Cut, a number larger than the file means a distance from its end: SIZE_MAX - 10 drops
    // the last 10 bytes. A plain number such as 16 + 4 + 73 + 30 = 123 keeps the head, the count,
    // one whole record and 30 bytes of the next.
    std::size_t at;      // Cut: bytes kept; SetCount / SetByte: offset
    std::uint32_t value; // SetCount: 32-bit count; SetByte: byte
    bool damaged;        // expected: set aside and not loaded
    const char* source;
};

// Offsets: head 16 bytes; a recent-label record of this content is 65 + 4 (key) + 4 (data) = 73 bytes. The
// application preferences: "fact" 16..19, text 20, values 24..35, count 36, two 13-byte records 40..65,
// flags 66..72, display unit 73..76, "user" 77..80.
const DamageRow kDamageRows[] = {
    {RecentLabels, DamageRow::Cut, 16 + 4 + 73 + 30, 0, true, "second of three records cut short"},
    {RecentLabels, DamageRow::SetCount, 16, 5, true, "count 5 with three records"},
    {RecentLabels, DamageRow::Cut, 10, 0, true, "head cut short"},
    {RecentLabels, DamageRow::SetCount, 16, 0, false, "count 0: a valid empty list"},
    {Addresses, DamageRow::SetCount, 16, 0xFFFFFFFF, true, "count far beyond the file"},
    {RecentTypes, DamageRow::Cut, 18, 0, true, "count cut short"},
    {RecentTemplates, DamageRow::SetCount, 16 + 4 + 1, 0x7FFFFFFF, true, "key length beyond the file"},
    {AppPref, DamageRow::Cut, 79, 0, true, "cut inside the user tag: the factory part is read"},
    {AppPref, DamageRow::Cut, 58, 0, true, "cut inside the second factory navigation record"},
    {AppPref, DamageRow::SetCount, 36, 1000000, true, "navigation count beyond the file"},
    {ObjectPref, DamageRow::Cut, SIZE_MAX - 10, 0, true, "cut inside the last user record"},
    {ObjectPref, DamageRow::SetByte, 0, 'Z', false, "another magic: the head is not checked"},
};

TEST(SettingsFilesDamage, OtherFilesStillLoad) {
    for (std::size_t i = 0; i < std::size(kDamageRows); ++i) {
        const DamageRow& row = kDamageRows[i];
        // Each row gets its own root, so a ".damaged" file left by one row cannot satisfy the
        // check of another.
        SettingsRoot root;
        fs::create_directories(root.folders().commonData());
        AppSettingManager* m = AppSettingManager::GetInstance();
        ASSERT_NE(m, nullptr);
        fillKnownContent(*m);
        AppSettingManager::DestroyInstance(); // writes the six files

        const fs::path target = root.folders().settings() / kFiles[row.file];
        Bytes content = kbxtest::readFileBytes(target);
        // The edits below index into content directly, so an empty file has to stop the test here.
        ASSERT_FALSE(content.empty()) << "row " << i;
        if (row.kind == DamageRow::Cut) {
            // For SIZE_MAX - 10 the subtraction gives back 10, and size - 10 bytes are kept. This
            // lets a row cut near the end of a file whose length is not written in the table.
            const std::size_t keep = row.at > content.size() ? content.size() - (SIZE_MAX - row.at) : row.at;
            content.resize(keep);
        } else if (row.kind == DamageRow::SetCount) {
            // The count is written with its lowest byte first, as the files store it: 1000000
            // becomes 40 42 0F 00.
            for (int b = 0; b < 4; ++b)
                content[row.at + b] = static_cast<unsigned char>(row.value >> (8 * b));
        } else {
            content[row.at] = static_cast<unsigned char>(row.value);
        }
        // The damaged bytes must be on disk before the next GetInstance, because that call does
        // the loading and the setting aside that are checked below.
        kbxtest::writeFileBytes(target, content);

        m = AppSettingManager::GetInstance();
        ASSERT_NE(m, nullptr);
        for (int f = AppPref; f <= RecentTypes; ++f) {
            if (f == row.file)
                continue;
            EXPECT_TRUE(loadedAsWritten(*m, static_cast<FileId>(f))) << "row " << i << ": file " << kFiles[f];
        }
        // Using += extends the file name itself, giving for example KXCRecentType.kxps.damaged in
        // the same folder; the / operator would have made a path below the file.
        fs::path aside = target;
        aside += ".damaged";
        EXPECT_EQ(fs::exists(aside), row.damaged) << "row " << i << ": " << row.source;
        if (row.damaged) {
            // The file set aside must hold the damaged bytes unchanged, and the original name must
            // be free. Both are checked before DestroyInstance, which saves the files again.
            EXPECT_EQ(kbxtest::firstDifference(content, kbxtest::readFileBytes(aside)), "") << "row " << i;
            EXPECT_FALSE(fs::exists(target)) << "row " << i;
        }
        switch (row.file) {
        case RecentLabels:
        case Addresses:
        case RecentTypes:
        case RecentTemplates:
            // A damaged list adds nothing: at start-up it stays empty.
            if (row.damaged || row.kind == DamageRow::SetCount) {
                // The row with count 0 also ends up here although it is not damaged: the file is
                // accepted, but the list is empty instead of holding the three records written.
                EXPECT_FALSE(loadedAsWritten(*m, row.file)) << "row " << i << ": " << row.source;
            }
            break;
        case AppPref:
            // Value B lies at bytes 26 to 29, and each damaged row of this file starts at byte 36
            // or later, so it has been read before the damage is met.
            EXPECT_EQ(m->factorySettings.valueB, 7) << "row " << i << ": what was read before the damage";
            EXPECT_EQ(m->userSettings.zoomLevel, 100) << "row " << i << ": the rest keeps its default";
            EXPECT_EQ(m->userSettings.manufacturingCountry, 65535) << "row " << i << ": never a stray 0";
            // The display unit is at bytes 73 to 76. The cut at 79 still contains it, so the
            // written 2 is loaded; the other two rows stop in the navigation records and keep the
            // default 1.
            EXPECT_EQ(m->factorySettings.displayUnit, row.at == 79 ? 2 : 1) << "row " << i;
            break;
        case ObjectPref:
            if (row.damaged) {
                // The cut hits just the last user record, yet values from records before it are
                // expected at their built-in state too. Object preferences are taken completely or
                // not at all, unlike the application preferences above.
                EXPECT_EQ(m->userDefaults.text->pointSize, 12) << "row " << i << ": all built-in defaults";
                EXPECT_EQ(m->factoryDefaults.barcode->barHeight, 28) << "row " << i;
            } else {
                EXPECT_TRUE(loadedAsWritten(*m, ObjectPref)) << "row " << i << ": " << row.source;
            }
            break;
        }
        // The instance has to go before root does at the end of this pass, and the next row needs
        // a manager that starts anew.
        AppSettingManager::DestroyInstance();
    }
}

TEST_F(FilesFixture, RestoreTakesOnlyMarginAndFlags) {
    // The saved file mixes values that a restore takes over (margin, warning flag, factory flags)
    // with two it must leave alone, zoom and display unit; all of them differ from the defaults.
    manager->userSettings.printMargin = 3;
    manager->userSettings.zoomLevel = 150;
    manager->userSettings.postnet5Warning = 1;
    manager->factorySettings.flags = {1, 1, 0, 0, 1};
    manager->factorySettings.displayUnit = 2;
    ASSERT_EQ(manager->saveAppSetting(), 0u);
    const fs::path backup = root.path() / "C" / "restore.kxdf";
    fs::create_directories(backup.parent_path());
    fs::copy_file(file("Default/KXCApplPref.kxdf"), backup);

    // Back at the defaults, a 3 in the margin can only come from the restore, while a zoom of 100
    // shows that the file's 150 was not taken.
    manager->userSettings = AppUserSettings();
    manager->factorySettings = AppFactorySettings();
    ASSERT_EQ(manager->loadAppSettingForRestore(kbxfiletest::win(backup)), 0u);
    EXPECT_EQ(manager->userSettings.printMargin, 3);
    EXPECT_EQ(manager->userSettings.zoomLevel, 100) << "the current zoom is kept";
    EXPECT_EQ(manager->userSettings.postnet5Warning, 1);
    EXPECT_EQ(manager->factorySettings.flags, (std::array<std::uint8_t, 5>{1, 1, 0, 0, 1}));
    EXPECT_EQ(manager->factorySettings.displayUnit, 1) << "the display unit is not restored";

    // A restore file that does not read completely changes nothing and stays where it is.
    Bytes cut = kbxtest::readFileBytes(backup);
    // Dropping two bytes shortens the file from 80 to 78 and loses just the last two user flags.
    // The margin of 3 is still in the file, so finding 0 afterwards shows that nothing is applied
    // until the whole file has been read.
    cut.resize(cut.size() - 2);
    kbxtest::writeFileBytes(backup, cut);
    manager->userSettings = AppUserSettings();
    EXPECT_NE(manager->loadAppSettingForRestore(kbxfiletest::win(backup)), 0u);
    EXPECT_EQ(manager->userSettings.printMargin, 0);
    EXPECT_TRUE(fs::exists(backup));
}

TEST_F(FilesFixture, MissingFilesKeepDefaults) {
    // A first start with nothing delivered: no file, every default.
    EXPECT_EQ(manager->loadRecentLabel(), 0x1006u);
    // The missing file is reported through the result alone; the defaults checked below remain in
    // place. No file exists yet because nothing has been saved and the manager has not been
    // destroyed.
    EXPECT_EQ(manager->loadObjectPref(), 0x1006u);
    EXPECT_EQ(manager->userSettings.zoomLevel, 100);
    EXPECT_EQ(manager->userDefaults.label->orientation, 1101);
    EXPECT_EQ(manager->userDefaults.label->labelForm, 1201);
}

// A save that cannot be completed leaves the previous file as it was and nothing beside it.
TEST_F(FilesFixture, FailedSaveKeepsThePreviousFile) {
    // A record with this key and no data takes 65 + 6 = 71 bytes, so the first file has 91 bytes
    // and fits under the later limit of 200, while 21 records need 1511 and do not.
    RecentLabel r;
    r.setKey(u"old");
    manager->recentLabels = {r};
    ASSERT_EQ(manager->saveRecentLabel(), 0u);
    const Bytes before = bytes("Recent/KXCRecentLabel.kxps");
    for (int i = 0; i < 20; ++i)
        manager->recentLabels.push_back(r);

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write fails with an error instead, so this must come before the limit is
    // lowered.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, which allows the old value to be set
    // again without special rights.
    small.rlim_cur = 200; // room for a few records only
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked later, because the limit applies to the whole process and
    // could also hit the test's own output. The limit is lifted before the signal handler is put
    // back.
    const std::uint32_t result = manager->saveRecentLabel();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(result, 0u);
    EXPECT_EQ(kbxtest::firstDifference(before, bytes("Recent/KXCRecentLabel.kxps")), "");
    // Only the recent labels have been saved in this test, so their file must be the single entry
    // in the folder; a leftover from the failed save would make it two.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file("Recent")))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left";
}

} // namespace
