// The support archive: what it holds (read back with Python's zipfile), the log folder emptied of its files
// only after the archive is in place, and a full disk or an unwritable target failing with its own line
// while the log folder and the target stay as they were.

#include "SupportArchive.h"

#include "TempRoot.h"
#include "platform/process/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes deflate cannot shrink, so that a size limit is reached by the archive.
std::string noise(std::size_t size) {
    std::string s(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Python's zipfile: every entry's name, size and date, the CRC check, and the named entry's text.
std::string pythonListing(const fs::path& archive, const std::string& entry) {
    const fs::path script = archive.parent_path() / "list.py";
    writeFile(script, "import sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1])\n"
                      "print('bad:', z.testzip())\n"
                      "for i in z.infolist():\n"
                      "    print(i.filename, i.file_size, i.date_time, i.compress_type, i.external_attr)\n"
                      "print(z.read(sys.argv[2]).decode('latin-1'))\n");
    const fs::path out = archive.parent_path() / "list.out";
    platform::ProcessStart how;
    how.program = "python3";
    how.arguments = {script.string(), archive.string(), entry};
    how.output = platform::StandardStream::toFile(out);
    platform::Process p;
    if (platform::Process::start(how, p) != ERROR_SUCCESS || p.wait(20000) != WAIT_OBJECT_0)
        return "python3 did not run";
    return readFile(out);
}

struct LogFolder {
    kbxtest::TempRoot root;
    SupportFolders folders;
    LogFolder() {
        folders.logFolder = root.path() / "C" / "DNL" / "Kabrix Didovav" / "Logs";
        folders.programFolder = root.path() / "program";
        folders.settingsFolder = root.path() / "AppData" / "Roaming" / "DNL Kabrix Didovav";
        folders.documentsFolder = root.path() / "Documents" / "Kabrix Didovav";
        writeFile(folders.logFolder / "APP.log", "application log");
        writeFile(folders.logFolder / "CTS.log", noise(300000));
        writeFile(folders.logFolder / "Old" / "APP-1.log", "kept below");
        writeFile(folders.settingsFolder / "Setting.ini", "x=1");
        writeFile(folders.programFolder / "tool.txt", "not a module");
    }
};

std::vector<std::u16string> run(const SupportFolders& folders, const fs::path& archive, bool& ok) {
    std::vector<std::u16string> lines;
    ok = collectDebugLog(folders, archive, [&](const std::u16string& l) { lines.push_back(l); });
    return lines;
}

} // namespace

TEST(SupportArchive, HoldsTheLogFolderUnderLogsAndEmptiesIt) {
    LogFolder f;
    fs::create_directories(f.root.path() / "Desktop");
    const fs::path archive = f.root.path() / "Desktop" / "KBXTechSupport.zip";
    bool ok = false;
    const auto lines = run(f.folders, archive, ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), u"Compressing log files...");
    EXPECT_EQ(lines[lines.size() - 5],
              u"The `KBXTechSupport.zip`file has been saved in the following folder:");
    EXPECT_EQ(lines[lines.size() - 3], archive.u16string());
    EXPECT_EQ(lines.back().rfind(u"Please e-mail the file to: ", 0), 0u);

    const std::string listing = pythonListing(archive, "Logs\\APP.log");
    EXPECT_NE(listing.find("bad: None"), std::string::npos) << listing;
    // The entries: the log files, the listings and the system information, all below Logs\ with
    // backslashes, deflated (8), dated 1980-01-00 00:00 and without attributes.
    for (const char* entry :
         {"Logs\\APP.log 15 (1980, 1, 0, 0, 0, 0) 8 0", "Logs\\CTS.log 300000 ", "Logs\\Old\\APP-1.log 10 ",
          "Logs\\SystemInfo.txt ", "Logs\\AppSettingFiles.txt ", "Logs\\LabelDirectoryFiles.txt ",
          "Logs\\ProgramFiles.txt ", "Logs\\Version.txt "})
        EXPECT_NE(listing.find(entry), std::string::npos) << entry << " in\n" << listing;
    EXPECT_NE(listing.find("application log"), std::string::npos);

    // The folder is empty of files; its subfolder stays.
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(f.folders.logFolder))
        left.push_back(fs::relative(e.path(), f.folders.logFolder).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Old", "Old/APP-1.log"}));
}

TEST(SupportArchive, SavedInTheLogFolderItselfItIsKept) {
    LogFolder f;
    const fs::path archive = f.folders.logFolder / "KBXTechSupport.zip";
    bool ok = false;
    run(f.folders, archive, ok);
    ASSERT_TRUE(ok);
    const std::string listing = pythonListing(archive, "Logs\\CTS.log");
    EXPECT_EQ(listing.find("KBXTechSupport"), std::string::npos) << "the archive is not packed into itself";
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(f.folders.logFolder / "APP.log"));
}

