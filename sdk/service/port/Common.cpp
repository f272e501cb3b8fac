#include "Common.h"

#include "Globals.h"

#define KBX_LOG_SOURCE ".\\Common"
#include "sdk/service/SrvLog.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

thread_local DWORD lastPortError = 0;

using Clock = std::chrono::steady_clock;

DWORD elapsedMs(Clock::time_point since) {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

constexpr DWORD kCloseDelayTick = 300;

} // namespace

DWORD GetLastPortError() {
    return lastPortError;
}

void SetLastPortError(DWORD error) {
    lastPortError = error;
}

CCommon::CCommon(std::u16string portName, DWORD mode)
    : szPortName(std::move(portName)), dwStatus_(PORT_STATUS_OFFLINE | mode) {
    gates_[kOpenClose] = true;
    gates_[kOpLock] = true;
    gates_[kOpenLock] = true;
}

CCommon::~CCommon() {
    // Derived classes have stopped the threads already; this only keeps a forgotten one from outliving us.
    StopThreads();
}

BOOL CCommon::IsOnline() {
    return (Status() & PORT_STATUS_OFFLINE) ? FALSE : TRUE;
}

bool CCommon::ReadUntilEmpty() {
    BYTE buffer[4096];
    for (int i = 0; i < 16; ++i) {
        DWORD n = 0;
        if (!Read(buffer, sizeof buffer, &n))
            return false;
        if (n == 0)
            return true;
    }
    return false;
}

BOOL CCommon::ClearInput() {
    ReadUntilEmpty();
    return TRUE;
}

BOOL CCommon::Term() {
    StopThreads();
    return TRUE;
}

DWORD CCommon::Status() {
    std::lock_guard lock(csStatus_);
    return dwStatus_;
}

void CCommon::SetStatusBits(DWORD bits, bool on) {
    std::lock_guard lock(csStatus_);
    const DWORD before = dwStatus_;
    dwStatus_ = on ? (dwStatus_ | bits) : (dwStatus_ & ~bits);
    if ((bits & PORT_STATUS_OFFLINE) && (before & PORT_STATUS_OFFLINE) != (dwStatus_ & PORT_STATUS_OFFLINE))
        KBX_PLOG(on && !bOfflineRoutine ? LOG_WARNING : LOG_DEBUG, on ? u"[%s] [OFFLINE]" : u"[%s] [ONLINE]",
                 szPortName.c_str());
}

// --- gates and waits -------------------------------------------------------------------------------------

DWORD CCommon::WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs, bool endOnStop,
                         bool endOnCancel) {
    std::unique_lock lock(mxSync_);
    auto stopped = [&] { return (endOnStop && term_) || (endOnCancel && cancel_); };
    auto done = [&] { return stopped() || ready(); };
    if (timeoutMs == INFINITE)
        cvSync_.wait(lock, done);
    else if (!cvSync_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done))
        return ERROR_TIMEOUT;
    return stopped() ? ERROR_CANCELLED : ERROR_SUCCESS;
}

DWORD CCommon::WaitTakeGates(unsigned mask, DWORD timeoutMs, bool endOnStop, bool endOnCancel) {
    auto allFree = [&] {
        for (int g = 0; g < kGates; ++g)
            if ((mask & (1u << g)) && !gates_[g])
                return false;
        return true;
    };
    std::unique_lock lock(mxSync_);
    auto stopped = [&] { return (endOnStop && term_) || (endOnCancel && cancel_); };
    auto done = [&] { return stopped() || allFree(); };
    if (timeoutMs == INFINITE)
        cvSync_.wait(lock, done);
    else if (!cvSync_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done))
        return ERROR_TIMEOUT;
    if (stopped())
        return ERROR_CANCELLED;
    for (int g = 0; g < kGates; ++g)
        if (mask & (1u << g))
            gates_[g] = false;
    return ERROR_SUCCESS;
}

