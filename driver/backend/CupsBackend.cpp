#include "CupsBackend.h"

#include "platform/codepage/CodePage.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/CupsQueue.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/PrintMonitor.h"
#include "platform/win32/CaseFold.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace backend {

bool parseDeviceUri(std::string_view uri, DeviceUri& out) {
    return platform::parseKbxvqUri(uri, out);
}

DWORD findUriPort(const DeviceUri& uri, platform::PortInfo& out) {
    return platform::findKbxvqUriPort(uri, out);
}

DWORD uriPort(const DeviceUri& uri, platform::PortInfo& out, bool& made) {
    made = false;
    if (findUriPort(uri, out) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    platform::PortInfo port;
    if (!uri.host.empty()) {
        port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
        port.protocol = platform::PROTOCOL_RAWTCP_TYPE;
        port.hostAddress = platform::utf8ToUtf16(uri.host);
        port.portNumber = uri.tcpPort;
        port.portName = u"IP_" + port.hostAddress;
        // The plain name may be taken by a port of that host on another TCP port.
        platform::PortInfo taken;
        if (platform::BuiltinSpooler().findPort(port.portName, taken) == ERROR_SUCCESS)
            port.portName += u"_" + platform::utf8ToUtf16(std::to_string(uri.tcpPort));
        port.description = platform::utf8ToUtf16("kbxvq://" + uri.host + ":" + std::to_string(uri.tcpPort));
    } else if (platform::isComName(uri.portName)) {
        port.portName = uri.portName;
        port.monitorName = std::u16string(platform::kLocalPortMonitor);
        port.configuration = u"9600,n,8,1,x";
    } else {
        return ERROR_UNKNOWN_PORT;
    }
    if (::geteuid() != 0 || platform::BuiltinSpooler().setPort(port) != ERROR_SUCCESS)
        platform::BuiltinSpooler::addProcessPort(port);
    out = port;
    made = true;
    return ERROR_SUCCESS;
}

namespace {

// The queue's printer in the spooler layer, on the URI's port: the recorded one, else the driver its PPD
// names (a queue with neither prints without a language monitor).
platform::PrinterInfo queuePrinter(const JobRequest& request, const platform::PortInfo& port,
                                   platform::LanguageMonitor*& monitor, DWORD& error) {
    platform::PrinterInfo printer;
    monitor = nullptr;
    error = ERROR_SUCCESS;
    const std::u16string queue = platform::utf8ToUtf16(request.queue);
    bool recorded = false;
    if (platform::cupsQueuePrinter(queue, request.ppd, port.portName, printer, recorded) != ERROR_SUCCESS) {
        printer = {};
        printer.printerName = queue;
    }
    printer.portName = port.portName;
    platform::DriverInfo driver;
    if (!printer.driverName.empty() &&
        platform::findPrinterDriver(printer.driverName, driver) == ERROR_SUCCESS &&
        !driver.monitorName.empty())
        error = platform::LanguageMonitor::get(driver.monitorName, monitor);
    return printer;
}

// Why a port failed, in words for the job's state message, with the system's number after them.
std::string inWords(DWORD error) {
    const char* why = "a system error";
    switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_BROKEN_PIPE:
    case ERROR_CONNECTION_ABORTED:
        why = "the printer is not connected";
        break;
    case ERROR_CONNECTION_REFUSED:
        why = "the printer refused the connection";
        break;
    case ERROR_NOT_READY:
        why = "the printer is offline or not ready";
        break;
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
    case ERROR_NETWORK_BUSY:
        why = "the printer is busy";
        break;
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
        why = "the printer did not answer in time";
        break;
    case ERROR_ACCESS_DENIED:
        why = "the port may not be used by the print server's user";
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        why = "the port's device does not exist";
        break;
    case ERROR_PRINT_CANCELLED:
        why = "the job was cancelled";
        break;
    default:
        break;
    }
    return std::string(why) + " (error " + std::to_string(error) + ")";
}

} // namespace

namespace {
// The SDK client's word for a service pipe that stayed busy for the whole time-out.
constexpr DWORD kServicePipeBusy = 2402;
// How long a job waits for a busy printer before CUPS is told to try it later, and how often it asks; the
// wait outlasts the SDK service's 30 s idle-lock time.
constexpr auto kBusyWait = std::chrono::seconds(60);
constexpr auto kBusyRetry = std::chrono::seconds(1);
} // namespace

