/*
 * Carries requests from the client library to the service over a local pipe, one at a time for
 * each client object. AccessToSrvCore takes the turn, has ConnectSrv reuse or open the connection,
 * sends a header and any data, and reads replies until one carries the request's own check code.
 * The send and receive helpers turn platform results into the library's codes. turn_ covers a
 * whole exchange and the connection it uses, while lock_ covers only short copies of shared values
 * and the list of received descriptors. Setting cancel_ makes a running exchange give up.
 */
#include "PipeClient.h"

#define KBX_LOG_SOURCE ".\\PipeClient.cpp"
#include "CltLog.h"

#include "CommLib/Printer.h"
#include "platform/pipe/PipeName.h"
#include "platform/service/ServiceHost.h"

#include <chrono>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::mutex lastConnectLock;
// Shared by all clients in the process: an error already logged for one is not logged again for
// another until a different result comes between.
DWORD LastConnectError = 0;

// Gives each request a number by which its reply is recognised. random_device may throw, and the
// tick count then serves instead.
DWORD drawCheckCode() {
    try {
        std::random_device random;
        return DWORD(random());
    } catch (...) {
        return TickCount();
    }
}

// The last error of any connect, so that a missing service is logged once and not on every poll.
bool repeatedConnectError(DWORD error) {
    // For the results no service, no service, 0, no service this returns false, true, false,
    // false: a good connection makes the next failure count as new.
    std::lock_guard lock(lastConnectLock);
    const bool same = LastConnectError == error;
    LastConnectError = error;
    return same;
}

// A service that starts has no pipes yet: one that runs already (its pid file is held) or that starts with
// the system is waited for that long before its missing pipe counts.
constexpr DWORD kServiceStartWait = 10000;
// Allows at most about 10000 / 50 = 200 attempts, fewer as the attempts themselves take time.
constexpr DWORD kServiceStartPoll = 50;

bool serviceMayStillCome() {
    return IsRunService() || platform::serviceStartsWithSystem("KbxVqSrv");
}

} // namespace

// Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned differences such as TickCount() - start stay
// right across the wrap, so compare differences and not the values themselves.
DWORD TickCount() {
    using namespace std::chrono;
    return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The folder's owner becomes the user the pipe's server is expected to run as. A missing folder
// counts as no service, which ConnectSrv may wait out. One writable by group or others is refused
// without a retry: mode 0755 passes, 0775 does not. serviceUid is set only on success.
DWORD SdkServiceEndpoint(std::filesystem::path& folder, uid_t& serviceUid) {
    folder = platform::machineSocketFolder(sdk::kSdkSocketFolderName);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kErrNoService;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return ERROR_ACCESS_DENIED; // anyone could have put a socket there
    serviceUid = st.st_uid;
    return 0;
}

CPipeClient::CPipeClient(std::u16string serviceName, std::u16string pipePath)
    : serviceName_(std::move(serviceName)), fullName_(std::move(pipePath)),
      cancel_(platform::PipeCancel::make()) {
    // The searched text is 12 characters long, so the short name used in the log is what follows
    // it; a path without it is used whole.
    const std::size_t p = fullName_.find(u"\\pipe\\dnl2s_");
    shortName_ = p == std::u16string::npos ? fullName_ : fullName_.substr(p + 12);
    KBX_KLOG(LOG_VERBOSE, u"Create the ipc [%s]", fullName_.c_str());
}

CPipeClient::~CPipeClient() {
    KBX_KLOG(LOG_VERBOSE, u"Term ipc object");
    // Set before the turn is taken, as otherwise the destructor could wait for the full timeout of
    // a running exchange.
    cancel_->set();
    std::lock_guard turn(turn_); // an exchange that still runs ends on the cancel
    conn_.close();
}

// Hands the descriptors over to the caller and leaves the list empty, so a second call gets only
// what has arrived since.
std::vector<platform::UniqueFd> CPipeClient::TakeDescriptors() {
    std::lock_guard lock(lock_);
    return std::exchange(passed_, {});
}

DWORD CPipeClient::ConnectSrv(WORD callNo, DWORD timeoutMs) {
    if (conn_.valid()) {
        if (!conn_.peerClosed()) {
            repeatedConnectError(0);
            return 0;
        }
        conn_.close();
        KBX_KLOG(LOG_WARNING, u"ConnectSrv() Invalid handle");
        return kErrPipeBroken; // the service ended this pipe: the caller re-creates its pipes
    }
    const DWORD start = TickCount();
    // Only a missing service is tried again; other results go straight back. This wait is bounded
    // by kServiceStartWait and not by timeoutMs, so AccessToSrvCore checks its own limit again
    // after the connect.
    for (;;) {
        const DWORD r = ConnectOnce(callNo, timeoutMs);
        if (r != kErrNoService)
            return r;
        if (!serviceMayStillCome())
            return r;
        // If the service runs by now but its pipe is still missing, the pipe is reported as broken
        // rather than the service as absent.
        if (TickCount() - start >= kServiceStartWait)
            return IsRunService() ? kErrPipeBroken : r;
        // Sleeps 50 ms but wakes at once on a cancel. Without a valid cancel descriptor the count
        // is 0 and poll only sleeps.
        pollfd cancel{cancel_->descriptor(), POLLIN, 0};
        if (::poll(&cancel, cancel_->valid() ? 1 : 0, int(kServiceStartPoll)) > 0)
            return ERROR_CANCELLED;
    }
}

// Makes one attempt and maps its result. kErrNoService is the one result that lets ConnectSrv try
// again, so a case must return it only when waiting can help.
DWORD CPipeClient::ConnectOnce(WORD callNo, DWORD timeoutMs) {
    platform::PipeClientOptions options;
    uid_t serviceUid = 0;
    DWORD r = SdkServiceEndpoint(options.folder, serviceUid);
    if (r != 0) {
        if (!repeatedConnectError(r))
            KBX_KLOG(LOG_WARNING, u"[%s:%04d] No service folder. [err:%d]", shortName_.c_str(), int(callNo),
                     int(r));
        return r;
    }
    options.serverUid = serviceUid;
    options.cancel = cancel_;
    options.maxMessage = platform::kMaxPipeMessage;
    KBX_KLOG(LOG_DEBUG, u"Create pipe to server. [%s]", fullName_.c_str());
    r = platform::PipeConnection::connect(fullName_, options, timeoutMs, conn_);
    switch (r) {
    case ERROR_SUCCESS:
        // The wish for descriptors belongs to the connection, so it is set again on each new one.
        conn_.acceptDescriptors(descriptorsWanted_);
        KBX_KLOG(LOG_DEBUG, u"Connect IPC [%s]", fullName_.c_str());
        repeatedConnectError(0);
        return 0;
    case ERROR_SEM_TIMEOUT:
    case ERROR_PIPE_BUSY:
        if (!repeatedConnectError(kErrPipeBusy))
            KBX_KLOG(LOG_WARNING, u"[%s:%04d] Pipe busy. [%s]", shortName_.c_str(), int(callNo),
                     fullName_.c_str());
        return kErrPipeBusy;
    case ERROR_FILE_NOT_FOUND: {
        // The root pipe tells whether the service runs.
        std::string root;
        platform::pipeSocketName(sdk::sdkPipeName(sdk::kRootPipePort, sdk::kRootPipe), root);
        std::error_code ec;
        // With the root pipe there, only this pipe is gone, and ConnectSrv does not wait. An error
        // from exists() reads as false and so as no service.
        const DWORD e = std::filesystem::exists(options.folder / root, ec) ? kErrPipeBroken : kErrNoService;
        if (!repeatedConnectError(e))
            KBX_KLOG(LOG_WARNING, u"[%s:%04d] Pipe not found. [%s, err:%d]", shortName_.c_str(), int(callNo),
                     fullName_.c_str(), int(e));
        return e;
    }
    case ERROR_ACCESS_DENIED:
        if (!repeatedConnectError(ERROR_ACCESS_DENIED))
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] Access denied. [%s]", shortName_.c_str(), int(callNo),
                     fullName_.c_str());
        return ERROR_ACCESS_DENIED;
    // Neither logged nor remembered, since a cancel says nothing about the service.
    case ERROR_CANCELLED:
        return ERROR_CANCELLED;
    default:
        // Remembered under the mapped code, so a different platform error that also ends here
        // right afterwards is not logged.
        if (!repeatedConnectError(kErrPipeBroken))
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] Connect error. [%s, err:%d]", shortName_.c_str(), int(callNo),
                     fullName_.c_str(), int(r));
        return kErrPipeBroken;
    }
}

