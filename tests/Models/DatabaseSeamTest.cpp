// The database seam of the label model: the manager singleton and its sets, field-id lookup, set
// replacement, and a label's objects reading a record through an in-memory database manager.

#include "LabelModelTestSupport.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxTextLabelObject.h"

#include <gtest/gtest.h>

using namespace labeltest;

namespace {

// The tests of the manager singleton run on the LabelModelTest fixture; the table and set tests
// further down use plain TEST because they build their own objects and leave the singleton alone.
class DatabaseSeamTest : public LabelModelTest {};

// The order of the checks matters: hasCurrentSet is asked before getDatabase, because getDatabase
// makes the missing set and a later question could no longer show that the manager began without
// one.
TEST_F(DatabaseSeamTest, ManagerAndSetAreMadeOnFirstUse) {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    // Both spellings of the accessor have to return one object, so that callers of either share
    // the same current set.
    EXPECT_EQ(DatabaseManager::getInstance(), manager);
    EXPECT_FALSE(manager->hasCurrentSet());
    DatabaseSet* set = manager->getDatabase();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->number, 1);
    EXPECT_TRUE(set->databases.empty());
    EXPECT_EQ(manager->getDatabase(), set);
    EXPECT_EQ(manager->loadDatabase(u"C:\\x.kxdb"), 0x1006u) << "no such file";
    EXPECT_EQ(manager->saveDatabaseToLabel(u"C:\\x.kxdb", u"1.0.0", nullptr, nullptr), 0x1000u)
        << "no database to save";
}

// The change is observed through state planted beforehand, a database in the set and a raised
// saveNeeded. Without it the checks for an empty set and a cleared flag would also pass on a call
// that did nothing.
TEST_F(DatabaseSeamTest, NewSetsReplaceTheCurrentOneOrGoToTheCaller) {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    manager->getDatabase()->databases.push_back(makeDatabase({{{1, u"a"}}}));
    manager->saveNeeded = 1;
    ASSERT_EQ(manager->newDatabaseSet(u"Shop"), 0u);
    EXPECT_EQ(manager->saveNeeded, 0);
    EXPECT_TRUE(manager->getDatabase()->databases.empty());
    EXPECT_EQ(manager->getDatabase()->name.view(), u"Shop");
    ASSERT_EQ(manager->newDatabaseSet(nullptr), 0u);
    EXPECT_TRUE(manager->getDatabase()->name.isNull());

    // The address is kept for an identity check: newDatabaseSetInto gives its set to the caller's
    // unique_ptr, and the manager must go on holding this same object.
    DatabaseSet* current = manager->getDatabase();
    std::unique_ptr<DatabaseSet> own;
    ASSERT_EQ(manager->newDatabaseSetInto(u"Mine", &own), 0u);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->name.view(), u"Mine");
    EXPECT_EQ(own->number, 1);
    EXPECT_EQ(manager->getDatabase(), current) << "the current set is not touched";
}

