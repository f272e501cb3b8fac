#include "platform/spooler/PrinterConnection.h"

#include "platform/codepage/CodePage.h"
#include "platform/spooler/CupsLibrary.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace platform {
namespace {

constexpr int kServerTimeoutMs = 10000;
std::atomic<int> answerLimitMs{20000};

bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool queueChar(char c) {
    return hostChar(c) || c == '_';
}

// httpClose and ippDelete, whatever way a call leaves (a connection or a message is made by libcups, so it is
// loaded where one is closed or deleted).
struct HttpClose {
    void operator()(http_t* h) const { cupsCalls()->httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
struct IppDelete {
    void operator()(ipp_t* m) const { cupsCalls()->ippDelete(m); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// The whole answer of the server within its limit, however it trickles (every byte it sends would start the
// library's own time-out again): once the limit passed, the connection's socket is shut down, again after any
// reconnect, until the exchange ends.
class AnswerDeadline {
public:
    explicit AnswerDeadline(http_t* http) : http_(http) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerLimitMs.load());
        watch_ = std::thread([this, end] {
            std::unique_lock lock(mutex_);
            if (changed_.wait_until(lock, end, [this] { return done_; }))
                return;
            do
                ::shutdown(cupsCalls()->httpGetFd(http_), SHUT_RDWR);
            while (!changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; }));
        });
    }
    ~AnswerDeadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        watch_.join();
    }
    AnswerDeadline(const AnswerDeadline&) = delete;
    AnswerDeadline& operator=(const AnswerDeadline&) = delete;

private:
    http_t* http_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread watch_;
};

// Only once cupsCalls() gave the calls.
Http connectTo(const ShareName& share) {
    const CupsCalls& cups = *cupsCalls();
    return Http(cups.httpConnect2(share.host.c_str(), share.port, nullptr, AF_UNSPEC,
                                  HTTP_ENCRYPTION_IF_REQUESTED, 1, kServerTimeoutMs, nullptr));
}

std::string resourceOf(const ShareName& share) {
    return "/printers/" + share.queue;
}

ipp_t* requestFor(ipp_op_t operation, const ShareName& share) {
    const CupsCalls& cups = *cupsCalls();
    ipp_t* request = cups.ippNewRequest(operation);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      shareUri(share).c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                      cups.cupsUser());
    return request;
}

bool succeeded() {
    return cupsCalls()->cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

class ShareJob final : public SpoolerJob {
public:
    ShareJob(Http http, std::string resource) : http_(std::move(http)), resource_(std::move(resource)) {}
    ~ShareJob() override { abort(); }

    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override {
        written = 0;
        if (!http_)
            return ERROR_SPL_NO_STARTDOC;
        if (!data.empty() &&
            cupsCalls()->cupsWriteRequestData(http_.get(), reinterpret_cast<const char*>(data.data()),
                                              data.size()) != HTTP_STATUS_CONTINUE)
            return ERROR_WRITE_FAULT;
        written = static_cast<DWORD>(data.size());
        return ERROR_SUCCESS;
    }
    DWORD read(std::span<std::uint8_t>, DWORD& read) override {
        read = 0;
        return ERROR_NOT_SUPPORTED;
    }
    DWORD end() override {
        if (!http_)
            return ERROR_SPL_NO_STARTDOC;
        const AnswerDeadline deadline(http_.get());
        const Ipp response(cupsCalls()->cupsGetResponse(http_.get(), resource_.c_str()));
        const bool ok = response && succeeded();
        http_.reset();
        return ok ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    }
    // A request the server has not seen end is dropped with its connection.
    void abort() override { http_.reset(); }

private:
    Http http_;
    std::string resource_;
};

} // namespace

void setShareAnswerLimit(std::chrono::milliseconds limit) {
    answerLimitMs = int(limit.count());
}

bool parseShareName(std::u16string_view name, ShareName& out) {
    out = {};
    if (name.size() < 5 || name.substr(0, 2) != u"\\\\")
        return false;
    const std::string text = utf16ToUtf8(name.substr(2));
    const std::size_t slash = text.find('\\');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= text.size())
        return false;
    std::string host = text.substr(0, slash);
    out.queue = text.substr(slash + 1);
    // CUPS's IPP port (IPP_PORT, client.conf); where libcups cannot be loaded no connection is made anyway.
    const CupsCalls* cups = cupsCalls();
    out.port = cups ? cups->ippPort() : 631;
    if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        int port = 0;
        const char* begin = host.data() + colon + 1;
        const char* end = host.data() + host.size();
        const auto [stop, ec] = std::from_chars(begin, end, port);
        if (ec != std::errc() || stop != end || begin == end || port <= 0 || port > 65535)
            return false;
        out.port = port;
        host.resize(colon);
    }
    if (host.empty() || host.size() > 253 || out.queue.size() > 127)
        return false;
    for (char c : host)
        if (!hostChar(c))
            return false;
    for (char c : out.queue)
        if (!queueChar(c))
            return false;
    out.host = std::move(host);
    return true;
}

bool isShareName(std::u16string_view name) {
    ShareName share;
    return parseShareName(name, share);
}

std::string shareUri(const ShareName& share) {
    const CupsCalls* cups = cupsCalls();
    if (!cups)
        return {};
    char uri[HTTP_MAX_URI];
    cups->httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, share.host.c_str(),
                           share.port, "/printers/%s", share.queue.c_str());
    return uri;
}

DWORD openPrinterConnection(std::u16string_view name) {
    ShareName share;
    if (!parseShareName(name, share))
        return ERROR_INVALID_PRINTER_NAME;
    if (!cupsCalls())
        return ERROR_MOD_NOT_FOUND;
    const CupsCalls& cups = *cupsCalls();
    const Http http = connectTo(share);
    if (!http)
        return ERROR_INVALID_PRINTER_NAME;
    ipp_t* request = requestFor(IPP_OP_GET_PRINTER_ATTRIBUTES, share);
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                       wanted);
    const AnswerDeadline deadline(http.get());
    const Ipp response(cups.cupsDoRequest(http.get(), request, resourceOf(share).c_str()));
    if (!response || !succeeded() || !cups.ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        return ERROR_INVALID_PRINTER_NAME;
    return ERROR_SUCCESS;
}

DWORD startShareJob(std::u16string_view name, const DocInfo& doc, std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    ShareName share;
    if (!parseShareName(name, share))
        return ERROR_INVALID_PRINTER_NAME;
    if (!cupsCalls())
        return ERROR_MOD_NOT_FOUND;
    const CupsCalls& cups = *cupsCalls();
    Http http = connectTo(share);
    if (!http)
        return ERROR_BAD_NET_NAME;
    const Ipp request(requestFor(IPP_OP_PRINT_JOB, share));
    if (!doc.docName.empty())
        cups.ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                          utf16ToUtf8(doc.docName).c_str());
    cups.ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                      CUPS_FORMAT_RAW);
    const std::string resource = resourceOf(share);
    http_status_t sent;
    {
        const AnswerDeadline deadline(http.get());
        sent = cups.cupsSendRequest(http.get(), request.get(), resource.c_str(), CUPS_LENGTH_VARIABLE);
    }
    if (sent != HTTP_STATUS_CONTINUE)
        return ERROR_BAD_NET_NAME;
    out = std::make_unique<ShareJob>(std::move(http), resource);
    return ERROR_SUCCESS;
}

} // namespace platform
