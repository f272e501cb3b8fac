/*
 * Drives a network printer over two TCP connections, one for print data and one for status
 * requests. Init takes the address from the port's record; Open and Write make the print
 * connection, which is kept for a while after use, whereas Read and Reset make a status connection
 * for their exchanges and close it afterwards. Locks are taken in the order hPrintGate_,
 * hSyncOpt_, csObject, and csObject is taken again by a thread that already holds it, so it has to
 * be recursive. Sends run without csObject; bWriting and closePending_ keep the print socket's
 * number valid meanwhile. The offline bit follows an echo test that is repeated at most once per
 * ping interval.
 */
#include "Lan.h"

#define KBX_LOG_SOURCE ".\\Lan"
#include "sdk/service/SrvLog.h"

#include "CommLib/tcpPort.h"
#include "platform/codepage/CodePage.h"
#include "platform/win32/ByteOrder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Guards the shared timings. A port copies them when it is constructed, so a later SetLanTimings
// reaches only ports made after it.
std::mutex timingsLock;
LanTimings timings;
// Shared by all ports and indexed by connection. The figures go into log lines only; no decision
// rests on them.
std::atomic<int> connectionCount[2];

// Log labels only: they do not follow the configured ports, so a connection to port 9102 does not
// show as such.
const char16_t* connName(int c) {
    return c == 0 ? u"26100" : u"9100";
}

// A time point that lies ahead gives 0 rather than wrapping to a huge unsigned number.
DWORD msSince(Clock::time_point t) {
    const auto d = std::chrono::duration_cast<milliseconds>(Clock::now() - t).count();
    return d < 0 ? 0 : static_cast<DWORD>(d);
}

// Host address and port number of the standard TCP/IP port record.
constexpr std::size_t kHostAddressOffset = 144;
// Counted in UTF-16 units, so the field takes 98 bytes and ends before offset 242.
constexpr std::size_t kHostAddressChars = 49;
constexpr std::size_t kPortNumberOffset = 952;

} // namespace

void SetLanTimings(const LanTimings& t) {
    std::lock_guard lock(timingsLock);
    timings = t;
}

LanTimings GetLanTimings() {
    std::lock_guard lock(timingsLock);
    return timings;
}

// A constructor has no return value, so an empty port name is reported through dwInitError.
CLan::CLan(std::u16string portName, DWORD mode)
    : CCommon(std::move(portName), mode), timings_(GetLanTimings()) {
    dwMonitorInterval = 500;
    // The same limit that Read puts on its size, so a caller can size its buffer by it.
    dwReadUnit = DWORD(lanstatus::kMaxRecordRead);
    const auto now = Clock::now();
    // The ticks start just beyond their limits: with a gap of 1000 ms, a close is taken to have
    // happened 1001 ms ago. The first connection then has no pause to wait out, and the first
    // reachability test sends a real echo.
    closeTick_[0] = closeTick_[1] = now - milliseconds(timings_.reconnectGap + 1);
    dwPingTick_ = now - milliseconds(timings_.pingInterval + 1);
    if (szPortName.empty()) {
        dwInitError = ERROR_OUTOFMEMORY;
        KBX_PLOG(LOG_ERROR, u"[%s] CLan [PARAMETER]", szPortName.c_str());
    } else {
        KBX_PLOG(LOG_DEBUG, u"[%s] CLan", szPortName.c_str());
    }
}

// The threads are stopped before either lock is taken, because an operation still running needs
// these locks to finish. Waiting for it while holding them would hang.
CLan::~CLan() {
    KBX_PLOG(LOG_DEBUG, u"[%s] RequestAllCancel()", szPortName.c_str());
    StopThreads();
    KBX_PLOG(LOG_DEBUG, u"[%s] Term()", szPortName.c_str());
    std::lock_guard exchange(hSyncOpt_); // a running status exchange ends first
    std::lock_guard lock(csObject);
    for (int& fd : sock_)
        if (fd >= 0) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            fd = -1;
        }
}

// Tells whether a socket is held, not whether the printer still has its end open; closedByPeer
// tests that.
bool CLan::printConnected() {
    std::lock_guard lock(csObject);
    return sock_[kPrint] >= 0;
}

// --- address ---------------------------------------------------------------------------------------------

BOOL CLan::Init() {
    std::lock_guard lock(csObject);
    KBX_PLOG(LOG_DEBUG, u"[%s] SetSockAddr()", szPortName.c_str());
    return SetSockAddr();
}

