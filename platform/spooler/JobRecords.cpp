/*
 * Keeps print job records in Jobs.ini and printer driver records in Drivers.ini, with one section
 * per record. Job changes go through updateJobs and reads through loadJobs, which use the file or,
 * after keepJobRecordsInProcess, a copy in memory. One job may also be held: its record then lives
 * in InProcessJobs, and getJobRecord and updateJobRecord use it before the stored one. Records
 * name the process that owns them, so jobRecords can drop those whose owner has ended. A single
 * mutex guards the in-process state and is not recursive, so code that runs under it must not call
 * back into these functions.
 */
#include "platform/spooler/JobRecords.h"

#include "platform/codepage/CodePage.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/SectionFile.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include <signal.h>
#include <unistd.h>

namespace platform {
namespace {

std::filesystem::path jobsFile() {
    return BuiltinSpooler::defaultFolder() / "Jobs.ini";
}

std::filesystem::path driversFile() {
    return BuiltinSpooler::defaultFolder() / "Drivers.ini";
}

// Decimal text, used for values and also for the section name of a job.
std::u16string number(DWORD v) {
    return utf8ToUtf16(std::to_string(v));
}

// Accepts only a whole decimal number that fits a DWORD; anything else is 0. "12" gives 12, while
// an empty text, "12x" and "4294967296" give 0. Hence 0 can never be a job id: it is what the name
// of a section that is no job turns into.
DWORD toNumber(std::u16string_view text) {
    const std::string s = utf16ToUtf8(text);
    DWORD v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() ? v : 0;
}

// Refuses characters that would break the line structure of the file: line ends and NUL in any
// text, and also square brackets in a text that becomes a section name.
bool storable(std::u16string_view text, bool isName) {
    for (char16_t c : text)
        if (c == u'\n' || c == u'\r' || c == 0 || (isName && (c == u'[' || c == u']')))
            return false;
    return true;
}

bool storable(const JobInfo& j) {
    for (const std::u16string* s : {&j.printerName, &j.machineName, &j.userName, &j.document, &j.datatype})
        if (!storable(*s, false))
            return false;
    return true;
}

// The counterpart of jobTo: both must use the same keys, or a field is lost at the next update.
// The id is not among the values because it is the section's name.
JobInfo jobFrom(const FileSection& s) {
    JobInfo j;
    j.jobId = toNumber(s.name);
    j.printerName = s.value(u"Printer");
    j.machineName = s.value(u"Machine");
    j.userName = s.value(u"User");
    j.document = s.value(u"Document");
    j.datatype = s.value(u"Datatype");
    j.status = toNumber(s.value(u"Status"));
    j.totalPages = toNumber(s.value(u"Pages"));
    j.pagesPrinted = toNumber(s.value(u"PagesPrinted"));
    j.size = toNumber(s.value(u"Size"));
    j.sentToPrinter = s.value(u"SentToPrinter") == u"1";
    j.lastPageEjected = s.value(u"LastPageEjected") == u"1";
    j.owner = s.value(u"Owner");
    return j;
}

void jobTo(const JobInfo& j, FileSection& s) {
    // Starts from an empty section, so keys that JobInfo does not know do not survive an update.
    s.values.clear();
    s.set(u"Printer", j.printerName);
    s.set(u"Machine", j.machineName);
    s.set(u"User", j.userName);
    s.set(u"Document", j.document);
    s.set(u"Datatype", j.datatype);
    s.set(u"Status", number(j.status));
    s.set(u"Pages", number(j.totalPages));
    s.set(u"PagesPrinted", number(j.pagesPrinted));
    s.set(u"Size", number(j.size));
    s.set(u"SentToPrinter", j.sentToPrinter ? u"1" : u"0");
    s.set(u"LastPageEjected", j.lastPageEjected ? u"1" : u"0");
    s.set(u"Owner", j.owner);
}

// A job's section, never the counter's.
FileSection* jobSection(SectionFile& file, DWORD jobId) {
    // Id 0 is turned away before the lookup, in line with toNumber, which gives 0 for names such
    // as "Next".
    return jobId == 0 ? nullptr : file.find(number(jobId));
}

const FileSection* jobSection(const SectionFile& file, DWORD jobId) {
    return jobId == 0 ? nullptr : file.find(number(jobId));
}

// A process as the records name it: its id and its start time in clock ticks since boot, so that a later
// process given the same id is not taken for it. Empty when the process does not exist.
std::string processName(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return {};
    // The command name in parentheses may hold blanks and parentheses: the fields start after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    // What is left after ")" begins with field 3, so twenty reads reach field 22. Process 1234
    // started at tick 56789 is named "1234:56789".
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Field 22 (start time); the fields after the name start with field 3.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field))
            return {};
    return std::to_string(pid) + ":" + field;
}