bool CCommon::TryTakeGate(Gate g) {
    std::lock_guard lock(mxSync_);
    if (!gates_[g])
        return false;
    gates_[g] = false;
    return true;
}

DWORD CCommon::TakeGates(unsigned mask, DWORD timeoutMs) {
    const DWORD r = WaitTakeGates(mask, timeoutMs, false, false);
    if (r == ERROR_TIMEOUT)
        KBX_PLOG(LOG_WARNING, u"[%s] WaitForMultipleObjects time out.[timeout:%d]", szPortName.c_str(),
                 int(timeoutMs));
    return r;
}

void CCommon::GiveGate(Gate g) {
    GiveGates(bit(g));
}

void CCommon::GiveGates(unsigned mask) {
    {
        std::lock_guard lock(mxSync_);
        for (int g = 0; g < kGates; ++g)
            if (mask & (1u << g))
                gates_[g] = true;
    }
    cvSync_.notify_all();
}

bool CCommon::GatesFree(unsigned mask) {
    std::lock_guard lock(mxSync_);
    for (int g = 0; g < kGates; ++g)
        if ((mask & (1u << g)) && !gates_[g])
            return false;
    return true;
}

bool CCommon::TermRequested() {
    std::lock_guard lock(mxSync_);
    return term_;
}

bool CCommon::WaitForStop(DWORD ms) {
    return WaitUntil([] { return false; }, ms, true, false) == ERROR_CANCELLED;
}

bool CCommon::CancelRequested() {
    std::lock_guard lock(mxSync_);
    return cancel_;
}

void CCommon::SetCancelEvent(bool on) {
    {
        std::lock_guard lock(mxSync_);
        cancel_ = on;
    }
    cvSync_.notify_all();
}

void CCommon::SignalActivity() {
    {
        std::lock_guard lock(mxSync_);
        activity_ = true;
    }
    cvSync_.notify_all();
}

void CCommon::IncUseCounter() {
    std::lock_guard lock(csObject);
    ++nCallStartDoc;
    KBX_PLOG(LOG_VERBOSE, u"[%s] [nCallStartDoc:%d]", szPortName.c_str(), int(nCallStartDoc));
    SignalActivity();
}

void CCommon::DecUseCounter() {
    std::lock_guard lock(csObject);
    if (nCallStartDoc == 0)
        KBX_PLOG(LOG_ERROR, u"[%s] [nCallStartDoc:%d]", szPortName.c_str(), 0);
    else
        --nCallStartDoc;
    KBX_PLOG(LOG_VERBOSE, u"[%s] [nCallStartDoc:%d]", szPortName.c_str(), int(nCallStartDoc));
    SignalActivity();
}

// --- open ------------------------------------------------------------------------------------------------

DWORD CCommon::OpenPort() {
    SetLastPortError(0);
    if (!Init())
        return GetLastPortError() ? GetLastPortError() : ERROR_GEN_FAILURE;
    bool stayedOpen = false;
    if (IsKeepOpen()) {
        // A device kept open whose delayed close is still waiting stays open: the close is called off.
        std::lock_guard delayLock(hCloseDelayLock_);
        bool join = false;
        {
            std::lock_guard lock(mxSync_);
            if (closeDelayThread_.joinable()) {
                if (closeDelayRunning_) {
                    cancelCloseDelay_ = true;
                    stayedOpen = true;
                }
                join = true;
            }
        }
        cvSync_.notify_all();
        if (join)
            closeDelayThread_.join();
    }
    hOpenRequested = true;
    if (Open() && !stayedOpen)
        ClearInput();
    if (!IsKeepOpen())
        CloseDelay();
    return ERROR_SUCCESS;
}

void CCommon::ClosePortForSession() {
    SetLastPortError(0);
    TakeGates(bit(kOpLock), INFINITE);
    hOpenRequested = false;
    CloseDelay();
    GiveGate(kOpLock);
}

// --- write -----------------------------------------------------------------------------------------------

