#include "FileModes.h"
#include "TempRoot.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

std::u16string user() {
    const char* u = std::getenv("USER");
    return utf8ToUtf16(u && *u ? u : "root");
}

TEST(KnownFolders, WindowsTextMapsUnderTheRoot) {
    kbxtest::TempRoot root;
    setenv("USER", "ana", 1);
    const fs::path r = root.path();
    struct Row {
        std::u16string windows;
        fs::path expected; // relative to the root; empty: not mappable
    };
    const Row rows[] = {
        {u"C:\\A\\B", "C/A/B"},
        {u"c:/a\\b\\", "C/a/b"},
        {u"D:\\x.kx", "D/x.kx"},
        {u"C:\\", "C"},
        {u"C:\\DNL\\.\\Logs", "C/DNL/Logs"},
        {u"C:\\Users\\ana\\AppData\\Local\\Temp\\w", "Temp/w"},
        {u"c:\\users\\ANA\\appdata\\roaming\\K", "AppData/Roaming/K"},
        {u"C:\\Users\\ana\\AppData\\Local\\K", "AppData/Local/K"},
        {u"C:\\Users\\ana\\Documents\\l.kx", "Documents/l.kx"},
        {u"C:\\Users\\ana\\Pictures\\p.png", "Pictures/p.png"},
        {u"C:\\Users\\ana\\Desktop\\l.kx", "Desktop/l.kx"},
        {u"C:\\Windows\\System32\\spool\\drivers\\x64\\d.so", "C/Windows/System32/spool/drivers/x64/d.so"},
        {u"C:\\ProgramData\\DNL", "ProgramData/DNL"},
        {u"C:\\ProgramDataX", "C/ProgramDataX"},
        {u"\\\\server\\share\\x", ""},
        {u"1:\\x", ""},
        {u"", ""},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const fs::path got = toNativePath(rows[i].windows);
        if (rows[i].expected.empty())
            EXPECT_TRUE(got.empty()) << "row " << i << ": " << got;
        else
            EXPECT_EQ(got, r / rows[i].expected) << "row " << i;
    }
    EXPECT_EQ(toNativePath(u"a\\b.txt"), fs::path("a/b.txt"));
    unsetenv("USER");
}

TEST(KnownFolders, NativePathsConvertBackToWindowsText) {
    kbxtest::TempRoot root;
    for (auto k : {KnownFolder::Temp, KnownFolder::RoamingAppData, KnownFolder::LocalAppData,
                   KnownFolder::Documents, KnownFolder::Pictures, KnownFolder::Desktop,
                   KnownFolder::ProgramData, KnownFolder::ProgramFiles, KnownFolder::PrinterDrivers}) {
        const std::u16string w = knownFolderWindowsPath(k) + u"\\sub\\file.bin";
        EXPECT_EQ(toWindowsPath(toNativePath(w)), w) << utf16ToUtf8(w);
    }
    EXPECT_EQ(toWindowsPath(root.path() / "E" / "x"), u"E:\\x");
    EXPECT_EQ(toWindowsPath(root.path() / "C"), u"C:\\");
    EXPECT_EQ(toWindowsPath("/elsewhere/x"), u"Z:\\elsewhere\\x");
    EXPECT_EQ(knownFolderWindowsPath(KnownFolder::RoamingAppData),
              u"C:\\Users\\" + user() + u"\\AppData\\Roaming");
}

