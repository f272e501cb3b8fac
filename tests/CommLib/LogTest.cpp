/*
 * Tests the shared log from the choice of what a message becomes (a line, a trace entry, a dump or
 * nothing) down to the bytes, names and modes of the files it leaves. Most tests build a private
 * root, a clock that stands still and a log object with a pinned level, then write through that
 * object and read the daily file back. The stopped clock makes file names and line prefixes
 * predictable, and a test moves it by hand to reach the next day or the next reading of the
 * settings. The root is set up before the log writes, so that its files land in the test's own
 * folders. Some file tests need root or a second user and skip themselves otherwise.
 */
#include "FileModes.h"
#include "LogTestSupport.h"
#include "OtherUser.h"

#include "CommLib/WideFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kbxtest;
namespace fs = std::filesystem;

namespace {

// --- classification -----------------------------------------------------------------------------

struct ClassifyCase {
    // Names the rule behind the row and is printed when the row fails.
    const char* source;
    // The level setting of the log, a set of bits; the flags below are those of a single message.
    DWORD mask;
    DWORD flags;
    DWORD expected;
};

// The mask 0x12 is the error bit 0x2 plus the information bit 0x10. A message whose level is off
// goes to the trace ring if the error bit is on, as the ring is there to explain a later error;
// under 0x10 alone it is dropped. The 0x400 level is dropped even with errors on.
const ClassifyCase kClassifyCases[] = {
    {"rule: 0x12 writes errors", 0x12, LOG_ERROR, LOG_CLASS_WRITE},
    {"rule: 0x12 writes information", 0x12, LOG_INFO, LOG_CLASS_WRITE},
    {"rule: 0x12, a warning leaves a trace entry", 0x12, LOG_WARNING, LOG_CLASS_TRACE_RING},
    {"rule: 0x12, a 0x400 message leaves nothing", 0x12, LOG_VERBOSE, LOG_CLASS_DROP},
    {"rule: debug and trace kept in the ring while errors are on", 0x2, LOG_DEBUG | LOG_TRACE,
     LOG_CLASS_TRACE_RING},
    {"rule: errors off, nothing kept", 0x10, LOG_DEBUG, LOG_CLASS_DROP},
    {"rule: bit 31 drops everything", 0x80000012, LOG_ERROR, LOG_CLASS_DROP},
    {"default 0 enables nothing", 0, LOG_ERROR, LOG_CLASS_DROP},
    {"rule: dump flag enabled with 0x1000 gives a hex dump", 0x1000, LOG_DUMP_READ, LOG_CLASS_HEX_DUMP},
    {"rule: send dump with 0x2000", 0x2000, LOG_DUMP_SEND, LOG_CLASS_HEX_DUMP},
    {"rule: third dump flag alone gives a binary dump", 0x200000, LOG_DUMP_BINARY, LOG_CLASS_BINARY_DUMP},
    {"rule: dump bit together with a level bit is still a dump", 0x10, LOG_INFO | LOG_DUMP_SEND,
     LOG_CLASS_BINARY_DUMP},
};

TEST(SharedLogClassify, FlagsAgainstMask) {
    TempRoot root;
    CInterface log;
    for (std::size_t i = 0; i < std::size(kClassifyCases); ++i) {
        const auto& c = kClassifyCases[i];
        // One log object serves the whole table, so the mask is pinned anew before each row is
        // classified.
        fixLevel(log, c.mask);
        EXPECT_EQ(ClassifyLogFlags(c.flags, &log), c.expected) << "row " << i << " (" << c.source << ")";
    }
}

// --- settings from the registry -------------------------------------------------------------------

TEST(SharedLogSettings, ValuesLimitsAndDefaults) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    // Without a key the reading fails and the level enables nothing: even an error is dropped.
    EXPECT_EQ(ReadLogSettings(&log), 0) << "no key: not usable";
    EXPECT_EQ(ClassifyLogFlags(LOG_ERROR, &log), LOG_CLASS_DROP);
    setLogRegistry({{u"LogLevelPos", 0x12}, {u"MaxDumpSize", 100000}});
    // The clock has not moved since the failed reading, so this shows that a failure does not
    // start the 15 second wait.
    EXPECT_EQ(ReadLogSettings(&log), 1) << "the key is tried again at once";
    EXPECT_EQ(log.LogLevelPos, 0x12u);
    // The dump size is capped at 65535 rather than refused or cut to its low 16 bits, which would
    // give 34464.
    EXPECT_EQ(log.MaxDumpSize, 65535u) << "rule: 100000 gives 65535";
    EXPECT_EQ(log.LogLifeDays, 10u) << "rule: a missing LogLifeDays gives 10";
}

