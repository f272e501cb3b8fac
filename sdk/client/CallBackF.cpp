#include "CallBackF.h"

#include "ApiObj.h"
#include "PortObj.h"
#include "RespFilter.h"

#define KBX_LOG_SOURCE ".\\CallBackF.cpp"
#include "CltLog.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace {

std::uint64_t currentThreadId() {
    return std::hash<std::thread::id>{}(std::this_thread::get_id()) | 1;
}

constexpr DWORD kBufferSize = 65536;

} // namespace

CCallBackF::CCallBackF(int kind) : kind_(kind) {
    platform::createEvent(u"", true, true, busy_);
    platform::createEvent(u"", false, false, wake_);
}

CCallBackF::~CCallBackF() {
    TermCbThread(TRUE);
}

bool CCallBackF::isCallbackThread() const {
    return threadId_ != 0 && threadId_ == currentThreadId();
}

BYTE CCallBackF::byGetCbThreadState(DWORD waitMs) {
    if (state_ == 0)
        return 0;
    if (platform::waitForSingleObject(busy_, waitMs) == WAIT_OBJECT_0)
        return 1;
    KBX_KLOG(LOG_WARNING, u"WaitForSingleObject timeout.");
    return 2;
}

DWORD CCallBackF::CtrlCBThread(CApiObj* session, BOOL forced, void* callback) {
    if (!busy_ || !wake_) {
        KBX_KLOG(LOG_ERROR, u"Invalid parameters");
        return kErrInitFailed;
    }
    std::lock_guard lock(lock_);
    if (!callback) {
        KBX_KLOG(LOG_DEBUG, u"TermCbThread()");
        return TermCbThread(forced);
    }
    if (!session) {
        KBX_KLOG(LOG_ERROR, u"Callback without session.");
        KBX_KASSERT(0);
        return sdk::kErrRequestAborted;
    }
    KBX_KLOG(LOG_DEBUG, u"InitCbThread() [bForce:%d]", int(forced));
    return InitCbThread(session, forced, callback);
}

DWORD CCallBackF::InitCbThread(CApiObj* session, BOOL, void* callback) {
    if (callback != callback_.load()) {
        holdCount_ = 0;
        callback_ = callback;
        KBX_KLOG(LOG_DEBUG, u"Clear user's call back function.");
    }
    if (state_ != 0) {
        ++holdCount_;
        KBX_KLOG(LOG_DEBUG, u"byGetCbThreadState [RUNNING]");
        platform::setEvent(wake_);
        return 0;
    }
    KBX_KLOG(LOG_DEBUG, u"byGetCbThreadState [STANDBY]");
    if (thread_.joinable())
        thread_.join();
    platform::resetEvent(wake_);
    {
        std::lock_guard s(startLock_);
        startedFlag_ = false;
        startResult_ = 0;
    }
    state_ = 1;
    try {
        thread_ = std::thread([this, session] { ThreadCallBackFunc(session); });
    } catch (...) {
        KBX_KLOG(LOG_ERROR, u"CreateThread [err:%d]", 0);
        state_ = 0;
        return sdk::kErrRequestAborted;
    }
    DWORD result = 0;
    {
        std::unique_lock s(startLock_);
        started_.wait(s, [this] { return startedFlag_; });
        result = startResult_;
    }
    if (result == 0) {
        KBX_KLOG(LOG_DEBUG, u"CreateThread");
        return 0;
    }
    KBX_KLOG(LOG_DEBUG, u"dwCbsTrdResult [err:%d]", int(result));
    TermCbThread(TRUE);
    return result;
}

DWORD CCallBackF::TermCbThread(BOOL forced) {
    void* kept = callback_.exchange(nullptr);
    platform::setEvent(wake_);
    const BYTE state = byGetCbThreadState(5000);
    if (state == 0) {
        KBX_KLOG(LOG_VERBOSE, u"Already standby of callback thread.");
    } else if (state == 2 && !forced) {
        callback_ = kept;
        KBX_KLOG(LOG_ERROR, u"Busy [CB_THR_LOCKED]");
        return ERROR_BUSY;
    }
    // A thread inside the application's function cannot be ended from outside: a forced stop waits for it.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    threadId_ = 0;
    return 0;
}

void CCallBackF::call(DWORD status) {
    auto fn = reinterpret_cast<KbxStatusCallback>(callback_.load());
    if (!fn)
        return;
    platform::resetEvent(busy_);
    fn(status);
    platform::setEvent(busy_);
}

void CCallBackF::call(const KbxScannerData& data) {
    auto fn = reinterpret_cast<KbxScannerCallback>(callback_.load());
    if (!fn)
        return;
    platform::resetEvent(busy_);
    fn(&data);
    platform::setEvent(busy_);
}

