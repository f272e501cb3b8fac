// Direct I/O and the status requests of a port session: write the client's bytes, collect the printer's
// response from the printer ring (framed, filtered or free), and the current automatic status block.

#include "SSdk.h"

// Writes a client's bytes to the printer, hands back what the printer answers, and serves the
// automatic status block. The writing side calls WritePort, but nothing here reads the port: code
// here wakes the monitor thread through hNotifyMonThr, waits on an event, and then copies from the
// printer ring at the position kept in the request's BufInfo. Results go back in the request
// header (dwError, dwWritten, cbReturned), whose time limits are also reduced as the steps use
// them up. Status bits such as SSDK_WAIT_RESP and SSDK_ASB_CMD_SENT are shared with the rest of
// the session, so they are changed under the status lock. Events are reset before the step that
// can signal them, or an early signal would be lost.
#define KBX_LOG_SOURCE ".\\sSdk"
#include "SrvLog.h"

#include "platform/clock/Clock.h"

#include <algorithm>
#include <vector>

using namespace sdk;

namespace {

std::uint64_t nowTick() {
    return platform::tickCount64();
}

// Milliseconds since t0, capped so that a long span does not wrap when narrowed: 2^32 + 5 ms gives
// 0xFFFFFFFE, not 5. The cap also stays below 0xFFFFFFFF, the value that means an endless wait.
DWORD since(std::uint64_t t0) {
    return static_cast<DWORD>(std::min<std::uint64_t>(nowTick() - t0, 0xFFFFFFFEu));
}

// The framed response kinds: start byte, second accepted byte (0 none), data range, length from size.
struct Frame {
    BYTE start;
    int second; // -1 none
    // Inclusive range of the data bytes; it and second are consulted only when anyData is false.
    BYTE low, high;
    bool anyData;
    DWORD expected(DWORD size) const;
    // Ring bytes per unit of the requested size; extra adds the bytes around the data, including
    // the closing 0.
    DWORD factor;
    DWORD extra;
};

// Full length of the response on the line, or 0 when the caller named no size, which the reader
// takes as any length. For dat 0x0E and size 4 it is 2 * 4 + 2 = 10, for dat 0x12 and size 5 it is
// 1 * 5 + 3 = 8.
DWORD Frame::expected(DWORD size) const {
    return size == 0 ? 0 : factor * size + extra;
}

// Derives the frame from the selector byte: the high half picks the start byte and the overhead,
// the low half the accepted data. With 0x0x the low half itself is the start byte, with 0x1x it is
// 0x10. Any other high half returns false and leaves f untouched.
bool frameOf(BYTE dat, Frame& f) {
    const BYTE h = dat & 0xF0;
    const BYTE l = dat & 0x0F;
    if (h != 0x00 && h != 0x10)
        return false;
    const DWORD extra = h == 0x00 ? 2 : 3;
    f = Frame{h == 0x00 ? l : BYTE(0x10), -1, 0, 0xFF, true, 1, extra};
    switch (l) {
    case 0x2:
        f.low = 0x20, f.high = 0x7F, f.anyData = false;
        if (h == 0x10)
            f.second = 0x32;
        break;
    case 0x4:
        f.low = 0x40, f.high = 0x4F, f.anyData = false;
        break;
    case 0xE:
        f.low = 0xE0, f.high = 0xFF, f.anyData = false, f.factor = 2;
        if (h == 0x10)
            f.second = 0x3E;
        break;
    default:
        if (h == 0x10)
            f.second = l | 0x30;
        break;
    }
    return true;
}

} // namespace

// Leaves the event as it is after the wait, so a caller that waits again must reset it first.
bool CSSdk::waitGotData(DWORD timeoutMs) {
    return platform::waitForSingleObject(hGotDataEvent(), timeoutMs) == WAIT_OBJECT_0;
}