TEST(SharedLogSettings, ReReadAtMostEvery15Seconds) {
    TempRoot root;
    FakeClock fake;
    setLogRegistry({{u"LogLevelPos", 0x2}});
    CInterface log;
    // The first classification reads the registry by itself: under 0x2 an information message goes
    // to the ring, and under 0x10 it would be written, so the result tells which setting is in
    // force.
    EXPECT_EQ(ClassifyLogFlags(LOG_INFO, &log), LOG_CLASS_TRACE_RING);
    setLogRegistry({{u"LogLevelPos", 0x10}});
    // One millisecond short of the interval; the next step of 1 ms reaches exactly 15000 and must
    // trigger the reading.
    fake.clock.tick += 14999;
    EXPECT_EQ(ClassifyLogFlags(LOG_INFO, &log), LOG_CLASS_TRACE_RING) << "14.999 s: still the old value";
    fake.clock.tick += 1;
    EXPECT_EQ(ClassifyLogFlags(LOG_INFO, &log), LOG_CLASS_WRITE) << "15 s: the new value";
    {
        // The settings are shared between callers, so the flag is changed under the lock that
        // guards them.
        std::lock_guard lock(log.csSettings);
        log.bFixed = 1;
    }
    // A level of 0 would drop the message, and a minute is well past the interval, so
    // LOG_CLASS_WRITE can come only from the kept 0x10.
    setLogRegistry({{u"LogLevelPos", 0}});
    fake.clock.tick += 60000;
    EXPECT_EQ(ClassifyLogFlags(LOG_INFO, &log), LOG_CLASS_WRITE) << "fixed settings ignore the registry";
}

// --- the text of a line ---------------------------------------------------------------------------

struct LineCase {
    // Names the rule the row checks, for the failure message.
    const char* source;
    DWORD flags;
    // Process and thread id are printed as 8 hex digits, so 0x1234 becomes 00001234; a zero is
    // shown as asterisks.
    DWORD pid;
    DWORD tid;
    // With a null function the "name(line) " part is left out, line number included.
    const char* function;
    int line;
    const char16_t* text;
    const char* expected;
};

// The fake clock reads 2024-05-06 07:08:09.010.
const LineCase kLineCases[] = {
    {"rule: the line layout", LOG_INFO, 0x1234, 0xabc, "CSharedMem::WaitForLockSharedMem", 42, u"[IN] ",
     "[05/06 07:08(09.010)]\t[00001234(00000abc)]\t[I] \t[SDK_SRV] \tCSharedMem::WaitForLockSharedMem(42) "
     "\t[IN] "},
    {"rule: flags 0x12 get the letter I", LOG_ERROR | LOG_INFO, 1, 2, "f", 1, u"x",
     "[05/06 07:08(09.010)]\t[00000001(00000002)]\t[I] \t[SDK_SRV] \tf(1) \tx"},
    {"letter priority: D before T", LOG_DEBUG | LOG_TRACE, 1, 2, "f", 1, u"x",
     "[05/06 07:08(09.010)]\t[00000001(00000002)]\t[D] \t[SDK_SRV] \tf(1) \tx"},
    {"letter priority: E before W", LOG_ERROR | LOG_WARNING, 1, 2, "f", 1, u"x",
     "[05/06 07:08(09.010)]\t[00000001(00000002)]\t[E] \t[SDK_SRV] \tf(1) \tx"},
    {"letter priority: W before V", LOG_WARNING | LOG_VERBOSE, 1, 2, "f", 1, u"x",
     "[05/06 07:08(09.010)]\t[00000001(00000002)]\t[W] \t[SDK_SRV] \tf(1) \tx"},
    {"letter V", LOG_VERBOSE, 1, 2, "f", 1, u"x",
     "[05/06 07:08(09.010)]\t[00000001(00000002)]\t[V] \t[SDK_SRV] \tf(1) \tx"},
    {"rule: pid 0, tid 0, no function: asterisk form", LOG_INFO, 0, 0, nullptr, 7, u"[OUT] [0]",
     "[05/06 07:08(09.010)]\t[********(********)]\t[I] \t[SDK_SRV] \t[OUT] [0]"},
};

