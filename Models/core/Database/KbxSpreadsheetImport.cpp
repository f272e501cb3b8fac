/*
 * Imports tables from spreadsheets and database files through one interface, TabularSource, with a
 * catalog call for the table names and a read call for one table. Fixed tables tie driver names to
 * families and families to file extensions; makeTabularSource() picks the source from the
 * resulting kind. Database files go through ODBC with a quoted SELECT, while zip-based workbooks
 * are unpacked and parsed here as XML. Both ways write numbers with exactNumberText() and hold to
 * the limits in TabularData, counting the rows they leave out. Each call opens the file or
 * connection anew, so no call depends on an earlier one.
 */
#include "Models/core/Database/KbxSpreadsheetImport.h"

#include "Models/Common/win/ZipReader.h"
#include "Models/core/Database/KbxOdbc.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// The drivers the import offers. The rows of the platform's spreadsheet and database-file drivers keep their
// name tests; the SQLite row is the driver Linux machines carry; the native reader is always listed last.
const OdbcDriverRule kRules[] = {
    {DriverFamily::Spreadsheet,
     u"Microsoft",
     {u"Driver", u"Excel", nullptr},
     u"",
     u"DBQ",
     u"",
     IdentifierQuote::Bracket},
    {DriverFamily::DatabaseFile,
     u"Microsoft",
     {u"Driver", u"Access", u"*.mdb"},
     u"",
     u"DBQ",
     u"TABLE",
     IdentifierQuote::Bracket},
    {DriverFamily::DatabaseFile,
     u"MDBTools",
     {nullptr, nullptr, nullptr},
     u"*.mdb; *.accdb",
     u"DBQ",
     u"TABLE",
     IdentifierQuote::Bracket},
    {DriverFamily::Sqlite,
     u"",
     {u"SQLite3", nullptr, nullptr},
     u"*.db; *.sqlite; *.sqlite3",
     u"Database",
     u"TABLE",
     IdentifierQuote::DoubleQuote},
    {DriverFamily::NativeWorkbook,
     kNativeWorkbookDriver,
     {nullptr, nullptr, nullptr},
     u"",
     u"",
     u"",
     IdentifierQuote::Bracket},
};

// Ties one file extension, in lower case and without a dot, to the driver family that may open it
// and to the kind reported for it. copyKind is the code importLogCopyKind() hands out for that
// kind.
struct KindRow {
    const char16_t* extension;
    DriverFamily family;
    ImportSourceKind kind;
    std::uint32_t copyKind;
};

// Searches by kind take the first row that fits, so the order matters where a kind has several
// extensions: the SQLite kind yields "db".
constexpr KindRow kKinds[] = {
    {u"xls", DriverFamily::Spreadsheet, ImportSourceXls, 8},
    {u"xlsx", DriverFamily::Spreadsheet, ImportSourceXlsx, 9},
    {u"xlsm", DriverFamily::Spreadsheet, ImportSourceXlsm, 10},
    {u"xlsb", DriverFamily::Spreadsheet, ImportSourceXlsb, 11},
    {u"mdb", DriverFamily::DatabaseFile, ImportSourceMdb, 12},
    {u"accdb", DriverFamily::DatabaseFile, ImportSourceAccdb, 13},
    {u"db", DriverFamily::Sqlite, ImportSourceSqlite, 0},
    {u"sqlite", DriverFamily::Sqlite, ImportSourceSqlite, 0},
    {u"sqlite3", DriverFamily::Sqlite, ImportSourceSqlite, 0},
};

bool contains(const std::u16string& text, const char16_t* part) {
    return text.find(part) != std::u16string::npos;
}

// The native reader has to match by its whole name, the others by a prefix plus every non-null
// part. An empty prefix fits any name, so the SQLite row rests on its part "SQLite3" alone. The
// comparison is case-sensitive.
bool ruleTakes(const OdbcDriverRule& rule, const std::u16string& name) {
    if (rule.family == DriverFamily::NativeWorkbook)
        return name == rule.begins;
    if (name.compare(0, std::char_traits<char16_t>::length(rule.begins), rule.begins) != 0)
        return false;
    for (const char16_t* part : rule.contains) {
        if (part && !contains(name, part))
            return false;
    }
    return true;
}

// The native reader has no rows of its own in kKinds; it shares those of the spreadsheet family.
DriverFamily kindFamily(DriverFamily family) {
    return family == DriverFamily::NativeWorkbook ? DriverFamily::Spreadsheet : family;
}

