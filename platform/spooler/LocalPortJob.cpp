/*
 * Sends a raw print job either to a character device or into a file that takes its target's place
 * when the job ends. openPort picks the kind of port and goes on to openDevice or openFile; the
 * job then holds either file_ or device_, which write, read, end and abort test to choose their
 * path. Devices are opened non-blocking, so write waits in poll under a deadline and meanwhile
 * gathers a terminal's answers, which read hands out later.
 */
#include "LocalPortJob.h"

#include "platform/codepage/CodePage.h"
#include "platform/file/FileIo.h"
#include "platform/paths/KnownFolders.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct BaudRow {
    unsigned baud;
    speed_t speed;
};
constexpr BaudRow kBauds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
                              {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
                              {230400, B230400}, {460800, B460800}, {921600, B921600}};

// A path given as Windows text ("C:\...", "\\server\..." is refused) or as a Linux path ("/...").
fs::path nativeFile(std::u16string_view text) {
    if (!text.empty() && text.front() == u'/')
        return fs::path(utf16ToUtf8(text));
    return toNativePath(text);
}

bool applySerial(int fd, const SerialSettings& s) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    // 9600 stands in for a rate missing from the table; rates that came through
    // parseSerialConfiguration are in it.
    speed_t speed = B9600;
    for (const auto& row : kBauds) {
        if (row.baud == s.baud)
            speed = row.speed;
    }
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    // The fields are cleared before they are set, since CSIZE is a mask of several bits: CS7 laid
    // over a left-over CS8 would still read as CS8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a cable without carrier detect works; CREAD lets
    // the answers in.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag |= s.dataBits == 7 ? CS7 : CS8;
    if (s.parity != 'n')
        t.c_cflag |= PARENB | (s.parity == 'o' ? PARODD : 0);
    if (s.stopBits == 2)
        t.c_cflag |= CSTOPB;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (s.flow == 'x')
        t.c_iflag |= IXON | IXOFF;
    if (s.flow == 'p')
        t.c_cflag |= CRTSCTS;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

std::optional<SerialSettings> parseSerialConfiguration(std::u16string_view text) {
    SerialSettings s;
    const std::string t = utf16ToUtf8(text);
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Splits at the commas and keeps empty parts: "9600," gives "9600" and an empty parity, which
    // is refused below. At the last part find returns npos, from becomes size + 1 and the loop
    // ends.
    while (from <= t.size() && !t.empty()) {
        const std::size_t comma = std::min(t.find(',', from), t.size());
        parts.push_back(t.substr(from, comma - from));
        from = comma + 1;
    }
    auto number = [](const std::string& p, unsigned& v) {
        const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        return ec == std::errc() && end == p.data() + p.size() && !p.empty();
    };
    if (parts.size() > 5)
        return std::nullopt;
    if (!parts.empty()) {
        bool known = false;
        if (!number(parts[0], s.baud))
            return std::nullopt;
        for (const auto& row : kBauds)
            known = known || row.baud == s.baud;
        if (!known)
            return std::nullopt;
    }
    if (parts.size() > 1) {
        if (parts[1].size() != 1 || std::string_view("noeNOE").find(parts[1][0]) == std::string_view::npos)
            return std::nullopt;
        // Setting bit 0x20 makes an ASCII letter lower case: 'N' (0x4E) becomes 'n' (0x6E), the
        // form applySerial compares with.
        s.parity = static_cast<char>(parts[1][0] | 0x20);
    }
    unsigned v = 0;
    if (parts.size() > 2) {
        if (!number(parts[2], v) || (v != 7 && v != 8))
            return std::nullopt;
        s.dataBits = static_cast<int>(v);
    }
    if (parts.size() > 3) {
        if (!number(parts[3], v) || (v != 1 && v != 2))
            return std::nullopt;
        s.stopBits = static_cast<int>(v);
    }
    if (parts.size() > 4) {
        if (parts[4].size() > 1 ||
            (parts[4].size() == 1 && std::string_view("xXpP").find(parts[4][0]) == std::string_view::npos))
            return std::nullopt;
        // An empty fifth part, as in "9600,n,8,1,", means no flow control.
        s.flow = parts[4].empty() ? 0 : static_cast<char>(parts[4][0] | 0x20);
    }
    return s;
}

DWORD LocalPortJob::openFile(std::u16string_view path, std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    const fs::path target = nativeFile(path);
    if (target.empty() || !target.has_filename())
        return ERROR_INVALID_NAME;
    auto file = std::make_unique<AtomicFile>();
    if (!file->create(target))
        return win32FromErrno(errno);
    std::unique_ptr<LocalPortJob> job(new LocalPortJob());
    job->file_ = std::move(file);
    out = std::move(job);
    return ERROR_SUCCESS;
}