TEST(SharedLogLine, FormatAndLetter) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    // The wide mask lets the flags of all rows through, and with nothing suppressed no trace
    // entries get in between the lines.
    fixLevel(log, 0xFFFF);
    for (std::size_t i = 0; i < std::size(kLineCases); ++i) {
        const auto& c = kLineCases[i];
        log.OutputLogExF(c.flags, LOG_MODULE_SDK_SRV, c.function, ".\\SharedMem", c.line, c.pid, c.tid, u"%s",
                         c.text);
        // The rows add to one daily file, so the file is read again after each call and its last
        // line compared.
        const auto lines = linesOf(bodyOf(fileText(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log")));
        ASSERT_FALSE(lines.empty()) << "row " << i;
        EXPECT_EQ(lines.back(), c.expected) << "row " << i << " (" << c.source << ")";
    }
}

TEST(SharedLogLine, FormatArgumentsOfTheWideFormat) {
    std::u16string out;
    // In this format %s takes 16-bit text, while %hs and %S take narrow text, whatever the width
    // of the platform's own wchar_t.
    ASSERT_TRUE(FormatWide(out, u"Could not %s file mapping object.['%s',err:%d]", u"create",
                           u"Global\\KbxVqKxm_ShmMem", 5));
    EXPECT_EQ(out, u"Could not create file mapping object.['Global\\KbxVqKxm_ShmMem',err:5]");
    ASSERT_TRUE(FormatWide(out, u"[%hs:%04d] %08x %-3s| %S %c%%", "COM1", 7, 0xBEEFu, u"a", "n", u'z'));
    EXPECT_EQ(out, u"[COM1:0007] 0000beef a  | n z%");
    // %n would store a count through its argument; the formatter reports failure instead of
    // accepting it.
    EXPECT_FALSE(FormatWide(out, u"%n", nullptr)) << "no writes through arguments";
}

TEST(SharedLogLine, TooLongTextGivesNoLine) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    // The two lengths sit on either side of the limit. The longer text is logged first and must
    // leave nothing behind, not a shortened line.
    const std::u16string fits(10239, u'a'), tooLong(10240, u'b');
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"%s", tooLong.c_str());
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"%s", fits.c_str());
    const auto lines = linesOf(bodyOf(fileText(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log")));
    ASSERT_EQ(lines.size(), 1u);
    // The prefix of this line holds no lower-case 'a', so the distance from the first one to the
    // end is the length of the text.
    EXPECT_EQ(lines[0].size() - lines[0].find('a'), 10239u) << "only the text that fits";
}

TEST(SharedLogLine, EmptyFormatWritesNothingAndLastErrorIsKept) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    // Callers may log between a failed call and their own GetLastError, so the value has to
    // survive the file work done inside the log.
    SetLastError(1234);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"");
    EXPECT_EQ(GetLastError(), 1234u);
    // An empty format ends the call before the daily file is created, not just before the line is
    // added.
    EXPECT_FALSE(fs::exists(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log"));
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"text");
    EXPECT_EQ(GetLastError(), 1234u);
    SetLastError(77);
    // The free function goes through the program's own log object instead of the local one and
    // must keep the error as well.
    OutputLogEx(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"through the program's log");
    EXPECT_EQ(GetLastError(), 77u);
}

// --- module folders -----------------------------------------------------------------------------

TEST(SharedLogModule, FirstPairFixesTheFolder) {
    // A module is given as two strings in one literal, the tag and then the folder, parted by a
    // NUL. The first call settles the folder for the life of the log object; later calls change
    // the tag of their own line and nothing else.
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"one");
    log.OutputLogExF(LOG_INFO, LOG_MODULE_UTL_DLL, "f", "f", 1, 1, 1, u"two");
    log.OutputLogExF(LOG_INFO, nullptr, "f", "f", 1, 1, 1, u"three");
    EXPECT_EQ(log.ModuleState(), CLogfile::kModuleFromPair);
    // The second module has a folder of its own, which must not even be created.
    EXPECT_FALSE(fs::exists(root.path() / "ProgramData/DNL/Logs/PrinterUtilities"));
    const auto lines = linesOf(bodyOf(fileText(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[SDK_SRV] \tf(1) \tone"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("[UTL_DLL] \tf(1) \ttwo"), std::string::npos) << "that call's tag: " << lines[1];
    EXPECT_NE(lines[2].find("[SDK_SRV] \tf(1) \tthree"), std::string::npos) << "the stored tag: " << lines[2];
}

TEST(SharedLogModule, NoModuleLogsIntoUndefined) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    // Without a module on the first call the folder becomes Undefined, and the tag is padded to 7
    // characters to keep the columns aligned.
    log.OutputLogExF(LOG_INFO, nullptr, "f", "f", 1, 1, 1, u"x");
    EXPECT_EQ(log.ModuleState(), CLogfile::kModuleUndefined);
    const auto lines = linesOf(bodyOf(fileText(root.path() / "ProgramData/DNL/Logs/Undefined/20240506.log")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\t[UNDEF  ] \t"), std::string::npos) << lines[0];
}

TEST(SharedLogModule, FolderPartsThatAreNotOneNameAreRefused) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    // The part after the NUL is the folder. Taken as it stands, ".." would lead from Logs up to
    // ProgramData/DNL, which is why the last check looks for a daily file there.
    static const char escape[] = "EVIL\0..";
    // The folder part has 17 characters and is refused for its length, although each of them is
    // allowed in a name.
    static const char tooLong[] = "LONG\0ABCDEFGHIJKLMNOPQ";
    log.OutputLogExF(LOG_INFO, escape, "f", "f", 1, 1, 1, u"x");
    log.OutputLogExF(LOG_INFO, tooLong, "f", "f", 1, 1, 1, u"y");
    // A refused pair does not fix the module either: both lines go where lines without a module
    // go.
    EXPECT_EQ(log.ModuleState(), CLogfile::kModuleUndefined);
    EXPECT_TRUE(fs::exists(root.path() / "ProgramData/DNL/Logs/Undefined/20240506.log"));
    EXPECT_FALSE(fs::exists(root.path() / "ProgramData/DNL/20240506.log"));
}

TEST(SharedLogModule, OnlyTheSdkFolderIsOpenToEveryUser) {
    TempRoot root;
    FakeClock fake;
    // A umask of 022 would turn 01777 into 01755 at creation, so the expected mode shows that the
    // log sets it explicitly. The old mask is put back before any check can leave the test.
    const mode_t previous = ::umask(022);
    CInterface log;
    fixLevel(log, LOG_INFO);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"x");
    ::umask(previous);
    // The service and the users' SDK clients write into one folder: open to all, sticky; the rest is not.
    struct Row {
        const char* path;
        mode_t mode;
    };
    const Row rows[] = {{"ProgramData/DNL", 0755},
                        {"ProgramData/DNL/Logs", 0755},
                        {"ProgramData/DNL/Logs/SDK", 01777},
                        {"ProgramData/DNL/Logs/SDK/20240506.log", 0600}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        struct stat st {};
        ASSERT_EQ(::stat((root.path() / rows[i].path).c_str(), &st), 0) << "row " << i;
        // The mask 07777 keeps the sticky bit in the comparison; it lets users create files in the
        // folder without being able to remove those of others.
        EXPECT_EQ(st.st_mode & 07777, rows[i].mode) << "row " << i << ": " << rows[i].path;
    }
    // A folder an earlier version made 0755 is opened up when the log next uses it.
    ::chmod((root.path() / "ProgramData/DNL/Logs/SDK").c_str(), 0755);
    // A second log object has no memory of the folder being prepared, and its client module shares
    // the SDK folder with the service.
    CInterface again;
    fixLevel(again, LOG_INFO);
    again.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_CLT, "f", "f", 1, 1, 1, u"y");
    struct stat st {};
    ASSERT_EQ(::stat((root.path() / "ProgramData/DNL/Logs/SDK").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
}

// --- files ----------------------------------------------------------------------------------------

using kbxtest::modeOf;
using kbxtest::Umask;

TEST(SharedLogFile, LogAndDumpFilesAreReadableOnlyByTheirOwner) {
    TempRoot root;
    FakeClock fake;
    // A umask of 0 takes no bits away, so the mode 0600 has to come from the log itself.
    const Umask open(0);
    CInterface log;
    fixLevel(log, LOG_INFO | LOG_DUMP_BINARY);
    const fs::path folder = root.path() / "ProgramData/DNL/Logs/SDK";
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"print data");
    const BYTE data[] = {0x1B, 0x40};
    log.OutputDumpData(LOG_MODULE_SDK_SRV, data, 2);
    EXPECT_EQ(modeOf(folder / "20240506.log"), 0600u) << "a new daily file, whatever the umask";
    // The dump's name ends in the second and millisecond of the clock: 09 and 010 give 09010.
    EXPECT_EQ(modeOf(folder / "20240506_09010.bin"), 0600u) << "a new binary dump";

    // A file of an older run that others could read is closed to them at its next line.
    const fs::path old = folder / "20240507.log";
    kbxtest::writeFileBytes(old, {'D', 'N', 'L', ' '});
    ::chmod(old.c_str(), 0644);
    // Moving the day makes the next line go to 20240507.log, the file prepared above with mode
    // 0644.
    fake.clock.local.day = 7;
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"next day");
    EXPECT_EQ(modeOf(old), 0600u);
    EXPECT_NE(fileText(old).find("next day"), std::string::npos);
}

TEST(SharedLogFile, OnlyRegularFilesOfOneLinkAreWritten) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    const fs::path folder = root.path() / "ProgramData/DNL/Logs/SDK";
    const fs::path daily = folder / "20240506.log";
    const fs::path elsewhere = root.path() / "elsewhere.txt";
    fs::create_directories(folder);
    struct Row {
        const char* what;
        // Puts an entry in the place of the daily file, before the log tries to open it.
        std::function<void()> plant;
    };
    const Row rows[] = {
        {"a symbolic link to another file", [&] { fs::create_symlink(elsewhere, daily); }},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(daily.c_str(), 0600), 0); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Restored for each row, so that a line written through the link would show as a change.
        kbxtest::writeFileBytes(elsewhere, {'k', 'e', 'p', 't'});
        rows[i].plant();
        log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"line %d", int(i));
        // For the pipe the point is that the call returns at all: opening a pipe for writing
        // normally waits for a reader.
        EXPECT_EQ(fileText(elsewhere), "kept") << "row " << i << ": " << rows[i].what;
        fs::remove(daily);
    }
    // The lines wait in the pending buffer for a file that can be written.
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"after");
    const auto lines = linesOf(bodyOf(fileText(daily)));
    // Both held-back lines and the new one, in the order they were logged: an unwritable file
    // delays lines but does not lose them while the buffer has room.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("line 0"), std::string::npos);
    EXPECT_NE(lines[2].find("after"), std::string::npos);
}

