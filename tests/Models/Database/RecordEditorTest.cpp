// The Edit Record logic: a table of button sequences from a start (count, current) with the current record,
// the count, the number box and the enabling rules after each sequence; typing, the jump by number and the
// limit of 9999 records.

#include "Models/core/Database/KbxRecordEditSession.h"
#include "Models/core/Database/KbxRecordEditor.h"
#include "tests/Models/LabelModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each record carries its one-based number twice, as text in field 0 and as the index, so the text
// of box 0 shows which of the starting records an editor has reached: list position 4 reads "5". A
// record added later reads empty instead.
Database databaseOf(int count) {
    Database database;
    for (int i = 0; i < count; ++i) {
        DatabaseRecord record;
        const std::string digits = std::to_string(i + 1);
        // The digits are ASCII, so widening each char into a char16_t gives the same text without
        // a conversion.
        record.values[0].assign(std::u16string(digits.begin(), digits.end()).c_str());
        record.index = i + 1;
        database.records.push_back(std::move(record));
    }
    return database;
}

// T top, P previous, N next, L last, I insert, D delete, J<text>; jump (text up to the next ';').
void play(RecordEditor& editor, const std::string& steps) {
    // One step is one letter, except for a jump, which moves i to its ';' so that the loop's own
    // increment goes on behind it.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        switch (steps[i]) {
        case 'T':
            editor.top();
            break;
        case 'P':
            editor.previous();
            break;
        case 'N':
            editor.next();
            break;
        case 'L':
            editor.last();
            break;
        case 'I':
            editor.insert();
            break;
        case 'D':
            editor.remove();
            break;
        // For "J-3;" at i = 0, end is 4 and the text is the two characters "-3"; for "J;" the text
        // is empty. Every J needs its closing ';', because find otherwise returns npos and the
        // following ++i would wrap to 0 and start the steps over.
        case 'J': {
            const std::size_t end = steps.find(';', i);
            const std::string text = steps.substr(i + 1, end - i - 1);
            editor.jumpTo(std::u16string(text.begin(), text.end()));
            i = end;
            break;
        }
        default:
            // FAIL() returns from the function it stands in, which therefore has to return void;
            // the calling test still runs its checks.
            FAIL() << "unknown step " << steps[i];
        }
    }
}

