/*
 * Moves database sets between memory and files. A load reads a file into DatabaseFileContents,
 * databaseOf turns its rows into a Database, and the result becomes the current set or fills the
 * caller's. A save goes the other way: buildFileRecords lays flags, ids and names out as the three
 * head rows, and writeDatabase adds header, version and name. The two convert methods skip the set
 * and pass rows from reader to output through streamCsvRecords. The manager, its current set and
 * the field-list lookup are shared state; replacing the manager or the set destroys the former
 * one.
 */
#include "Models/core/Database/KbxDatabaseManager.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/core/Database/KbxCsvParserWriter.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr char16_t kImportFailed[] = u"[3034] Failed to Import File";
constexpr char16_t kWriteDatabaseFailed[] = u"[3032] Failed to Write Database";
constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";
constexpr std::uint32_t kLogImportArguments = 0x20001040;
constexpr std::uint32_t kLogImportRead = 0x20003409;
constexpr std::uint32_t kLogNoTemplateFolder = 0x20003403;

// The default databases the settings manager loads; a template save never writes over them.
constexpr std::u16string_view kDefaultDatabaseFiles[] = {u"KXCDefaultGeneral.kxdb",
                                                         u"KXCDefaultAddress.kxdb"};

// Kept outside the manager, so a manager put in by setInstance goes on with the same lookup.
DatabaseManager::FieldListLookup g_fieldListLookup = nullptr;

// Null means that the allocation failed and has been logged already. A null name keeps the name
// the set was constructed with.
std::unique_ptr<DatabaseSet> makeSet(const char16_t* name) {
    std::unique_ptr<DatabaseSet> set(new (std::nothrow) DatabaseSet());
    if (!set)
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
    else if (name)
        set->name.assign(name);
    return set;
}

// The one manager, made and used on the user-interface thread only.
std::unique_ptr<DatabaseManager>& instanceSlot() {
    static std::unique_ptr<DatabaseManager> instance;
    return instance;
}

// A show flag's field: its decimal value, lowest 8 bits.
std::uint8_t flagValue(std::u16string_view text) {
    // Digits count up to the first other character: "12a" gives 12, and empty text gives 0. The
    // cast keeps 8 bits at each step, so "257" gives 1.
    std::uint8_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = static_cast<std::uint8_t>(value * 10 + (c - u'0'));
    }
    return value;
}

// Records from row `from` of the file on, each viewing the first 22 fields of its row: the file's text is
// kept once for all of them.
void takeRecords(CsvRecords&& file, std::size_t from, std::vector<DatabaseRecord>& into) {
    // The count is taken before the move below empties file. With 5 rows and from 3, two records
    // result, viewing rows 3 and 4; with 3 rows or fewer, into is left as it came.
    const std::size_t rows = file.size();
    if (rows <= from)
        return;
    const auto shared = std::make_shared<const CsvRecords>(std::move(file));
    into.resize(rows - from);
    for (std::size_t r = from; r < rows; ++r)
        into[r - from].values.share(shared, r);
}

// The database of a read file: record 1 the show flags, 2 the ids (skipped), 3 the names, then one record a
// row, numbered from 1.
Database databaseOf(DatabaseFileContents& contents) {
    // Flags and names have to be read before takeRecords moves the rows away at the end.
    CsvRecords& records = contents.records;
    std::vector<std::uint8_t> flags;
    std::vector<OwnedWideString> names;
    if (records.size() > 0) {
        for (std::size_t f = 0; f < std::min(records.fieldCount(0), kDatabaseFieldCount); ++f)
            flags.push_back(flagValue(records.field(0, f)));
    }
    kbxlog::debug(u"Load Database: Create Database Table: OK");
    // Row index 1 is not read, so the file's ids do not reach the table. A file of one or two rows
    // gives no names, and takeRecords then adds no records either.
    if (records.size() > 2) {
        for (std::size_t f = 0; f < std::min(records.fieldCount(2), kDatabaseFieldCount); ++f)
            names.emplace_back(records.field(2, f));
    }
    Database database;
    database.name = contents.name;
    database.table = DatabaseTable(names, flags);
    takeRecords(std::move(records), 3, database.records);
    database.numberRecords();
    kbxlog::debug(u"Load Database: Record Create: OK");
    kbxlog::debug(u"Load Database: Field Create: OK");
    return database;
}

