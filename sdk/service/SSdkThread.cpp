// The threads of a port session: the monitor that reads the printer into the rings, the print pipe thread
// and one thread per client's dynamic pipe, and when the port is opened again or closed for lack of
// clients.

#include "SSdk.h"

#define KBX_LOG_SOURCE ".\\sThread"
#include "SrvLog.h"

#include "platform/clock/Clock.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/ByteOrder.h"

#include <algorithm>
#include <chrono>
#include <vector>

using namespace sdk;

namespace {

std::uint64_t nowTick() {
    return platform::tickCount64();
}

} // namespace

// Runs body in a slot and returns true only once the new thread has set hThreadStarted_, which the
// body must do itself when it is ready. A body that gives up early never sets it, so the wait runs
// out and the start counts as failed. The event is shared by all slots, so only one start may be
// under way at a time.
bool CSSdk::startThread(int slot, std::function<void()> body) {
    Slot& s = threads_[std::size_t(slot)];
    // Assigning to a std::thread that is still joinable ends the process, so an earlier thread of
    // this slot is joined first.
    if (s.thread.joinable())
        s.thread.join();
    hThreadStarted_.reset();
    // Slot and thread share the flag, so it outlives whichever lets go of it first. It is set
    // after body returns, and a join on a thread whose flag is set hardly waits.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    s.ended = ended;
    try {
        s.thread = std::thread([body = std::move(body), ended] {
            body();
            ended->store(true);
        });
    } catch (const std::system_error& e) {
        KBX_SLOG(LOG_ERROR, u"[%s] CreateThread [err:%d, nIndex:%d]", portName_.c_str(), e.code().value(),
                 slot);
        s.ended.reset();
        return false;
    }
    if (!hThreadStarted_.wait(GetSessionTimings().threadStart)) {
        KBX_SLOG(LOG_ERROR, u"[%s] CreateThread timeout. [nIndex:%d]", portName_.c_str(), slot);
        return false;
    }
    return true;
}

// hStop_ is reset first because the pipe made by the new thread is given that event. The uid of -1
// names no expected client; only dynamic pipes compare it.
BOOL CSSdk::CreateThreads() {
    KBX_SLOG(LOG_TRACE, u"[%s] [IN] [nIndex:%d]", portName_.c_str(), 2);
    hStop_->reset();
    if (!startThread(1, [this] { ListenClientReq(kPrintKind, kPrintPipe, uid_t(-1)); }))
        return FALSE;
    return startThread(0, [this] { WatchPrinterResp(); }) ? TRUE : FALSE;
}