TEST(SharedLogFile, AHeldLockCostsLinesNotTheWriter) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    const fs::path daily = root.path() / "ProgramData/DNL/Logs/SDK/20240506.log";
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"first");
    // flock belongs to the open file, not to the process, so a second descriptor in this same
    // process competes with the log like another writer. Read access is enough to take it.
    const int held = ::open(daily.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0) << "a writer of the same user that stopped with the lock";
    // One wait in vain, then none until the lock is had again: the lines wait in the pending buffer, and
    // what does not fit there is lost and counted.
    const auto start = std::chrono::steady_clock::now();
    // With its prefix such a line takes about 470 bytes. Two fit the 1024 bytes of the pending
    // buffer and a third does not, so four calls lose two lines.
    const std::u16string text(400, u'p');
    for (int i = 0; i < 4; ++i)
        log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"%s", text.c_str());
    // The bound leaves room for one full wait and a second of slack; it is not meant to cover a
    // wait for each of the four lines.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLogLockWaitMs + 1000));
    EXPECT_EQ(log.LostLines(), 2u);
    ::close(held);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"after");
    const auto lines = linesOf(bodyOf(fileText(daily)));
    // The first line, two pending ones, the note about the loss and the last line. Closing the
    // descriptor released the lock.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("first"), std::string::npos);
    EXPECT_EQ(lines[1].substr(0, 2), "*[") << "pending while the lock was held";
    EXPECT_EQ(lines[3], "<=== Log output here failed");
    EXPECT_NE(lines[4].find("after"), std::string::npos);
}

