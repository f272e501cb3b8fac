// A path the Others page refuses for a character of its folders: the utility's log names the characters a
// folder may not hold; a file name with one of them is no reason to refuse.

#include "utility/printer/PageFiles.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
