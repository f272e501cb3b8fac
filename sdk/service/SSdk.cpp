#include "SSdk.h"

#define KBX_LOG_SOURCE ".\\sSdk"
#include "SrvLog.h"

#include "CommLib/WideFormat.h"
#include "platform/clock/Clock.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <unistd.h>

using namespace sdk;

namespace {

std::mutex timingsLock;
SessionTimings timings;
std::atomic<DWORD> serviceOpenOptions{0};

DWORD now32() {
    return static_cast<DWORD>(platform::tickCount64());
}

// The local spooler's port that begins with the session's port name, followed by the end or ':'.
std::u16string findSpoolerPort(const std::u16string& portName) {
    std::vector<platform::PortInfo> ports;
    if (portName.empty() || platform::spoolerBackend().enumPorts(ports) != ERROR_SUCCESS)
        return {};
    for (const auto& p : ports) {
        const std::u16string_view n = p.portName;
        if (n.size() < portName.size() || !platform::equalsNoCase(n.substr(0, portName.size()), portName))
            continue;
        if (n.size() == portName.size() || n[portName.size()] == u':')
            return p.portName;
    }
    return {};
}

} // namespace

void SetSessionTimings(const SessionTimings& t) {
    std::lock_guard lock(timingsLock);
    timings = t;
}

SessionTimings GetSessionTimings() {
    std::lock_guard lock(timingsLock);
    return timings;
}

DWORD GetServiceOpenOptions() {
    return serviceOpenOptions.load();
}

void SetServiceOpenOptions(DWORD options) {
    serviceOpenOptions.store(options);
}

CSSdk::CSSdk(std::u16string portName, DWORD openOptions, uid_t opener)
    : CAnalyze(std::move(portName)), hStop_(platform::PipeCancel::make()), opener_(opener) {
    {
        std::lock_guard session(csSession_);
        dwLockId_ = now32();
        cancelTick_ = platform::tickCount64();
        rawDataTick_ = platform::tickCount64() - GetSessionTimings().rawDataPolling;
        clientUid_.fill(uid_t(-1));
        spoolerPortName_ = findSpoolerPort(portName_);
        openOptions_ = openOptions;
        SetServiceOpenOptions((GetServiceOpenOptions() & 0xFFFF) | openOptions);
        if (portName_.empty() || !hStop_->valid() || spoolerPortName_.empty()) {
            KBX_SLOG(LOG_ERROR, u"[%s] CSSdk", portName_.c_str());
            openState_ = kOpenFailed;
        }
    }
}

bool CSSdk::OpenOnce() {
    std::lock_guard once(csOpen_);
    if (openState_ == kNotOpened) {
        // Not under the session lock: a failed open joins the monitor, which takes it.
        bOpenObj_ = TRUE; // so that a failed open closes what it made
        bOpenObj_ = OpenSdkObj();
        openState_ = bOpenObj_ ? kOpened : kOpenFailed;
    }
    return openState_ == kOpened;
}

bool CSSdk::HasDynamicClients() {
    std::lock_guard lock(csStatus_);
    return std::any_of(clientUid_.begin() + kFirstDynamicPipe, clientUid_.end(),
                       [](uid_t u) { return u != uid_t(-1); });
}

CSSdk::~CSSdk() {
    CloseSdkObj();
}

BOOL CSSdk::OpenSdkObj() {
    bool ok = false;
    {
        GateHold gate(hPortOpenGate_);
        if (const PortHandle h = hSdk_.exchange(0); h != 0)
            pfnClosePort(h);
        statusKnown_ = false;
        hFirstData_.reset();
        PortHandle h = 0;
        sdk::SepBufInfo info;
        if (opened(pfnOpenPort(GetServiceOpenOptions(), portName_.c_str(), &h), h)) {
            hSdk_ = h;
            ok = pfnGetPortInfo(h, &portInfo_) == ERROR_SUCCESS && CreateSepBuf(&info, kPrinterRing) &&
                 CreateSepBuf(&info, kExternalRing);
        } else {
            KBX_SLOG(LOG_ERROR, u"[%s] pfnOpenPort failed.", portName_.c_str());
        }
        if (ok)
            openTick_ = platform::tickCount64();
    }
    if (ok && CreateThreads())
        return TRUE;
    CloseSdkObj();
    return FALSE;
}