// The result is a one-based position, with -1 for not found: FLD01 at index 0 gives 1 and FLD22 at
// index 21 gives 22. Code that indexes fieldIds with it has to subtract 1.
TEST(DatabaseTableTest, FindFieldIndex) {
    const DatabaseTable table;
    ASSERT_EQ(table.fieldIds.size(), 22u);
    EXPECT_EQ(table.fieldIds[0].view(), u"FLD01");
    EXPECT_EQ(table.fieldIds[21].view(), u"FLD22");
    // The list A, B, B tells the direction of the search: from the front it finds B at position 2,
    // from the back it would give 3.
    std::vector<OwnedWideString> twice;
    twice.emplace_back(u"A");
    twice.emplace_back(u"B");
    twice.emplace_back(u"B");
    struct Row {
        const char* source;
        const std::vector<OwnedWideString>* ids;
        const char16_t* id;
        std::int32_t expected;
    } rows[] = {
        {"first field", &table.fieldIds, u"FLD01", 1},
        {"last field", &table.fieldIds, u"FLD22", 22},
        {"exact comparison: case", &table.fieldIds, u"fld01", -1},
        {"no such field", &table.fieldIds, u"FLD23", -1},
        {"the first of equal ids", &twice, u"B", 2},
        {"null id", &table.fieldIds, nullptr, -1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(DatabaseTable::findFieldIndex(*rows[i].ids, rows[i].id), rows[i].expected)
            << "row " << i << " (" << rows[i].source << ")";
    EXPECT_EQ(DatabaseTable::findFieldIndex({}, u"FLD01"), -1) << "empty list";
}

TEST(DatabaseSetTest, SetAndReplaceDatabase) {
    DatabaseSet set;
    Database a = makeDatabase({{{1, u"a"}}});
    a.name.assign(u"A");
    // The copies are taken first and renamed afterwards, so the four databases differ in name
    // alone and share the same record contents.
    Database b = a, c = a, d = a;
    b.name.assign(u"B");
    c.name.assign(u"C");
    d.name.assign(u"D");
    EXPECT_FALSE(set.replaceDatabase(a, 0)) << "an empty set has no index 0";
    EXPECT_TRUE(set.setDatabase(a, 0)) << "an empty set appends";
    set.databases.push_back(b);
    set.databases.push_back(c);
    // Index 0 exists now, so setDatabase overwrites it instead of appending: A, B, C becomes D, B,
    // C and the size stays 3.
    EXPECT_TRUE(set.setDatabase(d, 0));
    ASSERT_EQ(set.databases.size(), 3u);
    EXPECT_EQ(set.databases[0].name.view(), u"D");
    EXPECT_EQ(set.databases[1].name.view(), u"B");
    EXPECT_EQ(set.databases[2].name.view(), u"C");
    // With three databases the valid indexes are 0 to 2, so 3 and -1 probe both ends of the range.
    EXPECT_FALSE(set.replaceDatabase(a, 3));
    EXPECT_FALSE(set.replaceDatabase(a, -1));
    // Source and destination are the same element here; clearing the slot before reading the
    // argument could lose the name B.
    EXPECT_TRUE(set.replaceDatabase(set.databases[1], 1)) << "replacing a database by itself";
    EXPECT_EQ(set.databases[1].name.view(), u"B");
    std::vector<DatabaseRecord> copy;
    CopyRecordVector(copy, set.databases[0].records);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].values[0].view(), u"a");
    FreeRecordVector(copy);
    EXPECT_TRUE(copy.empty());
    set.destroy();
    EXPECT_TRUE(set.databases.empty());
}

TEST_F(DatabaseSeamTest, ObjectsReadTheRecordsOfAnInstalledManager) {
    auto owned = std::make_unique<InMemoryDatabaseManager>();
    // The raw pointer is taken before the move, since setInstance receives the ownership and owned
    // is empty afterwards. It is needed to reach files, which belongs to the in-memory manager.
    InMemoryDatabaseManager* manager = owned.get();
    DatabaseManager::setInstance(std::move(owned));
    ASSERT_EQ(DatabaseManager::GetInstance(), manager);

    // A database saved with a label and read back, as the label manager does.
    manager->getDatabase()->databases.push_back(makeDatabase({{{2, u"first"}}, {{2, u"second"}}}));
    const std::int32_t selected = 1;
    const std::uint32_t flag = 1;
    ASSERT_EQ(manager->saveDatabaseToLabel(u"W:\\Database.kxdb", u"1.0.0", &selected, &flag), 0u);
    EXPECT_EQ(manager->files[u"W:\\Database.kxdb"].version, u"1.0.0");
    // An empty set is put in place between saving and loading; otherwise the lookup below could be
    // answered by the database pushed at the start, even if nothing had been read back.
    ASSERT_EQ(manager->newDatabaseSet(nullptr), 0u);
    ASSERT_EQ(manager->loadDatabase(u"W:\\Database.kxdb"), 0u);
    // A failed load must leave the current set alone: firstDatabase still has to find what the
    // load before it brought in.
    EXPECT_EQ(manager->loadDatabase(u"W:\\none.kxdb"), kbx::kResultFileMissing);
    const Database* database = manager->getDatabase()->firstDatabase();
    ASSERT_NE(database, nullptr);

    RefPtr<LabelObject> made = makeObject(3);
    auto* barcode = dynamic_cast<BarcodeLabelObject*>(made.get());
    // The text holds one placeholder character between two literal brackets, and fieldLinks has
    // one entry to go with it. Record 0 turns it into "<first>". The two records have indexes 0
    // and 1, so index 2 yields an empty value while the brackets stay.
    barcode->kindProperty()->data.assign(u"<\u00A1>");
    barcode->kindProperty()->fieldLinks = {1};
    EXPECT_TRUE(barcode->hasFieldLink());
    EXPECT_EQ(barcode->getFieldLinkCount(), 1u);
    EXPECT_EQ(barcode->barcodeValues(database, 0).text.view(), u"<first>");
    EXPECT_EQ(barcode->barcodeValues(database, 1).text.view(), u"<second>");
    EXPECT_EQ(barcode->barcodeValues(database, 2).text.view(), u"<>") << "past the last record";
}

} // namespace