// Asks the monitor thread for one read pass and waits for its end, or for bytes. A timeout is only
// logged, so callers must not conclude from the return that anything was read.
void CSSdk::WaitReadEvent(DWORD timeoutMs, bool forBytes) {
    // Else no longer than the pass takes: a pass that found nothing has nothing to wait for.
    platform::resetEvent(hReadEvent());
    // Both resets come before the notification; the other way round a quick pass could signal
    // first, have its signal erased, and leave this wait to run to its timeout.
    hReadDone_.reset();
    // Set before the monitor is woken, so that it finds the flag when it runs.
    passRequested_ = true;
    hNotifyMonThr.set();
    const bool done = forBytes ? platform::waitForSingleObject(hReadEvent(), timeoutMs) == WAIT_OBJECT_0
                               : hReadDone_.wait(timeoutMs);
    KBX_SLOG(LOG_VERBOSE, u"[%s] WaitReadEvent [%s]", portName_.c_str(), done ? u"signalled" : u"timeout");
}

// Offline counts as held for either type, since absence is a known state too; before the first
// answer or failure after opening, nothing does.
bool CSSdk::statusHeld(int type) {
    if (!statusKnown_)
        return false;
    return hasStatus(SSDK_OFFLINE) || (type == 0 ? hasStatus(SSDK_ASB_RECEIVED) : HeardFromPrinter(type));
}

// Sends the enabling commands of the selected status types in a single write; bit k of selection
// stands for type k, so 1 | 2 selects types 0 and 1. A selection without a command returns
// ERROR_INVALID_DATA and writes nothing. The write gets at least 1000 ms, even if the caller
// allows 200.
DWORD CSSdk::OutputAsbCmd(DWORD requestId, DWORD timeoutMs, DWORD selection) {
    std::vector<BYTE> cmd;
    const auto& table = StatusCommands();
    for (int k = 0; k < kTypes; ++k)
        if (selection & (1u << k))
            cmd.insert(cmd.end(), table[std::size_t(k)].enable.begin(),
                       table[std::size_t(k)].enable.begin() + table[std::size_t(k)].commandLength);
    if (cmd.empty())
        return ERROR_INVALID_DATA;
    // Cleared before the write, so that a later wait is not satisfied by data that came before the
    // command.
    platform::resetEvent(hGotDataEvent());
    const DWORD e =
        WritePort(requestId, cmd.data(), DWORD(cmd.size()), nullptr, std::max<DWORD>(timeoutMs, 1000));
    if (e != ERROR_SUCCESS)
        return e;
    // Set only after a successful write; DirectIo reads this bit to avoid sending the commands
    // again.
    setStatus(SSDK_ASB_CMD_SENT);
    return ERROR_SUCCESS;
}

