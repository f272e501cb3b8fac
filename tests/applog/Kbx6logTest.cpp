/*
 * Loads the built Kbx6log module afresh for each test, calls its exports by name through plain
 * function pointers, and judges them by their return codes and by the bytes they leave in a log
 * folder below a temporary root. The fixture's manual clock fixes the time stamps, and its tick
 * decides whether a line is written at once or stays pending. The registry value Tech and the
 * switch arguments decide whether a call writes at all. Loading creates the log folder and
 * unloading writes what is still pending, so the clock must be in place before the load and stay
 * until after the unload.
 */
#include "TempRoot.h"

#include "platform/clipboard/Clipboard.h"
#include "platform/clock/Clock.h"
#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

using LineFn = int32_t (*)(const char16_t*, int32_t, int32_t);
using TechLineFn = int32_t (*)(const char16_t*, int32_t);
using ErrFn = int32_t (*)(int32_t, const char16_t*, const char16_t*, const char*, int32_t, int32_t, uint32_t,
                          int32_t, int32_t, int32_t);
using ErrRegFn = int32_t (*)(int32_t, const char16_t*, const char16_t*, const char*, int32_t, uint32_t,
                             int32_t, int32_t, int32_t);
using CopyFn = int32_t (*)(const char16_t*, int32_t);
using CopyRenameFn = int32_t (*)(const char16_t*, int32_t, int32_t);
using VoidFn = int32_t (*)();
using DataFn = int32_t (*)(const char16_t*, const void*, uint32_t, int32_t, int32_t);

// Each test gets its own root, its own clock and a freshly loaded library (load and unload run as process
// attach and detach).
class Kbx6log : public ::testing::Test {
protected:
    // The clock goes in first because loading already runs library code. A failed load is a fatal
    // failure inside SetUp, so gtest skips the test body.
    void SetUp() override {
        setClock(&clock);
        load();
    }
    // Unloading comes first, as it still writes pending lines. The clock and the clipboard source
    // are then withdrawn, because both can refer to objects that end with the test.
    void TearDown() override {
        lib.unload();
        setClock(nullptr);
        setClipboardTextSource({});
    }
    // Also called in the middle of a test to load the library again. There a failed ASSERT leaves
    // just this helper and not the calling test.
    void load() {
        DWORD err = 0;
        lib = Module::load(kbxtest::builtBinFolder() / moduleFileName("Kbx6log"), &err);
        ASSERT_TRUE(lib.isLoaded()) << "error " << err;
    }
    // Uses EXPECT because ASSERT needs a function that returns void. A pointer obtained here is
    // good until the library is unloaded; fetch it again after a reload.
    template <class F> F fn(const char* name) {
        F f = lib.function<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // Creates the key when it is missing. An empty optional deletes the value but leaves the key,
    // which is a different case from a missing key.
    static void setTech(const std::optional<DWORD>& value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key), ERROR_SUCCESS);
        if (value)
            ASSERT_EQ(key.setDword(u"Tech", *value), ERROR_SUCCESS);
        else
            key.deleteValue(u"Tech");
    }
    fs::path logs() const { return root.path() / "C" / "DNL" / "Kabrix Didovav" / "Logs"; }
    // A log file as UTF-8 text without its byte order mark; "<no bom>" in front when the mark is missing.
    std::string logText(const char* file) const {
        // A missing or empty file is expected to read as empty text, so a search in it simply
        // finds nothing. A lone byte gives "<short>".
        auto bytes = kbxtest::readFileBytes(logs() / file);
        if (bytes.size() < 2)
            return bytes.empty() ? std::string() : "<short>";
        std::string prefix = (bytes[0] == 0xFF && bytes[1] == 0xFE) ? "" : "<no bom>";
        std::u16string text;
        // Joins byte pairs with the low byte first: 0x41, 0x00 becomes 0x0041, the letter A. The
        // loop skips the first two bytes even when they are no mark, and drops an odd last byte.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
        return prefix + utf16ToUtf8(text);
    }

    // Members are destroyed in reverse order: the library goes before the clock it reads and
    // before the folder it writes to.
    kbxtest::TempRoot root;
    ManualClock clock;
    Module lib;
};

