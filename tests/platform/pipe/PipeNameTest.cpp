#include "platform/pipe/PipeName.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(PipeName, SocketFileNames) {
    struct Row {
        std::u16string name;
        DWORD result;
        std::string file;
        const char* why;
    };
    const Row rows[] = {
        {u"\\\\.\\pipe\\dnl2s_sdk_root", ERROR_SUCCESS, "dnl2s_sdk_root", "the SDK's root pipe"},
        {u"\\\\.\\PIPE\\DNL2S_COM1_000", ERROR_SUCCESS, "dnl2s_com1_000", "names fold to lower case"},
        {u"\\\\.\\pipe\\a b/c\\d", ERROR_SUCCESS, "a%20b%2Fc%5Cd", "separators and blanks are escaped"},
        {u"\\\\.\\pipe\\..", ERROR_SUCCESS, "%2E.", "no '.' or '..' file"},
        {u"\\\\.\\pipe\\.x,y%", ERROR_SUCCESS, "%2Ex%2Cy%25", "leading dot, comma and percent escaped"},
        {u"\\\\.\\pipe\\\u00e9\u00c9", ERROR_SUCCESS, "%C3%89%C3%89",
         "folded beyond ASCII, then UTF-8 bytes"},
        {u"\\\\server\\pipe\\x", ERROR_BAD_NETPATH, "", "a pipe of another machine"},
        {u"\\\\.\\pipe\\", ERROR_INVALID_NAME, "", "empty name"},
        {u"\\\\.\\mailslot\\x", ERROR_INVALID_NAME, "", "not a pipe"},
        {u"pipe\\x", ERROR_INVALID_NAME, "", "no machine part"},
        {u"\\\\\\pipe\\x", ERROR_INVALID_NAME, "", "empty machine part"},
        {u"", ERROR_INVALID_NAME, "", "empty text"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        std::string file = "left over";
        EXPECT_EQ(pipeSocketName(rows[i].name, file), rows[i].result) << "row " << i << ": " << rows[i].why;
        EXPECT_EQ(file, rows[i].file) << "row " << i << ": " << rows[i].why;
    }
}

TEST(PipeName, LongNamesAreShortenedWithAHashOfTheWhole) {
    // A port name of 255 characters in a print pipe name.
    const std::u16string port(255, u'p');
    std::string a, b, c;
    ASSERT_EQ(pipeSocketName(u"\\\\.\\pipe\\dnl2s_" + port + u"_000", a), ERROR_SUCCESS);
    ASSERT_EQ(pipeSocketName(u"\\\\.\\pipe\\dnl2s_" + port + u"_002", b), ERROR_SUCCESS);
    ASSERT_EQ(pipeSocketName(u"\\\\.\\PIPE\\DNL2S_" + std::u16string(255, u'P') + u"_000", c), ERROR_SUCCESS);
    EXPECT_EQ(a.size(), kMaxPipeFileNameLength);
    EXPECT_EQ(a.substr(0, 6), "dnl2s_");
    EXPECT_EQ(a[47], '~');
    EXPECT_NE(a, b) << "names that differ only at the end stay apart";
    EXPECT_EQ(a, c) << "folding comes before the hash";
    std::string tooLong;
    EXPECT_EQ(pipeSocketName(u"\\\\.\\pipe\\" + std::u16string(kMaxPipeNameLength, u'x'), tooLong),
              ERROR_INVALID_NAME);
}

TEST(PipeName, FoldersFollowTheRoot) {
    kbxtest::TempRoot root;
    EXPECT_EQ(machineSocketFolder("kbxvq"), root.path() / "Run" / "kbxvq");
    EXPECT_EQ(userSocketFolder("kbxapp"), root.path() / "Run" / "kbxapp");
}
