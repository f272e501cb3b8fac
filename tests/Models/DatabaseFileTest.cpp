// The database's files: .kxdb golden bytes, round trips and damaged files; the comma splitter as a table of
// cases; CSV reading in every encoding; the UTF-8 export; TXT data files for import and File Print.

#include "KbxFileTestSupport.h"
#include "Models/core/Database/KbxCsvParserWriter.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kbxfiletest::ScopedEnv;
using kbxfiletest::win;
using kbxfiletest::writeText;

namespace {

using Records = std::vector<std::vector<std::u16string>>;

// The fields of a CsvRecords come out as views; copying them into strings gives a value that can
// outlive the temporary the splitter returned. Sizing the outer vector first keeps a record
// without fields in its place as an empty vector, so record counts still match.
Records listOf(const CsvRecords& records) {
    Records out(records.size());
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t f = 0; f < records.fieldCount(r); ++f)
            out[r].emplace_back(records.field(r, f));
    return out;
}

// Turns records into plain ASCII, so that a failed comparison prints something readable on any
// terminal. One record becomes one pair of parentheses with bars between its fields: the fields a,
// empty, b give (a||b), and an empty set of records gives an empty string.
std::string show(const Records& records) {
    std::ostringstream out;
    for (const auto& record : records) {
        out << '(';
        for (std::size_t f = 0; f < record.size(); ++f) {
            out << (f ? "|" : "");
            for (char16_t c : record[f]) {
                if (c >= 0x20 && c < 0x7F)
                    out << char(c);
                else
                    out << "\\u" << std::hex << unsigned(c) << std::dec;
            }
        }
        out << ')';
    }
    return out.str();
}

