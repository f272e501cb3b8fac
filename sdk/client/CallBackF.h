#pragma once
// One callback of a session (kind 0 status, kind 1 scanner data) on a thread of its own, which fetches from
// the port object's client rings and calls the application's function.

#include "platform/kernel/KernelObjects.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CApiObj;

using KbxStatusCallback = void (*)(DWORD status);
// The scanner record: {32-bit length; 4 reserved bytes; pointer to the data}.
struct KbxScannerData {
    std::int32_t length;
    std::uint32_t reserved;
    const BYTE* data;
};
using KbxScannerCallback = void (*)(const KbxScannerData* data);

class CCallBackF {
public:
    explicit CCallBackF(int kind);
    ~CCallBackF();
    CCallBackF(const CCallBackF&) = delete;
    CCallBackF& operator=(const CCallBackF&) = delete;

    DWORD CtrlCBThread(CApiObj* session, BOOL forced, void* callback);
    DWORD TermCbThread(BOOL forced);
    // 0 standby, 1 running and idle, 2 inside a callback.
    BYTE byGetCbThreadState(DWORD waitMs);
    bool isCallbackThread() const;

private:
    DWORD InitCbThread(CApiObj* session, BOOL forced, void* callback);
    void ThreadCallBackFunc(CApiObj* session);
    void call(DWORD status);
    void call(const KbxScannerData& data);

    const int kind_;
    std::mutex lock_;
    std::atomic<int> state_{0};
    platform::KernelHandle busy_; // manual, signalled while no callback runs
    platform::KernelHandle wake_; // auto-reset
    std::atomic<void*> callback_{nullptr};
    std::atomic<int> holdCount_{0};
    std::atomic<std::uint64_t> threadId_{0};
    DWORD startResult_ = 0;
    std::mutex startLock_;
    std::condition_variable_any started_;
    bool startedFlag_ = false;
    std::thread thread_;
};
