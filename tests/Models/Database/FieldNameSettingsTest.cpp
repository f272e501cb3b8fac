// The Edit Field List change of a field table: names taken as typed (empty and doubled names too), flags
// written as 1 or 0, ids and records untouched.

#include "Models/core/Database/KbxFieldNameSettings.h"
#include "tests/Models/LabelModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Reads a field table into a settings object, edits four fields there and writes them back with
// applyTo(), then compares names, flags, ids and a record value with what was set or held before.
TEST(FieldNameSettings, ReadAndApply) {
    Database database = labeltest::makeDatabase({{{1, u"v"}}});
    database.table.fieldNames[0].assign(u"Long name beyond thirty-two characters, kept whole");
    database.table.showFlags[3] = 0;
    // A flag other than 0 or 1: it reads as shown, and applyTo() writes it back as 1.
    database.table.showFlags[4] = 7;
    FieldNameSettings settings = FieldNameSettings::fromTable(database.table);
    EXPECT_EQ(settings.names[0], u"Long name beyond thirty-two characters, kept whole");
    EXPECT_EQ(settings.names[1], u"") << "an absent name reads as empty";
    EXPECT_FALSE(settings.shown[3]);
    EXPECT_TRUE(settings.shown[4]);

    struct Case {
        std::size_t field;
        std::u16string name;
        bool shown;
    };
    // Field 0 loses its name, and fields 1 and 2 get the same one; neither is refused or altered.
    const std::vector<Case> cases = {
        {0, u"", false}, {1, u"Same", true}, {2, u"Same", true}, {4, u" x ", true}};
    for (const Case& c : cases) {
        settings.names[c.field] = c.name;
        settings.shown[c.field] = c.shown;
    }
    // Copied before the change, since applyTo() works on the table itself.
    const auto ids = database.table.fieldIds;
    settings.applyTo(database.table);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(database.table.fieldNames[cases[i].field].view(), cases[i].name) << "case " << i;
        // An emptied name must be stored as an empty string; the view alone would not tell it from
        // an absent one.
        EXPECT_FALSE(database.table.fieldNames[cases[i].field].isNull()) << "case " << i;
        EXPECT_EQ(database.table.showFlags[cases[i].field], cases[i].shown ? 1 : 0) << "case " << i;
    }
    EXPECT_EQ(database.table.fieldIds, ids);
    EXPECT_EQ(database.records[0].values[0].view(), u"v");
}

} // namespace
