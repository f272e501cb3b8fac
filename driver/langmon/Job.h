#pragma once
// Job capture files: when the printer's capture setting is on, every job's bytes as they leave the monitor
// go to one file per job, "<folder>\YYYYMMDD\hhmm_ss(mmm).prn" after the job's start time, and day folders
// older than the days to keep are deleted at most about once a day. The settings are printer data; the time
// of the last deletion run is kept per user and in the process (CJob).
//
// Capture folders are shared places: day folders and capture files are reached without following links, a
// capture file is created 0600 for the job's user (or its writer), and the deletion run removes only day
// folders named as the monitor names them.

#include "platform/clock/Clock.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/Win32Types.h"

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>

// Printer data values of the capture settings.
inline constexpr char16_t kJobFilePath[] = u"JobFilePath";
inline constexpr char16_t kJobValidDays[] = u"JobValidDays";
inline constexpr char16_t kJobSettingFlags[] = u"JobSettingFlags";
inline constexpr char16_t kUtilityGUID[] = u"UtilityGUID";
inline constexpr char16_t kChkJobFileTime[] = u"ChkJobFileTime";

// High-part units of a FILETIME (2^32 x 100 ns, about 7 minutes) between deletion runs: about a day.
inline constexpr DWORD kPurgeInterval = 202;

// A local time as a FILETIME count (100 ns units since 1601-01-01).
std::uint64_t LocalFileTime(const platform::LocalTime& t);

// "<folder>\YYYYMMDD" and "<folder>\YYYYMMDD\hhmm_ss(mmm).prn" (Windows path text).
std::u16string JobDayFolder(const std::u16string& folder, const platform::LocalTime& start);
std::u16string JobCaptureFile(const std::u16string& folder, const platform::LocalTime& start);

// Deletes the day folders of the capture folder last written before now's high part less the days to keep.
void PurgeJobFolders(std::uint64_t now, const std::u16string& folder, DWORD validDays);
// Deletes a folder with all it contains (links are removed, never followed; folders named ".*" are kept).
BOOL DeleteJobFolder(const std::u16string& folder);

class CJob {
public:
    std::mutex& lock() { return lock_; }

    // At the start of a job, under lock(): the job's capture folder (empty: none) and capture file (empty:
    // capture off). TRUE when capture is on for the job.
    BOOL MakeSettings(const platform::PrinterHandle& printer, const platform::LocalTime& start,
                      std::u16string& folder, std::u16string& file);
    // Appends a block to the capture file; a new file is made for owner (owner -1: the writer's own): root
    // gives it to owner, another writer grants owner access to it and to its day folder.
    static BOOL OutputJobFile(const std::u16string& file, const BYTE* data, DWORD length,
                              uid_t owner = uid_t(-1));
    // At the end of a job with a capture folder: the deletion run when the last one is a day old.
    void CheckPurge(const platform::PrinterHandle& printer, const std::u16string& folder);

    void SetJobReg(const platform::PrinterHandle& printer, const char16_t* valueName, DWORD value);
    DWORD GetJobReg(const platform::PrinterHandle& printer, const char16_t* valueName, void* data,
                    DWORD* size);

    DWORD stamp() const { return stamp_; }
    DWORD validDays() const { return validDays_; }

private:
    bool userKey(const platform::PrinterHandle& printer, std::u16string& key);

    std::mutex lock_;
    DWORD validDays_ = 1;
    DWORD stamp_ = 0;
};

// The process's capture state.
CJob& JobCapture();