DWORD CPipeClient::SendDataToSrv(WORD callNo, const BYTE* data, DWORD length, DWORD timeoutMs, BOOL) {
    if (length == 0)
        return 0;
    const DWORD r = conn_.write({data, length}, timeoutMs);
    switch (r) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_CANCELLED:
        KBX_KLOG(LOG_WARNING, u"[%s:%04d] [CANCEL]", shortName_.c_str(), int(callNo));
        return ERROR_CANCELLED;
    // A write that runs out of time gets its own code, so the caller can tell it from a turn or a
    // reply that didn't come in time, which give ERROR_TIMEOUT.
    case ERROR_TIMEOUT:
        KBX_KLOG(LOG_ERROR, u"[%s:%04d] [TIMEOUT:%d(req:%d,pass:%d)ms]", shortName_.c_str(), int(callNo),
                 int(timeoutMs), int(length), 0);
        return kErrWriteFailed;
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
        KBX_KLOG(LOG_ERROR, u"[%s:%04d] [NOT_CONNECTED]", shortName_.c_str(), int(callNo));
        return kErrPipeBroken;
    default:
        KBX_KLOG(LOG_ERROR, u"[%s:%04d] [UNKNOWN]", shortName_.c_str(), int(callNo));
        return sdk::kErrRequestAborted;
    }
}

// Fills the buffer with length bytes or returns an error. With header set, a block with a wrong
// signature is dropped and the next one read, all within one time budget.
DWORD CPipeClient::ReceiveDataFromSrv(WORD callNo, BYTE* buffer, DWORD length, DWORD timeoutMs, BOOL header) {
    if (!buffer) {
        KBX_KLOG(LOG_ERROR, u"[%s:%04d] Invalid param [pBuf==null]", shortName_.c_str(), int(callNo));
        return ERROR_OUTOFMEMORY;
    }
    // The caller's time is extended by 23 seconds: a timeout of 300 gives a budget of 23300 ms.
    const DWORD budget = timeoutMs + 23000;
    const DWORD start = TickCount();
    std::fill(buffer, buffer + length, BYTE(0));
    DWORD result = 0;
    for (;;) {
        const DWORD spent = TickCount() - start;
        if (spent >= budget) {
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] [TIMEOUT] [%dms >= %dms]", shortName_.c_str(), int(callNo),
                     int(spent), int(budget));
            result = ERROR_TIMEOUT;
            break;
        }
        const DWORD r = conn_.readAll({buffer, length}, budget - spent);
        if (r == ERROR_BROKEN_PIPE) {
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] ReadFile() [NOT_CONNECTED]", shortName_.c_str(), int(callNo));
            result = kErrPipeBroken;
            break;
        }
        if (r == ERROR_CANCELLED) {
            KBX_KLOG(LOG_WARNING, u"[%s:%04d] ReadFile() [CANCEL]", shortName_.c_str(), int(callNo));
            result = ERROR_CANCELLED;
            break;
        }
        if (r == ERROR_TIMEOUT) {
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] ReadFile() [TIMEOUT:%dms]", shortName_.c_str(), int(callNo),
                     int(budget));
            result = ERROR_TIMEOUT;
            break;
        }
        if (r != ERROR_SUCCESS) {
            KBX_KLOG(LOG_ERROR, u"[%s:%04d] ReadFile() [UNKNOWN]", shortName_.c_str(), int(callNo));
            result = sdk::kErrRequestAborted;
            break;
        }
        if (header && length >= 4) {
            // The signature is put together with the lowest byte first, whatever the machine's
            // byte order: 01 02 03 04 gives 0x04030201.
            const DWORD sig =
                DWORD(buffer[0]) | DWORD(buffer[1]) << 8 | DWORD(buffer[2]) << 16 | DWORD(buffer[3]) << 24;
            if (sig != sdk::kSdkSignature) {
                KBX_KLOG(LOG_ERROR, u"[%s:%04d] bad SIGNATURE [0x%08x]", shortName_.c_str(), int(callNo),
                         sig);
                continue; // dropped; read into the same place again
            }
        }
        break;
    }
    KBX_KLOG(LOG_DEBUG, u"[%s:%04d] done [0x%08x]", shortName_.c_str(), int(callNo), result);
    return result;
}

