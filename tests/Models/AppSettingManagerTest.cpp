// The settings manager's start-up and shut-down: three launches, the delivered data, the lists, installing
// label types and the default databases.

#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelTypeList.h"
#include "Models/core/Label/KbxLabel.h"
#include "Models/core/Label/LabelObject/KbxLabelObjectDidovav.h"
#include "SettingsFakeDatabases.h"
#include "SettingsTestSupport.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace settingstest;

namespace {

void putText(const fs::path& file, const std::string& content, int ageSeconds = 0) {
    writeFile(file, Bytes(content.begin(), content.end()));
    touch(file, -ageSeconds);
}

std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& [name, content] : kbxfiletest::treeFiles(folder))
        out.insert(name);
    return out;
}

std::vector<std::uint8_t> prevLaunchVersionBytes() {
    platform::RegistryKey key;
    std::vector<std::uint8_t> data;
    DWORD type = 0;
    if (platform::RegistryKey::open(platform::RegistryHive::CurrentUser,
                                    u"Software\\DNL\\KabrixDidovavPrevVersion", key) == ERROR_SUCCESS)
        key.queryValue(u"PrevLaunchVersion", &type, &data);
    return data;
}

std::int32_t launch(AppSettingManager*& manager) {
    manager = AppSettingManager::GetInstance();
    return manager ? manager->launchState : -1;
}

Bytes emptyRecentList(std::uint32_t kind) {
    Bytes out = kxcHead(kind);
    put32(out, 0);
    return out;
}

// What the installer put into the common folders.
void deliver(const Folders& f) {
    const fs::path c = f.commonData();
    putText(c / "Clipart" / "a.jpg", "clip v1", 1000);
    putText(c / "Database" / "db.kxdb", "db v1", 1000);
    putText(c / "Decoration" / "f.kxdc", "frame v1", 1000);
    ASSERT_TRUE(makePackage(c / "PaperType" / "12345.kxd", simplePackage("KX-1")));
    touch(c / "PaperType" / "12345.kxd", -1000);
    putText(c / "Template" / "t.kx", "template v1", 1000);
    putText(c / "Default" / "extra.kxdf", "default v1", 1000);
    writeFile(c / "Recent" / "KXCRecentFormat.kxps", emptyRecentList(33));
    touch(c / "Recent" / "KXCRecentFormat.kxps", -1000);
    putText(c / "Other" / "x.txt", "other v1", 1000);
    putText(f.commonDocuments() / "Labels" / "Sample Labels" / "s.kx", "sample v1", 1000);
}

