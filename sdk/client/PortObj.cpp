/*
 * Connects a port of the service to the sessions of this process: requests go out over a print or
 * a dynamic pipe, and status bytes come back into two local rings. The monitor thread waits on the
 * service's two events, marks a kind as notified and wakes the sessions; a later
 * GetRawAsbFromCltBuf call then fetches the new bytes, filters them into the ring and copies out
 * what its reader has not seen. A broken pipe is rebuilt once per request, in a handshake with the
 * monitor. Locks nest in the order ringLock_, startLock, lockLock_, pipesLock_; cacheLock_ is
 * innermost.
 */
#include "PortObj.h"

#define KBX_LOG_SOURCE ".\\PortObj.cpp"
#include "CltLog.h"

#include <chrono>
#include <cstring>

// Indexed by kind: row 0 drives the status ring, row 1 the external one. The block length decides
// when a partial block is complete and which reply length GetCurAsbData accepts, so a change here
// affects the filters and the service exchange alike.
const StatusFormat StatusFormatTable[2] = {
    {8, 0xF0, 0xC0, 0xF0, 0xD0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {3, 0xFF, 0x12, 0xF0, 0x20, {0x12, 0x20, 0x00, 0, 0, 0, 0, 0}},
};

namespace {

constexpr DWORD kOpenTimeout = 60000;
// Ring positions are 32-bit counters that wrap. Both sizes are powers of two, so counter % size
// runs on without a jump when the counter passes 0xFFFFFFFF; another size would break UpdatesASB.
constexpr std::size_t kRingSizes[2] = {1024, 65536};

// Builds the value byte by byte, so neither the host's byte order nor the buffer's alignment
// matters: 01 02 00 00 gives 0x201.
DWORD readLe32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// A CreateId of 0 means a reader that has not met the ring yet, so a ring must not get 0 as its
// own id, even if the tick count happens to be 0.
DWORD nonZeroTick() {
    const DWORD t = TickCount();
    return t ? t : 1;
}

} // namespace

// Gives the spellings of a port one name, since pipe and event names are built from it.
// Lower-casing covers A to Z and leaves other letters alone.
std::u16string NormalizePortName(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    // Must come before the replacement below, which would turn the colon into an underscore. One
    // colon goes: "COM3:" becomes "com3", while "COM3::" becomes "com3_".
    if (!out.empty() && out.back() == u':')
        out.pop_back();
    for (char16_t& c : out)
        if (std::u16string_view(u"\\<>:\"/|?*").find(c) != std::u16string_view::npos)
            c = u'_';
    return out;
}

// Does not report failure by throwing: the outcome of the set-up is kept in startError_. The
// monitor is not started here; that takes a call of StartThread.
CPortObj::CPortObj(std::u16string serviceName, std::u16string portName, DWORD openOptions)
    : serviceName_(std::move(serviceName)), portName_(NormalizePortName(portName)),
      openOptions_(openOptions) {
    std::lock_guard start(startLock);
    DWORD e = 0;
    if (platform::createEvent(u"", true, false, stop_) != ERROR_SUCCESS ||
        platform::createEvent(u"", true, false, eventsChanged_) != ERROR_SUCCESS) {
        KBX_KLOG(LOG_ERROR, u"Invalid event handle.");
        e = kErrInitFailed;
    } else if (serviceName_.empty()) {
        KBX_KLOG(LOG_ERROR, u"Invalid service name.");
        e = kErrInitFailed;
    } else {
        for (int k = 0; k < 2; ++k) {
            rings_[k].data.assign(kRingSizes[k], 0);
            rings_[k].CreateId = nonZeroTick();
        }
        e = CreatePipeObject();
    }
    startError_ = e;
    KBX_KLOG(LOG_VERBOSE, u"Init port object.[%s]", portName_.c_str());
}

CPortObj::~CPortObj() {
    // The monitor waits on the shared events that ReleasePipes closes, so it has to be joined
    // first. pipesLock_ is then taken exclusively, which waits for requests still using a pipe.
    StopThread();
    std::lock_guard start(startLock);
    std::unique_lock pipes(pipesLock_);
    ReleasePipes();
}

// The caller holds pipesLock_ exclusively, or is the constructor, where no other thread knows the
// object. A running monitor must have let go of the shared events.
void CPortObj::ReleasePipes() {
    for (auto& p : pipes_)
        p.reset();
    sharedAsb_.close();
    sharedScn_.close();
}

// Opens the port at the service and builds what hangs on the answer: the root pipe carries the
// open request, its reply names the dynamic pipe, and the two events come with it. Takes no lock
// itself, because its callers hold startLock or pipesLock_ already. A failure after the request
// releases the pipes again, so a null pipe means that the port is not open.
DWORD CPortObj::CreatePipeObject() {
    pipes_[kRootPipeIndex] =
        std::make_unique<CPipeClient>(serviceName_, sdk::sdkPipeName(sdk::kRootPipePort, sdk::kRootPipe));
    pipes_[kPrintPipeIndex] =
        std::make_unique<CPipeClient>(serviceName_, sdk::sdkPipeName(portName_, sdk::kPrintPipe));
    // The port name travels as UTF-16, low byte first and without a terminator: "com3" is sent as
    // the 8 bytes 63 00 6F 00 6D 00 33 00.
    std::vector<BYTE> name;
    for (char16_t c : portName_) {
        name.push_back(BYTE(c));
        name.push_back(BYTE(c >> 8));
    }
    BYTE reply[4] = {};
    DWORD got = 0;
    std::uint64_t param = openOptions_;
    // The reply brings the dynamic pipe's two events as open files: they have no name this user could open.
    pipes_[kRootPipeIndex]->acceptDescriptors(2);
    const DWORD r = pipes_[kRootPipeIndex]->AccessToSrvCore(0, 0, sdk::CTL_OPEN_SDK_OBJ, name.data(),
                                                            DWORD(name.size()), nullptr, reply, 4, &got,
                                                            nullptr, &param, kOpenTimeout, FALSE, 0);
    // A call that succeeds with a reply of another length than 4 is a failure too, as the number
    // could not be read from it; it is reported as ERROR_INVALID_DATA.
    if (r != 0 || got != 4) {
        ReleasePipes();
        return r ? r : DWORD(ERROR_INVALID_DATA);
    }
    const DWORD number = readLe32(reply);
    if (number < DWORD(sdk::kFirstDynamicPipe) || number > DWORD(sdk::kLastDynamicPipe)) {
        ReleasePipes();
        return ERROR_INVALID_DATA; // not a dynamic pipe the service can have made
    }
    dynamicNumber_ = int(number);
    pipes_[kDynamicPipeIndex] =
        std::make_unique<CPipeClient>(serviceName_, sdk::sdkPipeName(portName_, int(number)));
    pipes_[kDynamicPipeIndex]->setDynamic(true);
    KBX_KLOG(LOG_DEBUG, u"Create dynamic pipe name. [name:%s]",
             pipes_[kDynamicPipeIndex]->fullName().c_str());
    std::vector<platform::UniqueFd> events = pipes_[kRootPipeIndex]->TakeDescriptors();
    DWORD ea = ERROR_FILE_NOT_FOUND, es = ERROR_FILE_NOT_FOUND;
    // The order is fixed: the ASB event first, the SCN event second. With any other count neither
    // is adopted, and both are opened by name.
    if (events.size() == 2) {
        ea = platform::adoptEvent(std::move(events[0]), sharedAsb_);
        es = platform::adoptEvent(std::move(events[1]), sharedScn_);
    } else {
        // A service that names its events instead.
        ea = platform::openEvent(sdk::sdkEventName(portName_, int(number), u"ASB"), sharedAsb_);
        es = platform::openEvent(sdk::sdkEventName(portName_, int(number), u"SCN"), sharedScn_);
    }
    KBX_KLOG(LOG_DEBUG, u"Open events [ASB err:%d, SCN err:%d, passed:%d]", int(ea), int(es),
             int(events.size()));
    // Both events are needed. With one missing the monitor would wait on neither, so the whole
    // set-up is undone.
    if (ea != ERROR_SUCCESS || es != ERROR_SUCCESS) {
        KBX_KLOG(LOG_ERROR, u"Open ShareASB Event. [name:%s]",
                 sdk::sdkEventName(portName_, int(number), u"ASB").c_str());
        ReleasePipes();
        return kErrInitFailed;
    }
    // Ends the second half of the handshake: a monitor that gave up the old events waits for this
    // signal before it picks up the new handles.
    platform::setEvent(eventsChanged_);
    return 0;
}

// Replaces the pipes after a failure. generationSeen tells which set the caller saw fail: if two
// threads fail on generation 4, the first rebuilds and makes it 5, and the second finds 5 and uses
// the new pipes instead of tearing them down. The caller must not hold pipesLock_, not even
// shared.
DWORD CPortObj::RecreatePipes(unsigned generationSeen) {
    std::unique_lock pipes(pipesLock_);
    if (generation_ != generationSeen)
        return pipes_[kDynamicPipeIndex] ? 0 : DWORD(sdk::kErrRequestAborted); // another thread did it
    // After a failed re-creation the events are closed already and the monitor may still be
    // waiting for new ones, so there is nothing to hand back.
    if (running_ && sharedAsb_) {
        // The monitor lets go of the old events before they are closed.
        platform::setEvent(eventsChanged_);
        // The monitor answers by resetting the event, which ends this loop. The wait is bounded at
        // 300 times 10 ms, about 3 seconds, and also ends when the monitor stops.
        for (int i = 0;
             i < 300 && running_ && platform::waitForSingleObject(eventsChanged_, 0) == WAIT_OBJECT_0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReleasePipes();
    const DWORD r = CreatePipeObject();
    // Counts a failed attempt as well, so threads that saw the same broken set get
    // kErrRequestAborted at once instead of repeating the attempt one after another.
    ++generation_;
    KBX_KLOG(LOG_DEBUG, u"[%s] Pipes re-created. [err:%d]", portName_.c_str(), int(r));
    return r;
}

// Takes pipesLock_ shared itself, so it can run only after RecreatePipes has returned and released
// it. The buffer information it reads is dropped.
DWORD CPortObj::AccessDynPipe() {
    BYTE info[sdk::kSepBufInfoSize];
    DWORD got = 0;
    std::shared_lock pipes(pipesLock_);
    if (!pipes_[kDynamicPipeIndex])
        return sdk::kErrRequestAborted;
    return pipes_[kDynamicPipeIndex]->AccessToSrvCore(0, lockId_, sdk::CTL_GET_SRV_BUF_INFO, nullptr, 0,
                                                      nullptr, info, sizeof info, &got, nullptr, nullptr,
                                                      3000, FALSE, 0);
}

// Sends one request over the pipe its code belongs to, with one retry after a broken pipe. Locks
// nest here: the service sees the first lock and the last unlock, and those in between change
// lockCount_ alone and return 0 without touching written or replyLen.
DWORD CPortObj::AccessToSrv(WORD callNo, DWORD code, const BYTE* data, DWORD dataLen, DWORD* written,
                            BYTE* reply, DWORD replySize, DWORD* replyLen, sdk::SepBufInfo* bufInfo,
                            std::uint64_t* qwParam, DWORD timeoutMs, DWORD sendTimeoutMs) {
    const DWORD req = sdk::requestCode(code);
    const bool onPrint = req == 2 || req == 6 || req == 7 || req == 8 || req == 10 || req == 11;
    const int index = onPrint ? kPrintPipeIndex : kDynamicPipeIndex;

    // Time-outs within what the service serves.
    if (timeoutMs < 1000)
        timeoutMs = 1000;
    // The upper limit leaves 100000 ms beyond the send time-out. With 150000 asked and a send
    // time-out of 30000 the result is 130000; with 80000 the limit is 180000 and 150000 stays.
    // Without a send time-out it is 100000.
    if (timeoutMs > 100000) {
        if (sendTimeoutMs != 0 && timeoutMs > sendTimeoutMs + 100000)
            timeoutMs = sendTimeoutMs + 100000;
        else if (sendTimeoutMs == 0)
            timeoutMs = 100000;
    }

    // For lock and unlock this keeps lockLock_ until the method returns, so the decision on the
    // count, the exchange with the service and the new count are one step. Without it two threads
    // could both find 0 and both ask for the lock.
    std::unique_lock<std::mutex> decision;
    BYTE lockReply[4] = {};
    if (req == sdk::DNL_SET_LOCK || req == sdk::DNL_CLR_LOCK) {
        decision = std::unique_lock(lockLock_);
        if (req == sdk::DNL_SET_LOCK) {
            if (lockCount_ > 0) {
                ++lockCount_;
                KBX_KLOG(LOG_DEBUG, u"[%s:%04d] AccessToSrv DNL_SET_LOCK [cnt:%d]", portName_.c_str(),
                         int(callNo), lockCount_);
                return 0;
            }
            if (lockCount_ < 0) {
                KBX_KLOG(LOG_ERROR, u"[%s:%04d] Bad lock count [cnt:%d]", portName_.c_str(), int(callNo),
                         lockCount_);
                KBX_KASSERT(lockCount_);
                lockCount_ = 0;
            }
            // The lock id is needed here, so the reply goes to a local buffer in place of the
            // caller's.
            reply = lockReply;
            replySize = 4;
        } else {
            if (lockCount_ > 1) {
                --lockCount_;
                KBX_KLOG(LOG_DEBUG, u"[%s:%04d] AccessToSrv DNL_CLR_LOCK [cnt:%d]", portName_.c_str(),
                         int(callNo), lockCount_);
                return 0;
            }
            // An unlock without a lock is logged and still goes to the service; its answer settles
            // the count further down.
            if (lockCount_ < 1) {
                KBX_KLOG(LOG_ERROR, u"[%s:%04d] Bad lock count [cnt:%d]", portName_.c_str(), int(callNo),
                         lockCount_);
                KBX_KASSERT(lockCount_);
            }
        }
    }

    DWORD result = 0;
    bool retried = false;
    DWORD got = 0;
    for (;;) {
        unsigned seen = 0;
        {
            std::shared_lock pipes(pipesLock_);
            // Read under the same shared lock as the pipe, so the number belongs to the pipe that
            // is used. The block ends before RecreatePipes, which needs the lock exclusively and
            // would otherwise wait for this very thread.
            seen = generation_;
            CPipeClient* pipe = pipes_[index].get();
            if (pipe) {
                result =
                    pipe->AccessToSrvCore(callNo, lockId_, code, data, dataLen, written, reply, replySize,
                                          &got, bufInfo, qwParam, timeoutMs, FALSE, sendTimeoutMs);
            } else {
                result = kErrPipeBroken;
            }
        }
        // Other errors are passed on, since new pipes would not change them. A second
        // kErrPipeBroken ends the loop, so a service that is gone cannot keep the caller here.
        if (result == kErrPipeBroken && !retried) {
            retried = true;
            if (RecreatePipes(seen) != 0) {
                KBX_KLOG(LOG_ERROR, u"[%s:%04d] Bad access address.", portName_.c_str(), int(callNo));
                result = sdk::kErrRequestAborted;
                break;
            }
            AccessDynPipe();
            continue;
        }
        break;
    }
    if (replyLen)
        *replyLen = got;
    if (result != 0 && index == kPrintPipeIndex) {
        // Busy has two meanings for a caller. The dynamic pipe is asked for the service's status:
        // with SSDK_LOCKED set, someone else holds the port and the result is kErrLockedOther;
        // without it the result is ERROR_TIMEOUT. If the question itself fails, kErrPipeBusy
        // stays.
        if (result == kErrPipeBusy) {
            BYTE status[4] = {};
            DWORD n = 0;
            std::shared_lock pipes(pipesLock_);
            if (pipes_[kDynamicPipeIndex] &&
                pipes_[kDynamicPipeIndex]->AccessToSrvCore(callNo, 0, sdk::CTL_GET_SRV_STATUS, nullptr, 0,
                                                           nullptr, status, 4, &n, nullptr, nullptr, 1000,
                                                           FALSE, 0) == 0 &&
                n == 4) {
                if (readLe32(status) & sdk::SSDK_LOCKED) {
                    KBX_KLOG(LOG_WARNING, u"[%s:%04d] AccessToSrvCore() [LOCKED]", portName_.c_str(),
                             int(callNo));
                    result = sdk::kErrLockedOther;
                } else {
                    KBX_KLOG(LOG_ERROR, u"[%s:%04d] AccessToSrvCore() [BUSY]", portName_.c_str(),
                             int(callNo));
                    result = ERROR_TIMEOUT;
                }
            }
        } else if (result != kErrPipeBroken && result != kErrNoService &&
                   result != ERROR_DEVICE_NOT_CONNECTED) {
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] AccessToSrvCore() Unknown. [err:%d]", portName_.c_str(),
                     int(callNo), int(result));
        }
    }
    if (req == sdk::DNL_CLR_LOCK && (result == sdk::kErrLockedOther || result == sdk::kErrNotLocked)) {
        // The service holds no lock of this session's: it ended for a waiting user, or another holds the
        // port. The count ends with it, or the next lock would be granted here under the dead id.
        lockCount_ = 0;
        lockId_ = 0;
    }
    // The count changes only after the service has agreed, so a failed lock leaves it at 0 and the
    // next attempt asks the service again.
    if (result == 0) {
        if (req == sdk::DNL_SET_LOCK) {
            lockCount_ = 1;
            lockId_ = readLe32(lockReply);
            KBX_KLOG(LOG_DEBUG, u"[%s:%04d] Locked [id:0x%08x]", portName_.c_str(), int(callNo), lockId_);
        } else if (req == sdk::DNL_CLR_LOCK) {
            lockCount_ = 0;
            lockId_ = 0;
        } else {
            KBX_KLOG(req == sdk::CTL_GET_RAW_DATA ? LOG_VERBOSE : LOG_DEBUG,
                     u"[%s:%04d] AccessToSrv [code:0x%08x]", portName_.c_str(), int(callNo), code);
        }
    }
    return result;
}

// Makes the two events of a session, one per kind. Handles count from 1, so 0 is refused. Events
// that exist are kept, and a repeated call fills in what is missing. If the second cannot be made
// the first stays open until CloseSessionEvents.
BOOL CPortObj::CreateSessionEvent(DWORD handle) {
    if (handle < 1 || handle > DWORD(kMaxSessions))
        return FALSE;
    for (int k = 0; k < 2; ++k) {
        if (!sessionEvents_[k][handle] &&
            platform::createEvent(u"", false, false, sessionEvents_[k][handle]) != ERROR_SUCCESS) {
            KBX_KLOG(LOG_ERROR, u"CreateEvent [err:%d]", int(GetLastError()));
            return FALSE;
        }
    }
    return TRUE;
}

void CPortObj::CloseSessionEvents(DWORD handle) {
    if (handle >= 1 && handle <= DWORD(kMaxSessions))
        for (int k = 0; k < 2; ++k)
            sessionEvents_[k][handle].close();
}

const platform::KernelHandle& CPortObj::sessionEvent(int kind, DWORD handle) const {
    // Lets the method return a reference even for a bad kind or handle: the caller gets an empty
    // handle that lives as long as the program.
    static const platform::KernelHandle none;
    if (kind < 0 || kind > 1 || handle < 1 || handle > DWORD(kMaxSessions))
        return none;
    return sessionEvents_[kind][handle];
}

DWORD CPortObj::StartThread() {
    if (running_)
        return 0;
    // A monitor that ended by itself has cleared running_ but is still joinable, and assigning a
    // new thread to a joinable std::thread terminates the program.
    if (monitor_.joinable())
        monitor_.join();
    // StopThread leaves the event set; without the reset a new monitor would exit on its first
    // wait.
    platform::resetEvent(stop_);
    // Set before the thread exists, because the monitor clears it when it ends. Set afterwards, it
    // could mark a monitor that has already ended as running.
    running_ = true;
    try {
        monitor_ = std::thread([this] { ThreadIntervalServerMon(); });
    } catch (...) {
        running_ = false;
        KBX_KLOG(LOG_ERROR, u"[%s] Create port thread.", portName_.c_str());
        return ERROR_OUTOFMEMORY;
    }
    return 0;
}

// Waits for the monitor to end, so it must not be called from that thread. Harmless when no
// monitor was started.
void CPortObj::StopThread() {
    platform::setEvent(stop_);
    if (monitor_.joinable())
        monitor_.join();
    running_ = false;
}

// The two flags serve different readers: notified_ makes GetRawAsbFromCltBuf fetch raw data, and
// statusInvalid_ makes GetCurAsbData pass over its cached block.
void CPortObj::SetNotified(int kind) {
    notified_[kind] = 1;
    statusInvalid_[kind] = 1;
}

void CPortObj::notify(int kind) {
    // Before the events, so that a session woken by one finds the flag set and fetches the data.
    SetNotified(kind);
    for (DWORD h = 1; h <= DWORD(kMaxSessions); ++h)
        if (sessionEvents_[kind][h])
            platform::setEvent(sessionEvents_[kind][h]);
}

void CPortObj::ThreadIntervalServerMon() {
    KBX_KLOG(LOG_DEBUG, u"[%s] Thread start.", portName_.c_str());
    for (;;) {
        // The shared events are read only between the handshakes of a re-creation.
        platform::resetEvent(eventsChanged_);
        const platform::KernelHandle* handles[4] = {&stop_, &eventsChanged_, &sharedAsb_, &sharedScn_};
        // Without both shared events the monitor waits on the first two handles alone, so the
        // indexes 2 and 3 cannot come up.
        const std::size_t count = (sharedAsb_ && sharedScn_) ? 4 : 2;
        bool again = true;
        while (again) {
            const DWORD w = platform::waitForMultipleObjects({handles, count}, false, monitorInterval_);
            if (w == WAIT_OBJECT_0) {
                again = false;
                running_ = false;
                KBX_KLOG(LOG_DEBUG, u"[%s] Thread exit.", portName_.c_str());
                return;
            }
            if (w == WAIT_OBJECT_0 + 1) {
                // Re-creation: hand the old events back, wait until the new ones are open.
                platform::resetEvent(eventsChanged_);
                const platform::KernelHandle* both[2] = {&stop_, &eventsChanged_};
                // Index 1 means that the new events are open. A stop request or a failed wait ends
                // the thread, and with running_ cleared StartThread can start another.
                if (platform::waitForMultipleObjects({both, 2}, false, INFINITE) != WAIT_OBJECT_0 + 1) {
                    running_ = false;
                    return;
                }
                again = false; // take the new handles
            } else if (w == WAIT_OBJECT_0 + 3) {
                KBX_KLOG(LOG_DEBUG, u"[%s] Notified from server [typ:%d].", portName_.c_str(), 1);
                notify(kExternalKind);
            } else if (w == WAIT_OBJECT_0 + 2 || w == WAIT_TIMEOUT) {
                // A time-out is treated like a status event, so the status is fetched once per
                // monitorInterval_ even if the service signals nothing. The check of sharedScn_
                // picks up an external notice that came at the same time.
                if (w == WAIT_OBJECT_0 + 2)
                    KBX_KLOG(LOG_DEBUG, u"[%s] Notified from server [typ:%d].", portName_.c_str(), 0);
                if (count == 4 && platform::waitForSingleObject(sharedScn_, 0) == WAIT_OBJECT_0)
                    notify(kExternalKind);
                notify(kStatusKind);
            } else {
                KBX_KLOG(LOG_ERROR, u"[%s] Unknown event error GLE:0x%x", portName_.c_str(), GetLastError());
                running_ = false;
                return;
            }
        }
    }
}

// A length of 0 marks a block as absent; the bytes may stay. The next status call then asks the
// service.
void CPortObj::MarkStatusEmpty() {
    std::lock_guard cache(cacheLock_);
    cachedLength_[0] = cachedLength_[1] = 0;
}

// Gets one whole status block. Method 0 accepts the cached block while it is valid, 1 asks the
// service in any case, and 2 uses the request that goes with a command. The buffer at out needs at
// least 8 bytes for either kind, since the failure path clears that many.
DWORD CPortObj::GetCurAsbData(WORD callNo, BYTE* out, DWORD* length, int method, sdk::SepBufInfo* position,
                              int kind) {
    std::lock_guard start(startLock);
    if (kind < 0 || kind > 1) {
        KBX_KASSERT(kind);
        return ERROR_INVALID_PARAMETER;
    }
    const StatusFormat& format = StatusFormatTable[kind];
    const DWORD replySize = kind == 0 ? 8 : 65536;
    if (method == 0 && !statusInvalid_[kind]) {
        std::lock_guard cache(cacheLock_);
        if (cachedLength_[kind]) {
            std::memcpy(out, cached_[kind].data(), cachedLength_[kind]);
            *length = cachedLength_[kind];
            return 0;
        }
    }
    DWORD code = 0;
    if (method == 0 || method == 1) {
        KBX_KLOG(LOG_DEBUG, u"[%s:%04d] AccessToSrv(CTL_GET_CUR_ASB)", portName_.c_str(), int(callNo));
        code = sdk::CTL_GET_CUR_ASB;
    } else if (method == 2) {
        KBX_KLOG(LOG_DEBUG, u"[%s:%04d] AccessToSrv(DNL_GET_ASB_WITH_CMD)", portName_.c_str(), int(callNo));
        code = sdk::DNL_GET_ASB_WITH_CMD;
    } else {
        KBX_KLOG(LOG_ERROR, u"[%s:%04d] Invalid asb method. [%d]", portName_.c_str(), int(callNo), method);
        return sdk::kErrRequestAborted;
    }
    if (kind == 1)
        code |= sdk::kCtrlExternalRing;
    std::vector<BYTE> reply(replySize);
    DWORD result = 0;
    for (int attempt = 0; attempt < (code == sdk::DNL_GET_ASB_WITH_CMD ? 1 : 2); ++attempt) {
        if (attempt)
            KBX_KLOG(LOG_DEBUG, u"[%s:%04d] AccessToSrv(CTL_GET_CUR_ASB) secondary", portName_.c_str(),
                     int(callNo));
        DWORD got = 0;
        result = AccessToSrv(callNo, code, nullptr, 0, nullptr, reply.data(), replySize, &got, position,
                             nullptr, 3000, 0);
        if (result == 0 && got == format.blockLength)
            break;
        // A success with the wrong length counts as a failure, so no incomplete block reaches the
        // cache. For kind 0, 5 bytes give ERROR_INVALID_DATA and 0 bytes give ERROR_NO_DATA.
        if (result == 0) {
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] ASB invalid length. [ret:%d, desired:%d]", portName_.c_str(),
                     int(callNo), int(got), int(format.blockLength));
            result = got == 0 ? ERROR_NO_DATA : ERROR_INVALID_DATA;
        }
        if (sdk::requestCode(code) != sdk::CTL_GET_CUR_ASB)
            break;
    }
    if (result == 0) {
        std::lock_guard cache(cacheLock_);
        std::memcpy(cached_[kind].data(), reply.data(), format.blockLength);
        cachedLength_[kind] = format.blockLength;
        statusInvalid_[kind] = 0;
        std::memcpy(out, reply.data(), format.blockLength);
        *length = format.blockLength;
        return 0;
    }
    if (result == ERROR_DEVICE_NOT_CONNECTED) {
        // The offline block for whoever shows it, and the failure for whoever asked the printer: the printer
        // did not answer.
        std::memcpy(out, format.defaultBlock.data(), format.blockLength);
        *length = format.blockLength;
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    std::memset(out, 0, 8);
    *length = 0;
    return result;
}

