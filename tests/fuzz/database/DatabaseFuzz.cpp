// libFuzzer target over the database file and CSV readers. The first input byte picks the reader: bit 0 set,
// the CSV reader (bit 1: UTF-8 chosen rather than detected); clear, the .kxdb load of the database manager.
// Checked besides the sanitizers' own findings:
// - a failed load leaves the caller's set exactly as it was;
// - a loaded set has 22 values a record, numbered 1, 2, 3 ...; saved and loaded again it gives the same set;
// - split CSV records written as database records and read back are the same records (an empty record at
//   the very end aside: a line end at the end of a text adds none; a value ends at a zero unit).

#include "FuzzSupport.h"
#include "ModelSupport.h"

#include "Models/core/Database/KbxCsvParserWriter.h"
#include "Models/core/Database/KbxDatabaseManager.h"

#include <string>
#include <vector>

namespace {

using kbxfuzz::native;
using kbxfuzz::require;

constexpr char16_t kInput[] = u"C:\\fuzz\\input.kxdb";
constexpr char16_t kSaved[] = u"C:\\fuzz\\saved.kxdb";

using Records = std::vector<std::vector<std::u16string>>;

Records listOf(const CsvRecords& records) {
    Records out(records.size());
    for (std::size_t r = 0; r < records.size(); ++r)
        for (std::size_t f = 0; f < records.fieldCount(r); ++f)
            out[r].emplace_back(records.field(r, f));
    return out;
}

void dropTrailingEmpty(Records& records) {
    while (!records.empty() && records.back().empty())
        records.pop_back();
}

void checkRoundTrip(const CsvRecords& split) {
    std::vector<std::vector<OwnedWideString>> texts(split.size());
    std::vector<std::span<const OwnedWideString>> rows;
    for (std::size_t r = 0; r < split.size(); ++r) {
        for (std::size_t f = 0; f < split.fieldCount(r); ++f)
            texts[r].emplace_back(split.field(r, f));
        rows.emplace_back(texts[r]);
    }
    const std::string bytes = encodeDatabaseFile(DatabaseFileHeader(), u"1", u"n", 1, rows);
    DatabaseFileContents back;
    require(parseDatabaseFile(bytes, back), "a written database file does not parse");
    // Values are zero-terminated texts: what follows a zero unit in a field is not part of its value.
    Records expected(texts.size());
    for (std::size_t r = 0; r < texts.size(); ++r)
        for (const OwnedWideString& text : texts[r])
            expected[r].push_back(text.str());
    Records got = listOf(back.records);
    dropTrailingEmpty(expected);
    dropTrailingEmpty(got);
    require(expected == got, "records written and read back differ");
}

std::vector<std::u16string> valuesOf(const DatabaseSet& set) {
    std::vector<std::u16string> out;
    for (const DatabaseRecord& record : set.databases.at(0).records)
        for (std::size_t f = 0; f < record.values.size(); ++f)
            out.push_back(record.values[f].str());
    return out;
}

void fuzzKxdb(const std::uint8_t* data, std::size_t size) {
    kbxfuzz::writeFile(native(kInput), data, size);
    DatabaseManager* manager = DatabaseManager::GetInstance();
    DatabaseSet set;
    set.name.assign(u"before");
    if (manager->loadDatabaseFile(kInput, &set) != 0) {
        require(set.name.view() == u"before" && set.databases.empty() && set.filePath.isNull(),
                "a failed load changed the set");
        return;
    }
    require(set.databases.size() == 1, "a load gives one database");
    const auto& records = set.databases[0].records;
    for (std::size_t r = 0; r < records.size(); ++r)
        require(records[r].index == static_cast<std::int32_t>(r + 1), "records are numbered from 1");
    auto current = std::make_unique<DatabaseSet>(set);
    manager->setCurrentSet(std::move(current));
    require(manager->saveDatabase(kSaved, u"1.0.0", 16) == 0, "a loaded set does not save");
    DatabaseSet again;
    require(manager->loadDatabaseFile(kSaved, &again) == 0, "a saved set does not load");
    require(again.name.view() == set.name.view() && again.number == set.number, "the header changed");
    require(again.databases.at(0).table.fieldNames == set.databases[0].table.fieldNames &&
                again.databases[0].table.showFlags == set.databases[0].table.showFlags,
            "the field list changed");
    require(valuesOf(again) == valuesOf(set), "the records changed");
}

void writeSeeds(const std::filesystem::path& folder) {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    manager->createDatabaseObject(u"Seed");
    Database database;
    database.table.fieldNames[0].assign(u"Name");
    database.table.showFlags[1] = 0;
    for (const char16_t* value : {u"plain", u"with \"quotes\"", u"comma, inside", u"\u65E5\u672C"}) {
        DatabaseRecord record;
        record.values[0].assign(value);
        database.records.push_back(record);
    }
    manager->getDatabase()->setDatabase(database, 0);
    std::filesystem::create_directories(native(kSaved).parent_path());
    for (std::uint32_t kind : {16u, 17u}) {
        require(manager->saveDatabase(kSaved, u"1.0.0", kind) == 0, "a seed does not save");
        kbxfuzz::Bytes bytes = {0};
        const kbxfuzz::Bytes file = kbxfuzz::readFile(native(kSaved));
        bytes.insert(bytes.end(), file.begin(), file.end());
        kbxfuzz::writeSeed(folder, kind == 16 ? "database.kxdb" : "fieldlist.kxdb", bytes);
    }
    const std::string csv = "\x01"
                            "a,\"b \"\"q\"\"\",,c\r\n\"line\r\nbreak\",x\n\n\xC3\xA9,";
    kbxfuzz::writeSeed(folder, "sample.csv", kbxfuzz::Bytes(csv.begin(), csv.end()));
}

} // namespace

KBX_FUZZ_INITIALIZE(writeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        std::uint32_t word = (data[0] & 2) ? 1 : 0;
        std::u16string text;
        if (decodeTextFile(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), word, text) ==
            TextDecoding::Ok)
            checkRoundTrip(SplitCsvFields(text));
        return 0;
    }
    fuzzKxdb(data + 1, size - 1);
    return 0;
}
