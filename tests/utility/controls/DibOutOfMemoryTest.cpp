// A picture whose pixel memory cannot be had: the result is the memory code each build's callers turn into
// their out-of-memory message, the plug-in logs the block it asked for, and the object stays empty. The
// program's operator new is replaced for this; it fails only large blocks, only while a test has armed it,
// on the arming thread.

#include "utility/controls/CMyDibSection2.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include "ReplacedNew.h"

#include <gtest/gtest.h>

namespace {
thread_local std::size_t t_failFrom = 0; // blocks of at least this many bytes fail; 0: off
} // namespace

bool kbxtest::failAllocation(std::size_t size) {
    return t_failFrom != 0 && size >= t_failFrom;
}

namespace {

TEST(DibOutOfMemory, AllocWithoutMemoryGivesEachBuildsMemoryCodeAndLeavesThePictureEmpty) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    struct Row {
        DibBuild build;
        int code;
        const char* line;
    } const rows[] = {
        {DibBuild::Utility, 102, ""},
        {DibBuild::UiPlugin, 220, "Failed to allocate memory area. [memory:40000]"},
    };
    for (const Row& row : rows) {
        CMyDibSection2 dib(row.build);
        ASSERT_EQ(dib.Alloc(4, 4, 24, 0), 0);
        log.taken();
        t_failFrom = 40000;
        const int result = dib.Alloc(100, 100, 32, 0); // 400 bytes a row, 40,000 in all
        t_failFrom = 0;
        EXPECT_EQ(result, row.code);
        EXPECT_FALSE(dib.HasBitmap()) << "the former picture was freed and nothing took its place";
        const std::string lines = log.taken();
        if (*row.line == '\0')
            EXPECT_EQ(lines, "");
        else
            EXPECT_NE(lines.find(row.line), std::string::npos) << lines;
        // The reshaping operations hand the code on and leave the picture empty too.
        ASSERT_EQ(dib.Alloc(100, 50, 32, 0), 0);
        t_failFrom = 40000;
        const int resized = dib.Resize(100, 100, 1, nullptr);
        t_failFrom = 0;
        EXPECT_EQ(resized, row.code);
        EXPECT_FALSE(dib.HasBitmap());
    }
}

} // namespace