void CSSdk::CloseSdkObj() {
    if (!bOpenObj_) {
        KBX_SLOG(LOG_WARNING, u"[%s] bOpenObj is NULL.", portName_.c_str());
        return;
    }
    DeleteThreads();
    {
        GateHold gate(hPortOpenGate_);
        if (const PortHandle h = hSdk_.exchange(0); h != 0) {
            pfnClosePort(h);
            setStatus(SSDK_OFFLINE);
            SetOfflineAsb(0, 3);
        }
    }
    bOpenObj_ = FALSE;
}

void CSSdk::setStatus(DWORD bits) {
    std::lock_guard lock(csStatus_);
    sdkStatus_ |= bits;
}

void CSSdk::clearStatus(DWORD bits) {
    std::lock_guard lock(csStatus_);
    sdkStatus_ &= ~bits;
}

bool CSSdk::hasStatus(DWORD bits) {
    std::lock_guard lock(csStatus_);
    return (sdkStatus_ & bits) != 0;
}

DWORD CSSdk::Status() {
    std::lock_guard lock(csStatus_);
    return sdkStatus_;
}

bool CSSdk::PortOpen() {
    return hSdk_.load() != 0;
}

bool CSSdk::isPrivileged(uid_t peer) const {
    return peer == 0 || peer == ::geteuid();
}

std::uint32_t CSSdk::readerOf(uid_t peer) const {
    return isPrivileged(peer) ? kEveryReader : std::uint32_t(peer);
}

bool CSSdk::mayControl(uid_t peer) {
    if (isPrivileged(peer))
        return true;
    std::lock_guard lock(csStatus_);
    if (sdkStatus_ & SSDK_LOCKED)
        return peer == lockUid_;
    return peer == opener_ ||
           std::find(clientUid_.begin() + kFirstDynamicPipe, clientUid_.end(), peer) != clientUid_.end();
}

bool CSSdk::lockedBy(std::uint64_t connection) {
    std::lock_guard lock(csStatus_);
    return (sdkStatus_ & SSDK_LOCKED) && connection != 0 && lockConnection_ == connection;
}

bool CSSdk::keepPrintClient(std::uint64_t connection, uid_t peer) {
    std::lock_guard lock(csStatus_);
    return (sdkStatus_ & SSDK_LOCKED) &&
           ((connection != 0 && lockConnection_ == connection) || peer == lockUid_);
}

void CSSdk::releaseLockOf(std::uint64_t connection) {
    {
        std::lock_guard lock(csStatus_);
        if (!(sdkStatus_ & SSDK_LOCKED) || connection == 0 || lockConnection_ != connection)
            return;
        sdkStatus_ &= ~SSDK_LOCKED;
        lockUid_ = uid_t(-1);
        lockConnection_ = 0;
    }
    if (const PortHandle p = hSdk_.load(); p != 0)
        pfnUnlockPort(p);
}

bool CSSdk::lockIdleAgainst(uid_t waiter) {
    std::lock_guard lock(csStatus_);
    return (sdkStatus_ & SSDK_LOCKED) && waiter != lockUid_ && !isPrivileged(lockUid_) &&
           platform::tickCount64() - lockUsedTick_ >= GetSessionTimings().idleLock;
}

bool CSSdk::lockOutstayed(CPipe2& printPipe) {
    const std::uint64_t now = platform::tickCount64();
    const DWORD idle = GetSessionTimings().idleLock;
    {
        std::lock_guard lock(csStatus_);
        if (!(sdkStatus_ & SSDK_LOCKED) || isPrivileged(lockUid_) || now - lockUsedTick_ < idle)
            return false;
        if (now - lockWaiterTick_ < idle)
            return true;
    }
    return printPipe.ClientWaiting();
}

void CSSdk::takeLockAway(DWORD requestId) {
    {
        std::lock_guard lock(csStatus_);
        if (!(sdkStatus_ & SSDK_LOCKED))
            return;
        KBX_SLOG(LOG_WARNING,
                 u"[%s:%04d] Lock of an idle holder ended for a waiting user. [uid:%d, id:0x%08x]",
                 portName_.c_str(), int(requestId), int(lockUid_), dwLockId_);
        lostLockId_ = dwLockId_;
        lostLockUid_ = lockUid_;
        sdkStatus_ &= ~SSDK_LOCKED;
        lockUid_ = uid_t(-1);
        lockConnection_ = 0;
    }
    if (const PortHandle p = hSdk_.load(); p != 0)
        pfnUnlockPort(p);
}