// Starts a pipe thread for one client and answers with its number and events. csSlots_ is held
// throughout, so two requests can't pick the same slot or mix up their start signals.
BOOL CSSdk::CreateThreadsEx(SdkRequest& request, uid_t client) {
    std::lock_guard slots(csSlots_);
    SdkIpcHeader& h = request.header;
    h.cbReturned = 0;
    if (!isPrivileged(client)) {
        std::lock_guard lock(csStatus_);
        // ListenClientReq sets the uid back to -1 when its thread ends, so this counts the slots
        // the user holds now. Privileged users skip the limit.
        const auto held = std::count(clientUid_.begin() + kFirstDynamicPipe, clientUid_.end(), client);
        if (held >= kMaxPipesPerUid) {
            KBX_SLOG(LOG_ERROR, u"[%s] Dynamic pipes of one user are exceeded. [uid:%d, %d]",
                     portName_.c_str(), int(client), int(held));
            h.dwError = kErrNoFreePipe;
            return FALSE;
        }
    }
    // Slot 0 belongs to the monitor, so n == 0 can stand for no slot found.
    int n = 0;
    for (int i = kFirstDynamicPipe; i <= kLastDynamicPipe && n == 0; ++i) {
        Slot& s = threads_[std::size_t(i)];
        if (!s.thread.joinable()) {
            // A slot is free when it holds no thread, or when its thread has finished and only
            // needs joining. Running threads are never joined here, as that would block every
            // other request for a pipe.
            n = i;
        } else if (s.ended && s.ended->load()) {
            s.thread.join();
            n = i;
        } else {
            KBX_SLOG(LOG_DEBUG, u"[%s] Running dyn-ipc-thd. [no:%02d]", portName_.c_str(), i);
        }
    }
    if (n == 0) {
        KBX_SLOG(LOG_ERROR, u"[%s] Dynamic ipc thread number is exceeded. [%d]", portName_.c_str(), kSlots);
        h.dwError = kErrNoFreePipe;
        return FALSE;
    }
    {
        // Entered before the start, because the thread resets the entry at its end; written
        // afterwards, it could overwrite the reset of a thread that ended early.
        std::lock_guard lock(csStatus_);
        clientUid_[std::size_t(n)] = client;
    }
    if (!startThread(n, [this, n, client] { ListenClientReq(kDynamicKind, n, client); })) {
        KBX_SLOG(LOG_ERROR, u"[%s] CreateThread [timeout:%dms, no:%d]", portName_.c_str(),
                 int(GetSessionTimings().threadStart), n);
        h.dwError = ERROR_TIMEOUT;
        return FALSE;
    }
    const std::span<BYTE> reply = request.reply();
    if (reply.size() < 4) {
        KBX_SLOG(LOG_ERROR, u"[%s] CreateThread [size:%d<%d]", portName_.c_str(), int(h.dwRespBufSize), 4);
        h.dwError = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
    }
    // The reply is the pipe number as four bytes, and cbReturned says so.
    platform::putU32(reply, 0, DWORD(n));
    h.cbReturned = 4;
    {
        std::lock_guard lock(csStatus_);
        // The pipe thread stored these events before it signalled its start, so they are complete
        // here. They move to the request, and the clear leaves the slot's entry empty whatever the
        // move left behind.
        request.handOver = std::move(clientEvents_[std::size_t(n)]);
        clientEvents_[std::size_t(n)].clear();
    }
    KBX_SLOG(LOG_DEBUG, u"[%s] CreateThread [no:%02d]", portName_.c_str(), n);
    return TRUE;
}

// Ends all threads of the session. Each wait a thread may be in has to be released before the
// joins, or a join would never return.
void CSSdk::DeleteThreads() {
    if (const PortHandle p = hSdk_.load(); p != 0) {
        pfnUnlockPort(p);
        clearStatus(SSDK_LOCKED);
        pfnCancelPort(p);
    }
    hStop_->set();
    {
        // The status bit goes before the event: the monitor looks at the bit only after a notified
        // wake.
        std::lock_guard session(csSession_);
        setStatus(SSDK_TERM_TRD_REQ);
        hNotifyMonThr.set();
    }
    // Requests waiting for the printer see the end at once.
    if (hGotDataEvent())
        platform::setEvent(hGotDataEvent());
    if (hReadEvent())
        platform::setEvent(hReadEvent());
    hReadDone_.set();
    hFirstData_.set();
    // Goes downwards, so the pipe threads are gone before the monitor in slot 0, which feeds their
    // waiting requests.
    for (int i = kSlots - 1; i >= 0; --i) {
        Slot& s = threads_[std::size_t(i)];
        if (s.thread.joinable()) {
            KBX_SLOG(LOG_DEBUG, u"[%s] WaitForSingleObject [index:%d]", portName_.c_str(), i);
            s.thread.join();
        }
        s.ended.reset();
    }
}

// Joins pipe threads that have already ended and leaves running ones alone; the argument is not
// used. The monitor's slot 0 is not looked at.
BOOL CSSdk::PowerManagement(DWORD) {
    std::lock_guard slots(csSlots_);
    for (int i = 1; i < kSlots; ++i) {
        Slot& s = threads_[std::size_t(i)];
        if (!s.thread.joinable())
            continue;
        if (s.ended && s.ended->load()) {
            s.thread.join();
            s.ended.reset();
        } else {
            KBX_SLOG(LOG_DEBUG, u"[%s] Running dyn-ipc-thd. [no:%02d]", portName_.c_str(), i);
        }
    }
    return TRUE;
}

// Sets one event of each dynamic pipe: the SCN event for kEventScn, the ASB event for any other
// kind. csPipes_ keeps a pipe alive meanwhile, since its thread takes the pointer out under the
// same lock before closing it.
void CSSdk::RefreshPortEvent(DWORD kind) {
    std::lock_guard lock(csPipes_);
    for (int i = kFirstDynamicPipe; i < kSlots; ++i) {
        CPipe2* p = pipes_[std::size_t(i)];
        if (!p)
            continue;
        KBX_SLOG(LOG_DEBUG, u"[%s] Notify to client. [idx:%d]", portName_.c_str(), i);
        platform::setEvent(kind == kEventScn ? p->scnEvent() : p->asbEvent());
    }
}

