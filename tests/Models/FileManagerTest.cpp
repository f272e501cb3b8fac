// Folder trees, the design application's folders, identifiers, the product version and the language index.

#include "KbxFileTestSupport.h"
#include "Models/Common/win/KbxFileManager.h"
#include "Models/Common/win/VersionInfoBlock.h"
#include "TempRoot.h"
#include "platform/uuid/Uuid.h"
#include "platform/win32/Win32Error.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;
using kbxfiletest::ScopedEnv;
using kbxfiletest::treeEntries;
using kbxfiletest::treeFiles;
using kbxfiletest::win;
using kbxfiletest::writeText;

namespace {

// Sets access and modification time to the same whole second, so the tests choose which file is
// newer and do not depend on their own speed. Call it after the last write to the path, because
// writing moves the modification time.
void setTime(const fs::path& p, time_t seconds) {
    struct utimbuf t {
        seconds, seconds
    };
    ASSERT_EQ(::utime(p.c_str(), &t), 0) << p;
}

// A function that returns a value cannot use a fatal assertion, hence EXPECT; the failure is
// recorded and the caller still gets a number.
time_t timeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mtime;
}

class FileManager : public ::testing::Test {
protected:
    kbxtest::TempRoot root;
    // Computed from root, which therefore has to be declared before it.
    fs::path work = root.path() / "C" / "work";
    void SetUp() override { fs::create_directories(work); }
};

TEST(FileManagerGuid, TextIsTheStoredBytesInOrder) {
    GUID id;
    std::uint8_t bytes[16];
    // Byte i holds the value i, so a swapped, skipped or repeated byte shows directly in the text.
    for (int i = 0; i < 16; ++i)
        bytes[i] = std::uint8_t(i);
    id = platform::guidFromBytes(bytes);
    // Worked example of the identifier text.
    EXPECT_EQ(guidToString(id), u"00010203-0405-0607-0809-0a0b0c0d0e0f");
    // Data1 shows byte-reversed against the registry form, because the stored bytes come first.
    GUID fields{};
    fields.Data1 = 0x00010203;
    fields.Data2 = 0x0405;
    fields.Data3 = 0x0607;
    // On a little-endian machine 0x00010203 is stored as 03 02 01 00 and 0x0405 as 05 04; printing
    // the stored bytes gives 03020100 and 0504. The last eight bytes are zero from the
    // initializer.
    EXPECT_EQ(guidToString(fields), u"03020100-0504-0706-0000-000000000000");
}

TEST(FileManagerGuid, CreateGivesNewIdentifiers) {
    GUID a, b;
    GUID& result = createGuid(a);
    // The returned reference must be the argument itself, which comparing addresses proves; a
    // returned copy would have another address.
    EXPECT_EQ(&result, &a);
    createGuid(b);
    EXPECT_NE(a, b);
    const std::u16string text = guidToString(a);
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23, and 32 digits
        // with 4 hyphens make the 36 characters. Capital digits are not accepted.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const char16_t c = text[i];
        EXPECT_TRUE(hyphen ? c == u'-' : ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            << "at " << i;
    }
}