DWORD CCommon::LockFuncCall(DWORD& timeLeft) {
    const auto start = Clock::now();
    const DWORD r = WaitTakeGates(bit(kOpLock), timeLeft, true, true);
    if (r == ERROR_SUCCESS) {
        const DWORD spent = elapsedMs(start);
        if (spent >= timeLeft) {
            GiveGate(kOpLock);
            KBX_PLOG(LOG_WARNING, u"[%s] [timeout:%dms>%dms]", szPortName.c_str(), int(spent), int(timeLeft));
            return ERROR_TIMEOUT;
        }
        timeLeft -= spent;
        KBX_PLOG(LOG_VERBOSE, u"[%s] [passtime:%dms]", szPortName.c_str(), int(spent));
        return ERROR_SUCCESS;
    }
    if (r == ERROR_CANCELLED)
        KBX_PLOG(LOG_DEBUG, u"[%s] Cancelled.", szPortName.c_str());
    else
        KBX_PLOG(LOG_WARNING, u"[%s] [timeout:%dms]", szPortName.c_str(), int(timeLeft));
    return r;
}

void CCommon::JoinWriteThread() {
    // Only the stop ends the writer; everyone else waits for its job.
    bool stop = false;
    {
        std::lock_guard lock(mxSync_);
        stop = term_;
    }
    if (stop && writeThread_.joinable())
        writeThread_.join();
}

DWORD CCommon::WaitWriteThread(DWORD& timeLeft) {
    bool ran = false;
    {
        std::lock_guard lock(mxSync_);
        ran = writeRunning_ || writeDone_;
    }
    if (!ran) {
        std::lock_guard lock(csObject);
        bCancelWrite = 0;
        return ERROR_SUCCESS;
    }
    const auto start = Clock::now();
    const DWORD r = WaitUntil([&] { return !writeRunning_; }, timeLeft, true, true);
    if (r != ERROR_SUCCESS)
        return r;
    {
        std::lock_guard lock(mxSync_);
        writeDone_ = false;
    }
    {
        std::lock_guard lock(csObject);
        bCancelWrite = 0;
        bWriteTimeout = 0;
    }
    timeLeft -= std::min(timeLeft, elapsedMs(start));
    return ERROR_SUCCESS;
}

void CCommon::WriterLoop() {
    std::unique_lock lock(mxSync_);
    for (;;) {
        cvSync_.wait(lock, [&] { return term_ || (writeRunning_ && !writeDone_); });
        if (term_ && !(writeRunning_ && !writeDone_))
            return;
        lock.unlock();
        SetLastPortError(0);
        const BOOL ok = Write();
        {
            std::lock_guard object(csObject);
            if (!ok && dwWriteError == 0)
                dwWriteError = GetLastPortError() ? GetLastPortError() : ERROR_WRITE_FAULT;
        }
        lock.lock();
        writeRunning_ = false;
        writeDone_ = true;
        cvSync_.notify_all();
    }
}

DWORD CCommon::WaitForTrdSending(DWORD* written, DWORD timeLeft) {
    const DWORD r = WaitUntil([&] { return !writeRunning_; }, timeLeft, true, true);
    std::lock_guard lock(csObject);
    *written += dwWritten;
    if (r == ERROR_SUCCESS) {
        if (dwWriteError) {
            KBX_PLOG(LOG_WARNING, u"[%s] [err:%d]", szPortName.c_str(), int(dwWriteError));
            return dwWriteError;
        }
        KBX_PLOG(LOG_DEBUG, u"[%s] Sent. [size:%d]", szPortName.c_str(), int(dwWritten));
        return ERROR_SUCCESS;
    }
    if (r == ERROR_CANCELLED) {
        bCancelWrite = 1;
        KBX_PLOG(LOG_DEBUG, u"[%s] Cancelled. [size:%d]", szPortName.c_str(), int(dwWritten));
        return ERROR_CANCELLED;
    }
    // Out of time: the caller gets the short count, the thread stops after its current chunk.
    bWriteTimeout = 1;
    KBX_PLOG(LOG_WARNING, u"[%s] [timeout:%dms, size:%d]", szPortName.c_str(), int(timeLeft), int(dwWritten));
    return ERROR_SUCCESS;
}