// Reads the port's record and fills both socket addresses. The caller holds csObject. Open sockets
// are left alone, so a new address takes effect at the next connect. On failure the address is
// marked invalid, and ConnectLocked refuses to connect until a later call succeeds.
BOOL CLan::SetSockAddr() {
    auto fail = [&](DWORD e) {
        portDataHost_.clear();
        addrValid_ = false;
        SetLastPortError(e);
        return FALSE;
    };
    platform::PrinterHandle port;
    if (const DWORD e = OpenTcpPort(szPortName.c_str(), &port); e != ERROR_SUCCESS)
        return fail(e);
    std::array<BYTE, platform::kPortData1Size> data{};
    const DWORD e = GetTcpPortData(&port, &data);
    // The status port is optional: if the query fails, the answer is not 4 bytes long or the
    // number is outside 1 to 65535 (0 or 70000, say), the default stays and the call still
    // succeeds.
    std::uint16_t statusPort = kStatusPort;
    std::vector<std::uint8_t> answer;
    if (e == ERROR_SUCCESS && platform::xcvData(port, u"StatusPortNumber", {}, 4, answer) == ERROR_SUCCESS &&
        answer.size() == 4) {
        const DWORD number = platform::getU32(answer, 0);
        if (number > 0 && number <= 65535)
            statusPort = static_cast<std::uint16_t>(number);
    }
    port.close();
    if (e != ERROR_SUCCESS)
        return fail(e);
    std::u16string host;
    // Ends at the first null or after 49 characters, so a field without a terminator does not run
    // on into the data behind it.
    for (std::size_t i = 0; i < kHostAddressChars; ++i) {
        const char16_t c = platform::getU16(data, kHostAddressOffset + 2 * i);
        if (c == 0)
            break;
        host += c;
    }
    if (host.empty()) {
        KBX_PLOG(LOG_WARNING, u"[%s] SetSockAddr() Invalid HostAddress name.", szPortName.c_str());
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (addrValid_ && host == portDataHost_ && statusPort == ntohs(addr_[kStatus].sin_port))
        return TRUE;
    in_addr address{};
    // Only a dotted IPv4 address passes. A host name is not looked up and ends in
    // ERROR_INVALID_PARAMETER.
    if (::inet_pton(AF_INET, platform::utf16ToUtf8(host).c_str(), &address) != 1) {
        KBX_PLOG(LOG_ERROR, u"[%s] Can't convert HostAddress name.", szPortName.c_str());
        return fail(ERROR_INVALID_PARAMETER);
    }
    const DWORD number = platform::getU32(data, kPortNumberOffset);
    const std::uint16_t oldPort = wPrintPort;
    // Numbers from 9100 to 9103 are taken as they are; 9102 stays 9102, while 515 is replaced by
    // the default print port.
    wPrintPort = (number >= 9100 && number <= 9103) ? static_cast<std::uint16_t>(number) : kDefaultPrintPort;
    for (int c = 0; c < 2; ++c) {
        addr_[c] = sockaddr_in{};
        addr_[c].sin_family = AF_INET;
        addr_[c].sin_addr = address;
        addr_[c].sin_port = htons(c == kPrint ? wPrintPort : statusPort);
    }
    KBX_PLOG(LOG_DEBUG, u"[%s] SetSockAddr changed [%d:%s] -> [%d:%s]", szPortName.c_str(), int(oldPort),
             portDataHost_.c_str(), int(wPrintPort), host.c_str());
    portDataHost_ = host;
    addrValid_ = true;
    return TRUE;
}

// --- connections -----------------------------------------------------------------------------------------

void CLan::SetSockOpt(Conn c) {
    const int fd = sock_[c];
    // Small direct-I/O commands go out at once rather than waiting for the printer's acknowledgement of the
    // previous ones.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Linux raises a size of 0 to its own minimum, so the status connection still has a buffer. On
    // the print connection the bound limits how much data can count as written while it still
    // waits in this machine.
    const int sndbuf = c == kPrint ? int(kChunk) : 0;
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf) != 0) {
        KBX_PLOG(LOG_ERROR, u"[%s] SO_SNDBUF. [err:%d]", szPortName.c_str(), errno);
        return;
    }
    // Bounds the blocking receives: the MSG_WAITALL calls in GetOptPortData give up after 100 ms
    // without data instead of hanging on a silent printer.
    const timeval rcv{0, 100 * 1000};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof rcv) != 0) {
        KBX_PLOG(LOG_ERROR, u"[%s] SO_RCVTIMEO. [err:%d]", szPortName.c_str(), errno);
        return;
    }
    // Status requests are sent with a blocking send, so they need a limit of their own. Print data
    // goes out with MSG_DONTWAIT and does not.
    if (c == kStatus) {
        const timeval snd{1, 0};
        if (::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &snd, sizeof snd) != 0)
            KBX_PLOG(LOG_ERROR, u"[%s] SO_SNDTIMEO. [err:%d]", szPortName.c_str(), errno);
    }
}