// Serves one direct I/O request: enables the status if that is still due, honours a recent cancel,
// fixes the read position, writes, then reads. The position has to be taken before the write, or a
// fast answer could lie before it and be missed.
void CSSdk::DirectIo(SdkRequest& r) {
    SdkIpcHeader& h = r.header;
    const DWORD id = h.dwSessionId;
    const std::uint64_t t0 = nowTick();
    DWORD enable = ERROR_SUCCESS;
    const DWORD st = Status();
    // The commands go out only while none of the outcomes (sent, received, failed, offline) is
    // recorded. On a locked port one attempt is enough, because SSDK_ASB_ENABLED is set below
    // whatever the result.
    const bool needEnable =
        !(st & (SSDK_OFFLINE | SSDK_ASB_CMD_SENT | SSDK_ASB_RECEIVED | SSDK_ASB_CMD_FAILED)) &&
        !((st & SSDK_LOCKED) && (st & SSDK_ASB_ENABLED)) && !(openOptions_ & OPEN_OPT_NO_ASB);
    if (needEnable) {
        GateHold gate(hIoGate_);
        enable = OutputAsbCmd(id, h.dwSendTimeout ? h.dwSendTimeout : h.dwTimeout, 1 | 2);
        setStatus(SSDK_ASB_ENABLED);
        // Lets the answer to the enabling commands reach the ring before the read position is
        // taken below, so that it is less likely to mix with the client's response. Without a
        // response buffer there is nothing to keep apart.
        if (h.dwRespBufSize != 0)
            WaitReadEvent(2000, true);
    }
    GetCurAsb(id, nullptr, nullptr, 0);

    // Time spent on enabling is charged to the request. With 1200 ms spent, a total of 5000
    // becomes 3800 and a send limit of 1000 falls to its floor of 100; a send limit of 0 stays 0,
    // which means that the total applies.
    const DWORD spent = since(t0);
    h.dwTimeout = h.dwTimeout > spent ? h.dwTimeout - spent : 0;
    if (h.dwSendTimeout != 0)
        h.dwSendTimeout = h.dwSendTimeout > spent + 100 ? h.dwSendTimeout - spent : 100;

    {
        // The cancel bit and its tick are read under one hold of the lock, so they belong
        // together. The bit has no timer: the first request after the window drops it here.
        std::lock_guard lock(csStatus_);
        if (sdkStatus_ & SSDK_CANCEL_REQ) {
            if (nowTick() - cancelTick_ < GetSessionTimings().cancelWindow) {
                h.dwError = ERROR_CANCELLED;
                KBX_SLOG(LOG_WARNING, u"[%s:%04d] Cancel requested.", portName_.c_str(), int(id));
                return;
            }
            sdkStatus_ &= ~SSDK_CANCEL_REQ;
        }
        // A mark left by an earlier cancel would end this request's read loop at its first
        // wake-up.
        sdkStatus_ &= ~SSDK_CANCELLED;
    }
    // Even a used-up budget leaves 100 ms for the write and the answer.
    h.dwTimeout = std::max<DWORD>(h.dwTimeout, 100);

    // A CreateId of 0 means the client brings no ring position, so the present one is taken;
    // otherwise it reads on from its own. If bDataRead_ is still 0, a read pass is awaited first.
    if (h.dwRespBufSize != 0 && h.BufInfo.CreateId == 0) {
        if (bDataRead_ == 0) {
            hReadDone_.reset();
            hNotifyMonThr.set();
            hReadDone_.wait(h.dwSendTimeout ? h.dwSendTimeout : h.dwTimeout);
        }
        GateHold gate(hIoGate_);
        GetCurBufInfo(&h.BufInfo, kPrinterRing);
        platform::resetEvent(hGotDataEvent());
    }
    // A failed enabling write fails a request that has data, with nothing written; a pure read
    // goes on regardless.
    if (h.dwDataLen != 0 && enable != ERROR_SUCCESS) {
        h.dwError = enable;
        h.dwWritten = 0;
        KBX_SLOG(LOG_ERROR, u"[%s:%04d] OutputAsbCmd WritePort [err:%d, size:%d/%d]", portName_.c_str(),
                 int(id), int(enable), 0, int(h.dwDataLen));
    } else if (OutputClientDataToPrinter(r)) {
        InputDataFromPollingBuf(r);
    }
    KBX_SLOG(LOG_DEBUG,
             u"[%s:%04d] DNL_DIRECT_IO end. [id:0x%08x, ret:%d, snd:%d/%d, rec:%d/%d, time:%dms, sta:0x%08x]",
             portName_.c_str(), int(id), h.dwLockId, int(h.dwError), int(h.dwWritten), int(h.dwDataLen),
             int(h.cbReturned), int(h.dwRespBufSize), int(h.dwTimeout), Status());
}