// Folds ASCII letters only, which is enough for comparing with the extensions in kKinds.
std::u16string lower(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

// ---- binary workbooks -----------------------------------------------------------------------------------

class UnsupportedSource : public TabularSource {
public:
    // Both calls answer with a message instead of leaving the caller without a source, so the user
    // can be told why the file is refused.
    TabularResult readCatalog(std::vector<std::u16string>& names, std::u16string& message) override {
        names.clear();
        message = u"Binary workbooks (.xls, .xlsb) are not supported";
        return TabularResult::NotSupported;
    }
    TabularResult readTable(const std::u16string&, TabularData& out, std::u16string& message) override {
        out = {};
        message = u"Binary workbooks (.xls, .xlsb) are not supported";
        return TabularResult::NotSupported;
    }
};

// ---- ODBC -----------------------------------------------------------------------------------------------

class OdbcSource : public TabularSource {
public:
    // The rule is kept by reference and must outlive the source; makeTabularSource() passes an
    // element of the static kRules.
    OdbcSource(const OdbcDriverRule& rule, std::u16string driver, const std::filesystem::path& file)
        : rule_(rule), driver_(std::move(driver)) {
        path_ = QString::fromStdString(file.string()).toStdU16String();
    }

    TabularResult readCatalog(std::vector<std::u16string>& names, std::u16string& message) override {
        names.clear();
        odbc::Environment environment;
        odbc::Connection connection(environment);
        odbc::Failure failure;
        if (!connect(connection, failure)) {
            message = failure.message;
            return TabularResult::Failed;
        }
        // A driver that cannot list its tables counts as having none, and no message is set for
        // it.
        if (!connection.supportsTables())
            return TabularResult::NoTable;
        // The statement is declared after the connection, and that after the environment, so they
        // are destroyed in the reverse order, as ODBC handles require.
        odbc::Statement statement(connection);
        if (!statement.tables(rule_.tableType, failure)) {
            message = failure.message;
            return TabularResult::Failed;
        }
        for (;;) {
            const int row = statement.fetch(failure);
            if (row < 0) {
                message = failure.message;
                return TabularResult::Failed;
            }
            if (row == 0)
                break;
            std::u16string name;
            // Column 3 of an ODBC table listing is the table name. Rows whose name is empty or
            // cannot be read are skipped.
            if (statement.textData(3, name, 1024) && !name.empty())
                names.push_back(std::move(name));
        }
        return names.empty() ? TabularResult::NoTable : TabularResult::Ok;
    }

    // Rows go straight into out, so a fetch that fails midway leaves the column names and the rows
    // read so far behind. The contents are complete only when the result is Ok.
    TabularResult readTable(const std::u16string& name, TabularData& out, std::u16string& message) override {
        out = {};
        odbc::Environment environment;
        odbc::Connection connection(environment);
        odbc::Failure failure;
        if (!connect(connection, failure)) {
            message = failure.message;
            return TabularResult::Failed;
        }
        odbc::Statement statement(connection);
        if (!statement.execDirect(selectAllStatement(name, rule_.quote), failure)) {
            message = failure.message;
            return TabularResult::Failed;
        }
        const int columns = std::min<int>(statement.columnCount(), TabularData::kMaxColumns);
        if (columns == 0)
            return TabularResult::NoTable;
        // The types are gathered once before the first fetch, because readCell() needs them for
        // every row to choose between a numeric and a text read.
        std::vector<std::int16_t> types;
        for (int c = 1; c <= columns; ++c) {
            odbc::Statement::Column column;
            if (!statement.describe(c, column)) {
                message = u"The columns cannot be described";
                return TabularResult::Failed;
            }
            out.columnNames.push_back(std::move(column.name));
            types.push_back(column.sqlType);
        }
        for (;;) {
            const int row = statement.fetch(failure);
            if (row < 0) {
                message = failure.message;
                return TabularResult::Failed;
            }
            if (row == 0)
                break;
            // The rest is only counted, so that the user hears how much was left out.
            if (out.rows.size() >= TabularData::kMaxRows) {
                ++out.rowsPastLimit;
                continue;
            }
            // Starts with one empty text per column, so each row has the same width whatever its
            // cells hold.
            std::vector<std::u16string> texts(static_cast<std::size_t>(columns));
            // Columns are read in order: some drivers give data only forward.
            for (int c = 1; c <= columns; ++c)
                readCell(statement, c, types[static_cast<std::size_t>(c - 1)], texts[c - 1]);
            out.rows.push_back(std::move(texts));
        }
        return TabularResult::Ok;
    }

private:
    // Numbers are read as numbers and written with every digit: a driver's own text of a floating-point
    // value may round it (a 15-digit "%g"), which would change IDs and phone numbers.
    static void readCell(odbc::Statement& statement, int column, std::int16_t type, std::u16string& out) {
        using Value = odbc::Statement::Value;
        out.clear();
        // Starting from Failed sends types without a numeric branch to the text read below, and a
        // numeric read that fails gets the same second try. Any result other than Present and
        // Failed leaves the cell empty.
        Value read = Value::Failed;
        if (odbc::Statement::isIntegerType(type)) {
            std::int64_t value = 0;
            if ((read = statement.integerData(column, value)) == Value::Present)
                out = QString::number(value).toStdU16String();
        } else if (odbc::Statement::isDoubleType(type)) {
            double value = 0;
            if ((read = statement.doubleData(column, value)) == Value::Present)
                out = exactNumberText(value);
        } else if (odbc::Statement::isSingleType(type)) {
            float value = 0;
            if ((read = statement.floatData(column, value)) == Value::Present)
                out = exactNumberText(value);
        }
        if (read == Value::Failed)
            statement.textData(column, out, TabularData::kMaxCellUnits);
    }

    bool connect(odbc::Connection& connection, odbc::Failure& failure) {
        // An empty connection string means the path was refused, which gets its own message since
        // the driver was never asked.
        const std::u16string text = odbcConnectionString(driver_, rule_.pathKey, path_);
        if (text.empty()) {
            failure.message = u"The file's path cannot be passed to the driver";
            return false;
        }
        return connection.driverConnect(text, failure);
    }

    const OdbcDriverRule& rule_;
    std::u16string driver_;
    std::u16string path_;
};

// ---- workbooks (.xlsx, .xlsm) ---------------------------------------------------------------------------

// Bounds of a workbook from outside: the file, its entry count and each part read.
constexpr std::uint64_t kMaxWorkbookBytes = 64ull << 20;
constexpr std::uint64_t kMaxWorkbookEntries = 10000;
// Counts unpacked bytes, so it may lie above the limit for the packed file.
constexpr std::uint64_t kMaxPartBytes = 128ull << 20;

// One opened archive from which parts are fetched by name. open() must have succeeded before
// part() is called.
class Workbook {
public:
    bool open(const std::filesystem::path& file, std::u16string& message) {
        struct stat st {};
        // Directories, pipes and devices are refused before anything is read, and the size is
        // checked before the zip directory is parsed.
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            message = u"The workbook cannot be opened";
            return false;
        }
        if (std::uint64_t(st.st_size) > kMaxWorkbookBytes) {
            message = u"The workbook is too large";
            return false;
        }
        if (!zip_.open(file) || zip_.entryCount() > kMaxWorkbookEntries) {
            message = u"The workbook is not a readable zip archive";
            return false;
        }
        return true;
    }

    // The part's bytes; false when it is missing, too large or damaged.
    bool part(const std::string& name, QByteArray& out) {
        // Walks the archive from its first entry on each call, so parts can be fetched in any
        // order. The name must match exactly, case included, and the first entry with it decides
        // the outcome.
        out.clear();
        // Bounds the walk by itself, independent of the entry count the archive announces.
        std::uint64_t seen = 0;
        for (int walk = zip_.goToFirstEntry(); walk == UNZ_OK; walk = zip_.goToNextEntry()) {
            if (++seen > kMaxWorkbookEntries)
                return false;
            ZipReader::EntryInfo info;
            if (!zip_.currentEntryInfo(info))
                return false;
            if (info.name != name)
                continue;
            if (info.uncompressedSize > kMaxPartBytes || !zip_.openCurrentEntry())
                return false;
            out.reserve(static_cast<qsizetype>(info.uncompressedSize));
            char buffer[65536];
            int n;
            while ((n = zip_.readCurrentEntry(buffer, sizeof buffer)) > 0) {
                // The announced size bounds what is taken, whatever the stream holds.
                if (std::uint64_t(out.size()) + std::uint64_t(n) > info.uncompressedSize) {
                    // The entry is closed before leaving, so that a later part() call does not
                    // start with one still open.
                    zip_.closeCurrentEntry();
                    return false;
                }
                out.append(buffer, n);
            }
            // Closing comes first in the test so that it happens after a read error too. Both
            // halves are needed: n == 0 tells a proper end from a read error, and minizip reports
            // a checksum mismatch on closing. After a false result, out may hold part of the
            // bytes.
            return zip_.closeCurrentEntry() == UNZ_OK && n == 0;
        }
        return false;
    }

private:
    ZipReader zip_;
};

