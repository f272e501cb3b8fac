#pragma once
// CCommon, the device interface of the port layer: every port kind (USB, Bluetooth, serial, network, and the
// fakes of the tests) is a class derived from it that fulfils its virtual operations; everything the kinds
// share lives here: the gates that serialise one port's operations, the write thread, the delayed close,
// the use counter, the lock flag and the status word. One writer thread per object, started by the first
// write and kept until the object stops, runs every write job; a write hands it the job and waits for it.
//
// A virtual operation that returns FALSE leaves its Win32 error in the thread's last port error.

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Types.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The thread's last port error.
DWORD GetLastPortError();
void SetLastPortError(DWORD error);

// Status word bits.
inline constexpr DWORD PORT_STATUS_OFFLINE = 0x1;
inline constexpr DWORD PORT_STATUS_NO_REAL_RESET = 0x4;
inline constexpr DWORD PORT_STATUS_XON_XOFF = 0x100;
inline constexpr DWORD PORT_STATUS_LAN_READ_WITH_PRINT = 0x200000;
inline constexpr DWORD PORT_STATUS_USB_WAIT_AFTER_RESET = 0x1000000;

class CCommon {
public:
    CCommon(std::u16string portName, DWORD mode);
    virtual ~CCommon();
    CCommon(const CCommon&) = delete;
    CCommon& operator=(const CCommon&) = delete;

    // The contract of a port class, in slot order.
    virtual BOOL IsOnline();
    virtual BOOL Close() = 0;
    virtual BOOL Write() = 0; // body of the write thread: pWriteData/dwWriteSize, progress into dwWritten
    virtual BOOL Init() = 0;
    virtual BOOL Disconnect() = 0;
    virtual BOOL Open() = 0;
    virtual BOOL Read(BYTE* buffer, DWORD size, DWORD* read) = 0;
    virtual BOOL Reset() = 0;
    virtual BOOL Cancel() = 0;
    virtual DWORD SyncConfig(DWORD flag, const char16_t* configuration) = 0;
    virtual BOOL ClearInput();
    // Reads what the device holds until a read brings nothing (at most 16 reads); true when one did.
    bool ReadUntilEmpty();
    virtual BOOL IsKeepOpen() = 0;
    virtual BOOL IsCloseWhenLocked() = 0;
    virtual DWORD GetCloseDelay() = 0;
    virtual BOOL Term();
    virtual BOOL PwrMng(BOOL sleep) = 0;

    // The layer's steps (each returns a Win32 code).
    DWORD OpenPort();
    DWORD WritePort(const BYTE* data, DWORD size, DWORD* written, DWORD timeLeft);
    DWORD ReadPort(BYTE* buffer, DWORD size, DWORD* read);
    DWORD ResetPort();
    DWORD CancelPort();
    void ClosePortForSession();
    void PwrMngPort(BOOL sleep);
    void CloseDelay();

    void IncUseCounter();
    void DecUseCounter();

    // Gates: one holder each; free = signalled.
    enum Gate {
        kOpened,
        kOpenClose,
        kLockGate,
        kWriteGate,
        kReadGate,
        kControlGate,
        kOpLock,
        kOpenLock,
        kGates
    };
    bool TryTakeGate(Gate g);
    // Takes every gate of the mask together within the time: 0, 1460.
    DWORD TakeGates(unsigned mask, DWORD timeoutMs);
    void GiveGate(Gate g);
    void GiveGates(unsigned mask);
    // All gates of the mask are free at this moment.
    bool GatesFree(unsigned mask);
    static constexpr unsigned bit(Gate g) { return 1u << g; }

    DWORD Status();
    void SetStatusBits(DWORD bits, bool on);

    DWORD dwInitError = 0;
    std::uint64_t hSdk = 0;
    std::u16string szPortName;
    // The port losing its device is routine (a USB printer unplugged): its "[OFFLINE]" line is a debug line,
    // else a warning.
    bool bOfflineRoutine = false;
    DWORD bVirtualPort = 0;
    DWORD dwMonitorInterval = 1000;
    DWORD dwReadUnit = 0; // see PortInfo
    DWORD nCallStartDoc = 0;
    DWORD bLocked = 0;
    bool hOpenRequested = false;

    // The write job, guarded by csObject.
    const BYTE* pWriteData = nullptr;
    DWORD dwWriteSize = 0;
    DWORD dwWritten = 0;
    DWORD dwWriteError = 0;
    DWORD bCancelWrite = 0;
    DWORD bWriteTimeout = 0;

    // Guards the use counter, lock flag, write progress and close-delay state; port classes guard their
    // device with it.
    std::recursive_mutex csObject;

protected:
    // Stops every wait and the threads of the object; derived destructors call it first, while their
    // virtual operations still exist.
    void RequestAllCancel();
    void StopThreads();

    bool TermRequested();
    bool CancelRequested();
    // Waits until every gate of the mask is free and takes them together, or until term (and cancel, when
    // asked) is set: 0 taken, 1223 stopped, 1460 the time ran out.
    DWORD WaitTakeGates(unsigned mask, DWORD timeoutMs, bool endOnStop, bool endOnCancel);
    void SetCancelEvent(bool on);
    // Waits the time out unless a stop comes first: true when it came.
    bool WaitForStop(DWORD ms);
    // The delayed close's idle test and the keep-open test of a port class.
    void SignalActivity();

private:
    DWORD LockFuncCall(DWORD& timeLeft);
    DWORD WaitWriteThread(DWORD& timeLeft);
    DWORD WaitForTrdSending(DWORD* written, DWORD timeLeft);
    void WriterLoop();
    void CloseDelayInThread();
    void JoinWriteThread();
    // What a cancel and a reset share: stop the write under way and, for a reset, reset the device.
    DWORD StopWriting(bool reset);
    DWORD WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, bool endOnStop, bool endOnCancel);

    std::mutex mxSync_;
    std::condition_variable cvSync_;
    bool gates_[kGates] = {};
    bool term_ = false;
    bool cancel_ = false;
    bool asleep_ = false; // put to sleep by a power event: the port class holds kOpenLock
    bool activity_ = false;
    bool cancelCloseDelay_ = false;
    bool writeRunning_ = false; // a write job is handed over or runs
    bool writeDone_ = false;    // a job ran since the last write took its result
    bool closeDelayRunning_ = false;
    std::thread writeThread_;
    std::thread closeDelayThread_;
    std::mutex hCloseDelayLock_;

    std::mutex csStatus_;
    DWORD dwStatus_ = PORT_STATUS_OFFLINE;
};
