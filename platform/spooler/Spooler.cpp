#include "Spooler.h"

#include "BuiltinSpooler.h"
#include "CupsSpooler.h"
#include "JobRecords.h"
#include "PrintMonitor.h"
#include "platform/codepage/CodePage.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CaseFold.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

std::mutex backendMutex;
std::unique_ptr<SpoolerBackend> installed;

constexpr std::u16string_view kXcvPortPrefix = u",XcvPort ";

// A wide text field of a fixed number of characters, always ended by a zero within the field.
void putText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t chars, std::u16string_view text) {
    const std::size_t n = std::min(text.size(), chars - 1);
    for (std::size_t i = 0; i < n; ++i)
        putU16(b, at + 2 * i, text[i]);
}

// A document with its job record, which lives as long as the document does.
class RecordedJob final : public SpoolerJob {
public:
    RecordedJob(std::unique_ptr<SpoolerJob> job, DWORD jobId) : job_(std::move(job)), jobId_(jobId) {}
    ~RecordedJob() override {
        job_.reset();
        deleteJobRecord(jobId_);
    }
    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override {
        return job_->write(data, written);
    }
    DWORD read(std::span<std::uint8_t> buffer, DWORD& read) override { return job_->read(buffer, read); }
    DWORD end() override { return job_->end(); }
    void abort() override { job_->abort(); }

private:
    std::unique_ptr<SpoolerJob> job_;
    DWORD jobId_;
};

std::u16string userName() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return utf8ToUtf16(pw->pw_name);
    return utf8ToUtf16(std::to_string(geteuid()));
}

std::u16string machineName() {
    char host[256] = {};
    return gethostname(host, sizeof host - 1) == 0 ? utf8ToUtf16(host) : std::u16string();
}

// The driver's language monitor, when the printer's driver names one.
DWORD driverMonitor(const PrinterInfo& printer, LanguageMonitor*& monitor) {
    monitor = nullptr;
    DriverInfo driver;
    if (printer.driverName.empty() || findPrinterDriver(printer.driverName, driver) != ERROR_SUCCESS ||
        driver.monitorName.empty())
        return ERROR_SUCCESS;
    return LanguageMonitor::get(driver.monitorName, monitor);
}

} // namespace

// The document open on a handle, and how the last one ended.
struct PrinterJobState {
    std::unique_ptr<SpoolerJob> job;
    bool pageOpen = false;
    DWORD firstError = ERROR_SUCCESS; // of a write in the open document
    DWORD lastResult = ERROR_SUCCESS; // of the last document that ended
};

PrinterJobState* jobState(const PrinterHandle& printer) {
    return printer.job_.get();
}

void PrinterHandle::close() {
    if (job_ && job_->job) {
        job_->job->abort();
        job_->job.reset();
    }
    kind_ = Kind::None;
    name_.clear();
    job_.reset();
}

DWORD SpoolerBackend::startJob(const PrinterInfo&, const DocInfo&, std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    return ERROR_NOT_SUPPORTED;
}

DWORD SpoolerBackend::setPortStatus(std::u16string_view, const PortStatus&) {
    return ERROR_NOT_SUPPORTED;
}

DWORD SpoolerBackend::getPortStatus(std::u16string_view, PortStatus& out) {
    out = {};
    return ERROR_NOT_SUPPORTED;
}

SpoolerBackend& spoolerBackend() {
    std::lock_guard lock(backendMutex);
    if (!installed) {
        const char* chosen = std::getenv("KBX_SPOOLER");
        if (chosen && std::strcmp(chosen, "cups") == 0)
            installed = std::make_unique<CupsSpooler>();
        else
            installed = std::make_unique<BuiltinSpooler>();
    }
    return *installed;
}

void setSpoolerBackend(std::unique_ptr<SpoolerBackend> backend) {
    std::lock_guard lock(backendMutex);
    installed = std::move(backend);
}

DWORD openPrinter(std::u16string_view name, PrinterHandle& out) {
    out.close();
    if (name.starts_with(kXcvPortPrefix)) {
        const std::u16string_view portName = name.substr(kXcvPortPrefix.size());
        PortInfo port;
        if (const DWORD e = spoolerBackend().findPort(portName, port); e != ERROR_SUCCESS)
            return e;
        out.kind_ = PrinterHandle::Kind::XcvPort;
        out.name_ = port.portName;
        return ERROR_SUCCESS;
    }
    PrinterInfo printer;
    if (const DWORD e = spoolerBackend().findPrinter(name, printer); e != ERROR_SUCCESS)
        return e;
    out.kind_ = PrinterHandle::Kind::Printer;
    out.name_ = printer.printerName;
    out.job_ = std::make_shared<PrinterJobState>();
    return ERROR_SUCCESS;
}