TEST(SettingsLaunch, FirstSameAndNewerVersion) {
    SettingsRoot root("2.0.0");
    const Folders f = root.folders();
    deliver(f);
    AppSettingManager* m = nullptr;

    // 1. First start for this user: everything delivered is copied.
    ASSERT_EQ(launch(m), AppSettingManager::kFirstLaunch);
    EXPECT_EQ(filesBelow(f.settings()),
              (std::set<std::string>{"Clipart/a.jpg", "Database/db.kxdb", "Decoration/f.kxdc",
                                     "PaperType/12345.kxd", "Template/t.kx", "Default/extra.kxdf",
                                     "Recent/KXCRecentFormat.kxps", "Other/x.txt"}));
    EXPECT_EQ(text(f.documents() / "Labels" / "Sample Labels" / "s.kx"), "sample v1");
    for (const char* folder : {"Labels", "Database", "Labels/Sample Labels", "Labels/My Labels",
                               "Labels/My Labels/Business Contacts", "Labels/My Labels/Personal Contacts",
                               "Labels/My Labels/ID Tags"})
        EXPECT_TRUE(fs::is_directory(f.documents() / folder)) << folder;
    // Written without a terminating zero: 2 bytes per character.
    EXPECT_EQ(prevLaunchVersionBytes(), (std::vector<std::uint8_t>{'2', 0, '.', 0, '0', 0, '.', 0, '0', 0}));
    ASSERT_EQ(m->labelTypeList.size(), 1u);
    EXPECT_EQ(m->labelTypeList[0]->labelTypeId, 12345u);
    const fs::path typeWork = platform::toNativePath(m->labelTypeList[0]->workFolder);
    EXPECT_TRUE(fs::is_directory(typeWork));
    ASSERT_EQ(m->frameList.size(), 1u);
    EXPECT_EQ(m->clipArtList.size(), 1u);
    AppSettingManager::DestroyInstance();
    EXPECT_TRUE(fs::is_directory(typeWork / "KXD_Contents"))
        << "label types stay unpacked in the user's cache for the next start";
    EXPECT_FALSE(fs::exists(f.work())) << "the work folder is removed at exit";
    for (const char* written :
         {"Default/KXCApplPref.kxdf", "Default/KXCObjectPref.kxdf", "Database/KXCReturnAddress.kxra",
          "Recent/KXCRecentLabel.kxps", "Recent/KXCRecentFormat.kxps", "Recent/KXCRecentType.kxps"})
        EXPECT_TRUE(fs::is_regular_file(f.settings() / written)) << written << " is written at exit";
    const std::string userRecentFormat = text(f.settings() / "Recent" / "KXCRecentFormat.kxps");
    // A newer delivered list (its head says kind 99; heads are not checked).
    writeFile(f.commonData() / "Recent" / "KXCRecentFormat.kxps", emptyRecentList(99));

    // 2. The same version again. The user deleted a delivered file; the installer's copies changed.
    fs::remove(f.settings() / "Default" / "extra.kxdf");
    putText(f.commonData() / "Clipart" / "a.jpg", "clip v2");
    putText(f.commonData() / "Database" / "db.kxdb", "db v2");
    putText(f.commonData() / "Database" / "new.kxdb", "new v2");
    ASSERT_TRUE(makePackage(f.commonData() / "PaperType" / "12345.kxd", simplePackage("KX-2")));
    putText(f.commonData() / "Other" / "y.txt", "other v2");
    putText(f.commonDocuments() / "Labels" / "Sample Labels" / "s2.kx", "sample v2");
    ASSERT_EQ(launch(m), AppSettingManager::kSameVersion);
    EXPECT_EQ(text(f.settings() / "Default" / "extra.kxdf"), "default v1") << "missing: copied again";
    EXPECT_EQ(text(f.settings() / "Clipart" / "a.jpg"), "clip v1") << "clip art is not copied";
    EXPECT_EQ(text(f.settings() / "Database" / "db.kxdb"), "db v1") << "databases: only missing files";
    EXPECT_EQ(text(f.settings() / "Database" / "new.kxdb"), "new v2");
    EXPECT_EQ(m->labelTypeList.at(0)->mediaCode.view(), u"KX-2") << "label types: replacing older";
    const fs::path typeWork2 = platform::toNativePath(m->labelTypeList.at(0)->workFolder);
    EXPECT_NE(typeWork2, typeWork) << "a changed package is unpacked anew";
    EXPECT_FALSE(fs::exists(typeWork)) << "and the cache of its older version removed";
    EXPECT_FALSE(fs::exists(f.settings() / "Other" / "y.txt"));
    EXPECT_FALSE(fs::exists(f.documents() / "Labels" / "Sample Labels" / "s2.kx"));
    EXPECT_EQ(text(f.settings() / "Recent" / "KXCRecentFormat.kxps"), userRecentFormat);
    AppSettingManager::DestroyInstance();

    // 3. A newer version: delivered data replaces older copies, the user's files stay.
    kbxfiletest::ScopedEnv newer("KBX_PRODUCT_VERSION", "3.0.0");
    putText(f.settings() / "Template" / "t.kx", "user's newer template", -100);
    putText(f.commonData() / "Template" / "t.kx", "template v3");
    putText(f.commonData() / "Default" / "KXCApplPref.kxdf", "delivered preferences");
    putText(f.commonData() / "Default" / "added.kxdf", "added v3");
    putText(f.commonData() / "Other" / "z.txt", "other v3");
    ASSERT_EQ(launch(m), AppSettingManager::kNewVersion);
    EXPECT_EQ(text(f.settings() / "Clipart" / "a.jpg"), "clip v2");
    EXPECT_EQ(text(f.settings() / "Database" / "db.kxdb"), "db v2");
    EXPECT_EQ(text(f.settings() / "Template" / "t.kx"), "user's newer template") << "at least as new: kept";
    EXPECT_NE(text(f.settings() / "Default" / "KXCApplPref.kxdf"), "delivered preferences");
    EXPECT_EQ(text(f.settings() / "Default" / "added.kxdf"), "added v3");
    EXPECT_EQ(text(f.settings() / "Recent" / "KXCRecentFormat.kxps"), userRecentFormat);
    EXPECT_FALSE(fs::exists(f.settings() / "Other" / "z.txt"));
    EXPECT_EQ(text(f.documents() / "Labels" / "Sample Labels" / "s2.kx"), "sample v2")
        << "documents: missing";
    EXPECT_EQ(prevLaunchVersionBytes().size(), 10u);
    EXPECT_EQ(platform::toNativePath(m->labelTypeList.at(0)->workFolder), typeWork2)
        << "an unchanged package is read from the cache";
    AppSettingManager::DestroyInstance();
}