void CSSdk::publishSpoolerStatus(DWORD status, bool clear) {
    // After a clear the remembered value is -1, so the next status is published even when it
    // equals the one before the clear.
    lastSpoolerStatus_ = clear ? DWORD(-1) : status;
    // A clear goes to the port the status was set on, and only when one may be held: an offline port is
    // cleared at every read pass.
    if (spoolerPortName_.empty() || (clear && !spoolerStatusHeld_.exchange(false)))
        return;
    platform::PortStatus info;
    // A clear sends info as constructed. Otherwise status 0 gives the info type, 8 the error type
    // and any other value, such as 16, a warning.
    if (!clear) {
        info.dwStatus = status;
        info.dwSeverity = status == 0   ? platform::PORT_STATUS_TYPE_INFO
                          : status == 8 ? platform::PORT_STATUS_TYPE_ERROR
                                        : platform::PORT_STATUS_TYPE_WARNING;
        spoolerStatusHeld_ = true;
    }
    KBX_SLOG(LOG_DEBUG, u"[%s] SetPort [stat:0x%08x]", spoolerPortName_.c_str(), info.dwStatus);
    if (const DWORD e = platform::setPortStatus(spoolerPortName_, info); e != ERROR_SUCCESS)
        KBX_SLOG(LOG_ERROR, u"[%s] SetPort [err:%d, stat:0x%08x]", spoolerPortName_.c_str(), int(e),
                 info.dwStatus);
}

// The monitor's loop: wait, read the printer, choose the next wait, and turn on the status blocks
// if that is still to be done. It leaves only when notified with SSDK_TERM_TRD_REQ set.
void CSSdk::WatchPrinterResp() {
    std::vector<BYTE> buffer;
    try {
        buffer.resize(65535);
    } catch (const std::bad_alloc&) {
        // Returning before hThreadStarted_ is set lets startThread time out and report the
        // failure.
        KBX_SLOG(LOG_ERROR, u"[%s] pBuf is NULL.", portName_.c_str());
        return;
    }
    SetOfflineAsb(kMonitorId, 3);
    // The first wait is INFINITE, so the thread notifies itself. That wake usually falls inside
    // the interval and only turns the wait into a timed one.
    hNotifyMonThr.set();
    hThreadStarted_.set();
    std::this_thread::yield();
    KBX_SLOG(LOG_DEBUG, u"[%s] Start monitoring.", portName_.c_str());
    const SessionTimings t = GetSessionTimings();
    const DWORD interval = portInfo_.dwMonitorInterval ? portInfo_.dwMonitorInterval : t.idlePolling;
    DWORD wait = INFINITE;
    std::uint64_t t1 = nowTick();
    for (;;) {
        if (hNotifyMonThr.wait(wait)) {
            if (hasStatus(SSDK_TERM_TRD_REQ)) {
                KBX_SLOG(LOG_DEBUG, u"[%s] SSDK_TERM_TRD_REQ", portName_.c_str());
                break;
            }
            // Keeps a minimum distance between passes unless a request waits or asked for a pass.
            // With an interval of 500 ms and a wake 120 ms after the last pass, the next wait is
            // 380 ms.
            const std::uint64_t passed = nowTick() - t1;
            if (!hasStatus(SSDK_WAIT_RESP) && !passRequested_ && passed < interval) {
                wait = DWORD(interval - passed);
                KBX_SLOG(LOG_VERBOSE, u"[%s] Skip reading because of short cycle. [%dms]", portName_.c_str(),
                         int(wait));
                // Whoever waits for the end of a pass is let go although none was made; otherwise
                // it would sit out the rest of the interval.
                hReadDone_.set();
                continue;
            }
        }
        if (!bBusy_) {
            // Cleared before the read, so that a request made during the pass still gets one of
            // its own.
            passRequested_ = false;
            ReadDataFromPrinter(buffer.data());
            hReadDone_.set();
            // A request that took its data stops waiting meanwhile: no pass is made for nobody.
            auto waiting = [&] {
                return hasStatus(SSDK_WAIT_RESP) && !bBusy_ && !hasStatus(SSDK_TERM_TRD_REQ);
            };
            while (waiting()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                if (!waiting())
                    break;
                ReadDataFromPrinter(buffer.data());
            }
        }
        t1 = nowTick();
        // The short interval lasts while raw data is recent. If rawDataPolling were 3000, data
        // 2999 ms old would keep the interval and data 3000 ms old would switch to idlePolling.
        const DWORD next = t1 - rawDataTick_.load() < t.rawDataPolling ? interval : t.idlePolling;
        if (next != wait) {
            KBX_SLOG(LOG_VERBOSE, u"[%s] Monitor interval is set to %d.", portName_.c_str(), int(next));
            wait = next;
        }
        if (bBusy_)
            continue;
        bool enabled = false;
        {
            // csSession_ is taken before hIoGate_; code that needs both must keep this order or
            // risk a deadlock.
            std::lock_guard session(csSession_);
            if (!hasStatus(SSDK_OFFLINE | SSDK_LOCKED | SSDK_ASB_CMD_SENT | SSDK_ASB_RECEIVED |
                           SSDK_ASB_CMD_FAILED) &&
                !(openOptions_ & OPEN_OPT_NO_ASB)) {
                GateHold gate(hIoGate_);
                KBX_SLOG(LOG_DEBUG, u"[%s] OutputAsbCmd", portName_.c_str());
                if (OutputAsbCmd(kMonitorId, 1000, 3) != ERROR_SUCCESS) {
                    // Keeps a failing command from being repeated at every pass. The bit goes when
                    // the printer sends data or the port is opened again.
                    setStatus(SSDK_ASB_CMD_FAILED);
                } else {
                    setStatus(SSDK_ASB_ENABLED);
                    // Replaces an idle wait chosen above, so the blocks just asked for are fetched
                    // at the shorter pace.
                    wait = interval;
                    enabled = true;
                }
            }
        }
        // The first block answers the enable at once: it is read now rather than a polling cycle later,
        // since a client's first status request waits for it.
        while (enabled && !hasStatus(SSDK_ASB_RECEIVED | SSDK_TERM_TRD_REQ) && !bBusy_ &&
               nowTick() - openTick_.load() < t.firstData) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            ReadDataFromPrinter(buffer.data());
        }
    }
    if (!portName_.empty())
        publishSpoolerStatus(0, true);
    KBX_SLOG(LOG_DEBUG, u"[%s] Thread exit.", portName_.c_str());
}

