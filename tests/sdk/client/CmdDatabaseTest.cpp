// The command definition files: lines, tokens, quoted strings, comments, encodings.

#include "sdk/client/CmdDatabase.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

// Each row is parsed as a whole definition text and then looked up by name, which shows both the
// bytes read and the lines that are refused.
TEST(CmdDatabase, LinesRegisterTheirCommands) {
    struct Row {
        std::string text;
        std::string name;
        Bytes bytes; // empty: nothing registered
    };
    // Bytes are two-digit hex tokens with blanks between them, so 1B40 yields only 1B. A bad
    // digit, a blank before the line's end or a blank before # loses the whole command, while #
    // right after the closing quote starts a comment. An unclosed quote runs to the line's end,
    // and the first of two equal names stays.
    const Row rows[] = {
        {"A=1B 40\n", "A", {0x1B, 0x40}},
        {"A=1B40\n", "A", {0x1B}},
        {"A=1G\n", "A", {}},
        {"A=1B 40 \n", "A", {}},
        {"A=1B 40\r\n", "A", {0x1B, 0x40}},
        {"A= 1B\n", "A", {0x1B}},
        {"PRINT_TEST=1D 28 41 02 00 00 02 \"OK\"# test page\n",
         "PRINT_TEST",
         {0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, 0x02, 0x4F, 0x4B}},
        {"PRINT_TEST=1D 28 41 02 00 00 02 \"OK\" # test page\n", "PRINT_TEST", {}},
        {"B=\"ABC\" 0D\n", "B", {0x41, 0x42, 0x43, 0x0D}},
        {"B=\"A#C\" 0D\n", "B", {}},
        {"B=\"AB\n", "B", {0x41, 0x42}},
        {"X=01\nX=02\n", "X", {0x01}},
        {"=01\n", "", {}},
        {"no command here\n", "no command here", {}},
        {"T=\t1b 0a", "T", {0x1B, 0x0A}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A new database for each row, because names such as A and B recur and an earlier
        // definition would win.
        CCmdDatabase db;
        db.CreateTblCmdDataA(rows[i].text);
        const CCmdDatabase::Entry* e = db.find(rows[i].name);
        if (rows[i].bytes.empty()) {
            EXPECT_EQ(e, nullptr) << "row " << i;
        } else {
            ASSERT_NE(e, nullptr) << "row " << i;
            EXPECT_EQ(e->bytes, rows[i].bytes) << "row " << i;
        }
    }
}

TEST(CmdDatabase, LongNamesAreCut) {
    CCmdDatabase db;
    const std::string name(40, 'N');
    db.CreateTblCmdDataA(name + "=01\n");
    // Names are stored with their first 33 characters. The lookup does not cut its argument, so
    // the full 40 find nothing.
    EXPECT_NE(db.find(name.substr(0, 33)), nullptr);
    EXPECT_EQ(db.find(name), nullptr);
}

TEST(CmdDatabase, FilesByTheirEncoding) {
    kbxtest::TempRoot root;
    const std::string text = "A=1B 40\nB=\"OK\"\n";
    auto write = [&](const std::string& file, const Bytes& bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed on.
        std::ofstream(root.path() / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return (root.path() / file).u16string();
    };
    Bytes le = {0xFF, 0xFE}, be = {0xFE, 0xFF};
    // The text is ASCII, so a zero byte widens each character: A is 41 00 in le and 00 41 in be.
    for (char c : text) {
        le.insert(le.end(), {BYTE(c), 0});
        be.insert(be.end(), {0, BYTE(c)});
    }
    Bytes utf8 = {0xEF, 0xBB, 0xBF};
    utf8.insert(utf8.end(), text.begin(), text.end());
    Bytes sjis(text.begin(), text.end());
    // The pair lands between "A=" and "1B", so A must still read as 1B 40.
    sjis.insert(sjis.begin() + 2, {0x82, 0xA0}); // a double-byte character inside the line is dropped
    struct Row {
        std::string file;
        Bytes bytes;
        DWORD result;
    };
    // Both UTF-16 byte orders are accepted by their mark, and bytes without a mark are read as
    // they stand. A UTF-8 mark, a lone 0xFF and an empty file are refused with the result given.
    const Row rows[] = {{"le.txt", le, 0},     {"be.txt", be, 0},     {"utf8.txt", utf8, 11},
                        {"sjis.txt", sjis, 0}, {"empty.txt", {}, 24}, {"ff.txt", {0xFF, 0x41}, 11}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        CCmdDatabase db;
        EXPECT_EQ(db.SetupDatabase(write(rows[i].file, rows[i].bytes).c_str()), rows[i].result)
            << "row " << i;
        // Commands are looked up only for the files that were accepted.
        if (rows[i].result == 0) {
            ASSERT_NE(db.find("A"), nullptr) << "row " << i;
            EXPECT_EQ(db.find("A")->bytes, (Bytes{0x1B, 0x40})) << "row " << i;
            ASSERT_NE(db.find("B"), nullptr) << "row " << i;
            EXPECT_EQ(db.find("B")->bytes, (Bytes{0x4F, 0x4B})) << "row " << i;
        }
    }
    CCmdDatabase db;
    EXPECT_EQ(db.SetupDatabase((root.path() / "missing.txt").u16string().c_str()), 2u);
}