// The file's records of a database: flags, ids, names and, when asked, the rows.
struct FileRecords {
    // The spans in head are views, not copies: the first one views flagTexts in this same object,
    // the others the table of the database passed in. That database must outlive this struct, and
    // a copy of the struct would still view the former object's texts.
    DatabaseTexts flagTexts;
    std::vector<std::span<const OwnedWideString>> head;
    DatabaseFileRows rows;
};

// withRows wins over onlyRow; with neither, rows.records is left unset and only the three head
// rows remain. Their order, flags, ids, names, is the one databaseOf expects when the file is read
// back.
void buildFileRecords(const Database& database, bool withRows, const DatabaseRecord* onlyRow,
                      FileRecords& out) {
    const DatabaseTable& table = database.table;
    for (std::size_t f = 0; f < kDatabaseFieldCount; ++f) {
        // to_string takes the 8-bit flag as an int, so 1 becomes the text "1" and not the
        // character with code 1.
        const std::string digits = std::to_string(table.showFlags[f]);
        out.flagTexts[f] = OwnedWideString(std::u16string(digits.begin(), digits.end()));
    }
    kbxlog::debug(u"Save Database: Set Flag of Show: OK");
    out.head.emplace_back(out.flagTexts);
    out.head.emplace_back(table.fieldIds);
    kbxlog::debug(u"Save Database: Set Field ID: OK");
    out.head.emplace_back(table.fieldNames);
    kbxlog::debug(u"Save Database: Set Field Name: OK");
    out.rows.head = out.head;
    if (withRows)
        out.rows.records = database.records;
    else if (onlyRow)
        out.rows.records = std::span<const DatabaseRecord>(onlyRow, 1);
    kbxlog::debug(u"Save Database: Set Record: OK");
}

std::uint32_t writeDatabase(const char16_t* path, const char16_t* versionText, std::uint32_t kind,
                            const DatabaseSet& set, const FileRecords& records) {
    DatabaseFileHeader header;
    header.kind = kind;
    std::uint8_t version[4];
    // The writer gets the version twice, as four header bytes and as text: "1.0.0" gives the bytes
    // 1, 0, 0, 0, and null text gives four zeros.
    ParseVersionBytes(versionText, version);
    std::copy(std::begin(version), std::end(version), header.version.begin());
    const std::uint32_t result = CsvParserWriter().WriteDatabaseFile(path, records.rows, header, versionText,
                                                                     set.name.get(), set.number);
    if (result == kbx::kResultOk)
        kbxlog::debug(u"Save Database: Write CSV File: OK");
    return result;
}

bool isDefaultDatabaseFile(std::u16string_view path) {
    // Only the last path component is compared, exactly and with case, so a file with a default's
    // name counts as a default in whatever folder it lies.
    const std::u16string name = getLastPathComponent(path);
    return std::any_of(std::begin(kDefaultDatabaseFiles), std::end(kDefaultDatabaseFiles),
                       [&](std::u16string_view file) { return name == file; });
}

// A new "USER_<guid>.kxdb" in the settings folder's Database folder (made when missing); empty when the
// settings folder cannot be had.
std::u16string newTemplatePath() {
    std::u16string folder;
    // An empty path tells saveDatabaseTemplate to give up with kResultBadFile. Only the folder is
    // made here; the file itself appears when saveDatabase writes it.
    if (!getAppDataFolder(folder) || folder.empty())
        return {};
    folder.append(u"\\Database");
    if (!platform::createFolders(platform::toNativePath(folder)))
        return {};
    GUID id;
    std::u16string path = folder;
    path.append(u"\\USER_");
    path.append(guidToString(createGuid(id)));
    path.append(u".kxdb");
    return path;
}

} // namespace

