// The printer settings file: export of a printer's device mode and ControlA values, import back, and the
// refusal of every file that fails a digest or a record check, with nothing applied.

#include "DebugLog.h"
#include "TempRoot.h"

#include "utility/printer/MainApp.h"
#include "utility/printer/PrinterDataFileFunc.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/OEMDevmode.h"

#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char16_t kPrinter[] = u"Settings VQ";
constexpr char16_t kDriver[] = u"DNL KBX576VQ";
// The driver name and this GUID together form the registry path of the printer's settings. SetUp
// and controlA() each build that path from them, so a change in one place without the other would
// have the tests look at a key the import does not write.
constexpr char16_t kGuid[] = u"{0A1B2C3D-0000-4000-8000-000000000001}";
// Size of the public part in the device modes the fixture stores, so the private part starts at
// byte 220 and byte n of it lies at kPublic + n.
constexpr std::size_t kPublic = 220;

// Stores the low byte first, so 580 (0x0244) becomes 44 02. There is no range check: b must
// already reach at + 1.
void put16(Bytes& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A device mode: public part of publicSize bytes, then the private part (signature at its byte 4).
Bytes devMode(std::size_t publicSize, std::size_t privateSize, std::uint8_t fill, int paper = 1) {
    // The fill byte marks where a device mode came from. Tests use a different one for each source
    // (0x11 stored, 0x22 or 0x66 from a file) and later read a byte such as 100 to see which one
    // won.
    Bytes dm(publicSize + privateSize, fill);
    // The first 64 bytes are the device name in wide characters. Clearing them before the 'V'
    // gives a terminated one-letter name instead of fill bytes.
    for (std::size_t i = 0; i < 64; ++i)
        dm[i] = 0;
    dm[0] = 'V';
    // Offsets 68 and 70 are the DEVMODE's own size and its driver-extra size, and 78 is the paper
    // number. The merge goes by these sizes, so they have to agree with the length of the vector.
    put16(dm, 68, static_cast<int>(publicSize));
    put16(dm, 70, static_cast<int>(privateSize));
    put16(dm, 78, paper);
    // The signed block is the last kOEMDevmodeSize bytes, not the start of the private part. With
    // a private size of 1000 + kOEMDevmodeSize it begins 1000 bytes into that part. The two sizes
    // together must be at least kOEMDevmodeSize, or the unsigned subtraction wraps.
    const std::size_t oem = publicSize + privateSize - kOEMDevmodeSize;
    const std::uint32_t s = kOEMDevmodeSignature;
    for (int k = 0; k < 4; ++k)
        dm[oem + 4 + k] = static_cast<std::uint8_t>(s >> (8 * k));
    return dm;
}

// Returns the 16 raw digest bytes, not 32 hex digits. They may include zeros and line ends, so
// results are handled by length and not as C strings.
std::string md5(const std::string& s) {
    return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Md5).toStdString();
}

// A file of the given records with digests made as the exporter makes them.
std::string fileOf(const std::vector<std::pair<std::string, std::string>>& records,
                   const std::string& head = "SEP\n", const std::string& section = "[DriverSetting]") {
    // Builds header, section line, records, an empty line and the closing digest, in that order.
    // Names, order and contents are not checked, which lets tests make files that are wrong in one
    // respect but carry valid digests.
    std::string f = head + section + "\r\n";
    for (const auto& [name, text] : records) {
        // Each value starts with the digest of its own text and a line end, so it is 17 bytes
        // longer than the text. The five-digit length in the record's head counts those 17 bytes
        // but not the CR LF after the value.
        const std::string value = md5(text) + "\n" + text;
        char length[8];
        std::snprintf(length, sizeof length, "%05d", static_cast<int>(value.size()));
        f += name + length + "=" + value + "\r\n";
    }
    // The closing digest covers everything before it, this empty line included. Any later edit of
    // the file therefore fails on that digest first, unless it is made again.
    f += "\r\n";
    return f + md5(f);
}

// Every byte becomes two hex digits and a line end, so byte n of the device mode starts at
// character 3 * n. The offset sums in the tests below rest on this.
std::string devModeText(const Bytes& dm) {
    return CPrinterDataFileFunc::HexToStringA(dm.data(), dm.size());
}