// The start time of ManualClock as the log prints it, 24 characters with the final space. Tests
// move the tick alone, so the stamp stays the same.
constexpr const char* kStamp = "2024-05-06 07:08:09.010 ";

TEST_F(Kbx6log, ExportsAllThirtyFourNames) {
    static const char* names[] = {"KbxOutputLog_APP_INFO",
                                  "KbxOutputLog_DRV_INFO",
                                  "KbxOutputLog_MON_INFO",
                                  "KbxOutputLog_COM_INFO",
                                  "KbxOutputLog_APP_DBG",
                                  "KbxOutputLog_DRV_DBG",
                                  "KbxOutputLog_MON_DBG",
                                  "KbxOutputLog_COM_DBG",
                                  "KbxOutputLog_APP_DBG_CONV",
                                  "KbxOutputLog_DRV_DBG_CONV",
                                  "KbxOutputLog_MON_DBG_CONV",
                                  "KbxOutputLog_COM_DBG_CONV",
                                  "KbxOutputLog_WORD_INFO",
                                  "KbxOutputLog_EXCEL_INFO",
                                  "KbxOutputLog_ACCESS_INFO",
                                  "KbxOutputLog_OUTLOOK_INFO",
                                  "KbxOutputLog_CTS_INFO",
                                  "KbxOutputLog_WORD_DBG",
                                  "KbxOutputLog_EXCEL_DBG",
                                  "KbxOutputLog_ACCESS_DBG",
                                  "KbxOutputLog_OUTLOOK_DBG",
                                  "KbxOutputLog_CTS_DBG",
                                  "KbxOutputLog_WORD_DBG_CONV",
                                  "KbxOutputLog_EXCEL_DBG_CONV",
                                  "KbxOutputLog_ACCESS_DBG_CONV",
                                  "KbxOutputLog_OUTLOOK_DBG_CONV",
                                  "KbxOutputLog_CTS_DBG_CONV",
                                  "Reg_Check_Value",
                                  "KbxOutputLog_ERR",
                                  "KbxOutputLog_ERR_RegCheck",
                                  "KbxOutputLog_Copy_File",
                                  "KbxOutputLog_Copy_File_Rename",
                                  "KbxOutputClipboard",
                                  "KbxOutputFileData"};
    // Breaks the build when a name is added or removed without changing the count here and in the
    // test's name.
    static_assert(std::size(names) == 34);
    for (const char* n : names)
        EXPECT_NE(lib.symbol(n), nullptr) << n;
    // The plain name and its _CONV twin are one function under two names, so testing either covers
    // both.
    EXPECT_EQ(lib.symbol("KbxOutputLog_APP_DBG"), lib.symbol("KbxOutputLog_APP_DBG_CONV"));
    // Nothing of the library's own C++ leaks out.
    EXPECT_EQ(lib.symbol("_ZN7kbx6log9LogWriter8instanceEv"), nullptr);
}

