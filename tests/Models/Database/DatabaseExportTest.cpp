// The CSV export as another program reads it: files written by the export read back with Python's csv
// module (mark, field-name line, marked records only, every field, quotes, commas and line breaks inside
// values), and the export dialog's enabling rule.

#include "DatabaseDialogTestSupport.h"
#include "Models/core/Database/KbxDatabaseExport.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The file's rows as Python's csv module reads them, as JSON (UTF-8, no escapes).
std::string pythonRows(const fs::path& file) {
    std::string out;
    const std::string command =
        "python3 -c 'import csv, json, sys\n"
        "raw = open(sys.argv[1], \"rb\").read()\n"
        "assert raw.startswith(b\"\\xef\\xbb\\xbf\"), \"no mark\"\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", newline=\"\")))\n"
        "print(json.dumps([len(raw), raw.endswith(b\"\\r\\n\"), rows], ensure_ascii=False))' '" +
        file.string() + "'";
    EXPECT_EQ(kbxfiletest::run(command, &out), 0) << out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string emptyFields(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += ", \"\"";
    return out;
}

TEST(DatabaseExport, ReadBackWithPythonCsv) {
    if (!kbxfiletest::haveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    kbxtest::TempRoot root;
    fs::create_directories(root.path() / "C");
    Database database =
        labeltest::makeDatabase({{{1, u"plain"}, {22, u"last"}},
                                 {{1, u"not marked"}},
                                 {{1, u"a,b"}, {2, u"say \"hi\""}, {3, u"two\r\nlines"}, {4, u"中文"}}});
    database.records[0].printMark = 1;
    database.records[2].printMark = 1;
    database.table.fieldNames[0].assign(u"Name \"N\"");
    database.table.showFlags[1] = 0; // hidden fields are exported all the same

    DatabaseManager manager;
    ASSERT_EQ(manager.createDatabaseObject(u"Shop"), 0u);
    manager.getDatabase()->setDatabase(database, 0);
    EXPECT_TRUE(hasMarkedRecord(*manager.getDatabase()));

    const std::string record1 = "[\"plain\"" + emptyFields(20) + ", \"last\"]";
    const std::string record3 =
        "[\"a,b\", \"say \\\"hi\\\"\", \"two\\r\\nlines\", \"中文\"" + emptyFields(18) + "]";
    const std::string names = "[\"Name \\\"N\\\"\"" + emptyFields(21) + "]";
    struct Case {
        std::uint32_t firstLine;
        bool marked;
        std::string rows; // endsWithCrLf, rows
    };
    const std::vector<Case> cases = {
        {0, true, "false, [" + record1 + ", " + record3 + "]"},
        {1, true, "false, [" + names + ", " + record1 + ", " + record3 + "]"},
        {1, false, "true, [" + names + "]"}, // the name line keeps its CR LF
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].marked)
            for (DatabaseRecord& record : manager.getDatabase()->firstDatabase()->records)
                record.printMark = 0;
        const fs::path file = root.path() / "C" / ("out" + std::to_string(i) + ".csv");
        ASSERT_EQ(manager.exportCsvUtf8(kbxfiletest::win(file).c_str(), cases[i].firstLine), 0u)
            << "case " << i;
        const std::string rows = pythonRows(file);
        const std::string length = std::to_string(fs::file_size(file));
        EXPECT_EQ(rows, "[" + length + ", " + cases[i].rows + "]") << "case " << i;
    }
    EXPECT_FALSE(hasMarkedRecord(*manager.getDatabase()));

    // One marked record, no name line: the mark and one line without a line end.
    manager.getDatabase()->firstDatabase()->records[1].printMark = 1;
    const fs::path one = root.path() / "C" / "one.csv";
    ASSERT_EQ(manager.exportCsvUtf8(kbxfiletest::win(one).c_str(), 0), 0u);
    std::string expected = "\xEF\xBB\xBF\"not marked\"";
    for (int i = 0; i < 21; ++i)
        expected += ",\"\"";
    EXPECT_EQ(kbxfiletest::readText(one), expected);
}

TEST(DatabaseExport, EnablingRule) {
    const bool rows[][3] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(exportEnabled(rows[i][0], rows[i][1]), rows[i][2]) << "row " << i;
    DatabaseSet none;
    EXPECT_FALSE(hasMarkedRecord(none));
}

} // namespace
