// Job records of processes that ended before their document did are swept when jobs are listed, so a
// crashed writer never leaves a printer looking busy; EnumJobs lists an open printer's live jobs.

#include "platform/spooler/JobRecords.h"
#include "TempRoot.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

using namespace platform;

namespace {

void addFilePrinter(const kbxtest::TempRoot& root, const std::u16string& name) {
    setSpoolerBackend(nullptr);
    PortInfo port;
    port.portName = u"JOBFILE:";
    port.monitorName = std::u16string(kLocalPortMonitor);
    const std::string device = (root.path() / "jobs.prn").string();
    port.device = std::u16string(device.begin(), device.end());
    ASSERT_EQ(spoolerBackend().setPort(port), ERROR_SUCCESS);
    PrinterInfo p;
    p.printerName = name;
    p.driverName = u"DNL KBX576VQ";
    p.portName = port.portName;
    ASSERT_EQ(spoolerBackend().setPrinter(p), ERROR_SUCCESS);
}

JobInfo jobFor(std::u16string printer) {
    JobInfo j;
    j.printerName = std::move(printer);
    j.document = u"Label";
    j.status = JOB_STATUS_PRINTING;
    return j;
}

// A record added by a child process that then ends without ending its document, as a crash leaves it.
DWORD recordOfAnEndedProcess(const std::u16string& printer) {
    const pid_t child = ::fork();
    if (child == 0) {
        JobInfo j = jobFor(printer);
        ::_exit(addJobRecord(j) == ERROR_SUCCESS ? static_cast<int>(j.jobId) : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 0;
}

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

bool listed(DWORD jobId) {
    const std::vector<JobInfo> jobs = jobRecords();
    return std::any_of(jobs.begin(), jobs.end(), [&](const JobInfo& j) { return j.jobId == jobId; });
}

std::string jobsFileText() {
    std::ifstream in(BuiltinSpooler::defaultFolder() / "Jobs.ini");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JobRecords, RecordsOfEndedProcessesAreSweptAndLiveOnesKept) {
    kbxtest::TempRoot root;
    JobInfo live = jobFor(u"Sweep Printer");
    ASSERT_EQ(addJobRecord(live), ERROR_SUCCESS);
    EXPECT_TRUE(live.owner.starts_with(wide(std::to_string(::getpid()) + ":"))) << "owned by this process";
    const DWORD crashed = recordOfAnEndedProcess(u"Sweep Printer");
    ASSERT_NE(crashed, 0u);
    ASSERT_NE(crashed, live.jobId);
    JobInfo reused = jobFor(u"Sweep Printer");
    JobInfo unowned = jobFor(u"Sweep Printer");
    ASSERT_EQ(addJobRecord(reused), ERROR_SUCCESS);
    ASSERT_EQ(addJobRecord(unowned), ERROR_SUCCESS);
    // The same process id with another start time is a later process that was given the ended one's id.
    ASSERT_EQ(
        updateJobRecord(reused.jobId, [](JobInfo& j) { j.owner = wide(std::to_string(::getpid()) + ":1"); }),
        ERROR_SUCCESS);
    ASSERT_EQ(updateJobRecord(unowned.jobId, [](JobInfo& j) { j.owner.clear(); }), ERROR_SUCCESS);
    JobInfo j;
    ASSERT_EQ(getJobRecord(crashed, j), ERROR_SUCCESS) << "the crash left its record";

    struct Row {
        DWORD jobId;
        bool kept;
        const char* what;
    } rows[] = {{live.jobId, true, "a live process's job"},
                {crashed, false, "the job of a process that ended"},
                {reused.jobId, false, "a reused process id"},
                {unowned.jobId, true, "a record without owner is not proven stale"}};
    for (const Row& row : rows)
        EXPECT_EQ(listed(row.jobId), row.kept) << row.what;
    for (const Row& row : rows)
        EXPECT_EQ(getJobRecord(row.jobId, j) == ERROR_SUCCESS, row.kept) << row.what << ": the file follows";
    EXPECT_EQ(jobsFileText().find("[" + std::to_string(crashed) + "]"), std::string::npos);
}

TEST(JobRecords, EnumJobsListsTheOpenPrintersJobsOnly) {
    kbxtest::TempRoot root;
    addFilePrinter(root, u"Enum Printer");
    PrinterHandle h;
    ASSERT_EQ(openPrinter(u"Enum Printer", h), ERROR_SUCCESS);
    std::vector<JobInfo> jobs;
    ASSERT_EQ(enumJobs(h, jobs), ERROR_SUCCESS);
    EXPECT_TRUE(jobs.empty());

    JobInfo other = jobFor(u"Another Printer");
    ASSERT_EQ(addJobRecord(other), ERROR_SUCCESS);
    recordOfAnEndedProcess(u"Enum Printer");
    ASSERT_EQ(enumJobs(h, jobs), ERROR_SUCCESS);
    EXPECT_TRUE(jobs.empty())
        << "another printer's job and a crashed process's record are not this printer's";

    DWORD id = 0;
    ASSERT_EQ(startDocPrinter(h, {u"Doc", {}, u"RAW"}, id), ERROR_SUCCESS);
    ASSERT_EQ(enumJobs(h, jobs), ERROR_SUCCESS);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].jobId, id);
    EXPECT_EQ(jobs[0].document, u"Doc");
    ASSERT_EQ(endDocPrinter(h), ERROR_SUCCESS);
    ASSERT_EQ(enumJobs(h, jobs), ERROR_SUCCESS);
    EXPECT_TRUE(jobs.empty()) << "the job ended with its document";
    EXPECT_EQ(closePrinter(h), ERROR_SUCCESS);

    PrinterHandle none;
    EXPECT_EQ(enumJobs(none, jobs), ERROR_INVALID_HANDLE);
    deleteJobRecord(other.jobId);
}

// A held record is written when added and when deleted, never between: this process reads its changes, the
// file keeps the record as added; another job's record is written as it changes.
TEST(JobRecords, AHeldRecordIsWrittenAtItsStartAndEndOnly) {
    kbxtest::TempRoot root;
    JobInfo held = jobFor(u"Held Printer");
    JobInfo other = jobFor(u"Other Printer");
    ASSERT_EQ(addJobRecord(held), ERROR_SUCCESS);
    ASSERT_EQ(addJobRecord(other), ERROR_SUCCESS);
    holdJobRecordInProcess(held.jobId);
    const std::string added = jobsFileText();

    ASSERT_EQ(updateJobRecord(held.jobId, [](JobInfo& j) { j.size += 14; }), ERROR_SUCCESS);
    ASSERT_EQ(updateJobRecord(held.jobId, [](JobInfo& j) { j.status |= JOB_STATUS_DELETING; }),
              ERROR_SUCCESS);
    EXPECT_EQ(jobsFileText(), added) << "the held record's changes stay in the process";
    JobInfo j;
    ASSERT_EQ(getJobRecord(held.jobId, j), ERROR_SUCCESS);
    EXPECT_EQ(j.size, 14u);
    EXPECT_EQ(j.status, DWORD(JOB_STATUS_PRINTING | JOB_STATUS_DELETING));
    EXPECT_TRUE(listed(held.jobId)) << "listed from the file, as added";

    ASSERT_EQ(updateJobRecord(other.jobId, [](JobInfo& o) { o.size = 7; }), ERROR_SUCCESS);
    EXPECT_NE(jobsFileText(), added) << "a record not held is written as it changes";

    ASSERT_EQ(deleteJobRecord(held.jobId), ERROR_SUCCESS);
    EXPECT_FALSE(listed(held.jobId));
    EXPECT_EQ(getJobRecord(held.jobId, j), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(updateJobRecord(held.jobId, [](JobInfo&) {}), DWORD(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(getJobRecord(other.jobId, j), ERROR_SUCCESS);
    EXPECT_EQ(j.size, 7u);
    deleteJobRecord(other.jobId);
}

} // namespace
