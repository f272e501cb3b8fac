// Spreadsheet and database import: the driver-name rules and patterns, kinds by extension, quoting of names
// into SQL and into connection strings, workbooks read natively (written here by Python's zipfile), binary
// workbooks refused, and an SQLite database read through unixODBC with a driver list written by the test.

#include "Models/core/Database/KbxImportSession.h"
#include "Models/core/Database/KbxOdbc.h"
#include "Models/core/Database/KbxSpreadsheetImport.h"
#include "tests/Models/KbxFileTestSupport.h"
#include "tests/Models/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Converts to UTF-8 so that results can be compared with plain literals and a failed check prints
// readable text.
std::string u8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

// The installed names go in as one list, and each row is then looked up in the result, so a row
// also shows that its neighbours do not disturb it.
TEST(SpreadsheetImportTest, DriverRulesAndPatterns) {
    struct Row {
        const char16_t* name;
        bool offered;
        // Compared only for offered rows; the empty pattern of the others is a filler.
        const char16_t* pattern;
    };
    // For the Microsoft drivers the pattern repeats the list in the name's parentheses, with "; "
    // in place of ", ". SQLite3 and MDBTools carry no such list in their names and have fixed
    // patterns. The name has to match closely: "SQLite" without the 3 is not offered.
    const Row rows[] = {
        {u"Microsoft Excel Driver (*.xls)", true, u"*.xls"},
        {u"Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)", true, u"*.xls; *.xlsx; *.xlsm; *.xlsb"},
        {u"Microsoft Access Driver (*.mdb, *.accdb)", true, u"*.mdb; *.accdb"},
        {u"Microsoft Access Driver (*.accdb)", false, u""}, // no *.mdb in its name
        {u"Microsoft Text Driver (*.txt; *.csv)", false, u""},
        {u"Excel Driver (*.xls)", false, u""}, // not beginning with Microsoft
        {u"SQLite3", true, u"*.db; *.sqlite; *.sqlite3"},
        {u"SQLite", false, u""},
        {u"MDBTools", true, u"*.mdb; *.accdb"},
    };
    std::vector<std::u16string> installed;
    for (const Row& row : rows)
        installed.emplace_back(row.name);
    const std::vector<std::u16string> offered = importDriverNames(installed);
    // back() needs at least one element, so an empty result has to stop the test here.
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.back(), kNativeWorkbookDriver) << "the native reader is always last";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const bool found = std::find(offered.begin(), offered.end(), rows[i].name) != offered.end();
        EXPECT_EQ(found, rows[i].offered) << "row " << i;
        if (rows[i].offered) {
            EXPECT_EQ(u8(driverFilePattern(rows[i].name)), u8(rows[i].pattern)) << "row " << i;
        }
    }
    EXPECT_EQ(u8(driverFilePattern(kNativeWorkbookDriver)), "*.xlsx; *.xlsm; *.xls; *.xlsb");
}

