// The library's entry points, its session table (handles 1 to 8), the port table shared by the sessions of
// one port, the turn-taking of one handle's calls, and the results passed through ValidateWin32Error.

#include "KbxVqSdk.h"

#include "ApiObj.h"
#include "Interface.h"
#include "RespFilter.h"
#include "ValueNames.h"

#define KBX_LOG_SOURCE ".\\Interface.cpp"
#include "CltLog.h"

#include "platform/module/OrdinalTable.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr char16_t kServiceName[] = u"KbxVqSrv";
// One slot more than the eight sessions. An open that takes the library lock ends with sweepPorts,
// so at most eight ports are held when the next one starts. It finds a ninth slot free even when
// it then fails for want of a handle.
constexpr int kPortSlots = 9;
constexpr DWORD kErrCallInCallback = 1626;

// The arrays are indexed from 1, hence the extra element. callCount[0] is still used: LoadApiObj
// counts a call with handle 0 there before refusing it. A call is counted from before its session
// lookup until after its turn is given back, and Close deletes the session only when its own call
// is the last one counted.
struct Library {
    std::recursive_mutex lock;
    bool initialised = false;
    CApiObj* sessions[kMaxSessions + 1] = {};
    int callCount[kMaxSessions + 1] = {};
    std::timed_mutex closeTurn[kMaxSessions + 1];
    std::mutex finishedLock;
    std::condition_variable_any callFinished;
    CPortObj* ports[kPortSlots + 1] = {};
    WORD callCounter = 0;
    bool timeoutRead = false;

    Library() {
        // The layers this object's teardown uses are set up first, so that they are torn down after it.
        KBX_KLOG(LOG_VERBOSE, u"Init client library");
        platform::RegistryKey key;
        platform::RegistryKey::open(platform::RegistryHive::LocalMachine, u"", key);
        platform::KernelHandle event;
        platform::createEvent(u"", false, false, event);
        initialised = true;
    }
    ~Library() {
        TermClientSdkLib();
        // The library's last words are logged: its log goes with it when it is unloaded.
        ReleaseProgramLog();
    }
    void TermClientSdkLib();
    void signalFinished() { callFinished.notify_all(); }
};

Library& library() {
    // Built by the first call that gets here; C++ makes other threads wait while one of them
    // builds it.
    static Library instance;
    return instance;
}

// Saves the thread's last error and errno on entry and puts them back on return.
class KeepLastError {
public:
    // The entry points that do the work declare this object first, so it is destroyed last and
    // also undoes what the destructors of their other locals did to either value. Only the last
    // error is cleared for the call; errno keeps its value until something changes it.
    KeepLastError() : last_(GetLastError()), errno_(errno) { SetLastError(0); }
    ~KeepLastError() {
        SetLastError(last_);
        errno = errno_;
    }

private:
    DWORD last_;
    int errno_;
};

// The caller holds the library lock. The slot is emptied before the delete, so the table never
// points at a destroyed port.
void freePort(Library& l, int slot) {
    CPortObj* p = l.ports[slot];
    l.ports[slot] = nullptr;
    delete p;
}

// Sessions go before ports, because a session may still point at its port. A second call finds
// initialised false and does nothing.
void Library::TermClientSdkLib() {
    std::lock_guard guard(lock);
    if (!initialised)
        return;
    KBX_KLOG(LOG_VERBOSE, u"Term all session id");
    for (int h = 1; h <= kMaxSessions; ++h) {
        CApiObj* s = sessions[h];
        sessions[h] = nullptr;
        delete s;
    }
    KBX_KLOG(LOG_VERBOSE, u"Cleanup port object");
    for (int slot = kPortSlots; slot >= 1; --slot)
        if (ports[slot])
            freePort(*this, slot);
    initialised = false;
}