// Makes connection c unless it is already there. The caller holds csObject throughout, including
// the pause and the timed connect. On failure sock_[c] stays negative and the last port error is
// set.
bool CLan::ConnectLocked(Conn c) {
    if (sock_[c] >= 0)
        return true;
    if (!addrValid_) {
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        return false;
    }
    // Waits out the rest of the gap since the last close: with a gap of 1000 ms and a close 300 ms
    // ago, 700 ms. OpenSocket has normally waited already, so this mainly serves the reconnect in
    // Write.
    if (const DWORD since = msSince(closeTick_[c]); since < timings_.reconnectGap)
        std::this_thread::sleep_for(milliseconds(timings_.reconnectGap - since));
    KBX_PLOG(LOG_TRACE, u"[%s] Call socket [%s, count:%d]", szPortName.c_str(), connName(c),
             connectionCount[c].load());
    // Non-blocking so that connectTimeout can bound the connect. Once connected the flag is
    // cleared again, because the later MSG_WAITALL receives rely on blocking mode.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        KBX_PLOG(LOG_WARNING, u"[%s] socket() [err:%d]", szPortName.c_str(), errno);
        SetLastPortError(ERROR_TIMEOUT);
        return false;
    }
    bool open = false;
    bool timedOut = false;
    KBX_PLOG(LOG_TRACE, u"[%s] connect() [%s, count:%d]", szPortName.c_str(), connName(c),
             connectionCount[c].load());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr_[c]), sizeof addr_[c]) == 0) {
        open = true;
        KBX_PLOG(LOG_DEBUG, u"[%s] connect() [%s] Non blocking mode [count:%d]", szPortName.c_str(),
                 connName(c), connectionCount[c].load() + 1);
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, int(timings_.connectTimeout));
        // Writable means that the attempt has ended, not that it succeeded; SO_ERROR holds the
        // result.
        if (n == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            open = err == 0;
            if (!open)
                KBX_PLOG(err == ECONNREFUSED ? LOG_WARNING : LOG_ERROR,
                         u"[%s] connect() [%s] [iError:%d, count:%d]", szPortName.c_str(), connName(c), err,
                         connectionCount[c].load());
        } else {
            timedOut = true;
        }
    } else {
        KBX_PLOG(LOG_WARNING, u"[%s] connect() [%s, err:%d, count:%d]", szPortName.c_str(), connName(c),
                 errno, connectionCount[c].load());
    }
    if (!open) {
        // A port thought to be online whose host does not even refuse may have lost its power, so
        // the next recorded data is to be checked for power-on zeros.
        if (timedOut && IsOnline()) {
            KBX_PLOG(LOG_WARNING, u"[%s] connect() [%s, timeout:%d/%dms,err:%d]", szPortName.c_str(),
                     connName(c), int(timings_.connectTimeout), int(timings_.connectTimeout), ETIMEDOUT);
            filter_.bCheckPwrOnGbg = 1;
        }
        KBX_PLOG(LOG_WARNING, u"[%s] closesocket() error. [%s]", szPortName.c_str(), connName(c));
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        // Set before the echo test: if the host does not answer that either, IsConnectInternal
        // replaces the timeout with ERROR_DEVICE_NOT_CONNECTED and marks the port offline.
        SetLastPortError(ERROR_TIMEOUT);
        if (c == kStatus)
            IsConnectInternal();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    sock_[c] = fd;
    if (c == kPrint)
        printOpenTick_ = Clock::now();
    ++connectionCount[c];
    KBX_PLOG(LOG_TRACE, u"[%s] connect() [%s, count:%d]", szPortName.c_str(), connName(c),
             connectionCount[c].load());
    SetSockOpt(c);
    return true;
}

// The print gate keeps a new print connection from being made while Write is renewing it or Reset
// is running. It is not recursive, and a status connection goes without it, which lets Reset run
// its status exchanges while holding the gate.
bool CLan::OpenSocket(Conn c) {
    std::unique_lock<std::mutex> gate;
    if (c == kPrint)
        gate = std::unique_lock(hPrintGate_);
    // The pause between two connections is waited out before taking the object lock: the writer takes it
    // between every two sends.
    DWORD pause = 0;
    {
        std::lock_guard lock(csObject);
        if (const DWORD since = msSince(closeTick_[c]); sock_[c] < 0 && since < timings_.reconnectGap)
            pause = timings_.reconnectGap - since;
    }
    if (pause)
        std::this_thread::sleep_for(milliseconds(pause));
    std::lock_guard lock(csObject);
    // An offline port connects only after the host has answered an echo. Within the ping interval
    // IsConnectInternal repeats the last result, so the call then fails at once without touching
    // the network.
    if (!IsOnline() && !IsConnectInternal())
        return false;
    return ConnectLocked(c);
}

// Looks without waiting and without taking any data. POLLRDHUP reports that the printer has ended
// its side even when unread bytes are still queued, which a receive would show only after
// consuming them.
bool CLan::closedByPeer(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Bytes that can be read now, or -1 on failure. A connection the peer has closed also gives 0, so
// 0 alone does not mean that data may still come.
int CLan::Pending(int fd) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        return -1;
    return n;
}

// Throws away what has already arrived and never waits for more. The limit ends the loop even if
// the peer keeps sending; a limit of 300 takes at most 256 and then 44 bytes.
void CLan::Drain(int fd, std::size_t limit) {
    BYTE scratch[256];
    std::size_t taken = 0;
    while (taken < limit && Pending(fd) > 0) {
        const ssize_t n = ::recv(fd, scratch, std::min(sizeof scratch, limit - taken), MSG_DONTWAIT);
        if (n <= 0)
            break;
        taken += std::size_t(n);
    }
}