bool ParseVersionBytes(const char16_t* versionText, std::uint8_t (&bytes)[4]) {
    std::fill(std::begin(bytes), std::end(bytes), std::uint8_t(0));
    const std::u16string_view text = versionText ? std::u16string_view(versionText) : std::u16string_view();
    if (text.empty())
        return false;
    std::size_t from = 0;
    // For "1.0.0" from goes 0, 2, 4; the last part ends at the text's size 5, from becomes 6 and
    // the loop stops with bytes[3] still 0. The test is <= so that a trailing dot, as in "1.",
    // reads one more empty part as 0. Parts after the fourth are ignored.
    for (std::size_t part = 0; part < 4 && from <= text.size(); ++part) {
        const std::size_t dot = std::min(text.find(u'.', from), text.size());
        std::uint8_t value = 0;
        // A part ends at its first non-digit, so "12b" gives 12; the cast wraps, so "300" gives
        // 44.
        for (std::size_t k = from; k < dot && text[k] >= u'0' && text[k] <= u'9'; ++k)
            value = static_cast<std::uint8_t>(value * 10 + (text[k] - u'0'));
        bytes[part] = value;
        from = dot + 1;
    }
    return true;
}

DatabaseManager::DatabaseManager() = default;
DatabaseManager::~DatabaseManager() = default;

DatabaseManager* DatabaseManager::GetInstance() {
    // A reference to the static owner, so that a manager made here stays for later calls. After a
    // failed allocation it is still null and the next call tries again.
    auto& slot = instanceSlot();
    if (!slot) {
        kbxlog::debug(u"Constructor of Database Manager: Call");
        slot.reset(new (std::nothrow) DatabaseManager());
        if (!slot)
            KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
    }
    return slot.get();
}

// Pointers obtained earlier from GetInstance dangle after this, and so do sets obtained from the
// former manager's getDatabase.
void DatabaseManager::setInstance(std::unique_ptr<DatabaseManager> manager) {
    instanceSlot() = std::move(manager);
}

void DatabaseManager::setFieldListLookup(FieldListLookup lookup) {
    g_fieldListLookup = lookup;
}

// The manager keeps ownership: the pointer holds only until createDatabaseObject, loadDatabase or
// setCurrentSet replaces the set. Making the empty set here leaves the save-needed flag alone.
DatabaseSet* DatabaseManager::getDatabase() {
    if (!current_)
        current_ = makeSet(u"");
    return current_.get();
}

std::uint32_t DatabaseManager::createDatabaseObject(const char16_t* name) {
    kbxlog::debug(u"Create Database Object: Start");
    // The new set is made before the old one is given up, so running out of memory changes neither
    // the current set nor the save-needed flag.
    std::unique_ptr<DatabaseSet> set = makeSet(name);
    if (!set)
        return kbx::kResultNoMemory;
    current_ = std::move(set);
    setSaveNeeded(0);
    kbxlog::debug(u"Create Database Object: End");
    return kbx::kResultOk;
}

std::uint32_t DatabaseManager::createDatabaseObject(const char16_t* name, std::unique_ptr<DatabaseSet>* out) {
    if (!out)
        return kbx::kResultBadArgument;
    // Whatever *out held is destroyed below, even when the allocation fails and *out ends up null.
    kbxlog::debug(u"Create Database Object: Start");
    *out = makeSet(name);
    kbxlog::debug(u"Create Database Object: End");
    return *out ? kbx::kResultOk : kbx::kResultNoMemory;
}

std::uint32_t DatabaseManager::loadDatabase(const char16_t* path) {
    kbxlog::debug(u"Load Database: Start");
    DatabaseFileContents contents;
    // This form relies on kResultOk being 0: a nonzero result is a failure code and goes to the
    // caller unchanged.
    if (const std::uint32_t result = CsvParserWriter().ReadDatabaseFile(path, contents))
        return result;
    kbxlog::debug(u"Load Database: Analyze CSV File: OK");
    // Built aside and put in place whole: a failure leaves the current set as it was.
    std::unique_ptr<DatabaseSet> set = makeSet(nullptr);
    if (!set)
        return kbx::kResultNoMemory;
    kbxlog::debug(u"Load Database: Create Database Object: OK");
    set->name = contents.name;
    set->version = contents.version;
    set->number = contents.number;
    // For a field-list file the path is not recorded; loadDatabaseFile, in contrast, records it
    // for either kind.
    if (contents.header.kind == kKindDatabase)
        set->filePath.assign(path);
    // databaseOf moves the rows out of contents, so contents.records is not to be read after this.
    // The calls through firstDatabase below need no null test because a database has just been put
    // at index 0.
    set->setDatabase(databaseOf(contents), 0);
    kbxlog::debug(u"Load Database: Add Database Object to Database Table: OK");
    set->firstDatabase()->numberRecords();
    kbxlog::debug(u"Load Database: Set Index of Record: OK");
    current_ = std::move(set);
    setSaveNeeded(0);
    kbxlog::debug(u"Load Database: End");
    return kbx::kResultOk;
}