DWORD CCommon::WritePort(const BYTE* data, DWORD size, DWORD* written, DWORD timeLeft) {
    timeLeft = std::max<DWORD>(timeLeft, 1000);
    if (const DWORD r = LockFuncCall(timeLeft); r != ERROR_SUCCESS)
        return r;
    DWORD result = WaitWriteThread(timeLeft);
    if (result == ERROR_SUCCESS) {
        {
            std::lock_guard lock(csObject);
            pWriteData = data;
            dwWriteSize = size;
            dwWritten = 0;
            dwWriteError = 0;
        }
        if (size > 0) {
            bool handed = true, stopped = false;
            {
                std::lock_guard lock(mxSync_);
                stopped = term_;
                handed = !stopped;
                if (handed && !writeThread_.joinable()) {
                    try {
                        writeThread_ = std::thread(&CCommon::WriterLoop, this);
                    } catch (const std::system_error&) {
                        handed = false;
                    }
                }
                if (handed) {
                    writeRunning_ = true;
                    writeDone_ = false;
                }
            }
            if (handed) {
                cvSync_.notify_all();
                KBX_PLOG(LOG_VERBOSE, u"[%s] Write job [size:%dbyte]", szPortName.c_str(), int(size));
                result = WaitForTrdSending(written, timeLeft);
            } else {
                result = stopped ? ERROR_CANCELLED : ERROR_NOT_ENOUGH_MEMORY;
            }
        }
    }
    if (!IsKeepOpen())
        CloseDelay();
    GiveGate(kOpLock);
    return result;
}

// --- read, reset, cancel ---------------------------------------------------------------------------------

DWORD CCommon::ReadPort(BYTE* buffer, DWORD size, DWORD* read) {
    SetLastPortError(0);
    DWORD n = 0;
    const BOOL ok = Read(buffer, std::min<DWORD>(size, 65535), &n);
    if (n > 0)
        KBX_PDUMP(LOG_DUMP_READ, u"Received data", buffer, n);
    *read = n;
    const DWORD e = ok ? ERROR_SUCCESS : GetLastPortError();
    if (!IsKeepOpen())
        CloseDelay();
    return PMConvertErrorCode(e);
}

DWORD CCommon::ResetPort() {
    return StopWriting(true);
}

DWORD CCommon::CancelPort() {
    return StopWriting(false);
}

DWORD CCommon::StopWriting(bool reset) {
    {
        std::lock_guard lock(csObject);
        bCancelWrite = 1;
    }
    SetLastPortError(0);
    SetCancelEvent(true);
    DWORD r = ERROR_SUCCESS;
    if (!Cancel()) {
        r = GetLastPortError();
    } else {
        TakeGates(bit(kOpLock), INFINITE);
        WaitUntil([&] { return !writeRunning_; }, INFINITE, false, false);
        JoinWriteThread();
        if (reset) {
            KBX_PLOG(LOG_DEBUG, u"[%s] Call Reset.", szPortName.c_str());
            if (!Reset())
                r = GetLastPortError();
        }
        GiveGate(kOpLock);
    }
    if (!reset)
        KBX_PLOG(LOG_DEBUG, u"[%s] Cancelled.", szPortName.c_str());
    SetCancelEvent(false);
    if (!IsKeepOpen())
        CloseDelay();
    return r;
}

void CCommon::PwrMngPort(BOOL sleep) {
    {
        // A port asleep holds its open lock: a second sleep would wait for it forever, and a wake without a
        // sleep would free a lock somebody else holds.
        std::lock_guard lock(mxSync_);
        if (asleep_ == (sleep != FALSE) || term_)
            return;
    }
    if (sleep)
        KBX_PLOG(LOG_DEBUG, u"[%s] Prepare to sleep.", szPortName.c_str());
    PwrMng(sleep);
    {
        std::lock_guard lock(mxSync_);
        asleep_ = sleep != FALSE;
    }
    if (!sleep)
        KBX_PLOG(LOG_DEBUG, u"[%s] Wake up.", szPortName.c_str());
}

