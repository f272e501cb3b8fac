// Backup files (.kxbk): what each part puts under Contents and the comment, read by Python's zipfile as a
// second reader; restores with their limits and stops; damaged and hostile backups.

#include "Models/Common/win/ZipWriter.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxBackupRestore.h"
#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>
#include <sys/resource.h>

using namespace settingstest;

namespace {

// Each test gets a fresh root, since gtest builds a new fixture per test. The usual path is to
// write files with put, pack them into out with backup, change or delete them, call restore and
// compare the settings folder.
struct BackupFixture : ::testing::Test {
    SettingsRoot root;
    // f and out are initialised from root, and members are initialised in the order of
    // declaration, so root has to stay first.
    Folders f = root.folders();
    fs::path out = root.path() / "C" / "Backups";

    // The manager is a singleton that writes its state when it is destroyed. gtest calls TearDown
    // before it destroys the fixture's members, so that write happens while root still exists, and
    // the next test starts without an instance bound to this root.
    void TearDown() override { AppSettingManager::DestroyInstance(); }

    fs::path settings(const std::string& relative) const { return f.settings() / relative; }
    void put(const std::string& relative, const std::string& content) const {
        kbxfiletest::writeText(settings(relative), content);
    }
    // What the user keeps: selected and unselected names of every part.
    void fillSettings() const {
        put("Template/a.kx", "template a");
        put("Template/b.kx", "template b");
        // Decoys such as this one sit beside the real files. A selection that looked for ".kx"
        // anywhere in the name, and not at its end, would take it.
        put("Template/b.kx.bak", "not a template");
        put("Database/x.kxdb", "database x");
        put("Database/x.kxdb.old", "not a database");
        // Shares the Database folder with the databases but belongs to another part: bit 0x04
        // takes it, bit 0x02 does not.
        put("Database/KXCReturnAddress.kxra", "return address");
        put("Default/KXCApplPref.kxdf", "application preferences");
        put("Default/KXCObjectPref.kxdf", "object preferences");
        // Has the extension of the two preference files, so it shows that they are picked by their
        // full names and not by extension.
        put("Default/other.kxdf", "not a preference file");
        put("PaperType/12345.kxd", "label type");
        put("PaperType/notes.txt", "not a label type");
    }

    std::u16string backupPath(const std::string& name) const {
        // Made on each call, also when a test asks for a backup that does not exist. A failure
        // then comes from the missing file and not from a missing folder.
        fs::create_directories(out);
        return kbxfiletest::win(out / name);
    }
    // Overwriting is off by default here but on in restore below. A second backup under the same
    // name therefore needs an explicit 1, while a plain restore may replace what is in the
    // settings folder.
    std::uint32_t backup(const std::string& name, std::uint32_t parts, std::uint8_t overwrite = 0) const {
        return createBackupFile(backupPath(name).c_str(), parts, overwrite);
    }
    std::uint32_t restore(const std::string& name, std::uint32_t parts, std::uint8_t overwrite = 1) const {
        return readRestoreFile(backupPath(name).c_str(), parts, overwrite);
    }

    // An archive with the given entries (name -> content), as another packer could make it.
    void rawBackup(const std::string& name,
                   const std::vector<std::pair<std::u16string, std::string>>& entries,
                   const std::string& comment) const {
        // The contents go through files because addFile takes a source path. They stay out of the
        // Backups folder, whose exact listing one test compares.
        const fs::path scratch = root.path() / "scratch";
        fs::create_directories(out);
        ZipWriter writer;
        ASSERT_TRUE(writer.create(out / name));
        int i = 0;
        for (const auto& [entry, content] : entries) {
            // The sources are numbered, not named after their entries: entry names hold
            // backslashes and "..", which would not do as file names here.
            const fs::path source = scratch / std::to_string(i++);
            kbxfiletest::writeText(source, content);
            ASSERT_TRUE(writer.addFile(entry, source));
        }
        ASSERT_TRUE(writer.commit(comment));
    }