std::uint32_t DatabaseManager::loadDatabaseFile(const char16_t* path, DatabaseSet* target) {
    if (!target)
        return kbx::kResultBadArgument;
    kbxlog::debug(u"Load Database: Start");
    DatabaseFileContents contents;
    if (const std::uint32_t result = CsvParserWriter().ReadDatabaseFile(path, contents))
        return result;
    kbxlog::debug(u"Load Database: Analyze CSV File: OK");
    // Converted in full before target is first touched, so a failure up to here does not leave it
    // half changed.
    Database database = databaseOf(contents);
    target->name = contents.name;
    target->version = contents.version;
    target->number = contents.number;
    target->filePath.assign(path);
    target->setDatabase(std::move(database), 0);
    kbxlog::debug(u"Load Database: Add Database Object to Database Table: OK");
    target->firstDatabase()->numberRecords();
    kbxlog::debug(u"Load Database: Set Index of Record: OK");
    kbxlog::debug(u"Load Database: End");
    return kbx::kResultOk;
}

// The file also takes the set's own name and number, not just its first database. Success does not
// clear the save-needed flag; a caller that wants it cleared calls setSaveNeeded(0).
std::uint32_t DatabaseManager::saveDatabase(const char16_t* path, const char16_t* versionText,
                                            std::uint32_t kind) {
    kbxlog::debug(u"Save Database: Start");
    if (kind != kKindDatabase && kind != kKindFieldList)
        return kbx::kResultBadArgument;
    const Database* database = current_ ? current_->firstDatabase() : nullptr;
    if (!database)
        return kbx::kResultFailure;
    FileRecords records;
    buildFileRecords(*database, kind == kKindDatabase, nullptr, records);
    const std::uint32_t result = writeDatabase(path, versionText, kind, *current_, records);
    kbxlog::debug(u"Save Database: End");
    return result;
}

std::uint32_t DatabaseManager::saveDatabaseToLabel(const char16_t* path, const char16_t* versionText,
                                                   const std::int32_t* selectedRecordIndex,
                                                   const std::uint32_t*) {
    kbxlog::debug(u"Save Database: Start");
    const Database* database = current_ ? current_->firstDatabase() : nullptr;
    if (!database)
        return kbx::kResultFailure;
    // The index counts from 0: with 3 records, 0 to 2 pick a row, while 3 or -1 leave row null and
    // the file is still written with its head rows alone. row points into the current set, which
    // must not change before the write.
    const DatabaseRecord* row = nullptr;
    if (selectedRecordIndex && *selectedRecordIndex >= 0 &&
        static_cast<std::size_t>(*selectedRecordIndex) < database->records.size())
        row = &database->records[static_cast<std::size_t>(*selectedRecordIndex)];
    FileRecords records;
    buildFileRecords(*database, false, row, records);
    const std::uint32_t result = writeDatabase(path, versionText, kKindDatabase, *current_, records);
    kbxlog::debug(u"Save Database: End");
    return result;
}

std::uint32_t DatabaseManager::saveDatabaseTemplate(const char16_t* templateName) {
    kbxlog::debug(u"Save Database Template: Start");
    if (!templateName)
        return kbx::kResultBadArgument;
    // The lookup reads the template list again, so that a file made or removed meanwhile is seen. An empty
    // name would match the files the list could not read (listed without a name): never overwritten.
    std::u16string target;
    // The order of the tests matters: the lookup is called only when one is installed and the name
    // is not empty, and target is judged only after the lookup has filled it.
    const bool found = g_fieldListLookup && *templateName && g_fieldListLookup(templateName, target) &&
                       !target.empty() && !isDefaultDatabaseFile(target);
    kbxlog::debug(u"Save Database Template: Check Overlap of Template Name: OK");
    // A default file found under this name ends up here too: the template gets a new file of its
    // own, and the path the lookup gave is replaced.
    if (!found)
        target = newTemplatePath();
    if (target.empty()) {
        KBX_LOG_ERR(kWriteDatabaseFailed, u"", kLogNoTemplateFolder);
        return kbx::kResultBadFile;
    }
    OwnedWideString formerName;
    // writeDatabase takes the name from the set, so the template name has to stand in the current
    // set during the save. A failed save puts the former name back; after a successful one the set
    // keeps the template's name.
    if (current_) {
        formerName = current_->name;
        current_->name.assign(templateName);
    }
    kbxlog::debug(u"Save Database Template: Set Template Name: OK");
    // The field-list kind leaves out the rows, so the current records do not get into the
    // template. Without a current set this returns kResultFailure.
    const std::uint32_t result = saveDatabase(target.c_str(), u"1.0.0", kKindFieldList);
    if (result != kbx::kResultOk && current_)
        current_->name = formerName;
    else
        kbxlog::debug(u"Save Database Template: Save: OK");
    kbxlog::debug(u"Save Database Template: End");
    return result;
}