// name() is the local name without a namespace prefix, so "x:sheet" matches "sheet" as well.
bool isElement(const QXmlStreamReader& xml, const char* name) {
    return xml.name() == QLatin1String(name);
}

struct SheetEntry {
    std::u16string name;
    std::string part; // "xl/worksheets/sheet1.xml"
};

// The sheets of workbook.xml with their parts from its relationships.
bool readSheets(Workbook& book, std::vector<SheetEntry>& sheets, std::u16string& message) {
    QByteArray workbook, relations;
    if (!book.part("xl/workbook.xml", workbook)) {
        message = u"The workbook has no readable sheet list";
        return false;
    }
    // The relationships map an id to a part. If they are missing, the sheets are still listed by
    // name but with an empty part, which readTable() refuses later.
    std::map<QString, QString> targets;
    if (book.part("xl/_rels/workbook.xml.rels", relations)) {
        QXmlStreamReader xml(relations);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && isElement(xml, "Relationship"))
                targets[xml.attributes().value("Id").toString()] =
                    xml.attributes().value("Target").toString();
        }
    }
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || !isElement(xml, "sheet"))
            continue;
        QString id;
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            // Compared by local name because the id carries a namespace prefix, usually "r:id".
            // The neighbouring "sheetId" has a different local name and is not picked up.
            if (attribute.name() == QLatin1String("id"))
                id = attribute.value().toString();
        }
        QString target = targets.count(id) ? targets[id] : QString();
        // A target with a leading slash counts from the archive's root, any other from "xl/": both
        // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" become
        // "xl/worksheets/sheet1.xml". Zip entry names have no leading slash.
        if (target.startsWith(u'/'))
            target.remove(0, 1);
        else if (!target.isEmpty())
            target.prepend(QStringLiteral("xl/"));
        sheets.push_back({xml.attributes().value("name").toString().toStdU16String(), target.toStdString()});
    }
    // The reader also reports its end when it meets an error, so damage can be told from a normal
    // end only after the loop.
    if (xml.hasError()) {
        message = u"The workbook's sheet list is damaged";
        return false;
    }
    return true;
}