// Takes the names the log writers once took turns on, keeps them, and tries to open the file given.
KBXTEST_OTHER_USER_TASK(holdTheLogNamesAndOpen) {
    // Static, so that the names stay taken after the function has returned and while the test goes
    // on logging.
    static platform::KernelHandle text, bin; // until the run ends
    platform::createMutex(u"Global\\DNL_SDK_LOGS2", true, text, platform::kObjectEveryone);
    platform::createMutex(u"Global\\DNL_SDK_BIN2", true, bin, platform::kObjectEveryone);
    const int fd = ::open(argument.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a refusal by permission counts as success: a path that does not exist would fail too,
    // but would prove nothing about the file's mode.
    return fd < 0 && errno == EACCES ? 0 : 1;
}

TEST(SharedLogFile, AnotherUserCannotHoldTheLogOfRoot) {
    if (const std::string why = otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    TempRoot root;
    FakeClock fake;
    // The other user has to be able to enter the root, so that the refusal comes from the log file
    // and not from a folder above it.
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    CInterface log;
    fixLevel(log, LOG_INFO | LOG_DUMP_BINARY);
    const fs::path daily = root.path() / "ProgramData/DNL/Logs/SDK/20240506.log";
    // Creates the file before the other user starts, as there must be something to be refused.
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"first");
    // The other user takes the names the writers once took turns on, and tries for the file itself.
    OtherUserHold other("holdTheLogNamesAndOpen", daily.string());
    ASSERT_EQ(other.result(), 0) << "root's log file is closed to the other user";
    const auto start = std::chrono::steady_clock::now();
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"second");
    const BYTE data[] = {0x1B, 0x40};
    log.OutputDumpData(LOG_MODULE_SDK_SRV, data, 2);
    // Less than a single lock wait for a line and a dump together, so neither of them waited for
    // the names held by the other process.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLogLockWaitMs));
    EXPECT_EQ(log.LostLines(), 0u);
    EXPECT_NE(fileText(daily).find("second"), std::string::npos);
}

TEST(SharedLogFile, RootMovesAFilePlantedByAnotherUserAside) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the files are given to another user";
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO | LOG_DUMP_BINARY);
    const fs::path folder = root.path() / "ProgramData/DNL/Logs/SDK";
    fs::create_directories(folder);
    struct Row {
        // A row names the entry, its place, how to plant it and the log call that then wants to
        // use that place.
        const char* what;
        fs::path file;
        std::function<void(const fs::path&)> plant;
        std::function<void()> write;
    };
    // The target of the hard link belongs to root, so for that row the owner alone gives nothing
    // away; the link count of 2 does.
    const fs::path other = root.path() / "root-owned.txt";
    const BYTE data[] = {0x1B, 0x40};
    const Row rows[] = {
        {"a daily file of user 65534", folder / "20240506.log",
         [](const fs::path& f) {
             kbxtest::writeFileBytes(f, {'m', 'i', 'n', 'e'});
             ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
             ::chmod(f.c_str(), 0666);
         },
         [&] { log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"secret"); }},
        {"a dump file of user 65534", folder / "20240506_09010.bin",
         [](const fs::path& f) {
             kbxtest::writeFileBytes(f, {'m', 'i', 'n', 'e'});
             ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
             ::chmod(f.c_str(), 0666);
         },
         [&] { log.OutputDumpData(LOG_MODULE_SDK_SRV, data, 2); }},
        {"a hard link to a file of root's", folder / "20240507.log",
         [&](const fs::path& f) {
             kbxtest::writeFileBytes(other, {'m', 'i', 'n', 'e'});
             fs::create_hard_link(other, f);
             // The third row moves the clock so that the log wants 20240507.log. The dump row
             // needs the date of the 6th, so this row has to stay last.
             fake.clock.local.day = 7;
         },
         [&] { log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"secret"); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        r.plant(r.file);
        r.write();
        // The entry found is renamed, not deleted or emptied, so its content can be compared
        // afterwards.
        const fs::path aside = r.file.string() + ".planted";
        EXPECT_EQ(fileText(aside), "mine") << "row " << i << ": " << r.what << " is moved aside untouched";
        struct stat st {};
        // lstat looks at the entry itself; stat would follow a link and describe its target.
        ASSERT_EQ(::lstat(r.file.c_str(), &st), 0) << "row " << i;
        EXPECT_EQ(st.st_uid, 0u) << "row " << i << ": a new file of root's";
        EXPECT_EQ(st.st_nlink, 1u) << "row " << i;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "row " << i;
        // The new file has content, so the line or dump that met the planted entry was written at
        // once instead of being held back.
        EXPECT_GT(st.st_size, 0) << "row " << i;
    }
    EXPECT_EQ(fileText(other), "mine") << "the other name of the hard link is not written";
}