TEST(SettingsLaunch, NoRecordedVersionCountsAsNewVersion) {
    SettingsRoot root;
    fs::create_directories(root.folders().settings());
    AppSettingManager* m = nullptr;
    EXPECT_EQ(launch(m), AppSettingManager::kNewVersion);
    AppSettingManager::DestroyInstance();
    EXPECT_EQ(launch(m), AppSettingManager::kSameVersion);
    EXPECT_EQ(AppSettingManager::getInstance(), m);
    AppSettingManager::DestroyInstance();
    EXPECT_EQ(AppSettingManager::existingInstance(), nullptr);
}

// Without a filled common data folder the data installed beside the programs is delivered.
TEST(SettingsLaunch, DataInstalledBesideTheProgramsIsDelivered) {
    const char* const languages[][2] = {{"en_US", "2"}, {"de_DE", "1"}};
    for (const auto& [language, unit] : languages) {
        SettingsRoot root("2.0.0", language);
        ASSERT_TRUE(fs::is_directory(kbxtest::builtBinFolder() / "data" / "Kabrix Didovav"));
        AppSettingManager* m = nullptr;
        ASSERT_EQ(launch(m), AppSettingManager::kFirstLaunch);
        // The 54 delivered types, in media-code order.
        ASSERT_EQ(m->labelTypeList.size(), 54u) << language;
        for (std::size_t i = 1; i < m->labelTypeList.size(); ++i)
            EXPECT_LE(m->labelTypeList[i - 1]->mediaCode.str(), m->labelTypeList[i]->mediaCode.str()) << i;
        EXPECT_NE(findLabelType(48005), nullptr);
        EXPECT_NE(findLabelType(48006), nullptr);
        EXPECT_EQ(m->frameList.size(), 24u) << "the delivered decorations";
        EXPECT_FALSE(m->clipArtList.empty()) << "the delivered clip art";
        EXPECT_EQ(m->loadObjectPref(), 0u) << "the delivered object defaults read whole";
        for (const auto& t : m->labelTypeList) {
            EXPECT_TRUE(checkLabelTypePackage(
                kbxfiletest::win(root.folders().settings() / "PaperType" / fs::path(t->fileName.str()))
                    .c_str()));
            EXPECT_EQ(t->dataEntries.at(1).devices.size(), 5u);
            EXPECT_FALSE(t->picturePath.isNull());
        }
        EXPECT_EQ(m->addressDatabasePath,
                  kbxfiletest::win(root.folders().settings() / "Database" / "KXCDefaultAddress.kxdb"));
        EXPECT_FALSE(m->generalDatabasePath.empty());
        // The delivered preferences show the display unit of the language: inches for English.
        EXPECT_EQ(m->factorySettings.displayUnit, 0);
        EXPECT_EQ(m->effectiveDisplayUnit(), std::stoi(unit)) << language;
        EXPECT_TRUE(m->recentLabels.empty());
        AppSettingManager::DestroyInstance();
    }
}

QString nativeName(const std::u16string& windowsPath) {
    return QString::fromStdString(platform::toNativePath(windowsPath).string());
}