// bufInfo and qwParam go both ways: their values are sent with the request and replaced by those
// of the reply. The returns before the loop leave the connection alone, because this call doesn't
// have the turn yet or has found the client cancelled.
DWORD CPipeClient::AccessToSrvCore(WORD callNo, DWORD lockId, DWORD ctrlCode, const BYTE* data, DWORD dataLen,
                                   DWORD* written, BYTE* reply, DWORD replySize, DWORD* replyLen,
                                   sdk::SepBufInfo* bufInfo, std::uint64_t* qwParam, DWORD timeoutMs,
                                   BOOL remote, DWORD sendTimeoutMs) {
    // Taken before the wait for the turn, so that wait counts against the timeouts.
    const DWORD start = TickCount();
    if (written)
        *written = 0;
    if (replyLen)
        *replyLen = 0;
    if (timeoutMs > kMaxRequestTimeout || sendTimeoutMs > kMaxSendTimeout) {
        KBX_KLOG(LOG_ERROR, u"[%s:%04d] Invalid timeout parameter. [dwTimeout:%d, dwSendTimeout:%d]",
                 shortName_.c_str(), int(callNo), int(timeoutMs), int(sendTimeoutMs));
        return sdk::kErrRequestAborted;
    }
    // This limit covers the turn, the connect and the sending; the reply is waited for by
    // timeoutMs. A send timeout of 1000 with a timeout of 5000 gives 1000, while 0 or 6000 gives
    // 5000.
    const DWORD limit = (sendTimeoutMs != 0 && sendTimeoutMs < timeoutMs) ? sendTimeoutMs : timeoutMs;
    const DWORD chkCode = drawCheckCode();
    if (cancel_->isSet()) {
        KBX_KLOG(LOG_DEBUG, u"Cancelled.");
        return ERROR_CANCELLED;
    }
    std::unique_lock turn(turn_, std::defer_lock);
    if (!turn.try_lock_for(std::chrono::milliseconds(limit))) {
        KBX_KLOG(LOG_WARNING, u"Sync timeout.");
        return ERROR_TIMEOUT;
    }
    // Looked at again because the cancel may have been set while this call waited for its turn.
    if (cancel_->isSet()) {
        KBX_KLOG(LOG_DEBUG, u"Cancelled.");
        return ERROR_CANCELLED;
    }
    auto spent = [&] { return TickCount() - start; };
    DWORD result = 0;
    bool keep = false;
    bool built = false;
    sdk::SdkIpcHeader h;
    // Runs once. A break leaves for the code below it, which collects descriptors and decides
    // whether the connection stays open, so don't return from inside.
    do {
        // A timeoutMs of 0 ends here at the latest, with nothing sent.
        if (spent() >= limit) {
            result = ERROR_TIMEOUT;
            break;
        }
        if ((result = ConnectSrv(callNo, limit - spent())) != 0)
            break;
        if (spent() > limit) {
            KBX_KLOG(LOG_WARNING, u"Connect timeout.");
            result = ERROR_TIMEOUT;
            break;
        }
        DWORD send = sendTimeoutMs;
        if (send != 0) {
            if (spent() >= send) {
                KBX_KLOG(LOG_WARNING, u"Connect timeout. [send:%dms]", int(send));
                result = ERROR_TIMEOUT;
                break;
            }
            // The service is told what is left of the send time: 1000 with 200 ms spent gives 800.
            // A send timeout of 0 stays 0.
            send -= spent();
        }
        h.dwTotalSize = dataLen + DWORD(sdk::kSdkIpcHeaderSize);
        h.dwLockId = lockId;
        h.dwChkCode = chkCode;
        h.dwCtrlCode = ctrlCode;
        h.dwTimeout = timeoutMs > spent() ? timeoutMs - spent() : 0;
        h.dwDataLen = dataLen;
        h.dwRespBufSize = replySize;
        h.dwSendTimeout = send;
        h.dwSessionId = callNo;
        {
            // The caller's values are taken and zeroed in one step under the lock. If the exchange
            // fails before a matching reply, they stay zero.
            std::lock_guard lock(lock_);
            if (qwParam) {
                h.qwParam = *qwParam;
                *qwParam = 0;
            }
            if (bufInfo) {
                h.BufInfo = *bufInfo;
                *bufInfo = {};
            }
        }
        built = true;
        const sdk::SdkIpcBytes bytes = sdk::encodeHeader(h);
        if ((result = SendDataToSrv(callNo, bytes.data(), DWORD(bytes.size()), limit - spent(), remote)) != 0)
            break;
        if (dataLen) {
            if (spent() >= limit) {
                result = ERROR_TIMEOUT;
                break;
            }
            if ((result = SendDataToSrv(callNo, data, dataLen, limit - spent(), remote)) != 0)
                break;
        }
        // Replies: the working limit plus a little, for the service's own answer time.
        DWORD wait = timeoutMs;
        bool matched = false;
        sdk::SdkIpcBytes in{};
        while (spent() <= wait) {
            // Each pass adds 300 ms: with a timeout of 3000 the first reply is awaited up to 3300
            // ms from the start, and after a foreign one the limit is 3600. ReceiveDataFromSrv
            // adds its own extension on top.
            wait += 300;
            result = ReceiveDataFromSrv(callNo, in.data(), DWORD(in.size()), wait - spent(), TRUE);
            if (result != 0)
                break;
            const sdk::SdkIpcHeader r = sdk::decodeHeader(in);
            // A reply with another check code belongs to a different request, such as one given up
            // earlier on a connection that stayed open.
            if (r.dwChkCode != chkCode) {
                KBX_KLOG(LOG_ERROR, u"[chkcode:0x%08x<>0x%08x]", r.dwChkCode, chkCode);
                continue;
            }
            h = r;
            matched = true;
            break;
        }
        if (result != 0)
            break;
        if (!matched) {
            KBX_KLOG(LOG_WARNING, u"SendDataToSrv() data timeout.");
            result = ERROR_TIMEOUT;
            break;
        }
        keep = (h.dwCtrlCode & sdk::kCtrlKeepConnected) != 0;
        // No break here: the lengths, BufInfo and qwParam of a failed request are still handed to
        // the caller.
        if (h.dwError != 0) {
            KBX_KLOG(LOG_WARNING, u"Received error from server. [err:%d]", int(h.dwError));
            result = h.dwError;
        }
        if (replyLen)
            *replyLen = h.cbReturned;
        // replyLen already holds the full size, so the caller learns what was needed: 40 bytes for
        // a buffer of 32 give a length of 40, kErrTooMuchData and no data.
        if (h.cbReturned > replySize && result == 0) {
            KBX_KLOG(LOG_ERROR, u"[overrun:%d>%d)]", int(h.cbReturned), int(replySize));
            result = sdk::kErrTooMuchData;
        }
        if (written)
            *written = h.dwWritten;
        {
            std::lock_guard lock(lock_);
            if (bufInfo)
                *bufInfo = h.BufInfo;
            if (qwParam)
                *qwParam = h.qwParam;
        }
        if (result == 0 && reply && replySize && h.cbReturned)
            result = ReceiveDataFromSrv(callNo, reply, std::min(h.cbReturned, replySize), 300, FALSE);
    } while (false);

    // Done after failures too, and before the connection may be closed below. Descriptors not yet
    // fetched by TakeDescriptors count towards the maximum; those beyond it are not kept.
    if (descriptorsWanted_ > 0) {
        std::lock_guard lock(lock_);
        for (platform::UniqueFd& f : conn_.takeDescriptors())
            if (passed_.size() < descriptorsWanted_)
                passed_.push_back(std::move(f));
    }
    // The service can ask in its reply for the connection to stay open, which holds unless the
    // pipe broke. Without that, a fixed client closes after each exchange and a dynamic one only
    // when the pipe broke.
    if (keep && result != kErrPipeBroken) {
        KBX_KLOG(LOG_DEBUG, u"Lock mode.");
    } else if (!dynamic_) {
        KBX_KLOG(LOG_DEBUG, u"Fixed IPC.");
        conn_.close();
    } else if (result == kErrPipeBroken) {
        KBX_KLOG(LOG_DEBUG, u"Dynamic IPC.");
        conn_.close();
    }
    // built tells that the header was filled in, so the codes printed are real. After a matching
    // reply the second one is the service's and no longer the request's.
    if (result != 0 && result != ERROR_TIMEOUT && built)
        KBX_KLOG(LOG_WARNING, u"[err:%d, code:0x%08x-0x%08x]", int(result), ctrlCode, h.dwCtrlCode.value);
    return result;
}