// One read pass: reads until nothing more comes, files the bytes in the rings, and brings status,
// events and spooler up to date. Returns the milliseconds it took.
DWORD CSSdk::ReadDataFromPrinter(BYTE* buffer) {
    const std::uint64_t t0 = nowTick();
    bool any = false;
    // A port that reads in units of its own has given everything it held once a read comes back short;
    // asking again would only cost the next request the pause between two of its connections.
    const DWORD unit = portInfo_.dwReadUnit;
    // With a read unit of 64, reads of 64, 64 and 20 bytes end the pass at the third. With a unit
    // of 0 it ends at the first read that brings nothing.
    for (;;) {
        DWORD n = 0;
        const DWORD e = ReadPort(buffer, &n);
        if (e == ERROR_DEVICE_NOT_CONNECTED) {
            KBX_SLOG(LOG_VERBOSE, u"[%s] ReadPort  error", portName_.c_str());
            std::lock_guard session(csSession_);
            // Done only on the change to offline, so clients are notified once and not at every
            // pass. Clearing the ASB bits lets the monitor send the enable command again when the
            // printer is back.
            if (!hasStatus(SSDK_OFFLINE)) {
                SetOfflineAsb(kMonitorId, 3);
                setStatus(SSDK_OFFLINE);
                clearStatus(SSDK_ASB_CMD_SENT | SSDK_ASB_RECEIVED);
                hReadDone_.reset();
                RefreshPortEvent(kEventAsb);
            }
            // Being offline is an answer too: requests waiting for the first status or for data
            // are released at every failed pass. The flag is set before the event that wakes its
            // readers.
            statusKnown_ = true;
            hFirstData_.set();
            publishSpoolerStatus(0, true);
            platform::setEvent(hGotDataEvent());
            return DWORD(nowTick() - t0);
        }
        // A closed port reads as nothing; it stays offline until it is open again.
        if (hSdk_.load() != 0)
            clearStatus(SSDK_OFFLINE);
        if (n > 0) {
            // The bytes must be in the rings before the events below are set, or a woken reader
            // would find nothing.
            SaveToPollingBuf(buffer, n);
            DWORD status = 0;
            if (AnalyzeRecData(buffer, n, &status)) {
                setStatus(SSDK_ASB_RECEIVED);
                // Only a change goes to the spooler, although the printer may repeat the same
                // block many times.
                if (status != lastSpoolerStatus_)
                    publishSpoolerStatus(status, false);
            }
            platform::setEvent(hReadEvent());
            // A waiting request takes the data now, not after the reads that find the rest empty.
            platform::setEvent(hGotDataEvent());
            // The first bytes of a pass show that the printer talks, so the enable command may be
            // tried again.
            if (!any)
                clearStatus(SSDK_ASB_CMD_FAILED);
            any = true;
        }
        SetOnlineAsb(kMonitorId);
        // The status counts as known once a block has come or firstData has passed since the
        // opening. With firstData at 500 and no block, waiters are still held at 500 ms and
        // released at 501.
        if (nowTick() - openTick_.load() > GetSessionTimings().firstData || hasStatus(SSDK_ASB_RECEIVED)) {
            statusKnown_ = true;
            hFirstData_.set();
        }
        bDataRead_ = 1;
        if (n == 0 || (unit != 0 && n < unit))
            break;
    }
    if (any)
        KBX_SLOG(LOG_VERBOSE, u"[%s] SetEvent (hGotDataEvent)", portName_.c_str());
    return DWORD(nowTick() - t0);
}