TEST(SharedLogFile, RootMovesALinkPipeOrFolderOfAnotherUserAside) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the entries are given to another user";
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    const fs::path folder = root.path() / "ProgramData/DNL/Logs/SDK";
    const fs::path daily = folder / "20240506.log";
    const fs::path elsewhere = root.path() / "elsewhere.txt";
    fs::create_directories(folder);
    struct Row {
        const char* what;
        std::function<void()> plant;
        // The type expected under the aside name, which shows that the entry was moved as it is
        // and not replaced by a copy.
        fs::file_type kind;
    };
    // Entries of root's own stay where they are and make lines wait, as
    // OnlyRegularFilesOfOneLinkAreWritten shows when it runs as root; these are given to user
    // 65534 and must make way.
    const Row rows[] = {
        {"a symbolic link", [&] { fs::create_symlink(elsewhere, daily); }, fs::file_type::symlink},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(daily.c_str(), 0666), 0); }, fs::file_type::fifo},
        {"a folder", [&] { fs::create_directory(daily); }, fs::file_type::directory},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        kbxtest::writeFileBytes(elsewhere, {'k', 'e', 'p', 't'});
        rows[i].plant();
        // lchown changes the owner of the link itself; chown would follow it and give away
        // elsewhere.txt.
        ASSERT_EQ(::lchown(daily.c_str(), 65534, 65534), 0);
        // Twice over: a second planting finds the first one's aside name taken.
        for (int round = 0; round < 2; ++round) {
            // The second aside name gets the suffix .1, so the entry moved in the first round is
            // not overwritten.
            const fs::path aside = folder / (round == 0 ? "20240506.log.planted" : "20240506.log.planted.1");
            if (round == 1) {
                // The log has put a real file here in the first round; it has to go before the
                // same kind of entry can be planted again.
                fs::remove(daily);
                rows[i].plant();
                ASSERT_EQ(::lchown(daily.c_str(), 65534, 65534), 0);
            }
            log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"line %d", int(i));
            // symlink_status does not follow the link, so a moved link is seen as a link and not
            // as the file it points to.
            EXPECT_EQ(fs::symlink_status(aside).type(), rows[i].kind) << "row " << i << ": " << rows[i].what;
            EXPECT_NE(fileText(daily).find("line " + std::to_string(i)), std::string::npos) << "row " << i;
        }
        EXPECT_EQ(fileText(elsewhere), "kept") << "row " << i;
        // Frees the three names for the next row, which expects to start at the plain .planted
        // suffix. remove_all also copes with the folder.
        for (const char* name : {"20240506.log", "20240506.log.planted", "20240506.log.planted.1"})
            fs::remove_all(folder / name);
    }
}

TEST(SharedLogFile, NewFileHeader) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"x");
    const std::string text = fileText(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log");
    // The title row takes 75 characters with its leading line ends, and 133 dashes with a line end
    // add 135: 210 in total.
    const std::string columns =
        "\r\n\r\n\r\n[MM/dd HH:mm(ss.ms )]\t[Process info      ] \t[Lv]\t[Module ] \tMessage\r\n" +
        std::string(133, '-') + "\r\n";
    EXPECT_EQ(columns.size(), 210u) << "column header size of the file layout";
#if defined(__x86_64__)
    // No version key in the registry: only the processor line and one underline.
    const std::string expected = "DNL Thermal Printer Log\r\n\r\nAMD64 Architecture64bit process\r\n"
                                 "_______________System Infomation____________________\r\n" +
                                 columns;
    EXPECT_EQ(text.substr(0, expected.size()), expected);
#endif
    // The title and blank line are checked on any processor: 23 characters and two line ends of 2
    // are 27.
    EXPECT_EQ(text.substr(0, 27), "DNL Thermal Printer Log\r\n\r\n");
    EXPECT_EQ(linesOf(bodyOf(text)).size(), 1u);
}

TEST(SharedLogFile, RollOverAfterTheLineThatPassesTheLimit) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"first");
    const fs::path daily = root.path() / "ProgramData/DNL/Logs/SDK/20240506.log";
    // Set to exactly the limit: the next line is still appended here, and only then is the size
    // found to be above the limit.
    fs::resize_file(daily, CInterface::kRollOverSize); // not above the limit yet
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"passes");
    // The name carries the full time, 07:08:09 and 010 ms, which tells several rolled files of one
    // day apart.
    const fs::path rolled = root.path() / "ProgramData/DNL/Logs/SDK/20240506_070809(010).log";
    ASSERT_TRUE(fs::exists(rolled));
    EXPECT_GT(fs::file_size(rolled), CInterface::kRollOverSize);
    // The roll-over renames the file and creates no successor; the next line does that.
    EXPECT_FALSE(fs::exists(daily));
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"next");
    const std::string text = fileText(daily);
    EXPECT_EQ(text.substr(0, 4), "DNL ") << "a new file with its header";
    EXPECT_EQ(linesOf(bodyOf(text)).size(), 1u);
}

