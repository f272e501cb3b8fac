// The service's own settings: the embedded label types written into its data folder and loaded, the frame
// list from its table, frames only from embedded packages, and its work folder apart from the design
// application's. This program embeds the one label-type package that the service carries.

#include "sdk/labelservice/ServiceSettings.h"

#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxAppSettingManager.h"
#include "TempRoot.h"
#include "app/render/CWinFrameLabelObject.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(settings.labelTypeList.size(), 1u) << "the only package embedded here";
    const KBXLabelType& type = *settings.labelTypeList.front();
    EXPECT_EQ(type.labelTypeId, 48005u);
    EXPECT_EQ(type.currentData.turned, 0);
    const std::filesystem::path data = root.path() / "AppData" / "Roaming" / "KbxVqKxm";
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "PaperType" / "48005.kxd"));
    EXPECT_FALSE(std::filesystem::exists(data / "PaperType" / "40001.kxd"))
        << "nothing written without a resource";
    EXPECT_FALSE(std::filesystem::exists(root.path() / "AppData" / "Roaming" / "DNL Kabrix Didovav"));
    const std::filesystem::path work = root.path() / "Temp" / "KbxVqKxm";
    EXPECT_FALSE(std::filesystem::is_empty(work))
        << "the label type is unpacked in the service's work folder";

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
    const char16_t* names[] = {u"C:\\Users\\u\\Decoration99p.kxdc", u"Decoration06x.kxdc", u"",
                               u"C:\\x\\..\\Decoration06p.kxdc"};
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_TRUE(ComposeServiceFrame(names[i], 200, 100).empty()) << "row " << i;
    const std::filesystem::path decoration = root.path() / "AppData" / "Roaming" / "KbxVqKxm" / "Decoration";
    EXPECT_FALSE(std::filesystem::exists(decoration / "Decoration99p.kxdc"));
}

} // namespace