    // No staging or unpack folder (they hold Contents) is left in the work folder; the manager's label types
    // keep folders of their own there while it lives.
    bool workFolderEmpty() const {
        // Compares the last path component alone, so a Contents folder is found whatever the
        // random or numbered folder above it is called.
        for (const std::string& entry : kbxfiletest::treeEntries(f.work()))
            if (fs::path(entry).filename() == "Contents")
                return false;
        return true;
    }
};

// Python's zipfile (started once: it is slow to start) checks every entry's data and CRC and gives, per
// archive, the entry names sorted, one a line, then the comment in hex.
std::vector<std::string> pythonListings(const std::vector<fs::path>& archives) {
    // The script stands in single quotes for the shell and so uses double quotes alone. A failed
    // assert makes Python exit with a code other than 0, which the check after the run reports.
    std::string command = "python3 -c 'import sys, zipfile\n"
                          "for name in sys.argv[1:]:\n"
                          "    z = zipfile.ZipFile(name)\n"
                          "    assert z.testzip() is None\n"
                          "    print(\"\\n\".join(sorted(z.namelist())))\n"
                          "    print(z.comment.hex())\n"
                          "    print(\"--\")'";
    for (const fs::path& archive : archives)
        command += " '" + archive.string() + "'";
    std::string output;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(kbxfiletest::run(command, &output), 0) << output;
    std::vector<std::string> listings;
    // Cuts the output at each "--" line and steps over its 3 characters. "a\n4b\n--\nb\n4c\n--\n"
    // gives "a\n4b\n" and "b\n4c\n". Names here never end in "--", and the hex comment holds no
    // dashes.
    for (std::size_t at = 0, end; (end = output.find("--\n", at)) != std::string::npos; at = end + 3)
        listings.push_back(output.substr(at, end - at));
    return listings;
}

TEST_F(BackupFixture, EachPartUnderContentsAndTheCommentAsPythonReadsThem) {
    if (!kbxfiletest::haveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    fillSettings();
    // The parts are bits: 0x01 templates, 0x02 databases, 0x04 return address, 0x08 preferences,
    // 0x10 label types. The last byte of the comment repeats them, so 0x01 + 0x10 ends the listing
    // with 11. An archive without entries prints an empty first line, hence the leading newline of
    // the last row.
    static const struct {
        const char* source;
        std::uint32_t parts;
        const char* listing;
    } cases[] = {
        {"every part", 0x1F,
         "Contents\\Database\\KXCReturnAddress.kxra\nContents\\Database\\x.kxdb\n"
         "Contents\\Default\\KXCApplPref.kxdf\nContents\\Default\\KXCObjectPref.kxdf\n"
         "Contents\\PaperType\\12345.kxd\nContents\\Template\\a.kx\nContents\\Template\\b.kx\n"
         "4b58424b2e1f\n"},
        {"worked example: templates and label types, comment 4B 58 42 4B 2E 11", 0x11,
         "Contents\\PaperType\\12345.kxd\nContents\\Template\\a.kx\nContents\\Template\\b."
         "kx\n4b58424b2e11\n"},
        {"the return address alone shares the Database folder", 0x04,
         "Contents\\Database\\KXCReturnAddress.kxra\n4b58424b2e04\n"},
        {"the two preference files", 0x08,
         "Contents\\Default\\KXCApplPref.kxdf\nContents\\Default\\KXCObjectPref.kxdf\n4b58424b2e08\n"},
        {"databases selected, none there: no entries", 0x02, "\n4b58424b2e02\n"},
    };
    std::vector<fs::path> archives;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Has to wait for the last row, since the first one still expects x.kxdb in its archive.
        // The return address and the .old file stay in the folder and must not be taken for
        // databases.
        if (cases[i].parts == 0x02)
            fs::remove(settings("Database/x.kxdb"));
        std::string name = "b";
        name += std::to_string(i);
        name += ".kxbk";
        ASSERT_EQ(backup(name, cases[i].parts), 0u) << "row " << i;
        // The last row still answers 0x02 although its archive has no entries, so the parts come
        // from the comment and not from the entry names.
        EXPECT_EQ(getBackupParts(backupPath(name).c_str()), cases[i].parts) << "row " << i;
        archives.push_back(out / name);
    }
    EXPECT_TRUE(workFolderEmpty()) << "no staging folder left";
    // Rows and listings are matched by index, so the archives must be handed over in the order of
    // the rows, and the count is checked before indexing.
    const std::vector<std::string> listings = pythonListings(archives);
    ASSERT_EQ(listings.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(listings[i], cases[i].listing) << "row " << i << ": " << cases[i].source;

    // The backup without entries restores.
    EXPECT_EQ(restore("b4.kxbk", 0x02), 0u);
}

TEST_F(BackupFixture, RoundTripThroughTheSettingsManager) {
    fillSettings();
    // fillSettings wrote plain text under these names. They go before the first GetInstance, so
    // the manager starts without them.
    fs::remove(settings("Default/KXCApplPref.kxdf"));
    fs::remove(settings("Default/KXCObjectPref.kxdf"));
    fs::remove(settings("Database/KXCReturnAddress.kxra"));
    AppSettingManager* m = AppSettingManager::GetInstance();
    ASSERT_NE(m, nullptr);
    // These values exist in memory alone until the backup saves them. Finding them again after the
    // restore proves that the backup wrote the manager's state first.
    ReturnAddress home;
    home.name.assign(u"Home");
    m->returnAddresses = {home};
    m->userSettings.printMargin = 3;
    m->userSettings.zoomLevel = 150;
    m->userDefaults.label->orientation = 1102;
    // The manager's state is saved into the backup, not what its files held before.
    ASSERT_EQ(backup("all.kxbk", BackupParts::kAll), 0u);

    // b.kx.bak is not listed: it was never packed, so it does not come back once the folder is
    // deleted.
    const std::map<std::string, std::string> templates{{"a.kx", "template a"}, {"b.kx", "template b"}};
    fs::remove_all(f.settings() / "Template");
    fs::remove(settings("PaperType/12345.kxd"));
    // Changed rather than deleted, so the restore has to replace an existing file and not just add
    // a missing one.
    put("Database/x.kxdb", "changed since");
    // From here each value in memory differs from the backed up one. The checks below cannot pass
    // on leftovers.
    ReturnAddress other;
    other.name.assign(u"Other");
    m->returnAddresses = {other};
    m->userSettings.printMargin = 0;
    m->userSettings.zoomLevel = 120;
    m->userDefaults.label->orientation = 1101;

    ASSERT_EQ(restore("all.kxbk", BackupParts::kAll), 0u);
    EXPECT_EQ(kbxfiletest::treeFiles(f.settings() / "Template"), templates);
    EXPECT_EQ(text(settings("Database/x.kxdb")), "database x");
    EXPECT_EQ(text(settings("PaperType/12345.kxd")), "label type");
    // m is still the pointer from before the restore: the living instance takes up the restored
    // files, and callers need not fetch it again.
    ASSERT_EQ(m->returnAddresses.size(), 1u);
    EXPECT_EQ(m->returnAddresses[0], home);
    EXPECT_EQ(m->userSettings.printMargin, 3);
    EXPECT_EQ(m->userSettings.zoomLevel, 120) << "only the margin and the flags are taken over";
    EXPECT_EQ(m->userDefaults.label->orientation, 1102);
    EXPECT_TRUE(workFolderEmpty()) << "no unpacked folder left";

    // Destroying the instance writes its state to the files, and the new one reads them. m has to
    // be fetched again, as the old pointer is no longer valid.
    AppSettingManager::DestroyInstance();
    m = AppSettingManager::GetInstance();
    ASSERT_EQ(m->returnAddresses.size(), 1u);
    EXPECT_EQ(m->returnAddresses[0], home) << "the restored state survives the exit";
}

TEST_F(BackupFixture, BackupFilesThatCannotBeRestored) {
    fillSettings();
    ASSERT_EQ(backup("good.kxbk", 0x1F), 0u);
    // Byte for byte the good archive, so the refusals of these two copies can come from the name
    // alone.
    fs::copy_file(out / "good.kxbk", out / "CAPS.KXBK");
    fs::copy_file(out / "good.kxbk", out / "good.kxbk.zip");
    fs::create_directories(out / "folder.kxbk");
    kbxfiletest::writeText(out / "junk.kxbk", "not a zip archive");
    // The central directory claims 3 GB for the one entry: refused before anything is unpacked.
    rawBackup("large.kxbk", {{u"Contents\\Template\\big.kx", "small"}}, "KXBK.\x01");
    std::string bytes = kbxfiletest::readText(out / "large.kxbk");
    // The signature of a ZIP central directory header. The uncompressed size lies 24 bytes into
    // it, in little-endian order: 00 00 00 C0 is 0xC0000000, or 3 x 2^30 bytes. The length 4 must
    // be given, because the literal starts with zero bytes and would otherwise count as empty.
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bytes.replace(central + 24, 4, "\x00\x00\x00\xC0", 4);
    kbxfiletest::writeText(out / "large.kxbk", bytes);
    // The first two ".." take back Template and Contents, and the third one climbs out of the
    // unpack folder.
    rawBackup("escape.kxbk", {{u"Contents\\Template\\..\\..\\..\\evil.kx", "evil"}}, "KXBK.\x01");

    static const struct {
        const char* source;
        const char* name; // nullptr: no path
        // Three groups: 0x1100 when the path itself is refused, 0x1006 when it names no regular
        // file, 0x1002 when the file is there but its content is refused.
        std::uint32_t expected;
    } cases[] = {
        {"no path", nullptr, 0x1100},
        {"extension in capitals", "CAPS.KXBK", 0x1100},
        {"first .kxbk not at the end", "good.kxbk.zip", 0x1100},
        {"no such file", "missing.kxbk", 0x1006},
        {"a folder", "folder.kxbk", 0x1006},
        {"not a zip archive", "junk.kxbk", 0x1002},
        {"an entry announcing 3 GB", "large.kxbk", 0x1002},
        {"an entry leaving the unpack folder", "escape.kxbk", 0x1002},
    };
    // With the folder gone, its mere existence after a row would show that something had been
    // restored.
    fs::remove_all(f.settings() / "Template");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Kept in a variable so that the characters behind c_str() outlive the call. The row
        // without a name passes a real null pointer, not an empty path.
        const std::u16string path = cases[i].name ? backupPath(cases[i].name) : u"";
        EXPECT_EQ(readRestoreFile(cases[i].name ? path.c_str() : nullptr, 0x1F, 1), cases[i].expected)
            << "row " << i << ": " << cases[i].source;
        EXPECT_FALSE(fs::exists(f.settings() / "Template")) << "row " << i << ": nothing restored";
        EXPECT_TRUE(workFolderEmpty()) << "row " << i;
    }
    EXPECT_FALSE(fs::exists(f.work().parent_path() / "evil.kx"));
    EXPECT_FALSE(fs::exists(f.settings() / "evil.kx"));
}

TEST_F(BackupFixture, OnlyRegularFilesOfTheirPartAreRestored) {
    // Unpacking the second entry makes a folder called dir.kx, which matches a template by name
    // but is no file. The odd entries are passed over, and the restore still returns 0.
    rawBackup("odd.kxbk",
              {{u"Contents\\Template\\t.kx", "template"},
               {u"Contents\\Template\\dir.kx\\inner", "a folder named like a template"},
               {u"Contents\\Template\\t.kxdb", "not a template"},
               {u"Contents\\Elsewhere\\x.kx", "not a part folder"}},
              "KXBK.\x01");
    EXPECT_EQ(getBackupParts(backupPath("odd.kxbk").c_str()), 0x01);
    ASSERT_EQ(restore("odd.kxbk", 0x01), 0u);
    EXPECT_EQ(kbxfiletest::treeEntries(f.settings() / "Template"), (std::vector<std::string>{"t.kx"}));
}

TEST_F(BackupFixture, CommentsOfOtherArchivesGiveNoParts) {
    // Three near misses of "KXBK." plus a parts byte: a shorter prefix, wrong first letters, and
    // the right letters with nothing after them.
    rawBackup("label.kx", {{u"Contents\\Label.bin", "label"}}, "KX.\x01");
    rawBackup("other.kxbk", {{u"Contents\\a", "a"}}, "XXBK.\x1F");
    rawBackup("short.kxbk", {{u"Contents\\a", "a"}}, "KXBK");
    kbxfiletest::writeText(out / "junk.kxbk", "not a zip archive");
    // Unreadable and missing files give 0 too. The return value carries parts and no error code,
    // so a caller cannot tell these cases from a foreign archive.
    for (const char* name : {"label.kx", "other.kxbk", "short.kxbk", "junk.kxbk", "missing.kxbk"})
        EXPECT_EQ(getBackupParts(backupPath(name).c_str()), 0) << name;
    EXPECT_EQ(getBackupParts(nullptr), 0);
}

TEST_F(BackupFixture, RestoreLimits) {
    // 99 entries in the user's Template folder: the first template stops the restore.
    put("Template/new.kx", "new");
    ASSERT_EQ(backup("templates.kxbk", 0x01), 0u);
    // Must go before the folder is filled, or new.kx would count as an entry and already exist.
    fs::remove(settings("Template/new.kx"));
    for (int i = 0; i < 99; ++i)
        put("Template/t" + std::to_string(i) + ".kx", "old");
    EXPECT_EQ(restore("templates.kxbk", 0x01), 0x1302u);
    EXPECT_FALSE(fs::exists(settings("Template/new.kx")));
    // At 98 the one new template still fits.
    fs::remove(settings("Template/t0.kx"));
    // 98 entries plus the new one make 99. A template is thus added while fewer than 99 entries
    // are there.
    EXPECT_EQ(restore("templates.kxbk", 0x01), 0u);
    EXPECT_TRUE(fs::exists(settings("Template/new.kx")));

    // A backup whose Database folder holds 99 entries restores no database.
    for (int i = 0; i < 99; ++i)
        put("Database/d" + std::to_string(i) + ".kxdb", "db");
    ASSERT_EQ(backup("databases.kxbk", 0x02), 0u);
    // The target folder is now empty, so the refusal comes from the count in the backup. For
    // templates it was the user's own folder that counted.
    fs::remove_all(f.settings() / "Database");
    EXPECT_EQ(restore("databases.kxbk", 0x02), 0x1302u);
    EXPECT_TRUE(kbxfiletest::treeEntries(f.settings() / "Database").empty());
}

TEST_F(BackupFixture, OverwriteOffStopsAtTheFirstExistingTemplate) {
    put("Template/a.kx", "a from backup");
    put("Template/b.kx", "b from backup");
    put("Template/c.kx", "c from backup");
    ASSERT_EQ(backup("t.kxbk", 0x01), 0u);
    fs::remove_all(f.settings() / "Template");
    // b.kx lies between the other two by name. That a.kx comes back and c.kx does not shows that
    // templates are handled in name order and that a stop undoes nothing.
    put("Template/b.kx", "b kept");
    EXPECT_EQ(restore("t.kxbk", 0x01, 0), 0x1300u);
    EXPECT_EQ(text(settings("Template/a.kx")), "a from backup") << "restored before the stop";
    EXPECT_EQ(text(settings("Template/b.kx")), "b kept");
    EXPECT_FALSE(fs::exists(settings("Template/c.kx")));
    EXPECT_TRUE(workFolderEmpty());
}

// A restore that stops after the return address reached the settings folder: the manager takes it up, so
// that its exit does not write the older addresses over it.
TEST_F(BackupFixture, StopHalfWayLeavesTheManagerWithWhatWasRestored) {
    AppSettingManager* m = AppSettingManager::GetInstance();
    ASSERT_NE(m, nullptr);
    ReturnAddress backedUp, current;
    backedUp.name.assign(u"Backed up");
    current.name.assign(u"Current");
    m->returnAddresses = {backedUp};
    put("PaperType/12345.kxd", "label type");
    ASSERT_EQ(backup("half.kxbk", BackupParts::kReturnAddress | BackupParts::kLabelTypes), 0u);
    m->returnAddresses = {current};
    // Now both the memory and the file hold Current. The restore below replaces that file although
    // overwriting is off: the flag stops at the label type, not at the return address.
    ASSERT_EQ(m->saveReturnAddress(), 0u);

    // The label type exists and overwriting is off: the restore stops after the return address.
    EXPECT_EQ(restore("half.kxbk", BackupParts::kReturnAddress | BackupParts::kLabelTypes, 0), 0x1300u);
    // The restore returned an error, yet the manager already holds the restored address.
    ASSERT_EQ(m->returnAddresses.size(), 1u);
    EXPECT_EQ(m->returnAddresses[0], backedUp);
    AppSettingManager::DestroyInstance();
    m = AppSettingManager::GetInstance();
    ASSERT_EQ(m->returnAddresses.size(), 1u);
    EXPECT_EQ(m->returnAddresses[0], backedUp) << "the exit kept the restored file";
}

// A work folder that cannot be made is reported (0x1000), and the backup is still made.
TEST_F(BackupFixture, WithoutAWorkFolderTheBackupIsStillMade) {
    put("Template/a.kx", "a");
    const fs::path work = f.work();
    std::error_code ignored;
    fs::remove_all(work, ignored);
    // A regular file under that name keeps the folder from being created.
    kbxfiletest::writeText(work, "a file where the work folder belongs");
    EXPECT_EQ(backup("w.kxbk", BackupParts::kTemplates), 0x1000u);
    // The restore unpacks in the work folder, so the obstacle has to be cleared first.
    fs::remove(work, ignored);
    fs::create_directories(work, ignored);
    ASSERT_TRUE(fs::is_regular_file(out / "w.kxbk"));
    ASSERT_EQ(restore("w.kxbk", BackupParts::kTemplates), 0u) << "the archive is whole";
}

TEST_F(BackupFixture, ABackupReplacesAnOldOneOnlyWhenComplete) {
    put("Template/a.kx", "a");
    ASSERT_EQ(backup("b.kxbk", 0x01), 0u);
    const std::string old = kbxfiletest::readText(out / "b.kxbk");
    // Makes a new archive differ from the old one, so equal bytes below mean that the file was not
    // replaced.
    put("Template/b.kx", "b");
    EXPECT_EQ(backup("b.kxbk", 0x01, 0), 0x1007u) << "overwrite off";
    EXPECT_EQ(kbxfiletest::readText(out / "b.kxbk"), old);

    // Four incompressible templates, each small enough to be staged, too large together for the archive.
    std::mt19937 random(7);
    for (int i = 0; i < 4; ++i) {
        // 20000 bytes stay under the limit of 30000 set below, so each template can be copied.
        // Four of them make 80000, and noise hardly shrinks, so writing the archive hits the
        // limit.
        std::string noise(20000, '\0');
        for (char& c : noise)
            c = char(random());
        put("Template/n" + std::to_string(i) + ".kx", noise);
    }
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Once
    // ignored, the write fails with an error that the backup can report. This has to come before
    // the limit is lowered.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Lowers the soft limit alone. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 30000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept for later: the limit holds for the whole process, so it is lifted before any check that
    // might print.
    const std::uint32_t result = backup("b.kxbk", 0x01, 1);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(result, 0x1002u);
    EXPECT_EQ(kbxfiletest::readText(out / "b.kxbk"), old) << "the old backup is whole";
    EXPECT_EQ(kbxfiletest::treeEntries(out), (std::vector<std::string>{"b.kxbk"}))
        << "nothing left beside it";

    // A folder in the way is not removed.
    put("Template/n0.kx", "small");
    // The folder is not empty, and the file size limit is back to normal, so the error comes from
    // the folder in the way, even with overwriting on.
    fs::create_directories(out / "dir.kxbk" / "keep");
    EXPECT_EQ(backup("dir.kxbk", 0x01, 1), 0x1002u);
    EXPECT_TRUE(fs::is_directory(out / "dir.kxbk" / "keep"));
    EXPECT_TRUE(workFolderEmpty());
}

} // namespace