// Columns of the picture's alpha along column x: how often it changes between see-through and opaque from
// row `from` to row `to`.
int alphaChangesDown(const QImage& image, int x, int from, int to) {
    int changes = 0;
    for (int y = from + 1; y < to; ++y)
        changes += (qAlpha(image.pixel(x, y)) > 127) != (qAlpha(image.pixel(x, y - 1)) > 127);
    return changes;
}

// The delivered label types' pictures show each stock as its record gives it: the label's length across and
// its width down, at one pixel per three dots; die-cut labels with rounded corners and straight sides,
// continuous stock (codes 48000 to 48299) with torn ends, the round label round. The thumbnail is the recent
// list's 42 x 24.
TEST(SettingsLaunch, DeliveredLabelTypePicturesShowTheirStock) {
    enum Shape { DieCut, Torn, Round };
    // The stock table's round label; every other type's shape follows from its record.
    const std::map<std::uint32_t, Shape> named = {{45401, Round}};
    SettingsRoot root("2.0.0", "en_US");
    AppSettingManager* m = nullptr;
    ASSERT_EQ(launch(m), AppSettingManager::kFirstLaunch);
    ASSERT_EQ(m->labelTypeList.size(), 54u);
    std::set<Shape> seen;
    for (const auto& t : m->labelTypeList) {
        const std::uint32_t id = t->labelTypeId;
        const LabelTypeData& data = t->dataEntries.at(0);
        // Continuous stock is known by its code (it carries a length to design on, not a label's length).
        const bool continuous = id >= 48000 && id <= 48299;
        const Shape shape = named.count(id) ? named.at(id) : continuous ? Torn : DieCut;
        seen.insert(shape);
        const QImage image(nativeName(t->picturePath.str()));
        ASSERT_FALSE(image.isNull()) << id;
        ASSERT_TRUE(image.hasAlphaChannel()) << id;
        const int shown = data.length ? data.length : data.width;
        EXPECT_NEAR(image.width(), shown / 3.0, 1.0) << id;
        EXPECT_NEAR(image.height(), data.width / 3.0, 1.0) << id;
        const int w = image.width(), h = image.height();
        EXPECT_EQ(qAlpha(image.pixel(w / 2, h / 2)), 255) << id << ": the label's face";
        EXPECT_EQ(qAlpha(image.pixel(w / 2, 1)), 255) << id << ": the top edge";
        switch (shape) {
        case DieCut:
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << id << ": a rounded corner";
            EXPECT_EQ(qAlpha(image.pixel(w / 8, h / 8)), 255) << id;
            EXPECT_EQ(alphaChangesDown(image, 1, h / 4, h - h / 4), 0) << id << ": a straight side";
            break;
        case Torn:
            EXPECT_GE(alphaChangesDown(image, 1, 0, h), 8) << id << ": a torn end";
            EXPECT_GE(alphaChangesDown(image, w - 2, 0, h), 8) << id << ": a torn end";
            break;
        case Round:
            EXPECT_EQ(qAlpha(image.pixel(w / 8, h / 8)), 0) << id << ": outside the circle";
            EXPECT_EQ(qAlpha(image.pixel(1, h / 2)), 255) << id;
            break;
        }
        const QImage thumbnail(nativeName(t->thumbnailPath.str()));
        ASSERT_EQ(thumbnail.size(), QSize(42, 24)) << id;
        int left = 42, right = -1, top = 24, bottom = -1;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 42; ++x)
                if (qAlpha(thumbnail.pixel(x, y)) > 127) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << id << ": the thumbnail shows the label";
        const double across = right - left + 1, down = bottom - top + 1;
        EXPECT_NEAR(across / down, double(shown) / data.width, 0.25 * double(shown) / data.width + 0.2)
            << id << ": the thumbnail keeps the label's proportions";
    }
    EXPECT_EQ(seen.size(), 3u) << "die-cut, continuous and round stock are delivered";
    AppSettingManager::DestroyInstance();
}

struct ManagerFixture : ::testing::Test {
    SettingsRoot root;
    AppSettingManager* manager = nullptr;
    void SetUp() override { fs::create_directories(root.folders().commonData()); }
    void TearDown() override { AppSettingManager::DestroyInstance(); }
    void start() {
        manager = AppSettingManager::GetInstance();
        ASSERT_NE(manager, nullptr);
    }
    fs::path settings(const char* relative) const { return root.folders().settings() / relative; }
};