// This process as the records name it, read once (again in a child forked since).
std::string ownProcessName() {
    static std::mutex mutex;
    static pid_t named = 0;
    static std::string name;
    const pid_t pid = ::getpid();
    const std::lock_guard lock(mutex);
    // A forked child inherits the parent's cached name, and the changed process id makes it read
    // its own. An empty name, left by a failed read, is tried again at the next call.
    if (named != pid || name.empty()) {
        name = processName(pid);
        named = pid;
    }
    return name;
}

// Whether a record's owner has ended. A record without an owner, or with one this test cannot read, is
// kept: only a record proven stale is dropped.
bool ownerEnded(std::u16string_view owner) {
    const std::string text = utf16ToUtf8(owner);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    pid_t pid = 0;
    // The digits must reach exactly to the colon. Ids of zero or less are refused because kill()
    // takes them as process groups and not as one process.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + colon, pid);
    if (ec != std::errc() || end != text.data() + colon || pid <= 0)
        return false;
    // Another user's process answers EPERM: it lives.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::string now = processName(pid);
    // The id is in use, so the start time decides. If "1234:56789" is recorded and process 1234
    // now reads "1234:90000", the id was given to another process and the owner has ended. If the
    // process cannot be read, the record is kept.
    return !now.empty() && now != text;
}

// The test for section id 0 keeps the job counter from being swept.
bool staleJob(const FileSection& s) {
    return toNumber(s.name) != 0 && ownerEnded(s.value(u"Owner"));
}

// State shared by all threads of this process; the other members are used only with mutex locked.
struct InProcessJobs {
    std::mutex mutex;
    // Switches job records from the file to the member below. Nothing turns it off again.
    bool on = false;
    SectionFile file;
    // Drivers registered for this process alone. They are used whether or not on is set.
    std::vector<DriverInfo> drivers;
    DWORD held = 0; // the job whose record changes only here until it is deleted
    // Filled and emptied together with held; heldRecord() checks both.
    std::optional<JobInfo> heldRecord;
};

InProcessJobs& inProcess() {
    static InProcessJobs jobs;
    return jobs;
}

// Job records describe jobs in flight: every write is whole, but none waits for the disk (a job costs four of
// them), since no job outlives a power cut either.
constexpr auto kJobsDurability = SectionFile::Durability::Passing;

// Applies a change to the job records and keeps it only if the change returns ERROR_SUCCESS. In
// memory it works on a copy, so a change that fails halfway leaves the records as they were. There
// the callback runs with the mutex locked and must not call other job record functions.
DWORD updateJobs(const std::function<DWORD(SectionFile&)>& change) {
    InProcessJobs& p = inProcess();
    {
        const std::lock_guard lock(p.mutex);
        if (p.on) {
            SectionFile copy = p.file;
            const DWORD e = change(copy);
            if (e == ERROR_SUCCESS)
                p.file = std::move(copy);
            return e;
        }
    }
    // Reached with the mutex released, so file access does not hold up threads that only need the
    // in-process state.
    return SectionFile::update(jobsFile(), change, kJobsDurability);
}

// Gives the caller a snapshot that it can read without a lock; later changes do not show in it.
DWORD loadJobs(std::shared_ptr<const SectionFile>& out) {
    InProcessJobs& p = inProcess();
    {
        const std::lock_guard lock(p.mutex);
        if (p.on) {
            out = std::make_shared<const SectionFile>(p.file);
            return ERROR_SUCCESS;
        }
    }
    return SectionFile::loadShared(jobsFile(), out);
}

} // namespace

