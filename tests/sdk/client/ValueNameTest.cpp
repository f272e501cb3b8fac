// Value names to control codes, the built-in command table, and the mapping of results to the entry points'
// codes.

#include "sdk/client/ApiObj.h"
#include "sdk/client/Interface.h"
#include "sdk/client/PortObj.h"
#include "sdk/client/ValueNames.h"

#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs fixed rows of inputs through the client library's name, command, result, time-out and port
// functions and compares the answers with the expected ones. The tables hold ordinary inputs next
// to near misses, so a changed rule shows up as the row index printed on failure. The time-out
// test alone sets up stored state: it works on registry values under a temporary root, and there
// the order of its steps matters. The other tests pass constant data and can run in any order.
TEST(ValueNames, NamesGiveTheirControlCodes) {
    struct Row {
        const char16_t* name;
        // The DIRECT_IO codes are built from bits: WAIT adds 0x00200000, NASB 0x00100000 and ASB
        // 0x10000000 to 0x00800002, so DIRECT_IO_WAIT_ASB is 0x10A00002. A code of 0 marks a name
        // that is refused, such as DIRECT_IO_X. A name outside the special families gives 22,
        // whether or not such a command exists.
        DWORD code;
    };
    // The value-name table, with the names that begin like a family but are not one of it.
    const Row rows[] = {
        {nullptr, 0x00000002},
        {u"DIRECT_IO", 0x00800002},
        {u"DIRECT_IO_WAIT", 0x00A00002},
        {u"DIRECT_IO_NASB", 0x00900002},
        {u"DIRECT_IO_WAIT_NASB", 0x00B00002},
        {u"DIRECT_IO_ASB", 0x10800002},
        {u"DIRECT_IO_WAIT_ASB", 0x10A00002},
        {u"direct_io_nasb", 22}, // compared case-sensitively: a command name
        {u"DIRECT_IO_X", 0},
        {u"GET_RAW_DATA_RESP", 4},
        {u"GET_RAW_DATA_CLR", 1},
        {u"GET_RAW_DATA_EXEC_RESP", 0x00020004},
        {u"GET_RAW_DATA", 0},
        {u"SDK_GET_ASB", 3},
        {u"SDK_GET_ASB_NO_CLR_CBS", 12},
        {u"SDK_SET_TIMEOUT", 19},
        {u"SDK_SET_CBS", 20},
        {u"SDK_SET_RESET", 8},
        {u"SDK_CANCEL_IO", 0},
        {u"SDK_CANCEL_IO_EX", 14},
        {u"SDK_SET_LOCK", 6},
        {u"SDK_CLR_LOCK", 7},
        {u"SDK_SYNC_COM", 10},
        {u"SDK_GET_FORM_INFO", 26},
        {u"SDK_GET_PRINTER_INFO2", 27},
        {u"SDK_DIS_OUTPUT_ASB_CMD", 0},
        {u"SDK_FOO", 0},
        {u"CMD_FILE_REGIST", 23},
        {u"CMD_FILE_LOAD", 24},
        {u"CMD_FILE_X", 0},
        {u"AUTO_STATUS_BACK", 0},
        {u"REG_NV_IMAGE_KEYCODE_RESP", 21},
        {u"CIL_GET_DATA_FOR_DEBUG", 0},
        {u"MODEL_NAME", 22},
        {u"XYZ", 22},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(ConvertValueNameToCtrlCode(rows[i].name), rows[i].code) << "row " << i;
}

TEST(ValueNames, TheCommandTableAnswersTheFirstRowOfAName) {
    const CmdInfo* table = BuiltinCmdTable();
    int rows = 0;
    // The table ends at a row with an empty name. That end row is not counted, and without it the
    // loop would run past the array.
    while (table[rows].name[0])
        ++rows;
    EXPECT_EQ(rows, 66);

    struct Row {
        const char16_t* name;
        std::vector<BYTE> cmd;
        DWORD size;
        BYTE mask, dat;
    };
    const Row rows2[] = {
        {u"MODEL_NAME", {0x1D, 0x49, 0x43}, 0, 0xFF, 0x02},
        {u"FUNCTION_SET_RESP", {0x12, 0x6C, 0x00}, 40, 0xFF, 0x0E},
        {u"MAIT_CNT_CUT_TIMES", {0x1D, 0x67, 0x32, 0x00, 0x32, 0x00}, 4, 0xFF, 0x0E},
        {u"HFONT_16_CHECKSUM", {0x1B, 0x79, 0x01, 0xFF, 0x03}, 2, 0xFF, 0x0E},
        {u"COMMAND_SYSTEM_RESP",
         {0x16, 0x1B, 0x43, 0x4D, 0x44, 0x53, 0x01, 0x00, 0x00, 0x00, 0x00},
         0,
         0xFF,
         0x0E},
        {u"DISP_MODEL_NAME",
         {0x1F, 0x4C, 0x44, 0x31, 0x04, 0x00, 0x00, 0x00, 0x49, 0x44, 0x54, 0x43},
         0,
         0xFF,
         0x12},
    };
    for (std::size_t i = 0; i < std::size(rows2); ++i) {
        const BYTE* cmd = nullptr;
        DWORD length = 0;
        sdk::CmdRespSelector selector;
        // A failed lookup stops the test here, because the pointer and length would then describe
        // no command.
        ASSERT_TRUE(AnalyzeValueNameReq(rows2[i].name, &cmd, &length, &selector)) << "row " << i;
        // The bytes are compared by the returned length because commands may contain zeros:
        // MAIT_CNT_CUT_TIMES has six bytes, and stopping at the first zero would give three.
        EXPECT_EQ(std::vector<BYTE>(cmd, cmd + length), rows2[i].cmd) << "row " << i;
        EXPECT_EQ(selector, (sdk::CmdRespSelector{rows2[i].size, rows2[i].mask, rows2[i].dat}))
            << "row " << i;
    }
    const BYTE* cmd = nullptr;
    DWORD length = 0;
    sdk::CmdRespSelector selector;
    // The same name still gets control code 22 in the test above, so only this lookup tells that
    // no such command exists.
    EXPECT_FALSE(AnalyzeValueNameReq(u"XYZ", &cmd, &length, &selector));
}

TEST(ValueNames, ResultsReachTheCallerAsTheirWin32Codes) {
    struct Row {
        DWORD in, out;
    };
    // 997, 258 and 121 all become 1460, and 1000 and 996 become 1627. The other rows pass
    // unchanged, among them 1460 itself.
    const Row rows[] = {{0, 0},      {87, 87},     {1460, 1460}, {2402, 2402}, {3012, 3012}, {997, 1460},
                        {258, 1460}, {1000, 1627}, {996, 1627},  {55, 55},     {1626, 1626}, {121, 1460}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(ValidateWin32Error(rows[i].in), rows[i].out) << "row " << i;
}

TEST(ValueNames, TheDefaultTimeOutComesFromTheSpoolersRetryTimeOut) {
    kbxtest::TempRoot root;
    const char16_t* const key = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
    // This has to run before the key is created below, since a missing key and a missing value
    // give different defaults: 60000 and 90000.
    EXPECT_EQ(GetTransmissionRetryTimeout(), 60000u) << "no key";
    platform::RegistryKey k;
    ASSERT_EQ(platform::RegistryKey::create(platform::RegistryHive::LocalMachine, key, k), 0u);
    EXPECT_EQ(GetTransmissionRetryTimeout(), 90000u) << "no value";
    // The text is in seconds and the result in milliseconds. The rows fit a range of 3 to 90
    // seconds: 2 is raised to 3000 and 600 lowered to 90000. Text that is no number, here a 3
    // followed by a letter O, gives 90000, as does empty text.
    const std::pair<const char16_t*, DWORD> texts[] = {{u"2", 3000},    {u"30", 30000}, {u"90", 90000},
                                                       {u"600", 90000}, {u"3O", 90000}, {u"", 90000}};
    for (const auto& [text, ms] : texts) {
        ASSERT_EQ(k.setString(u"TransmissionRetryTimeout", text), 0u);
        EXPECT_EQ(GetTransmissionRetryTimeout(), ms) << "text " << platform::utf16ToUtf8(text);
    }
    // This replaces the text with a value of another type under the same name. It then counts like
    // a missing key, not like the text 30.
    ASSERT_EQ(k.setDword(u"TransmissionRetryTimeout", 30), 0u);
    EXPECT_EQ(GetTransmissionRetryTimeout(), 60000u) << "a number that is no text";
}

TEST(ValueNames, PortNamesAreNormalised) {
    // Letters become lower case and characters such as < | ? * / become underscores, while dots
    // stay. One colon at the end is dropped and an earlier one is replaced, so X:: gives x_.
    const std::pair<std::u16string, std::u16string> rows[] = {{u"USB001", u"usb001"},
                                                              {u"COM3:", u"com3"},
                                                              {u"IP_10.0.0.1", u"ip_10.0.0.1"},
                                                              {u"A<b>|c?*/", u"a_b__c___"},
                                                              {u"X::", u"x_"}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(NormalizePortName(rows[i].first), rows[i].second) << "row " << i;
}
