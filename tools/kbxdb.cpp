// kbxdb: a database file (.kxdb), CSV or TXT data file as the database model reads it, for support and
// scripts, and conversions between them through the same readers and writers the application uses.

#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Database/KbxImportSession.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/statvfs.h>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: kbxdb print FILE [--encoding auto|utf8|ansi] [--first-line-names]\n"
    "       kbxdb convert FROM TO [--encoding auto|utf8|ansi] [--first-line-names] [--field-list] [--names]\n"
    "                     [--name NAME]\n"
    "       kbxdb --help | --version\n"
    "\n"
    "FILE, FROM and TO are .kxdb database files, .csv files or (to read only) .txt data files.\n"
    "print   writes the header, the fields and one line per record, values separated by tabs\n"
    "        (tab, line ends and backslash written as \\t, \\r, \\n, \\\\; an absent value as \\-).\n"
    "convert reads FROM and writes TO: a .kxdb with its records (--field-list: the fields only),\n"
    "        or a UTF-8 CSV of every record (--names: with the field-name line first).\n"
    "--encoding  how a CSV or TXT file is read: auto (UTF-8 with its mark, else the system's\n"
    "            ANSI code page), utf8 or ansi.\n"
    "--first-line-names  the first line of a CSV or TXT file holds the field names, as the\n"
    "            import's \"Use the first line as field names\"; it is not read as a record.\n"
    "--name      the database name written into a .kxdb (default: the one read, or the file name).\n";

// The parsed command line. encoding keeps the number the model's readers take: 0 for auto, 1 for
// UTF-8, 11 for ANSI. hasName tells an empty --name "" from no --name at all.
struct Args {
    std::string verb;
    std::vector<std::string> files;
    std::uint32_t encoding = 0;
    bool fieldList = false;
    bool names = false;
    bool firstLineNames = false;
    bool hasName = false;
    std::string name;
};

bool isHelp(std::string_view a) {
    return a == "--help" || a == "-h" || a == "/?";
}

int usage() {
    std::cerr << kUsage;
    return 2;
}

// Options may stand before, between or after the files. False means the caller prints the usage
// and exits with 2.
bool parse(int argc, char** argv, Args& a) {
    if (argc < 2)
        return false;
    a.verb = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--encoding" && i + 1 < argc) {
            // Stepping i here consumes the value, so it is not taken for a file. An --encoding at
            // the very end has no value, misses this branch and is rejected below as an unknown
            // option.
            const std::string_view e = argv[++i];
            if (e == "auto")
                a.encoding = 0;
            else if (e == "utf8")
                a.encoding = 1;
            else if (e == "ansi")
                a.encoding = 11; // any word but 0 and 1: the system's ANSI page
            else
                return false;
        } else if (arg == "--field-list") {
            a.fieldList = true;
        } else if (arg == "--names") {
            a.names = true;
        } else if (arg == "--first-line-names") {
            a.firstLineNames = true;
        } else if (arg == "--name" && i + 1 < argc) {
            a.hasName = true;
            a.name = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            // A file whose name starts with a dash has to be given with a folder in front, such as
            // ./-list.csv.
            return false;
        } else {
            a.files.emplace_back(arg);
        }
    }
    // Checks the verb and the number of files alone. An option that does not concern the verb is
    // accepted and has no effect, such as --names with print.
    return (a.verb == "print" && a.files.size() == 1) || (a.verb == "convert" && a.files.size() == 2);
}

enum class FileType { Kxdb, Csv, Txt, Other };

// Goes by the last extension in any letter case: "A.CSV" is Csv, "a.csv.bak" is Other. The cast to
// unsigned char is needed because tolower is undefined for negative values, which bytes outside
// ASCII can have.
FileType typeOf(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".kxdb")
        return FileType::Kxdb;
    if (ext == ".csv")
        return FileType::Csv;
    if (ext == ".txt")
        return FileType::Txt;
    return FileType::Other;
}

// The Windows path text the model takes (every absolute path has one); empty (reported) when the working
// folder is gone.
std::u16string modelPath(const std::string& file) {
    // With an error code the call reports a failure instead of throwing, so a missing working
    // folder ends in a message.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    std::u16string text = ec ? std::u16string() : platform::toWindowsPath(absolute);
    if (text.empty())
        std::cerr << "kbxdb: " << file << ": the path cannot be reached\n";
    return text;
}

// Returns 1 so that callers can pass it on as the exit status. The stream keeps its number base,
// hence the switch back to decimal.
int fail(const std::string& file, std::uint32_t code, const char* what) {
    std::cerr << "kbxdb: " << file << ": " << what << " (0x" << std::hex << code << std::dec << ")\n";
    return 1;
}

// The file system that holds the file has no room left for an ordinary user's data.
bool diskFull(const std::string& file) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
    // The word struct is required, because a function of the same name hides the type.
    struct statvfs v {};
    return !ec && ::statvfs(folder.c_str(), &v) == 0 && v.f_bavail == 0;
}

