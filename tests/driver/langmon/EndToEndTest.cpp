// End to end: jobs of the driver's printer through the built-in spooler and through the CUPS back-end program
// (kbxvq) reach the printer emulator via the language monitor, straight to the port while the SDK service is
// stopped and through the service program once it runs; rendered jobs arrive filtered, RAW ones as they are,
// and the capture file holds what was sent. SIGTERM cancels the back-end's job on both routes, also while
// the service's write waits for a printer that takes nothing, and a service that stops mid-job fails it.

#include "MonitorSetup.h"

#include "driver/langmon/Job.h"

#include "OtherUser.h"
#include "PrivateCupsd.h"
#include "SdkServiceRun.h"
#include "ShellRun.h"
#include "TempRoot.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lmtest::Bytes;

// Exit codes by which a CUPS back-end tells the scheduler how its job ended; the numbers are those
// of cups_backend_t in cups/backend.h, so they must not be renumbered.
constexpr int kCupsOk = 0;
constexpr int kCupsFailed = 1;
constexpr int kCupsCancel = 5;
constexpr int kCupsRetry = 6;

using lmtest::contains;
using lmtest::othersCanLock;
using lmtest::StalledPrinter;

// The back-end program as cupsd runs it, its job on its standard input (a file, or a pipe the test feeds).
class Backend {
public:
    // Starts the program at once. An empty input path means a pipe whose write end the test keeps
    // in feed_, so the job stays open as long as the test wants; otherwise the file is the whole
    // job.
    Backend(const fs::path& root, const std::string& uri, const std::string& contentType,
            const fs::path& input) {
        int pipeFds[2] = {-1, -1};
        // O_CLOEXEC closes both original pipe ends in the child at exec, while the copy that dup2
        // puts on descriptor 0 stays open. If the child kept the write end, it would never see the
        // end of its own input.
        if (input.empty() && ::pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        const std::string program = (kbxtest::builtBinFolder() / "kbxvq").string();
        const fs::path err = root / "backend.err";
        err_ = err;
        pid_ = ::fork();
        // The environment is changed in the child only, so the test process and later back-ends
        // are not affected by it.
        if (pid_ == 0) {
            ::setenv("DEVICE_URI", uri.c_str(), 1);
            ::setenv("PRINTER", "Label", 1);
            ::setenv("CONTENT_TYPE", contentType.c_str(), 1);
            const int in = input.empty() ? pipeFds[0] : ::open(input.c_str(), O_RDONLY);
            ::dup2(in, 0);
            // Truncated at each start: back-ends run one after another on the same root each begin
            // with an empty error file.
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(e, 2);
            // A CUPS back-end gets job id, user, title, copies and options, and a file name only
            // as a sixth argument. With five given, the job is read from standard input. execv
            // returns only on failure, which then shows as exit code 127.
            const char* argv[] = {program.c_str(), "7", "someone", "Label", "1", "", nullptr};
            ::execv(program.c_str(), const_cast<char**>(argv));
            ::_exit(127);
        }
        // The parent gives up its read end, which leaves the child as the only reader of the pipe.
        if (input.empty()) {
            ::close(pipeFds[0]);
            feed_ = pipeFds[1];
        }
    }
    // Kills and reaps a program that wait() has not collected, so a failed assertion leaves no
    // process behind. Once exit_ holds a code the pid has been reaped and may belong to another
    // process, so it must not be signalled.
    ~Backend() {
        if (feed_ >= 0)
            ::close(feed_);
        if (pid_ > 0 && exit_ == kRunning) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Only for a back-end built with an empty input path. The bytes must go out in one write,
    // which holds for the few bytes used here; a failed assertion leaves this method but not the
    // calling test.
    void feed(const Bytes& bytes) {
        ASSERT_EQ(::write(feed_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void endInput() {
        ::close(feed_);
        feed_ = -1;
    }
    // Sends the signal the CUPS scheduler uses to cancel a job and returns at once; wait()
    // collects the result.
    void terminate() { ::kill(pid_, SIGTERM); }
    // The exit code, or -1 when the program did not end within the time.
    int wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (exit_ == kRunning && std::chrono::steady_clock::now() < end) {
            int status = 0;
            // The code is kept in exit_, so later calls return it without asking for a child that
            // is already reaped. A program ended by a signal reads as 128 whatever the signal,
            // which is none of the kCups codes.
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            else
                std::this_thread::sleep_for(10ms);
        }
        return exit_ == kRunning ? -1 : exit_;
    }
    std::string errors() const {
        const auto b = kbxtest::readFileBytes(err_);
        return std::string(b.begin(), b.end());
    }

private:
    // Differs from every exit code (0 to 255) and from the -1 that wait() returns on timeout.
    static constexpr int kRunning = -2;
    pid_t pid_ = -1;
    // Write end of the input pipe; -1 when the job comes from a file or the pipe has been closed.
    int feed_ = -1;
    int exit_ = kRunning;
    fs::path err_;
};

class EndToEnd : public ::testing::Test {
protected:
    // The root folder is opened for traversal because some programs run under another user id and
    // must reach the files below it.
    void SetUp() override {
        ::chmod(root_.path().c_str(), 0755);
        platform::setSpoolerBackend(nullptr);
        ASSERT_TRUE(printer_.listening());
        port_ = lmtest::tcpPort(printer_.address(), 9100);
        lmtest::addPrinter(port_);
        lmtest::setCapture(u"C:\\Capture", 1, 7);
    }
    // Until a test calls this, service_ is empty and jobs go straight to the port; afterwards the
    // service runs until the fixture is destroyed. Tests of both routes therefore have to do the
    // direct one first.
    void startService() {
        service_ = std::make_unique<kbxtest::SdkServiceRun>(root_.path());
        ASSERT_EQ(service_->failure(), "");
    }
    std::string uri() const { return "kbxvq://" + printer_.address() + ":9100"; }
    // The capture files written so far, oldest first.
    std::vector<Bytes> captures(const fs::path& folder = platform::toNativePath(u"C:\\Capture")) const {
        std::vector<fs::path> files;
        // With the error code a folder that does not exist gives an empty range instead of an
        // exception, so "no captures" is simply an empty result.
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".prn")
                files.push_back(e.path());
        // Directory iteration has no defined order. Sorting by full path gives the oldest first
        // only as long as the capture names sort by time.
        std::sort(files.begin(), files.end());
        std::vector<Bytes> out;
        for (const fs::path& f : files)
            out.push_back(kbxtest::readFileBytes(f));
        return out;
    }
    // One document of the printer through the built-in spooler's calls.
    DWORD printThroughTheSpooler(const std::vector<Bytes>& blocks, bool checkLockMidJob) {
        platform::PrinterHandle printer;
        if (const DWORD e = platform::openPrinter(lmtest::kPrinter, printer))
            return e;
        DWORD jobId = 0;
        if (const DWORD e = platform::startDocPrinter(printer, {u"Label", {}, u"RAW"}, jobId))
            return e;
        // Each block is a write call of its own, so the caller decides where the job is split. The
        // first failing call ends the document and its error is returned.
        for (const Bytes& b : blocks) {
            DWORD written = 0;
            if (const DWORD e = platform::writePrinter(printer, b, written))
                return e;
        }
        // Checked after the last write and before endDocPrinter, while the document is still open.
        if (checkLockMidJob) {
            EXPECT_FALSE(othersCanLock(port_.portName)) << "the job holds the printer through the service";
        }
        const DWORD e = platform::endDocPrinter(printer);
        platform::closePrinter(printer);
        return e;
    }

    // The order matters: printer_ is built from root_'s path, and destruction runs in reverse, so
    // the service ends first, then the printer, and the folder goes last.
    kbxtest::TempRoot root_;
    lmtest::Emulator printer_{root_.path() / "labels"};
    platform::PortInfo port_;
    std::unique_ptr<kbxtest::SdkServiceRun> service_;
};

TEST_F(EndToEnd, TheBuiltInSpoolersRawJobsGoThroughTheMonitorOnBothRoutesAndAreCaptured) {
    const Bytes sent = lmtest::kSent;
    ASSERT_EQ(printThroughTheSpooler(lmtest::kBlocks, false), ERROR_SUCCESS);
    EXPECT_EQ(printer_.waitForBytes(sent.size()), sent) << "straight to the port, RAW left as it is";
    startService();
    ASSERT_EQ(printThroughTheSpooler(lmtest::kBlocks, true), ERROR_SUCCESS);
    // The emulator's bytes add up over both jobs, so the first sent.size() of them belong to the
    // direct route and are cut off before the second job is looked for.
    const Bytes got = printer_.waitForBytes(2 * sent.size());
    EXPECT_TRUE(contains(Bytes(got.begin() + std::ptrdiff_t(sent.size()), got.end()), sent))
        << "through the service";
    EXPECT_TRUE(othersCanLock(port_.portName));
    const std::vector<Bytes> files = captures();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], sent);
    EXPECT_EQ(files[1], sent);
}

TEST_F(EndToEnd, AJobIsCapturedInALinuxFolderThatHasNoWindowsText) {
    const fs::path outside = root_.path() / "home" / "user" / "jobs";
    fs::create_directories(outside);
    ASSERT_EQ(platform::toWindowsPath(outside).substr(0, 3), u"Z:\\") << "outside the mapped folders";
    // As the Print Job page stores a folder the user typed or browsed to: with its trailing separator.
    lmtest::setCapture(platform::utf8ToUtf16(outside.string()) + u"/", 1, 7);
    const Bytes sent = lmtest::kSent;
    ASSERT_EQ(printThroughTheSpooler(lmtest::kBlocks, false), ERROR_SUCCESS);
    EXPECT_EQ(printer_.waitForBytes(sent.size()), sent);
    const std::vector<Bytes> files = captures(outside);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], sent);
    // Without an argument captures() looks in the folder that SetUp chose, which the setCapture
    // call above has replaced.
    EXPECT_TRUE(captures().empty()) << "nothing in the mapped drive's folder of the same name";
}