// One line per character code, counted from 0x20: the line with index 0x21 belongs to 0x41. A
// complete set is 96 lines, and an empty line means the character has no command.
std::string controlAText(int lines, const std::string& glyph41 = "") {
    std::string t;
    for (int i = 0; i < lines; ++i)
        t += (i == 0x21 ? glyph41 : std::string()) + "\n";
    return t;
}

// Gives each test a printer with a stored device mode, an open handle in app.printer and a profile
// pointing at its registry key. Tests write or export a file under C:\Data, run ImportExport (2
// exports, 1 imports), then compare the printer's record and the ControlA values with what was
// there before.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the record must be in the spooler before the printer can be opened by
        // name, and the printer data is then set through that handle.
        platform::PrinterInfo p;
        p.printerName = kPrinter;
        p.driverName = kDriver;
        p.portName = u"FILE:";
        p.devMode = devMode(kPublic, kOEMDevmodeSize, 0x11);
        ASSERT_EQ(platform::spoolerBackend().setPrinter(p), 0u);
        ASSERT_EQ(platform::openPrinter(kPrinter, app.printer), 0u);
        // The GUID is stored as registry text: UTF-16 with the low byte first and a closing wide
        // zero, so 38 characters make 78 bytes. Taking just the low byte of each character is
        // enough because the text is ASCII.
        Bytes guid;
        for (const char16_t* c = kGuid; *c; ++c) {
            guid.push_back(static_cast<std::uint8_t>(*c));
            guid.push_back(0);
        }
        guid.insert(guid.end(), {0, 0});
        ASSERT_EQ(platform::setPrinterData(app.printer, u"UtilityGUID", platform::REG_SZ, guid), 0u);
        app.profile.Set_RegBaseKey(platform::RegistryHive::CurrentUser,
                                   std::u16string(u"Software\\DNL\\") + kDriver + u"\\" + kGuid);
        // The importer reaches the open printer and the profile through this pointer, so it is set
        // before any ImportExport call.
        func.mainApp = &app;
        std::filesystem::create_directories(platform::toNativePath(u"C:\\Data"));
    }
    // Closes whatever handle app.printer holds at the end, so a test that closes and reopens the
    // printer must leave the new handle in the same member.
    void TearDown() override { platform::closePrinter(app.printer); }

    Bytes printerDevMode() {
        platform::PrinterInfo info;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one. On failure the caller gets an empty device mode.
        EXPECT_EQ(platform::getPrinterInfo(app.printer, info), 0u);
        return info.devMode;
    }
    void setPrinterDevMode(const Bytes& dm) {
        // Reads the whole record and replaces just the device mode, so name, driver and port
        // survive the write. The ASSERTs leave this helper but not the calling test.
        platform::PrinterInfo info;
        ASSERT_EQ(platform::getPrinterInfo(app.printer, info), 0u);
        info.devMode = dm;
        ASSERT_EQ(platform::spoolerBackend().setPrinter(info), 0u);
    }
    platform::RegistryKey controlA() {
        platform::RegistryKey key;
        platform::RegistryKey::create(
            platform::RegistryHive::CurrentUser,
            std::u16string(u"Software\\DNL\\") + kDriver + u"\\" + kGuid + u"\\ControlA", key);
        return key;
    }
    // A missing value and one without data both come back empty, which is how the tests recognise
    // a deleted character.
    Bytes glyph(const char16_t* name) {
        std::vector<std::uint8_t> data;
        return controlA().queryValue(name, nullptr, &data) == 0 ? data : Bytes{};
    }
    std::u16string path(const char16_t* name) { return std::u16string(u"C:\\Data\\") + name; }
    int write(const char16_t* name, const std::string& bytes) {
        const auto native = platform::toNativePath(path(name));
        std::filesystem::create_directories(native.parent_path());
        kbxtest::writeFileBytes(native, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return 0;
    }
    // Keeps the file as raw bytes in a string, digests included, so that tests can cut it by
    // offset.
    std::string read(const char16_t* name) {
        const auto b = kbxtest::readFileBytes(platform::toNativePath(path(name)));
        return std::string(b.begin(), b.end());
    }

    // Declared before app and func, so it is constructed first and destroyed after them.
    kbxtest::TempRoot root;
    CMainApp app;
    CPrinterDataFileFunc func;
};

