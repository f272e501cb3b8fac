#pragma once
// Job records and driver records of the spooler layer, kept in files of the spooler folder so that every
// process sees them (a cancel made by one process is read by the job's writer in another):
//
//   Jobs.ini     [Next] Id=     [<job id>] Printer=  Machine=  User=  Document=  Datatype=  Status=  Pages=
//                               PagesPrinted=  Size=  SentToPrinter=  LastPageEjected=  Owner=
//   Drivers.ini  [<driver name>] Monitor=  Version=  DriverPath=  DataFile=  ConfigFile=
//
// A job's record lives from the start of its document to its end; SetJob's controls change its status as the
// spooler's do. Owner names the process that added the record (its id and start time): a record whose
// process has ended (it crashed before the document's end) describes no job and is swept when jobs are
// listed.

#include "platform/spooler/Spooler.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

inline constexpr DWORD JOB_STATUS_PAUSED = 0x1;
inline constexpr DWORD JOB_STATUS_ERROR = 0x2;
inline constexpr DWORD JOB_STATUS_DELETING = 0x4;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x8;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x10;
inline constexpr DWORD JOB_STATUS_PRINTED = 0x80;
inline constexpr DWORD JOB_STATUS_DELETED = 0x100;
inline constexpr DWORD JOB_STATUS_RESTART = 0x800;
inline constexpr DWORD JOB_STATUS_COMPLETE = 0x1000;

inline constexpr DWORD JOB_CONTROL_PAUSE = 1;
inline constexpr DWORD JOB_CONTROL_RESUME = 2;
inline constexpr DWORD JOB_CONTROL_CANCEL = 3;
inline constexpr DWORD JOB_CONTROL_RESTART = 4;
inline constexpr DWORD JOB_CONTROL_DELETE = 5;
inline constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
inline constexpr DWORD JOB_CONTROL_LAST_PAGE_EJECTED = 7;

// What JOB_INFO_1 and JOB_INFO_2 tell of a job.
struct JobInfo {
    DWORD jobId = 0;
    std::u16string printerName;
    std::u16string machineName;
    std::u16string userName;
    std::u16string document;
    std::u16string datatype = u"RAW";
    DWORD status = 0;
    DWORD totalPages = 0;
    DWORD pagesPrinted = 0;
    DWORD size = 0;
    bool sentToPrinter = false;
    bool lastPageEjected = false;
    std::u16string owner; // set by addJobRecord
    friend bool operator==(const JobInfo&, const JobInfo&) = default;
};

// From now on this process keeps its job records to itself, in memory: for a program whose jobs no other
// process reads (the CUPS back-end, whose job is cancelled by a signal to it) and whose user may not write
// the machine's spooler folder.
void keepJobRecordsInProcess();

// From now on that job's record changes in this process only, until it is deleted: the machine's file then
// holds it as added, and is written again only by its deletion. For a job that no other process changes
// while it runs (a CUPS job is cancelled by a signal to its back-end).
void holdJobRecordInProcess(DWORD jobId);

// Adds a record with a new job id (job.jobId and job.owner are set).
DWORD addJobRecord(JobInfo& job);
// ERROR_INVALID_PARAMETER for a job that does not exist (GetJob's answer).
DWORD getJobRecord(DWORD jobId, JobInfo& out);
DWORD updateJobRecord(DWORD jobId, const std::function<void(JobInfo&)>& change);
DWORD deleteJobRecord(DWORD jobId);
// Every record of a live job; the records of ended processes are removed on the way.
std::vector<JobInfo> jobRecords();

// EnumJobs: the jobs of an open printer, in job id order.
DWORD enumJobs(const PrinterHandle& printer, std::vector<JobInfo>& out);

// GetJob and SetJob on an open printer: only that printer's jobs (ERROR_INVALID_PARAMETER for another's).
// SetJob with level 0 takes the controls above; ERROR_INVALID_PARAMETER for any other command.
DWORD getJob(const PrinterHandle& printer, DWORD jobId, JobInfo& out);
DWORD setJob(const PrinterHandle& printer, DWORD jobId, DWORD command);

// DRIVER_INFO_3's fields the system reads: the language monitor above all.
struct DriverInfo {
    std::u16string name;
    std::u16string monitorName; // the module name of the driver's language monitor, or empty
    DWORD version = 3;
    std::u16string driverPath;
    std::u16string dataFile;
    std::u16string configFile;
    friend bool operator==(const DriverInfo&, const DriverInfo&) = default;
};

DWORD addPrinterDriver(const DriverInfo& driver);
// A driver record of this process alone (see BuiltinSpooler::addProcessPrinter); a file's record of the
// same name goes first.
void addProcessPrinterDriver(const DriverInfo& driver);
// ERROR_UNKNOWN_PRINTER_DRIVER when there is no such driver.
DWORD findPrinterDriver(std::u16string_view name, DriverInfo& out);
DWORD deletePrinterDriver(std::u16string_view name);
DWORD enumPrinterDrivers(std::vector<DriverInfo>& out);

} // namespace platform
#pragma GCC visibility pop