DWORD getPrinterInfo(const PrinterHandle& printer, PrinterInfo& out) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().findPrinter(printer.name(), out);
}

DWORD getPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD& type,
                     std::vector<std::uint8_t>& data) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().getPrinterData(printer.name(), valueName, type, data);
}

DWORD setPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD type,
                     std::span<const std::uint8_t> data) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().setPrinterData(printer.name(), valueName, type, data);
}

DWORD getPrinterDriverDirectory(std::u16string& windowsPath) {
    return spoolerBackend().printerDriverDirectory(windowsPath);
}

DWORD printerStatusOfPort(const PortStatus& status) {
    DWORD bits = 0;
    switch (status.dwStatus) {
    case PORT_STATUS_OFFLINE:
        bits = PRINTER_STATUS_OFFLINE;
        break;
    case PORT_STATUS_PAPER_JAM:
        bits = PRINTER_STATUS_PAPER_JAM;
        break;
    case PORT_STATUS_PAPER_OUT:
        bits = PRINTER_STATUS_PAPER_OUT;
        break;
    case PORT_STATUS_DOOR_OPEN:
        bits = PRINTER_STATUS_DOOR_OPEN;
        break;
    default:
        break;
    }
    if (status.dwStatus != 0 && status.dwSeverity == PORT_STATUS_TYPE_ERROR)
        bits |= PRINTER_STATUS_ERROR;
    return bits;
}

DWORD setPortStatus(std::u16string_view portName, const PortStatus& status) {
    return spoolerBackend().setPortStatus(portName, status);
}

DWORD getPortStatus(std::u16string_view portName, PortStatus& out) {
    return spoolerBackend().getPortStatus(portName, out);
}

DWORD getPrinterResolution(const PrinterHandle& printer, DWORD& dotsPerInch) {
    PrinterInfo info;
    if (const DWORD e = getPrinterInfo(printer, info); e != ERROR_SUCCESS)
        return e;
    dotsPerInch = info.resolution ? info.resolution : kDefaultPrinterResolution;
    return ERROR_SUCCESS;
}

DWORD startDocPrinter(PrinterHandle& printer, const DocInfo& doc, DWORD& jobId) {
    jobId = 0;
    PrinterJobState* state = jobState(printer);
    if (printer.kind() != PrinterHandle::Kind::Printer || !state)
        return ERROR_INVALID_HANDLE;
    if (state->job)
        return ERROR_INVALID_PRINTER_STATE;
    if (!doc.dataType.empty() && !equalsNoCase(doc.dataType, u"RAW"))
        return ERROR_INVALID_DATATYPE;
    PrinterInfo info;
    if (const DWORD e = spoolerBackend().findPrinter(printer.name(), info); e != ERROR_SUCCESS)
        return e;
    LanguageMonitor* monitor = nullptr;
    if (const DWORD e = driverMonitor(info, monitor); e != ERROR_SUCCESS)
        return e;
    JobInfo record;
    record.printerName = info.printerName;
    record.machineName = machineName();
    record.userName = userName();
    record.document = doc.docName;
    record.datatype = u"RAW";
    record.status = JOB_STATUS_PRINTING;
    if (const DWORD e = addJobRecord(record); e != ERROR_SUCCESS)
        return e;
    std::unique_ptr<SpoolerJob> job;
    DWORD e = monitor ? startMonitorJob(*monitor, info, doc, record.jobId, job)
                      : spoolerBackend().startJob(info, doc, job);
    if (e == ERROR_SUCCESS && !job)
        e = ERROR_INTERNAL_ERROR;
    if (e != ERROR_SUCCESS) {
        deleteJobRecord(record.jobId);
        return e;
    }
    state->job = std::make_unique<RecordedJob>(std::move(job), record.jobId);
    state->pageOpen = false;
    state->firstError = ERROR_SUCCESS;
    jobId = record.jobId;
    return ERROR_SUCCESS;
}