// Rewrites a stored number in the common form, "1E3" as "1000" and "1.10" as "1.1". Text that is
// no number is passed on unchanged.
std::u16string numberText(const QString& stored) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored.toStdU16String();
    return exactNumberText(value);
}

// Whether a number format shows a date or a time: the built-in date formats, or a format code with date or
// time letters outside quoted text and brackets.
bool isDateFormatCode(const QString& code) {
    // Quoted text and bracketed sections are skipped, so "yyyy/mm/dd" is a date format while
    // "[Red]0.00" is not, though "Red" contains a d.
    bool quoted = false;
    int bracket = 0;
    for (QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']' && bracket > 0)
            --bracket;
        else if (!quoted && bracket == 0 && QStringLiteral("ydhsYDHS").contains(c))
            return true;
    }
    return false;
}

// For each cell style index, whether its number format is a date or time format.
std::vector<bool> readDateStyles(Workbook& book) {
    std::vector<bool> dates;
    QByteArray bytes;
    // Without a readable style part the list is empty, and readTable() then treats no cell as a
    // date.
    if (!book.part("xl/styles.xml", bytes))
        return dates;
    // Filled from the numFmt elements, which come before cellXfs in a style sheet, so the formats
    // are known when the xf elements look them up.
    std::map<int, bool> custom;
    QXmlStreamReader xml(bytes);
    // The xf element also occurs in cellStyleXfs. Cells refer to positions within cellXfs, so
    // taking the others too would shift every index.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (isElement(xml, "numFmt"))
                custom[xml.attributes().value("numFmtId").toInt()] =
                    isDateFormatCode(xml.attributes().value("formatCode").toString());
            else if (isElement(xml, "cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && isElement(xml, "xf")) {
                const int id = xml.attributes().value("numFmtId").toInt();
                const auto found = custom.find(id);
                // One entry is added per xf, also for plain numbers, to keep positions equal to
                // style indexes. A format defined in the file wins over the built-in ranges: id 14
                // without a definition is a date, id 2 is not.
                dates.push_back(found != custom.end() ? found->second
                                                      : (id >= 14 && id <= 22) || (id >= 45 && id <= 47));
            }
        } else if (xml.isEndElement() && isElement(xml, "cellXfs")) {
            inCellXfs = false;
        }
    }
    return dates;
}

