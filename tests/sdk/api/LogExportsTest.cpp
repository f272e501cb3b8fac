// The application's log entry points: argument checks, the fixed settings with their caps, the lines written
// into the application's folder, the refused dump flag and the kept last error.

#include "KbxVqApi.h"

#include "CommLib/Interface.h"
#include "CommLib/Log.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Joins the contents of all files in the folder, so a test need not know how the log names them. A
// missing folder gives an empty string instead of an exception. The order of the files is not
// defined, so positions in the text can be compared only within one file.
std::string folderText(const std::filesystem::path& folder) {
    std::string all;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

TEST(ApiLogExports, ModuleTagsOfOneTo16CharactersAndFolderNamesAreChecked) {
    // Cleared first, so that the code read below can only come from the refused call.
    SetLastError(0);
    // Seventeen letters, one above the limit; the tag of 16 further down is accepted and stored
    // whole.
    EXPECT_EQ(KbxVqApi_SetLogModuleType(u"ABCDEFGHIJKLMNOPQ"), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(KbxVqApi_SetLogModuleType(u""), 0);
    EXPECT_EQ(KbxVqApi_SetLogModuleType(nullptr), 0);
    EXPECT_NE(KbxVqApi_SetLogModuleType(u"ABCDEFGHIJKLMNOP"), 0);
    EXPECT_STREQ(GetApiLog().szModuleTag, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(KbxVqApi_SetLogFolderName(nullptr), 0);
    EXPECT_EQ(KbxVqApi_SetLogFolderName(u""), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The folder stays below the log root whatever the name says.
    EXPECT_EQ(KbxVqApi_SetLogFolderName(u"../Escaped"), 0);
    EXPECT_EQ(KbxVqApi_SetLogFolderName(u".."), 0);
}

TEST(ApiLogExports, FixedSettingsAreCapped) {
    CInterface& log = GetApiLog();
    KbxVqApi_SetLogSettings(0x12, 0, 0);
    // Zeros left both values as they were, so these are the settings from before the test. The
    // last call puts them back, because the log object is shared by the whole process.
    const DWORD life = log.LogLifeDays, dump = log.MaxDumpSize;
    EXPECT_EQ(log.LogLevelPos, 0x12u);
    EXPECT_EQ(log.bFixed, 1u);
    KbxVqApi_SetLogSettings(0xFFFFFFFF, 365, 100000);
    // The level is cut to its low 20 bits, while the days and the dump size are lowered to their
    // maximum.
    EXPECT_EQ(log.LogLevelPos, 0xFFFFFu);
    EXPECT_EQ(log.LogLifeDays, 90u);
    EXPECT_EQ(log.MaxDumpSize, 65535u);
    KbxVqApi_SetLogSettings(0x12, 0, 0);
    EXPECT_EQ(log.LogLifeDays, 90u) << "0 keeps the life in days";
    EXPECT_EQ(log.MaxDumpSize, 65535u) << "0 keeps the dump size";
    KbxVqApi_SetLogSettings(0x12, life, dump);
}

TEST(ApiLogExports, LinesGoIntoTheApplicationsFolderAndKeepTheLastError) {
    std::filesystem::remove_all(GetApiLog().LogRoot() / "ShopApp"); // left by an earlier run
    ASSERT_NE(KbxVqApi_SetLogFolderName(u"ShopApp"), 0);
    ASSERT_NE(KbxVqApi_SetLogModuleType(u"SHOP"), 0);
    const std::filesystem::path folder = std::filesystem::path(GetApiLog().LogRoot()) / "ShopApp";
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::u16string(KbxVqApi_GetLogRootFolder()), GetApiLog().LogRoot().u16string());

    // The dump flag is switched on here, so the line refused below is not missing merely because
    // its level was off.
    KbxVqApi_SetLogSettings(0x12 | 0x1000, 0, 0);
    // Two values no call here would set by chance. Logging does file work that can change both,
    // and an application must still find its own error afterwards.
    SetLastError(1234);
    errno = 42;
    KbxVqApi_OutputLog(0x10, nullptr, u"Sell", u"shop.c", 7, 1, 2, u"sold %d of %s", 3, u"bread");
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(errno, 42);
    // A dump flag is refused in a line; a dump goes through its own entry point.
    KbxVqApi_OutputLog(0x1000, nullptr, u"Sell", u"shop.c", 8, 1, 2, u"never written");
    const unsigned char bytes[] = {0x1B, 0x40, 0x0A};
    KbxVqApi_OutputLogDump(0, nullptr, u"Sell", u"shop.c", 9, 1, 2, u"receipt head", bytes, 3);
    EXPECT_EQ(GetLastError(), 1234u);

    const std::string text = folderText(folder);
    EXPECT_NE(text.find("sold 3 of bread"), std::string::npos) << text;
    EXPECT_NE(text.find("SHOP"), std::string::npos) << text;
    EXPECT_EQ(text.find("never written"), std::string::npos) << text;
    EXPECT_NE(text.find("receipt head"), std::string::npos) << text;
    EXPECT_NE(text.find("1B 40 0A"), std::string::npos) << text;
}

TEST(ApiLogExports, WithErrorsOnlyAnInformationLineWaitsInTheTraceRing) {
    std::filesystem::remove_all(GetApiLog().LogRoot() / "RingApp");
    ASSERT_NE(KbxVqApi_SetLogFolderName(u"RingApp"), 0);
    // Only 0x2 is on, so the 0x10 line below is not written when it is logged. The level is set
    // here because the previous test left a wider one.
    KbxVqApi_SetLogSettings(0x2, 0, 0);
    KbxVqApi_OutputLog(0x10, nullptr, u"QuietStep", u"shop.c", 11, 1, 2, u"quiet line");
    const std::filesystem::path folder = std::filesystem::path(GetApiLog().LogRoot()) / "RingApp";
    // Has to be read before the error is logged, since that error is what brings the ring into the
    // file.
    EXPECT_EQ(folderText(folder).find("QuietStep"), std::string::npos);
    KbxVqApi_OutputLog(0x2, nullptr, u"Fail", u"shop.c", 12, 1, 2, u"it failed");
    const std::string text = folderText(folder);
    const auto ring = text.find("QuietStep"), error = text.find("it failed");
    ASSERT_NE(ring, std::string::npos) << text;
    ASSERT_NE(error, std::string::npos) << text;
    EXPECT_LT(ring, error) << "the trace ring is written before the error line";
    EXPECT_EQ(text.find("quiet line"), std::string::npos) << "the ring keeps the place, not the text";
}

} // namespace
