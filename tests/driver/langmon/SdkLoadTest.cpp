// The SDK bridge's loader says why a job cannot take the SDK route: a spooler that names no driver folder,
// and a driver folder (with the suite's own) that holds no SDK client library, each get their error line and
// leave the job to the port monitor.

#include "driver/langmon/Sdk.h"

#include "CommLib/System/SysInfo.h"
#include "DebugLog.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class NoDriverFolder : public platform::BuiltinSpooler {
public:
    DWORD printerDriverDirectory(std::u16string&) override { return ERROR_NOT_SUPPORTED; }
};

TEST(SdkLoad, AMissingDriverFolderOrLibraryIsLoggedAndRefused) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    ASSERT_TRUE(log.ready());
    platform::setSpoolerBackend(nullptr);
    ResetDriverFolderCache();
    UseSuiteDriverModules(false);
    {
        CSdk sdk;
        EXPECT_FALSE(sdk.LoadDll());
        std::u16string folder;
        ASSERT_EQ(platform::getPrinterDriverDirectory(folder), ERROR_SUCCESS);
        const std::string lines = log.taken();
        EXPECT_NE(lines.find("sdk.dll is not exist [" + platform::utf16ToUtf8(folder) + "\\3\\KbxVqSdk.dll]"),
                  std::string::npos)
            << lines;
    }
    UseSuiteDriverModules(true);

    platform::setSpoolerBackend(std::make_unique<NoDriverFolder>());
    ResetDriverFolderCache();
    {
        CSdk sdk;
        EXPECT_FALSE(sdk.LoadDll());
        const std::string lines = log.taken();
        EXPECT_NE(lines.find("pDrvPath = null"), std::string::npos) << lines;
    }
    platform::setSpoolerBackend(nullptr);
    ResetDriverFolderCache();

    // With the suite's own folder the library is found and bound.
    CSdk sdk;
    EXPECT_TRUE(sdk.LoadDll());
    sdk.UnloadDll();
}

} // namespace