int exitCodeFor(DWORD error, bool anythingSent) {
    switch (error) {
    case ERROR_SUCCESS:
        return CUPS_BACKEND_OK;
    case ERROR_PRINT_CANCELLED:
        return CUPS_BACKEND_CANCEL;
    case ERROR_UNKNOWN_PORT:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_PROC_NOT_FOUND:
    case ERROR_BAD_DRIVER:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PRINTER_NAME:
    case ERROR_UNKNOWN_PRINTER_DRIVER:
        return CUPS_BACKEND_STOP;
    case ERROR_BUSY:
    case ERROR_NOT_READY:
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
    case ERROR_CONNECTION_REFUSED:
    case ERROR_CONNECTION_ABORTED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_BUSY:
    case ERROR_NETWORK_BUSY:
    case ERROR_BAD_NETPATH:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_WRITE_FAULT:
    case ERROR_OPEN_FAILED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST: // the SDK service runs but could not be reached (busy with other clients)
    case kServicePipeBusy:
        // A job that reached the printer in part is not sent again from its start.
        return anythingSent ? CUPS_BACKEND_FAILED : CUPS_BACKEND_RETRY;
    default:
        return CUPS_BACKEND_FAILED;
    }
}

namespace {

// Marks the job's record deleted as soon as SIGTERM came, while the job's writer may be waiting. The flag is
// a signal handler's, so it is looked at every 20 ms; the job's end wakes the watch at once.
class CancelWatch {
public:
    CancelWatch(DWORD jobId, const volatile int* cancelled) {
        if (!cancelled)
            return;
        thread_ = std::thread([this, jobId, cancelled] {
            std::unique_lock lock(mutex_);
            while (!stop_) {
                if (*cancelled) {
                    platform::updateJobRecord(
                        jobId, [](platform::JobInfo& j) { j.status |= platform::JOB_STATUS_DELETING; });
                    return;
                }
                wake_.wait_for(lock, std::chrono::milliseconds(20));
            }
        });
    }
    ~CancelWatch() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace

int runJob(const JobRequest& request, std::ostream& err, const volatile int* cancelled) {
    DeviceUri uri;
    if (!parseDeviceUri(request.deviceUri, uri)) {
        err << "ERROR: The device URI \"" << request.deviceUri << "\" is not a kbxvq: URI\n";
        return CUPS_BACKEND_FAILED;
    }
    // CUPS runs the back-end as lp, or as root: lp may not write the machine's spooler folder (nor should a
    // folder be writable for it, where other users' programs would change its records), and no other
    // process reads a CUPS job's record (CUPS cancels it by a signal to this process).
    if (::geteuid() != 0)
        platform::keepJobRecordsInProcess();
    platform::PortInfo port;
    bool portMade = false;
    if (uriPort(uri, port, portMade) != ERROR_SUCCESS) {
        err << "ERROR: The device URI \"" << request.deviceUri << "\" names no port of the printing system\n";
        return CUPS_BACKEND_FAILED;
    }
    if (portMade)
        err << "DEBUG: The port " << platform::utf16ToUtf8(port.portName) << " serves " << request.deviceUri
            << (platform::BuiltinSpooler::isProcessPort(port.portName) ? " for this job\n" : "\n");
    platform::LanguageMonitor* monitor = nullptr;
    DWORD error = ERROR_SUCCESS;
    const platform::PrinterInfo printer = queuePrinter(request, port, monitor, error);
    if (error != ERROR_SUCCESS) {
        err << "ERROR: The language monitor of the printer's driver cannot be loaded (error " << error
            << ")\n";
        return CUPS_BACKEND_STOP;
    }

    platform::JobInfo record;
    record.printerName = printer.printerName;
    record.document = platform::utf8ToUtf16(request.title);
    record.userName = platform::utf8ToUtf16(request.user);
    record.datatype =
        request.contentType == kCupsRawType ? std::u16string(u"RAW") : std::u16string(kRenderedDatatype);
    record.status = platform::JOB_STATUS_PRINTING;
    if (const DWORD e = platform::addJobRecord(record); e != ERROR_SUCCESS) {
        err << "ERROR: The job cannot be recorded (error " << e << ")\n";
        return CUPS_BACKEND_FAILED;
    }
    // The record is written at the job's start and end only: its changes meanwhile (the bytes sent, the
    // monitor's marks) concern this process alone.
    platform::holdJobRecordInProcess(record.jobId);
    struct RecordGuard {
        DWORD id;
        ~RecordGuard() { platform::deleteJobRecord(id); }
    } guard{record.jobId};

    const CancelWatch watch(record.jobId, cancelled);
    const platform::DocInfo doc{record.document, {}, record.datatype};
    std::unique_ptr<platform::SpoolerJob> job;
    // A printer that another user's port lock or another job holds is waited for here, as a spooler waits
    // for a busy port, for longer than the SDK service lets an idle lock stand against a waiting job: a job
    // queued behind such a lock prints once it ends, not at CUPS's next try of the queue.
    const auto busyEnd = std::chrono::steady_clock::now() + kBusyWait;
    bool toldBusy = false;
    for (;;) {
        error = monitor ? platform::startMonitorJob(*monitor, printer, doc, record.jobId, job)
                        : platform::BuiltinSpooler().startJob(printer, doc, job);
        if (error != ERROR_BUSY || std::chrono::steady_clock::now() >= busyEnd)
            break;
        if (!toldBusy) {
            err << "INFO: The printer is busy with another program's work; the job waits for it\n"
                << std::flush;
            toldBusy = true;
        }
        const auto retryAt = std::chrono::steady_clock::now() + kBusyRetry;
        while (!(cancelled && *cancelled) && std::chrono::steady_clock::now() < retryAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (cancelled && *cancelled) {
            err << "INFO: The job was cancelled\n";
            return CUPS_BACKEND_CANCEL;
        }
    }
    if (error != ERROR_SUCCESS || !job) {
        err << "ERROR: The port " << platform::utf16ToUtf8(port.portName)
            << " cannot be opened: " << inWords(error == ERROR_SUCCESS ? ERROR_OPEN_FAILED : error) << "\n";
        return exitCodeFor(error == ERROR_SUCCESS ? ERROR_OPEN_FAILED : error, false);
    }
    bool anythingSent = false;
    auto endCancelled = [&] {
        job->abort();
        err << "INFO: The job was cancelled\n";
        return CUPS_BACKEND_CANCEL;
    };

    std::vector<std::uint8_t> buffer(65536);
    const int rounds = request.fromFile ? std::max(1, request.copies) : 1;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0 && ::lseek(request.inputFd, 0, SEEK_SET) != 0) {
            err << "ERROR: The job file cannot be read again for its copies\n";
            job->abort();
            return CUPS_BACKEND_FAILED;
        }
        for (;;) {
            if (cancelled && *cancelled)
                return endCancelled();
            // SIGTERM may reach another thread of the process, so the wait for input looks at the flag.
            pollfd input{request.inputFd, POLLIN, 0};
            if (cancelled) {
                const int ready = ::poll(&input, 1, 100);
                if (ready == 0 || (ready < 0 && errno == EINTR))
                    continue;
            }
            const ssize_t n = ::read(request.inputFd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                err << "ERROR: The job cannot be read\n";
                job->abort();
                return CUPS_BACKEND_FAILED;
            }
            if (n == 0)
                break;
            DWORD written = 0;
            const DWORD e = job->write(std::span<const std::uint8_t>(buffer.data(), std::size_t(n)), written);
            anythingSent = anythingSent || written > 0;
            if (cancelled && *cancelled)
                return endCancelled();
            if (e != ERROR_SUCCESS) {
                err << "ERROR: Writing to the port " << platform::utf16ToUtf8(port.portName)
                    << " failed: " << inWords(e) << "\n";
                job->abort();
                return exitCodeFor(e, anythingSent);
            }
        }
    }
    if (cancelled && *cancelled)
        return endCancelled();
    if (const DWORD e = job->end(); e != ERROR_SUCCESS) {
        err << "ERROR: The printer did not take the whole job: " << inWords(e) << "\n";
        return exitCodeFor(e, true);
    }
    return CUPS_BACKEND_OK;
}

} // namespace backend
