#pragma once
// The file half of a log object: the log root (ProgramData\DNL\Logs), the module folder chosen by the first
// module pair, the names of the daily, rolled-over and binary dump files, and the daily purge of old logs.

#include "Log.h"

#include <filesystem>
#include <mutex>

// Opens a log or dump file for writing: appending, or with replace its content cleared. Log lines and dumps
// can hold print data, so a new file is 0600 and an old one of ours loses any access of other users. Only
// a regular file with one link is written, never through a symbolic link; a root process writes only files
// that root owns, and moves what another user put at the name (a file, a link, a pipe, a folder) and any
// file of more than one link aside (to "<name>.planted", or "<name>.planted.N" when that is taken) to make
// its own.
// The descriptor, or -1 with the last error.
int OpenLogFile(const std::filesystem::path& file, bool replace);

// The writers of one log file take turns on the kernel's lock of the file (flock), waited for at most this
// long. Only the file's owner can open it, so only that user's own processes ever hold the lock.
inline constexpr std::uint64_t kLogLockWaitMs = 1000;
bool LockLogFile(int fd, std::uint64_t waitMs);

class CLogfile : public virtual LogSettings {
public:
    CLogfile();
    CLogfile(const CLogfile&) = delete;
    CLogfile& operator=(const CLogfile&) = delete;

    // Module states.
    static constexpr int kModuleNone = 0;
    static constexpr int kModuleUndefined = 1;
    static constexpr int kModuleFromSettings = 2;
    static constexpr int kModuleFromPair = 3;

    // Chooses the module folder; the state only moves forward, and state 3 is final.
    void SetLogModule(LogModule module);
    // Non-zero when the module folder exists (created when missing).
    BOOL CreateLogFolder(LogModule module);
    // Deletes daily files older than LogLifeDays that start with "DNL ", once a day.
    void PurgeOldLogs();

    std::filesystem::path DailyLogPath(const SYSTEMTIME& t) const;
    std::filesystem::path RolledLogPath(const SYSTEMTIME& t) const;
    std::filesystem::path BinaryDumpPath(const SYSTEMTIME& t) const;

    int ModuleState() const { return m_nModuleState; }
    std::filesystem::path LogRoot() const { return m_logRoot; }
    std::filesystem::path ModuleFolder() const;

protected:
    mutable std::mutex m_csFolder;
    int m_nModuleState = kModuleNone;
    std::filesystem::path m_logRoot;
    std::filesystem::path m_moduleFolder;
    SYSTEMTIME m_stLastPurge{};
    DWORD m_dwLastPurgeLifeDays = 0;
};
