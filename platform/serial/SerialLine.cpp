#include "SerialLine.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/LocalPortJob.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct BaudRow {
    DWORD baud;
    speed_t speed;
};
constexpr BaudRow kBauds[] = {{110, B110},       {300, B300},      {600, B600},       {1200, B1200},
                              {2400, B2400},     {4800, B4800},    {9600, B9600},     {19200, B19200},
                              {38400, B38400},   {57600, B57600},  {115200, B115200}, {230400, B230400},
                              {460800, B460800}, {921600, B921600}};

// Waits of the polling loops, so that a stop test is seen soon.
constexpr int kSliceMs = 10;

std::mutex folderLock;
std::string deviceFolder = "/dev";

std::string folder() {
    std::lock_guard lock(folderLock);
    return deviceFolder;
}

bool noModemLines(int err) {
    return err == ENOTTY || err == EINVAL;
}

long long msLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

} // namespace

std::optional<CommState> BuildCommState(std::u16string_view text, const CommState& base) {
    const auto parsed = parseSerialConfiguration(text);
    if (!parsed || text.empty())
        return std::nullopt;
    CommState s = base;
    s.BaudRate = parsed->baud;
    s.Parity = parsed->parity;
    s.ByteSize = static_cast<BYTE>(parsed->dataBits);
    s.StopBits = static_cast<BYTE>(parsed->stopBits);
    s.fOutxCtsFlow = s.fOutxDsrFlow = s.fOutX = s.fInX = false;
    s.fDtrControl = DTR_CONTROL_ENABLE;
    s.fRtsControl = RTS_CONTROL_ENABLE;
    if (parsed->flow == 'x') {
        s.fOutX = s.fInX = true;
    } else if (parsed->flow == 'p') {
        s.fOutxCtsFlow = s.fOutxDsrFlow = true;
        s.fDtrControl = DTR_CONTROL_HANDSHAKE;
        s.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
    return s;
}

std::u16string CommStateText(const CommState& s) {
    std::string t = std::to_string(s.BaudRate);
    t += ',';
    t += s.Parity;
    t += ',';
    t += std::to_string(int(s.ByteSize));
    t += ',';
    t += std::to_string(int(s.StopBits));
    if (s.fOutX)
        t += ",x";
    else if (s.fOutxCtsFlow)
        t += ",p";
    return utf8ToUtf16(t);
}

SerialLine::SerialLine() = default;
SerialLine::~SerialLine() = default;

DWORD SerialLine::open(const std::string& path) {
    close();
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return win32FromErrno(errno);
    if (::isatty(fd.get()) != 1)
        return ERROR_NOT_SUPPORTED;
    if (::ioctl(fd.get(), TIOCEXCL) != 0)
        return win32FromErrno(errno);
    termios t{};
    if (::tcgetattr(fd.get(), &t) != 0)
        return win32FromErrno(errno);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd.get(), TCSANOW, &t) != 0)
        return win32FromErrno(errno);
    fd_ = std::move(fd);
    serial_icounter_struct c{};
    counters_ = ::ioctl(fd_.get(), TIOCGICOUNT, &c) == 0;
    if (counters_) {
        frame_ = c.frame;
        parity_ = c.parity;
        overrun_ = c.overrun;
        brk_ = c.brk;
        bufOverrun_ = c.buf_overrun;
    }
    return ERROR_SUCCESS;
}

void SerialLine::close() {
    fd_.reset();
}

DWORD SerialLine::getState(CommState& out) const {
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    termios t{};
    if (::tcgetattr(fd_.get(), &t) != 0)
        return win32FromErrno(errno);
    CommState s;
    const speed_t speed = ::cfgetospeed(&t);
    for (const auto& row : kBauds)
        if (row.speed == speed)
            s.BaudRate = row.baud;
    s.Parity = !(t.c_cflag & PARENB) ? 'n' : (t.c_cflag & PARODD) ? 'o' : 'e';
    s.ByteSize = (t.c_cflag & CSIZE) == CS7 ? 7 : 8;
    s.StopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    s.fOutxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    s.fRtsControl = s.fOutxCtsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    s.fOutX = (t.c_iflag & IXON) != 0;
    s.fInX = (t.c_iflag & IXOFF) != 0;
    out = s;
    return ERROR_SUCCESS;
}