bool CSSdk::needsLockTakenAway(const SdkIpcHeader& h, uid_t peer) {
    const DWORD code = requestCode(h.dwCtrlCode);
    std::lock_guard lock(csStatus_);
    if ((sdkStatus_ & SSDK_LOCKED) && peer == lockUid_)
        lockUsedTick_ = platform::tickCount64();
    const bool needsLock = code == DNL_DIRECT_IO || code == DNL_CLR_LOCK || code == CTL_DEV_IO_CANCEL_EX;
    if (!needsLock || lostLockId_ == 0 || h.dwLockId != lostLockId_ || peer != lostLockUid_)
        return false;
    // The holder hears it at its unlock, and its old id means nothing after that.
    if (code == DNL_CLR_LOCK)
        lostLockId_ = 0;
    return true;
}

void CSSdk::noteLockWaiter(uid_t peer) {
    std::lock_guard lock(csStatus_);
    if ((sdkStatus_ & SSDK_LOCKED) && peer != lockUid_)
        lockWaiterTick_ = platform::tickCount64();
}

void CSSdk::AnalyzeClientReq(SdkRequest& request, uid_t peer) {
    request.peer = peer;
    SdkIpcHeader& h = request.header;
    const DWORD id = h.dwSessionId;
    const char16_t* port = portName_.c_str();
    const std::span<BYTE> reply = request.reply();
    if (needsLockTakenAway(h, peer)) {
        KBX_SLOG(LOG_ERROR, u"[%s:%04d] The lock was taken away. [req:0x%08x]", port, int(id), h.dwLockId);
        h.dwError = kErrLockedOther;
        return;
    }
    switch (requestCode(h.dwCtrlCode)) {
    case CTL_GET_SRV_BUF_INFO:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] CTL_GET_SRV_BUF_INFO", port, int(id));
        if (reply.size() < kSepBufInfoSize) {
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
            h.cbReturned = kSepBufInfoSize;
            break;
        }
        {
            SepBufInfo info;
            GetCurBufInfo(&info, kPrinterRing);
            encodeSepBufInfo(info, reply.first(kSepBufInfoSize));
            h.cbReturned = kSepBufInfoSize;
        }
        break;
    case DNL_DIRECT_IO:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] DNL_DIRECT_IO", port, int(id));
        DirectIo(request);
        break;
    case CTL_GET_CUR_ASB:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] CTL_GET_CUR_ASB", port, int(id));
        if (!statusHeld(usesExternalRing(h.dwCtrlCode) ? 1 : 0)) {
            GateHold gate(hIoGate_);
            WaitReadEvent(300);
        }
        GetAsb(request, false);
        break;
    case CTL_GET_RAW_DATA:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] CTL_GET_RAW_DATA", port, int(id));
        rawDataTick_ = platform::tickCount64();
        {
            GateHold gate(hIoGate_);
            WaitReadEvent(300);
        }
        h.cbReturned = ReadFromBuf(h, reply, readerOf(peer));
        break;
    case CTL_NOT_USED_SDK:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] CTL_NOT_USED_SDK", port, int(id));
        break;
    case DNL_SET_LOCK:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] DNL_SET_LOCK", port, int(id));
        if (reply.size() < 4) {
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
            break;
        }
        if (lockIdleAgainst(peer))
            takeLockAway(id);
        {
            std::lock_guard lock(csStatus_);
            if ((sdkStatus_ & SSDK_LOCKED) && peer != lockUid_ && !isPrivileged(peer)) {
                KBX_SLOG(LOG_ERROR, u"[%s:%04d] Locked by another user. [uid:%d]", port, int(id),
                         int(lockUid_));
                h.dwError = kErrLockedOther;
                lockWaiterTick_ = platform::tickCount64();
                break;
            }
            sdkStatus_ |= SSDK_LOCKED;
            dwLockId_ = now32();
            if (dwLockId_ == lostLockId_)
                ++dwLockId_; // an id that was taken away stays refused
            lockUsedTick_ = platform::tickCount64();
            lockUid_ = peer;
            lockConnection_ = request.connection;
            platform::putU32(reply, 0, dwLockId_);
        }
        if (const PortHandle p = hSdk_.load(); p != 0)
            pfnLockPort(p);
        h.cbReturned = 4;
        break;
    case DNL_CLR_LOCK: {
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] DNL_CLR_LOCK", port, int(id));
        std::unique_lock lock(csStatus_);
        const bool locked = sdkStatus_ & SSDK_LOCKED;
        const bool otherUser = locked && peer != lockUid_ && !isPrivileged(peer);
        if (!locked || h.dwLockId != dwLockId_ || otherUser) {
            if (!locked && h.dwLockId != dwLockId_)
                KBX_SLOG(LOG_WARNING, u"[%s:%04d] Locked by other sessions. [req:0x%08x] <-> [cur:0x%08x]",
                         port, int(id), h.dwLockId, dwLockId_);
            else if (locked)
                KBX_SLOG(LOG_ERROR, u"[%s:%04d] Locked by other sessions. [req:0x%08x] <-> [cur:0x%08x]",
                         port, int(id), h.dwLockId, dwLockId_);
            h.dwError = locked ? kErrLockedOther : kErrNotLocked;
            if (otherUser)
                lockWaiterTick_ = platform::tickCount64();
            break;
        }
        sdkStatus_ &= ~SSDK_LOCKED;
        lockUid_ = uid_t(-1);
        lockConnection_ = 0;
        lock.unlock();
        if (const PortHandle p = hSdk_.load(); p != 0)
            pfnUnlockPort(p);
        break;
    }
    case DNL_DEV_IO_RESET:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] DNL_DEV_IO_RESET", port, int(id));
        if (!mayControl(peer)) {
            KBX_SLOG(LOG_ERROR, u"[%s:%04d] Reset refused. [uid:%d]", port, int(id), int(peer));
            h.dwError = ERROR_ACCESS_DENIED;
            break;
        }
        bBusy_ = 1;
        clearStatus(SSDK_CANCEL_REQ);
        h.dwError = ResetPort(id);
        if (h.dwError != ERROR_SUCCESS)
            KBX_SLOG(LOG_WARNING, u"[%s:%04d] ResetPort [err:%d]", port, int(id), int(h.dwError));
        bBusy_ = 0;
        break;
    case DNL_DEV_IO_SYNC_COM: {
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] DNL_DEV_IO_SYNC_COM", port, int(id));
        if (!isPrivileged(peer)) {
            KBX_SLOG(LOG_ERROR, u"[%s:%04d] Serial configuration refused. [uid:%d]", port, int(id),
                     int(peer));
            h.dwError = ERROR_ACCESS_DENIED;
            break;
        }
        // The settings list as wide characters, terminated here whatever the client sent.
        const std::span<BYTE> data = request.data();
        std::u16string settings;
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
            if (c == 0)
                break;
            settings += c;
        }
        bBusy_ = 1;
        h.dwError = SyncConfig(id, 1, settings.c_str());
        bBusy_ = 0;
        break;
    }
    case DNL_GET_ASB_WITH_CMD:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] DNL_GET_ASB_WITH_CMD", port, int(id));
        GetAsb(request, true);
        break;
    case CTL_GET_SRV_STATUS:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] CTL_GET_SRV_STATUS", port, int(id));
        h.cbReturned = 4;
        if (reply.size() < 4) {
            KBX_SLOG(LOG_ERROR, u"[%s:%04d] Insufficient buffer.", port, int(id));
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
            break;
        }
        platform::putU32(reply, 0, Status());
        break;
    case CTL_DEV_IO_CANCEL_EX: {
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] CTL_DEV_IO_CANCEL_EX", port, int(id));
        if (!mayControl(peer)) {
            // Another user's lock or port: nothing of theirs is touched, not even the cancel window.
            KBX_SLOG(LOG_ERROR, u"[%s:%04d] Cancel refused. [uid:%d]", port, int(id), int(peer));
            h.dwError = hasStatus(SSDK_LOCKED) ? kErrLockedOther : ERROR_ACCESS_DENIED;
            noteLockWaiter(peer);
            break;
        }
        {
            std::lock_guard lock(csStatus_);
            sdkStatus_ |= SSDK_CANCEL_REQ;
            cancelTick_ = platform::tickCount64();
            if ((sdkStatus_ & SSDK_LOCKED) && h.dwLockId != dwLockId_) {
                h.dwError = kErrLockedOther;
                break;
            }
            sdkStatus_ |= SSDK_CANCELLED;
        }
        const PortHandle p = hSdk_.load();
        const DWORD e = p ? pfnCancelPort(p) : ERROR_DEVICE_NOT_CONNECTED;
        if (e != ERROR_SUCCESS) {
            KBX_SLOG(LOG_WARNING, u"[%s:%04d] pfnCancelPort [err:%d]", port, int(id), int(e));
            h.dwError = e;
        } else {
            platform::setEvent(hGotDataEvent());
            platform::setEvent(hReadEvent());
        }
        break;
    }
    case DNL_DEV_IO_SYNC_COM_REQ:
        KBX_SLOG(LOG_DEBUG, u"[%s:%04d] DNL_DEV_IO_SYNC_COM_REQ", port, int(id));
        break;
    default:
        KBX_SLOG(LOG_ERROR, u"[%s:%04d] Unknown [ControlCode:0x%08x]", port, int(id), h.dwCtrlCode.value);
        h.dwError = ERROR_INVALID_PARAMETER;
        break;
    }
}

