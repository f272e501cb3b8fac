#pragma once
// The import of spreadsheets and database files: which ODBC drivers the file choice offers and with which
// patterns (a small table of driver-name rules), the source kind a chosen file gets, the catalog of sheets or
// tables, the query with its quoted name, and the first 22 columns of the first sheet or table as texts.
// Workbooks (.xlsx, .xlsm) are read natively from their zip archive behind the same interface; binary
// workbooks (.xls, .xlsb) are refused as not supported.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

enum ImportSourceKind : std::int32_t {
    ImportSourceNone = 0,
    ImportSourceTxt = 1,
    ImportSourceCsv = 2,
    ImportSourceXls = 3,
    ImportSourceXlsx = 4,
    ImportSourceXlsm = 5,
    ImportSourceXlsb = 6,
    ImportSourceMdb = 7,
    ImportSourceAccdb = 8,
    ImportSourceSqlite = 9, // a database file of the SQLite ODBC driver
};

inline bool isSpreadsheetKind(std::int32_t kind) {
    return kind >= ImportSourceXls && kind <= ImportSourceXlsb;
}
inline bool isDatabaseFileKind(std::int32_t kind) {
    return kind == ImportSourceMdb || kind == ImportSourceAccdb || kind == ImportSourceSqlite;
}

// The pseudo driver under which the native workbook reader is offered.
inline constexpr char16_t kNativeWorkbookDriver[] = u"Workbook (*.xlsx, *.xlsm, *.xls, *.xlsb)";

// How a rule's driver quotes identifiers: square brackets (inner "]" doubled) or double quotes (inner '"'
// doubled), for drivers whose SQL has no escape inside brackets.
enum class IdentifierQuote { Bracket, DoubleQuote };

enum class DriverFamily { Spreadsheet, DatabaseFile, Sqlite, NativeWorkbook };

struct OdbcDriverRule {
    DriverFamily family;
    const char16_t* begins;      // the name begins with it (empty: any)
    const char16_t* contains[3]; // and contains each (null ends the list)
    const char16_t* pattern;     // when the name has no parenthesised patterns
    const char16_t* pathKey;     // the connection-string key of the file
    const char16_t* tableType;   // catalog filter (empty: every table type)
    IdentifierQuote quote;
};

// The rule a driver name falls under, or null when the import does not offer it.
const OdbcDriverRule* driverRuleFor(const std::u16string& driverName);
// The listed driver names: the installed ones a rule takes, in their order, then the native workbook reader.
std::vector<std::u16string> importDriverNames(const std::vector<std::u16string>& installed);
// The file pattern of a listed driver: the text between the first "(" after the first character and the
// next ")", every "," turned into ";"; else the rule's pattern.
std::u16string driverFilePattern(const std::u16string& driverName);

// The kind a file of that extension (any case, without the dot) gets under the driver, or ImportSourceNone
// when the extension does not fit the driver.
ImportSourceKind importKindFor(const std::u16string& driverName, const std::u16string& extension);
// The log copy's name ("Import_LogOut.xlsx") and copy kind of a spreadsheet or database-file kind (0: the
// logging library has no copy name for it, nothing is copied).
std::u16string importLogCopyName(ImportSourceKind kind);
std::uint32_t importLogCopyKind(ImportSourceKind kind);

std::u16string quoteSqlIdentifier(const std::u16string& name, IdentifierQuote quote);
// "SELECT * FROM " with the quoted name.
std::u16string selectAllStatement(const std::u16string& name, IdentifierQuote quote);
// "DRIVER={name};<key>=<path>;" with every "}" of the name doubled; empty for a path holding ";", "{" or "}",
// which could end the value and add a keyword.
std::u16string odbcConnectionString(const std::u16string& driverName, const std::u16string& pathKey,
                                    const std::u16string& path);

// What a read of the source gave.
enum class TabularResult {
    Ok,
    NotSupported, // a binary workbook: there is no reader for it here
    NoTable,      // the catalog is empty, or the source has no columns
    Failed,       // the driver, the archive or the file failed (message says why)
};

// The first 22 columns of a sheet or table: their names and the texts of every row, each row as wide as the
// names; values at most kMaxCellUnits units.
struct TabularData {
    static constexpr std::size_t kMaxColumns = 22;
    static constexpr std::size_t kMaxCellUnits = 1024;
    static constexpr std::size_t kMaxRows = 100000;
    std::vector<std::u16string> columnNames;
    std::vector<std::vector<std::u16string>> rows;
    // What the read left out: rows after the first kMaxRows, and sheet rows without any value.
    std::size_t rowsPastLimit = 0;
    std::size_t blankRowsLeftOut = 0;
};

// A number as a cell text that keeps every digit: whole numbers as plain digits ("1234567", never
// "1.23457e+06"), other values in the fewest digits that read back as the same number.
std::u16string exactNumberText(double value);
std::u16string exactNumberText(float value);

class TabularSource {
public:
    virtual ~TabularSource() = default;
    // The sheet or table names, in the source's order.
    virtual TabularResult readCatalog(std::vector<std::u16string>& names, std::u16string& message) = 0;
    // The sheet or table of that name.
    virtual TabularResult readTable(const std::u16string& name, TabularData& out,
                                    std::u16string& message) = 0;
};

// The reader of a source: the native workbook reader for .xlsx and .xlsm, a refusal for .xls and .xlsb, the
// ODBC reader of the driver for database files. Null for a text kind or a driver no rule takes.
std::unique_ptr<TabularSource> makeTabularSource(ImportSourceKind kind, const std::u16string& driverName,
                                                 const std::filesystem::path& file);