// A date serial as "yyyy/mm/dd hh:mm:ss", fractions of a second dropped; day 0 is 1899-12-30 (1904-01-01 for
// workbooks of the 1904 date system).
std::u16string dateText(const QString& stored, bool date1904) {
    bool ok = false;
    const double serial = stored.toDouble(&ok);
    // 2958465 is 9999-12-31. Anything beyond it, negative or not numeric stays a plain number or
    // text.
    if (!ok || serial < 0 || serial > 2958465.0)
        return numberText(stored);
    // Rounding to milliseconds comes before seconds are cut off, because a serial is rarely exact:
    // 0.500011574074074 gives 43200999.99999 ms, which rounds to 43201000 and shows 12:00:01.
    // Cutting off at once would show 12:00:00.
    const long long ms = std::llround(serial * 86400000.0);
    // 1462 days lie between the two systems' day 0, so from here on both count from 1899-12-30.
    long long days = ms / 86400000 + (date1904 ? 1462 : 0);
    long long second = (ms % 86400000) / 1000;
    // Days since 1899-12-30 to a civil date (days from 1970-01-01 is days - 25569).
    const long long z = days - 25569 + 719468;
    // Eras are 400-year blocks of 146097 days counted from 0000-03-01; with the year starting in
    // March, the leap day comes last. The range check keeps z positive, so plain division
    // suffices. Serial 45292 gives z 739191, era 5, doe 8706, yoe 23 and doy 306.
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For doy 306, mp is 10 and day is 1; months 10 and 11 are
    // January and February, which belong to the next civil year, so the result is 2024/01/01.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld/%02lld/%02lld %02lld:%02lld:%02lld", year, month, day,
                  second / 3600, second / 60 % 60, second % 60);
    return QString::fromLatin1(text).toStdU16String();
}

// A cell keeps at most kMaxCellUnits units: only those are ever copied, so that many cells of one long
// string cost their own size, not the string's.
void appendCapped(std::u16string& text, QStringView more) {
    // The inner minimum keeps the unsigned subtraction from wrapping when the text is already
    // longer than the limit.
    const std::size_t room = TabularData::kMaxCellUnits - std::min(text.size(), TabularData::kMaxCellUnits);
    const QStringView part = more.left(static_cast<qsizetype>(std::min<std::size_t>(room, more.size())));
    text.append(reinterpret_cast<const char16_t*>(part.utf16()), static_cast<std::size_t>(part.size()));
}

std::u16string cappedText(QStringView text) {
    std::u16string out;
    appendCapped(out, text);
    return out;
}

// Each si element adds a string even when it holds no text, because cells refer to strings by
// position. The t elements of formatted runs are joined, so "Jo" and "hn" become "John".
std::vector<std::u16string> readSharedStrings(Workbook& book) {
    std::vector<std::u16string> strings;
    QByteArray bytes;
    if (!book.part("xl/sharedStrings.xml", bytes))
        return strings;
    QXmlStreamReader xml(bytes);
    // Above zero inside rPh, whose text is a reading aid for the string and not part of it.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (isElement(xml, "si"))
                strings.emplace_back();
            else if (isElement(xml, "rPh"))
                ++phonetic;
            else if (isElement(xml, "t") && !phonetic && !strings.empty())
                appendCapped(strings.back(), xml.readElementText());
        } else if (xml.isEndElement() && isElement(xml, "rPh")) {
            --phonetic;
        }
    }
    return strings;
}

// "C12" -> 2; -1 for a reference without letters.
int columnOf(QStringView reference) {
    // Letters are digits of base 26 with A as 1: "AB12" gives 1, then 1 * 26 + 2 = 28, and returns
    // 27. Stopping after three letters keeps a long reference from overflowing. Lower-case letters
    // are not taken.
    int column = 0, letters = 0;
    for (QChar c : reference) {
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + (c.unicode() - u'A' + 1);
            if (++letters > 3)
                return -1;
        } else {
            break;
        }
    }
    return letters ? column - 1 : -1;
}

// Reads zip-based workbooks without a driver. It keeps the path alone; each call opens the archive
// and reads the sheet list again.
class WorkbookSource : public TabularSource {
public:
    explicit WorkbookSource(std::filesystem::path file) : file_(std::move(file)) {}

    TabularResult readCatalog(std::vector<std::u16string>& names, std::u16string& message) override {
        names.clear();
        Workbook book;
        std::vector<SheetEntry> sheets;
        if (!book.open(file_, message) || !readSheets(book, sheets, message))
            return TabularResult::Failed;
        for (SheetEntry& sheet : sheets)
            names.push_back(std::move(sheet.name));
        return names.empty() ? TabularResult::NoTable : TabularResult::Ok;
    }

