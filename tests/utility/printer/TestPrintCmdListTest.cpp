// The test-print command list: each kind's command text, display text and bytes, the list's limits, and the
// conversion of command texts into printer bytes.

#include "DebugLog.h"
#include "TempRoot.h"
#include "TestPrintListSupport.h"

#include "utility/printer/TestPrintBarcode.h"
#include "utility/printer/TestPrintDlg.h"
#include "utility/printer/TestPrintOutput.h"

#include "CommLib/ModelDefinition.h"

#include "platform/codepage/CodePage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string u8(const std::u16string& s) {
    return platform::utf16ToUtf8(s);
}

TEST_F(TestPrintListTest, EachKindsTextDisplayAndBytes) {
    // The argument of FS C follows the system's ANSI code page, so the expected text is put
    // together at run time: 01 on a Japanese system (932), 00 elsewhere.
    const char* kanji = platform::ansiCodePage() == 932 ? "01" : "00";
    const std::string plainMode = std::string("1C43") + kanji + "1B4D00122E001B45001D21001C2D001B2D00";
    // A command text has hex digits for bytes, quoted parts for characters sent as they are, then
    // VT FF and the command's name. Rows whose bytes are nullptr skip the byte check. The drawer
    // times are sent in units of 2 ms: 50 becomes 25 (19) and 200 becomes 100 (64).
    struct Row {
        const char* source;
        int kind;
        Settings values;
        std::string cmdStr; // VT FF written as "|"
        const char* display;
        const char* bytes;
    } rows[] = {
        {"printer initialize", TP_CMD_PRINTER_INIT, {}, "1b\"@\"|Print init", "", "1B 40"},
        {"center justification",
         TP_CMD_POS,
         {{u"PRO_INT_TP_POS", u"1"}},
         "1b\"a\"01|Center justified",
         "Justification: Center",
         "1B 61 01"},
        {"right justification",
         TP_CMD_POS,
         {{u"PRO_INT_TP_POS", u"2"}},
         "1b\"a\"02|Right justified",
         "Justification: Right",
         "1B 61 02"},
        {"character data ABC",
         TP_CMD_CHAR,
         {{u"PRO_STR_TP_CHAR_DATA", u"ABC"}},
         "\"ABC\"|Character dataABC",
         "Characters: \"ABC\"",
         "41 42 43"},
        {"quotation marks inside the characters",
         TP_CMD_CHAR,
         {{u"PRO_STR_TP_CHAR_DATA", u"a\"b\"c"}},
         "\"a\"b\"c\"|Character dataa\"b\"c",
         "Characters: \"a\"b\"c\"",
         "61 22 62 22 63"},
        {"print mode, no code table", TP_CMD_DECORAT, {}, plainMode + "|Print Mode", "Font A", nullptr},
        {"print mode, font B and every decoration",
         TP_CMD_DECORAT,
         {{u"PRO_INT_TP_FONT_SIZE", u"1"},
          {u"PRO_INT_TP_DECORAT_STRONG", u"1"},
          {u"PRO_INT_TP_DECORAT_LENGTH", u"1"},
          {u"PRO_INT_TP_DECORAT_HORIZON", u"1"},
          {u"PRO_INT_TP_DECORAT_UNDER", u"1"}},
         std::string("1C43") + kanji + "1B4D01122E011B45011D21111C2D011B2D01|Print Mode",
         "Font B, Emphasized, Double height, Double width, Underline",
         nullptr},
        {"line feed", TP_CMD_LF, {}, "0A|LF", "Line feed", "0A"},
        {"full cut",
         TP_CMD_CUT,
         {{u"PRO_INT_TP_CUT", u"0"}},
         "1D\"V\"4100|Full cut",
         "Full cut",
         "1D 56 41 00"},
        {"partial cut",
         TP_CMD_CUT,
         {{u"PRO_INT_TP_CUT", u"1"}},
         "1D\"V\"4200|Partial cut",
         "Partial cut",
         "1D 56 42 00"},
        {"drawer pin 1, 50 ms on, 200 ms off",
         TP_CMD_DOROA,
         {{u"PRO_INT_TP_DOROA_OPEN", u"1"},
          {u"PRO_INT_TP_DOROA_ON_TIME", u"50"},
          {u"PRO_INT_TP_DOROA_OFF_TIME", u"200"}},
         "1B\"p\"011964|Drawer",
         "Drawer kick: Drawer 2, On time: 50, Off time: 200",
         "1B 70 01 19 64"},
        {"custom command typed with spaces",
         TP_CMD_CUSTOM,
         {{u"PRO_STR_TP_CUSTOM_CMD", u"1B 40 0A"}},
         "1B400A|Custom command",
         "Custom command: 1B 40 0A",
         "1B 40 0A"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Each row starts from a newly read profile and an empty list, so its command is at index
        // 0.
        ASSERT_EQ(app_.Read_PrinterUtilityProfile(), 0);
        list_.DelAll_Cmd();
        ASSERT_EQ(add(rows[i].kind, rows[i].values), 0) << "row " << i << " " << rows[i].source;
        const TestPrintCmdItem& item = list_.items().at(0);
        std::string expected = rows[i].cmdStr;
        // Every row needs a "|" in its text: without one, find gives npos and replace throws. The
        // mark avoids writing \x0C in the table, where a following hex digit would be taken into
        // the escape.
        expected.replace(expected.find('|'), 1, "\x0B\x0C");
        EXPECT_EQ(u8(item.CmdStr), expected) << "row " << i << " " << rows[i].source;
        EXPECT_EQ(u8(item.DispStr), rows[i].display) << "row " << i << " " << rows[i].source;
        EXPECT_EQ(item.CmdType, rows[i].kind) << "row " << i;
        if (rows[i].bytes) {
            EXPECT_EQ(hexText(bytesOf(0)), rows[i].bytes) << "row " << i << " " << rows[i].source;
        }
    }
    // The text the custom command was typed as stays with it.
    EXPECT_EQ(u8(list_.items()[0].StrVal), "1B 40 0A");
}

TEST_F(TestPrintListTest, ThePrintModeStartsWithTheCodeTableWhenThereIsOne) {
    // Table 0 is a real table and must give its command, so "no table" cannot be expressed as 0.
    // The row without one in the test above starts straight with 1C43.
    list_.codeTable = 0;
    ASSERT_EQ(add(TP_CMD_DECORAT), 0);
    EXPECT_TRUE(u8(list_.items()[0].CmdStr).starts_with("1B7400")) << "ESC t 0 first";
    list_.codeTable = 16;
    ASSERT_EQ(add(TP_CMD_DECORAT), 0);
    // The second command was appended, hence index 1. Five bytes as hex text with spaces between
    // them are 14 characters.
    EXPECT_EQ(hexText(bytesOf(1)).substr(0, 14), "1B 74 10 1C 43") << "ESC t 16, then FS C";
}

TEST_F(TestPrintListTest, EachBarcodeKindsCommand) {
    // Bytes by the layouts of the kind table; the 2D codes' counts are characters.
    struct Row {
        // The layouts differ in how the data ends. Kinds such as 0 and 9 close it with 00; kinds
        // such as 3 and 13 put a one-byte count in front (08 for eight characters, 0D for
        // thirteen); kinds such as 11 and 12 use a two-byte count, low byte first (03 00). Kinds 7
        // and 8 split the value after 13 digits and close both parts with 00.
        int kind;
        const char16_t* data;
        const char* bytes;
    } rows[] = {
        {0, u"A012345A", "1D 6B 06 41 30 31 32 33 34 35 41 00"},
        {1, u"ABC012", "1D 6B 04 41 42 43 30 31 32 00"},
        {2, u"012345", "1D 6B 05 30 31 32 33 34 35 00"},
        {3, u"\"#$.\".#/", "1D 6B 48 08 22 23 24 2E 22 2E 23 2F"},
        {4, u"gf!\"dABg", "1D 6B 49 08 67 66 21 22 64 41 42 67"},
        {5, u"49012347", "1D 6B 03 34 39 30 31 32 33 34 37 00"},
        {6, u"4901234567894", "1D 6B 02 34 39 30 31 32 33 34 35 36 37 38 39 34 00"},
        // The JAN13 example: the main code and the add-on, each ended by 00.
        {7, u"490123456789401", "1D 6B 16 34 39 30 31 32 33 34 35 36 37 38 39 34 00 30 31 00"},
        {8, u"490123456789401234", "1D 6B 16 34 39 30 31 32 33 34 35 36 37 38 39 34 00 30 31 32 33 34 00"},
        {9, u"012345678905", "1D 6B 00 30 31 32 33 34 35 36 37 38 39 30 35 00"},
        {10, u"012345000065", "1D 6B 01 30 31 32 33 34 35 30 30 30 30 36 35 00"},
        {11, u"ABC", "1D 70 00 00 00 00 00 03 00 41 42 43"},
        {12, u"ABC", "1D 70 01 02 4C 00 4D 03 00 41 42 43"},
        {13, u"1491234567890", "1D 6B 4B 0D 31 34 39 31 32 33 34 35 36 37 38 39 30"},
        {14, u"1491234567890", "1D 6B 4C 0D 31 34 39 31 32 33 34 35 36 37 38 39 30"},
        {15, u"1491234567890", "1D 6B 4D 0D 31 34 39 31 32 33 34 35 36 37 38 39 30"},
        {16, u"Sample", "1D 6B 4E 06 53 61 6D 70 6C 65"},
        {17, u"ABC", "1D 70 02 00 00 00 03 00 41 42 43"},
        {18, u"ABC", "1D 70 03 05 03 41 42 43"},
        {19, u"AB", "1D 70 04 00 02 41 42"},
        {20, u"AB", "1D 70 04 01 21 02 41 42"},
        {21, u"AB", "1D 70 04 02 02 02 41 42"},
        {22, u"ABC", "1D 70 05 00 00 00 03 00 41 42 43"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Empties the list before each row, so index 0 is that row's barcode and the last one
        // stays for the display check after the loop.
        list_.DelAll_Cmd();
        ASSERT_EQ(add(TP_CMD_BARCODE,
                      {{u"PRO_INT_TP_BARCODE_TYPE", platform::utf8ToUtf16(std::to_string(rows[i].kind))},
                       {u"PRO_STR_TP_BARCODE_VAL", rows[i].data}}),
                  0)
            << "row " << i;
        EXPECT_EQ(hexText(bytesOf(0)), rows[i].bytes) << "row " << i << " kind " << rows[i].kind;
        EXPECT_EQ(list_.items()[0].IntVal, rows[i].kind) << "row " << i;
        EXPECT_EQ(list_.items()[0].StrVal, rows[i].data) << "row " << i;
    }
    // Still the last row, kind 22, so this line has to change when a row is added after it.
    EXPECT_EQ(u8(list_.items()[0].DispStr), "Barcode: Aztec Code, ABC");
}

TEST_F(TestPrintListTest, TheTwoDimensionalCountsAreCorrectedForMultiByteCharacters) {
    // Two double-byte characters of code page 932: each count the list wrote grows by 2, at byte 7 (PDF417,
    // QR Code) or byte 6 (Data Matrix, Aztec); other kinds keep their bytes.
    const std::u16string data = u"\u65E5\u672C"; // two kanji, 93 FA 96 7B in code page 932
    // Kind 18 is the contrast: its count stays 02 although four bytes follow.
    struct Row {
        int kind;
        const char* bytes;
    } rows[] = {
        {11, "1D 70 00 00 00 00 00 04 00 93 FA 96 7B"},
        {12, "1D 70 01 02 4C 00 4D 04 00 93 FA 96 7B"},
        {17, "1D 70 02 00 00 00 04 00 93 FA 96 7B"},
        {22, "1D 70 05 00 00 00 04 00 93 FA 96 7B"},
        {18, "1D 70 03 05 02 93 FA 96 7B"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        list_.DelAll_Cmd();
        ASSERT_EQ(add(TP_CMD_BARCODE,
                      {{u"PRO_INT_TP_BARCODE_TYPE", platform::utf8ToUtf16(std::to_string(rows[i].kind))},
                       {u"PRO_STR_TP_BARCODE_VAL", data}}),
                  0)
            << "row " << i;
        Bytes out;
        // Converts directly with page 932 instead of going through the fixture's helper, so the
        // expected bytes do not depend on the system's code page.
        ASSERT_EQ(Convert_TestPrintCmd(list_.items()[0].CmdStr, rows[i].kind, 932, out), 0);
        EXPECT_EQ(hexText(out), rows[i].bytes) << "row " << i << " kind " << rows[i].kind;
    }
}

TEST(TestPrintBytes, CommandTextsOfThePartsExamples) {
    // Some texts are split into two literals after \x0C or \x0B because the next letter (C or B)
    // is a hex digit and would be read as part of the escape. A barcode kind of -1 means the text
    // is no barcode.
    struct Row {
        const char* source;
        std::u16string text;
        int barcodeKind;
        const char* bytes;
    } rows[] = {
        {"hex digits and a quoted @", u"1b\"@\"\x0B\x0CPrint init", -1, "1B 40"},
        {"ESC t 16 and quoted ABC",
         u"1B7410\"ABC\"\x0B\x0C"
         u"Character dataABC",
         -1, "1B 74 10 41 42 43"},
        {"an odd digit before a quotation mark",
         u"1B4\"A\"\x0B\x0C"
         u"Character dataA",
         -1, "1B 04 41"},
        {"a custom command",
         u"1B400A\x0B\x0C"
         u"Custom command",
         -1, "1B 40 0A"},
        {"the separator VT B",
         u"0A\x0B"
         u"Bname",
         -1, "0A"},
        {"an empty quoted part is skipped", u"1B\"\"40\x0B\x0CX", -1, "1B 40"},
        {"JAN13 with an add-on, two quoted parts",
         u"1D6B16\"49\"00\"01\"00\x0B\x0C"
         u"Barcode",
         7, "1D 6B 16 34 39 00 30 31 00"},
        {"no separator: the whole text", u"1B40", -1, "1B 40"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        Bytes out;
        // A single digit before a quotation mark is a byte of its own, so 1B4"A" gives 1B 04 41.
        // Everything from the VT on is the name and produces no bytes.
        ASSERT_EQ(Convert_TestPrintCmd(rows[i].text, rows[i].barcodeKind, 1252, out), 0) << "row " << i;
        EXPECT_EQ(hexText(out), rows[i].bytes) << "row " << i << " " << rows[i].source;
    }
    // A page the system does not know gives 105, even for a text without quoted characters to
    // convert.
    Bytes out;
    EXPECT_EQ(Convert_TestPrintCmd(u"1B40\x0B\x0CX", -1, 12345, out), 105) << "an unknown code page";
}

TEST(TestPrintBytes, CodeTablesToCodePages) {
    // A table without a matching code page gives -1, as 6 and 63 do, and so do the numbers 64 and
    // -1. Callers must check for that before they convert with the result.
    const std::pair<int, int> rows[] = {{0, 437}, {1, 932}, {16, 1252}, {48, 1254},
                                        {6, -1},  {63, -1}, {64, -1},   {-1, -1}};
    for (auto [table, page] : rows)
        EXPECT_EQ(CodeTableToCodePage(table), page) << "table " << table;
}

TEST_F(TestPrintListTest, LimitsPositionsAndTheInitializeCommand) {
    // Initialize off gives 118 and adds nothing.
    EXPECT_EQ(add(TP_CMD_PRINTER_INIT, {{u"PRO_INT_TP_PRINTER_INIT", u"0"}}), 118);
    EXPECT_EQ(list_.Get_CmdCount(), 0);
    // One command is in the list now, so the positions 0 and 1 are accepted and 2 is refused with
    // 101.
    ASSERT_EQ(add(TP_CMD_LF), 0);
    EXPECT_EQ(add(TP_CMD_LF, {}, 2), 101) << "position count + 1";
    ASSERT_EQ(add(TP_CMD_CUT, {}, -1), 0) << "-1 appends";
    // Position 2 is asked for and would be valid, yet the command goes to the front and moves the
    // others back: line feed to 1, cut to 2. The display count leaves this command out, hence one
    // less than the command count.
    ASSERT_EQ(add(TP_CMD_PRINTER_INIT, {{u"PRO_INT_TP_PRINTER_INIT", u"1"}}, 2), 0);
    EXPECT_EQ(list_.Get_CmdType(0), TP_CMD_PRINTER_INIT) << "put at 0 whatever was asked";
    EXPECT_EQ(list_.Get_CmdType(2), TP_CMD_CUT);
    EXPECT_EQ(list_.Get_DispItemCount(), list_.Get_CmdCount() - 1);
    EXPECT_TRUE(list_.Is_CmdExit());

    list_.DelAll_Cmd();
    // Fills the list to its limit without an initialize command. The next ordinary command gives
    // 12, while initialize still fits and makes 201. The limit then still holds for the others.
    for (int i = 0; i < CCmdListFunc::kMaxCommands; ++i)
        ASSERT_EQ(add(TP_CMD_LF), 0) << i;
    EXPECT_EQ(add(TP_CMD_CUT), 12) << "200 commands without initialize";
    EXPECT_EQ(add(TP_CMD_PRINTER_INIT), 0) << "initialize is not counted";
    EXPECT_EQ(list_.Get_CmdCount(), 201);
    EXPECT_EQ(add(TP_CMD_LF), 12);

    // A value the page never writes is refused, not built into other bytes.
    list_.DelAll_Cmd();
    EXPECT_EQ(add(TP_CMD_POS, {{u"PRO_INT_TP_POS", u"3"}}), 118);
    EXPECT_EQ(add(TP_CMD_CHAR, {{u"PRO_STR_TP_CHAR_DATA", u""}}), 118);
    // 256 characters would need a count of 0x100, which does not fit the single count byte of this
    // kind, so the command is refused rather than sent with a cut count.
    EXPECT_EQ(add(TP_CMD_BARCODE, {{u"PRO_INT_TP_BARCODE_TYPE", u"3"},
                                   {u"PRO_STR_TP_BARCODE_VAL", std::u16string(256, u'A')}}),
              118)
        << "a one-byte count holds 255 characters";
    // None of the three refusals may leave a partly built entry behind.
    EXPECT_EQ(list_.Get_CmdCount(), 0);
}

// A command that cannot be built says so in the utility's log, with its kind and the reason's code.
TEST_F(TestPrintListTest, ACommandThatCannotBeBuiltIsLogged) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    // Both calls give no position, and the log shows that as -1. The types 0 and 2 in the expected
    // lines are the kinds of the initialize and character commands.
    EXPECT_EQ(add(TP_CMD_PRINTER_INIT, {{u"PRO_INT_TP_PRINTER_INIT", u"0"}}), 118);
    EXPECT_EQ(add(TP_CMD_CHAR, {{u"PRO_STR_TP_CHAR_DATA", u""}}), 118);
    const std::string lines = log.taken();
    EXPECT_NE(lines.find("[type:0, pos:-1, err:118]"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[type:2, pos:-1, err:118]"), std::string::npos) << lines;
}

TEST_F(TestPrintListTest, CharacterPairsAndValues) {
    ASSERT_EQ(add(TP_CMD_DECORAT), 0);
    ASSERT_EQ(add(TP_CMD_CHAR, {{u"PRO_STR_TP_CHAR_DATA", u"Hi"}}), 0);
    ASSERT_EQ(add(TP_CMD_LF), 0);
    // True for a print mode directly followed by characters, so index 0 stands for the pair. The
    // characters themselves and the line feed give false.
    EXPECT_TRUE(list_.Is_CharCmd(0));
    EXPECT_FALSE(list_.Is_CharCmd(1));
    EXPECT_FALSE(list_.Is_CharCmd(2));
    std::u16string value;
    EXPECT_EQ(list_.Get_CmdStrVal(1, value), 0);
    EXPECT_EQ(value, u"Hi");
    // Index 3 is one past the end: the value query reports 121 and the type query -1, since 0 is
    // already a valid kind.
    EXPECT_EQ(list_.Get_CmdStrVal(3, value), 121);
    EXPECT_EQ(list_.Get_CmdType(3), -1);
    list_.Del_Cmd(-1);
    list_.Del_Cmd(3);
    EXPECT_EQ(list_.Get_CmdCount(), 3) << "indexes out of range delete nothing";
}

TEST(TestPrintBarcodeCheck, ThePartsCases) {
    // 0 accepts the value, 20 refuses its length and 21 one of its characters. ITF shows a length
    // rule (six digits pass, seven do not), and DataBar shows both: twelve digits and a letter
    // give 21, fourteen digits give 20. A kind outside the table is accepted unchecked.
    struct Row {
        const char* source;
        int kind;
        std::u16string value;
        int result;
    } rows[] = {
        {"empty", 9, u"", 20},
        {"empty Aztec", 22, u"", 20},
        {"UPC-A 11", 9, u"01234567890", 0},
        {"UPC-A 12", 9, u"012345678905", 0},
        {"UPC-A 10", 9, u"0123456789", 20},
        {"UPC-A 13", 9, u"0123456789012", 20},
        {"UPC-A eleven digits and a letter", 9, u"01234567890A", 0},
        {"ITF 6", 2, u"012345", 0},
        {"ITF 7", 2, u"0123456", 20},
        {"EAN-13+2 sample", 7, u"490123456789401", 0},
        {"EAN-13+2 add-on letters", 7, u"4901234567894AB", 21},
        {"EAN-13+2 first 13", 7, u"4901234567894", 20},
        {"EAN-13+5 sample", 8, u"490123456789401234", 0},
        {"EAN-13+5 16 characters", 8, u"4901234567894012", 20},
        {"DataBar twelve digits and a letter", 13, u"149123456789A", 21},
        {"DataBar fourteen digits", 13, u"14912345678901", 20},
        {"DataBar Expanded number sign", 16, u"AB#C", 21},
        {"DataBar Expanded one character", 16, u"A", 20},
        {"QR Code in Japanese", 12, u"\u65E5\u672C\u8A9E", 0},
        {"CODE39 non-ASCII", 1, u"AB\u00E9", 21},
        {"PDF417 500", 11, std::u16string(500, u'A'), 20},
        {"MaxiCode 138", 18, std::u16string(138, u'A'), 0},
        {"a kind outside the table", 23, u"x", 0},
        {"CODE93 sample", 3, u"\"#$.\".#/", 0},
        {"a control character", 4, u"A\tB", 21},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(Check_BarcodeValue(rows[i].kind, rows[i].value), rows[i].result)
            << "row " << i << " " << rows[i].source;
}

// A value with a character outside printable ASCII is named whole in the log; a character that only the kind
// refuses (a letter where digits belong) is named alone.
TEST(TestPrintBarcodeCheck, TheLogNamesTheRefusedValueOrCharacter) {
    // Constructed before the log and destroyed after it.
    kbxtest::TempRoot root;
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    // Takes out anything logged so far, so the searches below see just what these two checks
    // write.
    log.taken();
    EXPECT_EQ(Check_BarcodeValue(4, u"AB\tCD"), 21);
    std::string lines = log.taken();
    EXPECT_NE(lines.find("Unspecified character.[type:4, str:AB\tCD]"), std::string::npos) << lines;
    // The letter is a printable character, so it passes the general check and is refused by the
    // kind's own rule. That line names its code, 0x41, in place of the whole value.
    EXPECT_EQ(Check_BarcodeValue(13, u"149123456789A"), 21);
    lines = log.taken();
    EXPECT_NE(lines.find("Unspecified character.[type:13, char:0x41]"), std::string::npos) << lines;
}

TEST(TestPrintBarcodeCheck, EverySampleValuePassesItsKindsCheck) {
    // With flag 0x04 the table has all 23 kinds, as the next test shows, so no sample is left out
    // here.
    for (const BarcodeSampleRow& row : BarcodeSampleTable(0x04))
        EXPECT_EQ(Check_BarcodeValue(row.kind, row.sample), 0) << "kind " << row.kind;
}

TEST(TestPrintBarcodeCheck, TheKindsAModelOffers) {
    // Collects the kinds in table order, so the comparisons below check the order of the rows as
    // well as which ones are present.
    auto kinds = [](unsigned flags) {
        std::vector<int> k;
        for (const BarcodeSampleRow& row : BarcodeSampleTable(flags))
            k.push_back(row.kind);
        return k;
    };
    const std::vector<int> full = {9,  10, 6,  5,  1,  2,  0,  4,  3,  7,  8, 13,
                                   14, 15, 16, 12, 11, 17, 18, 19, 20, 21, 22};
    EXPECT_EQ(kinds(0x04), full);
    EXPECT_EQ(kinds(0x05), full);
    // Aztec (22) is the last row, so cutting off the end removes exactly that kind. Flag 0x01
    // alone lacks it, and 0x05 above has it because 0x04 is set too.
    EXPECT_EQ(kinds(0x01), std::vector<int>(full.begin(), full.end() - 1)) << "all but Aztec";
    // Without flags the kinds 13 to 16 and 19 to 22 are missing: 23 - 8 = 15.
    EXPECT_EQ(kinds(0x00), (std::vector<int>{9, 10, 6, 5, 1, 2, 0, 4, 3, 7, 8, 12, 11, 17, 18}))
        << "15 kinds, no GS1 DataBar";
    EXPECT_EQ(BarcodeCapability(FindModelDefinition(u"DNL KBX576VQ")), 0x01u);
}

} // namespace

namespace {

TEST(TestPrintBytes, TheCodeTableComesFromTheDriversPrivateDeviceMode) {
    // A device mode of 220 public bytes and an extra area; the private part carries "DNLU" at 4 and the code
    // table at 34.
    auto devMode = [](std::size_t extra, std::size_t privateAt, int codeTable, bool signed_) {
        // Both parts start as zeros, so a row without a signature differs from a signed one in
        // just those four bytes.
        std::vector<std::uint8_t> d(220 + extra, 0);
        d[68] = 220;
        // The extra size is stored low byte first: 1844 (0x0734) becomes 34 07. The public size of
        // 220 fits in one byte, so byte 69 stays 0.
        d[70] = static_cast<std::uint8_t>(extra);
        d[71] = static_cast<std::uint8_t>(extra >> 8);
        if (signed_) {
            // The signature is a 32-bit number stored low byte first, which is why its letters
            // stand in reverse order.
            const std::uint8_t sig[4] = {0x55, 0x4C, 0x4E, 0x44};
            std::copy(sig, sig + 4, d.begin() + std::ptrdiff_t(privateAt + 4));
        }
        d[privateAt + 34] = static_cast<std::uint8_t>(codeTable);
        d[privateAt + 35] = static_cast<std::uint8_t>(codeTable >> 8);
        return d;
    };
    // In the second row the extra area is 1900 bytes, so its last 1844 start at 276 while the
    // signed part starts at 220. Looking at the end alone would miss it, and the signature has to
    // be searched for.
    struct Row {
        const char* source;
        std::vector<std::uint8_t> devMode;
        int codeTable;
    } rows[] = {
        {"the last 1844 bytes of the extra area", devMode(1844, 220, 16, true), 16},
        {"found by its signature", devMode(1900, 220, 2, true), 2},
        {"no signature", devMode(1844, 220, 16, false), -1},
        {"'Specified Value'", devMode(1844, 220, 0xFFFF, true), -1},
        {"too short", std::vector<std::uint8_t>(60, 0), -1},
    };
    // -1 covers every case without a usable table: no signature, the value 0xFFFF, or 60 bytes,
    // which end before the size fields at 68.
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(CodeTableOfDevMode(rows[i].devMode), rows[i].codeTable)
            << "row " << i << " " << rows[i].source;
}

} // namespace
