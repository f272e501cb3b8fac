#include "DeviceTestSupport.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/System/SysInfo.h"

#include "platform/codepage/CodePage.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

fs::path fixtureModule() {
    return kbxtest::builtBinFolder() / platform::moduleFileName("KbxTestDriverModule");
}

// The subfolder "3" of the driver folder under the current root.
fs::path driverSubfolder() {
    return platform::toNativePath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3");
}

// Installs the fixture as a sibling module of the driver.
void installDriverModule(const std::string& moduleName) {
    const fs::path folder = driverSubfolder();
    fs::create_directories(folder);
    fs::copy_file(fixtureModule(), folder / platform::moduleFileName(moduleName),
                  fs::copy_options::overwrite_existing);
}

// The built-in spooler, counting how often the driver folder is asked for.
class CountingSpooler : public platform::BuiltinSpooler {
public:
    explicit CountingSpooler(int* count) : count_(count) {}
    DWORD printerDriverDirectory(std::u16string& path) override {
        ++*count_;
        return BuiltinSpooler::printerDriverDirectory(path);
    }

private:
    int* count_;
};

class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~EnvVar() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(DriverModules, SiblingModuleIsLoadedFromSubfolderThreeAndBoundByOrdinal) {
    kbxtest::TempRoot root;
    int asked = 0;
    platform::setSpoolerBackend(std::make_unique<CountingSpooler>(&asked));
    ResetDriverFolderCache();
    installDriverModule("KbxVqUtlPrn");

    platform::Module m = LoadDriverModule(u"KbxVqUtlPrn.dll");
    ASSERT_TRUE(m.isLoaded());
    EXPECT_EQ(m.path(), driverSubfolder() / "libKbxVqUtlPrn.so");
    using Fn = int (*)(int);
    ASSERT_NE(m.function<Fn>(3u), nullptr);
    EXPECT_EQ(m.function<Fn>(3u)(4), 12);
    EXPECT_EQ(m.function<Fn>(2u), nullptr);

    EXPECT_FALSE(LoadDriverModule(u"KbxVqNoSuchModule.dll").isLoaded()) << "missing from both folders";
    EXPECT_EQ(asked, 1) << "the second call does not ask the spooler again";

    // The root's driver folder has no SDK library: the suite's own driver folder delivers it.
    const platform::Module sdk = LoadDriverModule(u"KbxVqSdk.dll");
    ASSERT_TRUE(sdk.isLoaded());
    EXPECT_EQ(sdk.path(), platform::suiteDriverFolder() / "3" / "libKbxVqSdk.so");

    SetLastError(0);
    EXPECT_FALSE(LoadDriverModule(u"..\\KbxVqUtlPrn.dll").isLoaded());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "a name with a path is refused";
    EXPECT_FALSE(LoadDriverModule(nullptr).isLoaded());

    platform::setSpoolerBackend(nullptr);
    ResetDriverFolderCache();
}

TEST(FileVersion, ReadFromTheModulesVersionSection) {
    kbxtest::TempRoot root;
    const std::u16string fixture = platform::utf8ToUtf16(fixtureModule().string());
    EXPECT_EQ(GetFileVersion(fixture.c_str()), 0x01020304u) << "version 1.2.3.4 gives 01 02 03 04";
    const std::u16string noVersion = platform::utf8ToUtf16(
        (kbxtest::builtBinFolder() / platform::moduleFileName("kbxplat_win32")).string());
    EXPECT_EQ(GetFileVersion(noVersion.c_str()), 0u);
    EXPECT_EQ(GetFileVersion(nullptr), 0u);

    // Damaged files: text, and the module cut short inside its section headers.
    const auto whole = kbxtest::readFileBytes(fixtureModule());
    ASSERT_GT(whole.size(), 200u);
    kbxtest::writeFileBytes(root.path() / "C" / "text.dll", {'h', 'e', 'l', 'l', 'o'});
    kbxtest::writeFileBytes(root.path() / "C" / "cut.dll",
                            std::vector<unsigned char>(whole.begin(), whole.end() - 100));
    EXPECT_EQ(GetFileVersion(u"C:\\text.dll"), 0u);
    EXPECT_EQ(GetFileVersion(u"C:\\cut.dll"), 0u);
}