namespace {

// The open document of a handle, or the reason there is none.
DWORD openDocument(const PrinterHandle& printer, PrinterJobState*& state) {
    state = jobState(printer);
    if (printer.kind() != PrinterHandle::Kind::Printer || !state)
        return ERROR_INVALID_HANDLE;
    return state->job ? ERROR_SUCCESS : ERROR_SPL_NO_STARTDOC;
}

} // namespace

DWORD startPagePrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    state->pageOpen = true;
    return ERROR_SUCCESS;
}

DWORD writePrinter(PrinterHandle& printer, std::span<const std::uint8_t> data, DWORD& written) {
    written = 0;
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    const DWORD e = state->job->write(data, written);
    if (e != ERROR_SUCCESS && state->firstError == ERROR_SUCCESS)
        state->firstError = e;
    return e;
}

DWORD readPrinter(PrinterHandle& printer, std::span<std::uint8_t> buffer, DWORD& read) {
    read = 0;
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    return state->job->read(buffer, read);
}

DWORD endPagePrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    state->pageOpen = false;
    return ERROR_SUCCESS;
}

DWORD endDocPrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    DWORD result = ERROR_SUCCESS;
    if (state->firstError != ERROR_SUCCESS) {
        // A document with a lost part is not printed, whatever the port says at the end.
        state->job->abort();
        result = state->firstError;
    } else {
        result = state->job->end();
    }
    state->job.reset();
    state->pageOpen = false;
    state->lastResult = result;
    return result;
}

DWORD abortPrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    state->job->abort();
    state->job.reset();
    state->pageOpen = false;
    state->lastResult = ERROR_PRINT_CANCELLED;
    return ERROR_SUCCESS;
}

DWORD closePrinter(PrinterHandle& printer) {
    if (!printer.isOpen())
        return ERROR_INVALID_HANDLE;
    DWORD result = ERROR_SUCCESS;
    if (PrinterJobState* state = jobState(printer)) {
        result = state->job ? ERROR_PRINT_CANCELLED : state->lastResult;
    }
    printer.close();
    return result;
}

std::vector<std::uint8_t> encodePortData1(const PortInfo& port) {
    // PORT_DATA_1: name[64], version, protocol, size, reserved, host[49], SNMP community[33], double spool,
    // queue[33], IP address[16], 540 reserved bytes, 2 bytes of alignment, port number, SNMP enabled, SNMP
    // device index.
    std::vector<std::uint8_t> b(kPortData1Size, 0);
    putText(b, 0, 64, port.portName);
    putU32(b, 128, 1);
    putU32(b, kPortData1ProtocolOffset, port.protocol);
    putU32(b, 136, static_cast<DWORD>(kPortData1Size));
    putText(b, 144, 49, port.hostAddress);
    putText(b, 242, 33, u"public");
    putText(b, 312, 33, port.queue);
    putU32(b, 952, port.portNumber);
    return b;
}
static_assert(kPortData1Size == 952 + 12);

DWORD xcvData(const PrinterHandle& port, std::u16string_view dataName, std::span<const std::uint8_t> input,
              std::size_t outputCapacity, std::vector<std::uint8_t>& output) {
    output.clear();
    if (port.kind() != PrinterHandle::Kind::XcvPort)
        return ERROR_INVALID_HANDLE;
    PortInfo info;
    if (const DWORD e = spoolerBackend().findPort(port.name(), info); e != ERROR_SUCCESS)
        return e;
    if (info.monitorName != kStandardTcpIpMonitor)
        return ERROR_INVALID_FUNCTION;
    if (dataName == u"StatusPortNumber") {
        if (outputCapacity < 4)
            return ERROR_INSUFFICIENT_BUFFER;
        output.assign(4, 0);
        putU32(output, 0, info.statusPortNumber);
        return ERROR_SUCCESS;
    }
    if (dataName != u"GetConfigInfo")
        return ERROR_INVALID_FUNCTION;
    if (input.size() < kConfigInfoData1Size)
        return ERROR_INVALID_PARAMETER;
    const DWORD version = getU32(input, 128);
    if (version != 1)
        return ERROR_INVALID_LEVEL;
    if (outputCapacity < kPortData1Size)
        return ERROR_INSUFFICIENT_BUFFER;
    output = encodePortData1(info);
    return ERROR_SUCCESS;
}

} // namespace platform