const char* reason(std::uint32_t code) {
    switch (code) {
    case 0x1001:
        return "out of memory, or the text cannot be converted";
    case 0x1002:
        return "cannot be opened or created";
    case 0x1004:
        return "not written whole";
    case 0x1006:
        return "missing or empty";
    case 0x1200:
        return "not a database file";
    default:
        return "failed";
    }
}

// The first record's values become the field names, cut as the import cuts them, and the record goes.
void takeFirstLineAsNames(Database& database) {
    // Without records there is no first line, and the field names stay as they are.
    if (database.records.empty())
        return;
    // A reference into the record list: it is valid until the erase below, so all names must be
    // taken before that.
    const DatabaseRecord& first = database.records.front();
    for (std::size_t f = 0; f < kDatabaseFieldCount; ++f) {
        // A null value gives an empty field name. The limit counts UTF-16 units, not characters.
        const char16_t* value = first.valueAt(f);
        std::u16string name = value ? std::u16string(value) : std::u16string();
        if (name.size() > ImportSession::kMaxFieldName)
            name.resize(ImportSession::kMaxFieldName);
        database.table.fieldNames[f] = OwnedWideString(std::u16string_view(name));
    }
    database.records.erase(database.records.begin());
    // The records have moved up by one, so they are numbered again; print writes these numbers at
    // the start of its lines.
    database.numberRecords();
}

// Reads the file into the manager's current set; 0 or an exit status.
int read(DatabaseManager& manager, const std::string& file, std::uint32_t& encoding, bool firstLineNames) {
    // encoding goes in as the choice from the command line and is handed to the import by address,
    // so the caller can read afterwards what was used.
    const std::u16string path = modelPath(file);
    if (path.empty())
        return 1;
    const FileType type = typeOf(file);
    std::uint32_t result = 0;
    if (type == FileType::Kxdb) {
        result = manager.loadDatabase(path.c_str());
    } else if (type == FileType::Csv || type == FileType::Txt) {
        // The import fills an existing set, so one is created first, named after the file:
        // "stock.csv" gives "stock".
        manager.createDatabaseObject(
            platform::utf8ToUtf16(std::filesystem::path(file).stem().string()).c_str());
        result = manager.importCsvOrTxt(path.c_str(), type == FileType::Csv ? 1 : 2, &encoding,
                                        manager.getDatabase());
        // The names are taken only after a good import, and only if the set holds a database.
        if (result == 0 && firstLineNames)
            if (Database* database = manager.getDatabase()->firstDatabase())
                takeFirstLineAsNames(*database);
    } else {
        std::cerr << "kbxdb: " << file << ": not a .kxdb, .csv or .txt file\n";
        return 2;
    }
    return result ? fail(file, result, reason(result)) : 0;
}

// A failed write of the output: a full disk is named as such.
int failWriting(const std::string& to, std::uint32_t result) {
    // The failed write left its reason, unless the clean-up after it took the room back.
    if (result == 0x1004 && (errno == ENOSPC || diskFull(to)))
        return fail(to, result, "not written whole: disk full");
    // Any other code, or 0x1004 with no sign of a full disk, gets the general wording.
    return fail(to, result, reason(result));
}