// Every absolute Linux path has a Windows text: the mapped folders keep theirs, drive folders under the root
// theirs, and anything else lies on Z:, the file system's root, the same on every run. Both ways and back.
TEST(KnownFolders, EveryAbsolutePathHasAWindowsTextOnTheRootDrive) {
    kbxtest::TempRoot root;
    setenv("USER", "ana", 1);
    const fs::path r = root.path();
    const std::u16string rootText = toWindowsPath(r); // the test root itself lies outside the mapped folders
    ASSERT_EQ(rootText.substr(0, 3), u"Z:\\");
    struct Row {
        fs::path native;
        std::u16string windows;   // what the native path stores as
        std::u16string otherForm; // another spelling of the same file ("" none)
    } const rows[] = {
        // Mapped folders first, even though they lie below the root drive's folders.
        {r / "Documents" / "l.kx", u"C:\\Users\\ana\\Documents\\l.kx", u"c:\\USERS\\Ana\\documents\\l.kx"},
        {r / "Desktop" / "a b" / "data.csv", u"C:\\Users\\ana\\Desktop\\a b\\data.csv", u""},
        {r / "Temp", u"C:\\Users\\ana\\AppData\\Local\\Temp", u""},
        {r / "C" / "DNL" / "x.kx", u"C:\\DNL\\x.kx", u"c:/DNL/x.kx"},
        {r / "D", u"D:\\", u"d:"},
        // The rest of the file system on Z:; Linux names keep their case, the drive letter does not matter.
        {"/", u"Z:\\", u"z:"},
        {"/srv/project/Labels.csv", u"Z:\\srv\\project\\Labels.csv", u"z:/srv/project/Labels.csv"},
        {"/home/ana/Downloads/My Data 2.csv", u"Z:\\home\\ana\\Downloads\\My Data 2.csv", u""},
        {"/home/ana/Téléchargements/Größe_日本.csv", u"Z:\\home\\ana\\Téléchargements\\Größe_日本.csv", u""},
        {"/srv/a/../b/./c.png", u"Z:\\srv\\b\\c.png", u"Z:\\srv\\b\\.\\c.png"},
        // A folder of the root named like the root drive is no drive of the test root.
        {r / "Z" / "x.kx", rootText + u"\\Z\\x.kx", u""},
        {r / "home" / "u" / "jobs", rootText + u"\\home\\u\\jobs", u""},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const std::u16string windows = toWindowsPath(row.native);
        EXPECT_EQ(windows, row.windows) << "row " << i;
        EXPECT_EQ(toNativePath(windows), row.native.lexically_normal()) << "row " << i << ": and back";
        if (!row.otherForm.empty()) {
            EXPECT_EQ(toNativePath(row.otherForm), toNativePath(row.windows)) << "row " << i;
        }
    }
    EXPECT_EQ(toWindowsPath("relative/x"), u"") << "only absolute paths have a Windows text";
    // Windows text on Z: names the same file whatever the root.
    const fs::path fixed = toNativePath(u"Z:\\srv\\project\\Labels.csv");
    unsetenv("KBX_ROOT");
    EXPECT_EQ(toNativePath(u"Z:\\srv\\project\\Labels.csv"), fixed);
    EXPECT_EQ(fixed, fs::path("/srv/project/Labels.csv"));
    unsetenv("USER");
}