TEST(RecordEditor, ButtonSequences) {
    struct Case {
        // The current record counts from 0, while the number box counts from 1 and is empty when
        // the list has no record.
        int count, current;
        std::string steps;
        int wantCurrent, wantCount;
        const char16_t* number;
        const char16_t* box1; // field 1 of the current record
        // One flag, top, covers both Top and Previous, as they are enabled under the same
        // condition. nextWithEmptyBoxes is the answer of canNext(false): true before the last
        // record, where Next only moves, and true on an empty list, where Next makes the first
        // record.
        bool top, last, nextWithEmptyBoxes, del;
    };
    // An insert takes the current position and pushes the old record back: at index 4 of 10 the
    // box still shows 5, but the text is empty and the count is 11. A delete stays at its index,
    // so removing the first of 3 leaves number 1 with the text "2"; only when the last record goes
    // does the index step back, from 2 to 1. Jumps are held between 1 and the count, so 9999 of 12
    // lands at index 11.
    const std::vector<Case> cases = {
        {3, 1, "", 1, 3, u"2", u"2", true, true, true, true},
        {3, 2, "T", 0, 3, u"1", u"1", false, true, true, true},
        {3, 2, "PP", 0, 3, u"1", u"1", false, true, true, true},
        {3, 0, "P", 0, 3, u"1", u"1", false, true, true, true},
        {3, 0, "L", 2, 3, u"3", u"3", true, false, false, true}, // last with empty boxes: no Next
        {3, 2, "N", 3, 4, u"4", u"", true, false, false, true},  // appended after the last
        {0, 0, "", 0, 0, u"", u"", false, false, true, false},   // an empty list
        {0, 0, "N", 0, 1, u"1", u"", false, false, false, true}, // Next starts the list
        {0, 0, "I", 0, 1, u"1", u"", false, false, false, true}, // so does Insert
        {10, 4, "I", 4, 11, u"5", u"", true, true, true, true},  // empty record 5 of 11
        {3, 2, "D", 1, 2, u"2", u"2", true, false, false, true}, // the last of 3 deleted
        {3, 0, "D", 0, 2, u"1", u"2", false, true, true, true},
        {1, 0, "D", 0, 0, u"", u"", false, false, true, false},     // the only record deleted
        {12, 5, "J0;", 0, 12, u"1", u"1", false, true, true, true}, // below 1 counts as 1
        {12, 5, "J9999;", 11, 12, u"12", u"12", true, false, false, true},
        {12, 5, "J-3;", 0, 12, u"1", u"1", false, true, true, true},
        {12, 5, "J  7x;", 6, 12, u"7", u"7", true, true, true, true},
        {12, 5, "Jabc;", 0, 12, u"1", u"1", false, true, true, true}, // no digits read as 0
        {12, 5, "J;", 5, 12, u"6", u"6", true, true, true, true},     // an empty box changes nothing
        {5, 9, "", 4, 5, u"5", u"5", true, false, false, true},       // a start index past the end
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The editor works directly on the database it is given, so each case needs a new one.
        Database database = databaseOf(c.count);
        // The start index is brought into range here, before any step: 9 with 5 records becomes 4.
        RecordEditor editor(database, c.current);
        play(editor, c.steps);
        EXPECT_EQ(editor.current(), c.wantCurrent) << "case " << i;
        EXPECT_EQ(editor.count(), c.wantCount) << "case " << i;
        EXPECT_EQ(editor.numberText(), c.number) << "case " << i;
        const std::string count = std::to_string(c.wantCount);
        EXPECT_EQ(editor.countText(), std::u16string(count.begin(), count.end())) << "case " << i;
        EXPECT_EQ(editor.boxText(0), c.box1) << "case " << i;
        EXPECT_EQ(editor.canTop(), c.top) << "case " << i;
        EXPECT_EQ(editor.canPrevious(), c.top) << "case " << i;
        EXPECT_EQ(editor.canLast(), c.last) << "case " << i;
        // The argument tells whether any box holds text. On the last record Next would append, and
        // with empty boxes it stays disabled, so that no row of empty records can build up.
        EXPECT_EQ(editor.canNext(false), c.nextWithEmptyBoxes) << "case " << i;
        EXPECT_EQ(editor.canDelete(), c.del) << "case " << i;
        EXPECT_EQ(editor.canInsert(), true) << "case " << i;
    }
}

TEST(RecordEditor, TypingStoresIntoTheCurrentRecordAndNewRecordsAreEmpty) {
    Database database = databaseOf(2);
    RecordEditor editor(database, 1);
    editor.setValue(21, u"typed");
    EXPECT_EQ(database.records[1].values[21].view(), u"typed");
    // Index 1 is the last of 2 records, so this Next appends a third one and makes it current.
    editor.next();
    const DatabaseRecord& added = database.records[2];
    // A new record holds empty texts, not null ones, and a field left null would fail here
    // although it shows the same in a box.
    for (std::size_t f = 0; f < kDatabaseFieldCount; ++f)
        EXPECT_TRUE(!added.values[f].isNull() && added.values[f].view().empty()) << "field " << f;
    EXPECT_EQ(added.printMark, 0);
    // A new record has no number yet; the numbering from 1 comes with the commit of the session,
    // tested further down.
    EXPECT_EQ(added.index, 0);
    EXPECT_TRUE(editor.canNext(true)) << "one box with text allows the next append";

    // With no current record a typed value is dropped, and no record is created to hold it.
    Database none;
    RecordEditor empty(none, 0);
    empty.setValue(0, u"lost");
    EXPECT_TRUE(none.records.empty()) << "nothing to store into";
}

