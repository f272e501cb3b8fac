#pragma once
// CBluetooth, the port class of a COM port that is a Bluetooth serial link (an rfcomm device): the link
// comes and goes with the printer, so a monitor thread keeps it open while a session wants the port, tests it
// every 3 s (and whenever an operation asks), and opens it again when it was lost.

#include "Common.h"

#include "sdk/service/RepeatLine.h"

#include "platform/serial/SerialLine.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CBluetooth : public CCommon {
public:
    static constexpr DWORD kQueueRoom = 1024;
    static constexpr BYTE REAL_RESET_CMD[15] = {0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13,
                                                0x72, 0x65, 0x73, 0x65, 0x74, 0x29, 0x00};

    CBluetooth(std::u16string portName, DWORD mode);
    ~CBluetooth() override;

    BOOL Close() override;
    BOOL Write() override;
    BOOL Init() override { return TRUE; }
    BOOL Disconnect() override { return Close(); }
    BOOL Open() override;
    BOOL Read(BYTE* buffer, DWORD size, DWORD* read) override;
    BOOL Reset() override;
    BOOL Cancel() override;
    DWORD SyncConfig(DWORD, const char16_t*) override { return ERROR_NOT_SUPPORTED; }
    BOOL IsKeepOpen() override { return TRUE; }
    BOOL IsCloseWhenLocked() override { return FALSE; }
    DWORD GetCloseDelay() override { return 5000; }
    BOOL PwrMng(BOOL sleep) override;

    // The COM name without one trailing colon.
    const std::u16string& comName() const { return szComName; }
    bool monitorRunning() const { return monitorRunning_; }

private:
    void MonitorKeepOpened();
    BOOL OpenInternal();
    void CloseInternal();
    BOOL IsConnectInternal();
    void WakeMonitor();
    // Waits up to ms for the wake signal or the stop; true when stopped.
    bool MonitorWait(DWORD ms);
    // A state line of the port that comes back every cycle: written twice, then kept to the trace ring until
    // the marker's text changes.
    void StateLine(RepeatLine& marker, const char* function, int line, const char16_t* text);

    std::recursive_mutex csDevice_;
    std::mutex readLock_;
    platform::SerialLine hDevice;
    std::atomic<bool> hConnected{false};
    std::atomic<bool> writing_{false};
    std::mutex wakeLock_;
    std::condition_variable wakeCv_;
    bool hWakeMonitor = false;
    std::thread hMonitorThread;
    std::atomic<bool> monitorRunning_{false};
    std::u16string szComName;
    std::string szRawDevicePath;
    DWORD dwLastModemStatus = 0xFFFFFFFF;
    RepeatLine connectLine_{LOG_MODULE_SDK_PMN}; // the connection test without a line
    RepeatLine monitorLine_{LOG_MODULE_SDK_PMN}; // the monitor's state
    RepeatLine openLine_{LOG_MODULE_SDK_PMN};    // the open's tries
};
