// Text encodings: decoding with byte order marks, every code page of the encoding table, encoding with and
// without marks and reported lengths, the kept last conversion, and the line reader.

#include "KbxFileTestSupport.h"
#include "Models/Common/KbxStringEncode.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace fs = std::filesystem;
using kbxfiletest::win;
using kbxfiletest::writeText;

namespace {

// Reads blank-separated hex tokens such as "EF BB BF" and stops at the first token that is not
// hex, so a typo in a table row shortens the data instead of raising an error. A token above FF
// would lose its high bits in the cast.
std::vector<unsigned char> hex(const char* text) {
    std::vector<unsigned char> bytes;
    std::istringstream in(text);
    unsigned v;
    while (in >> std::hex >> v)
        bytes.push_back(static_cast<unsigned char>(v));
    return bytes;
}

// Turns UTF-16 text into plain ASCII such as "U+FFFE U+41 ", so a failed comparison prints code
// units that can be read on any console. Surrogates are shown as two separate units.
std::string show(const std::u16string& s) {
    std::ostringstream out;
    for (char16_t c : s)
        out << "U+" << std::hex << std::uppercase << unsigned(c) << ' ';
    return out.str();
}

// Writes the low byte first by shifting, so the result is UTF-16LE whatever the byte order of the
// host: U+65E5 becomes E5 65. Neither a mark nor a terminating zero is added.
std::vector<unsigned char> bytesOf(const std::u16string& text) {
    std::vector<unsigned char> b;
    for (char16_t c : text) {
        b.push_back(static_cast<unsigned char>(c));
        b.push_back(static_cast<unsigned char>(c >> 8));
    }
    return b;
}

// One decoding case: the raw bytes as hex, the encoding id handed to StringEncode, and the text it
// must give. The source string only labels the row in failure messages.
struct DecodeRow {
    const char* bytes;
    std::uint32_t encoding;
    std::u16string expected;
    const char* source;
};

// Ids 1 to 16 each have at least one row, with 0 and 17 as the neighbours just outside the table.
// The bytes 41 00 42 appear twice on purpose: under id 7 they are one whole unit plus a dropped
// odd byte, while under id 11 the text stops at the zero before 42 is reached.
const DecodeRow kDecodeRows[] = {
    {"EF BB BF 41 42", 1, u"AB", "worked example: UTF-8 mark removed"},
    {"EF BB BF 41 42", 11,
     u"\u00EF\u00BB\u00BF"
     u"AB",
     "worked example: the mark is text in 1252"},
    {"FF FE 41 00", 7, u"A", "worked example: UTF-16LE mark removed"},
    {"00 41", 8, u"A", "worked example: UTF-16BE byte swap"},
    {"FE FF 00 41 00 42", 8, u"AB", "UTF-16BE mark removed"},
    {"FE FF 41 00", 7,
     u"\uFFFE"
     u"A",
     "a mark of the other order stays in the data"},
    {"41 00 42", 7, u"A", "odd byte count rounded down to whole units"},
    {"41 FF 42", 1,
     u"A\uFFFD"
     u"B",
     "invalid UTF-8 byte replaced, as the system's conversion does"},
    {"41 00 42", 11, u"A", "the text ends at its first zero byte"},
    {"A1", 2, u"\u0E01", "874: hand decode, THAI CHARACTER KO KAI"},
    {"93 FA 96 7B", 3, u"\u65E5\u672C", "932: Shift-JIS of the two characters for Japan"},
    {"C8 D5 B1 BE", 4, u"\u65E5\u672C", "936: GBK of the two characters for Japan"},
    {"C7 D1 B1 B9", 5, u"\uD55C\uAD6D", "949: the two Hangul syllables for Korea"},
    {"A4 E9 A5 BB", 6, u"\u65E5\u672C", "950: Big5 of the two characters for Japan"},
    {"A3 B9", 9, u"\u0141\u0105", "1250: L with stroke, a with ogonek"},
    {"C0 FF", 10, u"\u0410\u044F", "1251: capital A, small ya"},
    {"80 DC", 11, u"\u20AC\u00DC", "1252: euro sign, U with diaeresis"},
    {"C1", 12, u"\u0391", "1253: capital alpha"},
    {"D0", 13, u"\u011E", "1254: G with breve"},
    {"E0", 14, u"\u05D0", "1255: alef"},
    {"C7", 15, u"\u0627", "1256: alef"},
    {"C0", 16, u"\u0104", "1257: A with ogonek"},
    {"41 42", 0, u"", "id 0 is no encoding"},
    {"41 42", 17, u"", "id 17 is no encoding"},
    {"EF BB BF", 1, u"", "only a mark: empty text"},
};

TEST(StringEncode, DecodesEveryEncodingOfTheTable) {
    for (std::size_t i = 0; i < std::size(kDecodeRows); ++i) {
        const DecodeRow& row = kDecodeRows[i];
        std::vector<unsigned char> bytes = hex(row.bytes);
        bytes.push_back(0); // callers keep a zero byte after the data
        // The size excludes the zero byte appended above, so that byte must not show up in the
        // decoded text.
        StringEncode text(bytes.data(), std::uint32_t(bytes.size() - 1), row.encoding);
        EXPECT_EQ(show(text.text()), show(row.expected)) << "row " << i << " (" << row.source << ")";
    }
}

// The claimed size of 10 must not lead to a read when the pointer is null.
TEST(StringEncode, NullBytesGiveAnEmptyText) {
    StringEncode text(nullptr, 10, 1);
    EXPECT_TRUE(text.text().empty());
    // An arbitrary non-zero start value, so that a write of 0 by encode would be noticed as well.
    std::uint32_t length = 77;
    EXPECT_EQ(text.encode(&length, 7, false), nullptr);
    EXPECT_EQ(length, 77u) << "the out length is set only when bytes are returned";
}

// One encoding case. The length counts the terminating zero for single-byte and multibyte output
// but not for UTF-16: "AB" without a mark is 3 in UTF-8 and 4 in UTF-16LE. In rows with no
// expected bytes the length field is not compared.
struct EncodeRow {
    std::u16string text;
    std::uint32_t encoding;
    bool bom;
    const char* expected; // nullptr: no bytes
    std::uint32_t length;
    const char* source;
};

const EncodeRow kEncodeRows[] = {
    {u"AB", 1, true, "EF BB BF 41 42 00", 6, "worked example: UTF-8 with mark, the zero counts"},
    {u"AB", 1, false, "41 42 00", 3, "worked example: UTF-8 without mark"},
    {u"AB", 7, true, "FF FE 41 00 42 00", 6, "worked example: UTF-16LE with mark"},
    {u"AB", 8, true, "FE FF 00 41 00 42", 6, "worked example: UTF-16BE with mark"},
    {u"AB", 7, false, "41 00 42 00", 4, "UTF-16LE: the terminating unit does not count"},
    {u"AB", 8, false, "00 41 00 42", 4, "UTF-16BE without mark"},
    {u"AB", 11, true, "41 42 00", 3, "the mark flag has no effect outside UTF-8"},
    {u"\u65E5\u672C", 3, false, "93 FA 96 7B 00", 5, "932: Shift-JIS"},
    {u"\u65E5\u672C", 1, false, "E6 97 A5 E6 9C AC 00", 7, "UTF-8 of the two characters for Japan"},
    {u"\u20AC", 11, false, "80 00", 2, "1252: euro sign"},
    {u"\u65E5", 11, false, "3F 00", 2, "a character 1252 cannot hold becomes the default '?'"},
    {u"\u0410", 10, false, "C0 00", 2, "1251: capital A"},
    {u"", 1, false, "00", 1, "empty text: only the terminating zero"},
    {u"", 7, false, nullptr, 0, "empty text has no UTF-16 bytes"},
    {u"AB", 0, false, nullptr, 0, "id 0 is no encoding"},
    {u"AB", 17, true, nullptr, 0, "id 17 is no encoding"},
};

TEST(StringEncode, EncodesWithMarksAndReportedLengths) {
    for (std::size_t i = 0; i < std::size(kEncodeRows); ++i) {
        const EncodeRow& row = kEncodeRows[i];
        // The input always goes in as UTF-16LE without a mark (id 7), so a row tests the
        // conversion out of the same decoded text whichever id it asks for.
        const std::vector<unsigned char> utf16 = bytesOf(row.text);
        StringEncode text(utf16.data(), std::uint32_t(utf16.size()), 7);
        // No row expects this value, so finding it afterwards shows that encode left the out
        // parameter alone.
        std::uint32_t length = 0xDEAD;
        const std::uint8_t* bytes = text.encode(&length, row.encoding, row.bom);
        if (!row.expected) {
            EXPECT_EQ(bytes, nullptr) << "row " << i << " (" << row.source << ")";
            EXPECT_EQ(length, 0xDEADu) << "row " << i << ": length set without bytes";
            continue;
        }
        // A fatal check, because the lines below read through the pointer.
        ASSERT_NE(bytes, nullptr) << "row " << i << " (" << row.source << ")";
        EXPECT_EQ(length, row.length) << "row " << i << " (" << row.source << ")";
        const std::vector<unsigned char> expected = hex(row.expected);
        const std::vector<unsigned char> actual(bytes, bytes + expected.size());
        EXPECT_EQ(kbxtest::firstDifference(expected, actual), "") << "row " << i << " (" << row.source << ")";
        // A zero unit (UTF-16) or byte follows what is reported.
        EXPECT_EQ(bytes[row.length], 0) << "row " << i;
        // A UTF-16 terminator is two bytes wide, so its second byte is checked too: for "AB" with
        // id 7 and no mark the length is 4, and bytes 4 and 5 must both be zero.
        if (row.encoding == 7 || row.encoding == 8) {
            EXPECT_EQ(bytes[row.length + 1], 0) << "row " << i;
        }
    }
}

// Buffer reuse is judged by comparing pointers. A repeated request must return the same address
// and still report the length, while a changed mark flag must give new contents.
TEST(StringEncode, KeepsTheLastConversion) {
    const std::vector<unsigned char> utf16 = bytesOf(u"AB");
    StringEncode text(utf16.data(), std::uint32_t(utf16.size()), 7);

    std::uint32_t length = 0;
    const std::uint8_t* decoded = text.encode(&length, 7, false);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(length, 4u) << "the decoded text is the last conversion: UTF-16LE without mark";

    const std::uint8_t* first = text.encode(&length, 1, true);
    // A separate variable starting at 0, so the 6 expected below can only come from the second
    // call and not be left over from the first.
    std::uint32_t again = 0;
    const std::uint8_t* second = text.encode(&again, 1, true);
    EXPECT_EQ(first, second) << "the same id and flag return the same buffer";
    EXPECT_EQ(again, 6u);

    const std::uint8_t* other = text.encode(&length, 1, false);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(length, 3u) << "another flag converts again";
    EXPECT_EQ(other[0], 0x41);
}

// Checks the values on both sides of the special languages (1 and 3 around 2, 8 and 12 around 9 to
// 11) and a negative one, which must fall back to 11. The results are the ids used in the decode
// table, so language 2 gives 3, code page 932.
TEST(StringEncode, DefaultEncodingForLanguage) {
    struct Row {
        std::int32_t language;
        std::uint32_t encoding;
    };
    // The language table: 2 Japanese, 9 Simplified Chinese, 10 Polish, 11 Russian; the rest Western.
    const Row rows[] = {{2, 3},  {9, 4},  {10, 9}, {11, 10}, {0, 11},
                        {1, 11}, {3, 11}, {8, 11}, {12, 11}, {-1, 11}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(StringEncode::defaultEncodingForLanguage(rows[i].language), rows[i].encoding)
            << "row " << i;
        // The free function has to agree with the static method for every language listed.
        EXPECT_EQ(AnsiEncodingKind(rows[i].language), rows[i].encoding) << "row " << i;
    }
}

// One line-reader case: the file's bytes, the id they are decoded from, the id each line is
// encoded to, and the exact buffers expected.
struct LinesRow {
    const char* content; // file bytes as hex ("" for an empty file)
    std::uint32_t input;
    std::uint32_t output;
    std::vector<const char*> lines; // each line's bytes as hex, with its zero bytes
    const char* source;
};

// Any unbroken run of CR and LF counts as one separator, so blank lines inside a text vanish. In
// the first row the run 0D 0A 0D 0A ends "a", the last 0A ends "b", and no third line follows. A
// run at the very start still ends an empty line.
const LinesRow kLinesRows[] = {
    {"61 0D 0A 0D 0A 62 0A", 1, 7, {"61 00 00 00", "62 00 00 00"}, "worked example: a CR LF CR LF b LF"},
    {"0D 0A 61", 1, 7, {"00 00", "61 00 00 00"}, "worked example: a leading separator gives an empty line"},
    {"61 0D 0D 0A 62", 1, 7, {"61 00 00 00", "62 00 00 00"}, "CR CR LF is one separator"},
    {"61 0A 62", 1, 7, {"61 00 00 00", "62 00 00 00"}, "LF endings, no separator at the end"},
    {"EF BB BF 78 3B 79 0D 0A", 1, 7, {"78 00 3B 00 79 00 00 00"}, "label-type names: UTF-8 with mark"},
    {"FF FE 61 00 0D 00 0A 00 62 00", 7, 7, {"61 00 00 00", "62 00 00 00"}, "UTF-16LE input"},
    {"93 FA 96 7B 0A 41", 3, 7, {"E5 65 2C 67 00 00", "41 00 00 00"}, "Shift-JIS input"},
    {"61 0A 62", 1, 1, {"61 00 00", "62 00 00"}, "multibyte output: the reported zero plus one more"},
    {"0A 62", 1, 1, {"00 00", "62 00 00"}, "an empty multibyte line"},
    {"61 0A 62", 1, 8, {"00 61 00 00", "00 62 00 00"}, "UTF-16BE output"},
    {"", 1, 7, {}, "worked example: a file of zero bytes"},
    {"0D 0A", 1, 7, {"00 00"}, "only a separator: one empty line"},
    {"61", 0, 7, {}, "input id outside the table"},
    {"61", 1, 17, {}, "output id outside the table"},
};

TEST(StringEncode, GetlinesSplitsAtRunsOfLineEnds) {
    kbxtest::TempRoot root;
    for (std::size_t i = 0; i < std::size(kLinesRows); ++i) {
        const LinesRow& row = kLinesRows[i];
        const fs::path file = root.path() / "C" / "text" / ("lines" + std::to_string(i) + ".txt");
        const std::vector<unsigned char> content = hex(row.content);
        // Built from a range and not from a C string, so the zero bytes of the UTF-16 row reach
        // the file.
        writeText(file, std::string(content.begin(), content.end()));
        const auto lines = StringEncode::getlines(win(file), row.input, row.output);
        // Fatal, since the loop below uses the index for both lists; a wrong count therefore also
        // ends the test before the later rows.
        ASSERT_EQ(lines.size(), row.lines.size()) << "row " << i << " (" << row.source << ")";
        for (std::size_t k = 0; k < lines.size(); ++k) {
            ASSERT_TRUE(lines[k]) << "row " << i << " line " << k;
            EXPECT_EQ(kbxtest::firstDifference(hex(row.lines[k]), *lines[k]), "")
                << "row " << i << " line " << k << " (" << row.source << ")";
        }
    }
}

// The result is the same empty list as for a file of zero bytes or an id outside the table, so a
// caller cannot tell these cases apart by it.
TEST(StringEncode, GetlinesOfAMissingFileIsEmpty) {
    kbxtest::TempRoot root;
    EXPECT_TRUE(StringEncode::getlines(win(root.path() / "C" / "missing.txt"), 1, 7).empty());
    EXPECT_TRUE(StringEncode::getlines(u"", 1, 7).empty());
}

TEST(StringEncode, LineTextOfUtf16Lines) {
    kbxtest::TempRoot root;
    const fs::path file = root.path() / "C" / "names.txt";
    // The literal is split after the mark because a \x escape takes every hex digit that follows:
    // joined, \xBF would also swallow the "Add" of "Address".
    writeText(file, "\xEF\xBB\xBF"
                    "Address;A1;1 x 3 in;25 x 76 mm\r\n\xE5\xAE\x9B\xE5\x90\x8D;A1\r\n");
    const auto lines = StringEncode::getlines(win(file), 1, 7);
    ASSERT_EQ(lines.size(), 2u);
    // lineText gives the characters without the zero unit that ends each UTF-16 line buffer.
    EXPECT_EQ(StringEncode::lineText(lines[0]), u"Address;A1;1 x 3 in;25 x 76 mm");
    EXPECT_EQ(StringEncode::lineText(lines[1]), u"\u5B9B\u540D;A1");
}

} // namespace