// Only a folder the machine shares with every user, made by the call, is opened to all (its last level), the
// levels it made above it 0755 whatever the umask; a user's own folders (those the utility makes at its
// start: documents with the printer's folder below, pictures, local application data) keep the mode the umask
// gives, and no existing folder changes its mode.
TEST(Folders, CreateFolderPathOpensOnlyNewMachineWideFolders) {
    kbxtest::TempRoot root;
    const mode_t oldMask = ::umask(027);
    struct UmaskBack {
        mode_t m;
        ~UmaskBack() { ::umask(m); }
    } back{oldMask};
    const auto modeOf = [](const fs::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    fs::create_directories(root.path() / "ProgramData" / "Levels");
    ASSERT_TRUE(CreateFolderPath(u"C:\\ProgramData\\Levels\\Second\\Third"));
    const fs::path second = root.path() / "ProgramData" / "Levels" / "Second";
    const fs::path third = second / "Third";
    ASSERT_TRUE(fs::is_directory(third));
    EXPECT_EQ(modeOf(third), 01777u)
        << "every user may write in the last level, and delete or rename only their own files";
    EXPECT_EQ(modeOf(second), 0755u)
        << "the levels above are the machine's, every user's to pass whatever the umask (else the last "
           "level, open to all, could not be reached)";

    static const struct {
        platform::KnownFolder folder;
        const char16_t* below;
    } own[] = {
        {platform::KnownFolder::Documents, u""},
        {platform::KnownFolder::Documents, u"\\KBX576VQ"},
        {platform::KnownFolder::Pictures, u""},
        {platform::KnownFolder::LocalAppData, u""},
        {platform::KnownFolder::LocalAppData, u"\\DNL\\Utility"},
    };
    for (std::size_t i = 0; i < std::size(own); ++i) {
        const std::u16string path = platform::knownFolderWindowsPath(own[i].folder) + own[i].below;
        ASSERT_TRUE(CreateFolderPath(path.c_str())) << "row " << i;
        EXPECT_EQ(modeOf(platform::nativePathOfText(path)), 0750u) << "row " << i << ": a user's own folder";
    }
    // Existing folders keep their modes, machine-wide or not.
    ASSERT_EQ(::chmod(third.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(platform::knownFolderPath(platform::KnownFolder::Documents).c_str(), 0711), 0);
    ASSERT_TRUE(CreateFolderPath(u"C:\\ProgramData\\Levels\\Second\\Third"));
    ASSERT_TRUE(CreateFolderPath(platform::knownFolderWindowsPath(platform::KnownFolder::Documents).c_str()));
    EXPECT_EQ(modeOf(third), 0700u);
    EXPECT_EQ(modeOf(platform::knownFolderPath(platform::KnownFolder::Documents)), 0711u);

    SetLastError(0);
    EXPECT_FALSE(CreateFolderPath(u""));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(CreateFolderPath(nullptr));
    kbxtest::writeFileBytes(root.path() / "C" / "plain", {1});
    EXPECT_FALSE(CreateFolderPath(u"C:\\plain\\below")) << "a file stands where a level should be";
    EXPECT_TRUE(CreateFolderForAllUsers(u"C:\\ProgramData\\Levels"));
}

TEST(WindowsVersion, FromTheCurrentVersionKey) {
    using platform::RegistryKey;
    struct Row {
        const char* source;
        std::vector<std::pair<const char16_t*, DWORD>> dwords;
        std::vector<std::pair<const char16_t*, const char16_t*>> texts;
        BOOL ok;
        DWORD major, minor, build;
        BOOL xp;
    };
    const Row rows[] = {
        {"numbers 10.0 (worked example)",
         {{u"CurrentMajorVersionNumber", 10}, {u"CurrentMinorVersionNumber", 0}},
         {{u"CurrentBuildNumber", u"19045"}},
         TRUE,
         10,
         0,
         19045,
         FALSE},
        {"text 5.1",
         {},
         {{u"CurrentVersion", u"5.1"}, {u"CurrentBuildNumber", u"2600"}},
         TRUE,
         5,
         1,
         2600,
         TRUE},
        {"text 5.2",
         {},
         {{u"CurrentVersion", u"5.2"}, {u"CurrentBuildNumber", u"3790"}},
         TRUE,
         5,
         2,
         3790,
         TRUE},
        {"text 6.1",
         {},
         {{u"CurrentVersion", u"6.1"}, {u"CurrentBuildNumber", u"7601"}},
         TRUE,
         6,
         1,
         7601,
         FALSE},
        {"minor number missing",
         {{u"CurrentMajorVersionNumber", 10}},
         {{u"CurrentBuildNumber", u"1"}},
         FALSE,
         10,
         0,
         1,
         FALSE},
        {"version text not n.n",
         {},
         {{u"CurrentVersion", u"abc"}, {u"CurrentBuildNumber", u"1"}},
         FALSE,
         0,
         0,
         1,
         FALSE},
        {"build text not a number",
         {},
         {{u"CurrentVersion", u"6.1"}, {u"CurrentBuildNumber", u"x"}},
         FALSE,
         6,
         1,
         0,
         FALSE},
        {"build missing", {}, {{u"CurrentVersion", u"6.1"}}, FALSE, 6, 1, 0, FALSE},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        kbxtest::TempRoot root;
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(platform::RegistryHive::LocalMachine,
                                      u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", key),
                  ERROR_SUCCESS);
        for (const auto& [name, v] : rows[i].dwords)
            key.setDword(name, v);
        for (const auto& [name, v] : rows[i].texts)
            key.setString(name, v);
        OSVERSIONINFOW v;
        EXPECT_EQ(_GetVersionEx(&v), rows[i].ok) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(v.dwMajorVersion, rows[i].major) << "row " << i;
        EXPECT_EQ(v.dwMinorVersion, rows[i].minor) << "row " << i;
        EXPECT_EQ(v.dwBuildNumber, rows[i].build) << "row " << i;
        EXPECT_EQ(IsWindowsXP(), rows[i].xp) << "row " << i;
    }
    kbxtest::TempRoot empty;
    OSVERSIONINFOW v;
    EXPECT_TRUE(_GetVersionEx(&v)) << "no key: true with zeros";
    EXPECT_EQ(v.dwMajorVersion, 0u);
}

// ---- utility error codes --------------------------------------------------------------------------------

TEST(UtilityErrorCodes, Win32ErrorsMapToUtilityCodes) {
    struct Row {
        DWORD win32;
        DWORD code;
    };
    // The whole translation table, and 5 as an unlisted error (worked example: 187).
    static const Row rows[] = {
        {0, 0},      {6, 107},    {8, 102},    {14, 102},  {13, 211},   {1804, 211},       {29, 116},
        {30, 150},   {55, 151},   {87, 105},   {170, 203}, {1460, 203}, {212, 103},        {1114, 108},
        {1167, 111}, {1906, 111}, {3013, 111}, {1223, 10}, {1238, 152}, {1722, 213},       {1797, 110},
        {1801, 202}, {3012, 202}, {3009, 117}, {5, 187},   {2, 187},    {0xFFFFFFFF, 187},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(ConvertWin32ErrorToMyError(rows[i].win32), rows[i].code) << "row " << i;
}

TEST(UtilityErrorCodes, CodesMapToStringIds) {
    struct Row {
        DWORD code;
        DWORD stringId;
    };
    // Rows of the code to string table; 9999 and 101 are unlisted and show string 500.
    static const Row rows[] = {
        {0, 0},         {10, 0},         {11, 506},       {102, 532},  {220, 532},  {134, 158},
        {153, 190},     {243, 501},      {247, 501},      {245, 502},  {1020, 153}, {1147, 597},
        {10111, 10542}, {101002, 10565}, {101141, 10590}, {9999, 500}, {101, 500},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(MyMessageStringId(rows[i].code), rows[i].stringId) << "row " << i;
}

TEST(UtilityErrorCodes, MessageTextFromTheResourceLibraryOrTheFallback) {
    kbxtest::TempRoot root;
    platform::setSpoolerBackend(nullptr);
    ResetDriverFolderCache();
    const std::u16string widen = u"\r\n" + std::u16string(75, u' ');
    // A driver install without the library: the build's own driver folder holds one, which is not used.
    UseSuiteDriverModules(false);
    {
        EnvVar lang("KBX_LANG", "en_US");
        EXPECT_EQ(MyMessageText(102), u"Some files of this driver were not found." + widen);
    }
    {
        EnvVar lang("KBX_LANG", "ja_JP");
        EXPECT_EQ(MyMessageText(102).substr(0, 3), u"\u4E00\u90E8\u306E") << "the Japanese text on page 932";
    }
    UseSuiteDriverModules(true);
    installDriverModule("KbxVqRes2");
    EXPECT_EQ(MyMessageText(102, u"logo"), u"Not enough memory for logo." + widen);
    EXPECT_EQ(MyMessageText(9999), u"General error." + widen) << "unlisted code: string 500";
    EXPECT_EQ(MyMessageText(20), u"General error." + widen) << "string 531 missing: string 500";
    EXPECT_EQ(MyMessageText(102, u"%d%n").substr(0, 26), u"Not enough memory for %d%n")
        << "the argument is text, never a format";

    std::u16string shown;
    UINT shownStyle = 0;
    SetMessageBoxPresenter([&](void*, std::u16string_view t, UINT style) {
        shown = t;
        shownStyle = style;
        return 1;
    });
    int owner = 0;
    EXPECT_EQ(MyMessageBox(&owner, 0, 0x10), 0);
    EXPECT_EQ(MyMessageBox(&owner, 10, 0x10), 0);
    EXPECT_TRUE(shown.empty()) << "codes 0 and 10 show no box";
    EXPECT_EQ(MyMessageBox(&owner, 9999, 0x10), 1);
    EXPECT_EQ(shown, u"General error." + widen);
    EXPECT_EQ(shownStyle, 0x10u | kMessageBoxTopmost);
    SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(MyMessageBox(&owner, 9999, 0x10), 0) << "no window system";
    ResetDriverFolderCache();
}
