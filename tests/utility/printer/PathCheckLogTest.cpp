// A path the Others page refuses for a character of its folders: the utility's log names the characters a
// folder may not hold; a file name with one of them is no reason to refuse. The write check the pages' Save
// buttons make before they touch anything, as a user without root's rights meets it.

#include "utility/printer/PageFiles.h"

#include "DebugLog.h"
#include "OtherUser.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PathCheckLog, AFolderWithAForbiddenCharacterIsRefusedWithTheSetInTheLog) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    EXPECT_EQ(IsValidFilePath(u"C:\\Settings\\printer's\\data.dat"), 0);
    const std::string lines = log.taken();
    EXPECT_NE(lines.find("] Contains invalid character.[ng word:/|?*'\"><]"), std::string::npos) << lines;
    EXPECT_EQ(IsValidFilePath(u"C:\\Settings\\printer's data.dat"), 1);
    EXPECT_EQ(IsValidFilePath(u"\\Settings\\data.dat"), 0);
    EXPECT_EQ(log.taken().find("Contains invalid character"), std::string::npos);
}

// The argument is the folder of the files: each refused or allowed case that comes out otherwise sets its bit.
KBXTEST_OTHER_USER_TASK(checkWriteAccess) {
    const std::u16string folder = std::filesystem::path(argument).u16string();
    int wrong = 0;
    wrong |= IsWriteDenied(folder + u"/readonly.snv") ? 0 : 1;
    wrong |= IsWriteDenied(folder + u"/locked/new.snv") ? 0 : 2;
    wrong |= IsWriteDenied(folder + u"/mine.snv") ? 4 : 0;
    wrong |= IsWriteDenied(folder + u"/new.snv") ? 8 : 0;
    return wrong;
}

TEST(PathCheckLog, AFileOrFolderTheUserMayNotWriteIsDeniedBeforeAnythingIsWritten) {
    const std::string unavailable = kbxtest::otherUserUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    char folderTemplate[] = "/tmp/kbx-write-check-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder = folderTemplate;
    std::filesystem::create_directory(folder / "locked");
    for (const char* name : {"readonly.snv", "mine.snv"})
        std::ofstream(folder / name) << "SNV";
    const uid_t other = kbxtest::kOtherUid;
    ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown((folder / "readonly.snv").c_str(), other, other), 0);
    ASSERT_EQ(::chmod((folder / "readonly.snv").c_str(), 0444), 0);
    ASSERT_EQ(::chown((folder / "mine.snv").c_str(), other, other), 0);
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0755), 0);
    EXPECT_EQ(kbxtest::runAsOtherUser("checkWriteAccess", folder.string()), 0)
        << "1: a read-only file allowed, 2: a folder of another allowed, 4 and 8: the user's own refused";
    std::filesystem::remove_all(folder);
}

} // namespace