DWORD CSSdk::WritePort(DWORD requestId, const BYTE* data, DWORD length, DWORD* written, DWORD timeoutMs) {
    if (timeoutMs != 0 && timeoutMs < 500)
        timeoutMs = 500;
    bDataRead_ = 0;
    const PortHandle h = hSdk_.load();
    if (!h)
        return ERROR_DEVICE_NOT_CONNECTED;
    KBX_SLOG(LOG_DEBUG, u"[%s:%04d] pfnWritePort(%dbyte)", portName_.c_str(), int(requestId), int(length));
    return pfnWritePort(h, data, length, written, timeoutMs);
}

DWORD CSSdk::ReadPort(BYTE* buffer, DWORD* read) {
    *read = 0;
    const PortHandle h = hSdk_.load();
    if (!h) {
        readLine_.log(LOG_DEBUG, __func__, KBX_LOG_SOURCE, __LINE__, u"[" + portName_ + u"] hPort is NULL. ");
        return ERROR_SUCCESS;
    }
    const DWORD e = pfnReadPort(h, buffer, 65535, read);
    if (e == ERROR_DEVICE_NOT_CONNECTED) {
        std::u16string text;
        FormatWide(text, u"[%s] pfnReadPort [err:%d]", portName_.c_str(), int(e));
        readLine_.log(LOG_WARNING, __func__, KBX_LOG_SOURCE, __LINE__, text);
        return e;
    }
    // A port without data reads as nothing every cycle: that line is written twice, then kept to the ring.
    std::u16string text;
    FormatWide(text, u"[%s] pfnReadPort(%dbyte)", portName_.c_str(), int(*read));
    readLine_.log(LOG_DEBUG, __func__, KBX_LOG_SOURCE, __LINE__, text);
    return ERROR_SUCCESS;
}