TEST_F(Kbx6log, LogFolderIsPrivateToItsUser) {
    struct stat st {};
    // No export has been called yet, so the folder must come from the load itself. The mask drops
    // the file type bits before the comparison with 0700.
    ASSERT_EQ(::stat(logs().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Every entry point writes its category's prefix into its category's file.
TEST_F(Kbx6log, LinePrefixesAndFilesPerEntryPoint) {
    // Entry points without a switch argument write nothing unless Tech is 1.
    setTech(1);
    struct Row {
        const char* entry;
        // Chooses the signature: true takes text, switch and flushNow, false takes text and
        // flushNow. Calling through the wrong pointer type would be undefined behaviour.
        bool hasSwitch;
        const char* file;
        const char* prefix;
    };
    static const Row rows[] = {
        {"KbxOutputLog_APP_INFO", true, "APP.log", "[APP:INFO] "},
        {"KbxOutputLog_DRV_INFO", true, "DRV.log", "[DRV:INFO] "},
        {"KbxOutputLog_MON_INFO", true, "MON.log", "[MON:INFO] "},
        {"KbxOutputLog_COM_INFO", true, "COM.log", "[COM:INFO] "},
        {"KbxOutputLog_APP_DBG", true, "APP.log", "[APP:DBG] "},
        {"KbxOutputLog_DRV_DBG_CONV", true, "DRV.log", "[DRV:DBG] "},
        {"KbxOutputLog_MON_DBG", true, "MON.log", "[MON:DBG] "},
        {"KbxOutputLog_COM_DBG_CONV", true, "COM.log", "[COM:DBG] "},
        {"KbxOutputLog_WORD_INFO", false, "DOC.log", "[DOC:INFO] "},
        {"KbxOutputLog_EXCEL_INFO", false, "XLS.log", "[XLS:INFO] "},
        {"KbxOutputLog_ACCESS_INFO", false, "MDB.log", "[MDB:INFO] "},
        {"KbxOutputLog_OUTLOOK_INFO", false, "WAB.log", "[WAB:INFO] "},
        {"KbxOutputLog_CTS_INFO", false, "CTS.log", "[CTS:INFO] "},
        {"KbxOutputLog_WORD_DBG_CONV", false, "DOC.log", "[DOC:DBG] "},
        {"KbxOutputLog_EXCEL_DBG", false, "XLS.log", "[XLS:DBG] "},
        {"KbxOutputLog_ACCESS_DBG", false, "MDB.log", "[MDB:DBG] "},
        {"KbxOutputLog_OUTLOOK_DBG_CONV", false, "WAB.log", "[WAB:DBG] "},
        {"KbxOutputLog_CTS_DBG", false, "CTS.log", "[CTS:DBG] "},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Several rows share a file, and each comparison is with the whole file, so the previous
        // row's line has to go first.
        fs::remove(logs() / r.file);
        // The tick stands still through the loop, so flushNow 1 is needed to get each line to disk
        // at once.
        int32_t rc = r.hasSwitch ? fn<LineFn>(r.entry)(u"Import Database:OK:Click", 1, 1)
                                 : fn<TechLineFn>(r.entry)(u"Import Database:OK:Click", 1);
        EXPECT_NE(rc, 0) << "row " << i;
        EXPECT_EQ(logText(r.file), std::string(kStamp) + r.prefix + "Import Database:OK:Click\r\n")
            << "row " << i;
    }
}

TEST_F(Kbx6log, SwitchZeroWritesNothingWhateverTech) {
    // Tech is open here, so the switch alone can be what holds the lines back. A suppressed call
    // reports 1, not 0. For KbxOutputLog_ERR the switch is the sixth argument.
    setTech(1);
    EXPECT_EQ(fn<LineFn>("KbxOutputLog_APP_INFO")(u"x", 0, 1), 1);
    EXPECT_EQ(fn<ErrFn>("KbxOutputLog_ERR")(1, u"[1] x", u"", "a.cpp", 1, 0, 5, 0, 0, 1), 1);
    EXPECT_FALSE(fs::exists(logs() / "APP.log"));
}

TEST_F(Kbx6log, TechGatesCategoriesFiveToNine) {
    struct Row {
        std::optional<DWORD> tech;
        // Separates a missing value from a missing key. Both must close the gate, as must 0 and 2;
        // 1 opens it.
        bool keyPresent;
        int32_t expectedRegCheck;
        bool written;
    };
    static const Row rows[] = {
        {1, true, 1, true},
        {2, true, 0, false},
        {0, true, 0, false},
        {std::nullopt, true, 0, false},  // value missing
        {std::nullopt, false, 0, false}, // key missing
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Removes the whole key, so no row inherits the value of the row before.
        RegistryKey::deleteTree(RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC");
        if (r.keyPresent)
            setTech(r.tech);
        fs::remove(logs() / "XLS.log");
        EXPECT_EQ(fn<VoidFn>("Reg_Check_Value")(), r.expectedRegCheck) << "row " << i;
        int32_t rc = fn<TechLineFn>("KbxOutputLog_EXCEL_INFO")(u"line", 1);
        EXPECT_EQ(fs::exists(logs() / "XLS.log"), r.written) << "row " << i;
        // A call held back by the gate reports exactly 1, the same as one held back by a switch of
        // 0.
        if (!r.written) {
            EXPECT_EQ(rc, 1) << "row " << i;
        }
    }
}

TEST_F(Kbx6log, TechValueOfAnotherTypeStillCounts) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\KXC", key), ERROR_SUCCESS);
    // The stored type is ignored and the four bytes are read as a little-endian number: 1, 0, 0, 0
    // gives 1. The string below gives 0x31, which is 49 and so does not open the gate.
    const uint8_t one[4] = {1, 0, 0, 0};
    key.setValue(u"Tech", REG_BINARY, one, 4);
    EXPECT_EQ(fn<VoidFn>("Reg_Check_Value")(), 1);
    key.setString(u"Tech", u"1"); // 4 bytes: '1', 0 -> 0x00000031
    EXPECT_EQ(fn<VoidFn>("Reg_Check_Value")(), 0);
}

// Lines of calls that start in the tick at which the previous call on the group ended stay pending.
TEST_F(Kbx6log, FlushRuleFollowsTheTick) {
    auto app = fn<LineFn>("KbxOutputLog_APP_INFO");
    // The return value tells the two outcomes apart: nonzero means the text was written, 0 that it
    // waits in memory.
    clock.tick = 100;
    EXPECT_NE(app(u"first", 1, 0), 0);  // the first call after load: end tick 0 differs
    EXPECT_EQ(app(u"second", 1, 0), 0); // same tick: pending
    EXPECT_EQ(app(u"third", 1, 2), 0);  // flushNow 2 does not force
    std::string text = logText("APP.log");
    EXPECT_NE(text.find("first"), std::string::npos);
    EXPECT_EQ(text.find("second"), std::string::npos);
    // A forced write takes the waiting lines along, oldest first, so the file ends up in call
    // order.
    EXPECT_NE(app(u"fourth", 1, 1), 0); // flushNow 1 does
    text = logText("APP.log");
    EXPECT_LT(text.find("second"), text.find("third"));
    EXPECT_LT(text.find("third"), text.find("fourth"));
    // The forced write ended in tick 100 as well, so this line has to wait again.
    EXPECT_EQ(app(u"fifth", 1, 0), 0);
    clock.tick = 101;
    EXPECT_NE(app(u"sixth", 1, 0), 0); // the tick moved on: everything pending goes with it
    text = logText("APP.log");
    EXPECT_LT(text.find("fifth"), text.find("sixth"));
    // Exactly one byte order mark, at the start.
    auto bytes = kbxtest::readFileBytes(logs() / "APP.log");
    // Counts marks at each two-byte unit. The file was written in several goes, and a mark put in
    // front of each of them would show up here.
    int marks = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        marks += bytes[i] == 0xFF && bytes[i + 1] == 0xFE;
    EXPECT_EQ(marks, 1);
}

TEST_F(Kbx6log, GroupsKeepTheirOwnTicks) {
    // With one tick shared by both groups the DRV call would fall into the tick in which the APP
    // call ended and return 0.
    clock.tick = 7;
    EXPECT_NE(fn<LineFn>("KbxOutputLog_APP_INFO")(u"a", 1, 0), 0);
    EXPECT_NE(fn<LineFn>("KbxOutputLog_DRV_INFO")(u"d", 1, 0), 0); // DRV's end tick is still 0
    EXPECT_EQ(fn<LineFn>("KbxOutputLog_APP_INFO")(u"a2", 1, 0), 0);
}

TEST_F(Kbx6log, PendingTextOfSharedGroupLandsInAppLogAtUnload) {
    setTech(1);
    clock.tick = 5;
    auto xls = fn<TechLineFn>("KbxOutputLog_EXCEL_DBG");
    EXPECT_NE(xls(u"written", 0), 0);
    // Same tick and no flushNow, so the line is still in memory when the library is unloaded.
    EXPECT_EQ(xls(u"pending", 0), 0);
    lib.unload();
    // The unload writes the leftover text of this group to APP.log and not to the category's own
    // file; the line's prefix still tells where it came from.
    EXPECT_EQ(logText("XLS.log").find("pending"), std::string::npos);
    EXPECT_NE(logText("APP.log").find("[XLS:DBG] pending"), std::string::npos);
}

TEST_F(Kbx6log, LongLineIsCutAt1023Characters) {
    const std::u16string text(3000, u'x');
    fn<LineFn>("KbxOutputLog_APP_INFO")(text.c_str(), 1, 1);
    // The limit covers the whole line and not just the caller's text: 24 characters of stamp and
    // 11 of prefix leave 988 for the rest.
    const std::string t = logText("APP.log");
    EXPECT_EQ(t.size(), 1023u);
    EXPECT_EQ(t.substr(0, 35), std::string(kStamp) + "[APP:INFO] ");
}

TEST_F(Kbx6log, FormatCharactersInTextAreNotFormats) {
    // The text must come out as it went in. Used as a format string, it would make %s and %n read
    // arguments that nobody passed.
    fn<LineFn>("KbxOutputLog_APP_INFO")(u"%s%n%d %%", 1, 1);
    EXPECT_EQ(logText("APP.log"), std::string(kStamp) + "[APP:INFO] %s%n%d %%\r\n");
}

TEST_F(Kbx6log, ErrorLineForms) {
    struct Row {
        // 1 to 4 are APP, DRV, MON and COM, 6 is XLS and 9 is CTS. The calls with 0 and 10 after
        // the loop lie outside the range and return 0.
        int32_t category;
        uint32_t code;
        int32_t raw;
        int32_t fatal;
        const char* file;
        const char* expected; // after the time stamp
    };
    // With raw 0 a small code gets 0x20000000 added, so 0x12 prints as 0x20000012, while
    // 0x20003005 and 0x80004005 stay as they are and code 0 drops the bracket altogether. With raw
    // 1 the code is printed untouched, even 0. Fatal 1 turns ERR into FATAL.
    static const Row rows[] = {
        {1, 0x3005, 0, 0, "APP.log", "[APP:ERR] [3003] m [0x20003005:ex] {src.cpp:318}\r\n"},
        {1, 0x20003005, 0, 0, "APP.log", "[APP:ERR] [3003] m [0x20003005:ex] {src.cpp:318}\r\n"},
        {1, 0x80004005, 0, 0, "APP.log", "[APP:ERR] [3003] m [0x80004005:ex] {src.cpp:318}\r\n"},
        {2, 2, 1, 0, "DRV.log", "[DRV:ERR] [3003] m [0x00000002:ex] {src.cpp:318}\r\n"},
        {3, 0, 1, 0, "MON.log", "[MON:ERR] [3003] m [0x00000000:ex] {src.cpp:318}\r\n"},
        {4, 0, 0, 0, "COM.log", "[COM:ERR] [3003] m {src.cpp:318}\r\n"},
        {9, 0x3005, 0, 1, "CTS.log", "[CTS:FATAL] [3003] m [0x20003005:ex] {src.cpp:318}\r\n"},
        {6, 0x12, 0, 0, "XLS.log", "[XLS:ERR] [3003] m [0x20000012:ex] {src.cpp:318}\r\n"},
    };
    auto err = fn<ErrFn>("KbxOutputLog_ERR");
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        fs::remove(logs() / r.file);
        // After the source name and its line number come the switch, the code, raw, fatal and
        // flushNow.
        EXPECT_NE(err(r.category, u"[3003] m", u"ex", "src.cpp", 318, 1, r.code, r.raw, r.fatal, 1), 0)
            << "row " << i;
        EXPECT_EQ(logText(r.file), std::string(kStamp) + r.expected) << "row " << i;
    }
    EXPECT_EQ(err(10, u"m", u"", "s", 1, 1, 1, 0, 0, 1), 0);
    EXPECT_EQ(err(0, u"m", u"", "s", 1, 1, 1, 0, 0, 1), 0);
}

TEST_F(Kbx6log, ErrorLineSourceNameFromOemCodePage) {
    // The library is already loaded at this point, so the language has to be looked up no earlier
    // than the call. The variable belongs to the whole process and is removed again so that later
    // tests do not run with it.
    setenv("KBX_LANG", "ja_JP", 1);
    fn<ErrFn>("KbxOutputLog_ERR")(1, u"m", u"", "\x83\x65\x83\x58\x83\x67.cpp", 2, 1, 0, 0, 0,
                                  1); // テスト.cpp
    unsetenv("KBX_LANG");
    EXPECT_NE(logText("APP.log").find("{\u30c6\u30b9\u30c8.cpp:2}"), std::string::npos) << logText("APP.log");
}

TEST_F(Kbx6log, ErrRegCheckGates) {
    auto reg = fn<ErrRegFn>("KbxOutputLog_ERR_RegCheck");
    setTech(1);
    // Category 1 is refused even with Tech at 1, while category 9 passes. Unlike the other gated
    // calls, a refusal here returns 0.
    EXPECT_EQ(reg(1, u"m", u"", "s", 1, 5, 0, 0, 1), 0);
    EXPECT_FALSE(fs::exists(logs() / "APP.log"));
    EXPECT_NE(reg(9, u"m", u"", "s", 1, 5, 0, 0, 1), 0);
    // An empty extra text leaves the colon in place, and code 5 gets the same 0x20000000 as in
    // KbxOutputLog_ERR.
    EXPECT_NE(logText("CTS.log").find("[CTS:ERR] m [0x20000005:]"), std::string::npos);
    setTech(2);
    // Without this the file from the accepted call above would still be there and the check below
    // would fail.
    fs::remove(logs() / "CTS.log");
    EXPECT_EQ(reg(9, u"m", u"", "s", 1, 5, 0, 0, 1), 0);
    EXPECT_FALSE(fs::exists(logs() / "CTS.log"));
}

TEST_F(Kbx6log, CopiesKeepTheLatestFileOfEachKind) {
    const fs::path docs = root.path() / "C" / "data";
    kbxtest::writeFileBytes(docs / "one.csv", {'1'});
    kbxtest::writeFileBytes(docs / "two.csv", {'2', '2'});
    auto rename = fn<CopyRenameFn>("KbxOutputLog_Copy_File_Rename");
    // The second argument picks the kind and with it the target name, the third is the switch.
    // Kind 0 is accepted and 16 is refused.
    EXPECT_EQ(rename(u"C:\\data\\one.csv", 0, 1), 1);
    EXPECT_EQ(rename(u"C:\\data\\one.csv", 16, 1), 0);
    // A switch of 0 reports 1 without copying, hence the check that the file is absent.
    EXPECT_EQ(rename(u"C:\\data\\one.csv", 7, 0), 1);
    EXPECT_FALSE(fs::exists(logs() / "Import_LogOut.csv"));
    EXPECT_EQ(rename(u"C:\\data\\one.csv", 7, 1), 1);
    // The second copy of kind 7 replaces the first: the file holds the two bytes of two.csv, with
    // nothing left of one.csv.
    EXPECT_EQ(rename(u"C:\\data\\two.csv", 7, 1), 1);
    EXPECT_EQ(kbxtest::readFileBytes(logs() / "Import_LogOut.csv"), (std::vector<unsigned char>{'2', '2'}));
    // Kind 1 sets the extension too: a .csv source is stored as .kx.
    EXPECT_EQ(rename(u"C:\\data\\one.csv", 1, 1), 1);
    EXPECT_TRUE(fs::exists(logs() / "LabelFile_LogOut.kx"));
    EXPECT_EQ(rename(u"C:\\data\\missing.csv", 6, 1), 0);
    // A failed copy leaves no partial file behind.
    for (const auto& e : fs::directory_iterator(logs()))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);

    auto copy = fn<CopyFn>("KbxOutputLog_Copy_File");
    EXPECT_EQ(copy(u"C:\\data\\one.csv", 1), 1);
    EXPECT_EQ(kbxtest::readFileBytes(logs() / "one.csv"), (std::vector<unsigned char>{'1'}));
    EXPECT_EQ(copy(u"C:\\data\\none.csv", 1), 0);
    // A path that ends in a separator has no file name to copy under.
    EXPECT_EQ(copy(u"C:\\data\\", 1), 0);
}

TEST_F(Kbx6log, ClipboardDumpHoldsOnlyTheLatestText) {
    auto dump = fn<VoidFn>("KbxOutputClipboard");
    setTech(1);
    EXPECT_EQ(dump(), 0); // no clipboard text
    std::u16string current = u"first";
    // The lambda reads the local string by reference, so assigning to it later changes the
    // clipboard. TearDown removes the source once the string is gone.
    setClipboardTextSource([&]() -> std::optional<std::u16string> { return current; });
    // There is text now, so the 0 below can come from nothing but the gate.
    setTech(0);
    EXPECT_EQ(dump(), 0);
    setTech(1);
    EXPECT_EQ(dump(), 1);
    current = u"second\r\nline";
    EXPECT_EQ(dump(), 1);
    // The whole file is compared, so the first text must be gone. The stamp has a line of its own,
    // and no line end is added after the text.
    EXPECT_EQ(logText("Clip.txt"), "2024-05-06 07:08:09.010\r\nsecond\r\nline");
}

TEST_F(Kbx6log, DataDumpsAppendOrReplace) {
    auto data = fn<DataFn>("KbxOutputFileData");
    // The fourth argument is the switch and the fifth chooses between appending (0) and replacing
    // (1). Here a switch of 0 returns 0, unlike in the line functions.
    EXPECT_EQ(data(u"DrvPrintData.job", "ab", 2, 0, 0), 0);
    EXPECT_EQ(data(u"DrvPrintData.job", "ab", 2, 1, 0), 1);
    EXPECT_EQ(data(u"DrvPrintData.job", "cd", 2, 1, 0), 1);
    // The bytes land as given, with no byte order mark, stamp or line end around them.
    EXPECT_EQ(kbxtest::readFileBytes(logs() / "DrvPrintData.job"),
              (std::vector<unsigned char>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(data(u"DrvPrintData.job", "ef", 2, 1, 1), 1);
    EXPECT_EQ(kbxtest::readFileBytes(logs() / "DrvPrintData.job"), (std::vector<unsigned char>{'e', 'f'}));
    // Names stay inside the log folder.
    EXPECT_EQ(data(u"..\\escape.job", "x", 1, 1, 0), 0);
    EXPECT_EQ(data(u"../escape.job", "x", 1, 1, 0), 0);
    EXPECT_FALSE(fs::exists(logs().parent_path() / "escape.job"));
}

TEST_F(Kbx6log, NotReadyWhenTheFolderCannotBeMade) {
    // The folder is made during the load, so the library must go before the drive is replaced and
    // come back afterwards.
    lib.unload();
    fs::remove_all(root.path() / "C");
    kbxtest::writeFileBytes(root.path() / "C", {'x'}); // the drive is a file: nothing can be made below it
    load();
    EXPECT_EQ(fn<LineFn>("KbxOutputLog_APP_INFO")(u"x", 1, 1), 0);
    // The switch is looked at before readiness: 0 still reports 1 here, while the same call with
    // switch 1 reports 0.
    EXPECT_EQ(fn<LineFn>("KbxOutputLog_APP_INFO")(u"x", 0, 1), 1);
    EXPECT_EQ(fn<ErrFn>("KbxOutputLog_ERR")(1, u"m", u"", "s", 1, 1, 1, 0, 0, 1), 0);
    EXPECT_EQ(fn<DataFn>("KbxOutputFileData")(u"a", "x", 1, 1, 0), 0);
    // The copy reports 1 even though there is neither a log folder nor a source file.
    EXPECT_EQ(fn<CopyFn>("KbxOutputLog_Copy_File")(u"C:\\x", 1), 1);
}

// A category file that cannot be opened (here: a folder in its place) keeps the pending lines for a later
// call, up to the threshold; past it they are dropped.
TEST_F(Kbx6log, UnopenableFileKeepsLinesUntilTheThresholdThenDrops) {
    auto app = fn<LineFn>("KbxOutputLog_APP_INFO");
    // A folder of that name makes opening the file fail, even for root, whom file permissions
    // would not stop.
    fs::create_directory(logs() / "APP.log");
    EXPECT_EQ(app(u"kept", 1, 1), 0);
    fs::remove(logs() / "APP.log");
    // Once the file can be opened, the line that was kept goes out ahead of the new one.
    EXPECT_NE(app(u"next", 1, 1), 0);
    std::string text = logText("APP.log");
    EXPECT_LT(text.find("kept"), text.find("next"));

    fs::remove(logs() / "APP.log");
    fs::create_directory(logs() / "APP.log");
    // 900 characters keep each line below the cut at 1023, so the whole filler counts towards the
    // threshold.
    const std::u16string filler(900, u'f');
    int calls = 0;
    // About 160 calls are enough to pass the threshold once, so 400 calls pass it more than once.
    while (calls < 400) { // 400 x ~935 units passes 150528
        app((u"dropped " + filler).c_str(), 1, 1);
        ++calls;
    }
    fs::remove(logs() / "APP.log");
    EXPECT_NE(app(u"fresh", 1, 1), 0);
    text = logText("APP.log");
    EXPECT_NE(text.find("fresh"), std::string::npos);
    // Whatever was pending when the threshold was passed is gone; what came after is at most the remainder.
    EXPECT_LT(text.size(), size_t(400) * 935);
}

// A write that fails after the file was opened is not retried: the pending text is cleared all the same, so a
// later write does not repeat what may have partly landed.
TEST_F(Kbx6log, FailedWriteAfterOpenClearsThePendingText) {
    auto app = fn<LineFn>("KbxOutputLog_APP_INFO");
    // A symbolic link to Linux's always-full device separates a failed write from a failed open,
    // which would keep the text.
    fs::create_symlink("/dev/full", logs() / "APP.log"); // opens, but every write fails
    EXPECT_EQ(app(u"lost", 1, 1), 0);
    // Removes the link itself and not the device it points to, so the next call can create an
    // ordinary file.
    fs::remove(logs() / "APP.log");
    EXPECT_NE(app(u"next", 1, 1), 0);
    EXPECT_EQ(logText("APP.log"), std::string(kStamp) + "[APP:INFO] next\r\n");
}

// Two processes appending to one file at once: every line arrives whole, once, behind one byte order mark.
TEST_F(Kbx6log, TwoProcessesAppendWithoutLosingOrTearingLines) {
    constexpr int kLines = 400;
    // Unloading before the fork makes each child load a library of its own, with no inherited
    // pending text or ticks. Without the manual clock real time runs, so ticks move on between
    // calls.
    lib.unload();
    setClock(nullptr);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            Module m = Module::load(kbxtest::builtBinFolder() / moduleFileName("Kbx6log"));
            auto f = m.function<LineFn>("KbxOutputLog_APP_INFO");
            for (int i = 0; i < kLines; ++i) {
                std::u16string line = utf8ToUtf16("writer " + std::to_string(c) + " line " +
                                                  std::to_string(i) + " " + std::string(200, char('a' + c)));
                // Every third line is forced out and the others follow the tick, so forced and
                // delayed writes of both processes mix.
                f(line.c_str(), 1, i % 3 == 0 ? 1 : 0);
            }
            // _exit runs no destructors, so the explicit unload is what gets the last pending
            // lines to disk. _exit in turn keeps the child from running the fixture's cleanup on
            // the folder it shares with its parent.
            m.unload();
            _exit(0);
        }
    }
    // Both children must be finished before the file is read. A crash or a nonzero exit code ends
    // the test here.
    for (pid_t p : children) {
        int status = 0;
        waitpid(p, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = logText("APP.log");
    // rfind with position 0 looks at the start of the text alone, so this asks whether logText put
    // its warning in front.
    ASSERT_EQ(text.rfind("<no bom>", 0), std::string::npos);
    int count[2] = {0, 0};
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "unterminated line at " << pos;
        std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        size_t w = line.find("writer ");
        ASSERT_NE(w, std::string::npos) << line;
        // "writer " has 7 characters, so the digit that follows is the number of the process.
        int c = line[w + 7] - '0';
        ASSERT_TRUE(c == 0 || c == 1) << line;
        // The last 200 characters must all be the writer's own letter. A line cut short or mixed
        // with the other process's text would break the run.
        EXPECT_EQ(line.substr(line.size() - 200), std::string(200, char('a' + c))) << line;
        // The line number must equal the count of this writer's lines so far, so a lost, repeated
        // or reordered line shows up at once. The two writers may interleave freely.
        EXPECT_NE(line.find(" line " + std::to_string(count[c]) + " "), std::string::npos) << line;
        ++count[c];
    }
    EXPECT_EQ(count[0], kLines);
    EXPECT_EQ(count[1], kLines);
}

} // namespace