// Returns TRUE when the caller should go on to read the response, which includes a request without
// data. On FALSE dwWritten still tells how much went out.
BOOL CSSdk::OutputClientDataToPrinter(SdkRequest& r) {
    SdkIpcHeader& h = r.header;
    const DWORD id = h.dwSessionId;
    const std::uint64_t t0 = nowTick();
    // The send limit wins, then the total; 1 ms stands in when both are 0.
    const DWORD writeTime = h.dwSendTimeout ? h.dwSendTimeout : (h.dwTimeout ? h.dwTimeout : 1);
    KBX_SLOG(LOG_INFO, u"[%s:%04d] [IN] [DATALEN:%dbyte,TIMEOUT(send:%d,req:%d)ms]", portName_.c_str(),
             int(id), int(h.dwDataLen), int(h.dwSendTimeout), int(h.dwTimeout));
    if (h.dwDataLen == 0)
        return TRUE;
    const std::span<BYTE> data = r.data();
    DWORD written = 0;
    // What the printer answers to it is the writer's.
    NoteWriter(std::uint32_t(r.peer));
    const DWORD e = WritePort(id, data.data(), DWORD(data.size()), &written, writeTime);
    h.dwWritten = written;
    // A timeout after part of the data is not an error at this point: 300 of 1000 bytes pass, 0 of
    // 1000 fail.
    if (e != ERROR_SUCCESS && !(e == ERROR_TIMEOUT && written > 0 && written < h.dwDataLen)) {
        h.dwError = e;
        KBX_SLOG(LOG_ERROR, u"[%s:%04d] WritePort [err:%d, size:%d/%d, timeout:%dms]", portName_.c_str(),
                 int(id), int(e), int(written), int(h.dwDataLen), int(writeTime));
        return FALSE;
    }
    // Bytes got through, so an earlier failure no longer keeps DirectIo from sending the enabling
    // commands.
    if (written > 0)
        clearStatus(SSDK_ASB_CMD_FAILED);
    // What remains for the response is the total less the whole send limit and less the time
    // really spent: 5000 total, 1000 send limit and 300 spent leave 3700. Without a send limit it
    // would be 4700.
    const DWORD spent = since(t0);
    const DWORD total = h.dwTimeout;
    h.dwTimeout = total > h.dwSendTimeout ? total - h.dwSendTimeout : 0;
    if (total != h.dwSendTimeout)
        h.dwTimeout = h.dwTimeout > spent ? h.dwTimeout - spent : 0;
    if (written < h.dwDataLen && spent > writeTime) {
        KBX_SLOG(LOG_ERROR, u"[%s:%04d] [timeout:%dms]", portName_.c_str(), int(id), int(spent));
        return FALSE;
    }
    return TRUE;
}

