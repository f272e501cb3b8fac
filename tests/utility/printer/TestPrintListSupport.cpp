#include "TestPrintListSupport.h"

#include "utility/printer/TestPrintOutput.h"
#include "utility/printer/UtlResources.h"

#include "platform/codepage/CodePage.h"

#include <cstdio>

void TestPrintListTest::SetUp() {
    resources_ = platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
    ASSERT_TRUE(resources_.isLoaded());
    SetResourceModule(&resources_);
    ASSERT_EQ(app_.Read_PrinterUtilityProfile(), 0);
    app_.localDataFolder = u"C:\\Data\\Printer\\";
    list_.mainApp = &app_;
}

void TestPrintListTest::TearDown() {
    SetResourceModule(nullptr);
}

int TestPrintListTest::add(int kind, Settings values, int position) {
    for (const auto& [name, value] : values)
        EXPECT_EQ(app_.SetProfileStr(name, value), 0) << platform::utf16ToUtf8(name);
    return list_.Regist_Cmd_To_DataList(kind, position);
}

TestPrintListTest::Bytes TestPrintListTest::bytesOf(int index) const {
    const TestPrintCmdItem& item = list_.items().at(std::size_t(index));
    std::u16string text = item.CmdStr;
    if (item.CmdType == TP_CMD_IMAGE && item.IntVal != 2) {
        EXPECT_EQ(list_.ReadFile_ImageCmdData(text), 0);
    }
    Bytes out;
    EXPECT_EQ(Convert_TestPrintCmd(text, item.CmdType == TP_CMD_BARCODE ? item.IntVal : -1, 1252, out), 0);
    return out;
}

std::vector<std::string> TestPrintListTest::describe(const CCmdListFunc& list) const {
    std::vector<std::string> lines;
    for (const TestPrintCmdItem& item : list.items()) {
        std::u16string text = item.CmdStr;
        if (item.CmdType == TP_CMD_IMAGE && item.IntVal != 2) {
            EXPECT_EQ(list.ReadFile_ImageCmdData(text), 0);
        }
        lines.push_back(std::to_string(item.CmdType) + "|" + platform::utf16ToUtf8(text) + "|" +
                        platform::utf16ToUtf8(item.StrVal) + "|" + std::to_string(item.IntVal) + "|" +
                        platform::utf16ToUtf8(item.DispStr));
    }
    return lines;
}

std::vector<std::uint8_t> hexBytes(const char* text) {
    std::vector<std::uint8_t> out;
    unsigned v = 0;
    int n = 0;
    for (const char* p = text; *p; ++p) {
        int d = -1;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        if (d < 0)
            continue;
        v = v << 4 | unsigned(d);
        if (++n == 2) {
            out.push_back(std::uint8_t(v));
            v = 0;
            n = 0;
        }
    }
    return out;
}

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (std::uint8_t c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    if (!s.empty())
        s.pop_back();
    return s;
}