    // Collects the sheet in local rows and moves them to out at the very end, so a damaged sheet
    // leaves no columns or rows there. A cell's type and style are noted at its start tag, its
    // text is gathered from the children and its value is settled at the end tag.
    TabularResult readTable(const std::u16string& name, TabularData& out, std::u16string& message) override {
        out = {};
        Workbook book;
        std::vector<SheetEntry> sheets;
        if (!book.open(file_, message) || !readSheets(book, sheets, message))
            return TabularResult::Failed;
        const auto sheet =
            std::find_if(sheets.begin(), sheets.end(), [&](const SheetEntry& s) { return s.name == name; });
        QByteArray bytes;
        // Covers an unknown name, a sheet without a relationship target and a part that cannot be
        // unpacked. Where sheets share a name, the first one is taken.
        if (sheet == sheets.end() || sheet->part.empty() || !book.part(sheet->part, bytes)) {
            message = u"The sheet cannot be read";
            return TabularResult::Failed;
        }
        const std::vector<std::u16string> shared = readSharedStrings(book);
        const std::vector<bool> dateStyles = readDateStyles(book);
        // The date system is a flag of the workbook rather than of the sheet, so workbook.xml is
        // read once more before any cell is converted.
        bool date1904 = false;
        {
            QByteArray workbook;
            if (book.part("xl/workbook.xml", workbook)) {
                QXmlStreamReader wb(workbook);
                while (!wb.atEnd()) {
                    wb.readNext();
                    if (wb.isStartElement() && isElement(wb, "workbookPr")) {
                        const QStringView flag = wb.attributes().value("date1904");
                        date1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
                    }
                }
            }
        }
        bool dateCell = false;
        std::vector<std::vector<std::u16string>> rows;
        // Rows past the limit go through one scratch row: they are only counted.
        std::vector<std::u16string> scratch;
        bool pastLimit = false, rowHasValue = false;
        long long lastRowNumber = 0;
        std::size_t width = 0;
        QXmlStreamReader xml(bytes);
        QString type, value;
        int column = -1;
        bool inCell = false;
        // Must be called inside a row that has been started, since rows.back() needs an element.
        auto currentRow = [&]() -> std::vector<std::u16string>& { return pastLimit ? scratch : rows.back(); };
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && isElement(xml, "row") && !rows.empty()) {
                // A row without any value, after the column names, is left out and counted.
                if (pastLimit) {
                    // The conditional picks which counter to raise: rows with a value count as cut
                    // off, the others as blank.
                    ++(rowHasValue ? out.rowsPastLimit : out.blankRowsLeftOut);
                    scratch.clear();
                } else if (!rowHasValue && rows.size() > 1) {
                    // The row was added at its start tag and is taken back here. The first row
                    // stays even when blank, because rows[0] supplies the column names.
                    rows.pop_back();
                    ++out.blankRowsLeftOut;
                }
                continue;
            }
            if (xml.isStartElement()) {
                if (isElement(xml, "row")) {
                    // Rows missing from the sheet's numbering are blank rows of the sheet.
                    bool numbered = false;
                    const long long number = xml.attributes().value("r").toLongLong(&numbered);
                    if (numbered && !rows.empty() && number > lastRowNumber + 1)
                        out.blankRowsLeftOut += static_cast<std::size_t>(number - lastRowNumber - 1);
                    // With row 2 read last, a row numbered 5 has added two blank rows above. A row
                    // without a number counts as the next one.
                    lastRowNumber = numbered ? number : lastRowNumber + 1;
                    rowHasValue = false;
                    // rows also holds the row of column names, so the comparison is > and not >=:
                    // kMaxRows data rows fit beside it.
                    pastLimit = rows.size() > TabularData::kMaxRows;
                    if (!pastLimit)
                        rows.emplace_back();
                } else if (isElement(xml, "c") && !rows.empty()) {
                    inCell = true;
                    type = xml.attributes().value("t").toString();
                    bool styled = false;
                    const int style = xml.attributes().value("s").toInt(&styled);
                    // The style index comes from the file, so it is checked against the list
                    // before use.
                    dateCell = styled && style >= 0 && static_cast<std::size_t>(style) < dateStyles.size() &&
                               dateStyles[static_cast<std::size_t>(style)];
                    const int at = columnOf(xml.attributes().value("r"));
                    column = at >= 0 ? at : static_cast<int>(rows.back().size());
                    value.clear();
                } else if (inCell && (isElement(xml, "v") || isElement(xml, "t"))) {
                    // Reads up to and including the closing tag. Several t elements in one cell
                    // add up, and text beyond the cell limit is dropped as it arrives.
                    const QString more = xml.readElementText();
                    if (value.size() < static_cast<qsizetype>(TabularData::kMaxCellUnits))
                        value += more.left(static_cast<qsizetype>(TabularData::kMaxCellUnits) - value.size());
                }
            } else if (xml.isEndElement() && isElement(xml, "c") && inCell) {
                inCell = false;
                // Cells past the last allowed column are dropped without marking the row as having
                // a value.
                if (column < 0 || column >= static_cast<int>(TabularData::kMaxColumns))
                    continue;
                std::u16string text;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    // The cell stores an index into the shared strings. One that is malformed or
                    // out of range leaves the text empty.
                    const unsigned index = value.toUInt(&ok);
                    if (ok && index < shared.size())
                        text = shared[index]; // kept within kMaxCellUnits when it was read
                } else if (type == QLatin1String("b")) {
                    text = value.trimmed() == QLatin1String("1") ? u"1" : u"0";
                } else if (type.isEmpty() || type == QLatin1String("n")) {
                    // The date style matters for numeric cells alone; strings and booleans with
                    // such a style are kept as they are.
                    text = value.isEmpty() ? std::u16string()
                           : dateCell      ? dateText(value, date1904)
                                           : numberText(value);
                } else {
                    // Remaining types, such as inline strings, formula strings and error values,
                    // already carry their text.
                    text = cappedText(value);
                }
                if (text.size() > TabularData::kMaxCellUnits)
                    text = text.substr(0, TabularData::kMaxCellUnits);
                // A cell that has a style but no text does not count as a value, so a row of such
                // cells is still blank.
                if (text.empty())
                    continue;
                rowHasValue = true;
                auto& row = currentRow();
                // Cells may be left out of the file, so the row grows to reach the column: a row
                // whose sole value is in C gets three texts, the first two empty.
                if (row.size() <= static_cast<std::size_t>(column))
                    row.resize(static_cast<std::size_t>(column) + 1);
                row[static_cast<std::size_t>(column)] = std::move(text);
                // Rows past the limit do not widen the table, as their cells are not delivered.
                if (!pastLimit)
                    width = std::max(width, row.size());
            }
        }
        if (xml.hasError()) {
            message = u"The sheet is damaged";
            return TabularResult::Failed;
        }
        if (rows.empty() || width == 0)
            return TabularResult::NoTable;
        // The first row names the columns, as the spreadsheet drivers read a sheet; an empty name becomes
        // the driver's "F<n>".
        for (std::size_t c = 0; c < width; ++c) {
            // With a table width of 3 and a first row "Name", nothing, "Price", the names are
            // "Name", "F2" and "Price".
            std::u16string title = c < rows[0].size() ? rows[0][c] : std::u16string();
            if (title.empty())
                title = u"F" + QString::number(c + 1).toStdU16String();
            out.columnNames.push_back(std::move(title));
        }
        for (std::size_t r = 1; r < rows.size() && out.rows.size() < TabularData::kMaxRows; ++r) {
            // Pads short rows with empty texts, so every row delivered has one text per column
            // name.
            rows[r].resize(width);
            out.rows.push_back(std::move(rows[r]));
        }
        return TabularResult::Ok;
    }