// Closes connection c. Without force, the print connection is closed only when idle: not while it
// is written to, locked, recently used or opened, or while the port is offline. For the status
// connection force makes no difference.
void CLan::CloseSocket(Conn c, bool force) {
    std::lock_guard lock(csObject);
    const int fd = sock_[c];
    if (fd < 0)
        return;
    if (c == kPrint && !force) {
        // A connection just made is kept as one just used: the first write of a session (the automatic
        // status's enable) follows its open at once, and a new connection would wait out the pause.
        bool keep = bWriting || bLocked || msSince(dwLastSendTick_) < timings_.keepAfterSend ||
                    msSince(printOpenTick_) < timings_.keepAfterSend || !IsOnline();
        if (!keep) {
            // No room to send means that earlier data is still queued for the printer, and closing
            // now could lose it. The connection is kept and the tick renewed, so it counts as just
            // used.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) {
                keep = true;
                dwLastSendTick_ = Clock::now();
            }
        }
        if (keep) {
            KBX_PLOG(LOG_DEBUG, u"[%s] bKeepConnect=TRUE [%s]", szPortName.c_str(), connName(c));
            return;
        }
    }
    // Unread bytes are taken out first, because closing a TCP socket that still holds received
    // data resets the connection, and the printer could lose data it has not processed yet.
    Drain(fd, 4096);
    KBX_PLOG(LOG_VERBOSE, u"[%s] closesocket [%s]", szPortName.c_str(), connName(c));
    ::shutdown(fd, SHUT_RDWR);
    // After the shutdown above the writer's next send fails with EPIPE, so Write ends soon even if
    // no cancel was flagged.
    if (c == kPrint && bWriting) {
        // The write thread still sends on it: it closes the socket when it ends, so the number is not
        // reused under it.
        closePending_ = true;
        return;
    }
    ::close(fd);
    sock_[c] = -1;
    // Starts the pause that the next connect on this index has to wait out.
    closeTick_[c] = Clock::now();
    if (c == kPrint) {
        --connectionCount[c];
        KBX_PLOG(LOG_DEBUG, u"[%s] closesocket() [%s] [count:%d]", szPortName.c_str(), connName(c),
                 connectionCount[c].load());
    }
}

// Answers whether the printer is reachable and keeps the offline bit up to date. A new echo is
// sent only when pingInterval has passed; otherwise the stored bit is the answer. csObject stays
// held for up to pingTimeout, and a writer waits between two sends meanwhile. Without a valid
// address the printer counts as unreachable.
bool CLan::IsConnectInternal() {
    std::lock_guard lock(csObject);
    if (msSince(dwPingTick_) < timings_.pingInterval)
        return IsOnline() != FALSE;
    dwPingTick_ = Clock::now();
    const bool answered = addrValid_ && icmp_.echo(addr_[kPrint].sin_addr, wPrintPort, timings_.pingTimeout);
    if (answered) {
        SetStatusBits(PORT_STATUS_OFFLINE, false);
        return true;
    }
    KBX_PLOG(LOG_WARNING, u"[%s] [dwRetVal:0]", szPortName.c_str());
    SetStatusBits(PORT_STATUS_OFFLINE, true);
    // A printer that stopped answering may have been switched off, so the first data after its
    // return goes through the power-on filter's check.
    filter_.bCheckPwrOnGbg = 1;
    SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
    return false;
}

// --- operations ------------------------------------------------------------------------------------------

BOOL CLan::Open() {
    // Held until the connection attempt is over, and given back whether or not it succeeded.
    TakeGates(bit(kOpenLock), INFINITE);
    const bool open = OpenSocket(kPrint);
    if (open) {
        // A print connection kept from before counts as just made: the open's clearing read would otherwise
        // close it as idle, and the session's first write would wait out the pause before a new one.
        std::lock_guard lock(csObject);
        printOpenTick_ = Clock::now();
    }
    GiveGate(kOpenLock);
    return open ? TRUE : FALSE;
}

// Closes the print connection under the open gate. When the machine goes to sleep the gate is
// deliberately kept, so that no Open can connect until PwrMng is called on waking.
BOOL CLan::CloseBody(BOOL sleeping) {
    TakeGates(bit(kOpenLock), INFINITE);
    // The close may overwrite the last error, so the value from before is put back for the caller.
    const DWORD remembered = GetLastError();
    KBX_PLOG(LOG_DEBUG, u"[%s] Close CloseSocket() [9100]", szPortName.c_str());
    CloseSocket(kPrint, true);
    SetLastPortError(remembered);
    if (!sleeping)
        GiveGate(kOpenLock);
    return TRUE;
}

BOOL CLan::PwrMng(BOOL sleep) {
    if (sleep)
        return CloseBody(TRUE);
    // Gives back the gate that CloseBody kept, so each wake call must follow a sleep call.
    GiveGate(kOpenLock);
    return TRUE;
}

// Clears old input when a session opens. If the first access has not succeeded yet, it is carried
// out here and its 8 status bytes are kept for the next Read. If it fails, the result is still
// TRUE and firstStatus_ stays empty, so that the next Read tries the first access itself.
BOOL CLan::ClearInput() {
    firstStatus_.clear();
    if (bFirstReadDone) {
        const bool empty = ReadUntilEmpty();
        // Remembered for Read, which can skip one status exchange while nothing has been sent
        // since this clearing.
        std::lock_guard lock(csObject);
        clearedEmpty_ = empty;
        clearedAt_ = closeTick_[kStatus];
        return TRUE;
    }
    // The first access throws away what the printer recorded before; it runs here, at the open, so that it
    // cannot take the answer of a command sent after the open. Its status is the caller's first read.
    BYTE status[8];
    DWORD n = 0;
    if (Read(status, sizeof status, &n) && n == sizeof status)
        firstStatus_.assign(status, status + n);
    return TRUE;
}