TEST(SharedLogFile, PendingLinesWhenTheFileCannotBeOpened) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    const fs::path daily = root.path() / "ProgramData/DNL/Logs/SDK/20240506.log";
    // The folder belongs to the user running the test, so it is left in place and the lines go to
    // the pending buffer.
    fs::create_directories(daily); // a folder in the file's place: opening fails
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"kept 1");
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"kept 2");
    fs::remove(daily);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"now");
    auto lines = linesOf(bodyOf(fileText(daily)));
    ASSERT_EQ(lines.size(), 3u);
    // The star marks a line that was held back; the line that found the file writable again has
    // none.
    EXPECT_EQ(lines[0].substr(0, 2), "*[");
    EXPECT_NE(lines[0].find("kept 1"), std::string::npos);
    EXPECT_NE(lines[1].find("kept 2"), std::string::npos);
    EXPECT_EQ(lines[2].substr(0, 1), "[");

    // More than the buffer holds: the overflow is lost and said so.
    fs::remove(daily);
    fs::create_directories(daily);
    // Four lines of about 470 bytes against a buffer of 1024: two are kept and two are lost.
    const std::u16string text(400, u'p');
    for (int i = 0; i < 4; ++i)
        log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"%s", text.c_str());
    fs::remove(daily);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"after");
    lines = linesOf(bodyOf(fileText(daily)));
    ASSERT_EQ(lines.size(), 4u) << "two pending lines fit 1024 bytes";
    // The note stands after the pending lines and before the new one, at the point where lines
    // were dropped.
    EXPECT_EQ(lines[2], "<=== Log output here failed");
    EXPECT_NE(lines[3].find("after"), std::string::npos);
}

// Every reading of the tick count is 10001 ms after the one before: opening the file looks slow.
class SlowClock : public platform::ManualClock {
public:
    // The clock moves by being read, so two readings around the opening of the file differ by at
    // least 10001 ms without any real waiting. The counter is mutable because this method is
    // const.
    std::uint64_t tickCount() const override { return ticks += 10001; }
    mutable std::uint64_t ticks = 0;
};