void CCallBackF::ThreadCallBackFunc(CApiObj* session) {
    threadId_ = currentThreadId();
    CPortObj* port = session->port;
    const char16_t* name = session->portName().c_str();
    std::vector<BYTE> raw(kBufferSize), scan(kBufferSize);
    static const BYTE empty[1] = {0};
    const StatusFormat& format = StatusFormatTable[kind_];
    CltRingPos reader;
    DWORD n = port->GetRawAsbFromCltBuf(5001, raw.data(), kBufferSize, &reader, kind_);
    DWORD start = 0;
    if (kind_ == 1 && n == 0)
        KBX_KLOG(LOG_DEBUG, u"[%s] No scanner connection status. [len:0]", name);
    if (n != 0 && n != format.blockLength) {
        KBX_KLOG(LOG_ERROR, u"[%s] Bad length. [len:%d<>%d]", name, int(n), int(format.blockLength));
        KBX_KLOG(LOG_ERROR, u"[%s] Invalid size. [size:%d]", name, int(n));
        start = ERROR_INVALID_DATA;
    } else if (n == 0) {
        start = session->LoadSrvInfo(5002);
        if (start != 0 && kind_ == 1)
            KBX_KLOG(LOG_ERROR, u"[%s] Invalid server info. [%d].", name, int(start));
        if (start == 0 && kind_ == 0) {
            KBX_KLOG(LOG_ERROR, u"[%s] No data.", name);
            start = ERROR_NO_DATA;
        }
    }
    {
        std::lock_guard s(startLock_);
        startResult_ = start;
        startedFlag_ = true;
    }
    started_.notify_all();
    if (start != 0) {
        state_ = 0;
        return;
    }
    KBX_KLOG(LOG_DEBUG, u"[%s] Starting", name);
    DWORD last = 0xFFFFFFFF;
    KbxScannerData lastStatus{0, 0, empty};
    bool lastWasStatus = false;
    DWORD kept = 0; // scanner bytes kept for the next fetch
    for (;;) {
        if (kind_ == 0) {
            for (DWORD i = 0; i + 8 <= n; i += 8) {
                DWORD value = 0;
                DWORD size = 4;
                if (ConvertRawAsbToAsbValue(&value, &size, raw.data() + i, 8) == 0 && value != last) {
                    KBX_KLOG(LOG_DEBUG, u"[%s] [asb:0x%08x]", name, value);
                    call(value);
                    last = value;
                }
            }
        } else {
            const BYTE* in = raw.data();
            DWORD count = n;
            kept = 0;
            while (count > 0) {
                const BYTE* stepStart = in;
                const DWORD stepCount = count;
                LONG length = LONG(kBufferSize);
                const DWORD r = ConvertRawDataToScnValue(&in, &count, scan.data(), &length);
                if (r == ERROR_IO_INCOMPLETE) {
                    // Keep the rest from where this step began; it is converted again with what follows.
                    if (stepCount >= kBufferSize) {
                        KBX_KLOG(LOG_ERROR, u"[%s] Barcode data overflow, ignored.", name);
                    } else {
                        std::memmove(raw.data(), stepStart, stepCount);
                        kept = stepCount;
                    }
                    platform::setEvent(wake_);
                    break;
                }
                if (r == 0 && length <= 0) {
                    const KbxScannerData status{std::int32_t(length), 0, empty};
                    if (!lastWasStatus || lastStatus.length != status.length)
                        call(status);
                    lastStatus = status;
                    lastWasStatus = true;
                } else if ((r == 0 || r == ERROR_NO_DATA) && length > 0) {
                    KBX_KLOG(LOG_DEBUG, u"[%s] [data:0x%08x, size:%d]", name, 0u, int(length));
                    call(KbxScannerData{std::int32_t(length), 0, scan.data()});
                    lastWasStatus = false;
                }
            }
        }
        // The session's handle stands for the handle of its event.
        KBX_KLOG(LOG_VERBOSE, u"[%s] Wait for event of asb on CallBackF. [handle:0x%08x]", name,
                 DWORD(session->handle));
        const platform::KernelHandle& event = port->sessionEvent(kind_, session->handle);
        if (!event)
            break;
        const platform::KernelHandle* handles[2] = {&wake_, &event};
        const DWORD w = platform::waitForMultipleObjects({handles, 2}, false, port->monitorInterval());
        if (w == WAIT_OBJECT_0 + 1)
            KBX_KLOG(LOG_DEBUG, u"[%s] Notified with event.[typ:%d].", name, kind_);
        else if (w != WAIT_OBJECT_0 && w != WAIT_TIMEOUT) {
            KBX_KLOG(LOG_ERROR, u"[%s] WaitForSingleObject Unknown.", name);
            break;
        }
        if (!callback_.load())
            break;
        for (; holdCount_ > 0; --holdCount_) {
            KBX_KLOG(LOG_DEBUG, u"[%s] [asb:0x%08x, hold_cnt:%d]", name, last, holdCount_.load());
            if (kind_ == 0)
                call(last);
            else
                call(lastStatus);
        }
        n = kept + port->GetRawAsbFromCltBuf(5001, raw.data() + kept, kBufferSize - kept, &reader, kind_);
    }
    KBX_KLOG(LOG_DEBUG, u"[%s] Thread exit.", name);
    state_ = 0;
}