// Splits the units by arithmetic, low byte first, so the expected bytes don't depend on the byte
// order of the machine running the tests. u"1" gives 31 00.
std::string utf16le(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The length comes from the view and not from a terminating zero, so the many zero bytes of a
// header or of UTF-16 text are kept. Unsigned bytes are what the golden comparisons take.
std::vector<unsigned char> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// 22 quoted texts, commas between.
std::u16string quoted22(std::u16string_view each) {
    // The text goes between the quotes unchanged. A value that itself holds a quote must arrive
    // here with that quote already doubled.
    std::u16string line;
    for (int f = 0; f < 22; ++f) {
        if (f)
            line += u",";
        line += u"\"";
        line += each;
        line += u"\"";
    }
    return line;
}

// Builds the ids a fresh DatabaseTable is expected to hold, FLD01 to FLD22, in the quoted form of
// the file. The two digits are f / 10 and f % 10, so 7 gives 07 and 22 gives 22.
std::u16string idsLine() {
    std::u16string line;
    for (int f = 1; f <= 22; ++f) {
        if (f > 1)
            line += u",";
        line += u"\"FLD";
        line += char16_t(u'0' + f / 10);
        line += char16_t(u'0' + f % 10);
        line += u"\"";
    }
    return line;
}

// Each test gets its own temporary root with a folder C inside, so files of one test can't be seen
// by another. file() gives the path the test itself uses on disk; the same path goes through win()
// before it is handed to the reader or writer.
class DatabaseFileTest : public ::testing::Test {
protected:
    DatabaseFileTest() { fs::create_directories(root.path() / "C"); }
    fs::path file(const char* name) const { return root.path() / "C" / name; }
    kbxtest::TempRoot root;
    // The language decides which ANSI page a file without a UTF-8 mark is read in. Fixing it here
    // keeps the results independent of the machine; a test that needs another language sets its
    // own value on top.
    ScopedEnv lang{"KBX_LANG", "en_US.UTF-8"};
};

// --- The comma splitter.

struct SplitRow {
    std::u16string text;
    // One inner vector per record. An empty inner vector stands for an empty line, which is still
    // a record.
    Records expected;
    const char* source;
};

// Two tests use this table: the splitter test directly, and the stream test, which writes each
// text to a file and reads it in pieces. A row added here is checked both ways. The comma rows fix
// one rule: a comma ends the field before it, and the end of the line adds no further field, so
// "a,b," has two fields, "," has one and ",,\n" has two.
const SplitRow kSplitRows[] = {
    {u"a,,b", {{u"a", u"", u"b"}}, "worked example: two commas give an empty field"},
    {u"a,b,", {{u"a", u"b"}}, "worked example: a trailing comma adds no field"},
    {u"a\r\n\r\nb", {{u"a"}, {}, {u"b"}}, "worked example: an empty line is a record without fields"},
    {u"\"x\",\r\n", {{u"x"}}, "worked example: quoted x and a comma before CR LF"},
    {u"\"first\r\nsecond\",next",
     {{u"first", u"next"}},
     "worked example: a quoted line break cuts the value"},
    {u"\"say \"\"hi\"\"\",b", {{u"say \"hi\"", u"b"}}, "worked example: doubled quotes inside a value"},
    {u"\"ends\"\"\",b", {{u"ends\"", u"b"}}, "worked example: a value ending in a quote"},
    {u"\"\",b", {{u"", u"b"}}, "an empty quoted value"},
    {u"\",b", {{u"", u"b"}}, "an opening quote directly before a comma is an empty value"},
    {u"\"a\"b\",c", {{u"a\"b", u"c"}}, "a single quote followed by text is part of the value"},
    {u"\"open, never closed", {{u"open, never closed"}}, "an unclosed value runs to the end"},
    {u"\"cut\rskipped\"\",\r\nstill\",x\nnext",
     {{u"cut", u"x"}, {u"next"}},
     "the skipped part of a cut value holds pairs and line ends"},
    {u"a\rb\nc\r\nd", {{u"a"}, {u"b"}, {u"c"}, {u"d"}}, "CR, LF and CR LF each end a line"},
    {u"a\r\n", {{u"a"}}, "a line end at the very end adds no record"},
    {u"a\r\n\r\n", {{u"a"}, {}}, "an empty last line before the end"},
    {u",", {{u""}}, "a lone comma: one empty field"},
    {u",,\n", {{u"", u""}}, "two commas before a line end: two fields"},
    {u"", {}, "empty text"},
    {u"\n", {{}}, "a lone line end: one empty record"},
    {u"ab\"cd,e", {{u"ab\"cd", u"e"}}, "a quote inside an unquoted field is kept"},
    {u"\"q\"\r\n\"r\"", {{u"q"}, {u"r"}}, "a line end right after a closing quote"},
    {u"\"q\",\"r\"", {{u"q", u"r"}}, "a comma after a closing quote starts a field"},
    {u"\"\"", {{u""}}, "two quotes alone: one empty value"},
    {u"\"", {{u""}}, "a lone quote: one empty value"},
    {u" \"a\"", {{u" \"a\""}}, "a blank before a quote makes the field unquoted"},
};

TEST(SplitCsvFieldsTest, Cases) {
    for (std::size_t i = 0; i < std::size(kSplitRows); ++i) {
        const Records got = listOf(SplitCsvFields(kSplitRows[i].text));
        // Both sides are compared in their printed form, so a failure shows the two record lists
        // next to each other, with the row's source text naming the case.
        EXPECT_EQ(show(got), show(kSplitRows[i].expected))
            << "row " << i << " (" << kSplitRows[i].source << ")";
    }
}

TEST(SplitCsvFieldsTest, InPlaceFromAnOffsetMatchesTheView) {
    // "skip\r\n" is six code units long, so offset 6 is the start of the second line. The rest
    // holds a doubled quote and a value cut by a line break, which makes the expected result
    // (a"b|c)(d|e|g).
    std::u16string text = u"skip\r\n\"a\"\"b\",c\r\nd,\"e\r\nf\",g";
    // This has to run before the next statement moves the text away. listOf copies the fields, so
    // the expected records stay valid after the move.
    const Records expected = listOf(SplitCsvFields(std::u16string_view(text).substr(6)));
    EXPECT_EQ(show(listOf(splitCsvInPlace(std::move(text), 6))), show(expected));
    EXPECT_EQ(show(listOf(splitCsvInPlace(u"a,b", 10))), "") << "an offset past the end";
}

// The records of a CSV file read as a stream, pieces of chunk bytes.
Records streamed(const fs::path& file, std::uint32_t& word, std::size_t chunk,
                 std::uint32_t* result = nullptr) {
    Records out;
    const std::uint32_t got = CsvParserWriter().StreamCsvFile(
        win(file).c_str(), word,
        [&](std::span<const std::u16string_view> fields) {
            // The sink receives views. They are turned into strings while the call is still
            // running, so the collected records don't depend on how long the reader keeps its
            // buffer.
            out.emplace_back(fields.begin(), fields.end());
            return true;
        },
        chunk);
    // The return code is optional: a caller that passes no pointer compares just the records and
    // the encoding word.
    if (result)
        *result = got;
    return out;
}

// An encoder written out in the test, so that the bytes fed to the reader don't come from the code
// being tested. A high surrogate must be followed by its low surrogate, because the next unit is
// taken as the second half without a check.
std::string utf8(std::u16string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            // Worked example: U+1F600 is the pair D83D DE00. 0x3D shifted left by 10 is 0xF400,
            // the low half adds 0x200, and with 0x10000 the sum is 0x1F600. The four bytes are
            // then F0 9F 98 80. The ++i inside the expression consumes the low half, so the loop
            // doesn't encode it a second time.
            const char32_t p = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[++i] - 0xDC00);
            bytes.push_back(static_cast<char>(0xF0 | (p >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((p >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((p >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (p & 0x3F)));
        } else if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 gives C3 A9.
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Three bytes carry 4, 6 and 6 bits: U+65E5 gives E6 97 A5.
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

// Works on a single file, in.csv, which the tests rewrite for every case. csv is built from root,
// so root must stay declared before it.
class CsvStreamTest : public ::testing::Test {
protected:
    CsvStreamTest() { fs::create_directories(root.path() / "C"); }
    kbxtest::TempRoot root;
    fs::path csv = root.path() / "C" / "in.csv";
    ScopedEnv lang{"KBX_LANG", "en_US.UTF-8"};
};

// Whatever the pieces a file is read in, every record reaches the sink as the splitter gives it: the cases
// of the splitter's table, and multi-byte characters whose bytes a piece's end cuts, read in pieces of
// every size from the smallest to more than the file.
TEST_F(CsvStreamTest, PiecesOfAnySizeGiveTheSplittersRecords) {
    std::vector<std::u16string> texts;
    for (const SplitRow& row : kSplitRows)
        texts.push_back(row.text);
    // Has characters of two, three and four bytes in UTF-8, and ends in a lone CR. A piece that
    // ends after a CR can't tell yet whether an LF follows and belongs to the same line end, so
    // the reader has to carry that question into the next piece.
    texts.push_back(u"\u00e9t\u00e9,\u65e5\u672c\r\n\"\u00fc\"\"x\",\U0001F600\r\n\r\n,\u00e9\r");
    // Puts quotes in runs. A quote at the end of a piece may close the value, be the first of a
    // pair or be plain text; the character after it decides, and that character may be in the next
    // piece.
    texts.push_back(u"a,\"b\rc\"\"\",\"d\"\r\n\"\"\"\",e\n\"f\"\"\",\"\"");
    for (std::size_t t = 0; t < texts.size(); ++t) {
        // The mark makes a read with word 0 detect UTF-8. Without it the multi-byte characters
        // would be decoded in the ANSI page and differ from the expected text.
        const std::string bytes = "\xEF\xBB\xBF" + utf8(texts[t]);
        writeText(csv, bytes);
        const Records expected = listOf(SplitCsvFields(texts[t]));
        // Runs up to one byte more than the file, so the last passes read it in a single piece and
        // the earlier ones cut it at many different places.
        for (std::size_t chunk = 4; chunk <= bytes.size() + 1; ++chunk) {
            // The word is both input and output: a read that detects UTF-8 leaves 1 in it.
            // Resetting it for every pass makes each read detect again. The result starts at 1 so
            // that a code that was never stored can't pass for success.
            std::uint32_t word = 0;
            std::uint32_t result = 1;
            const Records got = streamed(csv, word, chunk, &result);
            if (bytes.size() < 4) // too short for the mark: read as ANSI
                continue;
            ASSERT_EQ(result, 0u) << "text " << t << ", pieces of " << chunk;
            EXPECT_EQ(word, 1u);
            EXPECT_EQ(show(got), show(expected)) << "text " << t << ", pieces of " << chunk;
        }
    }
}

// The ANSI pages in pieces: single-byte pages byte by byte, the double-byte ones cut after line ends only, so
// that a character's two bytes never fall into two pieces.
TEST_F(CsvStreamTest, AnsiPagesInPieces) {
    // The Japanese row contains 83 5C, a character whose second byte equals the ASCII backslash,
    // and a quoted value ending in a doubled quote right after a two-byte character.
    struct Row {
        const char* lang;
        std::string bytes;
        Records expected;
    } rows[] = {
        {"ja_JP.UTF-8",
         "\x93\xFA,\x83\x5C\r\n\x96\x7B,\"\x93\xFA\"\"\"\n",
         {{u"\u65E5", u"\u30BD"}, {u"\u672C", u"\u65E5\""}}},
        {"zh_CN.UTF-8", "\xD6\xD0\xCE\xC4\r\n\xD6\xD0", {{u"\u4E2D\u6587"}, {u"\u4E2D"}}},
        {"ru_RU.UTF-8", "\xC4\xE0,\xC4\r\n\xE0", {{u"\u0414\u0430", u"\u0414"}, {u"\u0430"}}},
    };
    for (const Row& row : rows) {
        // Replaces the fixture's language for one pass of the loop, so each row is decoded in the
        // page of its own language.
        ScopedEnv rowLang("KBX_LANG", row.lang);
        writeText(csv, row.bytes);
        for (std::size_t chunk = 4; chunk <= row.bytes.size() + 1; ++chunk) {
            std::uint32_t word = 0;
            std::uint32_t result = 1;
            const Records got = streamed(csv, word, chunk, &result);
            ASSERT_EQ(result, 0u) << row.lang << ", pieces of " << chunk;
            EXPECT_EQ(show(got), show(row.expected)) << row.lang << ", pieces of " << chunk;
        }
    }
}

// The stream reads and fails as the whole-file reader does: the same encodings detected, the same codes
// for missing, empty and unreadable files, nothing handed over from them; a sink that says stop is not
// called again.
TEST_F(CsvStreamTest, EncodingsFailuresAndStop) {
    // Each pair is the file's bytes and the encoding word asked for. The three mark bytes appear
    // with both words because the outcome differs: with 0 the file is too short for detection and
    // is read as ANSI text, while with 1 the bytes are dropped as a mark.
    const std::pair<std::string, std::uint32_t> encodings[] = {
        {"\xEF\xBB\xBFx,b", 0}, {"\xEF\xBB\xBF", 0}, {"\xEF\xBB\xBF", 1}, {"\xE9t,b", 0}, {"\x80,b", 5}};
    for (const auto& [bytes, asked] : encodings) {
        writeText(csv, bytes);
        // Both readers start from the same word and each changes its own copy. Comparing the
        // copies afterwards shows that they settled on the same encoding.
        std::uint32_t whole = asked, stream = asked;
        CsvRecords records;
        ASSERT_EQ(CsvParserWriter().ReadCsvFile(win(csv).c_str(), whole, records), 0u);
        EXPECT_EQ(show(streamed(csv, stream, 4)), show(listOf(records))) << bytes;
        EXPECT_EQ(stream, whole) << bytes;
    }
    std::uint32_t word = 0, result = 0;
    EXPECT_TRUE(streamed(root.path() / "C" / "none.csv", word, 4, &result).empty());
    EXPECT_EQ(result, 0x1006u);
    writeText(csv, "");
    EXPECT_TRUE(streamed(csv, word, 4, &result).empty());
    EXPECT_EQ(result, 0x1006u);
    EXPECT_EQ(word, 0u) << "a failed read leaves the word";
    // Root may read a file whatever its permission bits say, so this check would fail when the
    // tests run as root.
    if (::geteuid() != 0) {
        writeText(csv, "a");
        fs::permissions(csv, fs::perms::none);
        EXPECT_TRUE(streamed(csv, word, 4, &result).empty());
        EXPECT_EQ(result, 0x1002u);
        // The permissions must come back before the next writeText, which opens this same file for
        // writing.
        fs::permissions(csv, fs::perms::owner_all);
    }
    writeText(csv, "a\nb\nc\nd\n");
    // The sink answers ++calls < 2: the first call gives true and the second false. The file has
    // four records, so a count of 2 shows that reading ended at the refusal. Stopping this way
    // still returns 0, as it isn't an error.
    int calls = 0;
    EXPECT_EQ(
        CsvParserWriter().StreamCsvFile(
            win(csv).c_str(), word, [&](std::span<const std::u16string_view>) { return ++calls < 2; }, 4),
        0u);
    EXPECT_EQ(calls, 2);
}

// --- The database file.

TEST_F(DatabaseFileTest, FieldListGoldenBytes) {
    // Worked example: a kind-17 database named Address.
    DatabaseTable table;
    DatabaseTexts flags;
    for (auto& f : flags)
        f.assign(u"1");
    // The three records of a field list, in file order: the flags, the field ids, the field names.
    // The spans point into flags and table, so both must live until the write is done.
    const std::vector<std::span<const OwnedWideString>> rows = {flags, table.fieldIds, table.fieldNames};
    DatabaseFileHeader header;
    header.kind = DatabaseFileKindFieldList;
    header.version = {1, 0, 0, 0};
    const fs::path path = file("Address.kxdb");
    ASSERT_EQ(CsvParserWriter().WriteDatabaseFile(win(path).c_str(), rows, header, u"1.0.0", u"Address", 1),
              0u);

    // The length 16 is given because the literal contains zero bytes; without it the string would
    // end at the first of them. Kind 17 is stored as 11 00 00 00, low byte first.
    std::string expected("KBX0\x11\0\0\0\x01\0\0\0\0\0\0\0", 16);
    // After the header comes UTF-16 text: one line each for version, name and number, then one
    // line per record. CR LF stands between records and not after the last one, so the file ends
    // with the closing quote of the last field name.
    std::u16string text = u"1.0.0\r\nAddress\r\n1\r\n";
    text += quoted22(u"1");
    text += u"\r\n";
    text += idsLine();
    text += u"\r\n";
    text += quoted22(u"");
    expected += utf16le(text);
    EXPECT_EQ(kbxtest::firstDifference(bytesOf(expected), kbxtest::readFileBytes(path)), "");

    DatabaseFileContents back;
    ASSERT_EQ(CsvParserWriter().ReadDatabaseFile(win(path).c_str(), back), 0u);
    EXPECT_EQ(back.header.kind, 17u);
    EXPECT_EQ(back.version.view(), u"1.0.0");
    EXPECT_EQ(back.name.view(), u"Address");
    EXPECT_EQ(back.number, 1);
    ASSERT_EQ(back.records.size(), 3u);
    // Record 1 is the ids line and index 21 its last field, so this also shows that none of the 22
    // fields was lost or merged on the way.
    EXPECT_EQ(back.records.field(1, 21), u"FLD22");
    EXPECT_EQ(back.records.field(2, 0), u"");
}

TEST_F(DatabaseFileTest, ValuesRoundTrip) {
    struct Row {
        const char16_t* value; // null: absent
        std::u16string readBack;
        const char* source;
    } rows[] = {
        {u"say \"hi\" now", u"say \"hi\" now", "worked example: quotes around a word"},
        {u"ends in \"", u"ends in \"", "worked example: a value ending in a quote"},
        {nullptr, u"", "worked example: absent is written as two quotes and read back empty"},
        {u"", u"", "empty"},
        {u"a,b", u"a,b", "a comma inside a value"},
        {u"\"\"", u"\"\"", "a value of two quotes"},
        {u"\u65E5\u672C \U0001F600", u"\u65E5\u672C \U0001F600", "non-Latin text and a surrogate pair"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        DatabaseTexts values;
        values[0].assign(rows[i].value);
        // A marker in the last field. If a quote or comma in the first value were written or read
        // wrongly, the fields after it would shift and "last" would no longer be at index 21.
        values[21].assign(u"last");
        // The same record is written twice, so the line end after a difficult value is checked as
        // well: a value that failed to close would swallow the second record.
        const std::vector<std::span<const OwnedWideString>> records = {values, values};
        const fs::path path = file("values.kxdb");
        ASSERT_EQ(CsvParserWriter().WriteDatabaseFile(win(path).c_str(), records, DatabaseFileHeader(),
                                                      u"2.1", u"Shop", 7),
                  0u)
            << "row " << i;
        DatabaseFileContents back;
        ASSERT_EQ(CsvParserWriter().ReadDatabaseFile(win(path).c_str(), back), 0u) << "row " << i;
        ASSERT_EQ(back.records.size(), 2u) << "row " << i << " (" << rows[i].source << ")";
        for (std::size_t r = 0; r < 2; ++r) {
            ASSERT_EQ(back.records.fieldCount(r), 22u) << "row " << i;
            EXPECT_EQ(std::u16string(back.records.field(r, 0)), rows[i].readBack)
                << "row " << i << " (" << rows[i].source << ")";
            EXPECT_EQ(back.records.field(r, 21), u"last") << "row " << i;
        }
        EXPECT_EQ(back.number, 7);
    }
}

// Feeds hand-made header text to the parser without a file. Version and name each need a line end
// of their own. In "7abc" there is none, so both stay absent, the number 7 comes from the leading
// digit, and the same line is then read again as the only record.
TEST_F(DatabaseFileTest, HeaderLinesAreReadAsTheyStand) {
    struct Row {
        std::u16string text;
        const char16_t* version; // null: absent
        const char16_t* name;
        std::int32_t number;
        std::size_t records;
        const char* source;
    } rows[] = {
        {u"1.0.0\r\nShop\r\n1\r\n\"a\"", u"1.0.0", u"Shop", 1, 1, "CR LF line ends"},
        {u"v\nn\r12\n\"a\"\n\"b\"", u"v", u"n", 12, 2, "LF and CR line ends; all leading digits"},
        {u"v\r\nn\r\nx\r\n", u"v", u"n", 0, 0, "no digit gives 0"},
        {u"7abc", nullptr, nullptr, 7, 1, "no line end: number from the first line, records from its start"},
        {u"v\r\n99999999999", u"v", nullptr, 2147483647, 1, "a huge number is held at the maximum"},
        {u"", nullptr, nullptr, 0, 0, "no text after the header"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string bytes = std::string("KBX0\x10\0\0\0\0\0\0\0\0\0\0\0", 16) + utf16le(rows[i].text);
        DatabaseFileContents got;
        ASSERT_TRUE(parseDatabaseFile(bytes, got)) << "row " << i;
        // Absent and empty are different results here. The null state is checked first, and the
        // text is compared just for rows where a value is expected.
        EXPECT_EQ(got.version.isNull(), rows[i].version == nullptr)
            << "row " << i << " (" << rows[i].source << ")";
        if (rows[i].version) {
            EXPECT_EQ(got.version.view(), rows[i].version) << "row " << i;
        }
        EXPECT_EQ(got.name.isNull(), rows[i].name == nullptr) << "row " << i;
        if (rows[i].name) {
            EXPECT_EQ(got.name.view(), rows[i].name) << "row " << i;
        }
        EXPECT_EQ(got.number, rows[i].number) << "row " << i << " (" << rows[i].source << ")";
        EXPECT_EQ(got.records.size(), rows[i].records) << "row " << i << " (" << rows[i].source << ")";
    }
}

// The header is read by counting lines, so a line end inside the version or name would move
// everything after it. Written raw, "1\r\n0" would take two lines, the name would be read as "0"
// and the number from the line "two". The writer puts a blank for CR and another for LF, which is
// why two blanks are expected.
TEST_F(DatabaseFileTest, LineEndsInTheNameCannotShiftTheHeader) {
    DatabaseTexts values;
    values[0].assign(u"row");
    const std::vector<std::span<const OwnedWideString>> records = {values};
    const fs::path path = file("name.kxdb");
    ASSERT_EQ(CsvParserWriter().WriteDatabaseFile(win(path).c_str(), records, DatabaseFileHeader(), u"1\r\n0",
                                                  u"two\r\nlines", 3),
              0u);
    DatabaseFileContents back;
    ASSERT_EQ(CsvParserWriter().ReadDatabaseFile(win(path).c_str(), back), 0u);
    EXPECT_EQ(back.version.view(), u"1  0");
    EXPECT_EQ(back.name.view(), u"two  lines");
    EXPECT_EQ(back.number, 3);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records.field(0, 0), u"row");
}

TEST_F(DatabaseFileTest, DamagedFilesAreRefusedAndOutputKept) {
    struct Row {
        std::string bytes;
        std::uint32_t expected;
        const char* source;
    } rows[] = {
        {"", 0x1006, "worked example: an empty file"},
        {std::string("KBX1").append(12, '\0'), 0x1200, "worked example: other magic"},
        {std::string("\xFF\xFE", 2) + utf16le(u"1.0.0\r\n"), 0x1200, "a UTF-16 text file"},
        {"KBX0", 0x1200, "shorter than the header"},
        {std::string("KBX0\x10\0\0\0", 8), 0x1200, "half a header"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const fs::path path = file("damaged.kxdb");
        writeText(path, rows[i].bytes);
        DatabaseFileContents out;
        // A value set before the call shows whether a failed read touches the output.
        out.name.assign(u"kept");
        EXPECT_EQ(CsvParserWriter().ReadDatabaseFile(win(path).c_str(), out), rows[i].expected)
            << "row " << i << " (" << rows[i].source << ")";
        EXPECT_EQ(out.name.view(), u"kept") << "row " << i << ": a failed read hands nothing back";
    }
    DatabaseFileContents out;
    EXPECT_EQ(CsvParserWriter().ReadDatabaseFile(win(file("missing.kxdb")).c_str(), out), 0x1006u);
    // A folder with the name of a database file gives the same code as a missing file.
    fs::create_directories(file("folder.kxdb"));
    EXPECT_EQ(CsvParserWriter().ReadDatabaseFile(win(file("folder.kxdb")).c_str(), out), 0x1006u);

    // An odd last byte is ignored; text that never closes a quote stays inside the file.
    const std::string odd =
        std::string("KBX0\x10\0\0\0\0\0\0\0\0\0\0\0", 16) + utf16le(u"v\r\nn\r\n1\r\n\"abc") + "Z";
    DatabaseFileContents contents;
    ASSERT_TRUE(parseDatabaseFile(odd, contents));
    ASSERT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(contents.records.field(0, 0), u"abc");
}

TEST_F(DatabaseFileTest, AFailedWriteLeavesTheFormerFile) {
    const fs::path path = file("kept.kxdb");
    writeText(path, "former");
    const std::vector<std::span<const OwnedWideString>> none;
    // A folder where the file's folder should be: the save cannot create its file.
    EXPECT_EQ(CsvParserWriter().WriteDatabaseFile(win(file("kept.kxdb/inner.kxdb")).c_str(), none,
                                                  DatabaseFileHeader(), u"1", u"n", 1),
              0x1002u);
    EXPECT_EQ(kbxfiletest::readText(path), "former");
    // The CSV export must fail with the same code as the database writer when its file can't be
    // created.
    DatabaseSet set;
    EXPECT_EQ(CsvParserWriter().WriteCsvFileUtf8(win(file("kept.kxdb/x.csv")).c_str(), set, 1), 0x1002u);
}

TEST_F(DatabaseFileTest, AFullDiskLeavesTheFormerFile) {
    // The file size limit plays a full disk: the writes fail part way through.
    const fs::path path = file("full.kxdb");
    writeText(path, "former");
    DatabaseTexts values;
    // 200 characters are 400 bytes in UTF-16, so 100 records need more than 40,000 bytes; the
    // UTF-8 export needs more than 20,000. Both are far above the limit of 4096 set below, so
    // neither write can finish.
    values[0].assign(std::u16string(200, u'v').c_str());
    const std::vector<std::span<const OwnedWideString>> records(100,
                                                                std::span<const OwnedWideString>(values));
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit. With the signal
    // ignored, the write returns an error instead, which is what the writer has to handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Lowering just the soft limit leaves the hard one alone, so the process can raise it again
    // afterwards without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::uint32_t result =
        CsvParserWriter().WriteDatabaseFile(win(path).c_str(), records, DatabaseFileHeader(), u"1", u"n", 1);
    DatabaseSet set;
    set.databases.emplace_back();
    set.databases[0].records.resize(100);
    for (auto& record : set.databases[0].records) {
        record.values = values;
        // The export takes records with mark 1. Unmarked records would leave it nothing to write,
        // and the limit would not be reached.
        record.printMark = 1;
    }
    const std::uint32_t csvResult = CsvParserWriter().WriteCsvFileUtf8(win(path).c_str(), set, 1);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Limit and signal handling are restored before the first check below, so that the test
    // framework's own output isn't held to the small limit. The limit goes first: while it is in
    // force, a write past it with the default handling would end the process.
    std::signal(SIGXFSZ, previousHandler);
    // 0x1004 stands for a write that failed part way, as opposed to the 0x1002 given when the file
    // can't be created at all.
    EXPECT_EQ(result, 0x1004u);
    EXPECT_EQ(csvResult, 0x1004u);
    EXPECT_EQ(kbxfiletest::readText(path), "former");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

// --- CSV import files and their encodings.

struct EncodingRow {
    const char* lang;      // the system language
    std::string bytes;     // the file
    std::uint32_t word;    // encoding word passed in
    std::uint32_t wordOut; // and after the read
    std::u16string first;  // the first field
    const char* source;
};

TEST_F(DatabaseFileTest, CsvInEveryEncoding) {
    // A word of 0 asks for detection, and the read stores what it found: 1 for UTF-8, or the
    // number belonging to the ANSI page of the system language. A nonzero word is kept as passed.
    // Where a byte escape is followed by the letter a, the literal is split in two, since a is a
    // hex digit and would be read as part of the escape.
    const EncodingRow rows[] = {
        {"en_US.UTF-8", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9,b", 0, 1, u"\u00E9t\u00E9",
         "detected UTF-8, mark dropped"},
        {"en_US.UTF-8", "\xEF\xBB\xBF", 0, 11, u"\u00EF\u00BB\u00BF",
         "worked example: 3 bytes are too short to detect UTF-8"},
        {"en_US.UTF-8",
         "\xFF\xFE"
         "a",
         0, 11,
         u"\u00FF\u00FE"
         "a",
         "worked example: FF FE is read as ANSI"},
        {"en_US.UTF-8", "\xC3\xA9,b", 1, 1, u"\u00E9", "chosen UTF-8 without a mark"},
        {"en_US.UTF-8", "\xEF\xBB\xBFx,b", 1, 1, u"x", "chosen UTF-8 drops the mark"},
        {"en_US.UTF-8", "\xE9t\xE9,b", 0, 11, u"\u00E9t\u00E9", "Western 1252 detected"},
        {"en_US.UTF-8", "\x80,b", 5, 5, u"\u20AC", "another word: the system's ANSI page, the word kept"},
        {"ja_JP.UTF-8", "\x93\xFA\x96\x7B,b", 0, 3, u"\u65E5\u672C", "Japanese 932"},
        {"ja_JP.UTF-8", "\x83\x5C,b", 0, 3, u"\u30BD", "932: a trail byte that is a backslash"},
        {"zh_CN.UTF-8", "\xD6\xD0\xCE\xC4,b", 0, 4, u"\u4E2D\u6587", "Simplified Chinese 936"},
        {"pl_PL.UTF-8", "\xB9\x9C,b", 0, 9, u"\u0105\u015B", "Polish 1250"},
        {"ru_RU.UTF-8", "\xC4\xE0,b", 0, 10, u"\u0414\u0430", "Russian 1251"},
        {"de_DE.UTF-8", "\xDF,b", 0, 11, u"\u00DF", "other languages 1252"},
        {"en_US.UTF-8", "\xEF\xBB\xBF\xFF,b", 0, 1, u"\uFFFD", "invalid UTF-8 becomes U+FFFD"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ScopedEnv rowLang("KBX_LANG", rows[i].lang);
        const fs::path path = file("in.csv");
        writeText(path, rows[i].bytes);
        // A copy, because the read overwrites the word and the row's own value is the input.
        std::uint32_t word = rows[i].word;
        CsvRecords records;
        ASSERT_EQ(CsvParserWriter().ReadCsvFile(win(path).c_str(), word, records), 0u) << "row " << i;
        EXPECT_EQ(word, rows[i].wordOut) << "row " << i << " (" << rows[i].source << ")";
        ASSERT_FALSE(records.empty()) << "row " << i;
        EXPECT_EQ(std::u16string(records.field(0, 0)), rows[i].first)
            << "row " << i << " (" << rows[i].source << ")";
    }
}

TEST_F(DatabaseFileTest, CsvFailures) {
    std::uint32_t word = 0;
    CsvRecords records;
    EXPECT_EQ(CsvParserWriter().ReadCsvFile(win(file("none.csv")).c_str(), word, records), 0x1006u);
    writeText(file("empty.csv"), "");
    EXPECT_EQ(CsvParserWriter().ReadCsvFile(win(file("empty.csv")).c_str(), word, records), 0x1006u);
    EXPECT_EQ(word, 0u) << "a failed read leaves the word";
    writeText(file("closed.csv"), "a");
    fs::permissions(file("closed.csv"), fs::perms::none);
    if (::geteuid() != 0) {
        EXPECT_EQ(CsvParserWriter().ReadCsvFile(win(file("closed.csv")).c_str(), word, records), 0x1002u);
    }
    // None of the failed reads above may leave records behind.
    EXPECT_TRUE(records.empty());
}

// --- The UTF-8 export.

TEST_F(DatabaseFileTest, ExportTakesMarkedRecords) {
    DatabaseSet set;
    Database database;
    database.table.fieldNames[0].assign(u"Name");
    database.table.fieldNames[2].assign(u"Say \"x\"");
    // Only the records marked 1, the first and the third, are expected in the file. The mark 2 on
    // the last record shows that the test is for the value 1 and not for any nonzero mark.
    const std::uint8_t marks[] = {1, 0, 1, 2};
    const char16_t* firsts[] = {u"\u00E9a", u"b", u"c", u"d"};
    for (std::size_t r = 0; r < 4; ++r) {
        DatabaseRecord record;
        record.values[0].assign(firsts[r]);
        record.printMark = marks[r];
        database.records.push_back(record);
    }
    set.databases.push_back(database);

    // Worked example: marks 1, 0, 1 give two lines, CR LF only between them.
    auto line = [](std::string first, std::string third = "") {
        // Builds one expected line of 22 quoted fields with text in fields 0 and 2 and the others
        // empty. The texts are inserted as given, so a quote inside them must be passed already
        // doubled.
        std::string out = "\"" + first + "\"";
        for (int f = 1; f < 22; ++f)
            out += f == 2 ? ",\"" + third + "\"" : ",\"\"";
        return out;
    };
    const std::string records = line("\xC3\xA9"
                                     "a") +
                                "\r\n" + line("c");
    const std::string bom = "\xEF\xBB\xBF";
    struct Row {
        std::uint32_t choice;
        std::string expected;
    } rows[] = {
        {0, bom + records},
        {2, bom + records},
        {1, bom + line("Name", "Say \"\"x\"\"") + "\r\n" + records},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const fs::path path = file("out.csv");
        // Every row writes the same out.csv. The row with choice 1 must stay last, because the
        // import below reads the file it leaves and expects the line of field names in it.
        ASSERT_EQ(CsvParserWriter().WriteCsvFileUtf8(win(path).c_str(), set, rows[i].choice), 0u)
            << "row " << i;
        EXPECT_EQ(kbxtest::firstDifference(bytesOf(rows[i].expected), kbxtest::readFileBytes(path)), "")
            << "row " << i;
    }
    // Read back by the import: the same values.
    std::uint32_t word = 0;
    CsvRecords back;
    ASSERT_EQ(CsvParserWriter().ReadCsvFile(win(file("out.csv")).c_str(), word, back), 0u);
    EXPECT_EQ(word, 1u);
    // One line of field names and the two marked records.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.field(0, 2), u"Say \"x\"");
    EXPECT_EQ(back.field(1, 0), u"\u00E9a");
    EXPECT_EQ(back.field(2, 0), u"c");

    for (auto& record : set.databases[0].records)
        record.printMark = 0;
    // With no record marked, even the UTF-8 mark is left out: the result is empty and not three
    // bytes long.
    EXPECT_EQ(encodeCsvUtf8(set, false), "") << "nothing exported, nothing written";
}

// --- TXT data files.

struct TxtRow {
    std::u16string text;
    Records records;
    // The same text as File Print takes it: one string per record, with the line ends inside the
    // record kept as they were in the file.
    std::vector<std::u16string> blocks;
    const char* source;
};

// An unmarked text behaves as with break=1. Worked example for [break=2]: after the line "a" come
// three empty lines; the first two end the record, and the third becomes an empty first field of
// the next one, whose block is therefore "\r\nb". With a count of 0 nothing ends the record any
// more, so a later directive line is kept as an ordinary field.
const TxtRow kTxtRows[] = {
    {u"a\r\nb\r\n\r\nc\r\nd",
     {{u"a", u"b"}, {u"c", u"d"}},
     {u"a\r\nb", u"c\r\nd"},
     "worked example: an empty line separates records"},
    {u"a\r\nb\r\n\r\nc\r\nd\r\n",
     {{u"a", u"b"}, {u"c", u"d"}},
     {u"a\r\nb", u"c\r\nd\r\n"},
     "worked example: File Print keeps the final line end"},
    {u"[fixed=3]\r\na\r\nb\r\nc\r\nd\r\ne\r\nf",
     {{u"a", u"b", u"c"}, {u"d", u"e", u"f"}},
     {u"a\r\nb\r\nc", u"d\r\ne\r\nf"},
     "worked example: fixed groups of 3"},
    {u"[break=0]\r\na\r\n\r\n[fixed=2]\r\nb",
     {{u"a", u"", u"[fixed=2]", u"b"}},
     {u"a\r\n\r\n[fixed=2]\r\nb"},
     "worked example: a count of 0 makes one record of everything"},
    {u"a\r\n\r\n\r\nb", {{u"a"}, {}, {u"b"}}, {u"a", u"", u"b"}, "worked example: two empty lines"},
    {u"[break=2]\r\na\r\n\r\nb\r\n\r\n\r\nc",
     {{u"a", u"", u"b"}, {u"c"}},
     {u"a\r\n\r\nb", u"c"},
     "break=2: a shorter run is an empty field"},
    {u"[break=2]\r\na\r\n\r\n\r\n\r\nb",
     {{u"a"}, {u"", u"b"}},
     {u"a", u"\r\nb"},
     "break=2: the rest of a run starts the next record"},
    {u"[fixed=2]\r\na\r\n\r\nb\r\nc",
     {{u"a", u""}, {u"b", u"c"}},
     {u"a\r\n", u"b\r\nc"},
     "fixed: empty lines count"},
    {u"[fixed=2]\r\na\r\nb\r\nc", {{u"a", u"b"}, {u"c"}}, {u"a\r\nb", u"c"}, "fixed: a short last group"},
    {u"a\nb\rc\r\n\nd", {{u"a", u"b", u"c"}, {u"d"}}, {u"a\nb\rc", u"d"}, "LF, CR and CR LF line ends"},
    {u"[break=1x]\r\na\r\n\r\nb", {{u"a"}, {u"b"}}, {u"a", u"b"}, "text after the digits is ignored"},
    {u"[fixed=]\r\na\r\nb", {{u"a", u"b"}}, {u"a\r\nb"}, "no digits: a count of 0"},
    {u"[Fixed=2]\r\na", {{u"[Fixed=2]", u"a"}}, {u"[Fixed=2]\r\na"}, "a directive is exact text"},
    {u" [fixed=2]\r\na", {{u" [fixed=2]", u"a"}}, {u" [fixed=2]\r\na"}, "a directive starts the line"},
    {u"a\r\nb\r\n[fixed=1]\r\nc\r\nd",
     {{u"a", u"b"}, {u"c"}, {u"d"}},
     {u"a\r\nb", u"c", u"d"},
     "a directive inside a record ends it, losing nothing"},
    {u"\r\na", {{}, {u"a"}}, {u"", u"a"}, "a leading empty line is an empty record"},
    {u"", {}, {}, "empty text"},
};

TEST(TxtDataTest, Directives) {
    for (std::size_t i = 0; i < std::size(kTxtRows); ++i) {
        EXPECT_EQ(show(listOf(parseTxtRecords(kTxtRows[i].text))), show(kTxtRows[i].records))
            << "row " << i << " (" << kTxtRows[i].source << ")";
        Records blocks;
        for (const auto& block : parseTxtBlocks(kTxtRows[i].text))
            blocks.push_back({block});
        Records expected;
        for (const auto& block : kTxtRows[i].blocks)
            expected.push_back({block});
        EXPECT_EQ(show(blocks), show(expected))
            << "row " << i << " (" << kTxtRows[i].source << ") File Print";
    }
}

TEST_F(DatabaseFileTest, TxtFilesReadInTheirEncoding) {
    writeText(file("in.txt"), "\xEF\xBB\xBF\xC3\xA9\r\nb\r\n\r\nc");
    std::uint32_t word = 0;
    CsvRecords records;
    ASSERT_EQ(CsvParserWriter().ReadTxtFile(win(file("in.txt")).c_str(), word, records), 0u);
    EXPECT_EQ(word, 1u);
    EXPECT_EQ(show(listOf(records)), show({{u"\u00E9", u"b"}, {u"c"}}));

    ScopedEnv rowLang("KBX_LANG", "ru_RU.UTF-8");
    writeText(file("ansi.txt"), "\xC4\xE0\r\n\r\nx");
    // The read before left 1 in the word, which would now ask for UTF-8. Back at 0, the read uses
    // the ANSI page of the Russian setting and stores 10.
    word = 0;
    std::vector<std::u16string> blocks;
    ASSERT_EQ(CsvParserWriter().ReadTxtFileForFilePrint(win(file("ansi.txt")).c_str(), word, blocks), 0u);
    EXPECT_EQ(word, 10u);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], u"\u0414\u0430");

    word = 0;
    // Filled before a read that must fail, so that clearing the list on failure would be noticed.
    blocks = {u"kept"};
    EXPECT_EQ(CsvParserWriter().ReadTxtFileForFilePrint(win(file("none.txt")).c_str(), word, blocks),
              0x1006u);
    EXPECT_EQ(blocks.size(), 1u) << "a failed read hands nothing back";
    EXPECT_EQ(CsvParserWriter().ReadTxtFile(win(file("none.txt")).c_str(), word, records), 0x1006u);
}

} // namespace