// Should come before the first job is added: the memory copy starts empty, and records already in
// Jobs.ini are not carried over and no longer seen from here.
void keepJobRecordsInProcess() {
    InProcessJobs& p = inProcess();
    const std::lock_guard lock(p.mutex);
    p.on = true;
}

// Stores a new job and fills in its id and owner in the caller's job. The id is chosen and the
// record added within one update, so two jobs cannot get the same number.
DWORD addJobRecord(JobInfo& job) {
    if (!storable(job))
        return ERROR_INVALID_PARAMETER;
    job.owner = utf8ToUtf16(ownProcessName());
    return updateJobs([&](SectionFile& file) {
        FileSection& next = file.findOrAdd(u"Next");
        // The counter is only a starting point, and ids still in use are skipped. With a counter
        // of 5 and jobs 5 and 6 present, the new job is 7 and the counter becomes 8. After
        // 0x7FFFFFFF the search goes on at 1, which keeps ids positive as signed 32-bit numbers.
        DWORD id = std::max<DWORD>(1, toNumber(next.value(u"Id")));
        while (file.find(number(id)))
            id = id == 0x7FFFFFFF ? 1 : id + 1;
        // next refers to a section inside the file, so it is used for the last time before another
        // section is added.
        next.set(u"Id", number(id == 0x7FFFFFFF ? 1 : id + 1));
        job.jobId = id;
        jobTo(job, file.findOrAdd(number(id)));
        return ERROR_SUCCESS;
    });
}

// From here on updates to this job stay in memory and cost no file access, while the stored record
// keeps its present state, which is also what jobRecords lists. There is one place only: holding
// another job replaces the earlier one. If the job is not found, nothing happens.
void holdJobRecordInProcess(DWORD jobId) {
    JobInfo record;
    // Read before the lock is taken, because getJobRecord locks the same mutex.
    if (jobId == 0 || getJobRecord(jobId, record) != ERROR_SUCCESS)
        return;
    InProcessJobs& p = inProcess();
    const std::lock_guard lock(p.mutex);
    p.held = jobId;
    p.heldRecord = std::move(record);
}

namespace {

// The held record of that job, under the lock: null when that job's record is not held.
JobInfo* heldRecord(InProcessJobs& p, DWORD jobId) {
    // The pointer leads into the shared state and is valid only as long as the caller keeps the
    // lock.
    return jobId != 0 && p.held == jobId && p.heldRecord ? &*p.heldRecord : nullptr;
}

} // namespace

// The held record comes first because it may be newer than the stored one. An unknown id, or 0,
// gives ERROR_INVALID_PARAMETER and leaves out unchanged.
DWORD getJobRecord(DWORD jobId, JobInfo& out) {
    {
        InProcessJobs& p = inProcess();
        const std::lock_guard lock(p.mutex);
        if (const JobInfo* held = heldRecord(p, jobId)) {
            out = *held;
            return ERROR_SUCCESS;
        }
    }
    std::shared_ptr<const SectionFile> file;
    if (const DWORD e = loadJobs(file); e != ERROR_SUCCESS)
        return e;
    const FileSection* s = jobSection(*file, jobId);
    if (!s)
        return ERROR_INVALID_PARAMETER;
    out = jobFrom(*s);
    return ERROR_SUCCESS;
}

// Lets change edit a copy of the record and stores it only if its texts can be written to the
// file. For a held job, change runs with the mutex locked, so it must not call functions that use
// these records.
DWORD updateJobRecord(DWORD jobId, const std::function<void(JobInfo&)>& change) {
    {
        InProcessJobs& p = inProcess();
        const std::lock_guard lock(p.mutex);
        if (JobInfo* held = heldRecord(p, jobId)) {
            JobInfo j = *held;
            change(j);
            // The id is set again after the callback, since it names the record and must not be
            // changed by an edit.
            j.jobId = jobId;
            if (!storable(j))
                return ERROR_INVALID_PARAMETER;
            *held = std::move(j);
            return ERROR_SUCCESS;
        }
    }
    return updateJobs([&](SectionFile& file) {
        FileSection* s = jobSection(file, jobId);
        if (!s)
            return ERROR_INVALID_PARAMETER;
        JobInfo j = jobFrom(*s);
        change(j);
        j.jobId = jobId;
        if (!storable(j))
            return ERROR_INVALID_PARAMETER;
        jobTo(j, *s);
        return ERROR_SUCCESS;
    });
}