std::uint32_t DatabaseManager::importCsvOrTxt(const char16_t* path, std::uint32_t fileType,
                                              std::uint32_t* encoding, DatabaseSet* target) {
    kbxlog::debug(u"Import CSV File or TXT File: Start");
    if (!path || !target || (fileType != kImportCsv && fileType != kImportTxt)) {
        KBX_LOG_ERR(kImportFailed, u"", kLogImportArguments);
        return kbx::kResultBadArgument;
    }
    // The encoding goes both ways: the caller's value is what the reader starts from, and the
    // reader's value goes back only after a successful read. Without a pointer the reader starts
    // from 0.
    std::uint32_t word = encoding ? *encoding : 0;
    CsvRecords records;
    CsvParserWriter reader;
    const std::uint32_t result = fileType == kImportCsv ? reader.ReadCsvFile(path, word, records)
                                                        : reader.ReadTxtFile(path, word, records);
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kImportFailed, u"", kLogImportRead);
        return result;
    }
    if (encoding)
        *encoding = word;
    kbxlog::debug(fileType == kImportCsv ? u"Import CSV File or TXT File: Analyze CSV Data: OK"
                                         : u"Import CSV File or TXT File: Analyze TXT Data: OK");
    Database database;
    // Row 0 is taken too, where a database file starts at row 3: an import has no head rows, so a
    // heading line becomes the first record and the table keeps its default names.
    takeRecords(std::move(records), 0, database.records);
    kbxlog::debug(u"Import CSV File or TXT File: Record Create: OK");
    kbxlog::debug(u"Import CSV File or TXT File: Field Create: OK");
    target->setDatabase(std::move(database), 0);
    kbxlog::debug(u"Import CSV File or TXT File: Add Database Object to Database Table: OK");
    // takeRecords does not number the records, and databaseOf, which does, plays no part in an
    // import.
    target->firstDatabase()->numberRecords();
    kbxlog::debug(u"Import CSV File or TXT File: Set Index of Record: OK");
    kbxlog::debug(u"Import CSV File or TXT File: End");
    return kbx::kResultOk;
}

namespace {

// Streams a CSV file's records into an output that is created before the first record (or after the last
// read, for a file of none), so that a file that cannot be read creates nothing. create() and add(fields,
// the record's first 22 fields and absent ones after them) are the output's; 0 or a result code.
template <class Create, class Add>
std::uint32_t streamCsvRecords(const char16_t* csvPath, std::uint32_t* encoding, Create&& create, Add&& add) {
    kbxlog::debug(u"Import CSV File or TXT File: Start");
    if (!csvPath) {
        KBX_LOG_ERR(kImportFailed, u"", kLogImportArguments);
        return kbx::kResultBadArgument;
    }
    std::uint32_t word = encoding ? *encoding : 0;
    bool created = false;
    std::uint32_t outputResult = kbx::kResultOk;
    // One buffer refilled for each record, so the views hold only during the add call that gets
    // them.
    std::u16string_view values[kDatabaseFieldCount];
    const std::uint32_t result =
        CsvParserWriter().StreamCsvFile(csvPath, word, [&](std::span<const std::u16string_view> fields) {
            if (!created) {
                // Set before create() runs, so that create() is called once at most, even when it
                // fails. Its code then stays in outputResult, and false asks the reader to stop.
                created = true;
                if ((outputResult = create()) != kbx::kResultOk)
                    return false;
            }
            // A row of 3 fields gives 3 values and 19 empty views; of a row of 30 only the first
            // 22 are used. Without the fill, a short row would show values of the record before
            // it.
            const std::size_t n = std::min(fields.size(), kDatabaseFieldCount);
            std::copy_n(fields.begin(), n, values);
            std::fill(values + n, std::end(values), std::u16string_view());
            return add(std::span<const std::u16string_view>(values));
        });
    if (result != kbx::kResultOk) {
        KBX_LOG_ERR(kImportFailed, u"", kLogImportRead);
        return result;
    }
    if (encoding)
        *encoding = word;
    // The callback did not run for a file without records, so the output is created here and an
    // empty CSV still gives one.
    if (!created)
        outputResult = create();
    kbxlog::debug(u"Import CSV File or TXT File: End");
    return outputResult;
}

} // namespace

