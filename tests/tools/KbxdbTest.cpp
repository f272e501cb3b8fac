// kbxdb as a user runs it: version and help, printing what the model reads, conversions both ways, and the
// errors of unreadable input.

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class KbxdbTest : public ::testing::Test {
protected:
    KbxdbTest() { fs::create_directories(folder); }

    // Runs kbxdb in the test's folder; its exit status, with stdout and stderr in *out.
    int run(const std::string& args, std::string* out = nullptr) {
        std::string cmd = "cd '";
        cmd += folder.string();
        cmd += "' && ";
        cmd += (kbxtest::builtBinFolder() / "kbxdb").string();
        cmd += " ";
        cmd += args;
        cmd += " 2>&1 </dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string text;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            text.append(buf, n);
        const int status = pclose(p);
        if (out)
            *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void write(const char* name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    kbxtest::TempRoot root;
    fs::path folder = root.path() / "C" / "data";
};

TEST_F(KbxdbTest, Commands) {
    write("in.csv", "\xEF\xBB\xBF"
                    "a,\"b \"\"q\"\"\",c\r\n1,2\r\n");
    write("bad.kxdb", "KBX1............");
    write("names.csv", "Name,City,Url\r\nAnn,Oslo,http://a\r\n");
    struct Row {
        const char* args;
        int exit;
        const char* output;
    } rows[] = {
        {"--version", 0, "kbxdb "},
        {"--help", 0, "usage: kbxdb print"},
        {"print in.csv", 0, "encoding\tUTF-8\n"},
        {"print in.csv", 0, "records\t2\n1\ta\tb \"q\"\tc\t\\-"},
        {"convert in.csv out.kxdb --name Shop", 0, ""},
        {"print out.kxdb", 0, "name\tShop\nversion\t1.0.0\nnumber\t1\n"},
        {"print out.kxdb", 0, "\n2\t1\t2\t\t"},
        {"convert out.kxdb list.kxdb --field-list", 0, ""},
        {"print list.kxdb", 0, "records\t0\n"},
        {"convert out.kxdb back.csv", 0, ""},
        {"print back.csv", 0, "1\ta\tb \"q\"\tc\t\t"},
        {"convert in.csv plain-names.csv --names", 0, ""},
        {"print plain-names.csv", 0, "records\t3\n1\t\t\t"},
        {"print plain-names.csv", 0, "\n2\ta\tb \"q\"\tc\t\t"},
        {"convert missing.csv x.kxdb", 1, "missing.csv: missing or empty (0x1006)"},
        {"convert in.csv nodir/x.kxdb", 1, "nodir/x.kxdb: cannot be opened or created (0x1002)"},
        // The import's "the first line holds the field names": the names come from it, the records after it.
        {"print names.csv --first-line-names", 0, "field\tFLD01\tshown\tName\nfield\tFLD02\tshown\tCity\n"},
        {"print names.csv --first-line-names", 0, "records\t1\n1\tAnn\tOslo\thttp://a\t"},
        {"print names.csv", 0, "records\t2\n1\tName\tCity\tUrl\t"},
        {"convert names.csv named.kxdb --first-line-names", 0, ""},
        {"convert named.kxdb named.csv --names", 0, ""},
        {"print named.csv", 0, "records\t2\n1\tName\tCity\tUrl\t\t"},
        {"print named.csv", 0, "\n2\tAnn\tOslo\thttp://a\t"},
        {"print bad.kxdb", 1, "not a database file (0x1200)"},
        {"print missing.csv", 1, "missing or empty (0x1006)"},
        {"print in.doc", 2, "not a .kxdb, .csv or .txt file"},
        {"convert in.csv out.txt", 2, "can write only"},
        {"print", 2, "usage"},
        {"frobnicate x", 2, "usage"},
        {"print in.csv --encoding latin", 2, "usage"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::string out;
        EXPECT_EQ(run(rows[i].args, &out), rows[i].exit) << "row " << i << ": " << out;
        EXPECT_NE(out.find(rows[i].output), std::string::npos) << "row " << i << ": " << out;
    }
    EXPECT_FALSE(fs::exists(folder / "out.txt"));
}

// A file outside the folders the system maps is read as itself: by its full path from another working
// folder, and by its name from its own folder (the model sees it on the root drive either way).
TEST_F(KbxdbTest, AFileFromAnyFolderIsReadAsItself) {
    const fs::path outside = root.path() / "srv" / "Projekt ü" / "Sendungen 5.csv";
    fs::create_directories(outside.parent_path());
    std::ofstream(outside, std::ios::binary) << "a,b\r\nc,d\r\n";
    std::string out;
    EXPECT_EQ(run("print '" + outside.string() + "'", &out), 0) << out;
    EXPECT_NE(out.find("records\t2\n1\ta\tb"), std::string::npos) << out;
    folder = outside.parent_path();
    EXPECT_EQ(run("print 'Sendungen 5.csv'", &out), 0) << out;
    EXPECT_NE(out.find("records\t2\n1\ta\tb"), std::string::npos) << out;
}

} // namespace

// A conversion onto a full disk says that the disk is full.
TEST_F(KbxdbTest, AFullDiskIsToldAsSuch) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    std::string rows = "\xEF\xBB\xBF";
    for (int i = 0; i < 4000; ++i)
        rows += "record " + std::to_string(i) + ",some text to fill the disk\r\n";
    write("in.csv", rows);
    const fs::path small = root.path() / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no small file system could be mounted here (" << std::strerror(errno) << ")";
    std::string out;
    const int status = run("convert in.csv '" + (small / "out.kxdb").string() + "'", &out);
    ::umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("disk full"), std::string::npos) << out;
}