// Only regular files go into the archive: a link planted in the log folder (to a file or to a folder
// outside it) is neither followed nor packed, and a FIFO does not stop the packing.
TEST(SupportArchive, LinksAndFifosInTheLogFolderAreLeftOut) {
    LogFolder f;
    writeFile(f.root.path() / "secret" / "shadow", "not for the archive");
    fs::create_symlink(f.root.path() / "secret" / "shadow", f.folders.logFolder / "link.log");
    fs::create_symlink(f.root.path() / "secret", f.folders.logFolder / "linkedFolder");
    ASSERT_EQ(::mkfifo((f.folders.logFolder / "fifo.log").c_str(), 0600), 0);
    const fs::path archive = f.root.path() / "KBXTechSupport.zip";
    ASSERT_TRUE(zipFolder(f.folders.logFolder, archive));
    const std::string listing = pythonListing(archive, "Logs\\APP.log");
    EXPECT_NE(listing.find("bad: None"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Logs\\Old\\APP-1.log"), std::string::npos) << listing;
    for (const char* absent : {"link.log", "linkedFolder", "shadow", "fifo.log"})
        EXPECT_EQ(listing.find(absent), std::string::npos) << absent << " in\n" << listing;
    EXPECT_EQ(readFile(f.root.path() / "secret" / "shadow"), "not for the archive");
}

// The system information is written into a file of its own: a link planted under its name in the log folder
// is not followed, and what it points to stays as it was.
TEST(SupportArchive, TheSystemInformationGoesThroughNoLink) {
    LogFolder f;
    writeFile(f.root.path() / "elsewhere" / "target", "untouched");
    fs::create_symlink(f.root.path() / "elsewhere" / "target", f.folders.logFolder / "SystemInfo.txt");
    bool ok = false;
    run(f.folders, f.root.path() / "KBXTechSupport.zip", ok);
    EXPECT_EQ(readFile(f.root.path() / "elsewhere" / "target"), "untouched");
}

TEST(SupportArchive, AFullDiskOrAnUnwritableTargetLeavesTheLogFolder) {
    LogFolder f;
    const std::string cts = readFile(f.folders.logFolder / "CTS.log");
    const fs::path target = f.root.path() / "out" / "KBXTechSupport.zip";
    fs::create_directories(target.parent_path());
    writeFile(target, "an older archive");

    // A full disk: the child may write files of 100 KB at most (the compressed CTS.log needs 300 KB).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool ok = true;
        const auto lines = run(f.folders, target, ok);
        ::_exit(!ok && lines.back() == u"Compressing log files is failed." ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure line";
    EXPECT_EQ(readFile(target), "an older archive") << "the target is untouched";
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator{}), 1)
        << "no half-written archive is left beside it";
    EXPECT_EQ(readFile(f.folders.logFolder / "CTS.log"), cts);
    EXPECT_EQ(readFile(f.folders.logFolder / "APP.log"), "application log");

    // Targets that cannot be written: a folder that does not exist, a file in place of the folder.
    writeFile(f.root.path() / "plain", "x");
    for (const fs::path& bad : {f.root.path() / "missing" / "a.zip", f.root.path() / "plain" / "a.zip"}) {
        bool ok = true;
        const auto lines = run(f.folders, bad, ok);
        EXPECT_FALSE(ok) << bad;
        EXPECT_EQ(lines.back(), u"Compressing log files is failed.") << bad;
        EXPECT_EQ(readFile(f.folders.logFolder / "APP.log"), "application log") << bad;
    }
    // No log folder at all: nothing is listed, the compression fails.
    SupportFolders none = f.folders;
    none.logFolder.clear();
    bool ok = true;
    EXPECT_EQ(run(none, target, ok).back(), u"Compressing log files is failed.");
    EXPECT_FALSE(ok);
}

TEST(SupportArchive, ListingsAndVersionsOfTheSuite) {
    kbxtest::TempRoot root;
    const fs::path out = root.path() / "listing.txt";
    writeFile(root.path() / "p" / "b.txt", "12345");
    writeFile(root.path() / "p" / "sub" / "a.txt", "1");
    ASSERT_TRUE(writeListing(root.path() / "p", out, false));
    const std::string bytes = readFile(out);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "UTF-16LE with its mark";
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(bytes[i]);
    EXPECT_NE(text.find(" Directory of " + (root.path() / "p").string()), std::string::npos) << text;
    EXPECT_NE(text.find("<DIR>          sub"), std::string::npos) << text;
    EXPECT_NE(text.find("1 File(s) 5 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("2 File(s) 6 bytes"), std::string::npos) << "the total" << text;

    // Version.txt: only the files that carry the suite's version record, in path order.
    const fs::path bin = kbxtest::builtBinFolder();
    const auto modules = collectModuleFiles(bin);
    EXPECT_NE(std::find(modules.begin(), modules.end(), bin / "KbxLog"), modules.end());
    EXPECT_EQ(std::find(modules.begin(), modules.end(), bin / "kbxreg"), modules.end());
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end()));
}