DWORD SerialLine::setState(const CommState& s) {
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    const BaudRow* row = nullptr;
    for (const auto& r : kBauds)
        if (r.baud == s.BaudRate)
            row = &r;
    if (!row || (s.ByteSize != 7 && s.ByteSize != 8) || (s.StopBits != 1 && s.StopBits != 2) ||
        (s.Parity != 'n' && s.Parity != 'o' && s.Parity != 'e'))
        return ERROR_INVALID_PARAMETER;
    termios t{};
    if (::tcgetattr(fd_.get(), &t) != 0)
        return win32FromErrno(errno);
    ::cfsetispeed(&t, row->speed);
    ::cfsetospeed(&t, row->speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | (s.ByteSize == 7 ? CS7 : CS8);
    if (s.Parity != 'n')
        t.c_cflag |= PARENB | (s.Parity == 'o' ? PARODD : 0);
    if (s.StopBits == 2)
        t.c_cflag |= CSTOPB;
    // termios has one switch for both directions: output held by CTS and input held back by RTS.
    if (s.fOutxCtsFlow || s.fRtsControl == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
    if (s.fOutX)
        t.c_iflag |= IXON;
    if (s.fInX)
        t.c_iflag |= IXOFF;
    if (s.Parity != 'n')
        t.c_iflag |= INPCK;
    if (::tcsetattr(fd_.get(), TCSANOW, &t) != 0)
        return win32FromErrno(errno);
    int dtr = TIOCM_DTR;
    // Lines without modem control lines have no DTR to set.
    if (::ioctl(fd_.get(), s.fDtrControl == DTR_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &dtr) != 0 &&
        !noModemLines(errno))
        return win32FromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD SerialLine::setTimeouts(const CommTimeouts& t) {
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    termios attributes{};
    if (::tcgetattr(fd_.get(), &attributes) != 0)
        return win32FromErrno(errno);
    timeouts_ = t;
    return ERROR_SUCCESS;
}

DWORD SerialLine::getModemStatus(DWORD& status) const {
    status = 0;
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    int lines = 0;
    if (::ioctl(fd_.get(), TIOCMGET, &lines) != 0) {
        if (!noModemLines(errno))
            return win32FromErrno(errno);
        status = MS_CTS_ON | MS_DSR_ON;
        return ERROR_SUCCESS;
    }
    status = ((lines & TIOCM_CTS) ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) ? MS_DSR_ON : 0) |
             ((lines & TIOCM_RNG) ? MS_RING_ON : 0) | ((lines & TIOCM_CAR) ? MS_RLSD_ON : 0);
    return ERROR_SUCCESS;
}

DWORD SerialLine::clearCommError(DWORD& errors, DWORD& outQueue, bool& ctsHold) {
    errors = 0;
    outQueue = 0;
    ctsHold = false;
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    int queued = 0;
    if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0)
        return win32FromErrno(errno);
    outQueue = static_cast<DWORD>(std::max(queued, 0));
    serial_icounter_struct c{};
    if (counters_ && ::ioctl(fd_.get(), TIOCGICOUNT, &c) == 0) {
        if (c.frame != frame_)
            errors |= CE_FRAME;
        if (c.parity != parity_)
            errors |= CE_RXPARITY;
        if (c.overrun != overrun_)
            errors |= CE_OVERRUN;
        if (c.brk != brk_)
            errors |= CE_BREAK;
        if (c.buf_overrun != bufOverrun_)
            errors |= CE_RXOVER;
        frame_ = c.frame;
        parity_ = c.parity;
        overrun_ = c.overrun;
        brk_ = c.brk;
        bufOverrun_ = c.buf_overrun;
    }
    termios t{};
    if (::tcgetattr(fd_.get(), &t) == 0 && (t.c_cflag & CRTSCTS)) {
        DWORD modem = 0;
        if (getModemStatus(modem) == ERROR_SUCCESS && !(modem & MS_CTS_ON))
            ctsHold = true;
    }
    return ERROR_SUCCESS;
}

DWORD SerialLine::read(BYTE* buffer, DWORD size, DWORD& got, const StopTest& stop) {
    got = 0;
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    const DWORD total = timeouts_.ReadTotalTimeoutConstant + timeouts_.ReadTotalTimeoutMultiplier * size;
    auto deadline = Clock::now() + std::chrono::milliseconds(total);
    while (got < size) {
        const ssize_t n = ::read(fd_.get(), buffer + got, size - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            if (timeouts_.ReadIntervalTimeout) {
                const auto interval = Clock::now() + std::chrono::milliseconds(timeouts_.ReadIntervalTimeout);
                if (total == 0 || interval < deadline)
                    deadline = interval;
            }
            continue;
        }
        // A raw terminal without data reads 0 bytes; one whose other end went away reads as EIO.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return errno == EIO ? ERROR_DEVICE_NOT_CONNECTED : win32FromErrno(errno);
        if (stop && stop())
            return ERROR_OPERATION_ABORTED;
        const long long left = msLeft(deadline);
        if (left <= 0)
            break;
        pollfd p{fd_.get(), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kSliceMs)));
        if (p.revents & (POLLHUP | POLLERR) && !(p.revents & POLLIN))
            return ERROR_DEVICE_NOT_CONNECTED;
    }
    return ERROR_SUCCESS;
}

DWORD SerialLine::write(const BYTE* data, DWORD size, DWORD& written, const StopTest& stop) {
    written = 0;
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    const DWORD total = timeouts_.WriteTotalTimeoutConstant + timeouts_.WriteTotalTimeoutMultiplier * size;
    const bool limited = total != 0 && timeouts_.WriteTotalTimeoutConstant != 0xFFFFFFFFu;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? total : 0);
    while (written < size) {
        const ssize_t n = ::write(fd_.get(), data + written, size - written);
        if (n > 0) {
            written += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return errno == EIO ? ERROR_DEVICE_NOT_CONNECTED : win32FromErrno(errno);
        if (stop && stop())
            return ERROR_OPERATION_ABORTED;
        if (limited && msLeft(deadline) <= 0)
            return ERROR_TIMEOUT;
        pollfd p{fd_.get(), POLLOUT, 0};
        ::poll(&p, 1, kSliceMs);
    }
    return ERROR_SUCCESS;
}