// Numbers outside the slots are ignored. csStatus_ is taken here inside hPortOpenGate_, so the
// gate must not be requested while csStatus_ is held.
void CSSdk::setClientBit(int n, bool on) {
    if (n < 0 || n >= kSlots)
        return;
    std::lock_guard lock(csStatus_);
    clients_.set(std::size_t(n), on);
}

// openPortForClient sets bits under hPortOpenGate_. A caller that closes the port on a false
// answer must hold that gate, or a client could open the port between test and close.
bool CSSdk::anyClient() {
    std::lock_guard lock(csStatus_);
    return clients_.any();
}

// Call with hPortOpenGate_ held. The exchange takes the handle out in one step, so no two threads
// can close the same one.
void CSSdk::closePortNoClients(DWORD requestId) {
    if (const PortHandle h = hSdk_.exchange(0); h != 0)
        pfnClosePort(h);
    setStatus(SSDK_OFFLINE);
    SetOfflineAsb(requestId, 3);
    publishSpoolerStatus(0, true);
    KBX_SLOG(LOG_DEBUG, u"[%s] No client accesses to this port. Close.", portName_.c_str());
}

// Called before each dynamic request except the one that gives the port up. The gate lets only one
// of several clients open the port; the others find it open and just set their bit.
void CSSdk::openPortForClient(int n) {
    GateHold gate(hPortOpenGate_);
    if (hSdk_.load() == 0) {
        // Taken back before the opening, so that requests wait for the status of the new
        // connection and don't use the old one.
        statusKnown_ = false;
        hFirstData_.reset();
        PortHandle h = 0;
        // A failed opening leaves hSdk_ at 0, so the next request tries again. The client is
        // counted in either case.
        if (!opened(pfnOpenPort(GetServiceOpenOptions(), portName_.c_str(), &h), h))
            KBX_SLOG(LOG_ERROR, u"[%s] Open Failed.", portName_.c_str());
        else
            hSdk_ = h;
        openTick_ = nowTick();
        // What was enabled on the old connection says nothing about the new one. With these bits
        // gone and the monitor notified, the enable command is due again.
        clearStatus(SSDK_ASB_CMD_SENT | SSDK_ASB_RECEIVED | SSDK_ASB_ENABLED | SSDK_ASB_CMD_FAILED);
        setClientBit(n, true);
        hNotifyMonThr.set();
    } else {
        setClientBit(n, true);
    }
}