TEST(FileManagerLastPathComponent, Table) {
    struct Row {
        std::u16string path, expected;
        const char* source;
    };
    // The result is the last non-empty piece between backslashes: the third path splits into "C:",
    // "a", "Contents" and an empty piece, which is passed over. If no piece is left, the path
    // comes back unchanged.
    const Row rows[] = {
        {u"C:\\a\\b.kx", u"b.kx", "worked example"},
        {u"b.kx", u"b.kx", "worked example: no backslash"},
        {u"C:\\a\\Contents\\", u"Contents", "a trailing backslash is an empty piece"},
        {u"a\\\\b", u"b", "empty pieces are skipped"},
        {u"\\\\", u"\\\\", "no piece: the path itself"},
        {u"", u"", "empty path"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(getLastPathComponent(rows[i].path), rows[i].expected)
            << "row " << i << " (" << rows[i].source << ")";
}

TEST(FileManagerLanguageIndex, Table) {
    struct Row {
        const char* locale;
        std::int32_t index;
        const char* source;
    };
    // The numbers in the last column are Windows language identifiers, and index 0 means that the
    // identifier is not listed. Language and region both count: pt_PT gives 8, but pt_BR gives 0.
    const Row rows[] = {
        {"en_US.UTF-8", 1, "1033"},
        {"ja_JP.UTF-8", 2, "1041"},
        {"de_DE.UTF-8", 3, "1031"},
        {"fr_FR", 4, "1036"},
        {"it_IT", 5, "1040"},
        {"nl_NL", 6, "1043"},
        {"es_ES", 7, "3082"},
        {"pt_PT", 8, "2070"},
        {"zh_CN.GB18030", 9, "2052"},
        {"pl_PL", 10, "1045"},
        {"ru_RU.KOI8-R", 11, "1049"},
        {"en_GB.UTF-8", 0, "worked example: 2057 English (United Kingdom)"},
        {"pt_BR", 0, "1046 is not in the table"},
        {"zh_TW", 0, "1028 is not in the table"},
        {"de_AT", 0, "3079 is not in the table"},
        {"ko_KR", 0, "1042"},
        {"C", 1, "the C locale is US English"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The variable has to stay set during the call, so it lives for one pass of the loop. The
        // index must be worked out anew on each call; a remembered one would repeat the first
        // row's result.
        ScopedEnv lang("KBX_LANG", rows[i].locale);
        EXPECT_EQ(getSystemLanguageIndex(), rows[i].index) << "row " << i << " (" << rows[i].source << ")";
    }
}

// The three blocks keep their settings of the variable apart, so each sees its own value and none
// is left for the next.
TEST(FileManagerProductVersion, FromTheBuildOrTheOverride) {
    {
        ScopedEnv version("KBX_PRODUCT_VERSION", nullptr);
        EXPECT_FALSE(getProductVersion().empty()) << "the build's project version";
    }
    {
        ScopedEnv version("KBX_PRODUCT_VERSION", "2.5.1.7");
        EXPECT_EQ(getProductVersion(), u"2.5.1.7");
    }
    {
        // A text that is too long is cut, not refused: 400 characters go in and the first 299 are
        // kept.
        const std::string longText(400, '9');
        ScopedEnv version("KBX_PRODUCT_VERSION", longText.c_str());
        EXPECT_EQ(getProductVersion().size(), 299u) << "at most 299 characters";
    }
}

TEST(FileManagerProductVersion, StringOfAVersionBlock) {
    using Table = VersionInfoBlock::StringTable;
    struct Row {
        std::vector<Table> tables;
        // The low word is the language and the high word the code page, while a table's key puts
        // the language first: 0x04B00409 belongs to the key 040904b0.
        DWORD translation;
        int result;
        std::u16string expected;
        const char* source;
    };
    // Without a table for the translation itself, listed code pages are tried in turn, each with
    // the listed languages. For 0x04E40409 the search ends at 041103a4, code page 0x03A4 = 932
    // with language 0x0411. In the row with two tables both would fit, and "jp" wins because 932
    // is tried with its languages before 1252, which is 0x04E4.
    const Row rows[] = {
        {{{u"040904b0", {{u"ProductVersion", u"1.2.3"}}}},
         0x04B00409,
         1,
         u"1.2.3",
         "the translation's own table"},
        {{{u"040904B0", {{u"productversion", u"1.2.3"}}}},
         0x04B00409,
         1,
         u"1.2.3",
         "keys compare without case"},
        {{{u"041103a4", {{u"ProductVersion", u"jp"}}}},
         0x04E40409,
         1,
         u"jp",
         "fallback lists: 932 with 0x0411"},
        {{{u"040904e4", {{u"ProductVersion", u"west"}}}, {u"041103a4", {{u"ProductVersion", u"jp"}}}},
         0x12345678,
         1,
         u"jp",
         "code pages are the outer loop: 932 before 1252"},
        {{{u"100c0000", {{u"ProductVersion", u"ch"}}}}, 0, 1, u"ch", "last listed language, code page 0"},
        {{{u"0c0a04b0", {{u"ProductVersion", u"es"}}}}, 0, 0, u"", "0x0C0A is in neither list"},
        {{{u"040904b0", {{u"FileVersion", u"1.0"}}}}, 0x04B00409, 0, u"", "no ProductVersion value"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto block = VersionInfoBlock::build({rows[i].translation}, rows[i].tables);
        // A search without a result has to empty the output: the rows with result 0 expect an
        // empty text, so "stale" must not survive.
        std::u16string out = u"stale";
        EXPECT_EQ(GetProductVersionString(out, block, rows[i].translation), rows[i].result)
            << "row " << i << " (" << rows[i].source << ")";
        EXPECT_EQ(out, rows[i].expected) << "row " << i << " (" << rows[i].source << ")";
    }
}

TEST(FileManagerProductVersion, DamagedBlocksFindNothing) {
    auto block = VersionInfoBlock::build({0x04B00409}, {{u"040904b0", {{u"ProductVersion", u"1.2.3"}}}});
    // Reading the translation from the intact block first shows that the damage below starts from
    // a block that can be read.
    EXPECT_EQ(VersionInfoBlock::translations(block), std::vector<std::uint32_t>{0x04B00409});
    // The cuts leave nothing, part of the three 16-bit fields that open a version block, half of
    // the block, and all but one byte. Even a single missing byte has to give no result.
    for (std::size_t cut : {std::size_t(0), std::size_t(5), block.size() / 2, block.size() - 1}) {
        const std::vector<std::uint8_t> shorter(block.begin(), block.begin() + std::ptrdiff_t(cut));
        std::u16string out;
        EXPECT_EQ(GetProductVersionString(out, shorter, 0x04B00409), 0) << "cut at " << cut;
    }
    auto lying = block;
    // A block begins with its own length as a 16-bit number, so these two bytes claim 65535 bytes.
    // The claim has to be checked against the real size before it is followed.
    lying[0] = 0xFF; // a root length past the end
    lying[1] = 0xFF;
    std::u16string out;
    EXPECT_EQ(GetProductVersionString(out, lying, 0x04B00409), 0);
}

TEST_F(FileManager, WellKnownFolders) {
    std::u16string temp;
    ASSERT_TRUE(getTempWorkFolder(temp));
    EXPECT_EQ(temp, platform::knownFolderWindowsPath(platform::KnownFolder::Temp) + u"\\Kabrix Didovav");
    const fs::path tempNative = root.path() / "Temp" / "Kabrix Didovav";
    ASSERT_TRUE(fs::is_directory(tempNative)) << "the work folder is created";
    // The mask leaves the permission bits proper, and owner_all means 0700: the group and others
    // get no access to the work folder.
    EXPECT_EQ(fs::status(tempNative).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(getTempWorkFolder(temp)) << "an existing work folder";

    // Here a path is all the caller gets, unlike with the work folder above: the folder has to be
    // created before something is written into it.
    std::u16string settings = u"unchanged";
    ASSERT_TRUE(getAppDataFolder(settings));
    EXPECT_EQ(settings, platform::knownFolderWindowsPath(platform::KnownFolder::RoamingAppData) +
                            u"\\DNL Kabrix Didovav");
    EXPECT_EQ(platform::toNativePath(settings), root.path() / "AppData" / "Roaming" / "DNL Kabrix Didovav");
    EXPECT_FALSE(fs::exists(platform::toNativePath(settings))) << "not created here";

    std::u16string documents;
    ASSERT_TRUE(getDocumentsFolder(documents));
    EXPECT_EQ(platform::toNativePath(documents), root.path() / "Documents" / "Kabrix Didovav");
    // Code that appends a backslash and a name relies on there being no separator at the end.
    EXPECT_NE(documents.back(), u'\\');

    std::u16string common, commonDocuments;
    ASSERT_TRUE(getCommonDataFolder(common));
    EXPECT_EQ(common, u"C:\\ProgramData\\DNL\\Kabrix Didovav\\Kabrix Didovav");
    // ProgramData maps to a folder directly below the test root, not below the C folder that holds
    // this fixture's work files.
    EXPECT_EQ(platform::toNativePath(common),
              root.path() / "ProgramData" / "DNL" / "Kabrix Didovav" / "Kabrix Didovav");
    ASSERT_TRUE(getCommonDocumentsFolder(commonDocuments));
    EXPECT_EQ(commonDocuments, u"C:\\ProgramData\\DNL\\Kabrix Didovav\\Documents\\Kabrix Didovav");
}

TEST_F(FileManager, WorkFolderTakenByAFileIsAFailure) {
    // A file already has the folder's name. That the path exists is therefore not enough for
    // success; it has to be a folder.
    writeText(root.path() / "Temp" / "Kabrix Didovav", "not a folder");
    std::u16string temp;
    EXPECT_FALSE(getTempWorkFolder(temp));
}

// A size of 0 is returned for an empty file, a missing one and a folder alike, so the result alone
// does not tell a caller whether the file could be read.
TEST_F(FileManager, FileSize) {
    writeText(work / "five.bin", "12345");
    writeText(work / "empty.bin", "");
    fs::create_directories(work / "folder");
    EXPECT_EQ(getFileSize(win(work / "five.bin")), 5);
    EXPECT_EQ(getFileSize(win(work / "empty.bin")), 0);
    EXPECT_EQ(getFileSize(win(work / "missing.bin")), 0) << "cannot be opened";
    EXPECT_EQ(getFileSize(win(work / "folder")), 0) << "a folder is not a file";
}

// Entries come back as bare names, and the folder c looks just like a file, so a caller who needs
// the kind has to ask for it separately. A missing folder and an empty list cannot be told apart
// either.
TEST_F(FileManager, FindFilesListsFilesAndFolders) {
    writeText(work / "list" / "b.txt", "b");
    writeText(work / "list" / "A.txt", "a");
    fs::create_directories(work / "list" / "c");
    // Worked example: one sub-folder and files; the order is the listing's, without case.
    EXPECT_EQ(findFiles(win(work / "list")), (std::vector<std::u16string>{u"A.txt", u"b.txt", u"c"}));
    EXPECT_EQ(findFiles(win(work / "list") + u"\\"), (std::vector<std::u16string>{u"A.txt", u"b.txt", u"c"}));
    EXPECT_TRUE(findFiles(win(work / "missing")).empty()) << "worked example: a missing folder";
}

TEST_F(FileManager, DeleteFolderRemovesTheTreeButNotWhatLinksPointTo) {
    writeText(work / "tree" / "a.txt", "a");
    writeText(work / "tree" / "sub" / "b.txt", "b");
    writeText(work / "outside" / "keep.txt", "keep");
    // The link leads from inside the tree to a folder beside it; a recursive delete that followed
    // it would take keep.txt along.
    fs::create_directory_symlink(work / "outside", work / "tree" / "sub" / "link");
    EXPECT_EQ(deleteFolder(win(work / "tree")), TRUE);
    EXPECT_FALSE(fs::exists(work / "tree"));
    EXPECT_EQ(kbxfiletest::readText(work / "outside" / "keep.txt"), "keep")
        << "a link is removed, not followed";

    fs::create_directory_symlink(work / "outside", work / "toplink");
    EXPECT_EQ(deleteFolder(win(work / "toplink")), TRUE);
    // symlink_status looks at the link itself, whereas a plain exists would follow it and report
    // on the folder it points to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "toplink")));
    EXPECT_TRUE(fs::exists(work / "outside" / "keep.txt"));

    EXPECT_EQ(deleteFolder(win(work / "missing")), FALSE) << "nothing can be listed";
}

TEST_F(FileManager, CopyFolderMergesAndKeepsTimes) {
    writeText(work / "src" / "a.txt", "new a");
    writeText(work / "src" / "sub" / "b.txt", "b");
    fs::create_directories(work / "src" / "empty");
    // A fixed time in the past tells a kept time from the time of copying.
    setTime(work / "src" / "a.txt", 1500000000);
    // The destination has an older a.txt, which must be overwritten, and a file that the source
    // lacks, which must stay. This is a merge, in contrast to copyIfNewer, which replaces a folder
    // as a whole.
    writeText(work / "dst" / "a.txt", "old a");
    writeText(work / "dst" / "extra.txt", "extra");

    ASSERT_TRUE(copyFolder(win(work / "src"), win(work / "dst")));
    EXPECT_EQ(treeFiles(work / "dst"), (std::map<std::string, std::string>{
                                           {"a.txt", "new a"}, {"extra.txt", "extra"}, {"sub/b.txt", "b"}}));
    // treeFiles reports files alone, so the empty folder needs a check of its own.
    EXPECT_TRUE(fs::is_directory(work / "dst" / "empty"));
    EXPECT_EQ(timeOf(work / "dst" / "a.txt"), 1500000000) << "a copy keeps the modification time";
    EXPECT_EQ(treeEntries(work / "dst"),
              (std::vector<std::string>{"a.txt", "empty", "extra.txt", "sub", "sub/b.txt"}))
        << "no temporary files stay behind";

    // The folder "no" does not exist, so the parent of the destination is missing; a caller has to
    // create the parents first.
    EXPECT_FALSE(copyFolder(win(work / "src"), win(work / "no" / "parent")))
        << "only the destination itself is created";
    EXPECT_FALSE(copyFolder(win(work / "missing"), win(work / "dst2")));
}

TEST_F(FileManager, CopyIfNewer) {
    struct Row {
        bool sourceIsFolder;
        int destination; // 0 missing, 1 file, 2 folder
        time_t sourceTime, destinationTime;
        bool copied;
        const char* source;
    };
    // A copy is made if the destination is missing or if the source time is strictly greater;
    // equal times copy nothing. The kinds may differ, a file may take the place of a folder and
    // the other way round.
    const Row rows[] = {
        {false, 1, 1600000000, 1600000000, false, "worked example: the same time copies nothing"},
        {false, 0, 1600000000, 0, true, "worked example: a missing destination is copied"},
        {false, 1, 1600000100, 1600000000, true, "a newer file replaces the file"},
        {false, 1, 1600000000, 1600000100, false, "an older source copies nothing"},
        {true, 2, 1600000100, 1600000000, true, "a newer folder replaces the whole folder"},
        {true, 0, 1600000000, 0, true, "a folder to a missing destination"},
        {false, 2, 1600000100, 1600000000, true, "a newer file replaces a folder"},
        {true, 1, 1600000100, 1600000000, true, "a newer folder replaces a file"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const fs::path base = work / ("row" + std::to_string(i));
        const fs::path from = base / "from", to = base / "to";
        if (row.sourceIsFolder) {
            writeText(from / "new.txt", "new");
        } else {
            writeText(from, "new");
        }
        // The time is set last, because creating new.txt inside a folder changes the folder's own
        // modification time.
        setTime(from, row.sourceTime);
        if (row.destination == 1)
            writeText(to, "old");
        if (row.destination == 2)
            writeText(to / "stale.txt", "old");
        if (row.destination != 0)
            setTime(to, row.destinationTime);

        // True is expected for the rows that copy nothing too: it means that nothing failed, not
        // that a copy was made.
        EXPECT_TRUE(copyIfNewer(win(from), win(to))) << "row " << i << " (" << row.source << ")";
        std::map<std::string, std::string> expected;
        // For a folder that was replaced the map holds new.txt and no stale.txt, so a merge of the
        // two would fail here.
        if (row.copied)
            expected = row.sourceIsFolder ? std::map<std::string, std::string>{{"to/new.txt", "new"}}
                                          : std::map<std::string, std::string>{{"to", "new"}};
        else
            expected = row.destination == 2 ? std::map<std::string, std::string>{{"to/stale.txt", "old"}}
                                            : std::map<std::string, std::string>{{"to", "old"}};
        auto files = treeFiles(base);
        // The source is still there after a copy, so its files are taken out before the
        // comparison. erase returns the next iterator, which is why the loop header does not
        // advance.
        for (auto it = files.begin(); it != files.end();)
            it = it->first.rfind("from", 0) == 0 ? files.erase(it) : std::next(it);
        EXPECT_EQ(files, expected) << "row " << i << " (" << row.source << ")";
        // An entry with "kbx" in its name counts as a temporary that the copy failed to remove.
        for (const std::string& entry : treeEntries(base))
            EXPECT_EQ(entry.find("kbx"), std::string::npos) << "row " << i << ": left behind " << entry;
    }
}

TEST_F(FileManager, CopyIfNewerRefusesItselfAndNothing) {
    writeText(work / "f.txt", "f");
    // The path names an existing file, so in each call the other argument, or the fact that both
    // are the same, is what causes the refusal.
    const std::u16string path = win(work / "f.txt");
    EXPECT_FALSE(copyIfNewer(path, path)) << "the very same text";
    EXPECT_FALSE(copyIfNewer(u"", path)) << "no source";
    EXPECT_FALSE(copyIfNewer(path, u"")) << "no destination";
}

TEST_F(FileManager, FailedCopyKeepsTheOldDestination) {
    writeText(work / "from" / "good.txt", "new");
    // The target of the link does not exist, so this entry cannot be copied while good.txt can:
    // the copy fails partway, not at its start.
    fs::create_symlink(work / "nowhere", work / "from" / "unreadable");
    // The source must be newer, here by 100 seconds. With equal times copyIfNewer would return
    // true without trying to copy, and the failure would never be reached.
    setTime(work / "from", 1600000100);
    writeText(work / "to" / "old.txt", "old");
    setTime(work / "to", 1600000000);

    EXPECT_FALSE(copyIfNewer(win(work / "from"), win(work / "to")));
    // The map must hold old.txt alone; a good.txt beside it would mean that a half-finished copy
    // had reached the destination.
    EXPECT_EQ(treeFiles(work / "to"), (std::map<std::string, std::string>{{"old.txt", "old"}}))
        << "the old destination is deleted only after the new copy is complete";
    for (const std::string& entry : treeEntries(work))
        EXPECT_EQ(entry.find("kbx"), std::string::npos) << "left behind " << entry;
}

} // namespace