TEST_F(ManagerFixture, FrameClipArtAndLabelTypeNames) {
    for (const char* name : {"a.jpg", "a.jpg.jpg", "photo.jpeg", "x.JPG", "c.jpeg.bak"})
        putText(settings("Clipart") / name, "x");
    for (const char* name : {"f.kxdc", "f.kxdc.bak", "g.KXDC"})
        putText(settings("Decoration") / name, "x");
    for (const char* name : {"12345.kxd", "1234.kxd", "123456.kxd", "23456.KXD", "70000.kxd"})
        ASSERT_TRUE(makePackage(settings("PaperType") / name, simplePackage(name)));
    putText(settings("PaperType") / "34567.kxd", "not a zip archive");
    start();
    std::set<std::u16string> clips, frames;
    for (const auto& n : manager->clipArtList)
        clips.insert(n.str());
    for (const auto& n : manager->frameList)
        frames.insert(n.str());
    EXPECT_EQ(clips, (std::set<std::u16string>{u"a.jpg", u"photo.jpeg"}));
    EXPECT_EQ(frames, (std::set<std::u16string>{u"f.kxdc"}));
    // 70000 does not fit the label's 16-bit label-type id; the broken package is dropped.
    ASSERT_EQ(manager->labelTypeList.size(), 1u);
    EXPECT_EQ(manager->labelTypeList[0]->labelTypeId, 12345u);
    EXPECT_EQ(manager->languageIndex, 1);
}

struct AddRow {
    const char* name;
    int package; // 0 valid (media "NEW"), 1 foreign magic, 2 not a zip
    bool existing;
    std::uint8_t overwrite;
    std::uint32_t expected;
    const char* source;
};
const AddRow kAddRows[] = {
    {"12345.kxd", 0, false, 0, 0, "a new label type"},
    {"12345.kxd", 0, true, 0, 0x1007, "exists, no overwrite"},
    {"12345.kxd", 0, true, 2, 0x1007, "exists, overwrite flag not exactly 1"},
    {"12345.kxd", 0, true, 1, 0, "exists, overwrite"},
    {"12345.kxd", 1, true, 1, 0x1002, "overwrite with a package that fails its check: the old one stays"},
    {"12345.kxd", 2, true, 1, 0x1002, "overwrite with a file that is no archive: the old one stays"},
    {"70000.kxd", 0, false, 0, 0x1002, "an id beyond the label's 16 bits"},
    {"1234.kxd", 0, false, 0, 0x1002, "not a five-digit name"},
};

TEST(SettingsAddLabelType, Table) {
    for (std::size_t i = 0; i < std::size(kAddRows); ++i) {
        const AddRow& row = kAddRows[i];
        SettingsRoot root;
        const Folders f = root.folders();
        fs::create_directories(f.commonData() / "PaperType");
        const fs::path installed = f.settings() / "PaperType" / row.name;
        if (row.existing) {
            ASSERT_TRUE(makePackage(installed, simplePackage("OLD"))) << "row " << i;
        }
        const Bytes before = kbxtest::readFileBytes(installed);
        AppSettingManager* m = AppSettingManager::GetInstance();
        ASSERT_NE(m, nullptr);

        const fs::path source = root.path() / "C" / "in" / row.name;
        auto members = simplePackage("NEW");
        if (row.package == 1)
            members["LabelData.bin"][0] = 'Q';
        if (row.package == 2) {
            putText(source, "no archive");
        } else {
            ASSERT_TRUE(makePackage(source, members)) << "row " << i;
        }
        EXPECT_EQ(m->addLabelType(kbxfiletest::win(source), row.overwrite), row.expected)
            << "row " << i << ": " << row.source;

        std::vector<std::u16string> codes;
        for (const auto& t : m->labelTypeList)
            codes.push_back(t->mediaCode.str());
        if (row.expected == 0) {
            EXPECT_EQ(
                kbxtest::firstDifference(kbxtest::readFileBytes(source), kbxtest::readFileBytes(installed)),
                "")
                << "row " << i;
            EXPECT_EQ(codes, std::vector<std::u16string>{u"NEW"}) << "row " << i << ": one entry per package";
        } else {
            EXPECT_EQ(kbxtest::firstDifference(before, kbxtest::readFileBytes(installed)), "")
                << "row " << i << ": the installed package is unchanged";
            EXPECT_EQ(codes,
                      row.existing ? std::vector<std::u16string>{u"OLD"} : std::vector<std::u16string>{})
                << "row " << i;
        }
        EXPECT_TRUE(fs::is_empty(f.commonData() / "PaperType"))
            << "row " << i << ": the shared folder is untouched";
        AppSettingManager::DestroyInstance();
    }
}