// Collects the response in one of three ways, chosen by the selector's mask: 0 takes bytes as they
// come, 0xFF looks for a framed response, and any other mask collects a run of matching bytes.
// Rounds of waiting and reading repeat until the response is whole, the time is up, or the request
// is cancelled or the printer goes offline.
void CSSdk::InputDataFromPollingBuf(SdkRequest& r) {
    SdkIpcHeader& h = r.header;
    const DWORD id = h.dwSessionId;
    if (h.dwRespBufSize == 0)
        return;
    const std::span<BYTE> out = r.reply();
    std::vector<BYTE> work;
    try {
        work.resize(65536);
    } catch (const std::bad_alloc&) {
        h.dwError = ERROR_OUTOFMEMORY;
        return;
    }
    const DWORD bufSize = DWORD(out.size());
    DWORD space = bufSize;
    DWORD total = 0;
    DWORD wait = h.dwTimeout;
    const CmdRespSelector sel = CmdRespSelector::fromParam(h.qwParam);
    enum { kFree, kFilter, kFramed } mode = sel.mask == 0 ? kFree : sel.mask == 0xFF ? kFramed : kFilter;
    Frame frame{};
    DWORD needed = 0;
    if (mode == kFramed) {
        if (!frameOf(sel.dat, frame)) {
            h.dwError = ERROR_INVALID_DATA;
            return;
        }
        needed = frame.expected(sel.size);
    } else if (mode == kFilter) {
        needed = sel.size;
    }
    // Checked before any ring read, so the client's position has not moved and it can repeat the
    // request with the size given in cbReturned. For dat 0x12 and size 200 that is 203.
    if (needed > h.dwRespBufSize || needed > bufSize) {
        h.cbReturned = needed;
        h.dwError = ERROR_INSUFFICIENT_BUFFER;
        KBX_SLOG(LOG_WARNING, u"[%s:%04d] Resp buffer size is smaller. [req:%d, need:%d]", portName_.c_str(),
                 int(id), int(h.dwRespBufSize), int(needed));
        return;
    }
    const std::uint64_t t0 = nowTick();
    // Remembers that bytes came but did not fit, so that running out of time reports
    // ERROR_INVALID_DATA instead of ERROR_TIMEOUT.
    DWORD pending = ERROR_SUCCESS;
    bool complete = false;
    bool inside = false;
    const BYTE kind = sel.dat & 0x0F;
    for (;;) {
        DWORD n = 0;
        // Only a pure read looks into the ring first; after a write each round waits for the event
        // before reading.
        if (h.dwDataLen == 0)
            n = ReadFromPollingBuf(work.data(), DWORD(work.size()), &h.BufInfo, kPrinterRing, nullptr,
                                   readerOf(r.peer));
        if (n == 0) {
            setStatus(SSDK_WAIT_RESP);
            hNotifyMonThr.set();
            KBX_SLOG(LOG_DEBUG, u"[%s:%04d] Waiting for rec event. [timeout:%dms]", portName_.c_str(),
                     int(id), int(wait));
            if (!waitGotData(wait)) {
                // Running out of time is a normal end for a free read, which returns what it has,
                // possibly nothing.
                if (mode == kFree) {
                    KBX_SLOG(LOG_DEBUG, u"[%s:%04d] bUnconditionally read [timeout:%dms]", portName_.c_str(),
                             int(id), int(h.dwTimeout));
                    h.dwError = ERROR_SUCCESS;
                } else {
                    h.dwError = pending != ERROR_SUCCESS ? pending : ERROR_TIMEOUT;
                }
                break;
            }
            // Reset before the ring is read: bytes that arrive after the read then signal again,
            // while the opposite order could erase their signal.
            platform::resetEvent(hGotDataEvent());
            // A wake-up does not prove that data came, so cancel, thread end and offline are
            // looked at before the ring.
            if (hasStatus(SSDK_CANCELLED | SSDK_TERM_TRD_REQ)) {
                KBX_SLOG(LOG_WARNING, u"[%s:%04d] Cancelled.", portName_.c_str(), int(id));
                h.dwError = ERROR_CANCELLED;
                break;
            }
            if (hasStatus(SSDK_OFFLINE)) {
                KBX_SLOG(LOG_WARNING, u"[%s:%04d] Offline.", portName_.c_str(), int(id));
                h.dwError = ERROR_DEVICE_NOT_CONNECTED;
                break;
            }
            clearStatus(SSDK_WAIT_RESP);
            n = ReadFromPollingBuf(work.data(), DWORD(work.size()), &h.BufInfo, kPrinterRing, nullptr,
                                   readerOf(r.peer));
        }
        // Filtering can leave n at 0; the round then adds nothing and the loop waits again.
        // Removal wins if both control bits are set.
        if (h.dwCtrlCode & kCtrlRemoveAsb)
            RemoveAsbDataFromBuf(id, work.data(), &n);
        else if (h.dwCtrlCode & kCtrlOnlyAsb)
            RemoveNotAsbDataFromBuf(id, work.data(), &n);

        if (mode == kFree) {
            if (n >= space) {
                std::copy_n(work.begin(), space, out.begin() + total);
                total += space;
                break;
            }
            std::copy_n(work.begin(), n, out.begin() + total);
            total += n;
            space -= n;
            // The first bytes end a free read, unless the client asked to collect until the buffer
            // is full or the time is up.
            if (n > 0 && !(h.dwCtrlCode & kCtrlCollectUntilFull)) {
                KBX_SLOG(LOG_DEBUG, u"[%s:%04d] Return data. [%d]", portName_.c_str(), int(id), int(total));
                break;
            }
        } else if (mode == kFilter) {
            for (DWORD i = 0; i < n && !complete; ++i) {
                const BYTE b = work[i];
                // The matching bytes must be consecutive. With mask 0xF0, dat 0x10 and size 2, the
                // input 11 25 12 13 (hex) keeps 11, starts over at 25 and completes with 12 13.
                // With size 0 the run has to fill the buffer.
                if ((b & sel.mask) == sel.dat) {
                    pending = ERROR_SUCCESS;
                    if (space > 0) {
                        out[total] = b;
                        --space;
                    }
                    ++total;
                    complete = (needed == 0 && space == 0) || total == needed;
                } else {
                    total = 0;
                    space = bufSize;
                    complete = false;
                    pending = ERROR_INVALID_DATA;
                }
            }
        } else {
            for (DWORD i = 0; i < n; ++i) {
                const BYTE b = work[i];
                // A start byte begins the response anew wherever it stands, dropping whatever was
                // collected, even a response already complete in this chunk.
                if (b == frame.start) {
                    total = 0;
                    space = bufSize;
                    complete = false;
                    pending = ERROR_SUCCESS;
                    inside = true;
                }
                // For this kind a foreign byte ends the response, and what follows is ignored
                // until the next start byte. In the other kinds an unaccepted byte is just
                // skipped.
                if (kind == 0x4 && (b < 0x40 || b > 0x4F) && b != 0 && b != frame.start)
                    inside = false;
                const bool accepted = frame.anyData || (b >= frame.low && b <= frame.high) || b == 0 ||
                                      b == frame.start || int(b) == frame.second;
                if (!inside || !accepted)
                    continue;
                // total counts on when the buffer is full, so a response of unnamed size still
                // yields its true length: 14 bytes into a buffer of 10 store 10 and count 14.
                if (space > 0) {
                    out[total] = b;
                    --space;
                }
                ++total;
                if (b == 0) {
                    inside = false;
                    // The closing 0 counts towards the length. For dat 0x02 and size 3, five bytes
                    // are needed: 02 41 42 43 00 completes, while 02 41 00 is dropped and the
                    // search goes on.
                    if (needed == 0 || total == needed) {
                        complete = true;
                        // Kinds 0x1x stop at the first whole response. The others scan the rest of
                        // the chunk, so the last response in it is the one returned.
                        if ((sel.dat & 0xF0) == 0x10) {
                            // What followed the response in this chunk is the next read's.
                            h.BufInfo.counter -= (n - i - 1);
                            break;
                        }
                    } else {
                        KBX_SLOG(LOG_WARNING, u"[%s:%04d] Invalid response size. [ret:%d, req:%d]",
                                 portName_.c_str(), int(id), int(total), int(needed));
                        pending = ERROR_INVALID_DATA;
                        total = 0;
                        space = bufSize;
                    }
                } else if (needed != 0 && total >= needed) {
                    KBX_SLOG(LOG_WARNING, u"[%s:%04d] Response size bigger. [size:%d>%d]", portName_.c_str(),
                             int(id), int(total), int(needed));
                    pending = ERROR_INVALID_DATA;
                    total = 0;
                    space = bufSize;
                    inside = false;
                    complete = false;
                }
            }
        }
        if (mode != kFree && complete && pending == ERROR_SUCCESS) {
            KBX_SLOG(LOG_VERBOSE, u"[%s:%04d] Escape to receive data from printer. [%d byte]",
                     portName_.c_str(), int(id), int(total));
            break;
        }
        // All rounds share one time limit. At 0 the next round still polls the event once, without
        // waiting.
        const DWORD spent = since(t0);
        wait = h.dwTimeout > spent ? h.dwTimeout - spent : 0;
    }
    clearStatus(SSDK_WAIT_RESP);
    if (h.dwError == ERROR_SUCCESS) {
        h.cbReturned = total;
        // Reached with a framed response of unnamed size; the buffer holds its beginning and
        // cbReturned the length needed.
        if (total > bufSize) {
            KBX_SLOG(LOG_WARNING, u"[%s:%04d] Resp size smaller. [req:%d, need:%d]", portName_.c_str(),
                     int(id), int(h.dwRespBufSize), int(total));
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
        }
    }
}

