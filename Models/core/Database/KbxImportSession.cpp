/*
 * Holds the state of importing a text file or a table into a database: the preview rows, the
 * column-to-field menus and the list of destinations. Loading fills the rows and column names,
 * buildMenus then derives the menus from the mode, the first-line option and the chosen
 * destination, and importRows writes the selected rows through those menus into the manager's
 * current database. The first line is kept apart from the rows so that it can be hidden and put
 * back. Menus are rebuilt whole on a change of mode, option or destination, which discards choices
 * made by hand.
 */
#include "Models/core/Database/KbxImportSession.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kGeneralFile[] = u"KXCDefaultGeneral.kxdb";
constexpr char16_t kAddressFile[] = u"KXCDefaultAddress.kxdb";

std::u16string joined(const std::u16string& folder, std::u16string_view name) {
    std::u16string path = folder;
    path += u'\\';
    path += name;
    return path;
}

bool fileExists(const std::u16string& path) {
    std::error_code error;
    const fs::path native = platform::toNativePath(path);
    return !native.empty() && fs::is_regular_file(native, error);
}

// The folder's regular "*.kxdb" files in name order.
std::vector<std::u16string> databaseFiles(const std::u16string& folder) {
    std::vector<std::u16string> names;
    const fs::path native = platform::toNativePath(folder);
    std::error_code error;
    if (native.empty())
        return names;
    fs::directory_iterator it(native, error);
    // A folder that cannot be opened sets the error and skips the loop, which leaves the list
    // empty.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".kxdb") != 0 || !it->is_regular_file(error))
            continue;
        names.push_back(platform::utf8ToUtf16(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void appendFolder(DatabaseManager& manager, const std::u16string& folder, bool skipDefaults,
                  std::vector<DBMENU_ST>& out) {
    if (folder.empty())
        return;
    for (const std::u16string& name : databaseFiles(folder)) {
        // The settings folder's defaults are listed by buildDestinationList from held data, so
        // they are skipped there; a file of the same name in the documents folder is an ordinary
        // database.
        if (skipDefaults && (name == kGeneralFile || name == kAddressFile))
            continue;
        const std::u16string path = joined(folder, name);
        DatabaseSet set;
        // A file that does not load, or loads without a database, is left out silently, so entries
        // from here have field names and a record count taken from a real database.
        if (manager.loadDatabaseFile(path.c_str(), &set) != kbx::kResultOk || !set.firstDatabase())
            continue;
        const Database& database = *set.firstDatabase();
        DBMENU_ST entry;
        entry.filePath = path;
        entry.name = set.name.str();
        for (std::size_t f = 0; f < kDatabaseFieldCount; ++f)
            entry.fieldNames[f] = database.table.fieldNames[f].str();
        entry.recordCount = static_cast<std::int32_t>(database.records.size());
        out.push_back(std::move(entry));
    }
}

// Raises the flag but never lowers it, so one flag can gather the result of many calls; the caller
// clears it first. With limit 10, a text of 12 units returns its first 10 and sets the flag, and
// one of exactly 10 leaves it alone.
std::u16string cut(const std::u16string& text, std::size_t limit, bool& flag) {
    if (text.size() <= limit)
        return text;
    flag = true;
    return text.substr(0, limit);
}

// A fresh current set holding one database with the default table: the built-in general entry.
Database* freshDefaultDatabase(DatabaseManager& manager) {
    if (manager.createDatabaseObject(u"") != kbx::kResultOk)
        return nullptr;
    DatabaseSet* set = manager.getDatabase();
    if (!set)
        return nullptr;
    set->setDatabase(Database(), 0);
    return set->firstDatabase();
}

void setFieldNames(Database& database, const std::array<std::u16string, 22>& names) {
    for (std::size_t f = 0; f < kDatabaseFieldCount; ++f)
        database.table.fieldNames[f] = OwnedWideString(std::u16string_view(names[f]));
}

} // namespace

// Two digits at all times: 7 gives "FLD07:" and 22 gives "FLD22:". The arithmetic holds for 0 to
// 99 only.
std::u16string fieldLabel(int field) {
    std::u16string label = u"FLD";
    label += static_cast<char16_t>(u'0' + field / 10);
    label += static_cast<char16_t>(u'0' + field % 10);
    label += u':';
    return label;
}

const std::u16string& ColumnMenuEntry::title() const {
    // The function returns a reference, so the empty case needs an object that outlives the call.
    static const std::u16string empty;
    if (items.empty())
        return empty;
    // The clamp keeps a stray choice inside the list: with 23 items, 40 reads item 22 and -1 reads
    // item 0. It needs a non-empty list, hence the test above.
    return single ? items.front()
                  : items[static_cast<std::size_t>(std::clamp<int>(chosen, 0, int(items.size()) - 1))];
}

// The order matters: entry 0 supplies the field names for a new database and is the fallback of
// destination(), so the general entry goes first when it is available, then the address entry,
// user templates and documents.
std::vector<DBMENU_ST> buildDestinationList(DatabaseManager& manager, const DestinationSources& sources) {
    std::vector<DBMENU_ST> out;
    const std::u16string& settings = sources.settingsDatabaseFolder;
    const std::u16string general = joined(settings, kGeneralFile);
    if (!settings.empty() && fileExists(general)) {
        kbxlog::debug(u"Get Default Database Template:Call");
        // Name, fields and count come from the held data, not from the file; a default whose file
        // exists but which is not held gets no entry.
        if (sources.generalHeld) {
            DBMENU_ST entry;
            entry.filePath = general;
            entry.name = sources.generalName;
            entry.fieldNames = sources.generalFieldNames;
            entry.recordCount = sources.generalRecords;
            out.push_back(std::move(entry));
        }
    }
    const std::u16string address = joined(settings, kAddressFile);
    if (!settings.empty() && fileExists(address)) {
        kbxlog::debug(u"Get Address Database Template:Call");
        if (sources.addressHeld) {
            DBMENU_ST entry;
            entry.filePath = address;
            entry.name = sources.addressName;
            entry.fieldNames = sources.addressFieldNames;
            entry.recordCount = sources.addressRecords;
            out.push_back(std::move(entry));
        }
    }
    kbxlog::debug(u"Database Load:Start");
    appendFolder(manager, settings, true, out);
    appendFolder(manager, sources.documentsDatabaseFolder, false, out);
    kbxlog::debug(u"Database Load:End");
    // Without any template or database file the import still has somewhere to go: a general entry with
    // the default table and no file.
    if (out.empty()) {
        // The file path stays empty, which importRows takes as the sign to build a fresh database
        // in place of loading one.
        DBMENU_ST entry;
        entry.name = sources.generalName;
        entry.fieldNames = sources.generalFieldNames;
        out.push_back(std::move(entry));
    }
    return out;
}

// An index outside the list falls back to entry 0, so with 3 entries both -1 and 7 give the first;
// null means that the list is empty. The pointer goes into the vector and is valid only until the
// list is changed.
const DBMENU_ST* ImportSession::destination(int index) const {
    if (destinations.empty())
        return nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= destinations.size())
        index = 0;
    return &destinations[static_cast<std::size_t>(index)];
}

void ImportSession::clearPreview() {
    rows.clear();
    columnCount = 0;
    firstLineHidden = false;
    columnUsed.fill(false);
    menus.clear();
    rowsPastLimit = blankRowsLeftOut = 0;
}

bool ImportSession::loadTextFile(DatabaseManager& manager, std::uint32_t& encoding) {
    kbxlog::debug(u"Import Database Dialog:Load Text File:Start");
    // Must be noted before the import call, which receives the encoding by pointer and may fill it
    // in.
    const bool firstReading = encoding == 0;
    std::unique_ptr<DatabaseSet> set;
    if (manager.createDatabaseObject(nullptr, &set) != kbx::kResultOk ||
        manager.importCsvOrTxt(
            path.c_str(), kind == ImportSourceTxt ? DatabaseManager::kImportTxt : DatabaseManager::kImportCsv,
            &encoding, set.get()) != kbx::kResultOk) {
        clearPreview();
        return false;
    }
    // The menus are not rebuilt on success, so buildMenus has to follow for their labels to match
    // the new column names.
    const DBMENU_ST* entry0 = destination(0);
    rows.clear();
    columnUsed.fill(false);
    const Database* database = set->firstDatabase();
    for (std::size_t r = 0; database && r < database->records.size(); ++r) {
        Row row;
        for (std::size_t f = 0; f < kDatabaseFieldCount; ++f) {
            const char16_t* value = database->records[r].valueAt(f);
            std::u16string text = value ? std::u16string(value) : std::u16string();
            // Done before the text is stored anywhere, so the preview, the column names and the
            // imported values agree.
            std::replace(text.begin(), text.end(), u'\t', u' ');
            if (!text.empty())
                columnUsed[f] = true;
            // The first line is copied aside because hiding it erases its row. A blank cell there
            // takes its column name from the first destination, while firstLineTexts keeps the
            // blank.
            if (r == 0) {
                firstLineTexts[f] = text;
                columnNames[f] = !text.empty() ? text : entry0 ? entry0->fieldNames[f] : std::u16string();
            }
            row[f] = std::move(text);
        }
        rows.push_back(std::move(row));
    }
    // The count reaches to the last column with text, so gaps stay: values in columns 1 and 5
    // alone give 5. A repeated reading with the first line as names keeps the former count.
    if (firstReading || !firstLineAsNames) {
        columnCount = 0;
        for (std::size_t f = 0; f < kDatabaseFieldCount; ++f) {
            if (columnUsed[f])
                columnCount = static_cast<int>(f) + 1;
        }
    }
    // The rows were just refilled with the first line included; without this reset hideFirstLine
    // would return at once and leave the line among the data.
    firstLineHidden = false;
    if (firstLineAsNames && mode == Mode::NewDatabase)
        hideFirstLine();
    kbxlog::debug(u"Import Database Dialog:Load Text File:End");
    return true;
}

void ImportSession::takeTabular(const TabularData& data) {
    clearPreview();
    const DBMENU_ST* entry0 = destination(0);
    // Columns beyond the field count are dropped: a table of 30 shows its first 22.
    columnCount = static_cast<int>(std::min(data.columnNames.size(), kDatabaseFieldCount));
    Row names;
    for (std::size_t f = 0; f < kDatabaseFieldCount; ++f) {
        if (f < static_cast<std::size_t>(columnCount)) {
            columnNames[f] = firstLineTexts[f] = names[f] = data.columnNames[f];
            // A column of the table counts as used even when its cells are blank, unlike in a text
            // file.
            columnUsed[f] = true;
        } else {
            columnNames[f] = firstLineTexts[f] = entry0 ? entry0->fieldNames[f] : std::u16string();
        }
    }
    // The column names become row 0, so a table looks like a text file with a heading line, and
    // matching by name can read them there.
    rows.push_back(std::move(names));
    rowsPastLimit = data.rowsPastLimit;
    blankRowsLeftOut = data.blankRowsLeftOut;
    for (const auto& source : data.rows) {
        Row row;
        // Stops at the shorter of the two: a short source row leaves its remaining cells empty,
        // and surplus cells are ignored.
        for (std::size_t f = 0; f < source.size() && f < static_cast<std::size_t>(columnCount); ++f)
            row[f] = source[f];
        rows.push_back(std::move(row));
    }
}

TabularResult ImportSession::readCatalog(const std::filesystem::path& file, std::u16string& message) {
    // Cleared first, so a failed reading cannot leave a table name from an earlier file for
    // loadTabular to use.
    catalog.clear();
    tableName.clear();
    std::unique_ptr<TabularSource> source = makeTabularSource(kind, driverName, file);
    if (!source)
        return TabularResult::Failed;
    const TabularResult result = source->readCatalog(catalog, message);
    if (result == TabularResult::Ok)
        tableName = catalog.front();
    return result;
}

// Reads the table named by tableName, so readCatalog or a choice by the caller must come first.
// Every failure empties the preview, so rows of a former table are not left to be imported.
TabularResult ImportSession::loadTabular(const std::filesystem::path& file, std::u16string& message) {
    std::unique_ptr<TabularSource> source = makeTabularSource(kind, driverName, file);
    if (!source) {
        clearPreview();
        return TabularResult::Failed;
    }
    TabularData data;
    const TabularResult result = source->readTable(tableName, data, message);
    if (result != TabularResult::Ok) {
        clearPreview();
        return result;
    }
    takeTabular(data);
    return TabularResult::Ok;
}

std::vector<std::u16string> ImportSession::menuItems(const DBMENU_ST* entry) const {
    // The "none" text takes index 0, which makes an item's index equal to its field number: item 5
    // is field 5, and the list has 23 items.
    std::vector<std::u16string> items{noneText};
    for (int n = 1; n <= 22; ++n)
        items.push_back(fieldLabel(n) +
                        (entry ? entry->fieldNames[static_cast<std::size_t>(n - 1)] : std::u16string()));
    return items;
}

// A new database takes its labels from the first destination whatever is selected, and each column
// starts at 0, unassigned.
void ImportSession::buildMenusForNew() {
    menus.clear();
    const std::vector<std::u16string> items = menuItems(destination(0));
    for (int c = 1; c <= 22; ++c)
        menus.push_back({c, items, 0, false});
    menusOpen = true;
}

void ImportSession::buildMenusForMerge() {
    menus.clear();
    const std::vector<std::u16string> items = menuItems(destination(selectedDestination));
    for (int c = 1; c <= 22; ++c)
        menus.push_back({c, items, 0, false});
    menusOpen = true;
}

void ImportSession::buildMenusMatchedByName() {
    buildMenusForMerge();
    const DBMENU_ST* entry = destination(selectedDestination);
    if (!entry || rows.empty())
        return;
    for (std::size_t c = 0; c < menus.size(); ++c) {
        // Relies on row 0 being the first line, which is why merge mode puts a hidden line back
        // before the menus are built.
        const std::u16string& text = rows[0][c];
        if (text.empty())
            continue;
        for (int k = 1; k <= 22; ++k) {
            if (entry->fieldNames[static_cast<std::size_t>(k - 1)] != text)
                continue;
            // Only earlier menus need checking, as later ones are still 0. With fields 1 "Name"
            // and 2 "City", the columns "Name", "City", "Name" get 1, 2 and 0: the first column of
            // a name wins and the repeat stays unassigned.
            const bool taken = std::any_of(menus.begin(), menus.begin() + static_cast<std::ptrdiff_t>(c),
                                           [&](const ColumnMenuEntry& m) { return m.chosen == k; });
            menus[c].chosen = taken ? 0 : k;
            break;
        }
    }
}

// Each column gets one fixed title and no choice, because importRows then maps columns to fields
// by position.
void ImportSession::buildTitlesFromFirstLine() {
    menus.clear();
    for (int c = 1; c <= 22; ++c)
        menus.push_back({c, {fieldLabel(c) + columnNames[static_cast<std::size_t>(c - 1)]}, 0, true});
    menusOpen = false;
}

void ImportSession::buildMenus() {
    if (mode == Mode::NewDatabase)
        firstLineAsNames ? buildTitlesFromFirstLine() : buildMenusForNew();
    else
        firstLineAsNames ? buildMenusMatchedByName() : buildMenusForMerge();
}

// The flag makes a second call harmless; without it a data row would be erased next.
void ImportSession::hideFirstLine() {
    if (firstLineHidden || rows.empty())
        return;
    rows.erase(rows.begin());
    firstLineHidden = true;
}

void ImportSession::restoreFirstLine() {
    if (!firstLineHidden)
        return;
    Row row;
    // Stops at columnCount because, after a table was loaded, the texts beyond it are fallback
    // field names and not cells of the line.
    for (int c = 0; c < columnCount; ++c)
        row[static_cast<std::size_t>(c)] = firstLineTexts[static_cast<std::size_t>(c)];
    rows.insert(rows.begin(), std::move(row));
    firstLineHidden = false;
}

void ImportSession::setMode(Mode next) {
    // Setting the same mode again returns early, so choices already made in the menus survive.
    if (next == mode)
        return;
    mode = next;
    if (mode == Mode::NewDatabase) {
        if (firstLineAsNames)
            hideFirstLine();
    } else if (firstLineAsNames) {
        // Has to happen before buildMenus, which matches names against row 0 in merge mode.
        restoreFirstLine();
    }
    buildMenus();
}

void ImportSession::setFirstLineAsNames(bool on) {
    firstLineAsNames = on;
    // In merge mode the line stays in the rows when the option goes on, since the matching reads
    // it. Switching off calls the restore in both modes; it does nothing unless the line is
    // hidden.
    if (on && mode == Mode::NewDatabase)
        hideFirstLine();
    else if (!on)
        restoreFirstLine();
    buildMenus();
}

void ImportSession::selectDestination(int index) {
    // Stored unchecked; destination() maps an index outside the list to entry 0 when it is used.
    selectedDestination = index;
    buildMenus();
}

std::vector<bool> ImportSession::takenItems(std::size_t menuIndex) const {
    std::vector<bool> taken(menuIndex < menus.size() ? menus[menuIndex].items.size() : 0, false);
    for (std::size_t j = 0; j < menus.size(); ++j) {
        const int field = menus[j].single ? 0 : menus[j].chosen;
        // The menu's own choice is left out, so its current item can be picked again, and 0 is
        // never marked, so many columns may stay unassigned. If menu 0 holds field 3 and menu 1
        // field 5, asking for menu 1 marks only 3.
        if (j != menuIndex && field > 0 && static_cast<std::size_t>(field) < taken.size())
            taken[static_cast<std::size_t>(field)] = true;
    }
    return taken;
}

void ImportSession::choose(std::size_t menuIndex, int item) {
    // The range checks come first because the next test indexes the taken list with item. A
    // refused choice changes nothing and is not reported.
    if (menuIndex >= menus.size() || menus[menuIndex].single || item < 0 ||
        static_cast<std::size_t>(item) >= menus[menuIndex].items.size())
        return;
    // Keeps each field with one column at most; two columns on one field would overwrite each
    // other in importRows. Item 0 passes at any time and frees the field.
    if (item > 0 && takenItems(menuIndex)[static_cast<std::size_t>(item)])
        return;
    menus[menuIndex].chosen = item;
}

bool ImportSession::okEnabled(std::size_t selectedRows) const {
    if (selectedRows == 0)
        return false;
    // Columns map by position in this case, so no menu choice is needed.
    if (mode == Mode::NewDatabase && firstLineAsNames)
        return true;
    if (columnCount == 0)
        return false;
    for (int c = 0; c < columnCount; ++c) {
        if (static_cast<std::size_t>(c) >= menus.size() || menus[static_cast<std::size_t>(c)].field() != 0)
            return true;
    }
    return false;
}

ImportSession::ImportResult ImportSession::importRows(DatabaseManager& manager,
                                                      std::vector<std::size_t> selected,
                                                      const std::u16string& generalTemplatePath) {
    // The grey field-name row is never data.
    if (row0IsFieldNames())
        selected.erase(std::remove(selected.begin(), selected.end(), std::size_t(0)), selected.end());
    // unique removes only neighbours, so the sort must precede it; it also gives the records the
    // order of the preview. With 5 rows, {4, 2, 2, 9} becomes {2, 4}.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    selected.erase(
        std::remove_if(selected.begin(), selected.end(), [&](std::size_t r) { return r >= rows.size(); }),
        selected.end());
    const DBMENU_ST* entry = destination(mode == Mode::Merge ? selectedDestination : 0);
    std::size_t total = selected.size();
    // Uses the count noted in the list: 10 rows into an entry of 50 make 60. Refusing here, before
    // any loading, leaves the manager's current database untouched.
    if (mode == Mode::Merge && entry)
        total += static_cast<std::size_t>(std::max(entry->recordCount, 0));
    if (total > kMaxRecords)
        return ImportResult::TooManyRecords;
    kbxlog::debug(u"Record Total Count = " + platform::utf8ToUtf16(std::to_string(total)));
    // cut() only ever sets these flags, so a former import's result has to be cleared.
    valueCut = nameCut = false;

    Database* database = nullptr;
    const std::u16string& source =
        mode == Mode::Merge ? (entry ? entry->filePath : std::u16string()) : generalTemplatePath;
    kbxlog::debug(u"Database Load:Start");
    // Three ways on: a file that loads is used; a missing path, or a template that fails to load
    // in new mode, gives a fresh default database; a merge target that fails to load leaves null,
    // so nothing is written and no empty database takes its place.
    if (!source.empty() && manager.loadDatabase(source.c_str()) == kbx::kResultOk) {
        DatabaseSet* set = manager.getDatabase();
        database = set ? set->firstDatabase() : nullptr;
        // The set's path is never a template's: saving goes where the pane says.
        if (set)
            set->filePath.reset();
    } else if (source.empty() || mode == Mode::NewDatabase) {
        database = freshDefaultDatabase(manager);
    }
    kbxlog::debug(u"Database Load:End");
    if (!database)
        return ImportResult::NothingWritten;

    std::int32_t number = 0;
    if (mode == Mode::Merge) {
        // Numbering continues after the existing records: with 40 present, the first added record
        // gets 41. A new database starts at 1.
        number = static_cast<std::int32_t>(database->records.size());
        if (entry)
            setFieldNames(*database, entry->fieldNames);
    } else {
        // Records stored in the template do not pass into the new database; only its table is
        // kept.
        database->records.clear();
        if (firstLineAsNames) {
            for (std::size_t f = 0; f < kDatabaseFieldCount; ++f)
                database->table.fieldNames[f] =
                    OwnedWideString(std::u16string_view(cut(columnNames[f], kMaxFieldName, nameCut)));
        } else if (entry) {
            setFieldNames(*database, entry->fieldNames);
        }
    }
    for (std::size_t r : selected) {
        DatabaseRecord record;
        // Every field starts as empty text, so those that no column maps to still get a value.
        for (std::size_t f = 0; f < record.values.size(); ++f)
            record.values.set(f, u"");
        record.index = ++number;
        for (int c = 0; c < columnCount && c < 22; ++c) {
            // By position, column index 2 goes to field 3; otherwise its menu decides, and a menu
            // set to field 5 writes values[4]. A column on 0 or without a menu is left out.
            const int field =
                mode == Mode::NewDatabase && firstLineAsNames
                    ? c + 1
                    : (static_cast<std::size_t>(c) < menus.size() ? menus[static_cast<std::size_t>(c)].field()
                                                                  : 0);
            if (field < 1 || field > 22)
                continue;
            record.values[static_cast<std::size_t>(field - 1)] = OwnedWideString(
                std::u16string_view(cut(rows[r][static_cast<std::size_t>(c)], kMaxValue, valueCut)));
        }
        database->records.push_back(std::move(record));
    }
    return ImportResult::Imported;
}
