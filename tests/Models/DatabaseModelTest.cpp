// The database types: tables built from names and flags, record values, deep copies and set replacement.

#include "Models/core/Database/KbxDatabase.h"

#include "Models/core/Database/KbxCsvParserWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Makes n texts from the prefix and a field id. The number wraps after 22 because databaseFieldId
// gives an empty text outside 1 to 22: index 2 gives FLD03, and index 22 starts again at FLD01.
std::vector<OwnedWideString> texts(std::size_t n, const char16_t* prefix) {
    std::vector<OwnedWideString> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::u16string text(prefix);
        text += databaseFieldId(i % 22 + 1);
        out.emplace_back(std::u16string_view(text));
    }
    return out;
}

TEST(DatabaseModelTest, TablesFromNamesAndFlags) {
    // A table made without arguments has no names and shows every field; the shorter inputs below
    // fall back to these defaults for the fields they do not cover.
    const DatabaseTable plain;
    for (std::size_t f = 0; f < 22; ++f) {
        EXPECT_TRUE(plain.fieldNames[f].isNull()) << "field " << f;
        EXPECT_EQ(plain.showFlags[f], 1) << "field " << f;
    }
    const std::vector<OwnedWideString> three = texts(3, u"n");
    const std::uint8_t flags[] = {0, 1, 0};
    const DatabaseTable some(three, flags);
    EXPECT_EQ(some.fieldNames[2].view(), u"nFLD03");
    EXPECT_TRUE(some.fieldNames[3].isNull());
    EXPECT_EQ(some.showFlags[0], 0);
    EXPECT_EQ(some.showFlags[2], 0);
    EXPECT_EQ(some.showFlags[3], 1);
    // Of 30 names the first 22 are taken and the rest ignored, so the last field gets mFLD22.
    const std::vector<OwnedWideString> thirty = texts(30, u"m");
    const DatabaseTable many(thirty, {});
    EXPECT_EQ(many.fieldNames[21].view(), u"mFLD22");
    EXPECT_EQ(many.fieldIds.size(), 22u);
    // The result is a field number counted from 1, not a position: mFLD05 sits at position 4 and
    // gives 5. A text that is not found gives -1.
    EXPECT_EQ(DatabaseTable::findFieldIndex(many.fieldNames, u"mFLD05"), 5);
    EXPECT_EQ(DatabaseTable::findFieldIndex(many.fieldIds, u""), -1);
    // 0 and 23 are the nearest numbers outside the valid range of 1 to 22.
    EXPECT_EQ(databaseFieldId(0), u"");
    EXPECT_EQ(databaseFieldId(23), u"");
}

TEST(DatabaseModelTest, SetValuesKeepsTheRest) {
    DatabaseRecord record;
    const std::vector<OwnedWideString> all = texts(22, u"old");
    record.setValues(all);
    // Five sources change only positions 0 to 4. The null among them clears its value instead of
    // keeping the old one, while position 5 still holds oldFLD06.
    const char16_t* five[] = {u"1", nullptr, u"3", u"4", u"5"};
    record.setValues(five);
    EXPECT_EQ(record.values[0].view(), u"1");
    EXPECT_TRUE(record.values[1].isNull()) << "an absent source makes the value absent";
    EXPECT_EQ(record.values[5].view(), u"oldFLD06");
    const std::vector<OwnedWideString> more = texts(25, u"new");
    record.setValues(more);
    EXPECT_EQ(record.values[21].view(), u"newFLD22");
    // Position 22 is one past the last field, and valueAt answers it with null.
    EXPECT_EQ(record.valueAt(22), nullptr);
}

TEST(DatabaseModelTest, CopiesAreDeep) {
    // Held by pointer so that reset can destroy the source before the checks; a copy that still
    // leaned on it would then fail.
    auto source = std::make_unique<Database>();
    source->name.assign(u"src");
    source->table.fieldNames[0].assign(u"Name");
    DatabaseRecord record;
    record.values[0].assign(u"value");
    record.printMark = 1;
    record.index = 4;
    source->records.push_back(record);
    Database copy = *source;
    Database assigned;
    // The target starts with five records, so finding one afterwards shows that assignment
    // replaces the list and does not merge into it.
    assigned.records.resize(5);
    assigned = *source;
    source.reset();
    for (const Database* d : {&copy, &assigned}) {
        EXPECT_EQ(d->name.view(), u"src");
        EXPECT_EQ(d->table.fieldNames[0].view(), u"Name");
        ASSERT_EQ(d->records.size(), 1u);
        EXPECT_EQ(d->records[0].values[0].view(), u"value");
        EXPECT_EQ(d->records[0].printMark, 1);
        EXPECT_EQ(d->records[0].index, 4);
    }
    // Source and target are the same list here, so setRecords must not clear its own records
    // before it has taken them over.
    copy.setRecords(copy.records);
    EXPECT_EQ(copy.records.at(0).values[0].view(), u"value") << "records set from themselves";
    copy.records.resize(3);
    // Numbering follows the position and ignores earlier indexes: the third record gets 3 although
    // the first one carried 4.
    copy.numberRecords();
    EXPECT_EQ(copy.records[2].index, 3);

    DatabaseSet set;
    Database moved = assigned;
    EXPECT_TRUE(set.setDatabase(std::move(moved), 5)) << "an empty set appends whatever the position";
    set.databases.resize(3);
    set.databases[1].name.assign(u"B");
    EXPECT_TRUE(set.setDatabase(std::move(set.databases[0]), 0)) << "a database moved onto itself";
    EXPECT_EQ(set.databases[0].name.view(), u"src");
    // With three databases the valid positions are 0 to 2. Position 3 is refused with false and
    // does not append; only an empty set does that.
    EXPECT_FALSE(set.setDatabase(Database(), 3));
    EXPECT_EQ(set.databases[1].name.view(), u"B");
    set.version.assign(u"1");
    set.destroy();
    EXPECT_TRUE(set.version.isNull());
}