std::uint32_t DatabaseManager::convertCsvToDatabaseFile(const char16_t* csvPath, std::uint32_t* encoding,
                                                        const char16_t* path, const char16_t* versionText,
                                                        std::uint32_t kind, const char16_t* name) {
    if (kind != kKindDatabase && kind != kKindFieldList)
        return kbx::kResultBadArgument;
    // Only the head rows of this default table are prepared; the CSV rows go straight to the
    // output. records views database, so both have to live until the streaming has ended.
    const Database database; // the table an import gives
    FileRecords records;
    buildFileRecords(database, false, nullptr, records);
    DatabaseFileHeader header;
    header.kind = kind;
    std::uint8_t version[4];
    ParseVersionBytes(versionText, version);
    std::copy(std::begin(version), std::end(version), header.version.begin());
    DatabaseFileStream out;
    // Once one add fails, the && below keeps later ones from running. A head row that fails shows
    // up at the first CSV record, where the callback returns false.
    bool written = true;
    const std::uint32_t result = streamCsvRecords(
        csvPath, encoding,
        [&] {
            const std::uint32_t created = out.create(path, header, versionText, name, 1);
            if (created == kbx::kResultOk) {
                for (const std::span<const OwnedWideString> texts : records.head)
                    written = written && out.add(texts);
            }
            return created;
        },
        [&](std::span<const std::u16string_view> values) {
            // The field list's rows are read for their errors only.
            written = written && (kind == kKindFieldList || out.add(values));
            return written;
        });
    if (result != kbx::kResultOk)
        return result;
    // A failed read or argument has returned above without commit(), so a CSV read only in part is
    // not committed.
    const std::uint32_t saved = out.commit();
    if (saved == kbx::kResultOk)
        kbxlog::debug(u"Save Database: Write CSV File: OK");
    return saved;
}

std::uint32_t DatabaseManager::convertCsvToCsvUtf8(const char16_t* csvPath, std::uint32_t* encoding,
                                                   const char16_t* path, std::uint32_t fieldNameChoice) {
    kbxlog::debug(u"Export CSV File in UTF-8: Start");
    CsvUtf8Stream out;
    bool written = true;
    const std::uint32_t result = streamCsvRecords(
        csvPath, encoding,
        [&] {
            const std::uint32_t created = out.create(path);
            // A name line that fails leaves written false, which stops the streaming at the first
            // record. The temporary DatabaseTable lives until addFieldNames has returned.
            if (created == kbx::kResultOk && fieldNameChoice == 1)
                written = out.addFieldNames(DatabaseTable().fieldNames);
            return created;
        },
        [&](std::span<const std::u16string_view> values) { return written = written && out.add(values); });
    if (result != kbx::kResultOk)
        return result;
    const std::uint32_t saved = out.commit();
    kbxlog::debug(u"Export CSV File in UTF-8: End");
    return saved;
}

std::uint32_t DatabaseManager::exportCsvUtf8(const char16_t* path, std::uint32_t fieldNameChoice) {
    kbxlog::debug(u"Export CSV File in UTF-8: Start");
    // Checked before the writer is called, so the path is not touched when there is no database to
    // export.
    if (!current_ || !current_->firstDatabase())
        return kbx::kResultFailure;
    const std::uint32_t result = CsvParserWriter().WriteCsvFileUtf8(path, *current_, fieldNameChoice);
    kbxlog::debug(u"Export CSV File in UTF-8: End");
    return result;
}

// Creating or loading a current set calls this with 0; the save methods do not call it.
void DatabaseManager::setSaveNeeded(std::uint8_t value) {
    kbxlog::debug(u"Set Judgment of Necessity about Save of Database: Call");
    saveNeeded = value;
}