// --- delayed close ---------------------------------------------------------------------------------------

void CCommon::CloseDelay() {
    std::lock_guard delayLock(hCloseDelayLock_);
    {
        std::unique_lock lock(mxSync_);
        if (closeDelayThread_.joinable() && closeDelayRunning_)
            return; // the running one restarts its idle time on activity
        if (term_)
            return;
    }
    if (closeDelayThread_.joinable())
        closeDelayThread_.join();
    {
        std::lock_guard lock(mxSync_);
        closeDelayRunning_ = true;
        cancelCloseDelay_ = false;
    }
    try {
        closeDelayThread_ = std::thread(&CCommon::CloseDelayInThread, this);
    } catch (const std::system_error&) {
        {
            std::lock_guard lock(mxSync_);
            closeDelayRunning_ = false;
        }
        KBX_PLOG(LOG_ERROR, u"[%s] CreateThread [err:%d]", szPortName.c_str(), int(ERROR_NOT_ENOUGH_MEMORY));
        Close();
    }
}

void CCommon::CloseDelayInThread() {
    auto t0 = Clock::now();
    auto finish = [&] {
        {
            std::lock_guard lock(mxSync_);
            closeDelayRunning_ = false;
        }
        cvSync_.notify_all();
    };
    for (;;) {
        bool activity = false, cancelled = false, term = false;
        {
            std::unique_lock lock(mxSync_);
            cvSync_.wait_for(lock, std::chrono::milliseconds(kCloseDelayTick),
                             [&] { return activity_ || cancelCloseDelay_ || term_; });
            term = term_;
            cancelled = cancelCloseDelay_;
            activity = activity_;
            activity_ = false;
            cancelCloseDelay_ = false;
        }
        if (term) {
            KBX_PLOG(LOG_DEBUG, u"[%s] Close().", szPortName.c_str());
            Close();
            break;
        }
        if (cancelled) {
            KBX_PLOG(LOG_DEBUG, u"[%s] Cancel delay close.", szPortName.c_str());
            break;
        }
        if (activity) {
            t0 = Clock::now();
            continue;
        }
        bool close = false;
        {
            std::lock_guard lock(csObject);
            if ((bLocked && !IsCloseWhenLocked()) || nCallStartDoc != 0)
                break; // the device stays open; the next operation starts a new delayed close
            close = elapsedMs(t0) > GetCloseDelay();
        }
        if (close) {
            Close();
            break;
        }
    }
    finish();
}

// --- stop ------------------------------------------------------------------------------------------------

void CCommon::RequestAllCancel() {
    {
        std::lock_guard lock(csObject);
        bCancelWrite = 1;
    }
    {
        std::lock_guard lock(mxSync_);
        cancel_ = true;
        term_ = true;
    }
    cvSync_.notify_all();
    KBX_PLOG(LOG_DEBUG, u"[%s] Call WaitForSingleObject.", szPortName.c_str());
    WaitUntil([&] { return gates_[kOpLock]; }, INFINITE, false, false);
    KBX_PLOG(LOG_DEBUG, u"[%s] Call WaitWriteThread.", szPortName.c_str());
    WaitUntil([&] { return !writeRunning_; }, INFINITE, false, false);
    JoinWriteThread();
}

void CCommon::StopThreads() {
    // A port destroyed while asleep never wakes to give back its open lock, which the close and the
    // threads ending here wait for.
    bool asleep = false;
    {
        std::lock_guard lock(mxSync_);
        asleep = std::exchange(asleep_, false);
    }
    if (asleep)
        GiveGate(kOpenLock);
    RequestAllCancel();
    std::lock_guard delayLock(hCloseDelayLock_);
    if (closeDelayThread_.joinable())
        closeDelayThread_.join();
}