// Copies to out what the reader has not seen and returns the number of bytes. The caller holds
// ringLock_. A new reader, or one with the id of another ring, gets the current block instead of
// history and starts at the ring's present counter.
DWORD CPortObj::UpdatesASB(CltRingPos* reader, int kind, BYTE* out, DWORD size) {
    Ring& ring = rings_[kind];
    const StatusFormat& format = StatusFormatTable[kind];
    const DWORD ringSize = DWORD(ring.data.size());
    // Positions are laps and offsets of the ring: counter / size and counter % size (the size divides 2^32).
    const DWORD lapMask = 0xFFFFFFFFu / ringSize;
    const auto lap = [&](DWORD counter) { return counter / ringSize; };
    const auto offset = [&](DWORD counter) { return counter % ringSize; };
    if (reader->CreateId != ring.CreateId) {
        if (reader->CreateId == 0)
            KBX_KLOG(LOG_DEBUG,
                     u"[%s:%04d] CltRawAsbBuf [CreateId:0x%08x, counter:0x%08x, index:0x%08x, offset:0x%08x, "
                     u"type:%d]",
                     portName_.c_str(), 5001, ring.CreateId, ring.counter, lap(ring.counter),
                     offset(ring.counter), kind);
        else
            KBX_KLOG(LOG_WARNING, u"[%s:%04d] Invalid buffer id. [lst:0x%08x, new:0x%08x, type:%d]",
                     portName_.c_str(), 5001, reader->CreateId, ring.CreateId, kind);
        reader->CreateId = ring.CreateId;
        reader->counter = ring.counter;
        std::lock_guard cache(cacheLock_);
        if (cachedLength_[kind] == 0) {
            cached_[kind] = format.defaultBlock;
            cachedLength_[kind] = format.blockLength;
        }
        const DWORD n = std::min(cachedLength_[kind], size);
        std::memcpy(out, cached_[kind].data(), n);
        return n;
    }
    if (reader->counter == ring.counter) {
        KBX_KLOG(LOG_VERBOSE, u"[%s:%04d] Skip to check raw data by equal counter.", portName_.c_str(), 5001);
        return 0;
    }
    // The mask keeps the difference right when the counter wraps. In the ring of 1024, counter
    // 0x10 is in lap 0 and reader 0xFFFFFFF0 in lap 4194303; the masked difference is 1, so the
    // reader is one lap behind.
    const DWORD lapsBehind = (lap(ring.counter) - lap(reader->counter)) & lapMask;
    // The reader is ahead of the ring, within the same lap or by one lap, which shows up as a
    // difference of -1 under the mask.
    if ((lapsBehind == 0 && ring.counter < reader->counter) || lapsBehind == lapMask) {
        KBX_KLOG(LOG_WARNING, u"[%s:%04d] Invalid buffer counter [lst:%d, new:%d]", portName_.c_str(), 5001,
                 int(reader->counter), int(ring.counter));
        reader->CreateId = ring.CreateId; // the reader keeps its counter
        return 0;
    }
    // One lap behind is still readable if the reader's offset is the larger. With the ring of 1024
    // at 2100, offset 52, a reader at 1100 has offset 76 and lacks 1000 bytes, which are all
    // there. A reader at 1060 has offset 36 and lacks 1040, so it moves to 1076.
    if (lapsBehind != 0 && !(lapsBehind == 1 && offset(reader->counter) > offset(ring.counter)))
        reader->counter = ring.counter - 1024; // a whole ring or more behind: only the last 1024 bytes
    // Unsigned subtraction gives the right distance across a wrap as well. What does not fit into
    // size stays for the next call, as the counter moves by n alone.
    const DWORD n = std::min(ring.counter - reader->counter, size);
    for (DWORD i = 0; i < n; ++i)
        out[i] = ring.data[(reader->counter + i) % ringSize];
    reader->counter += n;
    return n;
}