// The kind follows from driver and extension together. The extension comes without its dot and in
// any case of letters.
TEST(SpreadsheetImportTest, KindFromExtension) {
    struct Row {
        const char16_t* driver;
        const char16_t* extension;
        ImportSourceKind kind;
    };
    // The driver fixes the family and the extension picks the member: an Excel driver that names
    // only *.xls still accepts xlsb, but no csv or mdb. A driver that is not known gives no kind,
    // even for xlsx.
    const Row rows[] = {
        {u"Microsoft Excel Driver (*.xls)", u"xlsb", ImportSourceXlsb}, // fits any Excel driver
        {u"Microsoft Excel Driver (*.xls)", u"XLSX", ImportSourceXlsx}, // case does not matter
        {u"Microsoft Excel Driver (*.xls)", u"csv", ImportSourceNone},
        {u"Microsoft Excel Driver (*.xls)", u"mdb", ImportSourceNone},
        {u"Microsoft Access Driver (*.mdb, *.accdb)", u"accdb", ImportSourceAccdb},
        {u"Microsoft Access Driver (*.mdb, *.accdb)", u"xls", ImportSourceNone},
        {kNativeWorkbookDriver, u"xlsm", ImportSourceXlsm},
        {kNativeWorkbookDriver, u"xls", ImportSourceXls},
        {u"SQLite3", u"sqlite", ImportSourceSqlite},
        {u"SQLite3", u"xlsx", ImportSourceNone},
        {u"Unknown Driver", u"xlsx", ImportSourceNone},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(importKindFor(rows[i].driver, rows[i].extension), rows[i].kind) << "row " << i;
    // The name of the log copy ends in the extension that belongs to the kind.
    EXPECT_EQ(u8(importLogCopyName(ImportSourceXlsx)), "Import_LogOut.xlsx");
    EXPECT_EQ(importLogCopyKind(ImportSourceAccdb), 13u);
}

TEST(SpreadsheetImportTest, NamesAreQuotedNeverPasted) {
    struct Row {
        const char16_t* name;
        IdentifierQuote quote;
        const char16_t* expected;
    };
    // Inside the quotes only the closing character is special and gets doubled: "a]; DROP" becomes
    // "[a]]; DROP", where "]]" is read as one bracket of the name, so the name runs on to the
    // final "]". With double quotes the bracket has no meaning, and "a]b" stays as it is.
    const Row rows[] = {
        {u"Sheet1$", IdentifierQuote::Bracket, u"SELECT * FROM [Sheet1$]"},
        {u"Order Details", IdentifierQuote::Bracket, u"SELECT * FROM [Order Details]"},
        {u"a]; DROP TABLE x; --", IdentifierQuote::Bracket, u"SELECT * FROM [a]]; DROP TABLE x; --]"},
        {u"a\"; DROP TABLE x", IdentifierQuote::DoubleQuote, u"SELECT * FROM \"a\"\"; DROP TABLE x\""},
        {u"a]b", IdentifierQuote::DoubleQuote, u"SELECT * FROM \"a]b\""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(u8(selectAllStatement(rows[i].name, rows[i].quote)), u8(rows[i].expected)) << "row " << i;
    // The path is written without braces; a blank in it does no harm, since only a semicolon ends
    // the value.
    EXPECT_EQ(u8(odbcConnectionString(u"SQLite3", u"Database", u"/tmp/a b.db")),
              "DRIVER={SQLite3};Database=/tmp/a b.db;");
    // The driver name stands in braces, so a closing brace within it is doubled for the same
    // reason as a bracket in a table name.
    EXPECT_EQ(u8(odbcConnectionString(u"Odd}Driver", u"DBQ", u"/x.mdb")), "DRIVER={Odd}}Driver};DBQ=/x.mdb;");
    // In the unbraced path the ';' would end the value, and DRIVER={x} would be read as a further
    // keyword. The function returns an empty string for such a path, so a caller has to check for
    // that before connecting.
    EXPECT_TRUE(odbcConnectionString(u"SQLite3", u"Database", u"/tmp/a;DRIVER={x}.db").empty())
        << "a path that could add a keyword is refused";
}

// Runs the script with the file's path as its argument, from a file beside it.
void makeWithPython(const std::string& script, const fs::path& file) {
    // The script takes the stem of the target, Kunden.py for Kunden.xlsx, so that several
    // workbooks in one folder do not overwrite each other's script.
    const fs::path py = file.parent_path() / (file.stem().string() + ".py");
    kbxfiletest::writeText(py, script);
    // The single quotes keep paths with blanks together as one shell argument. A failed assertion
    // leaves only this helper; the test itself goes on and fails when it reads the file.
    ASSERT_EQ(kbxfiletest::run("python3 '" + py.string() + "' '" + file.string() + "'"), 0);
}

// A workbook of two sheets written by Python's zipfile: shared and inline strings, a Boolean, numbers, an
// empty header cell, and a second sheet of 30 columns.
void writeWorkbook(const fs::path& file) {
    std::string cols30;
    for (int c = 0; c < 30; ++c) {
        std::string ref;
        // Column letters count without a zero, hence the - 1 after each division. For c = 26 the
        // first pass writes 'A' and leaves n = 26 / 26 - 1 = 0, so a second pass puts another 'A'
        // in front: "AA". For c = 25 n becomes -1 after 'Z' and the loop ends.
        int n = c;
        do {
            ref.insert(ref.begin(), char('A' + n % 26));
            n = n / 26 - 1;
        } while (n >= 0);
        // The text carries the column's number from 1, so the cell V1 (c = 21) reads "C22" and
        // shows where the columns were cut.
        cols30 += "<c r=\"" + ref + "1\" t=\"inlineStr\"><is><t>C" + std::to_string(c + 1) + "</t></is></c>";
    }
    // Shared strings are addressed by position: 0 is Name, 1 is Taro in two runs, 2 is Ort. The s
    // attribute of a cell is likewise a position in cellXfs and not a format number: s=1 leads to
    // format 22, s=2 to 164, s=3 to 165. The sheet targets come both relative to xl/ and, for
    // s2.xml, as an absolute path, and the Dates sheet has rows without numbers, so the reader has
    // to accept all of these forms.
    const std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('[Content_Types].xml','<Types/>')\n"
        "z.writestr('xl/workbook.xml','<workbook "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\"><sheets><sheet name=\"Kunden ]; x\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
        "name=\"Wide\" "
        "sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Dates\" sheetId=\"3\" "
        "r:id=\"rId3\"/></sheets></workbook>')\n"
        "z.writestr('xl/_rels/workbook.xml.rels','<Relationships><Relationship Id=\"rId1\" "
        "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
        "Target=\"/xl/worksheets/s2.xml\"/><Relationship Id=\"rId3\" Target=\"worksheets/s3.xml\"/>"
        "</Relationships>')\n"
        "z.writestr('xl/sharedStrings.xml','<sst><si><t>Name</t></si><si><r><t>Ta</t></r><r><t>ro</t></r>"
        "</si><si><t>Ort</t></si></sst>')\n"
        "z.writestr('xl/worksheets/sheet1.xml','<worksheet><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"b\"><v>1</v></c><c "
        "r=\"C2\"><v>2.5</v></c>"
        "</row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Ösel</t></is></c><c "
        "r=\"C3\"><v>12</v></c></row>"
        "</sheetData></worksheet>'.encode('utf-8'))\n"
        "z.writestr('xl/styles.xml','<styleSheet><numFmts><numFmt numFmtId=\"164\" "
        "formatCode=\"yyyy-mm-dd\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;d&quot;\"/></numFmts><cellXfs><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"22\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs></styleSheet>')\n"
        "z.writestr('xl/worksheets/s3.xml','<worksheet><sheetData><row><c r=\"A1\" "
        "t=\"inlineStr\"><is><t>When</t>"
        "</is></c></row><row><c r=\"A2\" s=\"1\"><v>45356.58830439815</v></c><c r=\"B2\" "
        "s=\"2\"><v>45356</v></c>"
        "<c r=\"C2\" s=\"3\"><v>2.5</v></c></row></sheetData></worksheet>')\n"
        "z.writestr('xl/worksheets/s2.xml','<worksheet><sheetData><row r=\"1\">" +
        cols30 +
        "</row></sheetData></worksheet>')\n"
        "z.close()\n";
    makeWithPython(script, file);
}

TEST(SpreadsheetImportTest, WorkbookReadNatively) {
    kbxtest::TempRoot root;
    const fs::path file = root.path() / "Kunden.xlsx";
    writeWorkbook(file);
    // One source serves for the catalog and for every table read below.
    std::unique_ptr<TabularSource> source = makeTabularSource(ImportSourceXlsx, kNativeWorkbookDriver, file);
    ASSERT_TRUE(source);
    std::vector<std::u16string> names;
    std::u16string message;
    // The names come in the order of workbook.xml, so names[0] is the sheet whose name contains a
    // bracket and a semicolon, and it is passed on unchanged to readTable.
    ASSERT_EQ(source->readCatalog(names, message), TabularResult::Ok) << u8(message);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(u8(names[0]), "Kunden ]; x");

    TabularData data;
    ASSERT_EQ(source->readTable(names[0], data, message), TabularResult::Ok) << u8(message);
    // The header row has only A1 and C1. The missing B1 still makes a column, named after its
    // position as F2; otherwise Ort would move to the second place and no longer stand above its
    // values.
    ASSERT_EQ(data.columnNames.size(), 3u);
    EXPECT_EQ(u8(data.columnNames[0]), "Name");
    EXPECT_EQ(u8(data.columnNames[1]), "F2") << "an empty header cell";
    EXPECT_EQ(u8(data.columnNames[2]), "Ort");
    // The header row is not among the rows: three sheet rows give two here.
    ASSERT_EQ(data.rows.size(), 2u);
    EXPECT_EQ(u8(data.rows[0][0]), "Taro") << "rich text runs joined";
    EXPECT_EQ(u8(data.rows[0][1]), "1") << "a Boolean";
    EXPECT_EQ(u8(data.rows[0][2]), "2.5");
    EXPECT_EQ(u8(data.rows[1][0]), "Ösel");
    // Row 3 has no cell for column B. It is filled with an empty text, so a value can be taken by
    // column without asking whether the cell exists.
    EXPECT_EQ(u8(data.rows[1][1]), "") << "an empty cell";

    // The same data object is used again for each sheet, so a read has to replace what the last
    // one left in it.
    ASSERT_EQ(source->readTable(u"Wide", data, message), TabularResult::Ok) << u8(message);
    EXPECT_EQ(data.columnNames.size(), 22u) << "only the first 22 columns";
    EXPECT_EQ(u8(data.columnNames[21]), "C22");

    ASSERT_EQ(source->readTable(u"Dates", data, message), TabularResult::Ok) << u8(message);
    ASSERT_EQ(data.rows.size(), 1u);
    // The whole part 45356 is the day, 5 March 2024. The fraction times 86,400 is about 50,829.5
    // seconds, which is 14:07:09 and a half; rounding instead of dropping would give 14:07:10.
    EXPECT_EQ(u8(data.rows[0][0]), "2024/03/05 14:07:09") << "a date-time cell, fractions dropped";
    // The same day without a fraction still gets a time, so all date cells have one form.
    EXPECT_EQ(u8(data.rows[0][1]), "2024/03/05 00:00:00") << "a custom date format";
    // The style's format is 0.00"d". A search for date letters has to pass over quoted text, or
    // this 2.5 would be turned into a date.
    EXPECT_EQ(u8(data.rows[0][2]), "2.5") << "a quoted d is no date";

    EXPECT_EQ(source->readTable(u"Missing", data, message), TabularResult::Failed);
}

TEST(SpreadsheetImportTest, CellsOfOneLongSharedStringKeepOnlyTheirOwnPart) {
    kbxtest::TempRoot root;
    const fs::path file = root.path() / "Long.xlsx";
    // One shared string of 100,000 units behind 500 cells: each cell copies and keeps only its own part.
    const std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('xl/workbook.xml','<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" "
        "r:id=\"rId1\"/></sheets></workbook>')\n"
        "z.writestr('xl/_rels/workbook.xml.rels','<Relationships><Relationship Id=\"rId1\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
        "z.writestr('xl/sharedStrings.xml','<sst><si><t>Head</t></si><si><t>'+'ab'*50000+'</t></si></sst>')\n"
        "rows=''.join('<row><c t=\"s\"><v>1</v></c></row>' for i in range(500))\n"
        "z.writestr('xl/worksheets/sheet1.xml','<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row>'"
        "+rows+'</sheetData></worksheet>')\n"
        "z.close()\n";
    const fs::path py = root.path() / "make_long.py";
    kbxfiletest::writeText(py, script);
    ASSERT_EQ(kbxfiletest::run("python3 '" + py.string() + "' '" + file.string() + "'"), 0);
    std::unique_ptr<TabularSource> source = makeTabularSource(ImportSourceXlsx, kNativeWorkbookDriver, file);
    ASSERT_TRUE(source);
    TabularData data;
    std::u16string message;
    // readTable works without a catalog read before it.
    ASSERT_EQ(source->readTable(u"S", data, message), TabularResult::Ok) << u8(message);
    ASSERT_EQ(data.rows.size(), 500u);
    for (std::size_t r = 0; r < data.rows.size(); ++r) {
        // The text is longer than a cell may be, so each cell ends exactly at the limit.
        ASSERT_EQ(data.rows[r][0].size(), TabularData::kMaxCellUnits) << "row " << r;
        // Size alone would not show the waste: a string copied whole and then shortened keeps its
        // large buffer. With 500 cells of 100,000 two-byte units that would be about 100 MB. The
        // factor 2 leaves the string room for its usual rounding up of storage.
        ASSERT_LE(data.rows[r][0].capacity(), 2 * TabularData::kMaxCellUnits) << "row " << r;
    }
    EXPECT_EQ(u8(data.rows[0][0].substr(0, 4)), "abab");
}

// The text is the shortest one that reads back as the same value: 0.1 needs one digit, while 0.1 +
// 0.2 is a different double and needs seventeen. Whole numbers such as a phone number come out
// without an exponent, very large and very small values keep one, and negative zero loses its
// sign.
TEST(SpreadsheetImportTest, NumbersKeepEveryDigit) {
    const struct {
        double value;
        const char* expected;
    } rows[] = {
        {1234567, "1234567"}, // "%g" gave 1.23457e+06
        {4915112345678, "4915112345678"},
        {-42, "-42"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789.125, "123456789.125"},
        {1e-7, "1e-07"},
        {1.5e300, "1.5e+300"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(u8(exactNumberText(r.value)), r.expected) << r.expected;
    // The float must not be widened first: as a double the same value would read
    // 0.10000000149011612.
    EXPECT_EQ(u8(exactNumberText(0.1f)), "0.1") << "a single-precision value in its own shortest digits";
    EXPECT_EQ(u8(exactNumberText(16777216.0f)), "16777216");
}

// A sheet of a header and the given rows, each "<row ...>...</row>" text as it stands.
void writeSheet(const fs::path& file, const std::string& rowsExpression) {
    // The rows are pasted in as Python source, not as a quoted text, so the argument has to be a
    // complete expression that yields a string. This lets a case build 100,003 rows with a join in
    // one short line.
    const std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('xl/workbook.xml','<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
        "2006/relationships\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>')\n"
        "z.writestr('xl/_rels/workbook.xml.rels','<Relationships><Relationship Id=\"rId1\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
        "rows=" +
        rowsExpression +
        "\n"
        "z.writestr('xl/worksheets/sheet1.xml','<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
        "t=\"inlineStr\"><is><t>Id</t></is></c></row>'+rows+'</sheetData></worksheet>')\n"
        "z.close()\n";
    makeWithPython(script, file);
}

TEST(SpreadsheetImportTest, WorkbookRowsLeftOutAreCounted) {
    kbxtest::TempRoot root;
    const struct {
        const char* what;
        const char* rows; // a Python expression
        // Rows kept, rows with values beyond the limit, and rows without values, which are counted
        // apart from the others.
        std::size_t kept, pastLimit, blank;
        // In the second case the numbering jumps from 2 to 5, so rows 3 and 4 count as blank, and
        // row 6 has a cell but no value: 3 blank, 3 kept. In the third case 100,003 rows have
        // values and one more has none: 100,000 are kept, 3 are past the limit, and the blank one
        // counts only as blank although it comes after the limit.
        const char* firstValue;
    } cases[] = {
        {"numbers as the sheet stores them",
         "'<row r=\"2\"><c r=\"A2\"><v>1234567</v></c></row><row r=\"3\"><c "
         "r=\"A3\"><v>4.915112345678E+12</v></c></row>'",
         2, 0, 0, "1234567"},
        {"a gap in the numbering and a row without values",
         "'<row r=\"2\"><c r=\"A2\"><v>1</v></c></row><row r=\"5\"><c r=\"A5\"><v>2</v></c></row>"
         "<row r=\"6\"><c r=\"A6\" s=\"0\"/></row><row r=\"7\"><c r=\"A7\"><v>3</v></c></row>'",
         3, 0, 3, "1"},
        {"three rows past the first 100,000, one of them blank",
         "''.join('<row><c><v>%d</v></c></row>' % i for i in range(100003))+'<row/>'", 100000, 3, 1, "0"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const fs::path file = root.path() / ("sheet" + std::to_string(i) + ".xlsx");
        writeSheet(file, cases[i].rows);
        TabularData data;
        std::u16string message;
        ASSERT_EQ(
            makeTabularSource(ImportSourceXlsx, kNativeWorkbookDriver, file)->readTable(u"S", data, message),
            TabularResult::Ok)
            << cases[i].what << ": " << u8(message);
        // This has to be an assertion that stops the test, because the first row is read right
        // after it.
        ASSERT_EQ(data.rows.size(), cases[i].kept) << cases[i].what;
        EXPECT_EQ(data.rowsPastLimit, cases[i].pastLimit) << cases[i].what;
        EXPECT_EQ(data.blankRowsLeftOut, cases[i].blank) << cases[i].what;
        EXPECT_EQ(u8(data.rows[0][0]), cases[i].firstValue) << cases[i].what;
        if (i == 0) {
            // The sheet stores 4.915112345678E+12. The reader has to take it as a number and write
            // it anew, since copying the stored text would leave the exponent in the field.
            EXPECT_EQ(u8(data.rows[1][0]), "4915112345678") << "a phone number stored with an exponent";
        }
    }
}

TEST(SpreadsheetImportTest, DamagedWorkbooksAndBinaryWorkbooks) {
    kbxtest::TempRoot root;
    const fs::path notZip = root.path() / "broken.xlsx";
    // The name has the right extension, so the failure can come only from the content.
    kbxfiletest::writeText(notZip, "this is not a zip archive");
    std::vector<std::u16string> names;
    std::u16string message;
    EXPECT_EQ(makeTabularSource(ImportSourceXlsx, kNativeWorkbookDriver, notZip)->readCatalog(names, message),
              TabularResult::Failed);
    EXPECT_FALSE(message.empty());
    // A file that does not exist gives the same result as a damaged one.
    EXPECT_EQ(makeTabularSource(ImportSourceXlsx, kNativeWorkbookDriver, root.path() / "none.xlsx")
                  ->readCatalog(names, message),
              TabularResult::Failed);

    // The native reader does make a source for the binary kinds, and the refusal comes only with
    // the read, as NotSupported and not as Failed. The kind decides this: the file is no workbook
    // at all, and the answer is still NotSupported.
    for (ImportSourceKind kind : {ImportSourceXls, ImportSourceXlsb}) {
        std::unique_ptr<TabularSource> source = makeTabularSource(kind, kNativeWorkbookDriver, notZip);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->readCatalog(names, message), TabularResult::NotSupported) << kind;
        TabularData data;
        EXPECT_EQ(source->readTable(u"Sheet1$", data, message), TabularResult::NotSupported) << kind;
    }
    // For a CSV file there is no such source; the result is a null pointer, which a caller has to
    // check before use.
    EXPECT_FALSE(makeTabularSource(ImportSourceCsv, kNativeWorkbookDriver, notZip));
}

// unixODBC with a driver list of the test's own (ODBCSYSINI, ODBCINI) naming the SQLite ODBC driver.
class OdbcImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
        // A skip in SetUp also skips the test body, so tests of this fixture can rely on the
        // driver.
        if (!fs::exists(driver))
            GTEST_SKIP() << "the SQLite ODBC driver is not installed";
        // The section name is the driver name that DRIVER={SQLite3} refers to in a connection
        // string.
        kbxfiletest::writeText(root.path() / "odbcinst.ini",
                               "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" + driver + "\n");
        kbxfiletest::writeText(root.path() / "odbc.ini", "");
        // Both variables have to be set before the first ODBC call, since the driver manager finds
        // its lists through them. They are held as members because a local object would restore
        // the old values at the end of SetUp, before the test body runs.
        sysIni = std::make_unique<kbxfiletest::ScopedEnv>("ODBCSYSINI", root.path().c_str());
        userIni = std::make_unique<kbxfiletest::ScopedEnv>("ODBCINI", (root.path() / "odbc.ini").c_str());
    }

    // Runs the statements on the database file through the driver.
    void execute(const fs::path& file, const std::vector<std::u16string>& statements) {
        // Environment, connection and statement depend on each other in this order, and as locals
        // they are released in the reverse one. The connection is closed when the function
        // returns, so the import opens the file by itself.
        odbc::Environment environment;
        odbc::Connection connection(environment);
        odbc::Failure failure;
        ASSERT_TRUE(connection.driverConnect(
            odbcConnectionString(u"SQLite3", u"Database",
                                 QString::fromStdString(file.string()).toStdU16String()),
            failure))
            << u8(failure.message);
        for (const std::u16string& text : statements) {
            // Each text gets a statement of its own, so a semicolon in a table name never has to
            // be told apart from one between statements.
            odbc::Statement statement(connection);
            ASSERT_TRUE(statement.execDirect(text, failure)) << u8(text) << ": " << u8(failure.message);
        }
    }

    // Members are destroyed in reverse order, so the variables are restored before the folder they
    // point to goes away.
    kbxtest::TempRoot root;
    std::string driver;
    std::unique_ptr<kbxfiletest::ScopedEnv> sysIni, userIni;
};

TEST_F(OdbcImportTest, SqliteTablesThroughTheDriverWithAHostileName) {
    const std::vector<std::u16string> installed = odbc::installedDriverNames();
    ASSERT_NE(std::find(installed.begin(), installed.end(), u"SQLite3"), installed.end());
    const std::vector<std::u16string> offered = importDriverNames(installed);
    // The driver stands in front because the native reader is added behind the installed ones.
    ASSERT_EQ(offered.front(), u"SQLite3");

    const fs::path file = root.path() / "shop.db";
    // Between double quotes neither the bracket nor the semicolon needs doubling, so the stored
    // table name is exactly this text. If it were pasted without quotes, the part after the
    // semicolon would read as a statement that drops the second table.
    const std::u16string hostile = u"Order]s; DROP TABLE keep";
    execute(file, {u"CREATE TABLE " + quoteSqlIdentifier(hostile, IdentifierQuote::DoubleQuote) +
                       u" (name TEXT, qty INTEGER, note TEXT)",
                   u"INSERT INTO " + quoteSqlIdentifier(hostile, IdentifierQuote::DoubleQuote) +
                       u" VALUES ('Tee', 3, NULL), ('Reis]', 12, 'x;y')",
                   u"CREATE TABLE keep (a TEXT)", u"INSERT INTO keep VALUES ('still here')"});

    // The session is filled in steps: kind and driver name before the catalog is read, the table
    // name before the table is loaded.
    ImportSession session;
    session.kind = importKindFor(u"SQLite3", u"db");
    ASSERT_EQ(session.kind, ImportSourceSqlite);
    session.driverName = u"SQLite3";
    std::u16string message;
    ASSERT_EQ(session.readCatalog(file, message), TabularResult::Ok) << u8(message);
    ASSERT_EQ(session.catalog.size(), 2u);
    // The name has to come back from the catalog unchanged, because it is handed on as the table
    // name.
    EXPECT_NE(std::find(session.catalog.begin(), session.catalog.end(), hostile), session.catalog.end());

    session.tableName = hostile;
    ASSERT_EQ(session.loadTabular(file, message), TabularResult::Ok) << u8(message);
    EXPECT_EQ(session.columnCount, 3);
    // Unlike TabularData, the session keeps the column names as row 0, so the first data row is
    // row 1.
    ASSERT_EQ(session.rows.size(), 3u) << "the column names, then two rows";
    EXPECT_EQ(u8(session.rows[0][1]), "qty");
    EXPECT_EQ(u8(session.rows[1][0]), "Tee");
    EXPECT_EQ(u8(session.rows[1][1]), "3");
    EXPECT_EQ(u8(session.rows[1][2]), "") << "a null value";
    EXPECT_EQ(u8(session.rows[2][0]), "Reis]");
    EXPECT_EQ(u8(session.rows[2][2]), "x;y");

    session.tableName = u"keep";
    ASSERT_EQ(session.loadTabular(file, message), TabularResult::Ok) << "the hostile name dropped nothing";
    EXPECT_EQ(u8(session.rows[1][0]), "still here");

    // The rows of the table "keep" are still loaded at this point, so this also shows that a
    // failed load clears them and no old preview stays under a new name.
    session.tableName = u"missing";
    EXPECT_EQ(session.loadTabular(file, message), TabularResult::Failed);
    EXPECT_FALSE(message.empty()) << "the driver's message is kept";
    EXPECT_TRUE(session.rows.empty()) << "a failed read empties the preview";
}

TEST_F(OdbcImportTest, NumbersAreReadAsNumbersAndRowsPastTheLimitCounted) {
    const fs::path file = root.path() / "numbers.db";
    // The recursive query counts from 1 and adds rows while x is below 100002, so the table has
    // 100,002 rows, two more than are kept. The note in the first row looks like a rounded number
    // but is a text.
    execute(file,
            {u"CREATE TABLE t (id INTEGER, amount REAL, phone DOUBLE, note TEXT)",
             u"INSERT INTO t VALUES (4915112345678, 1234567.0, 4915112345678.0, '1.23457e+06'), "
             u"(-3, 123456.789, 2.5, NULL)",
             u"CREATE TABLE many (n INTEGER)",
             u"INSERT INTO many WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
             u"100002) SELECT x FROM c"});
    std::unique_ptr<TabularSource> source = makeTabularSource(ImportSourceSqlite, u"SQLite3", file);
    TabularData data;
    std::u16string message;
    ASSERT_EQ(source->readTable(u"t", data, message), TabularResult::Ok) << u8(message);
    ASSERT_EQ(data.rows.size(), 2u);
    // The value does not fit 32 bits, so the integer column has to be read wider than that.
    EXPECT_EQ(u8(data.rows[0][0]), "4915112345678");
    EXPECT_EQ(u8(data.rows[0][1]), "1234567") << "a whole REAL without a fraction or exponent";
    EXPECT_EQ(u8(data.rows[0][2]), "4915112345678");
    // The column's type decides, not the look of the value: a text is not parsed and written anew
    // as a number.
    EXPECT_EQ(u8(data.rows[0][3]), "1.23457e+06") << "a text stays the text it is";
    EXPECT_EQ(u8(data.rows[1][0]), "-3");
    EXPECT_EQ(u8(data.rows[1][1]), "123456.789") << "\"%g\" gave 123457";
    EXPECT_EQ(u8(data.rows[1][2]), "2.5");
    EXPECT_EQ(u8(data.rows[1][3]), "") << "a null value";
    EXPECT_EQ(data.rowsPastLimit, 0u);

    // The same source reads a second table, and its count of left-out rows belongs to that table
    // alone.
    ASSERT_EQ(source->readTable(u"many", data, message), TabularResult::Ok) << u8(message);
    EXPECT_EQ(data.rows.size(), 100000u);
    EXPECT_EQ(data.rowsPastLimit, 2u);
    // The rows kept are the first ones in the order of the driver, so the last of them is number
    // 100000.
    EXPECT_EQ(u8(data.rows.back()[0]), "100000");
}

// Access files through the MDBTools driver (odbc-mdbtools). No program here writes an Access file, so the
// driver is met with a file that only bears the extension: it is offered, the file gets its kind, and the
// driver's refusal comes back as a message.
TEST(MdbToolsImportTest, AccessFilesAreOfferedAndTheDriversRefusalReported) {
    const std::string driver = "/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so";
    // This test brings its own driver list because it needs another driver than the fixture, and
    // it is skipped where that driver is not installed.
    if (!fs::exists(driver))
        GTEST_SKIP() << "the MDBTools ODBC driver is not installed";
    kbxtest::TempRoot root;
    kbxfiletest::writeText(root.path() / "odbcinst.ini",
                           "[MDBTools]\nDescription=MDBTools Driver\nDriver=" + driver + "\nFileUsage=1\n");
    kbxfiletest::writeText(root.path() / "odbc.ini", "");
    // As locals declared after root, both stay set for the whole test and are restored before the
    // folder is removed.
    kbxfiletest::ScopedEnv sysIni("ODBCSYSINI", root.path().c_str());
    kbxfiletest::ScopedEnv userIni("ODBCINI", (root.path() / "odbc.ini").c_str());

    const std::vector<std::u16string> offered = importDriverNames(odbc::installedDriverNames());
    ASSERT_NE(std::find(offered.begin(), offered.end(), u"MDBTools"), offered.end());
    EXPECT_EQ(u8(driverFilePattern(u"MDBTools")), "*.mdb; *.accdb");
    // For this driver too the case of the extension does not matter, and a workbook extension
    // gives no kind.
    EXPECT_EQ(importKindFor(u"MDBTools", u"MDB"), ImportSourceMdb);
    EXPECT_EQ(importKindFor(u"MDBTools", u"accdb"), ImportSourceAccdb);
    EXPECT_EQ(importKindFor(u"MDBTools", u"xlsx"), ImportSourceNone);

    const fs::path file = root.path() / "orders.mdb";
    kbxfiletest::writeText(file, "not a Jet database, only its extension");
    std::unique_ptr<TabularSource> source = makeTabularSource(ImportSourceMdb, u"MDBTools", file);
    ASSERT_TRUE(source);
    std::vector<std::u16string> names;
    std::u16string message;
    // The check accepts any result but Ok, since the way the catalog read is refused depends on
    // the driver. The table read below has to be Failed and bring a message.
    EXPECT_NE(source->readCatalog(names, message), TabularResult::Ok);
    EXPECT_TRUE(names.empty());
    TabularData data;
    EXPECT_EQ(source->readTable(u"Orders", data, message), TabularResult::Failed);
    EXPECT_FALSE(message.empty());
}

TEST_F(OdbcImportTest, AnEmptyDatabaseFileHasNoTable) {
    const fs::path file = root.path() / "empty.db";
    // SQLite writes the file only when something is stored. Creating a table and dropping it again
    // leaves a real database file without tables.
    execute(file, {u"CREATE TABLE t (a TEXT)", u"DROP TABLE t"});
    ImportSession session;
    session.kind = ImportSourceSqlite;
    session.driverName = u"SQLite3";
    std::u16string message;
    // A readable file without tables has a result of its own, apart from Failed, and no table name
    // is chosen.
    EXPECT_EQ(session.readCatalog(file, message), TabularResult::NoTable);
    EXPECT_TRUE(session.tableName.empty());
}

} // namespace
