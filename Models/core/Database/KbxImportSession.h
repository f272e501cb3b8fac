#pragma once
// What the import dialog holds apart from its widgets: the destination list, the preview of the source
// (rows of up to 22 texts, the first line, column names and used columns), the four modes with their column
// menus, and the import of the chosen rows into the current database. The dialog draws this state and
// forwards its controls' actions; everything it decides lives here.

#include "Models/core/Database/KbxSpreadsheetImport.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DatabaseManager;

// One destination: a template or a database file the import merges into; entry 0 also names the fields of
// a new database.
struct DBMENU_ST {
    std::u16string first;    // left empty by the import
    std::u16string filePath; // empty: the built-in general entry (no file)
    std::u16string name;
    std::array<std::u16string, 22> fieldNames;
    std::int32_t recordCount = 0;
};

// One preview column's menu: item 0 none, items 1 to 22 the fields ("FLD01:" and a name); chosen item 0 is
// none. A closed menu (new database with the first line as names) has one item, chosen, field = column.
struct ColumnMenuEntry {
    int column = 0; // 1 to 22
    std::vector<std::u16string> items;
    int chosen = 0;
    bool single = false; // the one-item menu of the first-line mode: column n goes into field n
    // The field the column goes into (1 to 22), or 0.
    int field() const { return single ? column : chosen; }
    const std::u16string& title() const;
};

// "FLD01:" to "FLD22:".
std::u16string fieldLabel(int field);

// Inputs of the destination list that come from the settings and the language library.
struct DestinationSources {
    std::u16string settingsDatabaseFolder;   // "<settings>\Database"
    std::u16string documentsDatabaseFolder;  // "<documents>\Database"
    std::u16string generalName, addressName; // strings 10203, 10204
    // The settings' default databases: their field names (strings 10225... and 10247...) and whether the
    // settings hold them with a field table.
    bool generalHeld = false, addressHeld = false;
    std::array<std::u16string, 22> generalFieldNames, addressFieldNames;
    std::int32_t generalRecords = 0, addressRecords = 0;
};

std::vector<DBMENU_ST> buildDestinationList(DatabaseManager& manager, const DestinationSources& sources);

class ImportSession {
public:
    static constexpr std::size_t kMaxRecords = 9999;
    static constexpr std::size_t kMaxValue = 80;
    static constexpr std::size_t kMaxFieldName = 32;
    using Row = std::array<std::u16string, 22>;

    enum class Mode { NewDatabase, Merge };
    enum class ImportResult { Imported, TooManyRecords, NothingWritten };

    // ---- source ----
    ImportSourceKind kind = ImportSourceNone;
    std::u16string path;       // Windows path text of text sources
    std::u16string driverName; // spreadsheet and database sources
    std::u16string tableName;
    std::vector<std::u16string> catalog;

    // ---- destinations and mode ----
    std::vector<DBMENU_ST> destinations;
    int selectedDestination = 0; // index into destinations
    Mode mode = Mode::NewDatabase;
    bool firstLineAsNames = false;

    // ---- preview ----
    std::vector<Row> rows; // as shown; row 0 is the first line unless it is hidden
    bool firstLineHidden = false;
    int columnCount = 0;
    Row columnNames;
    Row firstLineTexts;
    std::array<bool, 22> columnUsed{};
    std::vector<ColumnMenuEntry> menus;
    bool menusOpen = true;
    bool valueCut = false, nameCut = false;
    // Rows of the last sheet or table read that the preview does not hold (TabularData).
    std::size_t rowsPastLimit = 0, blankRowsLeftOut = 0;
    std::u16string noneText; // string 10213, item 0 of every open menu

    // Reads a text source (CSV or TXT) through the manager; encoding 0 is the first reading (detect).
    // False when it cannot be read (the preview is then emptied).
    bool loadTextFile(DatabaseManager& manager, std::uint32_t& encoding);
    // Reads the first catalog entry of a spreadsheet or database file; the result of the reader.
    TabularResult readCatalog(const std::filesystem::path& file, std::u16string& message);
    TabularResult loadTabular(const std::filesystem::path& file, std::u16string& message);
    // Fills the preview from a read sheet or table: row 0 the column names, then the data rows.
    void takeTabular(const TabularData& data);
    void clearPreview();

    // The menus of the current mode (the builders of the mode changes).
    void buildMenus();
    void buildMenusForNew();
    void buildMenusForMerge();
    void buildMenusMatchedByName();
    void buildTitlesFromFirstLine();

    // The mode changes; each keeps rows, first line and menus as the mode asks.
    void setMode(Mode next);
    void setFirstLineAsNames(bool on);
    void selectDestination(int index);

    // Whether row 0 is the grey field-name row (merge with the first line as names).
    bool row0IsFieldNames() const { return mode == Mode::Merge && firstLineAsNames; }
    // Items of column c's menu (0-based menu index) greyed because another column took their field.
    std::vector<bool> takenItems(std::size_t menuIndex) const;
    // A menu choice: item (0 none, 1-22 a field) of the menu.
    void choose(std::size_t menuIndex, int item);

    // OK's state for the number of selected rows.
    bool okEnabled(std::size_t selectedRows) const;
    // Writes the selected preview rows (ascending indexes into rows) into the current database.
    ImportResult importRows(DatabaseManager& manager, std::vector<std::size_t> selected,
                            const std::u16string& generalTemplatePath);

private:
    const DBMENU_ST* destination(int index) const;
    std::vector<std::u16string> menuItems(const DBMENU_ST* entry) const;
    void hideFirstLine();
    void restoreFirstLine();
};
