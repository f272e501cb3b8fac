#include "OtherUser.h"
#include "TempRoot.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/FileLock.h"
#include "platform/file/UniqueFd.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr auto HKLM = RegistryHive::LocalMachine;
constexpr auto HKCU = RegistryHive::CurrentUser;

TEST(Registry, KeysAndValuesAreCaseInsensitiveAndKeepTheirSpelling) {
    kbxtest::TempRoot root;
    RegistryKey k;
    bool created = false;
    ASSERT_EQ(RegistryKey::create(HKLM, u"SOFTWARE\\DNL\\KXC", k, &created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(k.setDword(u"Tech", 1), ERROR_SUCCESS);
    RegistryKey again;
    ASSERT_EQ(RegistryKey::create(HKLM, u"software\\dnl\\kxc\\", again, &created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    EXPECT_EQ(again.path(), u"SOFTWARE\\DNL\\KXC");
    DWORD v = 0;
    EXPECT_EQ(again.queryDword(u"TECH", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(again.setDword(u"tech", 2), ERROR_SUCCESS); // same value, spelling kept
    std::vector<RegistryValue> values;
    ASSERT_EQ(k.enumValues(values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, u"Tech");
    RegistryKey none;
    EXPECT_EQ(RegistryKey::open(HKCU, u"SOFTWARE\\DNL\\KXC", none), ERROR_FILE_NOT_FOUND); // hives are apart
    EXPECT_FALSE(none.isOpen());
}

TEST(Registry, TypedValuesRoundTrip) {
    kbxtest::TempRoot root;
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKCU, u"Software\\DNL\\KabrixDidovav", k), ERROR_SUCCESS);
    k.setDword(u"D", 0xDEADBEEF);
    k.setQword(u"Q", 0x0123456789ABCDEFull);
    k.setString(u"S", u"caf\u00e9 \u4e2d");
    k.setString(u"E", u"%TEMP%\\x", REG_EXPAND_SZ);
    k.setMultiString(u"M", {u"one", u"two"});
    const std::uint8_t bin[3] = {0, 0xFF, 0x25};
    k.setValue(u"B", REG_BINARY, bin, 3);
    k.setString(u"", u"default");

    DWORD d = 0;
    std::uint64_t q = 0;
    std::u16string s;
    std::vector<std::u16string> m;
    EXPECT_EQ(k.queryDword(u"D", d), ERROR_SUCCESS);
    EXPECT_EQ(d, 0xDEADBEEF);
    EXPECT_EQ(k.queryQword(u"Q", q), ERROR_SUCCESS);
    EXPECT_EQ(q, 0x0123456789ABCDEFull);
    EXPECT_EQ(k.queryString(u"S", s), ERROR_SUCCESS);
    EXPECT_EQ(s, u"caf\u00e9 \u4e2d");
    EXPECT_EQ(k.queryString(u"E", s), ERROR_SUCCESS);
    EXPECT_EQ(s, u"%TEMP%\\x");
    EXPECT_EQ(k.queryMultiString(u"M", m), ERROR_SUCCESS);
    EXPECT_EQ(m, (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_EQ(k.queryString(u"", s), ERROR_SUCCESS);
    EXPECT_EQ(s, u"default");
    DWORD type = 0;
    std::vector<std::uint8_t> raw;
    EXPECT_EQ(k.queryValue(u"B", &type, &raw), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{0, 0xFF, 0x25}));
    EXPECT_EQ(k.queryValue(u"S", nullptr, &raw), ERROR_SUCCESS);
    EXPECT_EQ(raw.size(), 2u * 6 + 2); // stored with its terminator
    EXPECT_EQ(k.queryDword(u"S", d), ERROR_INVALID_DATA);
    EXPECT_EQ(k.queryString(u"D", s), ERROR_INVALID_DATA);
    EXPECT_EQ(k.queryDword(u"missing", d), ERROR_FILE_NOT_FOUND);

    std::uint8_t small[2];
    DWORD size = sizeof small;
    EXPECT_EQ(k.queryValueInto(u"D", nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
}

TEST(Registry, ReplaceValuesIsOneWrite) {
    kbxtest::TempRoot root;
    RegistryKey k, child;
    ASSERT_EQ(RegistryKey::create(HKCU, u"Software\\DNL\\Set", k), ERROR_SUCCESS);
    ASSERT_EQ(k.createSubKey(u"Child", child), ERROR_SUCCESS);
    ASSERT_EQ(child.setDword(u"Kept", 7), ERROR_SUCCESS);
    ASSERT_EQ(k.setDword(u"Old", 1), ERROR_SUCCESS);
    const std::vector<RegistryValue> next = {{u"A", REG_BINARY, {1, 2}}, {u"B", REG_DWORD, {3, 0, 0, 0}}};
    ASSERT_EQ(k.replaceValues(next), ERROR_SUCCESS);
    std::vector<RegistryValue> values;
    ASSERT_EQ(k.enumValues(values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 2u) << "the old value is gone";
    EXPECT_EQ(values[0].name, u"A");
    DWORD kept = 0;
    EXPECT_EQ(child.queryDword(u"Kept", kept), ERROR_SUCCESS) << "sub-keys are not touched";

    // A write that cannot take the writers' lock changes nothing.
    const auto lock = knownFolderPath(KnownFolder::Registry) / "HKCU.hive.lock";
    std::filesystem::remove(lock);
    std::filesystem::create_directory(lock);
    EXPECT_NE(k.replaceValues({}), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(k.enumValues(values), ERROR_SUCCESS);
    EXPECT_EQ(values.size(), 2u);
    std::filesystem::remove(lock);
    RegistryKey gone;
    ASSERT_EQ(RegistryKey::create(HKCU, u"Software\\DNL\\Gone", gone), ERROR_SUCCESS);
    ASSERT_EQ(RegistryKey::deleteTree(HKCU, u"Software\\DNL\\Gone"), ERROR_SUCCESS);
    EXPECT_EQ(gone.replaceValues(next), DWORD(ERROR_KEY_DELETED));
}

// A value set again as it stands leaves the hive's file untouched (programs write their settings back at
// every start); any change of data or type writes it.
TEST(Registry, AValueSetAsItStandsLeavesTheFile) {
    kbxtest::TempRoot root;
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKCU, u"Software\\DNL\\Same", k), ERROR_SUCCESS);
    ASSERT_EQ(k.setDword(u"V", 7), ERROR_SUCCESS);
    const auto hive = knownFolderPath(KnownFolder::Registry) / "HKCU.hive";
    auto inode = [&] {
        struct stat st {};
        return ::stat(hive.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    struct Row {
        DWORD type;
        std::vector<std::uint8_t> data;
        bool written;
        const char* what;
    } rows[] = {
        {REG_DWORD, {7, 0, 0, 0}, false, "the same value"},
        {REG_DWORD, {8, 0, 0, 0}, true, "other data"},
        {REG_BINARY, {8, 0, 0, 0}, true, "the same data as another type"},
        {REG_BINARY, {8, 0, 0}, true, "shorter data"},
        {REG_BINARY, {8, 0, 0}, false, "the same again"},
    };
    for (const Row& row : rows) {
        const ino_t before = inode();
        ASSERT_EQ(k.setValue(u"v", row.type, row.data.data(), DWORD(row.data.size())), ERROR_SUCCESS)
            << row.what;
        EXPECT_EQ(inode() != before, row.written) << row.what;
        std::vector<RegistryValue> values;
        ASSERT_EQ(k.enumValues(values), ERROR_SUCCESS);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].name, u"V") << "the first spelling stays";
        EXPECT_EQ(values[0].type, row.type) << row.what;
        EXPECT_EQ(values[0].data, row.data) << row.what;
    }
}

TEST(Registry, SubKeysDeleteTreeAndDeletedKeys) {
    kbxtest::TempRoot root;
    RegistryKey a, b, c;
    RegistryKey::create(HKLM, u"A\\B1\\C", c);
    RegistryKey::create(HKLM, u"A\\B2", b);
    RegistryKey::create(HKLM, u"AB", b);
    ASSERT_EQ(RegistryKey::open(HKLM, u"a", a), ERROR_SUCCESS);
    std::vector<std::u16string> subs;
    ASSERT_EQ(a.enumSubKeys(subs), ERROR_SUCCESS);
    EXPECT_EQ(subs, (std::vector<std::u16string>{u"B1", u"B2"}));
    EXPECT_EQ(RegistryKey::deleteTree(HKLM, u"a\\b1"), ERROR_SUCCESS);
    EXPECT_EQ(c.setDword(u"x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegistryKey::open(HKLM, u"A\\B1\\C", c), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryKey::deleteTree(HKLM, u"A\\B1"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryKey::open(HKLM, u"AB", b), ERROR_SUCCESS);
    EXPECT_EQ(a.deleteValue(u"none"), ERROR_FILE_NOT_FOUND);
}

// What a print filter reads for a job's user lives in a file of that user's own in a shared folder, not in
// the private hive; the rest of HKCU still sees it as its sub-keys.
TEST(Registry, SharedUserKeysAreKeptInTheUsersSharedFile) {
    static const struct {
        const char16_t* key;
        bool shared;
    } cases[] = {
        {u"Printers\\DevModePerUser", true},
        {u"printers\\devmodeperuser\\x", true},
        {u"Printers", false},
        {u"Software\\DNL\\Drv\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", true},
        {u"\\software\\dnl\\drv\\{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}\\ControlA", true},
        {u"Software\\DNL\\Drv", false},
        {u"Software\\DNL\\Drv\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", false},
        {u"Software\\DNL\\Drv\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FX}", false},
        {u"Software\\Other\\Drv\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(isSharedUserKey(cases[i].key), cases[i].shared) << "row " << i;

    kbxtest::TempRoot root;
    const std::u16string controlA = u"Software\\DNL\\Drv\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\\ControlA";
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKCU, controlA, k), ERROR_SUCCESS);
    ASSERT_EQ(k.setString(u"F01", u"shared value"), ERROR_SUCCESS);
    RegistryKey other;
    ASSERT_EQ(RegistryKey::create(HKCU, u"Software\\DNL\\Drv\\Private", other), ERROR_SUCCESS);
    ASSERT_EQ(other.setString(u"P", u"private value"), ERROR_SUCCESS);

    const auto sharedFile = sharedUserKeysFile(::geteuid());
    auto text = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(text(sharedFile).find("ControlA"), std::string::npos);
    EXPECT_EQ(text(sharedFile).find("Private"), std::string::npos);
    EXPECT_EQ(text(knownFolderPath(KnownFolder::Registry) / "HKCU.hive").find("ControlA"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(sharedFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(sharedUserKeysFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);

    RegistryKey parent;
    ASSERT_EQ(RegistryKey::open(HKCU, u"Software\\DNL\\Drv", parent), ERROR_SUCCESS);
    std::vector<std::u16string> subs;
    ASSERT_EQ(parent.enumSubKeys(subs), ERROR_SUCCESS);
    EXPECT_EQ(subs, (std::vector<std::u16string>{u"Private", u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"}));
    std::u16string value;
    ASSERT_EQ(RegistryKey::open(HKCU, controlA, k), ERROR_SUCCESS);
    EXPECT_EQ(k.queryString(u"F01", value), ERROR_SUCCESS);
    EXPECT_EQ(value, u"shared value");

    EXPECT_EQ(RegistryKey::deleteTree(HKCU, u"Software\\DNL"), ERROR_SUCCESS);
    EXPECT_EQ(RegistryKey::open(HKCU, controlA, k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryKey::open(HKCU, u"Software\\DNL\\Drv\\Private", k), ERROR_FILE_NOT_FOUND);
}

// A process working for another user reads that user's file only when the file is that user's own (anyone
// may plant a file or a link in the shared folder), and never writes it.
TEST(Registry, AnotherUsersSharedKeysAreReadOnlyFromTheirOwnFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    kbxtest::TempRoot root;
    struct OwnerBack {
        ~OwnerBack() { setSharedUserKeysOwner(::geteuid()); }
    } back;
    const std::u16string key = u"Printers\\DevModePerUser";
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKCU, key, k), ERROR_SUCCESS);
    ASSERT_EQ(k.setDword(u"Label", 7), ERROR_SUCCESS);
    const auto folder = sharedUserKeysFolder();
    const auto theirs = folder / "4242.hive";
    std::filesystem::rename(sharedUserKeysFile(::geteuid()), theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);

    setSharedUserKeysOwner(4242);
    DWORD v = 0;
    ASSERT_EQ(RegistryKey::open(HKCU, key, k), ERROR_SUCCESS);
    EXPECT_EQ(k.queryDword(u"Label", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(k.setDword(u"Label", 8), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryKey::create(HKCU, key + u"\\More", k), ERROR_ACCESS_DENIED);

    // A file of another owner under the user's name, or a link to the user's file, holds nothing.
    const auto planted = folder / "4343.hive";
    std::filesystem::copy_file(theirs, planted);
    ASSERT_EQ(::chown(planted.c_str(), 4242, 4242), 0);
    setSharedUserKeysOwner(4343);
    EXPECT_EQ(RegistryKey::open(HKCU, key, k), ERROR_FILE_NOT_FOUND);
    std::filesystem::remove(planted);
    std::filesystem::create_symlink(theirs, planted);
    EXPECT_EQ(RegistryKey::open(HKCU, key, k), ERROR_FILE_NOT_FOUND);

    // The process's own user reads and writes its own file again.
    setSharedUserKeysOwner(::geteuid());
    EXPECT_EQ(RegistryKey::open(HKCU, key, k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryKey::create(HKCU, key, k), ERROR_SUCCESS);
}

// The other user's part of the lock tests: holds the lock file argument names (0), or says the file is closed
// to it (13).
KBXTEST_OTHER_USER_TASK(holdTheLockFile) {
    const int fd = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == EACCES ? 13 : 1;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 2; // the descriptor stays open with the hold
}

// Another user cannot freeze root's machine writes with a read-only lock: the hive's lock file is root's
// alone, and one left open to all by an older version is replaced, however long someone holds it.
TEST(Registry, AnotherUserCannotHoldTheMachineHivesLock) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    kbxtest::TempRoot root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKLM, u"SOFTWARE\\DNL\\Lock", k), ERROR_SUCCESS);
    const auto lock = knownFolderPath(KnownFolder::MachineRegistry) / "HKLM.hive.lock";
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        kbxtest::OtherUserHold other("holdTheLockFile", lock.string());
        EXPECT_EQ(other.result(), 13) << "the machine hive's lock is closed to other users";
    }
    ASSERT_EQ(::chmod(lock.c_str(), 0644), 0); // as an older version left it
    kbxtest::OtherUserHold other("holdTheLockFile", lock.string());
    ASSERT_EQ(other.result(), 0) << "the other user holds the old lock";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(k.setDword(u"Tech", 3), ERROR_SUCCESS);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(FileLock::kDefaultWaitMs));
    DWORD v = 0;
    EXPECT_EQ(k.queryDword(u"Tech", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 3u);
}

// The victim's part of the planted-file tests: saves and reads back its shared settings; 0, or the step
// (10 + error) that failed.
KBXTEST_OTHER_USER_TASK(saveOwnSharedSettings) {
    RegistryKey k;
    if (const DWORD e = RegistryKey::create(HKCU, u"Printers\\DevModePerUser", k); e != ERROR_SUCCESS)
        return int(std::min<DWORD>(e, 100)) + 10;
    if (const DWORD e = k.setDword(u"Label", std::stoul(argument)); e != ERROR_SUCCESS)
        return int(std::min<DWORD>(e, 100)) + 10;
    DWORD v = 0;
    if (RegistryKey::open(HKCU, u"Printers\\DevModePerUser", k) != ERROR_SUCCESS ||
        k.queryDword(u"Label", v) != ERROR_SUCCESS || v != std::stoul(argument))
        return 1;
    return 0;
}

// What another user plants in the shared settings folder under the victim's names (a file, a link, a FIFO, a
// lock held) never blocks the victim's save or read, and readers working for the victim find the victim's
// file only: the victim's file carries a random part in its name and is found by its owner.
TEST(Registry, PlantedFilesNeverBlockAUsersSharedSettings) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    kbxtest::TempRoot root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(createSharedUserKeysFolder(), ERROR_SUCCESS);
    // The victim's private registry folder is its own, as its home folder would be.
    const auto privateFolder = knownFolderPath(KnownFolder::Registry);
    ASSERT_TRUE(createFolders(privateFolder));
    ASSERT_EQ(::chown(privateFolder.c_str(), kbxtest::kOtherUid, kbxtest::kOtherGid), 0);
    const auto folder = sharedUserKeysFolder();
    const std::string victim = std::to_string(kbxtest::kOtherUid);
    constexpr unsigned kHostile = 4242;
    const auto plantFile = [&](const std::filesystem::path& p) {
        std::ofstream(p) << "H 0 0\nK -\nV Label 4 01000000\n";
        ASSERT_EQ(::chown(p.c_str(), kHostile, kHostile), 0);
    };
    struct Row {
        const char* what;
        std::function<void()> plant;
    };
    const Row rows[] = {
        {"a file of another owner", [&] { plantFile(folder / (victim + ".hive")); }},
        {"a link to a file of another owner",
         [&] {
             plantFile(folder / "elsewhere");
             std::filesystem::create_symlink(folder / "elsewhere", folder / (victim + ".hive"));
             ASSERT_EQ(::lchown((folder / (victim + ".hive")).c_str(), kHostile, kHostile), 0);
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((folder / (victim + ".hive")).c_str(), 0666), 0); }},
        {"a lock file of another owner",
         [&] {
             plantFile(folder / (victim + ".hive.lock"));
             ASSERT_EQ(::chmod((folder / (victim + ".hive.lock")).c_str(), 0644), 0);
         }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            std::filesystem::remove(e.path(), ec);
        rows[i].plant();
        // A planted lock is held meanwhile (through a description of this process, as its planter would).
        UniqueFd held(::open((folder / (victim + ".hive.lock")).c_str(), O_RDONLY | O_CLOEXEC));
        if (held) {
            ASSERT_EQ(::flock(held.get(), LOCK_EX), 0) << "row " << i;
        }
        const int saved = kbxtest::runAsOtherUser("saveOwnSharedSettings", std::to_string(100 + i), 20000);
        EXPECT_EQ(saved, 0) << "row " << i << ": " << rows[i].what;
        const auto file = sharedUserKeysFile(kbxtest::kOtherUid);
        ASSERT_FALSE(file.empty()) << "row " << i;
        EXPECT_NE(file.filename().string(), victim + ".hive")
            << "row " << i << ": the name has a random part";

        // A reader for the victim (the print filter) takes the victim's file, not what was planted.
        struct OwnerBack {
            ~OwnerBack() { setSharedUserKeysOwner(::geteuid()); }
        } back;
        setSharedUserKeysOwner(kbxtest::kOtherUid);
        RegistryKey k;
        DWORD v = 0;
        ASSERT_EQ(RegistryKey::open(HKCU, u"Printers\\DevModePerUser", k), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(k.queryDword(u"Label", v), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(v, 100 + i) << "row " << i;
    }
}

TEST(Registry, NamesWithBlanksPercentAndLineBreaksSurviveTheFile) {
    kbxtest::TempRoot root;
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKLM, u"With Blank\\100%", k), ERROR_SUCCESS);
    k.setString(u"a b\n%c", u"v");
    RegistryKey again;
    ASSERT_EQ(RegistryKey::open(HKLM, u"WITH BLANK\\100%", again), ERROR_SUCCESS);
    std::u16string s;
    EXPECT_EQ(again.queryString(u"A B\n%C", s), ERROR_SUCCESS);
    EXPECT_EQ(s, u"v");
}

TEST(Registry, DamagedHiveIsReportedNotGuessed) {
    kbxtest::TempRoot root;
    kbxtest::writeFileBytes(root.path() / "Registry" / "HKLM.hive", {'j', 'u', 'n', 'k', '\n'});
    RegistryKey k;
    EXPECT_EQ(RegistryKey::open(HKLM, u"SOFTWARE", k), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegistryKey::create(HKLM, u"SOFTWARE", k), ERROR_REGISTRY_CORRUPT);
    // The damaged file is left as it was.
    EXPECT_EQ(kbxtest::readFileBytes(root.path() / "Registry" / "HKLM.hive").size(), 5u);
}

// A change that could not be stored is not seen by later reads of the same process either.
TEST(Registry, FailedWriteLeavesTheHiveAsItWas) {
    kbxtest::TempRoot root;
    const std::filesystem::path hive = root.path() / "Registry" / "HKLM.hive";
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKLM, u"SOFTWARE\\DNL", k), ERROR_SUCCESS);
    ASSERT_EQ(k.setDword(u"V", 1), ERROR_SUCCESS);
    // An old time stamp, so that the process's copy of the hive counts as current.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, hive.c_str(), old, 0), 0);
    DWORD v = 0;
    ASSERT_EQ(k.queryDword(u"V", v), ERROR_SUCCESS);
    // A file size limit that the new hive exceeds: it cannot be written (root included).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const DWORD second = k.setDword(u"V", 2);
    const DWORD third = k.setDword(u"W", 3);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(second, ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(third, ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(k.queryDword(u"V", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(k.queryDword(u"W", v), ERROR_FILE_NOT_FOUND);
}

// A full disk: the write fails as out of space (its result and the last error), the hive keeps its old
// values, and the next write after room is made goes through.
TEST(Registry, AFullDiskIsReportedAsSuch) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system for the hive";
    kbxtest::TempRoot root;
    const std::filesystem::path folder = knownFolderPath(KnownFolder::Registry);
    std::filesystem::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system could be mounted here (" << std::strerror(errno) << ")";
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKCU, u"Software\\DNL", k), ERROR_SUCCESS);
    ASSERT_EQ(k.setDword(u"V", 1), ERROR_SUCCESS);
    const std::vector<std::uint8_t> big(48 * 1024, 0x55);
    SetLastError(0);
    const DWORD r = k.setValue(u"Big", REG_BINARY, big.data(), big.size());
    const DWORD last = GetLastError();
    DWORD v = 0;
    const DWORD kept = k.queryDword(u"V", v);
    const DWORD afterRoom = k.setDword(u"V", 2);
    ::umount2(folder.c_str(), MNT_DETACH);
    EXPECT_EQ(r, ERROR_DISK_FULL);
    EXPECT_EQ(last, ERROR_DISK_FULL);
    EXPECT_EQ(kept, ERROR_SUCCESS);
    EXPECT_EQ(v, 1u) << "the hive is whole";
    EXPECT_EQ(afterRoom, ERROR_SUCCESS) << "the failed write left no temporary file filling the disk";
}

// Another process may replace the hive within one tick of the file system's clock, with a file of the same
// size that reuses the old inode: stat alone cannot tell, but the writer's count in the hive's stamp line
// does.
TEST(Registry, HiveReplacedWithinOneTimeStampIsReadAgain) {
    kbxtest::TempRoot root;
    const std::filesystem::path hive = root.path() / "Registry" / "HKLM.hive";
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKLM, u"SOFTWARE\\DNL", k), ERROR_SUCCESS);
    ASSERT_EQ(k.setDword(u"V", 1), ERROR_SUCCESS);
    DWORD v = 0;
    ASSERT_EQ(k.queryDword(u"V", v), ERROR_SUCCESS);
    ASSERT_EQ(v, 1u);
    struct stat before {};
    ASSERT_EQ(::stat(hive.c_str(), &before), 0);
    auto bytes = kbxtest::readFileBytes(hive);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("V V 4 01000000");
    ASSERT_NE(at, std::string::npos) << text;
    bytes[at + 7] = '2'; // V = 2, same length
    // The write count, bumped as every writer does (two writes so far: the key, then V).
    const size_t count = text.find(" 2\n");
    ASSERT_NE(count, std::string::npos) << text;
    ASSERT_LT(count, text.find("\nK ")) << "the stamp line comes before the keys";
    bytes[count + 1] = '3';
    kbxtest::writeFileBytes(hive, bytes); // in place: same inode
    const timespec stamp[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, hive.c_str(), stamp, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(hive.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(k.queryDword(u"V", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);
}

// Key and value names compare as Windows compares them, beyond ASCII too (a Latin-1 table made "Ключ" and
// "КЛЮЧ" two keys).
TEST(Registry, NamesFoldBeyondAscii) {
    kbxtest::TempRoot root;
    RegistryKey k;
    ASSERT_EQ(RegistryKey::create(HKCU, u"Software\\\u041a\u043b\u044e\u0447", k), ERROR_SUCCESS);
    ASSERT_EQ(k.setString(u"\u00c9t\u00e9", u"summer"), ERROR_SUCCESS);
    RegistryKey upper;
    bool created = true;
    ASSERT_EQ(RegistryKey::create(HKCU, u"SOFTWARE\\\u041a\u041b\u042e\u0427", upper, &created),
              ERROR_SUCCESS);
    EXPECT_FALSE(created);
    EXPECT_EQ(upper.path(), u"Software\\\u041a\u043b\u044e\u0447") << "the first spelling stays";
    std::u16string v;
    EXPECT_EQ(upper.queryString(u"\u00c9T\u00c9", v), ERROR_SUCCESS);
    EXPECT_EQ(v, u"summer");
    ASSERT_EQ(upper.setString(u"\u00e9t\u00e9", u"winter"), ERROR_SUCCESS);
    std::vector<RegistryValue> values;
    ASSERT_EQ(k.enumValues(values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, u"\u00c9t\u00e9");
}

// A reader that holds the hive notices every write of another process at once (the count in the stamp line),
// and a hive written before writers kept a stamp is still read, and gets one at its next write.
TEST(Registry, ReadersSeeOtherProcessesWritesByTheStamp) {
    kbxtest::TempRoot root;
    const std::filesystem::path hive = root.path() / "Registry" / "HKLM.hive";
    kbxtest::writeFileBytes(hive, {'K', 'B', 'X', 'R', 'E', 'G', ' ', '1', '\n', 'K', ' ', 'A', '\n', 'V',
                                   ' ', 'N', ' ', '4', ' ', '0', '1', '0', '0',  '0', '0', '0', '0',  '\n'});
    RegistryKey k;
    ASSERT_EQ(RegistryKey::open(HKLM, u"a", k), ERROR_SUCCESS);
    DWORD v = 0;
    ASSERT_EQ(k.queryDword(u"N", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
    for (DWORD round = 2; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegistryKey mine;
            _exit(RegistryKey::open(HKLM, u"A", mine) == ERROR_SUCCESS && mine.setDword(u"N", round) == 0
                      ? 0
                      : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(k.queryDword(u"N", v), ERROR_SUCCESS);
        EXPECT_EQ(v, round);
    }
    const auto bytes = kbxtest::readFileBytes(hive);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("KBXREG 1\nG ", 0), 0u) << text;
    EXPECT_NE(text.find(" 4\nK A\n"), std::string::npos) << "four writes counted: " << text;
}

TEST(Registry, SeveralProcessesWritingAtOnceLoseNothing) {
    kbxtest::TempRoot root;
    constexpr int kProcs = 4, kValues = 40;
    std::array<pid_t, kProcs> kids{};
    for (int p = 0; p < kProcs; ++p) {
        kids[size_t(p)] = fork();
        ASSERT_GE(kids[size_t(p)], 0);
        if (kids[size_t(p)] == 0) {
            RegistryKey k;
            if (RegistryKey::create(HKLM, u"SOFTWARE\\Shared", k) != ERROR_SUCCESS)
                _exit(2);
            for (int i = 0; i < kValues; ++i)
                if (k.setDword(
                        utf8ToUtf16(
                            std::string("p").append(std::to_string(p)).append("v").append(std::to_string(i))),
                        DWORD(i)) != ERROR_SUCCESS)
                    _exit(3);
            _exit(0);
        }
    }
    for (pid_t kid : kids) {
        int status = 0;
        waitpid(kid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    RegistryKey k;
    ASSERT_EQ(RegistryKey::open(HKLM, u"SOFTWARE\\Shared", k), ERROR_SUCCESS);
    std::vector<RegistryValue> values;
    k.enumValues(values);
    EXPECT_EQ(values.size(), size_t(kProcs * kValues));
}

// The command-line tool, run as administrators run it.
class Kbxreg : public ::testing::Test {
protected:
    // prefix: a command that runs the tool (as another user, for example).
    int run(const std::string& args, std::string* out = nullptr, const std::string& prefix = "") {
        const std::string cmd =
            prefix + (kbxtest::builtBinFolder() / "kbxreg").string() + " " + args + " 2>&1 </dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        std::string text;
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            text.append(buf, n);
        int status = pclose(p);
        if (out)
            *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    kbxtest::TempRoot root;
};

TEST_F(Kbxreg, CommandsAndExitCodes) {
    struct Row {
        const char* args;
        int exit;
        const char* output; // a part of the output, or ""
    };
    const Row rows[] = {
        {"add 'HKLM\\SOFTWARE\\DNL\\KXC' /v Tech /t REG_DWORD /d 1 /f", 0, ""},
        {"query 'HKLM\\SOFTWARE\\DNL\\KXC' /v tech", 0, "    Tech    REG_DWORD    0x1"},
        {"add 'HKLM\\SOFTWARE\\DNL\\KXC' /v Tech /t REG_DWORD /d 2", 1, "needs /f"}, // exists, no terminal
        {"add 'HKEY_LOCAL_MACHINE\\SOFTWARE\\DNL\\KXC' /v Tech /t REG_DWORD /d 0x10 /f", 0, ""},
        {"query 'HKLM\\SOFTWARE\\DNL\\KXC' /v Tech", 0, "0x10"},
        {"add 'HKLM\\SOFTWARE\\DNL\\KXC' /v Bad /t REG_DWORD /d 4294967296 /f", 1, "REG_DWORD"},
        {"add 'HKLM\\SOFTWARE\\DNL\\KXC' /v Bad /t REG_DWORD /d -1 /f", 1, "REG_DWORD"},
        {"add 'HKCU\\Software\\X' /v Name /d 'hello world' /f", 0, ""},
        {"query 'HKCU\\Software\\X'", 0, "    Name    REG_SZ    hello world"},
        {"add 'HKCU\\Software\\X' /v M /t REG_MULTI_SZ /d 'a\\0b' /f", 0, ""},
        {"query 'HKCU\\Software\\X' /v M", 0, "REG_MULTI_SZ    a\\0b"},
        {"add 'HKCU\\Software\\X' /v B /t REG_BINARY /d 00ff10 /f", 0, ""},
        {"query 'HKCU\\Software\\X' /v B", 0, "REG_BINARY    00FF10"},
        {"add 'HKCU\\Software\\X' /v B /t REG_BINARY /d 0g /f", 1, "hexadecimal"},
        {"add 'HKCU\\Software\\X' /v Q /t REG_QWORD /d 5 /f", 0, ""},
        {"add 'HKCU\\Software\\X' /v Q /t REG_QWORD /d ' -1' /f", 1, "REG_QWORD"}, // no blank or sign
        {"add 'HKCU\\Software\\X' /v T /t REG_WHATEVER /d 5 /f", 1, "unknown value type"},
        // Refused data creates no key (the next row looks for it).
        {"add 'HKCU\\Software\\Y' /v D /t REG_DWORD /d x /f", 1, "REG_DWORD"},
        {"query 'HKCU\\Software\\Y'", 1, "not found"},
        // An empty separator would never move on through the data.
        {"add 'HKCU\\Software\\X' /v M /t REG_MULTI_SZ /d ab /s '' /f", 1, "separator"},
        {"query 'HKLM\\Nope'", 1, "not found"},
        {"query 'HKXX\\Nope'", 1, "HKLM or HKCU"},
        {"delete 'HKCU\\Software\\X' /v Name", 1, "needs /f"},
        {"delete 'HKCU\\Software\\X' /v Name /f", 0, ""},
        {"query 'HKCU\\Software\\X' /v Name", 1, "not found"},
        {"delete 'HKCU\\Software\\X' /f", 0, ""},
        {"query 'HKCU\\Software\\X'", 1, "not found"},
        {"frobnicate 'HKCU\\Software'", 1, "usage"},
        {"'/?'", 0, "usage"},
        {"-h", 0, "usage"},
        {"--help", 0, "usage"},
        {"add '/?'", 0, "usage"},
        // Numbers are decimal unless they start with 0x: "010" is ten, "08" eight.
        {"add 'HKCU\\Software\\N' /v D /t REG_DWORD /d 010 /f", 0, ""},
        {"query 'HKCU\\Software\\N' /v D", 0, "REG_DWORD    0xa"},
        {"add 'HKCU\\Software\\N' /v D /t REG_DWORD /d 08 /f", 0, ""},
        {"query 'HKCU\\Software\\N' /v D", 0, "REG_DWORD    0x8"},
        {"add 'HKCU\\Software\\N' /v Q /t REG_QWORD /d 0X1f /f", 0, ""},
        {"query 'HKCU\\Software\\N' /v Q", 0, "REG_QWORD    0x1f"},
        {"add 'HKCU\\Software\\N' /v D /t REG_DWORD /d 0x /f", 1, "REG_DWORD"},
        {"add 'HKCU\\Software\\N' /v D /t REG_DWORD /d 12a /f", 1, "REG_DWORD"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        std::string out;
        EXPECT_EQ(run(rows[i].args, &out), rows[i].exit) << "row " << i << ": " << out;
        EXPECT_NE(out.find(rows[i].output), std::string::npos) << "row " << i << ": " << out;
    }
    // What the tool wrote is what the layer reads.
    RegistryKey k;
    DWORD v = 0;
    ASSERT_EQ(RegistryKey::open(HKLM, u"SOFTWARE\\DNL\\KXC", k), ERROR_SUCCESS);
    EXPECT_EQ(k.queryDword(u"Tech", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 16u);
}

} // namespace

namespace {

// HKLM is the machine's: every user reads it, only root writes it (another user's write is refused, not
// stored in a hive of that user's own).
TEST_F(Kbxreg, OtherUsersReadTheMachineHiveButCannotWriteIt) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run the tool as a second user";
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(run("add 'HKLM\\SOFTWARE\\DNL\\KXC' /v Tech /t REG_DWORD /d 1 /f"), 0);
    const std::string asNobody = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    std::string out;
    EXPECT_EQ(run("query 'HKLM\\SOFTWARE\\DNL\\KXC' /v Tech", &out, asNobody), 0) << out;
    EXPECT_NE(out.find("0x1"), std::string::npos) << out;
    EXPECT_EQ(run("add 'HKLM\\SOFTWARE\\DNL\\KXC' /v Tech /t REG_DWORD /d 2 /f", &out, asNobody), 1) << out;
    EXPECT_NE(out.find("error 5"), std::string::npos) << out;
    RegistryKey k;
    DWORD v = 0;
    ASSERT_EQ(RegistryKey::open(HKLM, u"SOFTWARE\\DNL\\KXC", k), ERROR_SUCCESS);
    EXPECT_EQ(k.queryDword(u"Tech", v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);
}

} // namespace