// Returns the status block of one type, from the session's copy if possible. With withCommand, or
// when no block is held, it sends the enabling command and waits for an answer. A port opened
// without automatic status gives success and no bytes.
void CSSdk::GetAsb(SdkRequest& r, bool withCommand) {
    SdkIpcHeader& h = r.header;
    const DWORD id = h.dwSessionId;
    const int type = usesExternalRing(h.dwCtrlCode) ? 1 : 0;
    if (openOptions_ & OPEN_OPT_NO_ASB) {
        h.dwError = ERROR_SUCCESS;
        h.cbReturned = 0;
        return;
    }
    BYTE block[kMaxBlock] = {};
    DWORD length = 0;
    bool unreachable = false;
    if (!withCommand) {
        // The block held answers at once; else the first pass of the port is waited for, bounded by the
        // request's time: a port that never answers must not hold the client's pipe for ever.
        if (!statusHeld(type))
            hFirstData_.wait(std::max<DWORD>(h.dwTimeout, 100));
        length = GetCurAsb(id, block, &h.BufInfo, type);
    }
    if (withCommand || length == 0) {
        // The gate covers only the command, so the wait for the answer, which can last the whole
        // request time, does not hold up other I/O.
        DWORD e;
        {
            GateHold gate(hIoGate_);
            e = OutputAsbCmd(id, 1000, type == 0 ? 1 : 2);
            setStatus(SSDK_ASB_ENABLED);
        }
        if (e == ERROR_SUCCESS) {
            setStatus(SSDK_WAIT_RESP);
            hNotifyMonThr.set();
            KBX_SLOG(LOG_DEBUG, u"[%s:%04d] Wait ASB resp", portName_.c_str(), int(id));
            const bool got = waitGotData(h.dwTimeout);
            clearStatus(SSDK_WAIT_RESP);
            if (got) {
                length = GetCurAsb(id, block, &h.BufInfo, type);
                if (length == 0)
                    h.dwError = 30; // an answer without the block
            } else {
                KBX_SLOG(LOG_WARNING, u"[%s:%04d] [timeout:%dms]", portName_.c_str(), int(id),
                         int(h.dwTimeout));
                h.dwError = ERROR_TIMEOUT;
            }
        } else if (e == ERROR_DEVICE_NOT_CONNECTED) {
            // The client still gets a block when the printer cannot be reached: the offline one is
            // put in place and read back, and the error goes with it.
            SetOfflineAsb(id, 1u << type);
            length = GetCurAsb(id, block, &h.BufInfo, type);
            unreachable = true;
            h.dwError = ERROR_DEVICE_NOT_CONNECTED;
        } else {
            h.dwError = e;
            return;
        }
        if (length == 0) {
            // For the second type this replaces whatever error was set above, a timeout included.
            if (type == 1)
                h.dwError = kErrNoSecondAsb;
            return;
        }
    }
    if (length == 0)
        return;
    const std::span<BYTE> out = r.reply();
    // Nothing is copied in part; cbReturned names the size to come back with.
    if (out.size() < length) {
        KBX_SLOG(LOG_ERROR, u"[%s:%04d] Bad data length. [cbOutData:%dbyte]", portName_.c_str(), int(id),
                 int(out.size()));
        h.dwError = ERROR_INSUFFICIENT_BUFFER;
        h.cbReturned = length;
        return;
    }
    std::copy_n(block, length, out.begin());
    h.cbReturned = length;
    // The offline block, and the block kept while the printer has not answered since it was last offline,
    // are the service's own, never the printer's answer: a caller must not read them as one.
    h.dwError = unreachable || hasStatus(SSDK_OFFLINE) || !HeardFromPrinter(type) ? ERROR_DEVICE_NOT_CONNECTED
                                                                                  : ERROR_SUCCESS;
}
