// What the session's dispatcher and the response filter write to the log where a caller's request cannot be
// served: the lines name what was asked for, so that a support reader sees which command or size was wrong.

#include "sdk/client/ApiObj.h"
#include "sdk/client/RespFilter.h"
#include "sdk/client/ValueNames.h"

#include "DebugLog.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

#define SKIP_UNLESS_READY(log)                                                                               \
    if (!(log).ready())                                                                                      \
    GTEST_SKIP() << "the log took its folder before this test (run it in a process of its own, as ctest "    \
                    "does)"

TEST(SdkDispatcherLog, LocalRequestsNameWhatCouldNotBeServed) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    SKIP_UNLESS_READY(log);
    const auto file = root.path() / "commands.txt";
    const std::string text = "PRINT_TEST=1D 28 41 02 00 00 02\n";
    kbxtest::writeFileBytes(file, std::vector<unsigned char>(text.begin(), text.end()));
    // A session on a port needs no service for the requests it answers itself.
    CApiObj session(u"", u"COM1:", sdk::OPEN_OPT_CLIENT_PORT_NAME);
    ASSERT_EQ(session.initError(), 0u);
    std::u16string path = file.u16string();
    path += u'\0';
    ASSERT_EQ(session.Control(1, SDK_CODE_CMD_FILE_REGIST, reinterpret_cast<const BYTE*>(path.data()),
                              DWORD(path.size() * 2), nullptr, nullptr, 0, nullptr, nullptr, 1000, 0),
              0u);
    log.taken();

    BYTE out[64] = {};
    DWORD returned = 0;
    const char name[] = "FEED_LINE";
    EXPECT_EQ(session.Control(2, SDK_CODE_CMD_FILE_LOAD, reinterpret_cast<const BYTE*>(name), sizeof name,
                              nullptr, out, sizeof out, &returned, nullptr, 1000, 0),
              22u);
    EXPECT_NE(log.taken().find("No command detected. [FEED_LINE]"), std::string::npos);

    EXPECT_EQ(
        session.Control(3, SDK_CODE_GET_FORM_INFO, nullptr, 0, nullptr, out, 4, &returned, nullptr, 1000, 0),
        122u);
    EXPECT_EQ(returned, 8u);
    EXPECT_NE(log.taken().find("The data area is too small. [4 < 8]"), std::string::npos);

    // A direct I/O whose buffers are missing names both buffers, pointers and sizes.
    EXPECT_EQ(session.Control(5, 2, nullptr, 5, nullptr, nullptr, 0, nullptr, nullptr, 1000, 0), 87u);
    EXPECT_NE(log.taken().find("[0005] DIRECT_IO Invalid parameter. [pInBuf:0x00000000, cbInBuf:5, "
                               "pOutBuf:0x00000000, cbOutBuf:0]"),
              std::string::npos);

    // A session on a port has no printer and so no paper list.
    EXPECT_EQ(
        session.Control(4, SDK_CODE_GET_FORM_INFO, nullptr, 0, nullptr, out, 8, &returned, nullptr, 1000, 0),
        232u);
    EXPECT_NE(log.taken().find("No form data."), std::string::npos);
}

TEST(SdkDispatcherLog, ScannerFramesCutShortSayThatTheRestIsAwaited) {
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    SKIP_UNLESS_READY(log);
    const sdk::CmdRespSelector scanner{0, 0xFF, 0x2E};
    struct Row {
        std::vector<BYTE> input;
        const char* line;
    } const rows[] = {
        {{0x55, 0x12}, "No trailing data in buffer after 1st header, continue. [mask:0xff, size:2>1byte]"},
        {{0x12, 0x20},
         "No trailing data in buffer after connection status, continue. [mask:0xff, size:2>1byte]"},
    };
    for (const Row& row : rows) {
        std::vector<BYTE> in = row.input;
        BYTE out[8] = {};
        DWORD needed = 0;
        EXPECT_EQ(FilterRespData(scanner, in.data(), DWORD(in.size()), out, sizeof out, &needed, nullptr),
                  996u);
        EXPECT_NE(log.taken().find(row.line), std::string::npos) << row.line;
    }
}

} // namespace