TEST_F(EndToEnd, TheBackEndsRenderedJobsAreFilteredRawOnesNotOnBothRoutes) {
    const fs::path job = root_.path() / "job.bin";
    kbxtest::writeFileBytes(job, lmtest::kSent);
    // The direct rows come first because the service, once started, stays up for the rows after
    // it.
    struct Case {
        bool service;
        const char* contentType;
        Bytes expected;
    } const cases[] = {
        {false, "application/vnd.kabrix-vq", lmtest::kFiltered},
        {false, "application/vnd.cups-raw", lmtest::kSent},
        {true, "application/vnd.kabrix-vq", lmtest::kFiltered},
        {true, "application/vnd.cups-raw", lmtest::kSent},
    };
    // Expected length of everything received so far, not of one row. With jobs of 10 filtered and
    // 12 raw bytes the rows would wait for 10, 22, 32 and 44 bytes.
    std::size_t total = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].service && !service_) {
            startService();
        }
        Backend backend(root_.path(), uri(), cases[i].contentType, job);
        ASSERT_EQ(backend.wait(20s), kCupsOk) << "row " << i << ": " << backend.errors();
        total += cases[i].expected.size();
        const Bytes got = printer_.waitForBytes(total);
        EXPECT_TRUE(contains(got, cases[i].expected)) << "row " << i;
        const std::vector<Bytes> files = captures();
        // Each row adds exactly one capture, and the sorted list puts this row's file at the back.
        ASSERT_EQ(files.size(), i + 1) << "row " << i;
        EXPECT_EQ(files.back(), cases[i].expected) << "row " << i;
    }
}