DWORD LocalPortJob::openPort(const PortInfo& port, std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    if (!port.device.empty()) {
        const fs::path device = fs::path(utf16ToUtf8(port.device));
        struct stat st {};
        // stat follows links, so a link to a device counts as the device. Whatever is not a
        // character device, a path that does not exist included, is taken as a file.
        if (::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
            return openDevice(device, port.configuration, out);
        return openFile(port.device, out);
    }
    // "COM3:" (the colon is optional): the third serial line.
    std::string name = utf16ToUtf8(port.portName);
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    // COM3 gives n = 3 and /dev/ttyS2, as Linux counts from 0. The n >= 1 test keeps COM0 from
    // wrapping the unsigned n - 1; such a name falls through to the tests below.
    if (name.size() > 3 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "com") == 0)) {
        unsigned n = 0;
        const auto [end, ec] = std::from_chars(name.data() + 3, name.data() + name.size(), n);
        if (ec == std::errc() && end == name.data() + name.size() && n >= 1)
            return openDevice("/dev/ttyS" + std::to_string(n - 1), port.configuration, out);
    }
    if (port.portName.find(u'\\') != std::u16string::npos)
        return openFile(port.portName, out);
    // FILE:, LPT ports and others name no place a job could go without an output file.
    return ERROR_NOT_SUPPORTED;
}

DWORD LocalPortJob::openDevice(const fs::path& device, std::u16string_view configuration,
                               std::unique_ptr<SpoolerJob>& out) {
    // O_NONBLOCK keeps open from waiting for a carrier and makes a full device return EAGAIN, on
    // which the timeout in write rests; O_NOCTTY keeps the line from becoming the process's
    // controlling terminal.
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return win32FromErrno(errno);
    std::unique_ptr<LocalPortJob> job(new LocalPortJob());
    job->terminal_ = ::isatty(fd.get()) == 1;
    // A device that is no terminal has no line to set, so its configuration text is not even
    // parsed.
    if (job->terminal_) {
        const auto settings = parseSerialConfiguration(configuration);
        if (!settings)
            return ERROR_INVALID_PARAMETER;
        if (!applySerial(fd.get(), *settings))
            return win32FromErrno(errno);
    }
    job->device_ = std::move(fd);
    out = std::move(job);
    return ERROR_SUCCESS;
}

void LocalPortJob::collect() {
    if (!terminal_)
        return;
    std::uint8_t chunk[512];
    for (;;) {
        // The descriptor is non-blocking, so read fails with EAGAIN once nothing waits and the
        // loop ends; other read errors end it the same way, unreported.
        const ssize_t n = ::read(device_.get(), chunk, sizeof chunk);
        if (n <= 0)
            return;
        answers_.add({chunk, static_cast<std::size_t>(n)});
    }
}

DWORD LocalPortJob::write(std::span<const std::uint8_t> data, DWORD& written) {
    written = 0;
    if (file_) {
        if (!writeAll(file_->fd(), data.data(), data.size()))
            return win32FromErrno(errno);
        written = static_cast<DWORD>(data.size());
        return ERROR_SUCCESS;
    }
    if (!device_)
        return ERROR_INVALID_HANDLE;
    // One deadline for the whole call, not for each piece: a device that takes bytes too slowly
    // times out as well, with written telling how far it got.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(device_.get(), data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            written = static_cast<DWORD>(done);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return win32FromErrno(errno);
        collect();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ERROR_TIMEOUT;
        // Waits at most 100 ms at a time so that collect runs again while the device takes
        // nothing; poll's result is not needed, as the next write finds out.
        pollfd p{device_.get(), POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
    collect();
    return ERROR_SUCCESS;
}

DWORD LocalPortJob::read(std::span<std::uint8_t> buffer, DWORD& read) {
    read = 0;
    if (file_)
        return ERROR_NOT_SUPPORTED;
    if (!device_)
        return ERROR_INVALID_HANDLE;
    collect();
    read = static_cast<DWORD>(answers_.take(buffer));
    return ERROR_SUCCESS;
}

DWORD LocalPortJob::end() {
    if (file_) {
        const bool ok = file_->commit();
        // errno is saved before reset, whose clean-up may change it.
        const int err = errno;
        file_.reset();
        return ok ? ERROR_SUCCESS : win32FromErrno(err);
    }
    if (!device_)
        return ERROR_INVALID_HANDLE;
    // tcdrain waits until the queued output has been transmitted; write's success tells only that
    // the bytes were queued.
    if (terminal_ && ::tcdrain(device_.get()) != 0) {
        const int err = errno;
        device_.reset();
        return win32FromErrno(err);
    }
    return device_.close() ? ERROR_SUCCESS : win32FromErrno(errno);
}

void LocalPortJob::abort() {
    if (file_) {
        file_->discard();
        file_.reset();
    }
    if (device_) {
        // Drops output that is queued but not yet transmitted, so that a cancelled job stops soon.
        if (terminal_)
            ::tcflush(device_.get(), TCOFLUSH);
        device_.reset();
    }
}

} // namespace platform