// Forces the print connection closed even in the middle of a write; the write then ends with an
// error and the next one connects anew.
BOOL CLan::Cancel() {
    KBX_PLOG(LOG_DEBUG, u"[%s] CloseSocket(9100)", szPortName.c_str());
    CloseSocket(kPrint, true);
    return TRUE;
}

// Sends dwWriteSize bytes from pWriteData, counting them in dwWritten as the socket takes them. A
// failure is left in dwWriteError. The connection is checked and renewed once at the start but not
// during the transfer, as the printer would otherwise get the rest of a job on a new connection.
BOOL CLan::Write() {
    {
        // From here on CloseSocket leaves the closing of the print socket to this method.
        std::lock_guard lock(csObject);
        bWriting = 1;
    }
    // Every exit passes through here. Clearing bWriting and doing the postponed close happen under
    // one lock, so CloseSocket either leaves the close to this code or does it itself, never both.
    // Some callers already hold csObject.
    auto finish = [&](BOOL result, DWORD error) {
        std::lock_guard lock(csObject);
        if (error)
            dwWriteError = error;
        bWriting = 0;
        dwLastSendTick_ = Clock::now();
        if (closePending_) {
            closePending_ = false;
            ::close(sock_[kPrint]);
            sock_[kPrint] = -1;
            closeTick_[kPrint] = Clock::now();
            --connectionCount[kPrint];
        }
        return result;
    };
    {
        // Same order as in OpenSocket. The gate is released before the sending starts, so an Open
        // does not wait for the whole job.
        std::lock_guard gate(hPrintGate_);
        std::lock_guard lock(csObject);
        // A print connection kept while unused (for a lock, or just after a job) that the printer has closed
        // meanwhile is made anew: a write on it would fail with nothing sent.
        if (const int fd = sock_[kPrint]; fd >= 0 && !closePending_ && closedByPeer(fd)) {
            KBX_PLOG(LOG_WARNING, u"[%s] The printer closed the print connection; connecting again.",
                     szPortName.c_str());
            ::close(fd);
            sock_[kPrint] = -1;
            closeTick_[kPrint] = Clock::now();
            --connectionCount[kPrint];
        }
        // A failed connect is not handled here; the next block finds no socket and reports
        // ERROR_DEVICE_NOT_CONNECTED.
        if ((IsOnline() || IsConnectInternal()) && sock_[kPrint] < 0)
            ConnectLocked(kPrint);
    }
    const BYTE* data = nullptr;
    DWORD size = 0;
    {
        std::lock_guard lock(csObject);
        if (sock_[kPrint] < 0 || closePending_)
            return finish(FALSE, ERROR_DEVICE_NOT_CONNECTED);
        data = pWriteData;
        size = dwWriteSize;
    }
    DWORD sent = 0;
    // Each pass sends at most one chunk, so going offline, a cancel or a timeout is noticed
    // between chunks. A size of 0 skips the loop and succeeds.
    while (sent < size) {
        int fd = -1;
        {
            std::lock_guard lock(csObject);
            if (!IsOnline()) {
                KBX_PLOG(LOG_WARNING, u"[%s] Disconnected.", szPortName.c_str());
                return finish(FALSE, ERROR_DEVICE_NOT_CONNECTED);
            }
            if (bCancelWrite) {
                KBX_PLOG(LOG_DEBUG, u"[%s] Cancelled.", szPortName.c_str());
                return finish(FALSE, ERROR_CANCELLED);
            }
            if (bWriteTimeout) {
                KBX_PLOG(LOG_WARNING, u"[%s] Timeout.", szPortName.c_str());
                return finish(FALSE, ERROR_TIMEOUT);
            }
            // Used after the lock is released. The number stays valid because CloseSocket does not
            // close it while bWriting is set.
            fd = sock_[kPrint];
        }
        // Waiting for room is bounded so the tests above run between waits.
        pollfd p{fd, POLLOUT, 0};
        // A printer that takes no data, when it is out of paper for instance, brings the loop back
        // here until there is room or one of the tests above ends the write.
        if (::poll(&p, 1, 10) != 1) {
            std::lock_guard lock(csObject);
            dwLastSendTick_ = Clock::now();
            continue;
        }
        const DWORD chunk = std::min(size - sent, kChunk);
        KBX_PLOG(LOG_DEBUG, u"[%s] send() [%dbyte]", szPortName.c_str(), int(chunk));
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE, which
        // would end the process. The socket may take less than the chunk; the next pass goes on
        // from there.
        const ssize_t n = ::send(fd, data + sent, chunk, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return finish(FALSE, ERROR_WRITE_FAULT);
        }
        KBX_PDUMP(LOG_DUMP_SEND, u"Sent data", data + sent, n);
        // Only what the socket took counts as written.
        std::lock_guard lock(csObject);
        sent += static_cast<DWORD>(n);
        dwWritten += static_cast<DWORD>(n);
    }
    return finish(TRUE, 0);
}