TEST(SettingsFileParts, DigestAndHexTexts) {
    std::uint8_t digest[16];
    // The size goes in as the room available and comes back as the bytes written, 16 for MD5. Room
    // for 8 gives error 104.
    std::uint32_t size = 20;
    ASSERT_EQ(CPrinterDataFileFunc::CreateHashData("abc", 3, digest, size), 0);
    EXPECT_EQ(size, 16u);
    const std::uint8_t rfc1321[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                      0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(digest, rfc1321, 16), 0) << "MD5 of \"abc\" (RFC 1321)";
    size = 8;
    EXPECT_EQ(CPrinterDataFileFunc::CreateHashData("abc", 3, digest, size), 104) << "a buffer too small";

    const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(CPrinterDataFileFunc::HexToStringA(bytes, 3), "00\nAB\n7F\n");
    EXPECT_EQ(CPrinterDataFileFunc::HexToStringA2(bytes, 3), "00 AB 7F \n");
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // A byte needs two neighbouring digits from 0-9 and A-F. In "ab 4G 12" the lower-case pair is
    // passed over and the 4 has no partner, which leaves 12. Both separators, line end and space,
    // are read back.
    const Case cases[] = {
        {"00\nAB\n7F\n", {0x00, 0xAB, 0x7F}}, {"1B 40 ", {0x1B, 0x40}}, {"ab 4G 12", {0x12}}, {"1", {}}};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CPrinterDataFileFunc::StringToHexA(cases[i].text, std::strlen(cases[i].text)),
                  cases[i].bytes)
            << "case " << i << ": lower case and lone digits are no bytes";
}

