// The File Print record choice: records and list lines of data files, the character set chosen at the first
// read and kept afterwards, the empty-file result, the marks from a selection and the printed lines.

#include "Models/core/Database/KbxRecordSelection.h"
#include "TempRoot.h"
#include "tests/Models/KbxFileTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordSelection, FilesCharSetsAndLines) {
    kbxtest::TempRoot root;
    const auto folder = root.path() / "C";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        std::string bytes;
        // 0 stands for ANSI and 1 for UTF-8. On a first read the set found in the file comes back
        // through toSelect; with a set already chosen, toSelect becomes -1 and the choice stands.
        std::int32_t chosen; // -1: the first read
        std::uint32_t result;
        std::int32_t toSelect;
        // One line for each record, namely its first, not all lines of the file.
        std::vector<std::u16string> lines;
    };
    // An empty line ends a record, so "a, b, empty, c" makes two records, listed as a and c. With
    // fixed=2 the lines are counted instead: x and y form the first record, z and w the second.
    // Lone carriage returns count as line ends too, so the doubled one in "q\r\rr" separates two
    // records.
    const std::vector<Case> cases = {
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "a\r\nb\r\n\r\nc",
         -1,
         0,
         1,
         {u"a", u"c"}},
        {"no mark reads as ANSI", "one\ntwo\n\nthree", -1, 0, 0, {u"one", u"three"}},
        {"fixed two lines a record", "[fixed=2]\nx\ny\nz\nw", -1, 0, 0, {u"x", u"z"}},
        {"chosen UTF-8 is kept",
         "\xEF\xBB\xBF"
         "q",
         1,
         0,
         -1,
         {u"q"}},
        {"chosen ANSI", "q\r\rr", 0, 0, -1, {u"q", u"r"}},
        {"an empty file", "", -1, kRecordListEmpty, -1, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto file = folder / ("data" + std::to_string(i) + ".txt");
        kbxfiletest::writeText(file, cases[i].bytes);
        RecordSelection selection(kbxfiletest::win(file));
        // A 7 is no expected result, so a call that left toSelect unwritten would be noticed, also
        // where -1 is due.
        std::int32_t toSelect = 7;
        EXPECT_EQ(selection.loadRecordList(cases[i].chosen, toSelect), cases[i].result) << cases[i].what;
        EXPECT_EQ(toSelect, cases[i].toSelect) << cases[i].what;
        EXPECT_EQ(selection.listLines(), cases[i].lines) << cases[i].what;
        // After a load, list index and position both run from 0 without gaps, and no record is
        // marked.
        for (std::size_t n = 0; n < selection.entries().size(); ++n) {
            EXPECT_EQ(selection.entries()[n].listIndex, static_cast<std::int32_t>(n)) << cases[i].what;
            EXPECT_EQ(selection.entries()[n].position, n) << cases[i].what;
            EXPECT_EQ(selection.entries()[n].printMark, 0) << cases[i].what;
        }
    }
    // A file that cannot be read gives the same result as an empty one.
    RecordSelection missing(kbxfiletest::win(folder / "none.txt"));
    std::int32_t toSelect = 7;
    EXPECT_EQ(missing.loadRecordList(-1, toSelect), kRecordListEmpty);
    EXPECT_EQ(toSelect, -1) << "a file not read selects no character set";
}

TEST(RecordSelection, MarksAndPrintedLines) {
    kbxtest::TempRoot root;
    const auto file = root.path() / "C" / "three.txt";
    // The line ends are mixed on purpose; the records still divide at the empty lines into r1, r2
    // and r3.
    kbxfiletest::writeText(file, "r1 a\nr1 b\n\nr2\n\nr3 a\r\nr3 b");
    RecordSelection selection(kbxfiletest::win(file));
    std::int32_t toSelect = -1;
    ASSERT_EQ(selection.loadRecordList(-1, toSelect), 0u);
    ASSERT_EQ(selection.entries().size(), 3u);
    // The marks go by position, one for each entry.
    selection.setMarks({true, false, true});
    EXPECT_EQ(selection.entries()[0].printMark, 1);
    EXPECT_EQ(selection.entries()[1].printMark, 0);
    EXPECT_EQ(selection.entries()[2].printMark, 1);
    // Unmarked entries are left out and the order is kept, so r3 follows r1 directly at position
    // 1.
    const auto printed = markedPrintLines(selection.entries());
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0], std::vector<std::u16string>({u"r1 a", u"r1 b"})) << "the whole record is printed";
    EXPECT_EQ(printed[1], std::vector<std::u16string>({u"r3 a", u"r3 b"}));

    // The cut depends on the kind of line end, not on which comes first: "\r\n" if the text has
    // one, else "\n", else "\r". So "a\nb\r\n" is cut at its end and keeps the inner "\n", and
    // "a\rb\nc" keeps its "\r".
    const std::pair<const char16_t*, const char16_t*> lines[] = {{u"a\r\nb\nc", u"a"},
                                                                 {u"a\nb\r\n", u"a\nb"},
                                                                 {u"a\rb\nc", u"a\rb"},
                                                                 {u"a\rb", u"a"},
                                                                 {u"abc", u"abc"}};
    for (std::size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(recordListLine(lines[i].first), lines[i].second) << "row " << i;
    // Printing, unlike the list line, splits at every kind of line end, even when they are mixed
    // in one record.
    EXPECT_EQ(recordPrintLines(u"a\r\nb\nc\rd"), std::vector<std::u16string>({u"a", u"b", u"c", u"d"}));
}

} // namespace
