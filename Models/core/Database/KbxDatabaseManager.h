#pragma once
// DatabaseManager: the process-wide owner of the current database set and its save-needed flag. It creates,
// loads, saves, imports and exports sets through the database file formats, for the current set and for sets
// that other holders own (default databases, template lists, the import dialog). Tests may install their own
// manager with setInstance.

#include "Models/core/Database/KbxDatabase.h"

#include <cstdint>
#include <memory>
#include <string>

class DatabaseManager {
public:
    // The file kinds a save writes.
    static constexpr std::uint32_t kKindDatabase = 16;
    static constexpr std::uint32_t kKindFieldList = 17;
    // Import file types.
    static constexpr std::uint32_t kImportCsv = 1;
    static constexpr std::uint32_t kImportTxt = 2;

    DatabaseManager();
    virtual ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // The manager: the installed one, or a new one made on first use; null only without memory.
    static DatabaseManager* GetInstance();
    static DatabaseManager* getInstance() { return GetInstance(); }
    // Makes manager the instance (null: none until the next GetInstance), destroying the former one.
    static void setInstance(std::unique_ptr<DatabaseManager> manager);
    // Destroys the instance, as the application does at exit.
    static void destroyInstance() { setInstance(nullptr); }

    // Where a field-list template of that name lives: true with its path when the (freshly read) template
    // list holds one. The template list installs it; without it every template save makes a new file.
    using FieldListLookup = bool (*)(const std::u16string& name, std::u16string& path);
    static void setFieldListLookup(FieldListLookup lookup);

    // The current set, made empty (empty name, number 1) on first use; null only without memory.
    DatabaseSet* getDatabase();

    // Replaces the current set by a new empty one (with the name when given) and clears the save-needed flag.
    std::uint32_t createDatabaseObject(const char16_t* name);
    // A new empty set for the caller, who owns it; the current set is untouched.
    std::uint32_t createDatabaseObject(const char16_t* name, std::unique_ptr<DatabaseSet>* out);
    std::uint32_t newDatabaseSet(const char16_t* name) { return createDatabaseObject(name); }
    std::uint32_t newDatabaseSetInto(const char16_t* name, std::unique_ptr<DatabaseSet>* out) {
        return createDatabaseObject(name, out);
    }

    // Reads a database file into a new current set (its file path set for a database-kind file) and clears
    // the save-needed flag. On failure the current set and the flag stay as they were.
    virtual std::uint32_t loadDatabase(const char16_t* path);
    // Reads a database file into the caller's set (its file path set); the current set is untouched. On
    // failure the target stays as it was.
    virtual std::uint32_t loadDatabaseFile(const char16_t* path, DatabaseSet* target);

    // Writes the current set's first database: kind 16 with its records, 17 the field list only.
    std::uint32_t saveDatabase(const char16_t* path, const char16_t* versionText, std::uint32_t kind);
    // As saveDatabase with kind 16, holding only the record at *selectedRecordIndex (none when the index is
    // null or outside the records). The flag is the label save's and changes nothing here.
    virtual std::uint32_t saveDatabaseToLabel(const char16_t* path, const char16_t* versionText,
                                              const std::int32_t* selectedRecordIndex,
                                              const std::uint32_t* flag);
    // Saves the current field list as the field-list template of that name: over the user template of that
    // name, or as a new "USER_<guid>.kxdb" in the settings folder's Database folder. A delivered default
    // database is never overwritten.
    std::uint32_t saveDatabaseTemplate(const char16_t* templateName);

    // Fills target's first database from a CSV (type 1) or TXT (type 2) file, the first line a record like
    // the others; 0x1100 for a missing path or set or another type. On failure target stays as it was.
    std::uint32_t importCsvOrTxt(const char16_t* path, std::uint32_t fileType, std::uint32_t* encoding,
                                 DatabaseSet* target);
    // A CSV file's rows written straight into a database file (kind 16; kind 17 the field list alone) named
    // name, or into a UTF-8 CSV export, each row as soon as it is read, so that a file of any size costs
    // the memory of its longest row: the database an import would give (the default table, every record
    // exported). The current set is untouched; the output is saved whole or not at all. Results as
    // importCsvOrTxt and saveDatabase or exportCsvUtf8 give them.
    std::uint32_t convertCsvToDatabaseFile(const char16_t* csvPath, std::uint32_t* encoding,
                                           const char16_t* path, const char16_t* versionText,
                                           std::uint32_t kind, const char16_t* name);
    std::uint32_t convertCsvToCsvUtf8(const char16_t* csvPath, std::uint32_t* encoding, const char16_t* path,
                                      std::uint32_t fieldNameChoice);
    // Writes the current set's print-marked records as UTF-8 CSV; fieldNameChoice 1 adds the name line.
    std::uint32_t exportCsvUtf8(const char16_t* path, std::uint32_t fieldNameChoice);

    void setSaveNeeded(std::uint8_t value);

    // Makes set the current set (a loader's result).
    void setCurrentSet(std::unique_ptr<DatabaseSet> set) { current_ = std::move(set); }
    bool hasCurrentSet() const { return current_ != nullptr; }

    // 1: the current database has changes not yet saved. Written through setSaveNeeded.
    std::uint8_t saveNeeded = 0;

private:
    std::unique_ptr<DatabaseSet> current_;
};

// The dot-separated parts of a version text, each in one byte (lowest 8 bits), missing parts 0; false (all
// zero) when the text is null or empty.
bool ParseVersionBytes(const char16_t* versionText, std::uint8_t (&bytes)[4]);