TEST(SettingsFileParts, DeviceModesMergeByTheirSizes) {
    struct Case {
        Bytes file;
        int result;
        const char* source;
    };
    // In the second case the file's public part ends at 200 while the current one ends at 220.
    // Bytes 72 to 199 are taken over, 200 to 219 keep their old value, and the file's private
    // part, found at 200, lands at 220.
    const Case cases[] = {
        {devMode(kPublic, kOEMDevmodeSize, 0x22), 0, "the same size: everything after byte 72"},
        {devMode(200, kOEMDevmodeSize, 0x22), 0,
         "a smaller public part: up to its size, then the private part"},
        {devMode(kPublic, 1000 + kOEMDevmodeSize, 0x22), 103,
         "a public part of 220 with another private part"},
        {{}, 105, "no device mode"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Bytes current = devMode(kPublic, kOEMDevmodeSize, 0x11);
        const Bytes before = current;
        EXPECT_EQ(CPrinterDataFileFunc::Incorporate_FileDevMode_with_NowDevMode(cases[i].file, current),
                  cases[i].result)
            << "case " << i << ": " << cases[i].source;
        // The first 72 bytes hold the name, the versions and both size fields. They belong to the
        // current device mode and must survive, or its sizes would no longer describe its buffer.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 72, current.begin())) << "case " << i;
        if (cases[i].result == 0) {
            EXPECT_EQ(current[100], 0x22) << "case " << i;
            EXPECT_EQ(current[210], i == 1 ? 0x11 : 0x22)
                << "case " << i << ": beyond the file's public part";
            EXPECT_EQ(current[kPublic + 50], 0x22) << "case " << i;
        } else {
            // A refused merge must leave the target untouched, byte for byte.
            EXPECT_EQ(current, before) << "case " << i;
        }
    }
}

TEST(SettingsFileParts, DriverPapersTravelAsTheirSizes) {
    // Each entry is number, width and length in tenths of a millimetre. Papers 300 and 302 share
    // one size on purpose, so the search has to settle on one of them.
    const std::vector<DriverPaper> papers = {{300, 580, 1000}, {301, 400, 1000}, {302, 580, 1000}};
    struct Case {
        int paperBefore;
        int width, length;
        int paperArgument;
        int paper, widthAfter;
        const char* what;
    };
    // An argument of 0 asks for the export direction, where 301 turns into 256 with its width of
    // 400. Any other argument is the paper the printer had before the import, used when no driver
    // paper matches 256's size. A former 256 would be a size without a match again, so A4 (9)
    // takes its place.
    const Case cases[] = {
        {301, 0, 0, 0, 256, 400, "export: a driver paper becomes its size"},
        {9, 0, 0, 0, 9, 0, "export: a standard paper is untouched"},
        {256, 580, 1000, 5, 300, 580, "import: the first driver paper of that size"},
        {256, 123, 456, 5, 5, 123, "import: no such paper keeps the former one"},
        {256, 123, 456, 256, 9, 123, "import: a former 256 becomes A4"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Bytes dm = devMode(kPublic, kOEMDevmodeSize, 0, cases[i].paperBefore);
        put16(dm, 80, cases[i].length);
        put16(dm, 82, cases[i].width);
        ModifyDevmodePaperInfo(dm, cases[i].paperArgument, papers);
        // The shift binds tighter than the OR, so this joins low and high byte: 2C 01 is 300.
        EXPECT_EQ(dm[78] | dm[79] << 8, cases[i].paper) << "case " << i << ": " << cases[i].what;
        EXPECT_EQ(dm[82] | dm[83] << 8, cases[i].widthAfter) << "case " << i;
    }
}

TEST_F(SettingsFile, ExportWritesTheLayoutAndImportRestoresThePrinter) {
    controlA().setValue(u"F41", platform::REG_BINARY, "\x1B\x40", 2);
    ASSERT_EQ(func.ImportExport(path(u"saved.sep"), 2, kPrinter), 0);
    const std::string file = read(u"saved.sep");
    // Stops here when the file is too short, since the cuts below count from both ends and substr
    // throws beyond the end.
    ASSERT_GT(file.size(), 40u);
    EXPECT_EQ(file.substr(0, 21), "SEP\n[DriverSetting]\r\n");
    // 17 for the record's digest and line end, then three characters per byte. The fixed 21 below
    // is "SEP\n" (4), the section name (15) and CR LF (2).
    const std::size_t devModeLength = 17 + 3 * (kPublic + kOEMDevmodeSize);
    char head[32];
    std::snprintf(head, sizeof head, "DevMode%05zu=", devModeLength);
    EXPECT_EQ(file.substr(21, std::strlen(head)), head);
    const std::size_t controlAt = 21 + std::strlen(head) + devModeLength + 2;
    // The two bytes of F41 are written as "1B 40 ", six characters on a line of their own: 17 + 96
    // + 6 = 119.
    EXPECT_EQ(file.substr(controlAt, 19), "ControlA Font00119=") << "17 + 96 line ends + the bytes of F41";
    EXPECT_EQ(file.substr(file.size() - 18, 2), "\r\n");
    EXPECT_EQ(file.substr(file.size() - 16), md5(file.substr(0, file.size() - 16)));
    // The GUID of the printer is in the exported private part.
    const std::size_t guidText = 21 + std::strlen(head) + 17 + 3 * (kPublic + 1694);
    // The stored device mode holds the fill 0x11 at this place, so 7B 00 can come only from the
    // export writing the GUID into its copy.
    EXPECT_EQ(file.substr(guidText, 6), "7B\n00\n") << "'{' as the first wide character";

    // Changes everything the file should bring back: other device-mode bytes, F41 gone, and an F42
    // that was not there at export. The import must undo all three.
    setPrinterDevMode(devMode(kPublic, kOEMDevmodeSize, 0x55));
    controlA().deleteValue(u"F41");
    controlA().setValue(u"F42", platform::REG_BINARY, "\x0A", 1);
    ASSERT_EQ(func.ImportExport(path(u"saved.sep"), 1, kPrinter), 0);
    const Bytes after = printerDevMode();
    ASSERT_EQ(after.size(), kPublic + kOEMDevmodeSize);
    EXPECT_EQ(after[100], 0x11);
    EXPECT_EQ(glyph(u"F41"), (Bytes{0x1B, 0x40}));
    EXPECT_TRUE(glyph(u"F42").empty()) << "an empty line deletes the value";
}

// An export that meets a full disk (or a file-size limit) says so: the disk-full code and its text, and the
// file that was there stays whole.
TEST_F(SettingsFile, AnExportOnAFullDiskReportsTheFullDisk) {
    ASSERT_EQ(write(u"saved.sep", "the old export"), 0);
    EXPECT_EQ(MyMessageStringId(kMyErrorDiskFull), 599u) << "the resource text that says the disk is full";
    EXPECT_EQ(ConvertWin32ErrorToMyError(ERROR_DISK_FULL), kMyErrorDiskFull);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with EFBIG so that the export can report it.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the saved limits keeps the hard limit, and lowering just the soft one allows the old
    // value to be set again without privileges.
    rlimit tiny = saved;
    tiny.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and checked after the limit is restored, because the limit holds for
    // every file the process writes, a test report included.
    const int limited = func.ImportExport(path(u"saved.sep"), 2, kPrinter);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(limited, int(kMyErrorDiskFull)) << "a file-size limit (EFBIG)";
    EXPECT_EQ(read(u"saved.sep"), "the old export");

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system for the export";
    const auto folder = platform::toNativePath(u"C:\\Full");
    std::filesystem::create_directories(folder);
    // The exported text is larger than this 4 KiB: the GUID alone sits at byte 1694 of the private
    // part, so there are more than 3 * 1914 = 5742 characters before it.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "no small file system could be mounted here (" << std::strerror(errno) << ")";
    // Unmounts on every way out of the test, and before the fixture's own members are destroyed.
    // MNT_DETACH takes the mount away even while something still uses it.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder};
    EXPECT_EQ(func.ImportExport(u"C:\\Full\\saved.sep", 2, kPrinter), int(kMyErrorDiskFull))
        << "a full disk (ENOSPC)";
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no half file is left";
}

TEST_F(SettingsFile, EveryFailingFileIsRefusedWithNothingApplied) {
    ASSERT_EQ(func.ImportExport(path(u"good.sep"), 2, kPrinter), 0);
    const std::string good = read(u"good.sep");
    std::string oneByte = good;
    // Position 200 lies inside the DevMode text, which starts at 21 + 13 + 17 = 51. The choice
    // between A and B makes sure the byte really changes.
    oneByte[200] = static_cast<char>(oneByte[200] == 'A' ? 'B' : 'A');
    std::string recordBroken = fileOf({{"DevMode", devModeText(devMode(kPublic, kOEMDevmodeSize, 0x66))},
                                       {"ControlA Font", controlAText(96)}});
    // A byte of the DevMode text changed, the closing digest made again: the record's digest fails.
    recordBroken[21 + 13 + 17 + 300] = recordBroken[21 + 13 + 17 + 300] == '6' ? '7' : '6';
    // Cuts off the 16 bytes of the old closing digest and makes a new one over the changed text,
    // so the file passes that check and reaches the record's own.
    recordBroken = recordBroken.substr(0, recordBroken.size() - 16);
    recordBroken += md5(recordBroken);
    const std::string newDevMode = devModeText(devMode(kPublic, kOEMDevmodeSize, 0x66));
    struct Case {
        std::string bytes;
        int result;
        const char* what;
    };
    // Here 112 stands for a file whose frame is wrong (header, section, order, closing digest),
    // and 244 for one that fails on a record or has no bytes at all. The 95-line case has a valid
    // DevMode record first, so it shows that all records are checked before any is applied.
    const Case cases[] = {
        {oneByte, 112, "one byte changed: the closing digest"},
        {recordBroken, 244, "a record whose digest fails"},
        {fileOf({{"ControlA Font", controlAText(96)}}), 112, "ControlA first"},
        {fileOf({{"DevMode", newDevMode}}, "SEP\n", "[driversetting]"), 112,
         "the section in other letter case"},
        {fileOf({}), 112, "no record"},
        {fileOf({{"DevMode", newDevMode}, {"ControlA Font", controlAText(95)}}), 244,
         "95 ControlA lines: the device mode is not applied either"},
        {fileOf({{"DevMode", devModeText(devMode(kPublic, 1000 + kOEMDevmodeSize, 0x66))}}), 244,
         "a device mode that cannot be merged"},
        {"XYZ\n" + good.substr(4), 112, "another header"},
        {good.substr(0, 10), 112, "too short for a header and a digest"},
        {"", 244, "an empty file"},
    };
    const Bytes before = printerDevMode();
    // The ControlA texts in these files are empty lines, so applying one by mistake would delete
    // F41. Its survival is the proof that nothing was applied.
    controlA().setValue(u"F41", platform::REG_BINARY, "\x1B\x40", 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        write(u"bad.sep", cases[i].bytes);
        EXPECT_EQ(func.ImportExport(path(u"bad.sep"), 1, kPrinter), cases[i].result)
            << "case " << i << ": " << cases[i].what;
        EXPECT_EQ(printerDevMode(), before) << "case " << i;
        EXPECT_EQ(glyph(u"F41"), (Bytes{0x1B, 0x40})) << "case " << i;
    }
}

TEST_F(SettingsFile, ALegacyHeaderAndADevModeAloneImport) {
    const std::string text = devModeText(devMode(kPublic, kOEMDevmodeSize, 0x77));
    // The header is joined from two strings because the E of "EXP_HEAD" is a hex digit and would
    // be read as part of the escape \xFF.
    write(u"legacy.sep", fileOf({{"DevMode", text}}, std::string("\x12\x6B\xFF") + "EXP_HEAD\n"));
    controlA().setValue(u"F41", platform::REG_BINARY, "\x1B\x40", 2);
    ASSERT_EQ(func.ImportExport(path(u"legacy.sep"), 1, kPrinter), 0);
    EXPECT_EQ(printerDevMode()[100], 0x77);
    EXPECT_EQ(glyph(u"F41"), (Bytes{0x1B, 0x40})) << "a file without ControlA leaves it alone";
    EXPECT_EQ(func.ImportExport(path(u"missing.sep"), 1, kPrinter), 244);
    EXPECT_EQ(func.ImportExport(path(u"legacy.sep"), 1, u"No such printer"), 114);
    EXPECT_EQ(func.ImportExport(u"", 1, kPrinter), 101);
}

// A refused import says in the utility's log what was refused: the file by its path, the printer by its name.
TEST_F(SettingsFile, ARefusedImportIsLoggedWithItsFileOrPrinter) {
    kbxtest::DebugLog log;
    if (!log.ready())
        GTEST_SKIP()
            << "the log took its folder before this test (run it in a process of its own, as ctest does)";
    const std::string text = devModeText(devMode(kPublic, kOEMDevmodeSize, 0x77));
    write(u"other-section.sep", fileOf({{"DevMode", text}}, "SEP\n", "[Other]"));
    write(u"control-first.sep", fileOf({{"ControlA Font", controlAText(96)}}));
    // The last case pairs a bad file with an unknown printer and expects 114, so the printer is
    // looked up before the file's contents are judged.
    const struct {
        const char16_t* file;
        const char16_t* printer;
        int result;
        const char* logged;
    } cases[] = {
        {u"other-section.sep", kPrinter, 112, "other-section.sep"},
        {u"control-first.sep", kPrinter, 112, "control-first.sep"},
        {u"other-section.sep", u"No such printer", 114, "No such printer"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(func.ImportExport(path(c.file), 1, c.printer), c.result) << c.logged;
        const std::string lines = log.taken();
        EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
    }
}

// The built-in spooler, refusing to store a printer's record with the given error.
class RefusingSpooler : public platform::BuiltinSpooler {
public:
    explicit RefusingSpooler(DWORD refusal) : refusal(refusal) {}
    // Replaces storing alone; reading and opening stay with the built-in spooler. A refusal of 0
    // passes the record on, any other value returns without storing it.
    DWORD setPrinter(const platform::PrinterInfo& printer) override {
        return refusal ? refusal : BuiltinSpooler::setPrinter(printer);
    }
    DWORD refusal;
};

// A user who may not change the printer's defaults gets the imported device mode on the utility's handle
// (what its own prints then use); any other refusal fails the import, shown as the file not read (244).
TEST_F(SettingsFile, AnImportThePrinterMayNotStoreGoesToTheHandle) {
    const Bytes stored = printerDevMode();
    const Bytes imported = devMode(kPublic, kOEMDevmodeSize, 0x66);
    write(u"denied.sep", fileOf({{"DevMode", devModeText(imported)}}));
    const struct {
        DWORD refusal;
        int result;
        bool onHandle;
    } cases[] = {{ERROR_ACCESS_DENIED, 0, true}, {ERROR_WRITE_FAULT, 244, false}};
    for (const auto& c : cases) {
        // A fresh handle for each case, so a device mode left on the handle by the first one
        // cannot appear in the second, which expects none.
        platform::closePrinter(app.printer);
        ASSERT_EQ(platform::openPrinter(kPrinter, app.printer), 0u);
        platform::setSpoolerBackend(std::make_unique<RefusingSpooler>(c.refusal));
        const int result = func.ImportExport(path(u"denied.sep"), 1, kPrinter);
        // The refusing spooler is taken out before the checks, and the result is kept until then,
        // so a failed check cannot leave it in place for later tests.
        platform::setSpoolerBackend(nullptr);
        EXPECT_EQ(result, c.result) << c.refusal;
        EXPECT_EQ(printerDevMode(), stored) << c.refusal << ": the printer's record stays as it was";
        const Bytes handle = platform::handleDevMode(app.printer);
        if (c.onHandle) {
            ASSERT_EQ(handle.size(), imported.size()) << c.refusal;
            EXPECT_EQ(handle[100], 0x66) << c.refusal;
        } else {
            EXPECT_TRUE(handle.empty()) << c.refusal;
        }
    }
}

} // namespace

namespace {

TEST_F(SettingsFile, ADriverPaperTravelsAsItsSizeAndComesBackAsTheDriversPaper) {
    // The printer's driver with its description: its forms are the driver's papers, numbered from 256.
    platform::DriverInfo driver;
    driver.name = kDriver;
    driver.dataFile = u"KbxVq.gpd";
    ASSERT_EQ(platform::addPrinterDriver(driver), 0u);
    // Length and width are set to 0, so the size found in the exported file has to come from the
    // driver's description of paper 257.
    Bytes dm = devMode(kPublic, kOEMDevmodeSize, 0x11, 257); // "58 x 100 mm"
    put16(dm, 80, 0);
    put16(dm, 82, 0);
    setPrinterDevMode(dm);
    ASSERT_EQ(func.ImportExport(path(u"paper.sep"), 2, kPrinter), 0);
    const std::string file = read(u"paper.sep");
    // The exported public part names the size, not the driver's number: paper 256, 1000 x 580.
    const std::size_t at = file.find("DevMode") + 13 + 17;
    // Bytes 78 to 81, low byte first: 00 01 is 256 and E8 03 is 1000. At byte 82, 44 02 is 580.
    EXPECT_EQ(file.substr(at + 3 * 78, 12), "00\n01\nE8\n03\n") << "paper 256, length 1000";
    EXPECT_EQ(file.substr(at + 3 * 82, 6), "44\n02\n") << "width 580";

    // The printer now has paper 9, the number an import without a match would keep. Ending with
    // 257 therefore shows that the size was looked up.
    setPrinterDevMode(devMode(kPublic, kOEMDevmodeSize, 0x11, 9));
    // A new object, so nothing the export may have kept in func can help the import.
    CPrinterDataFileFunc importer;
    importer.mainApp = &app;
    ASSERT_EQ(importer.ImportExport(path(u"paper.sep"), 1, kPrinter), 0);
    const Bytes after = printerDevMode();
    ASSERT_GE(after.size(), kPublic);
    EXPECT_EQ(after[78] | (after[79] << 8), 257) << "the driver's paper of that size";
}

} // namespace

namespace {

TEST_F(SettingsFile, APrinterWithoutAStoredDeviceModeExportsItsDriversDefaults) {
    // As a queue made without opening its preferences: the driver's UI module knows the defaults.
    platform::DriverInfo driver;
    driver.name = kDriver;
    driver.configFile = u"KbxVqUi.dll";
    driver.dataFile = u"KbxVq.gpd";
    ASSERT_EQ(platform::addPrinterDriver(driver), 0u);
    // An empty device mode in the record leaves the driver's module as the source of the sizes
    // checked below.
    setPrinterDevMode({});
    ASSERT_EQ(func.ImportExport(path(u"defaults.sep"), 2, kPrinter), 0);
    const std::string file = read(u"defaults.sep");
    // The record's length: 17 + 3 bytes of text per device-mode byte, public part and private part.
    char record[32];
    std::snprintf(record, sizeof record,
                  "DevMode%05d=", static_cast<int>(17 + 3 * (kPublic + kOEMDevmodeSize)));
    EXPECT_NE(file.find(record), std::string::npos) << file.substr(0, 64);

    // The import goes into the same defaults and stores them with the file's values.
    ASSERT_EQ(func.ImportExport(path(u"defaults.sep"), 1, kPrinter), 0);
    EXPECT_EQ(printerDevMode().size(), kPublic + kOEMDevmodeSize);
}

} // namespace