// Ends the hold first and then removes the stored section. Changes made while the job was held are
// discarded with it and never written back.
DWORD deleteJobRecord(DWORD jobId) {
    {
        InProcessJobs& p = inProcess();
        const std::lock_guard lock(p.mutex);
        if (heldRecord(p, jobId)) {
            p.held = 0;
            p.heldRecord.reset();
        }
    }
    return updateJobs([&](SectionFile& file) {
        return jobId != 0 && file.remove(number(jobId)) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    });
}

// Lists the jobs whose owner is not known to have ended, in the order they are stored. A failed
// load gives an empty list. The update, with its lock, is made only when the snapshot shows a
// stale record.
std::vector<JobInfo> jobRecords() {
    std::vector<JobInfo> out;
    std::shared_ptr<const SectionFile> file;
    if (loadJobs(file) != ERROR_SUCCESS)
        return out;
    if (std::any_of(file->sections.begin(), file->sections.end(), staleJob)) {
        // Swept under the file's lock, where no other process adds or ends a job meanwhile.
        SectionFile swept = *file;
        updateJobs([&](SectionFile& locked) {
            // The staleness test is repeated on the locked state, which may differ from the
            // snapshot. If another process has already swept it, the size is unchanged and the
            // error code says that there is nothing to store; swept still receives the current
            // records.
            const auto before = locked.sections.size();
            std::erase_if(locked.sections, staleJob);
            swept = locked;
            return locked.sections.size() != before ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
        });
        file = std::make_shared<const SectionFile>(std::move(swept));
    }
    // Tested once more, because the sweep may have failed or an owner may have ended since. This
    // also leaves out the counter section.
    for (const FileSection& s : file->sections)
        if (toNumber(s.name) != 0 && !staleJob(s))
            out.push_back(jobFrom(s));
    return out;
}

DWORD enumJobs(const PrinterHandle& printer, std::vector<JobInfo>& out) {
    out.clear();
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    for (JobInfo& j : jobRecords())
        if (equalsNoCase(j.printerName, printer.name()))
            out.push_back(std::move(j));
    // Sorted by id, since sections come in stored order. Once the numbers have started again at 1,
    // a newer job can stand before an older one.
    std::sort(out.begin(), out.end(), [](const JobInfo& a, const JobInfo& b) { return a.jobId < b.jobId; });
    return ERROR_SUCCESS;
}

DWORD getJob(const PrinterHandle& printer, DWORD jobId, JobInfo& out) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    JobInfo j;
    if (const DWORD e = getJobRecord(jobId, j); e != ERROR_SUCCESS)
        return e;
    // A job of another printer is reported just like one that does not exist. out is written only
    // after this check.
    if (!equalsNoCase(j.printerName, printer.name()))
        return ERROR_INVALID_PARAMETER;
    out = std::move(j);
    return ERROR_SUCCESS;
}

// Records a command in the job's status or flags and does nothing else: cancel and delete only set
// JOB_STATUS_DELETING, and the record stays until deleteJobRecord. If the job vanishes between the
// lookup and the update, the update returns ERROR_INVALID_PARAMETER.
DWORD setJob(const PrinterHandle& printer, DWORD jobId, DWORD command) {
    JobInfo j;
    if (const DWORD e = getJob(printer, jobId, j); e != ERROR_SUCCESS)
        return e;
    // The accepted commands are numbered without gaps from 1 to 7, so this range test covers
    // exactly the cases below and the switch needs no default.
    if (command < JOB_CONTROL_PAUSE || command > JOB_CONTROL_LAST_PAGE_EJECTED)
        return ERROR_INVALID_PARAMETER;
    return updateJobRecord(jobId, [&](JobInfo& job) {
        switch (command) {
        case JOB_CONTROL_PAUSE:
            job.status |= JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_RESUME:
            job.status &= ~JOB_STATUS_PAUSED;
            break;
        case JOB_CONTROL_CANCEL:
        case JOB_CONTROL_DELETE:
            job.status |= JOB_STATUS_DELETING;
            break;
        case JOB_CONTROL_RESTART:
            job.status |= JOB_STATUS_RESTART;
            break;
        case JOB_CONTROL_SENT_TO_PRINTER:
            job.sentToPrinter = true;
            break;
        case JOB_CONTROL_LAST_PAGE_EJECTED:
            job.lastPageEjected = true;
            break;
        }
    });
}

