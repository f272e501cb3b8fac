#pragma once
// The language monitor's port and job entries. A port entry lives from OpenPortEx to ClosePort and runs one
// job at a time; a job entry lives from StartDocPort until the spooler is told its last page left.

#include "Sdk.h"

#include "platform/clock/Clock.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/PrintMonitor.h"

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// 'SPS_' in memory order.
inline constexpr DWORD kIniPortSignature = 0x5F535053;
inline constexpr DWORD kPortJobInProgress = 0x1;
// JOB_STATUS_DELETING, JOB_STATUS_DELETED, JOB_STATUS_RESTART.
inline constexpr DWORD kJobCancelStatus = 0x904;

// A Win32 event as a flag with waiters: manual reset stays set until reset, auto reset lets one waiter
// through per set.
class MonitorEvent {
public:
    MonitorEvent(bool manualReset, bool initialState) : manual_(manualReset), set_(initialState) {}
    void set();
    void reset();
    void wait();
    // True when set within the time.
    bool waitFor(DWORD timeoutMs);

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool manual_;
    bool set_;
};

struct IniJob {
    std::unique_ptr<IniJob> pNext;
    platform::PrinterHandle printer;
    DWORD jobId = 0;
    std::unique_ptr<platform::JobInfo> jobInfo;
    platform::LocalTime startTime;
    std::uint8_t filterState = 0;
    std::unique_ptr<MonitorEvent> stopEvent;
    std::thread watchThread;
    std::unique_ptr<CSdk> sdk;
    std::u16string captureFolder;
    std::u16string captureFile;
    uid_t captureOwner = uid_t(-1); // the job's user, for the capture file a root monitor makes

    ~IniJob();
};

struct IniPort {
    DWORD signature = kIniPortSignature;
    IniPort* pNext = nullptr;
    HANDLE hPort = nullptr;
    std::u16string printerName;
    std::u16string portName;
    DWORD status = 0;
    std::unique_ptr<IniJob> jobs;
    MonitorEvent jobEvent{false, true};
    BOOL sdkRoute = FALSE;
    MONITOR2 fn{};
};

// Releases what a job entry owns: its watch thread stopped, the SDK connection closed and its library
// unloaded, the printer handle and the capture names.
void FreeIniJob(std::unique_ptr<IniJob> job);