// One request and its reply on the status connection: mode 0 resets the printer, mode 1 fetches
// the 8 status bytes and mode 2 the recorded data. Returns the number of bytes stored, 0 when
// there is no usable data, and a negative value when the connection or a socket call failed. The
// connection stays open, and closing it is up to the caller.
int CLan::GetOptPortData(int mode, BYTE* buffer, DWORD size) {
    const BYTE command = lanstatus::CommandOfMode(mode);
    const DWORD room = mode == 0   ? 0
                       : mode == 1 ? std::min<DWORD>(size, 8)
                                   : std::min<DWORD>(size, lanstatus::kMaxRecordRead);
    // Mode 2 passes the counter of the last accepted reply and the room in the buffer; the other
    // modes pass 0 and 8.
    const auto request = lanstatus::EncodeLanOptionRequest(command, mode == 2 ? wRecBufCounter : 0,
                                                           static_cast<std::uint16_t>(mode == 2 ? room : 8));
    // Held for the whole exchange, so that two threads cannot take each other's replies.
    std::lock_guard exchange(hSyncOpt_);
    if (!OpenSocket(kStatus)) {
        // A failed connect means a lost service only if the service has answered before; a printer
        // that never had one is not reported as lost.
        statusLost_ = statusAnswered_;
        return -1;
    }
    int fd = -1;
    {
        std::lock_guard lock(csObject);
        fd = sock_[kStatus];
    }
    // A late reply of an earlier exchange goes first.
    BYTE scratch[256];
    while (Pending(fd) > 0) {
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n < 0)
            return int(n);
        if (n == 0)
            break;
    }
    const ssize_t s = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (s != ssize_t(request.size())) {
        KBX_PLOG(LOG_WARNING, u"[%s] send() [err:%d, nSuccess:%d]", szPortName.c_str(), errno, int(s));
        return s < 0 ? int(s) : 0;
    }
    pollfd p{fd, POLLIN, 0};
    const int polled = ::poll(&p, 1, int(timings_.replyWait));
    if (polled != 1)
        KBX_PLOG(LOG_DEBUG, u"[%s] WSAPoll [err:%d]", szPortName.c_str(), polled < 0 ? errno : 0);
    // Readable with nothing pending means that the printer closed the connection, which is treated
    // like silence.
    if (polled != 1 || Pending(fd) <= 0) {
        KBX_PLOG(LOG_DEBUG, u"[%s] Header size is zero.", szPortName.c_str());
        // A status service that answered before and lets a request go unanswered for the whole wait has
        // stopped answering too.
        statusLost_ = statusAnswered_;
        return 0;
    }
    BYTE head[lanstatus::kReplyHeadSize];
    // Waits for the full head, but no longer than the receive timeout allows. A shorter one goes
    // to the decoder with its real length.
    const ssize_t h = ::recv(fd, head, sizeof head, MSG_WAITALL);
    if (h < 0) {
        KBX_PLOG(LOG_ERROR, u"[%s] recv [err:%d]", szPortName.c_str(), errno);
        return 0;
    }
    if (h == 0) {
        KBX_PLOG(LOG_DEBUG, u"[%s] Header size is zero.", szPortName.c_str());
        return 0;
    }
    lanstatus::ReplyHead reply;
    switch (lanstatus::DecodeReplyHead(std::span<const BYTE>(head, std::size_t(h)), command, reply)) {
    case lanstatus::HeadCheck::BadSize:
        KBX_PLOG(LOG_ERROR, u"[%s] Bad header size [%d]", szPortName.c_str(), int(h));
        return 0;
    case lanstatus::HeadCheck::BadMagic:
        KBX_PLOG(LOG_ERROR, u"[%s] Bad header data [0x%02x]", szPortName.c_str(), unsigned(head[0]));
        // Without a valid head there is no telling where this reply ends, so all that has arrived
        // is dropped before it can pass for the next reply.
        Drain(fd, 65536);
        return 0;
    case lanstatus::HeadCheck::BadCommand:
        KBX_PLOG(LOG_ERROR, u"[%s] Bad header cmd [0x%02x,0x%02x]", szPortName.c_str(),
                 unsigned(reply.command), unsigned(command));
        Drain(fd, 65536);
        return 0;
    case lanstatus::HeadCheck::Ok:
        // Only a head that decodes properly counts as an answer of the status service.
        statusAnswered_ = true;
        statusLost_ = false;
        break;
    }
    // Stored even when no data follows, since the next mode 2 request sends it back.
    if (mode == 2)
        wRecBufCounter = reply.counter;
    if (reply.length == 0) {
        if (mode == 2)
            KBX_PLOG(LOG_VERBOSE, u"[%s] [OPT_REC_RAW] no data", szPortName.c_str());
        else
            KBX_PLOG(LOG_DEBUG, u"[%s] (nMode:%d)", szPortName.c_str(), mode);
        return 0;
    }
    if (mode == 2)
        KBX_PLOG(LOG_DEBUG, u"[%s] [OPT_REC_RAW] (wRecBufCounter:%dbyte)", szPortName.c_str(),
                 int(wRecBufCounter));
    // The data may still be on its way.
    if (Pending(fd) <= 0) {
        pollfd q{fd, POLLIN, 0};
        ::poll(&q, 1, int(timings_.readPoll));
    }
    const int waiting = Pending(fd);
    if (waiting <= 0)
        return 0;
    // Data that has fully arrived and fits is taken in one go. Status has to arrive whole, while
    // recorded data may come in parts: with length 100, room 256 and 40 bytes waiting, 40 are
    // taken here and 60 in the loop below. Recorded data that is complete but larger than the
    // buffer is dropped.
    DWORD got = 0;
    if (DWORD(waiting) >= reply.length && reply.length <= room) {
        const ssize_t n = ::recv(fd, buffer, reply.length, MSG_WAITALL);
        got = n > 0 ? DWORD(n) : 0;
    } else if (mode != 2) {
        Drain(fd, 65536);
        if (mode == 1)
            KBX_PLOG(LOG_ERROR, u"[%s] [OPT_GET_ASB] (bad data len:%d!=8)", szPortName.c_str(),
                     int(reply.length));
        return 0;
    } else if (DWORD(waiting) >= reply.length) {
        KBX_PLOG(LOG_ERROR, u"[%s] [RecData:%d],[Buf:%d],[RecDataLen:%d]", szPortName.c_str(), waiting,
                 int(room), int(reply.length));
        Drain(fd, 65536);
        return 0;
    } else {
        const ssize_t n = ::recv(fd, buffer, std::min<DWORD>(DWORD(waiting), room), MSG_DONTWAIT);
        got = n > 0 ? DWORD(n) : 0;
    }
    if (mode == 1) {
        if (got == 8) {
            KBX_PLOG(LOG_DEBUG, u"[%s] [OPT_GET_ASB]", szPortName.c_str());
            return 8;
        }
        KBX_PLOG(LOG_ERROR, u"[%s] [OPT_GET_ASB] (bad data len:%d!=8)", szPortName.c_str(), int(got));
        return 0;
    }
    // Recorded data: at most what the buffer holds, the rest within the time. Zeros the power-on filter drops
    // have arrived all the same: the bytes still to come are not fewer for them, or the data's tail would be
    // left on the connection and thrown away by the next exchange.
    DWORD toCome = std::min<DWORD>(reply.length, room) - got;
    // If the filter drops 10 of 40 received bytes out of 100, kept becomes 30 while 60 are still
    // to come, and the next piece is stored at buffer + 30.
    DWORD kept = got;
    DWORD unused = 0;
    lanstatus::FilterPwrOnGbg(filter_, buffer, reply.counter, kept, unused, szPortName.c_str());
    KBX_PLOG(LOG_DEBUG, u"[%s] [OPT_REC_RAW] (%d/%dbyte)", szPortName.c_str(), int(kept), int(toCome));
    const auto firstData = Clock::now();
    // The time runs from the first data and is not restarted by later pieces. When it runs out or
    // the printer closes the connection, what was kept so far is still returned.
    while (toCome > 0) {
        if (msSince(firstData) > timings_.rawCompleteWait) {
            KBX_PLOG(LOG_ERROR, u"[%s] [OPT_REC_RAW] timeout (%d/%dbyte)", szPortName.c_str(), int(kept),
                     int(toCome));
            break;
        }
        const ssize_t n = ::recv(fd, buffer + kept, toCome, MSG_DONTWAIT);
        if (n > 0) {
            DWORD piece = DWORD(n);
            // Counted down before the filter can shrink piece, for the same reason as above.
            toCome -= piece;
            lanstatus::FilterPwrOnGbg(filter_, buffer + kept, reply.counter, piece, unused,
                                      szPortName.c_str());
            kept += piece;
            KBX_PLOG(LOG_DEBUG, u"[%s] [OPT_REC_RAW] (%d/%dbyte)", szPortName.c_str(), int(kept),
                     int(toCome));
        } else if (n == 0) {
            break;
        } else {
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    KBX_PLOG(LOG_DEBUG, u"[%s] [OPT_REC_RAW] (%d/%dbyte)", szPortName.c_str(), int(kept), int(reply.length));
    return int(kept);
}

// Delivers the kept first status, the result of the first access, or newly recorded data. TRUE
// with *read at 0 means that there is nothing new; FALSE means that the printer is gone.
BOOL CLan::Read(BYTE* buffer, DWORD size, DWORD* read) {
    size = std::min<DWORD>(size, lanstatus::kMaxRecordRead);
    *read = 0;
    // Handed out once, and only to a buffer that can hold all of it; a smaller read leaves it in
    // place.
    if (!firstStatus_.empty() && size >= firstStatus_.size()) {
        std::copy(firstStatus_.begin(), firstStatus_.end(), buffer);
        *read = DWORD(firstStatus_.size());
        firstStatus_.clear();
        return TRUE;
    }
    int r = 0;
    bool normal = true;
    // The first access reads the recorded data into a scratch buffer to discard it, then fetches
    // the status for the caller. Both steps must succeed, or bFirstReadDone stays 0 and the next
    // read starts over. A buffer under 8 bytes gets a normal read instead, and the first access
    // stays due.
    if (!bFirstReadDone) {
        KBX_PLOG(LOG_DEBUG, u"[%s] Read [FIRST ACCESS]", szPortName.c_str());
        if (size >= 8) {
            normal = false;
            std::vector<BYTE> scratch(lanstatus::kMaxRecordRead);
            r = GetOptPortData(2, scratch.data(), DWORD(scratch.size()));
            if (r >= 0) {
                r = GetOptPortData(1, buffer, 8);
                if (r == 8)
                    bFirstReadDone = 1;
                else
                    r = -1;
            }
        } else {
            KBX_PLOG(LOG_WARNING, u"[%s] Read GetOptPortData(cbOutBuf:%d < 8)", szPortName.c_str(),
                     int(size));
        }
    }
    if (normal) {
        if (!(Status() & PORT_STATUS_LAN_READ_WITH_PRINT)) {
            // Right after an open whose clearing read found the record empty, with nothing sent since, the
            // printer has nothing new to give: asking would only wait out the pause before the next status
            // connection. The first status exchange of an open is its own, and goes out at once.
            {
                std::lock_guard lock(csObject);
                const bool unchanged = clearedEmpty_ && !bWriting && dwLastSendTick_ < clearedAt_ &&
                                       msSince(clearedAt_) < timings_.reconnectGap;
                // Cleared whatever the test gave, so at most one read per clearing is skipped.
                clearedEmpty_ = false;
                if (unchanged)
                    return TRUE;
            }
            r = GetOptPortData(2, buffer, size);
        } else {
            OpenSocket(kPrint);
            bool writing = false;
            bool skipped = false;
            {
                std::lock_guard lock(csObject);
                writing = bWriting != 0;
                bool drained = false;
                if (writing && sock_[kPrint] >= 0 && Pending(sock_[kPrint]) > 0) {
                    // What the printer sent back on the print connection during the write is of no use.
                    BYTE scratch[4096];
                    const ssize_t n = ::recv(sock_[kPrint], scratch, sizeof scratch, MSG_DONTWAIT);
                    if (n < 0)
                        KBX_PLOG(LOG_WARNING, u"[%s] Read recv() [9100] error", szPortName.c_str());
                    else
                        KBX_PLOG(LOG_DEBUG, u"[%s] Read recv() (%d)", szPortName.c_str(), int(n));
                    drained = true;
                }
                if (writing && !drained) {
                    // While a job is being sent, the status is asked for at most once per
                    // interval. A skipped read reports no data and no error.
                    if (msSince(dwIntervalTick_) < timings_.writeDuringReadInterval) {
                        skipped = true;
                    } else {
                        dwIntervalTick_ = Clock::now();
                        KBX_PLOG(LOG_DEBUG, u"[%s] Read over interval time", szPortName.c_str());
                    }
                }
            }
            if (!skipped) {
                std::this_thread::sleep_for(milliseconds(1));
                const auto first = Clock::now();
                r = GetOptPortData(2, buffer, size);
                // Asks again until something comes or readPoll has passed; a negative result ends
                // the loop at once.
                while (r == 0 && msSince(first) < timings_.readPoll) {
                    std::this_thread::sleep_for(milliseconds(5));
                    r = GetOptPortData(2, buffer, size);
                }
            }
        }
    }
    // No status connection is kept between reads. A new one has to wait until reconnectGap has
    // passed since this close.
    CloseSocket(kStatus, true);
    BOOL result = TRUE;
    if (r < 0 || statusLost_) {
        // A printer whose status service answered before and now refuses or stays silent has stopped, even
        // where its host still answers the echo; one that never had the service reads as empty while the
        // echo answers.
        result = !statusLost_ && IsConnectInternal() ? TRUE : FALSE;
        if (!result)
            SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
    } else {
        *read = DWORD(r);
    }
    // Not forced, so a connection in use or used recently survives the read.
    CloseSocket(kPrint, false);
    return result;
}

// Resets the printer through the status connection and waits for it to answer again. Holding the
// print gate throughout keeps Open and Write from making a print connection while the printer
// restarts.
BOOL CLan::Reset() {
    if (!IsOnline()) {
        SetLastPortError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    std::lock_guard gate(hPrintGate_);
    KBX_PLOG(LOG_DEBUG, u"[%s] CloseSocket() [9100]", szPortName.c_str());
    CloseSocket(kPrint, true);
    std::this_thread::sleep_for(milliseconds(timings_.resetCloseWait));
    KBX_PLOG(LOG_DEBUG, u"[%s] GetOptPortData(OPT_RESET)", szPortName.c_str());
    // The result is not used: a mode 0 exchange returns 0 whether the printer accepted the request
    // or stayed silent.
    GetOptPortData(0, nullptr, 0);
    CloseSocket(kStatus, true);
    std::this_thread::sleep_for(milliseconds(timings_.resetSettle));
    const auto start = Clock::now();
    // Every attempt uses a new connection, since one from before the restart may be dead. The
    // window is tested only between attempts, so the last one may run past it. The result is TRUE
    // even if no status came in time.
    while (msSince(start) < timings_.resetStatusWindow) {
        BYTE asb[8];
        if (GetOptPortData(1, asb, sizeof asb) == 8)
            break;
        CloseSocket(kStatus, true);
        std::this_thread::sleep_for(milliseconds(timings_.resetRetry));
    }
    CloseSocket(kStatus, true);
    return TRUE;
}