DWORD SerialLine::waitOutputEmpty(DWORD timeoutMs) {
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_.get(), TIOCOUTQ, &queued) != 0)
            return win32FromErrno(errno);
        if (queued <= 0)
            return ERROR_SUCCESS;
        if (msLeft(deadline) <= 0)
            return ERROR_BUSY;
        ::usleep(1000);
    }
}

DWORD SerialLine::purge(bool output, bool input) {
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    const int which = output && input ? TCIOFLUSH : output ? TCOFLUSH : TCIFLUSH;
    return ::tcflush(fd_.get(), which) == 0 ? ERROR_SUCCESS : win32FromErrno(errno);
}

DWORD SerialLine::setBreak(bool on) {
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    return ::ioctl(fd_.get(), on ? TIOCSBRK : TIOCCBRK) == 0 ? ERROR_SUCCESS : win32FromErrno(errno);
}

DWORD SerialLine::setXon() {
    if (!fd_)
        return ERROR_INVALID_HANDLE;
    return ::tcflow(fd_.get(), TCOON) == 0 ? ERROR_SUCCESS : win32FromErrno(errno);
}

// --- where a COM name leads ------------------------------------------------------------------------------

namespace {

std::u16string withoutColon(std::u16string_view name) {
    std::u16string n(name);
    if (!n.empty() && n.back() == u':')
        n.pop_back();
    return n;
}

// The SERIALCOMM value name registered for the COM name; empty when none.
std::u16string registeredDevice(std::u16string_view comName) {
    const std::u16string name = withoutColon(comName);
    RegistryKey key;
    if (RegistryKey::open(RegistryHive::LocalMachine, u"HARDWARE\\DEVICEMAP\\SERIALCOMM", key) !=
        ERROR_SUCCESS)
        return {};
    std::vector<RegistryValue> values;
    if (key.enumValues(values) != ERROR_SUCCESS)
        return {};
    for (const auto& v : values)
        if (v.data.size() <= 256 && equalsNoCase(registryDataToString(v.data), name))
            return v.name;
    return {};
}

bool startsNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() > prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// The number after a prefix ("\Device\Serial2" -> 2); nothing when the rest is not a number.
std::optional<unsigned> numberAfter(std::u16string_view text, std::size_t from) {
    const std::string rest = utf16ToUtf8(text.substr(from));
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (ec != std::errc() || end != rest.data() + rest.size() || rest.empty())
        return std::nullopt;
    return n;
}

constexpr std::u16string_view kSerialPrefix = u"\\Device\\Serial";
constexpr std::u16string_view kBluetoothPrefix = u"\\Device\\BthModem";

} // namespace

std::string comDevicePath(std::u16string_view comName) {
    const std::u16string name = withoutColon(comName);
    if (!startsNoCase(name, u"COM"))
        return {};
    const std::u16string device = registeredDevice(name);
    if (!device.empty()) {
        if (device.front() == u'/')
            return utf16ToUtf8(device);
        if (startsNoCase(device, kSerialPrefix)) {
            if (const auto n = numberAfter(device, kSerialPrefix.size()))
                return folder() + "/ttyS" + std::to_string(*n);
            // Serial adapters on USB: "\Device\SerialUSB0" is ttyUSB0, "\Device\SerialACM0" ttyACM0.
            for (const char* kind : {"USB", "ACM"}) {
                const std::u16string_view rest = std::u16string_view(device).substr(kSerialPrefix.size());
                if (startsNoCase(rest, utf8ToUtf16(kind)))
                    if (const auto n = numberAfter(device, kSerialPrefix.size() + 3))
                        return folder() + "/tty" + kind + std::to_string(*n);
            }
        }
        if (startsNoCase(device, kBluetoothPrefix))
            if (const auto n = numberAfter(device, kBluetoothPrefix.size()))
                return folder() + "/rfcomm" + std::to_string(*n);
        return {};
    }
    const auto n = numberAfter(name, 3);
    if (!n || *n == 0)
        return {};
    return folder() + "/ttyS" + std::to_string(*n - 1);
}

bool isBluetoothComPort(std::u16string_view comName) {
    const std::u16string device = registeredDevice(comName);
    if (startsNoCase(device, kBluetoothPrefix))
        return numberAfter(device, kBluetoothPrefix.size()).has_value();
    const std::string path = utf16ToUtf8(device);
    const auto slash = path.rfind('/');
    return !path.empty() && path.front() == '/' && path.compare(slash + 1, 6, "rfcomm") == 0;
}

bool isVirtualComDevice(std::u16string_view comName) {
    const std::u16string device = registeredDevice(comName);
    return !device.empty() && !startsNoCase(device, kSerialPrefix) && !comDevicePath(comName).empty();
}

void setSerialDeviceFolder(const std::string& f) {
    std::lock_guard lock(folderLock);
    deviceFolder = f;
}

} // namespace platform