private:
    std::filesystem::path file_;
};

} // namespace

namespace {

template <class T> std::u16string shortestText(T value) {
    char text[64];
    // Whole numbers as plain digits (no exponent); anything else in the fewest digits that read back as
    // the same value.
    const bool whole = std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < T(1e21);
    // Without the fixed format, 10000000000 would come out as "1e+10", useless as an ID. The bound
    // of 1e21 limits whole numbers to 21 digits, which fit the buffer with their sign.
    const std::to_chars_result r =
        whole ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
              : std::to_chars(text, text + sizeof text, value);
    std::u16string out(text, r.ptr);
    // Negative zero passes as a whole number and would keep its sign.
    if (out == u"-0")
        out = u"0";
    return out;
}

} // namespace

std::u16string exactNumberText(double value) {
    return shortestText(value);
}

// Kept apart from the double version because widening first would expose the rounding: 0.1 as a
// float reads "0.1", but converted to double it reads "0.10000000149011612".
std::u16string exactNumberText(float value) {
    return shortestText(value);
}

// The first matching rule wins, so the order of kRules is part of the logic. The pointer refers to
// static data and stays valid; null means that the import does not know the driver.
const OdbcDriverRule* driverRuleFor(const std::u16string& driverName) {
    for (const OdbcDriverRule& rule : kRules) {
        if (ruleTakes(rule, driverName))
            return &rule;
    }
    return nullptr;
}

// Keeps the installed drivers that have a rule, in their given order. A name equal to the native
// reader's is skipped in the loop and added once at the end, so the result is never empty.
std::vector<std::u16string> importDriverNames(const std::vector<std::u16string>& installed) {
    std::vector<std::u16string> names;
    for (const std::u16string& name : installed) {
        const OdbcDriverRule* rule = driverRuleFor(name);
        if (rule && rule->family != DriverFamily::NativeWorkbook)
            names.push_back(name);
    }
    names.emplace_back(kNativeWorkbookDriver);
    return names;
}

