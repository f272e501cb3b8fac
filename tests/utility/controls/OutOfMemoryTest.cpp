// Controls whose memory cannot be had. A picture without its pixel memory: the result is the memory code each
// build's callers turn into their out-of-memory message, the plug-in logs the block it asked for, and the
// object stays empty. A hex grid without its buffers: it refuses the buffer and keeps the one it had. The
// program's operator new is replaced for this; it fails only large blocks, only while a test has armed it,
// on the arming thread.

#include "utility/controls/CMyCtrlHexEdit.h"
#include "utility/controls/CMyDibSection2.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include "ReplacedNew.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <new>
#include <vector>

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

// The working copy and the undo ring are both had when the buffer is set, the ring's room for every record
// included, so an edit never asks for memory.
TEST(HexEditOutOfMemory, ABufferWithoutMemoryIsRefusedAndTheFormerOneStays) {
    CMyCtrlHexEdit grid;
    const std::uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(grid.Init_Buffer(4, 3, bytes), 0);
    std::vector<std::uint8_t> big(6000, 7);
    int result = -1;
    t_failFrom = 5000;
    try {
        result = grid.Init_Buffer(8000, 6000, big.data()); // the copy alone is 8,001 bytes
    } catch (const std::bad_alloc&) {
        result = -2;
    }
    t_failFrom = 0;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(grid.length(), 3);
    EXPECT_EQ(grid.capacity(), 4);
    // With the buffer set, an edit and its undo record take no memory of their own.
    ASSERT_EQ(grid.Init_Buffer(8000, 6000, big.data()), 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("AB"));
    bool recorded = true;
    t_failFrom = 1000;
    try {
        grid.Edit(CMyCtrlHexEdit::kPaste);
        grid.UndoRecord(1);
    } catch (const std::bad_alloc&) {
        recorded = false;
    }
    t_failFrom = 0;
    EXPECT_TRUE(recorded) << "the undo record of 6,001 bytes asked for memory";
    EXPECT_EQ(grid.length(), 6001);
}

} // namespace