TEST(RecordEditor, TheLimitOf9999Records) {
    Database database = databaseOf(9999);
    // Index 9998 is the last of 9999 records, so Next could only append, and the limit forbids
    // that even with text in the boxes.
    RecordEditor editor(database, 9998);
    EXPECT_FALSE(editor.canInsert());
    EXPECT_FALSE(editor.canNext(true));
    // The limit is also kept by the actions themselves, which return false and leave the count
    // alone, so it does not depend on a disabled button.
    EXPECT_FALSE(editor.insert());
    EXPECT_FALSE(editor.next());
    EXPECT_EQ(editor.count(), 9999);
    // The jump leads to index 9997, one before the last. Next only moves from there, so the full
    // list does not disable it.
    editor.jumpTo(u"9998");
    EXPECT_TRUE(editor.canNext(false));
    editor.remove();
    EXPECT_TRUE(editor.canInsert());
}

TEST(RecordEditor, DecimalText) {
    // Leading blanks are skipped, one sign is taken, and digits are read up to the first other
    // character: " +4" gives 4 and "4a5" gives 4. Values beyond 32 bits stop at the nearest limit
    // instead of wrapping. The smallest one is written as a subtraction because 2147483648 does
    // not fit an int.
    const std::pair<const char16_t*, std::int32_t> rows[] = {{u"", 0},
                                                             {u"12", 12},
                                                             {u" +4", 4},
                                                             {u"-9", -9},
                                                             {u"4a5", 4},
                                                             {u"x1", 0},
                                                             {u"99999999999", 2147483647},
                                                             {u"-99999999999", -2147483647 - 1}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(decimalTextValue(rows[i].first), rows[i].second) << "row " << i;
}

} // namespace

namespace {

// A session edits a copy: begin() takes it from the set and finds the start index, a RecordEditor
// changes it, and only commit() brings the changes into the set.
TEST(RecordEditSession, StartAppendAndWriteBack) {
    struct Case {
        int count;
        // A one-based record number, with -1 for no selection, whereas start is an index from 0:
        // number 2 starts at 1.
        std::int32_t selectedNumber;
        bool append;
        std::int32_t start;
        // The size of the session's copy. An append shows there first: 3 records become 4 in the
        // copy, with the new one at index 3, while the set still has 3.
        int copyCount;
    };
    const Case cases[] = {
        {3, 2, false, 1, 3},          // the selected row's record
        {3, -1, false, 0, 3},         // no row selected: the first
        {3, 7, false, 0, 3},          // a number no record has
        {3, -1, true, 3, 4},          // a double-click below the rows appends
        {9999, -1, true, 9998, 9999}, // at the limit nothing is appended: the last record
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        DatabaseSet set;
        set.setDatabase(databaseOf(cases[i].count), 0);
        RecordEditSession session;
        ASSERT_TRUE(session.begin(set, cases[i].selectedNumber, cases[i].append)) << "case " << i;
        EXPECT_EQ(session.startIndex(), cases[i].start) << "case " << i;
        EXPECT_EQ(session.copy().records.size(), static_cast<std::size_t>(cases[i].copyCount))
            << "case " << i;
        EXPECT_EQ(set.firstDatabase()->records.size(), static_cast<std::size_t>(cases[i].count))
            << "case " << i << ": the current database is untouched until the commit";
    }
    DatabaseSet set;
    set.setDatabase(databaseOf(3), 0);
    RecordEditSession session;
    ASSERT_TRUE(session.begin(set, 3, false));
    RecordEditor editor(session.copy(), session.startIndex());
    // The start index is 2; going to the top first makes the insert land in front of all the other
    // records.
    editor.top();
    editor.insert();
    editor.setValue(0, u"new");
    session.commit(set);
    const auto& records = set.firstDatabase()->records;
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].values[0].view(), u"new");
    // The inserted record came in with index 0 before the old 1, 2 and 3, so the commit has to
    // renumber the list to 1 to 4.
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].index, static_cast<std::int32_t>(i + 1)) << "record " << i;
    // A set without a database gives begin() nothing to copy, and it reports that by returning
    // false.
    DatabaseSet none;
    EXPECT_FALSE(session.begin(none, 1, false));
}

} // namespace
