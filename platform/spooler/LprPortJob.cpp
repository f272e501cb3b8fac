/*
 * Spools a print job into an anonymous memory file and hands it to a line printer daemon once the
 * job is complete. write appends to the spool and counts size_; end takes the spool away,
 * connects, and sends the queue request, the control file and the data file, waiting for the
 * printer's answer at each step. The first failed step ends the sequence with its error. The waits
 * for the printer are bounded, so a silent one ends in a timeout.
 */
#include "LprPortJob.h"

#include "TcpPortJob.h"
#include "platform/codepage/CodePage.h"

#include <atomic>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Printable text of at most max characters, for the control file's lines and the files' names.
std::string lprText(const std::string& text, std::size_t max) {
    std::string out;
    // A newline or space in a name would break the control file's lines or a command's fields, so
    // these become '_' too. UTF-8 text counts by bytes: "Été 1" gives "__t___1".
    for (char c : text) {
        if (out.size() == max)
            break;
        out += (c > 0x20 && c < 0x7F) ? c : '_';
    }
    return out;
}

DWORD lprSendAll(int socket, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a closed connection into an EPIPE error instead of a SIGPIPE that
        // could end the process. MSG_DONTWAIT leaves the waiting to poll, whose limit starts anew
        // at each wait, so a slow printer that keeps taking data is not cut off.
        const ssize_t n = ::send(socket, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return win32FromErrno(errno);
        pollfd p{socket, POLLOUT, 0};
        const int ready = ::poll(&p, 1, LprPortJob::kStepTimeoutMs);
        if (ready == 0)
            return ERROR_TIMEOUT;
        if (ready < 0 && errno != EINTR)
            return win32FromErrno(errno);
    }
    return ERROR_SUCCESS;
}

DWORD lprSendText(int socket, const std::string& text) {
    return lprSendAll(socket, text.data(), text.size());
}

// The printer's one-byte answer to a step: 0 takes it, anything else refuses the job.
DWORD lprAcknowledged(int socket) {
    for (;;) {
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, LprPortJob::kStepTimeoutMs);
        if (ready == 0)
            return ERROR_TIMEOUT;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return win32FromErrno(errno);
        }
        char answer = 1;
        const ssize_t n = ::recv(socket, &answer, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return win32FromErrno(errno);
        if (n == 0)
            return ERROR_CONNECTION_ABORTED;
        return answer == 0 ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_WRITE_FAULT);
    }
}

std::string jobUserName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? pw->pw_name : "root";
}

std::string sendingHostName() {
    // The last byte is kept from gethostname, so a cut name still ends in a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name)
        return "localhost";
    return name;
}

} // namespace

DWORD LprPortJob::open(const PortInfo& port, const std::u16string& docName,
                       std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    if (port.hostAddress.empty())
        return ERROR_BAD_NETPATH;
    std::unique_ptr<LprPortJob> job(new LprPortJob);
    job->host_ = utf16ToUtf8(port.hostAddress);
    job->queue_ = port.queue.empty() ? std::string("lp") : lprText(utf16ToUtf8(port.queue), 255);
    job->docName_ = utf16ToUtf8(docName);
    job->spool_.reset(::memfd_create("lpr-job", MFD_CLOEXEC));
    if (!job->spool_)
        return win32FromErrno(errno);
    out = std::move(job);
    return ERROR_SUCCESS;
}

DWORD LprPortJob::write(std::span<const std::uint8_t> data, DWORD& written) {
    written = 0;
    if (!spool_)
        return ERROR_INVALID_HANDLE;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(spool_.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? win32FromErrno(errno) : DWORD(ERROR_WRITE_FAULT);
        done += std::size_t(n);
        written = DWORD(done);
    }
    size_ += done;
    return ERROR_SUCCESS;
}

DWORD LprPortJob::read(std::span<std::uint8_t>, DWORD& read) {
    read = 0;
    return ERROR_NOT_SUPPORTED;
}

DWORD LprPortJob::end() {
    if (!spool_)
        return ERROR_INVALID_HANDLE;
    // Moving the spool out ends the job whatever follows: a failed end cannot be repeated, and the
    // data go when this local is destroyed.
    UniqueFd spool = std::move(spool_);
    UniqueFd socket;
    if (const DWORD e = connectTcp(host_, port_, kConnectTimeoutMs, socket); e != ERROR_SUCCESS)
        return e;
    // The job number is three digits; the files' names carry it with the sending host's name.
    static std::atomic<unsigned> counter{unsigned(::getpid())};
    char number[4];
    // The counter starts at the process id, so that processes sending at the same time tend to
    // differ: id 12345 gives 12346 % 1000, "346", for its first job.
    std::snprintf(number, sizeof number, "%03u", ++counter % 1000);
    const std::string host = lprText(sendingHostName(), 31);
    const std::string name = lprText(docName_.empty() ? std::string("job") : docName_, 99);
    const std::string dataFile = std::string("dfA") + number + host;
    // H is the host, P the user, J the job's name and N the file's name; l prints the data file
    // with its control characters left in, and U removes it afterwards.
    const std::string control = "H" + host + "\n" + "P" + lprText(jobUserName(), 31) + "\n" + "J" + name +
                                "\n" + "N" + name + "\n" + "l" + dataFile + "\n" + "U" + dataFile + "\n";
    const int s = socket.get();
    const auto step = [&](const std::string& text) {
        const DWORD e = lprSendText(s, text);
        return e != ERROR_SUCCESS ? e : lprAcknowledged(s);
    };
    // Receive a printer job, the control file, then the data file, each acknowledged.
    DWORD e = step("\x02" + queue_ + "\n");
    if (e == ERROR_SUCCESS)
        e = step("\x02" + std::to_string(control.size()) + " cfA" + number + host + "\n");
    // The zero byte marks the end of the file and is not part of the size announced before it.
    if (e == ERROR_SUCCESS)
        e = step(control + std::string(1, '\0'));
    if (e == ERROR_SUCCESS)
        e = step("\x03" + std::to_string(size_) + " " + dataFile + "\n");
    if (e == ERROR_SUCCESS) {
        char chunk[65536];
        std::uint64_t sent = 0;
        while (e == ERROR_SUCCESS && sent < size_) {
            // pread takes its own offset, since the writes left the descriptor's position at the
            // end. Reading nothing before size_ is reached is an error, as the printer was already
            // told the size.
            const ssize_t n = ::pread(spool.get(), chunk, sizeof chunk, off_t(sent));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                e = n < 0 ? win32FromErrno(errno) : DWORD(ERROR_READ_FAULT);
                break;
            }
            e = lprSendAll(s, chunk, std::size_t(n));
            sent += std::uint64_t(n);
        }
        if (e == ERROR_SUCCESS)
            e = step(std::string(1, '\0'));
    }
    // An earlier error is kept over a failed close.
    if (!socket.close() && e == ERROR_SUCCESS)
        e = win32FromErrno(errno);
    return e;
}

void LprPortJob::abort() {
    // Nothing is connected before end, so dropping the spool is all there is to undo.
    spool_.reset();
}

} // namespace platform