// Takes this thread out of the serial users. The caller's flag makes a second call do nothing.
// With two users the count goes from 2 to 1 and then to 0, and only the second call runs
// SyncConfig, after csStatus_ has been released.
void CSSdk::endSerialUser(bool& counted, DWORD requestId) {
    bool last = false;
    {
        std::lock_guard lock(csStatus_);
        if (!counted || serialUsers_ == 0)
            return;
        counted = false;
        last = --serialUsers_ == 0;
    }
    if (last)
        SyncConfig(requestId, 0, u"");
}

// Body of each pipe thread. A dynamic pipe serves one client and its thread ends with that client;
// the print pipe takes one client after another until a connect fails. Each round reads a header,
// handles the request and writes the reply. What follows the loop gives back all that the thread
// held: lock, pipe entry, serial count, client bit and perhaps the port.
void CSSdk::ListenClientReq(PipeKind kind, int number, uid_t expected) {
    const bool dynamic = kind == kDynamicKind;
    const SessionTimings t = GetSessionTimings();
    bool counted = false;
    auto pipe = std::make_unique<CPipe2>(hStop_);
    if (pipe->CreatePipe(portName_, number)) {
        if (dynamic) {
            std::lock_guard lock(csStatus_);
            // Must come before hThreadStarted_ is set, since CreateThreadsEx collects the events
            // as soon as the start is reported.
            clientEvents_[std::size_t(number)] = pipe->TakeClientEvents();
        }
        {
            std::lock_guard lock(csPipes_);
            // The table only borrows the pointer; it is taken out again below, before the pipe is
            // destroyed.
            pipes_[std::size_t(number)] = pipe.get();
        }
        hThreadStarted_.set();
        DWORD readTimeout = dynamic ? INFINITE : t.printRead;
        bool lastLeft = false;
        const auto connectEnd =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(t.dynamicConnect);
        bool connected = pipe->ConnectPipe(dynamic ? t.dynamicConnect : INFINITE) && pipe->connected();
        while (connected && dynamic && pipe->peer().uid != expected && !isPrivileged(pipe->peer().uid)) {
            // The pipe was made for the user who asked for it: another user who came first is let go, and the
            // pipe waits on for its own client.
            KBX_SLOG(LOG_ERROR, u"[%s] Client of another user. [uid:%d<>%d]", pipe->logName(),
                     int(pipe->peer().uid), int(expected));
            pipe->DisconnectPipe();
            // All attempts share one deadline. With 5000 ms to connect and a stranger let go after
            // 2000, the right client has 3000 left.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                connectEnd - std::chrono::steady_clock::now());
            connected = left.count() > 0 && pipe->ConnectPipe(DWORD(left.count())) && pipe->connected();
        }
        // Each connection gets a new number, so a lock taken on an earlier one isn't taken for the
        // next client's.
        std::uint64_t connection = ++connections_;
        bool keptForLock = false; // the print pipe's client stays for its lock
        while (connected) {
            SdkRequest req;
            bool handled = false;
            if (!pipe->ReadHeader(req, readTimeout)) {
                const DWORD e = GetLastError();
                if (dynamic) {
                    // The grace time after the last client left has run out. Clients are counted
                    // again under the gate, since another may have come meanwhile. The pipe itself
                    // stays, and a later request on it opens the port again.
                    if (lastLeft && e == ERROR_TIMEOUT) {
                        GateHold gate(hPortOpenGate_);
                        if (!anyClient())
                            closePortNoClients(0);
                        readTimeout = INFINITE;
                        lastLeft = false;
                        continue;
                    }
                    break;
                }
                // For a client kept for its lock, a timeout is only a moment to check the lock. If
                // it was held too long it is taken away, and the connection ends below because
                // handled is still false.
                if (e == ERROR_TIMEOUT && keptForLock && keepPrintClient(connection, pipe->peer().uid)) {
                    if (!lockOutstayed(*pipe))
                        continue;
                    takeLockAway(0);
                }
                releaseLockOf(connection);
            } else {
                handled = true;
                SdkIpcHeader& h = req.header;
                const uid_t peer = pipe->peer().uid;
                req.connection = connection;
                if (h.dwError != ERROR_SUCCESS) {
                    // A request without room (too long for the wire) is refused alone; a rejected header
                    // ends the lock of its connection.
                    if (h.dwError != ERROR_OUTOFMEMORY)
                        releaseLockOf(connection);
                    KBX_SLOG(LOG_ERROR,
                             u"[%s] Invalid header data [code:%d, CtrlCode:0x%08x, ChkCode:0x%08x]",
                             pipe->logName(), int(h.dwError), h.dwCtrlCode.value, h.dwChkCode);
                } else {
                    // The client no longer uses the port but keeps its pipe. When it was the last
                    // one, the port stays open for lastClientClose, so a client that returns in
                    // time needs no new opening.
                    if (dynamic && h.dwCtrlCode == CTL_NOT_USED_SDK) {
                        endSerialUser(counted, h.dwSessionId);
                        GateHold gate(hPortOpenGate_);
                        setClientBit(number, false);
                        if (!anyClient()) {
                            readTimeout = t.lastClientClose;
                            lastLeft = true;
                        }
                    } else if (dynamic) {
                        // Any other request counts as use: the port is opened before the request
                        // is handled, and a pending close is called off.
                        openPortForClient(number);
                        readTimeout = INFINITE;
                        lastLeft = false;
                        if (requestCode(h.dwCtrlCode) == DNL_DEV_IO_SYNC_COM_REQ) {
                            std::lock_guard lock(csStatus_);
                            // Counted once per thread however many such requests come;
                            // endSerialUser relies on that.
                            if (!counted) {
                                ++serialUsers_;
                                counted = true;
                            }
                        }
                    }
                    AnalyzeClientReq(req, peer);
                }
                // Refused requests are answered as well, with the error in their header.
                if (!pipe->WriteReply(req, dynamic || keepPrintClient(connection, peer)))
                    KBX_SLOG(LOG_ERROR, u"[%s] WriteDataToClt [Code:0x%08x]", pipe->logName(),
                             h.dwCtrlCode.value);
                if (req.dropClient) {
                    if (dynamic)
                        break;
                    releaseLockOf(connection);
                }
                // From here on only the print pipe is concerned.
                if (dynamic)
                    continue;
            }
            // The print pipe stays with its client while the port is locked.
            if (handled && !req.dropClient && keepPrintClient(connection, pipe->peer().uid)) {
                KBX_SLOG(LOG_VERBOSE, u"[%s] keep ipc connection [%d]", pipe->logName(), number);
                // Root's lock holds as long as it likes; another holder's is looked at now and then.
                readTimeout =
                    isPrivileged(pipe->peer().uid) ? INFINITE : std::clamp<DWORD>(t.idleLock / 4, 1, 1000);
                // Makes the next read timeout a lock check and not the end of the connection. The
                // timeout above is a quarter of idleLock within 1 to 1000 ms: 2000 gives 500,
                // 10000 gives 1000.
                keptForLock = true;
                continue;
            }
            pipe->DisconnectPipe();
            KBX_SLOG(LOG_DEBUG, u"[%s] DisconnectPipe [num:%d]", pipe->logName(), number);
            readTimeout = t.printRead;
            keptForLock = false;
            // The lock is released before the next client is let in, and under the old number,
            // which changes two lines down.
            releaseLockOf(connection);
            connected = pipe->ConnectPipe(INFINITE) && pipe->connected();
            connection = ++connections_;
        }
        releaseLockOf(connection);
        pipe->DisconnectPipe();
        // Entry and pipe go under one hold of csPipes_, so RefreshPortEvent can't signal through a
        // pipe being closed.
        std::lock_guard lock(csPipes_);
        pipes_[std::size_t(number)] = nullptr;
        pipe->Close();
    }
    // Also reached when the pipe could not be made; nothing was counted then and these calls
    // change nothing.
    endSerialUser(counted, 0);
    setClientBit(number, false);
    if (dynamic) {
        std::lock_guard lock(csStatus_);
        // Gives the place back to the user's limit.
        clientUid_[std::size_t(number)] = uid_t(-1);
        clientEvents_[std::size_t(number)].clear();
    }
    {
        GateHold gate(hPortOpenGate_);
        // Only the end of a dynamic client closes the port; the print pipe sets no client bit.
        if (!anyClient() && dynamic) {
            if (const PortHandle h = hSdk_.exchange(0); h != 0)
                pfnClosePort(h);
            setStatus(SSDK_OFFLINE);
            // Nothing watches the printer now: a state it had must not stay in the spooler.
            publishSpoolerStatus(0, true);
        }
    }
    KBX_SLOG(LOG_DEBUG, u"[%s] Thread exit. [no:%d]", portName_.c_str(), number);
}