DWORD LoadPortObj(Library& l, CApiObj* session) {
    int empty = 0;
    // The search goes on past a free slot, since the wanted port may sit below it. Running
    // downwards leaves the lowest free slot in empty: with ports in 1 and 3 it ends as 2.
    for (int slot = kPortSlots; slot >= 1; --slot) {
        CPortObj* p = l.ports[slot];
        if (!p) {
            empty = slot;
            continue;
        }
        // An idle port, with users at 0, matches too and is taken up again. The port keeps the
        // options it was created with; those of the joining session are not passed to it.
        if (p->portName() == session->portName()) {
            KBX_KLOG(LOG_DEBUG, u"[%s] Already exist.", session->portName().c_str());
            session->port = p;
            ++p->users;
            return 0;
        }
    }
    if (!empty) {
        KBX_KLOG(LOG_ERROR, u"[%s] Too many obj.", session->portName().c_str());
        return sdk::kErrNoFreePipe;
    }
    std::unique_ptr<CPortObj> p;
    try {
        p = std::make_unique<CPortObj>(kServiceName, session->portName(), session->openOptions());
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
    // On this return the unique_ptr destroys the port, which neither the table nor the session has
    // seen yet.
    if (const DWORD e = p->startError())
        return e;
    session->port = p.get();
    ++p->users;
    l.ports[empty] = p.release();
    return 0;
}

// Gives up the session's use of its port; the caller holds the library lock. Locks the session
// still holds are released first, while the port is there to carry the request. Only the last user
// goes on to tell the service that the port is out of use.
void UnloadPortObj(Library& l, CApiObj* session, WORD callNo) {
    if (!session || !session->port)
        return;
    CPortObj* p = session->port;
    if (session->lockCount != 0)
        session->Control(callNo, SDK_CODE_RELEASE_LOCKS, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                         3000, 0);
    p->CloseSessionEvents(session->handle);
    if (p->users == 0) {
        KBX_KLOG(LOG_DEBUG, u"Unnecessary call Unload port object.");
        return;
    }
    if (--p->users > 0)
        return;
    KBX_KLOG(LOG_DEBUG, u"AccessToSrv(CTL_NOT_USED_SDK)");
    const DWORD r = p->AccessToSrv(8000, sdk::CTL_NOT_USED_SDK, nullptr, 0, nullptr, nullptr, 0, nullptr,
                                   nullptr, nullptr, 3000, 0);
    // Without a service the port is destroyed at once. Otherwise it stays in its slot with users
    // at 0, and the next open either takes it up again by name or sweeps it away.
    if (r == kErrNoService) {
        // The session's callback threads end before the object they read from.
        session->StopCallbacks();
        for (int slot = 1; slot <= kPortSlots; ++slot)
            if (l.ports[slot] == p)
                freePort(l, slot);
        session->port = nullptr;
    } else {
        p->MarkStatusEmpty();
    }
}

void sweepPorts(Library& l) {
    for (int slot = 1; slot <= kPortSlots; ++slot)
        if (l.ports[slot] && l.ports[slot]->users == 0)
            freePort(l, slot);
}

// Needs session->port to be set. The lowest free handle is given out, so numbers are reused: with
// 1 to 3 open and 2 closed, the next session gets 2. The slot is emptied again if the session's
// event can't be created.
DWORD EntrySessionId(Library& l, CApiObj* session, DWORD* handle) {
    for (int h = 1; h <= kMaxSessions; ++h) {
        if (l.sessions[h])
            continue;
        l.sessions[h] = session;
        if (!session->port->CreateSessionEvent(DWORD(h))) {
            KBX_KLOG(LOG_ERROR, u"Fail to CreateEvent ASB:[0x%x] SCN:[0x%x]", 0u, 0u);
            l.sessions[h] = nullptr;
            *handle = 0;
            return ERROR_OUTOFMEMORY;
        }
        session->handle = DWORD(h);
        *handle = DWORD(h);
        return 0;
    }
    KBX_KLOG(LOG_ERROR, u"Too many port.");
    *handle = 0;
    return sdk::kErrNoFreePipe;
}

// On success the caller owns one count and the session's turn, and must give both back, through
// UnloadApiObj or step by step as Close does. On failure the count is already lowered and there is
// nothing to give back. Handle 0 passes the range check but finds no session.
DWORD LoadApiObj(Library& l, DWORD handle, CApiObj** out, DWORD code, DWORD* timeoutMs, WORD* callNo,
                 bool allowedInCallback) {
    if (handle > DWORD(kMaxSessions)) {
        KBX_KLOG(LOG_WARNING, u"Bad ID. [id:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    CApiObj* session = nullptr;
    DWORD r = 0;
    {
        std::lock_guard guard(l.lock);
        // Counted under the same lock as the lookup. From here on Close waits for this call, so
        // the session can't be deleted while this thread waits in LockApiFunc without the library
        // lock. The call number is a WORD and goes from 65535 back to 0.
        ++l.callCount[handle];
        *callNo = ++l.callCounter;
        session = handle ? l.sessions[handle] : nullptr;
        if (!session) {
            KBX_KLOG(LOG_VERBOSE, u"Specified session id is invalid. [id:%d]", int(handle));
            r = ERROR_INVALID_HANDLE;
        } else if (!session->port || session->port->users <= 0) {
            KBX_KLOG(LOG_ERROR, u"Port object doesn't work.");
            r = ERROR_INVALID_HANDLE;
        } else if (session->inCallbackThread() && !allowedInCallback) {
            KBX_KLOG(LOG_ERROR, u"Call in callback function.");
            r = kErrCallInCallback;
        }
    }
    if (r == 0) {
        *out = session;
        // Called outside the library lock, so that waiting for one session's turn doesn't hold up
        // calls on the others.
        r = session->LockApiFunc(code, timeoutMs);
    }
    if (r != 0) {
        std::lock_guard guard(l.lock);
        l.callCount[handle] = std::max(0, l.callCount[handle] - 1);
    }
    return r;
}

// The turn is given back before the count falls. Once it has fallen, a waiting Close may delete
// the session, so the caller must not use the pointer afterwards.
void UnloadApiObj(Library& l, DWORD handle, CApiObj* session, DWORD code) {
    if (session)
        session->UnlockApiFunc(code);
    if (handle >= 1 && handle <= DWORD(kMaxSessions)) {
        std::lock_guard guard(l.lock);
        l.callCount[handle] = std::max(0, l.callCount[handle] - 1);
    }
    l.signalFinished();
}

DWORD ChkParam(DWORD handle, const char16_t* valueName, const void* in, DWORD inLen, DWORD* written,
               void* out, DWORD outLen, DWORD* returned) {
    if (handle == 0 || handle > DWORD(kMaxSessions))
        return ERROR_INVALID_HANDLE;
    // For SDK_SET_CBS the input length selects the kind of callback and is no byte count: a length
    // of 1 with a null buffer is valid there and a parameter error for other names.
    const bool flags = valueName && std::u16string_view(valueName) == u"SDK_SET_CBS";
    if ((inLen > 0 && !in && !flags) || (outLen > 0 && !out) || (outLen > 0 && !returned)) {
        KBX_KLOG(LOG_WARNING, u"Parameter error. [cbCmd:0x%08x, cbData:0x%08x]", inLen, outLen);
        return ERROR_INVALID_PARAMETER;
    }
    if (valueName && valueName[0] == 0) {
        KBX_KLOG(LOG_WARNING, u"pValueName parameter error.");
        return ERROR_INVALID_PARAMETER;
    }
    // Reached only when all checks have passed, so a refused call leaves the caller's buffers as
    // they were, while one that fails later leaves them cleared.
    if (out && outLen)
        std::memset(out, 0, outLen);
    if (returned)
        *returned = 0;
    if (written)
        *written = 0;
    return 0;
}

} // namespace

extern "C" {

uint32_t KbxVqSdk_Open(const char16_t* name, uint32_t* sessionId) {
    KeepLastError keep;
    Library& l = library();
    {
        std::lock_guard guard(l.lock);
        // Read once for the life of the library object, even if this open then fails on its
        // parameters.
        if (!l.timeoutRead) {
            GetTransmissionRetryTimeout();
            l.timeoutRead = true;
        }
    }
    if (!name || !name[0] || !sessionId) {
        KBX_KLOG(LOG_WARNING, u"Parameter error.");
        return ERROR_INVALID_PARAMETER;
    }
    // The same variable brings the options in and takes the handle out, so it is read before it is
    // cleared. Failures from here on leave 0 in it.
    const DWORD options = *sessionId;
    *sessionId = 0;
    std::unique_ptr<CApiObj> session;
    try {
        session = std::make_unique<CApiObj>(kServiceName, name, options);
    } catch (const std::bad_alloc&) {
        KBX_KLOG(LOG_ERROR, u"Create api object.");
        return kErrInitFailed;
    }
    if (const DWORD e = session->initError())
        return ValidateWin32Error(e);
    DWORD r = 0;
    // Held to the end, so that finding the port, starting it and entering the handle are one step
    // for other threads. Being declared after session, the guard is released before a failed
    // session is destroyed.
    std::lock_guard guard(l.lock);
    const WORD callNo = ++l.callCounter;
    r = LoadPortObj(l, session.get());
    if (r == 0) {
        r = session->LoadSrvInfo(callNo);
        if (r == 0) {
            std::lock_guard start(session->port->startLock);
            r = session->port->StartThread();
        }
        DWORD handle = 0;
        if (r == 0)
            r = EntrySessionId(l, session.get(), &handle);
        if (r == 0) {
            *sessionId = handle;
            // The table owns the session from here; Close or TermClientSdkLib deletes it.
            session.release();
        } else {
            UnloadPortObj(l, session.get(), callNo);
        }
    }
    // The sweep below may destroy this port, and a failed session is destroyed only after that, so
    // its pointer is cleared first.
    if (session)
        session->port = nullptr;
    sweepPorts(l);
    return ValidateWin32Error(r);
}

uint32_t KbxVqSdk_Close(uint32_t sessionId) {
    KeepLastError keep;
    if (sessionId == 0 || sessionId > DWORD(kMaxSessions))
        return ERROR_INVALID_HANDLE;
    Library& l = library();
    // Two closes of one handle would each be counted, and the first would wait for a count that
    // the second can't give up. This lock lets them in one at a time; the later one then finds the
    // table entry empty.
    std::lock_guard closeTurn(l.closeTurn[sessionId]);
    CApiObj* session = nullptr;
    WORD callNo = 0;
    DWORD r = LoadApiObj(l, sessionId, &session, SDK_CODE_CLOSE, nullptr, &callNo, false);
    if (r != 0)
        return ValidateWin32Error(r);
    std::unique_lock guard(l.lock);
    // The count is 1 when only this call is left. The library lock is released while waiting,
    // because finishing calls need it to lower the count. They notify without finishedLock, so a
    // notice can fall between the check and the wait; the 100 ms limit then leads to a new check.
    while (l.callCount[sessionId] > 1) {
        guard.unlock();
        {
            std::unique_lock finished(l.finishedLock);
            l.callFinished.wait_for(finished, std::chrono::milliseconds(100));
        }
        guard.lock();
    }
    // The lock has been held since the last look at the count. A call that arrives now waits for
    // it and then finds no session under the handle.
    UnloadPortObj(l, session, callNo);
    l.sessions[sessionId] = nullptr;
    guard.unlock();
    session->UnlockApiFunc(SDK_CODE_CLOSE);
    {
        std::lock_guard g(l.lock);
        l.callCount[sessionId] = std::max(0, l.callCount[sessionId] - 1);
    }
    l.signalFinished();
    delete session;
    return 0;
}

uint32_t KbxVqSdk_DevIoCtrlEx(uint32_t sessionId, const char16_t* valueName, const void* inBuf,
                              uint32_t inLen, uint32_t* pcbWritten, uint32_t sendTimeout, void* outBuf,
                              uint32_t outLen, uint32_t* pcbReturned, uint32_t timeout, uint32_t) {
    KeepLastError keep;
    Library& l = library();
    DWORD r = ChkParam(sessionId, valueName, inBuf, inLen, pcbWritten, outBuf, outLen, pcbReturned);
    if (r != 0)
        return ValidateWin32Error(r);
    const sdk::SdkControlCode code = ConvertValueNameToCtrlCode(valueName);
    if (code == 0) {
        KBX_KLOG(LOG_ERROR, u"ConvertValueNameToCtrlCode Unknown. [name:%s]", valueName ? valueName : u"");
        return ERROR_INVALID_PARAMETER;
    }
    CApiObj* session = nullptr;
    WORD callNo = 0;
    // turnTimeout goes in as the limit for getting the session's turn and is read back afterwards
    // as the limit for the work itself.
    DWORD turnTimeout = timeout;
    const bool limitedSend = sendTimeout != 0 && sendTimeout < timeout;
    if (limitedSend)
        turnTimeout = sendTimeout;
    const DWORD before = TickCount();
    // Callback functions may make requests on their own session, except for changing the
    // callbacks.
    r = LoadApiObj(l, sessionId, &session, code, &turnTimeout, &callNo, code != SDK_CODE_SET_CBS);
    if (r != 0)
        return ValidateWin32Error(r);
    // With a send limit of 1000, a timeout of 5000 and 200 ms spent on the turn, timeout becomes
    // 4800. It never drops below 1. A send limit of 0, or one not below timeout, is passed on
    // unchanged.
    if (limitedSend) {
        const DWORD waited = TickCount() - before;
        sendTimeout = turnTimeout;
        timeout = timeout > waited ? timeout - waited : 1;
    } else {
        timeout = turnTimeout;
    }
    KBX_KLOG(LOG_TRACE, u"[%s:%04d] [name:%s, timeout:%dms]", session->portName().c_str(), int(callNo),
             valueName ? valueName : u"NULL", int(timeout));
    const BYTE* in = static_cast<const BYTE*>(inBuf);
    BYTE* out = static_cast<BYTE*>(outBuf);
    // Here the value name itself stands for a printer command. The input buffer is not used, and
    // *pcbWritten stays at the 0 set by ChkParam.
    if (code == SDK_CODE_BUILTIN_CMD) {
        const BYTE* cmd = nullptr;
        DWORD length = 0;
        sdk::CmdRespSelector selector;
        if (!AnalyzeValueNameReq(valueName, &cmd, &length, &selector)) {
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] AnalyzeValueNameReq Unknown [name:%s]",
                     session->portName().c_str(), int(callNo), valueName);
            r = ERROR_INVALID_PARAMETER;
        } else {
            DWORD needed = 0;
            r = session->ControlDirect(callNo, cmd, length, out, outLen, &needed, &selector, timeout);
            if (pcbReturned)
                *pcbReturned = needed;
        }
    } else {
        DWORD written = 0;
        r = session->Control(callNo, code, in, inLen, &written, out, outLen, pcbReturned, nullptr, timeout,
                             sendTimeout);
        // The answer is filtered in place, with out as both source and target, and the returned
        // count becomes the filtered one. The length is capped at outLen so that the filter is not
        // given more than the caller's buffer.
        const DWORD req = sdk::requestCode(code);
        if (r == 0 && pcbReturned && *pcbReturned && out &&
            (req == sdk::DNL_DIRECT_IO ||
             (req == sdk::CTL_GET_RAW_DATA && !code.has(sdk::kCtrlExternalRing)))) {
            DWORD needed = 0;
            r = FilterRespData(sdk::CmdRespSelector{1, 0, 0}, out, std::min(*pcbReturned, outLen), out,
                               outLen, &needed, nullptr);
            *pcbReturned = needed;
        }
        if (pcbWritten)
            *pcbWritten = written;
    }
    KBX_KLOG(LOG_DEBUG, u"[%s:%04d] UnloadApiObj [ControlCode:%d]", session->portName().c_str(), int(callNo),
             int(code));
    // The log call above still reads the session, so it has to come before this.
    UnloadApiObj(l, sessionId, session, code);
    return ValidateWin32Error(r);
}

uint32_t KbxVqSdk_DevIoCtrl(uint32_t sessionId, const char16_t* valueName, const void* inBuf, uint32_t inLen,
                            uint32_t* pcbWritten, void* outBuf, uint32_t outLen, uint32_t* pcbReturned,
                            uint32_t timeout) {
    return KbxVqSdk_DevIoCtrlEx(sessionId, valueName, inBuf, inLen, pcbWritten, 0, outBuf, outLen,
                                pcbReturned, timeout, 0);
}

uint32_t KbxVqSdk_GetCmdRespEx(uint32_t sessionId, const KbxVqSdkSelector* pSelector, const void* cmd,
                               uint32_t cmdLen, void* data, uint32_t dataLen, uint32_t* needed,
                               uint32_t timeout) {
    KeepLastError keep;
    Library& l = library();
    DWORD r = ChkParam(sessionId, nullptr, cmd, cmdLen, nullptr, data, dataLen, needed);
    if (r != 0)
        return ValidateWin32Error(r);
    CApiObj* session = nullptr;
    WORD callNo = 0;
    DWORD t = timeout;
    // A timeout of 0 is passed on as a null pointer here and as 0 to ControlDirect. Any other
    // value reaches ControlDirect as the wait for the turn left it in t.
    r = LoadApiObj(l, sessionId, &session, SDK_CODE_BUILTIN_CMD, timeout ? &t : nullptr, &callNo, true);
    if (r != 0)
        return ValidateWin32Error(r);
    KBX_KLOG(LOG_TRACE, u"[%s:%04d] ControlDirect", session->portName().c_str(), int(callNo));
    sdk::CmdRespSelector selector;
    if (pSelector) {
        selector.size = pSelector->size;
        selector.mask = pSelector->mask;
        selector.dat = pSelector->dat;
    }
    r = session->ControlDirect(callNo, static_cast<const BYTE*>(cmd), cmdLen, static_cast<BYTE*>(data),
                               dataLen, needed, pSelector ? &selector : nullptr, timeout ? t : 0);
    UnloadApiObj(l, sessionId, session, SDK_CODE_BUILTIN_CMD);
    return ValidateWin32Error(r);
}

uint32_t KbxVqSdk_GetCmdResp(uint32_t sessionId, const KbxVqSdkSelector* selector, const void* cmd,
                             uint32_t cmdLen, void* data, uint32_t dataLen, uint32_t* needed) {
    return ValidateWin32Error(
        KbxVqSdk_GetCmdRespEx(sessionId, selector, cmd, cmdLen, data, dataLen, needed, 3000));
}

} // extern "C"

// Modules bind by these numbers, so an entry point has to keep the number it has.
KBX_ORDINAL_TABLE({KBXVQSDK_ORDINAL_OPEN, KBX_ORDINAL_PROC(KbxVqSdk_Open)},
                  {KBXVQSDK_ORDINAL_CLOSE, KBX_ORDINAL_PROC(KbxVqSdk_Close)},
                  {KBXVQSDK_ORDINAL_DEVIOCTRL, KBX_ORDINAL_PROC(KbxVqSdk_DevIoCtrl)},
                  {KBXVQSDK_ORDINAL_GETCMDRESPEX, KBX_ORDINAL_PROC(KbxVqSdk_GetCmdRespEx)},
                  {KBXVQSDK_ORDINAL_GETCMDRESP, KBX_ORDINAL_PROC(KbxVqSdk_GetCmdResp)},
                  {KBXVQSDK_ORDINAL_DEVIOCTRLEX, KBX_ORDINAL_PROC(KbxVqSdk_DevIoCtrlEx)});