// Records read from a file view the file's one text; a change gives the record texts of its own, and a
// record keeps the text alive wherever it goes.
TEST(DatabaseModelTest, FileRecordsShareTheTextAndChangesStayTheirOwn) {
    std::vector<DatabaseRecord> kept;
    {
        // The text splits into three records: {a, b"c}, {empty, x} and {last}. The records share
        // ownership of the result, which is const, so a change must go elsewhere.
        auto file = std::make_shared<const CsvRecords>(SplitCsvFields(u"a,\"b\"\"c\",\r\n,x\r\nlast"));
        Database database;
        database.records.resize(file->size());
        for (std::size_t r = 0; r < file->size(); ++r)
            database.records[r].values.share(file, r);
        const RecordValues& first = database.records[0].values;
        EXPECT_EQ(first[0].view(), u"a");
        EXPECT_EQ(first[1].view(), u"b\"c") << "quotes unescaped in place";
        EXPECT_TRUE(first[2].isNull()) << "an empty field before the line end is no field";
        EXPECT_FALSE(database.records[1].values[0].isNull()) << "an empty field before a comma is one";
        EXPECT_EQ(database.records[1].values[0].view(), u"");
        EXPECT_EQ(database.records[1].values[1].view(), u"x");
        EXPECT_EQ(database.records[2].values[0].view(), u"last") << "the last field, at the end of the text";

        DatabaseRecord copy = database.records[0];
        // The first change gives the copy texts of its own; the next line then copies one of its
        // values to another position of the same record.
        copy.values[0] = OwnedWideString(u"changed");
        copy.values[2] = copy.values[1];
        EXPECT_EQ(first[0].view(), u"a") << "the shared text is never written";
        EXPECT_EQ(copy.values[1].view(), u"b\"c");
        EXPECT_EQ(copy.values[2].view(), u"b\"c");
        // Position 21 was never in the file. Writing it must carry over the values the record
        // already had, such as x.
        database.records[1].values[21].assign(u"far");
        EXPECT_EQ(database.records[1].values[1].view(), u"x") << "the other values stay";
        EXPECT_EQ(database.records[1].values[21].view(), u"far");
        // Moves the records out of the block. Database and file pointer end with it, so from then
        // on only the records keep the text alive.
        kept = std::move(database.records);
    }
    EXPECT_EQ(kept[0].values[1].view(), u"b\"c") << "the text outlives the database and the file records";
    EXPECT_EQ(kept[2].valueAt(0), std::u16string_view(u"last"));
}

TEST(DatabaseModelTest, EmptyTextsArePresentAndShareOneBlock) {
    // Most fields of a database file are empty: they must stay present without a block each.
    OwnedWideString a(u"");
    OwnedWideString b{std::u16string_view()};
    OwnedWideString c = a;
    // This text starts with content of its own and is emptied later, so the pointer comparison
    // also covers a change to empty, not just construction.
    OwnedWideString d(u"x");
    d.assign(u"");
    for (const OwnedWideString* s : {&a, &b, &c, &d}) {
        EXPECT_FALSE(s->isNull());
        EXPECT_EQ(s->view(), u"");
        EXPECT_EQ(s->get(), a.get());
    }
    OwnedWideString moved = std::move(c);
    // A move leaves the source absent, not empty, so an absent text can also be the trace of a
    // move.
    EXPECT_TRUE(c.isNull());
    EXPECT_FALSE(moved.isNull());
    moved = std::move(d);
    // The target holds the shared empty block at this point. Assigning must give it a new text and
    // not write into the block, or b would change as well.
    moved.assign(u"y");
    EXPECT_EQ(moved.view(), u"y");
    a.reset();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(b.view(), u"") << "one empty text going leaves the others";
}

} // namespace