// Keeps a record on one line and its values apart. A null pointer gives \- while an empty text
// gives nothing, and a value that really reads \- comes out as \\-, so the two cannot be mixed up.
std::string escaped(const char16_t* value) {
    if (!value)
        return "\\-";
    const std::u16string_view text(value);
    std::string out;
    // Going byte by byte is right for UTF-8: the four escaped characters are ASCII, and the bytes
    // of a longer sequence are all 0x80 or above.
    for (char c : platform::utf16ToUtf8(text)) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int print(const Args& a) {
    DatabaseManager manager;
    // A copy, because read may change it and the arguments are const.
    std::uint32_t encoding = a.encoding;
    if (const int status = read(manager, a.files[0], encoding, a.firstLineNames))
        return status;
    const DatabaseSet& set = *manager.getDatabase();
    const Database* database = set.firstDatabase();
    std::cout << "name\t" << escaped(set.name.get()) << "\nversion\t" << escaped(set.version.get())
              << "\nnumber\t" << set.number << '\n';
    // A .kxdb file gets no such line, as --encoding applies to CSV and TXT files.
    if (typeOf(a.files[0]) != FileType::Kxdb)
        std::cout << "encoding\t" << (encoding == 1 ? "UTF-8" : "ANSI") << '\n';
    // A set without a database is no error: the header alone is printed and the status is 0.
    if (!database)
        return 0;
    for (std::size_t f = 0; f < kDatabaseFieldCount; ++f)
        std::cout << "field\t" << escaped(database->table.fieldIds.at(f).get()) << '\t'
                  << (database->table.showFlags[f] ? "shown" : "hidden") << '\t'
                  << escaped(database->table.fieldNames[f].get()) << '\n';
    std::cout << "records\t" << database->records.size() << '\n';
    for (const DatabaseRecord& record : database->records) {
        std::cout << record.index;
        for (std::size_t f = 0; f < record.values.size(); ++f)
            std::cout << '\t' << escaped(record.values.get(f));
        std::cout << '\n';
    }
    return 0;
}

// A CSV file to a .kxdb or CSV file a row at a time, so that a file of any size converts in little memory;
// -1 when the conversion is not one of those.
int convertCsv(const Args& a) {
    const std::string& from = a.files[0];
    const std::string& to = a.files[1];
    // The field names from the first line are taken by the reader that holds the whole file.
    if (a.firstLineNames || typeOf(from) != FileType::Csv ||
        (typeOf(to) != FileType::Kxdb && typeOf(to) != FileType::Csv))
        return -1;
    const std::u16string source = modelPath(from);
    // TO is resolved only if FROM could be, so one bad path gives one message. An empty path here
    // stands for either failure.
    const std::u16string path = source.empty() ? std::u16string() : modelPath(to);
    if (path.empty())
        return 1;
    DatabaseManager manager;
    std::uint32_t encoding = a.encoding;
    // --name wins over the file's name without its extension. It is passed on for a .kxdb alone,
    // since the CSV conversion takes no name.
    const std::u16string name =
        platform::utf8ToUtf16(a.hasName ? a.name : std::filesystem::path(from).stem().string());
    const std::uint32_t result =
        typeOf(to) == FileType::Kxdb
            ? manager.convertCsvToDatabaseFile(source.c_str(), &encoding, path.c_str(), u"1.0.0",
                                               a.fieldList ? DatabaseManager::kKindFieldList
                                                           : DatabaseManager::kKindDatabase,
                                               name.c_str())
            : manager.convertCsvToCsvUtf8(source.c_str(), &encoding, path.c_str(), a.names ? 1 : 0);
    if (!result)
        return 0;
    // Only opening or creating a file is a failure of either side: the one that cannot be opened.
    const bool output = result == 0x1004 || (result == 0x1002 && std::ifstream(from).is_open());
    // 0x1004 always concerns the output. For 0x1002 the input is opened as a test: if that works,
    // the output must be the one that failed, otherwise the input is named.
    return output ? failWriting(to, result) : fail(from, result, reason(result));
}

int convert(const Args& a) {
    // -1 means that the row-by-row way does not apply, so the whole file is read below. 0 and 1
    // are final results, and going on after them would convert a second time.
    if (const int status = convertCsv(a); status >= 0)
        return status;
    DatabaseManager manager;
    std::uint32_t encoding = a.encoding;
    if (const int status = read(manager, a.files[0], encoding, a.firstLineNames))
        return status;
    DatabaseSet& set = *manager.getDatabase();
    // Gives an empty set a database, because the CSV branch below uses firstDatabase() without a
    // check.
    if (!set.firstDatabase())
        set.setDatabase(Database(), 0);
    // Done after the reading, which gives the set its own name; before it, the new name would be
    // replaced.
    if (a.hasName)
        set.name.assign(platform::utf8ToUtf16(a.name).c_str());
    const std::string& to = a.files[1];
    const std::u16string path = modelPath(to);
    if (path.empty())
        return 1;
    std::uint32_t result = 0;
    // failWriting looks for ENOSPC in errno, so a value left over from the reading must not be
    // there when the write starts.
    errno = 0;
    if (typeOf(to) == FileType::Kxdb) {
        result = manager.saveDatabase(path.c_str(), u"1.0.0",
                                      a.fieldList ? DatabaseManager::kKindFieldList
                                                  : DatabaseManager::kKindDatabase);
    } else if (typeOf(to) == FileType::Csv) {
        // The export takes marked records: every record is.
        for (DatabaseRecord& record : set.firstDatabase()->records)
            record.printMark = 1;
        result = manager.exportCsvUtf8(path.c_str(), a.names ? 1 : 0);
    } else {
        std::cerr << "kbxdb: " << to << ": can write only .kxdb and .csv files\n";
        // The type of TO is judged here, after FROM was read, so an unreadable FROM is reported
        // first.
        return 2;
    }
    return result ? failWriting(to, result) : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "kbxdb " << KBX_PROJECT_VERSION << "\n";
        return 0;
    }
    // Help is looked for among all arguments before any parsing, so it wins over mistakes
    // elsewhere in the line, and also when it stands as the value of another option.
    for (int i = 1; i < argc; ++i) {
        if (isHelp(argv[i])) {
            std::cout << kUsage;
            return 0;
        }
    }
    Args a;
    if (!parse(argc, argv, a))
        return usage();
    // parse lets through no verb but print and convert, so anything that is not print is convert.
    return a.verb == "print" ? print(a) : convert(a);
}