namespace {

DriverInfo driverFrom(const FileSection& s) {
    DriverInfo d;
    d.name = s.name;
    d.monitorName = s.value(u"Monitor");
    d.version = toNumber(s.value(u"Version"));
    d.driverPath = s.value(u"DriverPath");
    d.dataFile = s.value(u"DataFile");
    d.configFile = s.value(u"ConfigFile");
    return d;
}

} // namespace

// Adds a driver or replaces the record of the same name. All texts are checked before the file is
// touched, and the name more strictly because it becomes the section's name.
DWORD addPrinterDriver(const DriverInfo& driver) {
    if (driver.name.empty() || !storable(driver.name, true))
        return ERROR_INVALID_PARAMETER;
    for (const std::u16string* s :
         {&driver.monitorName, &driver.driverPath, &driver.dataFile, &driver.configFile})
        if (!storable(*s, false))
            return ERROR_INVALID_PARAMETER;
    // The monitor is loaded by name from the driver folder: a path would reach outside it.
    if (driver.monitorName.find_first_of(u"/\\") != std::u16string::npos)
        return ERROR_INVALID_PARAMETER;
    return SectionFile::update(driversFile(), [&](SectionFile& file) {
        FileSection& s = file.findOrAdd(driver.name);
        // Sets the name again so that the stored spelling is the caller's, even when an existing
        // section was found.
        s.name = driver.name;
        s.values.clear();
        s.set(u"Monitor", driver.monitorName);
        s.set(u"Version", number(driver.version));
        s.set(u"DriverPath", driver.driverPath);
        s.set(u"DataFile", driver.dataFile);
        s.set(u"ConfigFile", driver.configFile);
        return ERROR_SUCCESS;
    });
}

// Registers a driver for the life of this process without writing to the file. An earlier entry
// whose name differs only in case is replaced, so the list holds a name once.
void addProcessPrinterDriver(const DriverInfo& driver) {
    InProcessJobs& p = inProcess();
    const std::lock_guard lock(p.mutex);
    std::erase_if(p.drivers, [&](const DriverInfo& d) { return equalsNoCase(d.name, driver.name); });
    p.drivers.push_back(driver);
}

// A driver in Drivers.ini wins over one registered for the process. The process list is searched
// even when the file cannot be loaded; if it has no match either, the caller gets the load error,
// or ERROR_UNKNOWN_PRINTER_DRIVER when the file was read.
DWORD findPrinterDriver(std::u16string_view name, DriverInfo& out) {
    std::shared_ptr<const SectionFile> file;
    DWORD e = SectionFile::loadShared(driversFile(), file);
    if (e == ERROR_SUCCESS) {
        if (const FileSection* s = file->find(name)) {
            out = driverFrom(*s);
            return ERROR_SUCCESS;
        }
        e = ERROR_UNKNOWN_PRINTER_DRIVER;
    }
    InProcessJobs& p = inProcess();
    const std::lock_guard lock(p.mutex);
    for (const DriverInfo& d : p.drivers)
        if (!name.empty() && equalsNoCase(d.name, name)) {
            out = d;
            return ERROR_SUCCESS;
        }
    return e;
}

// Works on Drivers.ini only: a driver of the same name registered with addProcessPrinterDriver can
// still be found afterwards.
DWORD deletePrinterDriver(std::u16string_view name) {
    return SectionFile::update(driversFile(), [&](SectionFile& file) {
        return file.remove(name) ? ERROR_SUCCESS : ERROR_UNKNOWN_PRINTER_DRIVER;
    });
}

// Lists the drivers in the file, not those registered for this process. On a failed load out stays
// empty.
DWORD enumPrinterDrivers(std::vector<DriverInfo>& out) {
    out.clear();
    std::shared_ptr<const SectionFile> file;
    if (const DWORD e = SectionFile::loadShared(driversFile(), file); e != ERROR_SUCCESS)
        return e;
    for (const FileSection& s : file->sections)
        out.push_back(driverFrom(s));
    return ERROR_SUCCESS;
}

} // namespace platform
