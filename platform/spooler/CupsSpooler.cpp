/*
 * Turns the spooler's printer and job calls into requests to a CUPS server, made through a table
 * of libcups functions. An operation opens its own CupsConnection, checks get() before touching
 * cups(), sends one IPP request and maps the IPP status to a Win32 error with resultOf. Queue
 * listings pass through queryPrinters and readAttribute, and the port status is added afterwards.
 * A job keeps its connection for its whole life, from CupsJob::start through write to end, and is
 * cancelled if it is dropped before end succeeds. Stored device modes and printing to a file are
 * left to BuiltinSpooler.
 */
#include "CupsSpooler.h"
#include "CupsLibrary.h"
#include "CupsQueue.h"
#include "PrinterConnection.h"

#include "platform/codepage/CodePage.h"
#include "platform/win32/CaseFold.h"

#include <climits>
#include <cstring>

#include <unistd.h>

namespace platform {

namespace {

// http_t: one connection to the server (httpConnect2 / httpClose), libcups loaded for it.
class CupsConnection {
public:
    // cups_ is declared before http_, so it is already set when the initializer of http_ reads it;
    // swapping the two members would break this. Without the library no connection is tried and
    // http_ stays null. An attempt waits at most kConnectTimeoutMs, three seconds.
    CupsConnection()
        : cups_(cupsCalls()), http_(cups_ ? cups_->httpConnect2(cups_->cupsServer(), cups_->ippPort(),
                                                                nullptr, AF_UNSPEC, cups_->cupsEncryption(),
                                                                1, CupsSpooler::kConnectTimeoutMs, nullptr)
                                          : nullptr) {}
    ~CupsConnection() {
        if (http_)
            cups_->httpClose(http_);
    }
    // Not copyable, because a second owner would close the same http_t again.
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;
    http_t* get() const { return http_; }
    // The calls of the library; only while get() is not null.
    const CupsCalls& cups() const { return *cups_; }
    // Why get() is null: libcups cannot be loaded, or the server does not answer.
    DWORD failure() const { return cups_ ? RPC_S_SERVER_UNAVAILABLE : ERROR_MOD_NOT_FOUND; }

private:
    const CupsCalls* cups_;
    http_t* http_;
};

// ipp_t: a request or a response (ippDelete).
class IppMessage {
public:
    // ipp comes from a call of the library, loaded for an open CupsConnection.
    explicit IppMessage(ipp_t* ipp) : ipp_(ipp) {}
    // The message owns its ipp_t and may hold null, which is what a failed request yields.
    ~IppMessage() {
        if (ipp_)
            cupsCalls()->ippDelete(ipp_);
    }
    IppMessage(const IppMessage&) = delete;
    IppMessage& operator=(const IppMessage&) = delete;
    ipp_t* get() const { return ipp_; }

private:
    ipp_t* ipp_;
};

// Folds the IPP status codes into the Win32 errors that spooler callers know. The two other OK
// codes mean that the server took the request but ignored or replaced some attributes, so they
// count as success too. A code not listed here becomes ERROR_GEN_FAILURE.
DWORD resultOf(ipp_status_t status) {
    switch (status) {
    case IPP_STATUS_OK:
    case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
    case IPP_STATUS_OK_CONFLICTING:
        return ERROR_SUCCESS;
    case IPP_STATUS_ERROR_NOT_FOUND:
        return ERROR_INVALID_PRINTER_NAME;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        return ERROR_ACCESS_DENIED;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_NOT_POSSIBLE:
        return ERROR_INVALID_PRINTER_STATE;
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return ERROR_INVALID_DATATYPE;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
        return RPC_S_SERVER_UNAVAILABLE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Takes the first value of the attribute only. A value that is not a string gives null, which
// becomes an empty string.
std::u16string text(const CupsCalls& cups, ipp_attribute_t* a) {
    const char* s = cups.ippGetString(a, 0, nullptr);
    return s ? utf8ToUtf16(s) : std::u16string();
}

// Copies one attribute into p and ignores names it does not know. The state and the accepting flag
// go back separately, because the server may send the attributes in any order and queryPrinters
// judges both after the last one.
void readAttribute(const CupsCalls& cups, ipp_attribute_t* a, PrinterInfo& p, bool& accepting, int& state) {
    const char* name = cups.ippGetName(a);
    if (!name)
        return;
    if (!std::strcmp(name, "printer-name"))
        p.printerName = text(cups, a);
    else if (!std::strcmp(name, "printer-make-and-model"))
        p.driverName = text(cups, a);
    else if (!std::strcmp(name, "device-uri"))
        p.portName = text(cups, a);
    else if (!std::strcmp(name, "printer-info"))
        p.comment = text(cups, a);
    else if (!std::strcmp(name, "printer-location"))
        p.location = text(cups, a);
    else if (!std::strcmp(name, "printer-state"))
        state = cups.ippGetInteger(a, 0);
    else if (!std::strcmp(name, "printer-is-accepting-jobs"))
        accepting = cups.ippGetBoolean(a, 0) != 0;
    else if (!std::strcmp(name, "printer-is-shared") && cups.ippGetBoolean(a, 0))
        p.attributes |= PRINTER_ATTRIBUTE_SHARED;
    else if (!std::strcmp(name, "printer-resolution-default")) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = cups.ippGetResolution(a, 0, &y, &units);
        // A resolution per centimetre is converted to dots per inch with rounding: 118 per cm
        // gives (29972 + 50) / 100 = 300. Only the horizontal value is used, and a value of zero
        // or less leaves p.resolution as it was.
        if (x > 0)
            p.resolution = static_cast<DWORD>(units == IPP_RES_PER_CM ? (x * 254 + 50) / 100 : x);
    }
}

// Fills out with the server's queues. Errors return before the first queue is added, so out is
// empty on failure. Port status is not included: the callers add it with addQueuePortStatus for
// the queues they hand out.
DWORD queryPrinters(std::vector<PrinterInfo>& out) {
    out.clear();
    CupsConnection http;
    if (!http.get())
        return http.failure();
    const CupsCalls& cups = http.cups();
    // Limits the answer to the attributes that readAttribute understands. An attribute added there
    // must be named here as well, or the server need not send it.
    static const char* const wanted[] = {
        "printer-name",      "printer-make-and-model",    "device-uri",
        "printer-info",      "printer-location",          "printer-state",
        "printer-is-shared", "printer-is-accepting-jobs", "printer-resolution-default"};
    ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest takes the request and frees it.
    const IppMessage response(cups.cupsDoRequest(http.get(), request, "/"));
    // A server without any queue answers "not found". For a listing that is an empty result and
    // not an error, both here, where no response came, and below, where the status is in the
    // response.
    if (!response.get())
        return cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? ERROR_SUCCESS
                                                                  : resultOf(cups.cupsLastError());
    if (const DWORD e = resultOf(cups.ippGetStatusCode(response.get())); e != ERROR_SUCCESS)
        return cups.ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND ? ERROR_SUCCESS : e;
    ipp_attribute_t* a = cups.ippFirstAttribute(response.get());
    // The response is one flat list in which the attributes of a queue stand together in a printer
    // group, with a separator of another group tag between two queues. The first inner loop skips
    // to the next printer group, the second reads it to its end.
    while (a) {
        while (a && cups.ippGetGroupTag(a) != IPP_TAG_PRINTER)
            a = cups.ippNextAttribute(response.get());
        if (!a)
            break;
        PrinterInfo p;
        p.attributes = PRINTER_ATTRIBUTE_LOCAL;
        // Defaults for a queue whose answer lacks these attributes: it counts as idle and
        // accepting jobs.
        bool accepting = true;
        int state = IPP_PSTATE_IDLE;
        for (; a && cups.ippGetGroupTag(a) == IPP_TAG_PRINTER; a = cups.ippNextAttribute(response.get()))
            readAttribute(cups, a, p, accepting, state);
        // A stopped queue is shown as paused and offline. One that runs but refuses jobs is only
        // offline, without the paused status.
        if (state == IPP_PSTATE_STOPPED) {
            p.status |= PRINTER_STATUS_PAUSED;
            p.attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
        }
        if (!accepting)
            p.attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
        // A group without a printer name is dropped, since nothing could address that queue.
        if (!p.printerName.empty())
            out.push_back(std::move(p));
    }
    return ERROR_SUCCESS;
}

// One CUPS job on its own connection: created, its one document streamed, finished.
class CupsJob : public SpoolerJob {
public:
    // Creates the job on the server and opens its single document. out is set only once data can
    // be written; on an earlier return the local job is destroyed, and its destructor cancels
    // whatever had been created.
    static DWORD start(const std::string& queue, const std::string& title, std::unique_ptr<SpoolerJob>& out) {
        std::unique_ptr<CupsJob> job(new CupsJob(queue));
        if (!job->http_.get())
            return job->http_.failure();
        const CupsCalls& cups = job->http_.cups();
        job->id_ = cups.cupsCreateJob(job->http_.get(), queue.c_str(), title.c_str(), 0, nullptr);
        if (job->id_ <= 0)
            return resultOf(cups.cupsLastError());
        if (cups.cupsStartDocument(job->http_.get(), queue.c_str(), job->id_, title.c_str(), CUPS_FORMAT_RAW,
                                   1) != HTTP_STATUS_CONTINUE) {
            // The error is read before abort(), whose own library calls could replace the last
            // error. If the library reports no error although the document did not start, the
            // caller still gets a failure.
            const DWORD e = resultOf(cups.cupsLastError());
            job->abort();
            return e == ERROR_SUCCESS ? ERROR_GEN_FAILURE : e;
        }
        job->streaming_ = true;
        out = std::move(job);
        return ERROR_SUCCESS;
    }

    // A job dropped without end() is cancelled on the server. After a successful end() id_ is 0,
    // so nothing is sent.
    ~CupsJob() override { abort(); }

    // Sends the block whole or fails: written is either the full size or 0. An empty block
    // succeeds without a call. After a failure the job stays open until the caller aborts or
    // destroys it.
    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override {
        written = 0;
        if (!streaming_)
            return ERROR_INVALID_HANDLE;
        if (!data.empty() &&
            http_.cups().cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(data.data()),
                                              data.size()) != HTTP_STATUS_CONTINUE)
            return ERROR_WRITE_FAULT;
        written = static_cast<DWORD>(data.size());
        return ERROR_SUCCESS;
    }

    DWORD read(std::span<std::uint8_t>, DWORD& read) override {
        read = 0;
        return ERROR_NOT_SUPPORTED; // the queue's back-end keeps the printer's answers
    }

    // Closes the document so that the server can print it. It works once: streaming_ is cleared
    // first, so a second end() or a later write() returns ERROR_INVALID_HANDLE. Statuses above the
    // last OK code cancel the job.
    DWORD end() override {
        if (!streaming_)
            return ERROR_INVALID_HANDLE;
        streaming_ = false;
        const ipp_status_t status = http_.cups().cupsFinishDocument(http_.get(), queue_.c_str());
        if (status > IPP_STATUS_OK_CONFLICTING) {
            cancel();
            return resultOf(status);
        }
        // Gives up the id, so that the destructor does not cancel a job that was handed over
        // completely.
        id_ = 0;
        return ERROR_SUCCESS;
    }

    void abort() override {
        streaming_ = false;
        cancel();
    }

private:
    explicit CupsJob(std::string queue) : queue_(std::move(queue)) {}
    // Purges the job from the server if there is one. The id is cleared even when no connection
    // can be made, so cancelling is tried once, and calling abort() again does nothing.
    void cancel() {
        if (id_ > 0) {
            // The half-sent document's connection cannot carry another request; cancel on a fresh one.
            const CupsConnection other;
            if (other.get())
                other.cups().cupsCancelJob2(other.get(), queue_.c_str(), id_, 1);
            id_ = 0;
        }
    }

    std::string queue_;
    CupsConnection http_;
    int id_ = 0;
    bool streaming_ = false;
};

} // namespace

// Opens a connection and closes it again on return. With a server that does not answer this can
// take the full connect timeout.
bool CupsSpooler::serverAnswers() {
    const CupsConnection http;
    return http.get() != nullptr;
}

void CupsSpooler::addQueuePortStatus(PrinterInfo& queue) {
    // A queue's port is the spooler-layer port its device URI names ("kbxvq:/COM1").
    constexpr std::u16string_view kScheme = u"kbxvq:/";
    const std::u16string_view uri = queue.portName;
    if (uri.size() <= kScheme.size() || uri.substr(0, kScheme.size()) != kScheme ||
        uri[kScheme.size()] == u'/')
        return;
    PortStatus status;
    // The port's bits are added to those queryPrinters set. If the port gives no status, the queue
    // keeps what it has.
    if (getPortStatus(uri.substr(kScheme.size()), status) == ERROR_SUCCESS)
        queue.status |= printerStatusOfPort(status);
}

DWORD CupsSpooler::enumPrinters(std::vector<PrinterInfo>& out) {
    const DWORD e = queryPrinters(out);
    for (PrinterInfo& p : out)
        addQueuePortStatus(p);
    return e;
}

// Compares names without regard to case, and an empty name matches no queue. It lists with
// queryPrinters and not enumPrinters, so that only the port of the queue found is asked for its
// status.
DWORD CupsSpooler::findPrinter(std::u16string_view name, PrinterInfo& out) {
    std::vector<PrinterInfo> all;
    if (const DWORD e = queryPrinters(all); e != ERROR_SUCCESS)
        return e;
    for (auto& p : all) {
        if (!name.empty() && equalsNoCase(p.printerName, name)) {
            out = std::move(p);
            addQueuePortStatus(out);
            // The queue's stored device mode is the spooler layer's, kept with its printer data.
            PrinterInfo own;
            if (BuiltinSpooler::findPrinter(name, own) == ERROR_SUCCESS)
                out.devMode = std::move(own.devMode);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INVALID_PRINTER_NAME;
}

// Loads the stored record, replaces its device mode and writes it back. Other changes in printer
// are not taken over and raise no error.
DWORD CupsSpooler::setPrinter(const PrinterInfo& printer) {
    // Only the stored device mode can change, and only where the spooler layer keeps a record of the queue.
    PrinterInfo own;
    if (BuiltinSpooler::findPrinter(printer.printerName, own) != ERROR_SUCCESS)
        return ERROR_NOT_SUPPORTED;
    own.devMode = printer.devMode;
    return BuiltinSpooler::setPrinter(own);
}

namespace {

// A queue name CUPS takes: printable ASCII without blanks, slashes, '#' or quotes, at most 127 bytes.
bool queueNameValid(const std::string& name) {
    if (name.empty() || name.size() > 127)
        return false;
    // Bytes are compared as unsigned, so the bytes of a non-ASCII letter in UTF-8 are 128 or more
    // and are refused. The check also matters to callers that build a path from the name, as with
    // "/printers/" plus the queue.
    for (unsigned char c : name)
        if (c <= ' ' || c >= 127 || c == '/' || c == '#' || c == '\\' || c == '\'' || c == '"')
            return false;
    return true;
}

// The printer URI for an IPP request, with the path "/printers/" and the queue's name. It says
// localhost, but the request goes to whichever server the connection was opened to.
std::string queueUri(const CupsCalls& cups, const std::string& name) {
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/printers/%s", name.c_str());
    return uri;
}

} // namespace

// Downloads the queue's PPD into a new temporary file and returns its path. The caller owns that
// file and must delete it. An empty path means failure of any kind: a name that is not valid, no
// connection, no temporary file or no PPD.
std::filesystem::path cupsQueuePpdCopy(std::u16string_view name) {
    const std::string queue = utf16ToUtf8(name);
    if (!queueNameValid(queue))
        return {};
    CupsConnection http;
    if (!http.get())
        return {};
    const CupsCalls& cups = http.cups();
    char file[1024];
    const int fd = cups.cupsTempFd(file, sizeof file);
    if (fd < 0)
        return {};
    const http_status_t got = cups.cupsGetFd(http.get(), ("/printers/" + queue + ".ppd").c_str(), fd);
    ::close(fd);
    if (got != HTTP_STATUS_OK) {
        ::unlink(file);
        return {};
    }
    return file;
}

// Checks the name before connecting, so a bad name fails without a server. The response is held
// only to be freed; the result comes from the library's last error.
DWORD CupsSpooler::deletePrinter(std::u16string_view name) {
    const std::string queue = utf16ToUtf8(name);
    if (!queueNameValid(queue))
        return ERROR_INVALID_PRINTER_NAME;
    CupsConnection http;
    if (!http.get())
        return http.failure();
    const CupsCalls& cups = http.cups();
    ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_DELETE_PRINTER);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      queueUri(cups, queue).c_str());
    const IppMessage response(cups.cupsDoRequest(http.get(), request, "/admin/"));
    return resultOf(cups.cupsLastError());
}

DWORD CupsSpooler::addQueue(std::u16string_view name, const std::string& deviceUri,
                            const std::filesystem::path& ppd, std::u16string_view description) {
    const std::string queue = utf16ToUtf8(name);
    if (!queueNameValid(queue))
        return ERROR_INVALID_PRINTER_NAME;
    std::error_code ec;
    // Tested before connecting. The error_code overload makes an unreadable path count as missing
    // instead of throwing.
    if (!std::filesystem::is_regular_file(ppd, ec))
        return ERROR_FILE_NOT_FOUND;
    CupsConnection http;
    if (!http.get())
        return http.failure();
    const CupsCalls& cups = http.cups();
    // One operation both creates and changes a queue. The printer URI says which queue is meant
    // and belongs to the operation group; the settings follow in the printer group.
    ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      queueUri(cups, queue).c_str());
    cups.ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceUri.c_str());
    if (!description.empty())
        cups.ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                          utf16ToUtf8(description).c_str());
    // Accepting jobs and being idle are separate settings, and a queue needs both to print at
    // once.
    cups.ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    cups.ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    const IppMessage response(cups.cupsDoFileRequest(http.get(), request, "/admin/", ppd.c_str()));
    return resultOf(cups.cupsLastError());
}

std::string CupsSpooler::deviceUriOf(const PortInfo& port) {
    // A share's queue on its print server takes the printer's output as it is.
    if (ShareName share; parseShareName(port.portName, share))
        return shareUri(share);
    if (port.monitorName == kStandardTcpIpMonitor && port.protocol == PROTOCOL_RAWTCP_TYPE)
        return "kbxvq://" + utf16ToUtf8(port.hostAddress) + ":" + std::to_string(port.portNumber);
    std::string name = utf16ToUtf8(port.portName);
    // Drops one trailing colon, so "COM1:" becomes "kbxvq:/COM1", the form whose port name
    // addQueuePortStatus reads back.
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    return "kbxvq:/" + name;
}

// A document with an output file goes to the built-in spooler and never reaches the server. out is
// emptied first, so a failed CUPS start leaves no earlier job in it.
DWORD CupsSpooler::startJob(const PrinterInfo& printer, const DocInfo& doc,
                            std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    if (!doc.outputFile.empty())
        return BuiltinSpooler::startJob(printer, doc, out);
    return CupsJob::start(utf16ToUtf8(printer.printerName), utf16ToUtf8(doc.docName), out);
}

} // namespace platform