TEST(SharedLogFile, SlowOpeningIsNoted) {
    TempRoot root;
    SlowClock slow;
    platform::setClock(&slow);
    CInterface log;
    fixLevel(log, LOG_INFO);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"late");
    // The standard clock is restored before the checks, which can leave the test early, so no
    // later code is left with a pointer to the local one.
    platform::setClock(nullptr);
    const auto lines = linesOf(bodyOf(fileText(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log")));
    ASSERT_EQ(lines.size(), 2u);
    // The note gets a line of its own ahead of the message that was delayed.
    EXPECT_EQ(lines[0], "File access time is abnormal");
    EXPECT_NE(lines[1].find("\tlate"), std::string::npos);
}

// --- trace ring -----------------------------------------------------------------------------------

TEST(SharedLogTraceRing, SuppressedCallsPrecedeTheNextErrorLine) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    // With only errors on, the 40 information calls below are not written but leave entries in the
    // ring.
    fixLevel(log, LOG_ERROR);
    // The index serves as the line number: of 0 to 39 the ring keeps the last 32, so 0 to 7 are
    // overwritten and 8 is the oldest.
    for (int i = 0; i < 40; ++i)
        log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "CPort::Poll", ".\\Port", i, 0x10, 0x20, u"[IN] ");
    log.OutputLogExF(LOG_ERROR, LOG_MODULE_SDK_SRV, "CPort::Write", ".\\Port", 500, 0x10, 0x20, u"failed");
    log.OutputLogExF(LOG_ERROR, LOG_MODULE_SDK_SRV, "CPort::Write", ".\\Port", 501, 0x10, 0x20, u"again");
    const auto lines = linesOf(bodyOf(fileText(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log")));
    ASSERT_EQ(lines.size(), 32u + 2u) << "the last 32 entries, then the two error lines";
    // An entry holds the time, ids and place of the call but not its text.
    EXPECT_EQ(lines[0], "$$$ [07:08(09.010)] [00000010(00000020)] CPort::Poll(8)") << "oldest kept first";
    EXPECT_EQ(lines[31], "$$$ [07:08(09.010)] [00000010(00000020)] CPort::Poll(39)");
    EXPECT_NE(lines[32].find("CPort::Write(500) \tfailed"), std::string::npos);
    // The first error emptied the ring, so the same entries do not appear again before the second.
    EXPECT_NE(lines[33].find("CPort::Write(501) \tagain"), std::string::npos) << "nothing between the errors";
}

TEST(SharedLogTraceRing, LongEntriesAreCutWithTheirLineEnd) {
    CInterface log;
    const std::string longName(200, 'n');
    log.AddTraceEntry(1, 2, longName.c_str(), 3);
    const std::string text = log.GetTraceRingText();
    // The entry is cut to 125 characters so that its line end still fits in 127; without it the
    // next entry would run on in the same line.
    ASSERT_EQ(text.size(), 127u);
    EXPECT_EQ(text.substr(125), "\r\n");
    EXPECT_EQ(log.GetTraceRingText(), "") << "taking the text empties the ring";
}

// --- dumps ----------------------------------------------------------------------------------------

TEST(SharedLogDump, HexDumpShowsMaxDumpSizeAndTheRest) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_DUMP_READ);
    // 300 bytes are 44 more than the 256 that are shown, so both the full rows and the note about
    // the rest appear.
    std::vector<BYTE> data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = BYTE(i);
    log.DumpIfEnabled(LOG_DUMP_READ, LOG_MODULE_SDK_PMN, "CUsb::Read", ".\\Usb", 88, 0x10, 0x20, u"received",
                      data.data(), LONG(data.size()));
    const auto lines = linesOf(bodyOf(fileText(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log")));
    // The head line, the column titles, 16 rows of 16 bytes, the note about the rest and an empty
    // line.
    ASSERT_EQ(lines.size(), 2u + 16u + 1u + 1u);
    EXPECT_EQ(lines[0], "[05/06 07:08(09.010)]\t[00000010(00000020)]\t[READ] \t[SDK_PMN] \tCUsb::Read(88) "
                        "[300byte] received");
    EXPECT_EQ(lines[1], "Addr : +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F");
    EXPECT_EQ(lines[2], "0000 : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(lines[17], "00F0 : F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF");
    // The note shows the last byte of the data: index 299 holds 299 - 256 = 43, which is 2B.
    EXPECT_EQ(lines[18], "       ... 2B (44 byte data continues yet)")
        << "rule: last byte of 300, 44 not shown";
    EXPECT_EQ(lines[19], "");
}

TEST(SharedLogDump, DisabledDumpWritesNothing) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    // Another dump flag and a level are on, but not the read dump: one enabled kind of dump does
    // not bring in the others.
    fixLevel(log, LOG_DUMP_SEND | LOG_INFO);
    const BYTE data[] = {1, 2, 3};
    log.DumpIfEnabled(LOG_DUMP_READ, LOG_MODULE_SDK_PMN, "f", "f", 1, 1, 1, u"t", data, 3);
    EXPECT_FALSE(fs::exists(root.path() / "ProgramData/DNL/Logs/SDK/20240506.log"));
}

TEST(SharedLogDump, BinaryDumpFile) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_DUMP_BINARY);
    const std::vector<unsigned char> data = {0x1B, 0x40, 0x00, 0xFF};
    log.DumpIfEnabled(LOG_DUMP_BINARY, LOG_MODULE_SDK_PMN, "f", "f", 1, 1, 1, u"t", data.data(), 4);
    const fs::path file = root.path() / "ProgramData/DNL/Logs/SDK/20240506_09010.bin";
    EXPECT_EQ(firstDifference(data, readFileBytes(file)), "");
    // One byte after four under the same name, as the clock stands still: leftovers of the longer
    // dump would show in the comparison.
    const std::vector<unsigned char> shorter = {0x07};
    log.OutputDumpData(LOG_MODULE_SDK_PMN, shorter.data(), 1);
    EXPECT_EQ(firstDifference(shorter, readFileBytes(file)), "")
        << "a dump of the same name replaces it whole";
}

// --- purge ----------------------------------------------------------------------------------------

void setAge(const fs::path& file, const platform::LocalTime& now, int days) {
    std::tm tm{};
    tm.tm_year = now.year - 1900;
    tm.tm_mon = now.month - 1;
    tm.tm_mday = now.day;
    tm.tm_hour = now.hour;
    tm.tm_min = now.minute;
    tm.tm_sec = now.second;
    // Takes the clock's date and time as UTC and goes back the given number of days of 86400
    // seconds.
    const timespec t{timegm(&tm) - days * 86400L, 0};
    // The first entry is the access time and the second the modification time; both are set alike.
    const timespec times[2] = {t, t};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

TEST(SharedLogPurge, OldDailyFilesOfTheModuleFolder) {
    TempRoot root;
    FakeClock fake;
    CInterface log;
    fixLevel(log, LOG_INFO);
    // This line uses up the purge of the day before the old files exist, so the later line of the
    // same day must leave them alone.
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"first of the day");
    const fs::path sdk = root.path() / "ProgramData/DNL/Logs/SDK";
    const fs::path other = root.path() / "ProgramData/DNL/Logs/PrinterDriver";
    fs::create_directories(other);
    struct File {
        fs::path path;
        const char* content;
        int days;
        bool stays;
    };
    // To go, a file must be a .log of the log's own module folder, begin with the title and be old
    // enough: 12 days is, 9 is not. Rolled files count as well, while binary dumps stay whatever
    // their age.
    const File files[] = {
        {sdk / "20240424.log", "DNL Thermal Printer Log", 12, false},
        {sdk / "20240423.log", "Other content", 12, true},
        {sdk / "20240427.log", "DNL Thermal Printer Log", 9, true},
        {sdk / "20240101_010101(001).log", "DNL Thermal Printer Log", 120, false},
        {sdk / "20240101_01001.bin", "DNL binary", 120, true},
        {other / "20240424.log", "DNL Thermal Printer Log", 12, true},
    };
    for (const auto& f : files) {
        writeFileBytes(f.path, std::vector<unsigned char>(f.content, f.content + std::strlen(f.content)));
        setAge(f.path, fake.clock.local, f.days);
    }
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"same day: no purge");
    EXPECT_TRUE(fs::exists(files[0].path)) << "purged once a day";
    fake.clock.local.day = 7;
    // The ages are set again from the new date; otherwise the step to the next day would make each
    // file a day older than its row says.
    for (const auto& f : files)
        setAge(f.path, fake.clock.local, f.days);
    log.OutputLogExF(LOG_INFO, LOG_MODULE_SDK_SRV, "f", "f", 1, 1, 1, u"next day");
    for (std::size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(fs::exists(files[i].path), files[i].stays)
            << "file " << i << " " << files[i].path.filename();
}

} // namespace
