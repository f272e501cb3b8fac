// The Codepage page that cannot start: a picture of the list sheet missing from the resources ends the
// start-up there, with the line a support engineer reads in the utility's log and the page's message box.

#include "utility/controls/DibResources.h"
#include "utility/printer/CodePageManageDlg.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/UtlResources.h"

#include "CommLib/ModelDefinition.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The library's resources but for one picture.
class WithoutPicture : public DibResources {
public:
    // The library is kept by reference, not copied, so it has to outlive this object.
    WithoutPicture(const DibResources& library, unsigned missing) : library_(library), missing_(missing) {}
    std::span<const std::uint8_t> Data(unsigned id) const override {
        // The withheld number gives an empty span here and a null image in Bitmap, so neither way
        // of asking finds the picture. With 672 missing, Data(672) is empty while Data(671) still
        // goes to the library.
        return id == missing_ ? std::span<const std::uint8_t>() : library_.Data(id);
    }
    QImage Bitmap(unsigned id) const override { return id == missing_ ? QImage() : library_.Bitmap(id); }
    // Strings pass through even for the withheld number; only picture data is held back.
    QString String(unsigned id) const override { return library_.String(id); }

private:
    const DibResources& library_;
    unsigned missing_;
};

TEST(CodePagePageStart, AMissingPictureEndsTheStartWithItsLogLineAndMessage) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    platform::Module resources =
        platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
    ASSERT_TRUE(resources.isLoaded());
    SetResourceModule(&resources);
    // Kept for two uses: the wrapper forwards to it, and the end of the test puts it back.
    const DibResources* library = CurrentDibResources();
    ASSERT_NE(library, nullptr);
    const WithoutPicture withoutArrow(*library,
                                      672); // the arrow from the computer's code pages to the printer's
    SetDibResources(&withoutArrow);
    std::vector<std::u16string> shown;
    SetUsesOwnMessageBoxes(false);
    // The lambda writes into the local list by reference, so it must be unset before that list
    // goes out of scope. Returning 1 answers the box at once, without a user.
    SetMessageBoxPresenter([&shown](void*, std::u16string_view text, UINT) {
        shown.emplace_back(text);
        return 1;
    });
    {
        // The inner scope destroys the page, then the app it points to, while the wrapper and the
        // module are still in place.
        CMainApp app;
        app.model = FindModelDefinition(u"DNL KBX576VQ");
        app.localDataFolder =
            platform::knownFolderWindowsPath(platform::KnownFolder::LocalAppData) + u"\\DNL\\P\\";
        app.Read_PrinterUtilityProfile();
        app.fullAccess = 1;
        CCodePageManageDlg page;
        page.mainApp = &app;
        // Create returns true even though the start-up fails; the failure shows in the disabled
        // page, the log and the message.
        ASSERT_TRUE(page.Create(CCodePageManageDlg::kDialogId, nullptr));
        EXPECT_FALSE(page.isEnabled()) << "a page that could not start stays empty";
        const std::string written = log.taken();
        // The lines go from cause to consequence: the resource, the button, the whole sheet. Only
        // their presence is checked, not their order.
        for (const char* line :
             {"Failed to load resource.[res:672]", "Failed to set tiff button at initialization.[err:107]",
              "Failed in internal processing.[Create CodePage Sheet]"})
            EXPECT_NE(written.find(line), std::string::npos) << "no \"" << line << "\" in:\n" << written;
        EXPECT_FALSE(shown.empty()) << "the start-up ends with a message box";
    }
    // The wrapper is a local object, so the library goes back in before the wrapper is destroyed.
    SetDibResources(library);
    SetResourceModule(nullptr);
    SetMessageBoxPresenter(nullptr);
}

} // namespace