// Picks status blocks out of the raw bytes. A byte that does not fit the expected place is skipped
// without giving up the block begun, and partial_ survives the call, so a block may be split over
// two fetches. The ring gets complete blocks only, which keeps its counter at multiples of the
// block length.
void CPortObj::FilterAsbDataRingBuf(const BYTE* raw, DWORD count) {
    const StatusFormat& f = StatusFormatTable[0];
    Ring& ring = rings_[0];
    for (DWORD i = 0; i < count; ++i) {
        const BYTE b = raw[i];
        const bool fits =
            partialCount_[0] == 0 ? (b & f.firstMask) == f.firstValue : (b & f.nextMask) == f.nextValue;
        if (!fits)
            continue;
        partial_[0][partialCount_[0]++] = b;
        if (partialCount_[0] == f.blockLength) {
            for (BYTE k = 0; k < f.blockLength; ++k)
                ring.data[(ring.counter + k) % ring.data.size()] = partial_[0][k];
            ring.counter += f.blockLength;
            std::lock_guard cache(cacheLock_);
            cached_[0] = partial_[0];
            cachedLength_[0] = f.blockLength;
            partialCount_[0] = 0;
        }
    }
}

// Unlike the status filter, puts every raw byte into the ring; the pattern serves only to find the
// latest block for the cache. The first two bytes of a block are checked and the rest taken as
// they come. A mismatch starts the search anew with the next byte.
void CPortObj::FilterExtDataRingBuf(const BYTE* raw, DWORD count) {
    const StatusFormat& f = StatusFormatTable[1];
    Ring& ring = rings_[1];
    for (DWORD i = 0; i < count; ++i) {
        const BYTE b = raw[i];
        ring.data[ring.counter % ring.data.size()] = b;
        ++ring.counter;
        const DWORD p = partialCount_[1];
        const bool fits =
            p == 0 ? (b & f.firstMask) == f.firstValue : (p == 1 ? (b & f.nextMask) == f.nextValue : true);
        if (!fits) {
            partialCount_[1] = 0;
            continue;
        }
        partial_[1][partialCount_[1]++] = b;
        if (partialCount_[1] == f.blockLength) {
            std::lock_guard cache(cacheLock_);
            std::memcpy(cached_[1].data(), partial_[1].data(), f.blockLength);
            cachedLength_[1] = f.blockLength;
            partialCount_[1] = 0;
            KBX_KLOG(LOG_DEBUG, u"pCurAsb updated.[idx:%d,0x%08x]", 1, ring.counter);
        }
    }
}