std::u16string driverFilePattern(const std::u16string& driverName) {
    // Driver names may carry their file patterns in parentheses: "Sheets (*.xls, *.xlsx)" gives
    // "*.xls; *.xlsx". The search starts at the second character, so a parenthesis opening the
    // name is not taken. Without a closed pair, the rule's own pattern is used, and an unknown
    // driver gives an empty text.
    const std::size_t open = driverName.find(u'(', 1);
    const std::size_t close = open == std::u16string::npos ? open : driverName.find(u')', open);
    if (close != std::u16string::npos) {
        std::u16string pattern = driverName.substr(open + 1, close - open - 1);
        std::replace(pattern.begin(), pattern.end(), u',', u';');
        return pattern;
    }
    const OdbcDriverRule* rule = driverRuleFor(driverName);
    return rule ? std::u16string(rule->pattern) : std::u16string();
}

// Driver family and extension must both fit: the native reader with "XLSX" gives ImportSourceXlsx,
// while a database-file driver with the same extension gives ImportSourceNone. The extension is
// expected without its dot.
ImportSourceKind importKindFor(const std::u16string& driverName, const std::u16string& extension) {
    const OdbcDriverRule* rule = driverRuleFor(driverName);
    if (!rule)
        return ImportSourceNone;
    const std::u16string ext = lower(extension);
    for (const KindRow& row : kKinds) {
        if (row.family == kindFamily(rule->family) && ext == row.extension)
            return row.kind;
    }
    return ImportSourceNone;
}

// Builds the name from the kind rather than from the imported file, so an .sqlite file also gets
// "Import_LogOut.db". Empty for a kind without a row.
std::u16string importLogCopyName(ImportSourceKind kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) {
            std::u16string name = u"Import_LogOut.";
            name += row.extension;
            return name;
        }
    }
    return {};
}

// 0 is both the code of the SQLite rows and the answer for a kind without a row, so it cannot tell
// the two apart.
std::uint32_t importLogCopyKind(ImportSourceKind kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind)
            return row.copyKind;
    }
    return 0;
}

// A closing character inside the name is doubled so that it does not end the identifier: a]b
// becomes [a]]b] in brackets, and a"b becomes "a""b" in double quotes. An opening bracket needs no
// doubling.
std::u16string quoteSqlIdentifier(const std::u16string& name, IdentifierQuote quote) {
    const char16_t open = quote == IdentifierQuote::Bracket ? u'[' : u'"';
    const char16_t close = quote == IdentifierQuote::Bracket ? u']' : u'"';
    std::u16string out;
    out.reserve(name.size() + 2);
    out += open;
    for (char16_t c : name) {
        out += c;
        if (c == close)
            out += c;
    }
    out += close;
    return out;
}

// A table name cannot be passed as a statement parameter, so it has to go into the text, quoted in
// the way the driver's rule names.
std::u16string selectAllStatement(const std::u16string& name, IdentifierQuote quote) {
    std::u16string text = u"SELECT * FROM ";
    text += quoteSqlIdentifier(name, quote);
    return text;
}

// An empty result means the path was refused, and OdbcSource::connect() relies on that. Driver
// "SQLite3", key "Database" and path "/data/a.db" give "DRIVER={SQLite3};Database=/data/a.db;".
std::u16string odbcConnectionString(const std::u16string& driverName, const std::u16string& pathKey,
                                    const std::u16string& path) {
    // The driver manager reads a braced driver name (an inner "}" doubled); file drivers take the path as
    // it stands, so a path that could end the value or add a keyword is refused instead.
    if (path.find_first_of(u";{}") != std::u16string::npos)
        return {};
    std::u16string text = u"DRIVER={";
    for (char16_t c : driverName) {
        text += c;
        if (c == u'}')
            text += c;
    }
    text += u"};";
    text += pathKey;
    text += u'=';
    text += path;
    text += u';';
    return text;
}

std::unique_ptr<TabularSource> makeTabularSource(ImportSourceKind kind, const std::u16string& driverName,
                                                 const std::filesystem::path& file) {
    // Workbook kinds are settled before the driver is looked at, so .xlsx and .xlsm files are
    // parsed by WorkbookSource even when a spreadsheet driver was chosen.
    if (kind == ImportSourceXls || kind == ImportSourceXlsb)
        return std::make_unique<UnsupportedSource>();
    if (kind == ImportSourceXlsx || kind == ImportSourceXlsm)
        return std::make_unique<WorkbookSource>(file);
    const OdbcDriverRule* rule = driverRuleFor(driverName);
    // What is left needs a database-file kind and a real ODBC driver. The caller has to expect
    // null when the two do not go together or the driver is unknown.
    if (!isDatabaseFileKind(kind) || !rule || rule->family == DriverFamily::NativeWorkbook)
        return nullptr;
    return std::make_unique<OdbcSource>(*rule, driverName, file);
}