TEST(KnownFolders, PathTextNamesAnyFolderOfTheMachine) {
    kbxtest::TempRoot root;
    const fs::path documents = knownFolderPath(KnownFolder::Documents) / "a.txt";
    struct Row {
        std::u16string text;
        fs::path native;
    } const rows[] = {
        {u"/elsewhere/jobs/", "/elsewhere/jobs/"},
        {u"/elsewhere/./jobs/../logs", "/elsewhere/logs"},
        {u"E:\\x", root.path() / "E" / "x"},
        {knownFolderWindowsPath(KnownFolder::Documents) + u"\\a.txt", documents},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(nativePathOfText(rows[i].text), rows[i].native) << "row " << i;
    EXPECT_EQ(pathTextOf("/elsewhere/x"), u"/elsewhere/x") << "no Windows text: the Linux path";
    EXPECT_EQ(pathTextOf(documents), knownFolderWindowsPath(KnownFolder::Documents) + u"\\a.txt")
        << "a mapped folder keeps its Windows text";
    EXPECT_EQ(pathTextOf("relative/x"), u"");
    EXPECT_EQ(nativePathOfText(pathTextOf("/elsewhere/x")), fs::path("/elsewhere/x"));
}

TEST(KnownFolders, WithoutRootTheUsersFoldersAreUsed) {
    const char* saved = std::getenv("KBX_ROOT");
    std::string keep = saved ? saved : "";
    unsetenv("KBX_ROOT");
    setenv("XDG_CONFIG_HOME", "/home/u/.config", 1);
    setenv("XDG_DATA_HOME", "/home/u/.local/share", 1);
    EXPECT_EQ(knownFolderPath(KnownFolder::RoamingAppData), fs::path("/home/u/.config"));
    EXPECT_EQ(knownFolderPath(KnownFolder::Registry), fs::path("/home/u/.config/kabrix/Registry"));
    EXPECT_EQ(toNativePath(u"C:\\DNL"), fs::path("/home/u/.local/share/kabrix/C/DNL"));
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    if (saved)
        setenv("KBX_ROOT", keep.c_str(), 1);
}

// Without a root the temp folder has a predictable name in the shared temp folder: it is used only as the
// user's private folder, and another user's entry at that name sends the user to a folder of its own.
TEST(KnownFolders, WithoutRootTheTempFolderIsTheUsersPrivateFolder) {
    const char* saved = std::getenv("KBX_ROOT");
    const std::string keep = saved ? saved : "";
    unsetenv("KBX_ROOT");
    const bool root = ::geteuid() == 0;
    std::string shared = (fs::temp_directory_path() / "kbxtmp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(shared.data()), nullptr);
    ::chmod(shared.c_str(), 01777);
    const fs::path name = fs::path(shared) / ("kabrix-" + std::to_string(::geteuid()));
    const fs::path cache = fs::path(shared) / "cache";
    setenv("TMPDIR", shared.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    struct Row {
        const char* what;
        std::function<void()> plant;
        bool needsRoot;
        fs::path expected;
    };
    const Row rows[] = {
        {"nothing there: made", [] {}, false, name},
        {"the user's own folder, open to others: narrowed",
         [&] {
             fs::create_directory(name);
             ::chmod(name.c_str(), 0777);
         },
         false, name},
        {"a link to a folder of the user's", [&] { fs::create_directory_symlink(cache, name); }, false,
         cache / "kabrix/Temp"},
        {"a file", [&] { kbxtest::writeFileBytes(name, {'x'}); }, false, cache / "kabrix/Temp"},
        {"another user's folder",
         [&] {
             fs::create_directory(name);
             ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
         },
         true, cache / "kabrix/Temp"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].needsRoot && !root) {
            std::printf("row %zu skipped: giving a folder to another user needs root\n", i);
            continue;
        }
        rows[i].plant();
        const fs::path got = knownFolderPath(KnownFolder::Temp);
        EXPECT_EQ(got, rows[i].expected) << "row " << i << ": " << rows[i].what;
        struct stat st {};
        ASSERT_EQ(::lstat(got.c_str(), &st), 0) << "row " << i;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << "row " << i;
        EXPECT_EQ(st.st_uid, ::geteuid()) << "row " << i;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "row " << i;
        fs::remove_all(name);
        fs::remove_all(cache);
    }
    fs::remove_all(shared);
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
    if (saved)
        setenv("KBX_ROOT", keep.c_str(), 1);
}

// Another user took the temp folder's name and the user's cache folder cannot be made (the home folder is not
// writable): the temp folder is the one that could not be made, where writes fail, never the other user's.
TEST(KnownFolders, WithoutAFolderOfItsOwnTheTempFolderIsNotTheSharedOne) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const char* saved = std::getenv("KBX_ROOT");
    const std::string keep = saved ? saved : "";
    unsetenv("KBX_ROOT");
    std::string shared = (fs::temp_directory_path() / "kbxtmp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(shared.data()), nullptr);
    ::chmod(shared.c_str(), 01777);
    const fs::path name = fs::path(shared) / ("kabrix-" + std::to_string(::geteuid()));
    fs::create_directory(name);
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
    const fs::path notAFolder = fs::path(shared) / "home-file";
    kbxtest::writeFileBytes(notAFolder, {'x'});
    setenv("TMPDIR", shared.c_str(), 1);
    setenv("XDG_CACHE_HOME", (notAFolder / "cache").c_str(), 1);
    const fs::path got = knownFolderPath(KnownFolder::Temp);
    EXPECT_NE(got, name) << "the other user's folder";
    EXPECT_EQ(got, notAFolder / "cache" / "kabrix" / "Temp");
    EXPECT_FALSE(fs::exists(got));
    fs::remove_all(shared);
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
    if (saved)
        setenv("KBX_ROOT", keep.c_str(), 1);
}

// Without a root, what Windows keeps for the whole machine is shared by every user (a root service and a
// user's program meet there); what it keeps per user stays in the user's folders.
TEST(KnownFolders, WithoutRootMachineFoldersAreSharedAndUserFoldersStayPerUser) {
    const char* saved = std::getenv("KBX_ROOT");
    std::string keep = saved ? saved : "";
    unsetenv("KBX_ROOT");
    const char* savedHome = std::getenv("HOME");
    const std::string keepHome = savedHome ? savedHome : "";
    std::string home = (fs::temp_directory_path() / "kbxhome-XXXXXX").string();
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_PICTURES_DIR", "/home/u/Bilder", 1);
    unsetenv("XDG_DESKTOP_DIR");
    unsetenv("XDG_DOCUMENTS_DIR");
    const struct {
        KnownFolder folder;
        fs::path expected;
    } rows[] = {
        {KnownFolder::ProgramData, "/var/lib/kabrix/ProgramData"},
        {KnownFolder::MachineRegistry, "/var/lib/kabrix/Registry"},
        // Beside the suite's own libraries, so that a moved tree and the build tree find their modules.
        {KnownFolder::PrinterDrivers, suiteLibraryFolder() / "driver"},
        {KnownFolder::Registry, home + "/.config/kabrix/Registry"},
        {KnownFolder::Pictures, "/home/u/Bilder"},
        {KnownFolder::Desktop, home + "/Schreibtisch"}, // from user-dirs.dirs
        {KnownFolder::Documents, home + "/Documents"},  // the home folder itself there: not used
    };
    fs::create_directories(home + "/.config");
    kbxtest::writeFileBytes(home + "/.config/user-dirs.dirs", [] {
        const std::string t = "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                              "XDG_DOCUMENTS_DIR=\"$HOME/\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n";
        return std::vector<unsigned char>(t.begin(), t.end());
    }());
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(knownFolderPath(rows[i].folder), rows[i].expected) << "row " << i;
    EXPECT_EQ(toNativePath(u"C:\\ProgramData\\DNL"), fs::path("/var/lib/kabrix/ProgramData/DNL"));
    EXPECT_EQ(toWindowsPath(knownFolderPath(KnownFolder::PrinterDrivers) / "m.so"),
              u"C:\\Windows\\System32\\spool\\drivers\\x64\\m.so");
    fs::remove_all(home);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_PICTURES_DIR");
    if (savedHome)
        setenv("HOME", keepHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (saved)
        setenv("KBX_ROOT", keep.c_str(), 1);
}

TEST(KnownFolders, CreateFoldersMakesParentsAndFailsBelowAFile) {
    kbxtest::TempRoot root;
    EXPECT_TRUE(createFolders(root.path() / "a" / "b" / "c", 0700));
    EXPECT_TRUE(fs::is_directory(root.path() / "a" / "b" / "c"));
    kbxtest::writeFileBytes(root.path() / "f", {'x'});
    EXPECT_FALSE(createFolders(root.path() / "f" / "g"));
    EXPECT_FALSE(createFolders(""));
}

} // namespace

// cupsd runs its back-ends with umask 077: the machine's folders they make first must still be every user's
// to read, while a user's own folders keep what the user's umask gives.
TEST(KnownFolders, MachineFoldersHaveTheirModeWhateverTheUmask) {
    kbxtest::TempRoot root;
    const kbxtest::Umask narrow(077);
    struct Row {
        const char* folder; // under the root
        unsigned mode;      // asked
        unsigned expected;  // of the folder
        unsigned parent;    // of its parent (0: not checked)
    };
    const Row rows[] = {
        {"ProgramData/DNL/Logs", 0755, 0755, 0755},
        {"Registry", 0755, 0755, 0},
        {"Spooler", 0755, 0755, 0},
        {"C/Windows/System32/spool/drivers/x64/3", 0755, 0755, 0755},
        {"ProgramData/DNL/Private", 0700, 0700, 0755},
        {"Documents/Labels/Old", 0755, 0700, 0700}, // the user's: the umask holds
        {"AppData/Roaming/Kabrix", 0755, 0700, 0700},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const fs::path folder = root.path() / rows[i].folder;
        ASSERT_TRUE(createFolders(folder, rows[i].mode)) << "row " << i;
        EXPECT_EQ(kbxtest::modeOf(folder), rows[i].expected) << "row " << i << ": " << rows[i].folder;
        if (rows[i].parent != 0) {
            EXPECT_EQ(kbxtest::modeOf(folder.parent_path()), rows[i].parent) << "row " << i << ": parent";
        }
    }
}

// A state folder an earlier version made private is given back to every reader by the next writer that owns
// it; nothing is taken from a folder that grants more, and a user's folder is never changed.
TEST(KnownFolders, NarrowedMachineStateFoldersAreMendedByTheirOwner) {
    kbxtest::TempRoot root;
    struct Row {
        const char* folder;
        unsigned before;
        unsigned expected;
    };
    const Row rows[] = {
        {"Spooler", 0700, 0755},
        {"Registry", 0711, 0755},
        {"ProgramData/DNL/Logs", 0700, 0755},
        {"ProgramData/DNL/Logs/SDK", 01777, 01777},
        {"ProgramData/DNL/UserSettings", 01733, 01777},
        {"Documents/Mine", 0700, 0700},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const fs::path folder = root.path() / rows[i].folder;
        ASSERT_TRUE(createFolders(folder)) << "row " << i;
        ASSERT_EQ(::chmod(folder.c_str(), rows[i].before), 0);
    }
    // The levels above a folder are mended with it.
    ASSERT_EQ(::chmod((root.path() / "ProgramData/DNL").c_str(), 0700), 0);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const fs::path folder = root.path() / rows[i].folder;
        ASSERT_TRUE(createFolders(folder)) << "row " << i;
        EXPECT_EQ(kbxtest::modeOf(folder), rows[i].expected) << "row " << i << ": " << rows[i].folder;
    }
    EXPECT_EQ(kbxtest::modeOf(root.path() / "ProgramData/DNL"), 0755u);
}