// Holds ringLock_ throughout, service calls included, so rings, partial blocks and srvPos_ are
// changed by one thread at a time. Returns the number of bytes put into out, with 0 for nothing
// new as well as for a failure.
DWORD CPortObj::GetRawAsbFromCltBuf(WORD callNo, BYTE* out, DWORD size, CltRingPos* reader, int kind) {
    std::memset(out, 0, size);
    if (kind < 0 || kind > 1) {
        KBX_KASSERT(kind);
        return 0;
    }
    std::lock_guard ring(ringLock_);
    bool noCache = false;
    {
        std::lock_guard cache(cacheLock_);
        // Read in a block of its own, because GetCurAsbData and UpdatesASB take cacheLock_
        // themselves.
        noCache = cachedLength_[kind] == 0;
    }
    if (noCache || srvPos_[kind].CreateId == 0) {
        DWORD length = 0;
        std::vector<BYTE> reply(kind == 0 ? 8 : 65536);
        BYTE* place = reply.data();
        const sdk::SepBufInfo& at = srvPos_[kind];
        KBX_KLOG(LOG_VERBOSE,
                 u"[%s] GetCurAsbData() srvRawAsbBuf [CreateId:0x%08x, counter:0x%08x, index:0x%08x, "
                 u"offset:0x%08x, type:%d]",
                 portName_.c_str(), at.CreateId, at.counter, DWORD(at.index()), DWORD(at.offset()), kind);
        const DWORD r = GetCurAsbData(callNo, place, &length, 0, &srvPos_[kind], kind);
        // Having no such block is not a failure: the length becomes 0, and a new reader still gets
        // the default block from UpdatesASB.
        if (r == sdk::kErrNoSecondAsb)
            length = 0;
        else if (r != 0 && r != ERROR_DEVICE_NOT_CONNECTED) // an unreachable printer is shown offline
            return 0;
        if (reader->CreateId != rings_[kind].CreateId)
            return UpdatesASB(reader, kind, out, size);
        const DWORD n = std::min(length, size);
        std::memcpy(out, place, n);
        return n;
    }
    if (notified_[kind]) {
        raw_.resize(65535);
        DWORD got = 0;
        const DWORD code = sdk::CTL_GET_RAW_DATA | (kind == 1 ? sdk::kCtrlExternalRing : 0);
        const DWORD r = AccessToSrv(5001, code, nullptr, 0, nullptr, raw_.data(), DWORD(raw_.size()), &got,
                                    &srvPos_[kind], nullptr, remote() ? 500 : 100, 0);
        // Leaves notified_ set, so the next call tries the fetch again instead of losing the
        // notice.
        if (r != 0)
            return 0;
        if (got) {
            if (kind == 0)
                FilterAsbDataRingBuf(raw_.data(), got);
            else
                FilterExtDataRingBuf(raw_.data(), got);
        }
        notified_[kind] = 0;
        statusInvalid_[kind] = 0;
    }
    return UpdatesASB(reader, kind, out, size);
}