TEST_F(ManagerFixture, DefaultDatabasesFromEitherFolder) {
    ScopedFakeDatabases databases;
    putText(root.folders().documents() / "Database" / "KXCDefaultAddress.kxdb", "Address");
    start();
    const std::u16string documentsCopy =
        kbxfiletest::win(root.folders().documents() / "Database" / "KXCDefaultAddress.kxdb");
    EXPECT_EQ(manager->addressDatabasePath, documentsCopy)
        << "the documents folder when the settings has none";
    ASSERT_NE(manager->addressDatabase, nullptr);
    EXPECT_EQ(manager->addressDatabase->name.view(), u"Address");
    EXPECT_EQ(manager->generalDatabasePath, u"") << "in neither folder: no database, start-up goes on";
    EXPECT_EQ(manager->generalDatabase, nullptr);
    EXPECT_EQ(databases.reads, std::vector<std::u16string>{documentsCopy});
    AppSettingManager::DestroyInstance();

    // The settings folder goes first; a file that does not load leaves no set.
    putText(root.folders().settings() / "Database" / "KXCDefaultGeneral.kxdb", "");
    start();
    EXPECT_FALSE(manager->generalDatabasePath.empty());
    EXPECT_EQ(manager->generalDatabase, nullptr);
}

TEST_F(ManagerFixture, NewObjectsTakeTheUserDefaults) {
    start();
    const UserDefaultPropertySource* source = kbxmodel::userDefaultPropertySource();
    ASSERT_NE(source, nullptr);
    manager->userDefaults.text->pointSize = 33;
    const auto* text = dynamic_cast<const TextProperty*>(source->userDefaultProperty(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->pointSize, 33);
    EXPECT_NE(dynamic_cast<const AddressProperty*>(source->userDefaultProperty(7)), nullptr);
    EXPECT_EQ(source->userDefaultProperty(10), nullptr);
    EXPECT_EQ(source->userDefaultLabelProperty(), manager->userDefaults.label.get());
}

TEST_F(ManagerFixture, LabelsAndObjectsMadeFirstMakeTheManagerAndTakeItsDefaults) {
    // A previous run left user defaults in the object preference file.
    start();
    manager->userDefaults.text->pointSize = 33;
    manager->userDefaults.label->orientation = kbx::kOrientationPortrait;
    manager->userDefaults.label->useOwnDensity = 1;
    AppSettingManager::DestroyInstance();
    ASSERT_EQ(AppSettingManager::existingInstance(), nullptr);

    // Nothing exists: the label made first makes the manager, which reads them.
    auto label = std::make_unique<Label>();
    ASSERT_NE(AppSettingManager::existingInstance(), nullptr) << "made on first use";
    EXPECT_EQ(label->labelProperty.orientation, kbx::kOrientationPortrait);
    EXPECT_EQ(label->labelProperty.useOwnDensity, 0u) << "the label's own 8-bit values stay";
    EXPECT_EQ(label->coordinateResolution, 72);
    label.reset();

    AppSettingManager::DestroyInstance();
    RefPtr<LabelObject> text = LabelObjectDidovav::objectCreate({0, 0}, {10, 10}, u"", nullptr, 1);
    ASSERT_TRUE(text);
    ASSERT_NE(AppSettingManager::existingInstance(), nullptr);
    const auto* property = dynamic_cast<const TextProperty*>(text->property.get());
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->pointSize, 33);
    // Before any label manager exists, objects measure in the resolution of the label it starts with.
    EXPECT_EQ(kbxmodel::currentCoordinateResolution(), 72);
}

} // namespace