// Through a private cupsd, whose back-end (and the language monitor in it) runs as CUPS's user: a job that an
// ordinary user sends with lp is captured for that user, who reads the file; another user cannot.
TEST_F(EndToEnd, AJobAUserSendsThroughCupsIsCapturedForThatUserAlone) {
    if (const std::string why = kbxtest::otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    kbxtest::PrivateCupsd cupsd(kbxtest::driverCupsdOptions(root_.path()));
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const fs::path ppd = kbxtest::builtBinFolder().parent_path() / "ppd" / "KBX576VQ.ppd";
    // -E has to follow -p: there it enables the queue and lets it accept jobs, while before -p it
    // would ask for an encrypted connection.
    const auto queue = kbxtest::runShell("lpadmin -h " + cupsd.server() + " -p Label -E -v " + uri() +
                                         " -P '" + ppd.string() + "'");
    ASSERT_EQ(queue.status, 0) << queue.output;
    // CUPS's user reads the root's records and writes into the capture folder the user chose.
    const fs::path folder = platform::toNativePath(u"C:\\Capture");
    fs::create_directories(folder);
    // Capital X adds the execute bit to folders, and to files only if they already have one. It
    // grants no writing, hence the 0777 on the capture folder; job.bin is created later and so
    // gets its mode separately.
    kbxtest::runShell("chmod -R a+rX '" + root_.path().string() + "'");
    ::chmod(folder.c_str(), 0777);
    const fs::path job = root_.path() / "job.bin";
    kbxtest::writeFileBytes(job, lmtest::kSent);
    ::chmod(job.c_str(), 0644);
    // Runs a command under the given user and group id. Dropping the supplementary groups matters,
    // since an inherited group could otherwise grant access that the user itself lacks.
    const auto as = [](unsigned uid, const std::string& command) {
        return kbxtest::runShell("setpriv --reuid " + std::to_string(uid) + " --regid " +
                                 std::to_string(uid) + " --clear-groups " + command);
    };
    const auto lp =
        as(kbxtest::kOtherUid, "lp -h " + cupsd.server() + " -d Label -o raw '" + job.string() + "'");
    ASSERT_EQ(lp.status, 0) << lp.output;
    EXPECT_EQ(printer_.waitForBytes(lmtest::kSent.size()), lmtest::kSent) << "cupsd's log:\n" << cupsd.log();
    fs::path file;
    // A capture can exist before it is complete, so the loop goes on until the contents match and
    // lpstat lists no job for the queue. After 20 seconds it gives up and leaves the verdict to
    // the assertions below.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".prn")
                file = e.path();
        // The capture is whole once the job has ended.
        if (!file.empty() && kbxtest::readFileBytes(file) == lmtest::kSent &&
            kbxtest::runShell("lpstat -h " + cupsd.server() + " -o Label").output.empty())
            break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(file.empty()) << "nothing was captured; cupsd's log:\n" << cupsd.log();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The owner is neither root nor the sender, so the sender's access checked next cannot come
    // from owning the file.
    EXPECT_NE(st.st_uid, 0u) << "written by CUPS's user, not by root";
    EXPECT_NE(st.st_uid, kbxtest::kOtherUid) << "CUPS's user cannot give the file away";
    // cmp returns 0 only if this user can open both files and they are equal byte for byte, so one
    // call checks access and contents.
    const auto read = as(kbxtest::kOtherUid, "cmp '" + file.string() + "' '" + job.string() + "'");
    EXPECT_EQ(read.status, 0) << "the job's user reads the capture, the job as it was sent: " << read.output;
    EXPECT_NE(as(4322, "cat '" + file.string() + "' >/dev/null").status, 0)
        << "another user read the capture";
}

TEST_F(EndToEnd, SigtermCancelsTheBackEndsJobMidJobOnBothRoutes) {
    for (const bool service : {false, true}) {
        if (service)
            startService();
        // The emulator keeps the bytes of the first round, so the second counts from here: if 4
        // bytes are already there, it waits for 8.
        const std::size_t before = printer_->received().size();
        // The empty path selects the pipe, which is never closed before the signal, so the job
        // cannot end by itself.
        Backend backend(root_.path(), uri(), "application/vnd.cups-raw", {});
        backend.feed({'h', 'a', 'l', 'f'});
        // The signal is sent only once the first bytes have reached the printer, so it arrives
        // during the job and not while the program is starting.
        ASSERT_GE(printer_.waitForBytes(before + 4).size(), before + 4) << "service " << service;
        backend.terminate();
        EXPECT_EQ(backend.wait(10s), kCupsCancel) << "service " << service << ": " << backend.errors();
        if (service) {
            EXPECT_TRUE(othersCanLock(port_.portName)) << "the cancelled job let go of the printer";
        }
    }
}

// Like EndToEnd, but with a printer that accepts the connection and does not read, and with the
// service running from the start, so both tests take the service route.
class EndToEndStalled : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(root_.path().c_str(), 0755);
        ASSERT_TRUE(printer_.listening());
        port_ = lmtest::tcpPort(printer_.address(), 9100);
        lmtest::addPrinter(port_);
        service_ = std::make_unique<kbxtest::SdkServiceRun>(root_.path());
        ASSERT_EQ(service_->failure(), "");
        job_ = root_.path() / "long.bin";
        // 8u << 20 is 8,388,608 bytes. The size counts: a job small enough for the socket buffers
        // would be sent without having to wait for the printer.
        kbxtest::writeFileBytes(job_, Bytes(8u << 20, 'x'));
    }
    std::string uri() const { return "kbxvq://" + printer_.address() + ":9100"; }

    kbxtest::TempRoot root_;
    StalledPrinter printer_;
    platform::PortInfo port_;
    std::unique_ptr<kbxtest::SdkServiceRun> service_;
    fs::path job_;
};

TEST_F(EndToEndStalled, SigtermCancelsAWriteThatWaitsForThePrinter) {
    Backend backend(root_.path(), uri(), "application/vnd.cups-raw", job_);
    // No bytes arrive that could be waited for, so a fixed pause gives the back-end time to start
    // and fill the buffers.
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(backend.wait(0ms), -1) << "the job waits for the printer: " << backend.errors();
    backend.terminate();
    EXPECT_EQ(backend.wait(15s), kCupsCancel) << backend.errors();
    EXPECT_TRUE(othersCanLock(port_.portName));
}

TEST_F(EndToEndStalled, AServiceThatStopsMidJobFailsTheJobInsteadOfHanging) {
    Backend backend(root_.path(), uri(), "application/vnd.cups-raw", job_);
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(backend.wait(0ms), -1) << "the job waits for the printer: " << backend.errors();
    service_->stop();
    // The time limit turns a hang into -1, which matches neither accepted code and fails the test.
    const int exit = backend.wait(20s);
    // Both failure and retry tell CUPS that the job did not print; success, or an end by a signal
    // (128), does not pass.
    EXPECT_TRUE(exit == kCupsFailed || exit == kCupsRetry) << exit << ": " << backend.errors();
}

} // namespace