DWORD CSSdk::ResetPort(DWORD requestId) {
    KBX_SLOG(LOG_DEBUG, u"[%s:%04d] ResetPort", portName_.c_str(), int(requestId));
    const PortHandle h = hSdk_.load();
    if (!h)
        return ERROR_DEVICE_NOT_CONNECTED;
    const DWORD e = pfnResetPort(h);
    if (e == ERROR_SUCCESS) {
        clearStatus(SSDK_ASB_CMD_SENT | SSDK_ASB_RECEIVED);
        SetOfflineAsb(requestId, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(GetSessionTimings().settle));
        RefreshPortEvent(kEventAsb);
    }
    return e;
}

DWORD CSSdk::SyncConfig(DWORD requestId, DWORD flag, const char16_t* settings) {
    KBX_SLOG(LOG_DEBUG, u"[%s:%04d] SyncConfig [flag:%d]", portName_.c_str(), int(requestId), int(flag));
    const PortHandle h = hSdk_.load();
    if (!h)
        return ERROR_INVALID_HANDLE;
    const DWORD e = pfnSyncConfig(h, flag, settings);
    if (e == ERROR_SUCCESS) {
        clearStatus(SSDK_ASB_CMD_SENT | SSDK_ASB_RECEIVED | SSDK_ASB_CMD_FAILED);
        SetOfflineAsb(requestId, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(GetSessionTimings().settle));
    } else if (e == ERROR_DEVICE_NOT_CONNECTED) {
        SetOfflineAsb(requestId, 3);
    }
    if (flag == 1 && (e == ERROR_SUCCESS || e == ERROR_DEVICE_NOT_CONNECTED))
        RefreshPortEvent(kEventAsb);
    return e;
}
