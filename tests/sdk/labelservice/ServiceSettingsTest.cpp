// The service's own settings: the embedded label types written into its data folder and loaded, the frame
// list from its table, frames only from embedded packages, and its work folder apart from the design
// application's. This program embeds the packages and the object default file that the service carries.

#include "sdk/labelservice/ServiceSettings.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "TempRoot.h"
#include "app/render/CWinFrameLabelObject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The service's folder names for the life of a test, the design application's afterwards.
class ServiceFolders : public ::testing::Test {
protected:
    void SetUp() override { InitServiceDataFolder(); }
    void TearDown() override {
        setAppDataFolderName(u"DNL Kabrix Didovav");
        setTempWorkFolderName(u"Kabrix Didovav");
        setFrameBandComposer(&composeDecorationBands);
    }
    kbxtest::TempRoot root;
};

TEST_F(ServiceFolders, EmbeddedLabelTypesAreWrittenOutAndLoaded) {
    ASSERT_TRUE(AppSettingManager::CreateOwnInstance(nullptr));
    AppSettingManager& settings = *AppSettingManager::existingInstance();
    loadLabelTypeFiles(settings);
    ASSERT_EQ(settings.labelTypeList.size(), std::size(EmbeddedLabelTypeTable));
    ASSERT_EQ(settings.labelTypeList.size(), 54u);
    const std::filesystem::path data = root.path() / "AppData" / "Roaming" / "KbxVqKxm";
    for (std::size_t i = 0; i < std::size(EmbeddedLabelTypeTable); ++i) {
        const KBXLabelType& type = *settings.labelTypeList[i];
        EXPECT_EQ(type.labelTypeId, labelTypeIdOfFileName(EmbeddedLabelTypeTable[i].name)) << "row " << i;
        EXPECT_TRUE(std::filesystem::is_regular_file(
            data / "PaperType" / std::filesystem::path(std::u16string(EmbeddedLabelTypeTable[i].name))))
            << "row " << i;
        EXPECT_FALSE(type.name.view().empty()) << "row " << i;
        EXPECT_GT(type.currentData.width, 0) << "row " << i;
        // Every type has a length; a continuous stock's is the strip its designs are drawn on.
        const bool continuous = type.labelTypeId == 48005 || type.labelTypeId == 48006;
        EXPECT_GT(type.currentData.length, 0) << "row " << i;
        EXPECT_EQ(type.currentData.category == 17, continuous) << "row " << i;
        EXPECT_EQ(type.dataEntries.size(), 2u) << "row " << i;
        ASSERT_EQ(type.currentData.devices.size(), 5u) << "row " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(root.path() / "AppData" / "Roaming" / "DNL Kabrix Didovav"));
    const std::filesystem::path work = root.path() / "Temp" / "KbxVqKxm";
    EXPECT_FALSE(std::filesystem::is_empty(root.path() / "AppData" / "Local" / "KbxVqKxm" / "Label Types"))
        << "the label types are unpacked in the service's own cache";

    EXPECT_EQ(loadFrameList(settings), 0u);
    ASSERT_EQ(settings.frameList.size(), 24u);
    EXPECT_EQ(settings.frameList.front().view(), u"Decoration06p.kxdc");
    EXPECT_EQ(settings.frameList.back().view(), u"Decoration81i.kxdc");
    EXPECT_TRUE(std::filesystem::is_directory(data / "Decoration"));

    closeLabelTypes(settings);
    EXPECT_TRUE(settings.labelTypeList.empty());
    AppSettingManager::DestroyInstance();
    EXPECT_FALSE(std::filesystem::exists(work) && !std::filesystem::is_empty(work));
}

TEST_F(ServiceFolders, FramesComeOnlyFromEmbeddedPackages) {
    const char16_t* names[] = {u"C:\\Users\\u\\Decoration99p.kxdc", u"Decoration06x.kxdc", u""};
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_TRUE(ComposeServiceFrame(names[i], 200, 100).empty()) << "row " << i;
    const std::filesystem::path decoration = root.path() / "AppData" / "Roaming" / "KbxVqKxm" / "Decoration";
    EXPECT_FALSE(std::filesystem::exists(decoration / "Decoration99p.kxdc"));
    // A known name is written into the service's own folder whatever folder the path named.
    EXPECT_FALSE(ComposeServiceFrame(u"C:\\x\\..\\Decoration06p.kxdc", 200, 100).empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(decoration / "Decoration06p.kxdc"));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "C" / "x"));
}

// Every embedded frame gives its four bands, all inside the object, each with ink, at a size above and one
// below the pieces' own.
TEST_F(ServiceFolders, EveryEmbeddedFrameDrawsInsideItsObject) {
    const int sizes[][2] = {{600, 300}, {90, 60}};
    for (std::size_t i = 0; i < std::size(EmbeddedDecorationTable); ++i)
        for (const auto& [w, h] : sizes) {
            const auto bands = ComposeServiceFrame(EmbeddedDecorationTable[i].name, w, h);
            ASSERT_EQ(bands.size(), 4u) << "row " << i << " size " << w;
            std::size_t inked = 0;
            for (const auto& band : bands) {
                ASSERT_TRUE(band && band->pixels) << "row " << i;
                EXPECT_GE(band->x, 0) << "row " << i;
                EXPECT_GE(band->y, 0) << "row " << i;
                EXPECT_LE(band->x + int(band->width), w) << "row " << i;
                EXPECT_LE(band->y + int(band->height), h) << "row " << i;
                const std::size_t n = std::size_t(band->width) * band->height;
                inked +=
                    std::count_if(band->pixels, band->pixels + n, [](std::uint8_t v) { return v < 128; });
            }
            EXPECT_GT(inked, 0u) << "row " << i << " size " << w;
        }
}

// The embedded object default file reads whole: the eight default records come from it.
TEST_F(ServiceFolders, EmbeddedObjectDefaultsAreRead) {
    ASSERT_TRUE(AppSettingManager::CreateOwnInstance(nullptr));
    AppSettingManager& settings = *AppSettingManager::existingInstance();
    settings.userDefaults = ObjectDefaults();
    EXPECT_EQ(loadObjectPref(settings), 0u);
    const ObjectDefaults& d = settings.userDefaults;
    EXPECT_TRUE(d.label && d.text && d.picture && d.barcode && d.illust && d.deco && d.dateTime && d.address);
    EXPECT_EQ(d.label->orientation, 1101);
    EXPECT_TRUE(std::filesystem::is_regular_file(root.path() / "AppData" / "Roaming" / "KbxVqKxm" /
                                                 "Default" / "KXCObjectPref.kxdf"));
    AppSettingManager::DestroyInstance();
}

} // namespace
