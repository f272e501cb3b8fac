#include "Pipe2.h"

#define KBX_LOG_SOURCE ".\\sSec"
#include "SrvLog.h"

#include "platform/pipe/PipeName.h"

#include <algorithm>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

using sdk::kSdkIpcHeaderSize;

namespace {

// The pipe layer's results as this wire reports them.
DWORD readResult(DWORD e) {
    switch (e) {
    case ERROR_SUCCESS:
    case ERROR_TIMEOUT:
    case ERROR_CANCELLED:
    case ERROR_BROKEN_PIPE:
        return e;
    case ERROR_INVALID_DATA:
        return sdk::kErrTooMuchData; // a message longer than the pipe takes
    default:
        return sdk::kErrRequestAborted;
    }
}

DWORD cappedReply(const sdk::SdkIpcHeader& h) {
    return std::min(h.dwRespBufSize, sdk::kSdkMaxRespBufSize);
}

} // namespace

void CSecurity::BuildSecurityAttributes() {
    socketMode = 0666;
    folderMode = 0755;
}

std::span<BYTE> SdkRequest::data() {
    return std::span<BYTE>(room).first(std::min<std::size_t>(room.size(), header.dwDataLen));
}

std::span<BYTE> SdkRequest::reply() {
    return std::span<BYTE>(room).first(std::min<std::size_t>(room.size(), cappedReply(header)));
}

CPipe2::CPipe2(std::shared_ptr<platform::PipeCancel> cancel) : cancel_(std::move(cancel)) {
    security_.BuildSecurityAttributes();
}

CPipe2::~CPipe2() {
    Close();
}

const char16_t* CPipe2::logName() const {
    return logName_.empty() ? u"NO_PIPE" : logName_.c_str();
}

BOOL CPipe2::CreatePipe(std::u16string_view portName, int number) {
    Close();
    pipeName_ = sdk::sdkPipeName(portName, number);
    logName_ = pipeName_.substr(pipeName_.find(u"\\pipe\\"));
    if (number > 0) {
        const std::u16string asb = sdk::sdkEventName(portName, number, u"ASB");
        // Unnamed: nobody can open, plant or keep them by name; the client gets them over its own connection,
        // so no file changes owner (which would need a capability the service's unit does not grant).
        const DWORD ea = platform::createEvent(u"", false, false, hAsb_);
        const DWORD es = platform::createEvent(u"", false, false, hScn_);
        platform::UniqueFd asbFile, scnFile;
        if (hAsb_ && hScn_ &&
            (platform::shareObject(hAsb_, asbFile) != ERROR_SUCCESS ||
             platform::shareObject(hScn_, scnFile) != ERROR_SUCCESS)) {
            hAsb_.close();
            hScn_.close();
        }
        KBX_SLOG(LOG_DEBUG, u"CreateNamedEventSrv P:[0x%x] S:[0x%x][%s]", unsigned(ea), unsigned(es),
                 asb.c_str());
        if (!hAsb_ || !hScn_) {
            KBX_SLOG(LOG_ERROR, u"[%s] EventHandle Create error. [ASB:0x%x] [SCN:0x%x]", logName(),
                     unsigned(hAsb_.valid()), unsigned(scnFile.valid()));
            Close();
            return FALSE;
        }
        clientEvents_.push_back(std::move(asbFile));
        clientEvents_.push_back(std::move(scnFile));
    }
    platform::PipeServerOptions options;
    options.folder = platform::machineSocketFolder(sdk::kSdkSocketFolderName);
    options.socketMode = security_.socketMode;
    options.folderMode = security_.folderMode;
    // A request's header and data may come as one message.
    options.maxMessage = kSdkIpcHeaderSize + sdk::kSdkMaxDataLen;
    // Clients that wait for a one-instance pipe queue here: as many as the system allows, so that one
    // user's burst of connects does not turn others away (the root caps each user's connections it serves).
    options.backlog = SOMAXCONN;
    options.cancel = cancel_;
    if (const DWORD e = platform::PipeServer::create(pipeName_, options, server_); e != ERROR_SUCCESS) {
        KBX_SLOG(LOG_ERROR, u"[%s] CreateNamedPipe [err:%d]", logName(), int(e));
        Close();
        SetLastError(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CPipe2::waitFailed(DWORD e) {
    if (e == ERROR_CANCELLED)
        KBX_SLOG(LOG_WARNING, u"[%s] Cancelled.", logName());
    else
        KBX_SLOG(LOG_ERROR, u"[%s] ConnectNamedPipe [err:%d]", logName(), int(e));
    SetLastError(e);
    return FALSE;
}

BOOL CPipe2::ConnectPipe(DWORD waitMs) {
    const DWORD e = server_.accept(conn_, waitMs);
    if (e == ERROR_SUCCESS) {
        SetLastError(0);
        return TRUE;
    }
    if (e == ERROR_TIMEOUT) {
        KBX_SLOG(LOG_DEBUG, u"[%s] [timeout:%dms]", logName(), int(waitMs));
        SetLastError(ERROR_TIMEOUT);
        return TRUE;
    }
    return waitFailed(e);
}

BOOL CPipe2::WaitForClient(DWORD waitMs) {
    const DWORD e = server_.waitForClient(waitMs);
    if (e == ERROR_SUCCESS || e == ERROR_TIMEOUT)
        return TRUE;
    return waitFailed(e);
}

CPipe2::Waiting CPipe2::TakeWaitingClient() {
    const DWORD e = server_.takeWaiting(conn_);
    if (e == ERROR_SUCCESS)
        return kTaken;
    if (e == ERROR_NO_DATA)
        return kGaveUp;
    if (e != ERROR_NO_MORE_ITEMS)
        KBX_SLOG(LOG_ERROR, u"[%s] ConnectNamedPipe [err:%d]", logName(), int(e));
    return kNoneWaiting;
}

bool CPipe2::ClientWaiting() {
    return server_.waitForClient(0) == ERROR_SUCCESS;
}

BOOL CPipe2::AcceptClient() {
    if (conn_.sendAccepted() == ERROR_SUCCESS)
        return TRUE;
    conn_.close();
    return FALSE;
}

DWORD CPipe2::ReadDataFromClt(BYTE* buffer, DWORD length, DWORD timeoutMs) {
    if (length == 0)
        return ERROR_SUCCESS;
    if (!conn_.valid())
        return ERROR_PIPE_NOT_CONNECTED;
    const std::span<BYTE> all(buffer, length);
    DWORD e = ERROR_SUCCESS;
    if (timeoutMs == INFINITE) {
        // Waiting for a request has no limit; once it has begun, the rest must follow.
        std::size_t got = 0;
        e = conn_.read(all, got, INFINITE);
        if (e == ERROR_SUCCESS && got < length)
            e = conn_.readAll(all.subspan(got), restTimeout_);
    } else {
        e = conn_.readAll(all, timeoutMs);
    }
    e = readResult(e);
    if (e == ERROR_BROKEN_PIPE)
        KBX_SLOG(LOG_DEBUG, u"[%s] Broken pipe. [err:%d]", logName(), int(e));
    else if (e != ERROR_SUCCESS && e != ERROR_TIMEOUT && e != ERROR_CANCELLED)
        KBX_SLOG(LOG_ERROR, u"[%s] ReadFile [err:%d]", logName(), int(e));
    return e;
}

DWORD CPipe2::discard(DWORD length, DWORD timeoutMs) {
    BYTE scratch[4096];
    // A rejected request's data keeps the pipe in step; a client that never sends it is not waited for
    // longer than for the rest of any message.
    const DWORD limit = std::min(timeoutMs, restTimeout_);
    while (length > 0) {
        const DWORD n = std::min<DWORD>(length, sizeof scratch);
        if (const DWORD e = ReadDataFromClt(scratch, n, limit); e != ERROR_SUCCESS)
            return e;
        length -= n;
    }
    return ERROR_SUCCESS;
}

BOOL CPipe2::ReadHeader(SdkRequest& out, DWORD timeoutMs) {
    out = SdkRequest{};
    sdk::SdkIpcBytes bytes{};
    if (const DWORD e = ReadDataFromClt(bytes.data(), kSdkIpcHeaderSize, timeoutMs); e != ERROR_SUCCESS) {
        SetLastError(e);
        return FALSE;
    }
    sdk::SdkIpcHeader h = sdk::decodeHeader(bytes);
    DWORD check = sdk::checkHeader(h);
    // The total size names the data that follows: one that disagrees with the data length is a header
    // whose sizes cannot both be believed.
    if (check == ERROR_SUCCESS &&
        std::uint64_t(h.dwTotalSize) != std::uint64_t(kSdkIpcHeaderSize) + std::uint64_t(h.dwDataLen))
        check = ERROR_INVALID_DATA;
    if (check == sdk::kErrBadSignature)
        KBX_SLOG(LOG_ERROR, u"[%s] Bad signature. [sig:0x%08x<>0x%08x]", logName(), h.dwSignature,
                 sdk::kSdkSignature);
    else if (check == ERROR_INVALID_DATA)
        KBX_SLOG(LOG_ERROR, u"[%s:----:%04d] Bad size. [size:%d<%d]", logName(), int(h.dwSessionId),
                 int(h.dwTotalSize), int(kSdkIpcHeaderSize));
    else if (check == sdk::kErrBadVersion)
        KBX_SLOG(LOG_ERROR, u"[%s:----:%04d] Bad version. [ver:%d<>%d]", logName(), int(h.dwSessionId),
                 int(h.dwVersion), int(sdk::kSdkVersion));

    const DWORD dataTimeout = timeoutMs == INFINITE ? restTimeout_ : timeoutMs;
    if (check != ERROR_SUCCESS) {
        h.dwSignature = sdk::kSdkSignature;
        h.dwVersion = sdk::kSdkVersion;
        h.dwError = check;
        if (discard(h.dwDataLen, h.dwTimeout) != ERROR_SUCCESS)
            out.dropClient = true;
        out.header = h;
        return TRUE;
    }
    h.dwError = 0;
    h.dwWritten = 0;
    h.cbReturned = 0;
    if (h.dwDataLen > sdk::kSdkMaxDataLen) {
        // More than the wire carries: answered as a request whose room could not be had, its data read
        // and dropped so that the pipe stays in step and the client keeps it.
        KBX_SLOG(LOG_ERROR, u"[%s:----:%04d] Bad data length. [len:%u>%u]", logName(), int(h.dwSessionId),
                 h.dwDataLen, sdk::kSdkMaxDataLen);
        h.dwError = ERROR_OUTOFMEMORY;
        h.dwTotalSize = kSdkIpcHeaderSize;
        if (discard(h.dwDataLen, h.dwTimeout) != ERROR_SUCCESS)
            out.dropClient = true;
        out.header = h;
        return TRUE;
    }
    const std::uint64_t roomSize = std::max<std::uint64_t>(h.dwDataLen, cappedReply(h));
    try {
        out.room.assign(static_cast<std::size_t>(roomSize), 0);
        h.dwTotalSize = static_cast<DWORD>(kSdkIpcHeaderSize + cappedReply(h));
    } catch (const std::bad_alloc&) {
        out.room.clear();
        h.dwError = ERROR_OUTOFMEMORY;
        h.dwTotalSize = kSdkIpcHeaderSize;
    }
    if (h.dwError == ERROR_SUCCESS) {
        if (const DWORD e = ReadDataFromClt(out.room.data(), h.dwDataLen, dataTimeout); e != ERROR_SUCCESS) {
            h.dwError = e;
            out.dropClient = true;
        }
    } else if (discard(h.dwDataLen, h.dwTimeout) != ERROR_SUCCESS) {
        out.dropClient = true;
    }
    out.header = h;
    return TRUE;
}

BOOL CPipe2::WriteDataToClt(const BYTE* buffer, DWORD length, std::span<const int> descriptors) {
    if (!conn_.valid()) {
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
        return FALSE;
    }
    const DWORD e = conn_.write(std::span<const BYTE>(buffer, length), writeTimeout_, nullptr, descriptors);
    if (e == ERROR_SUCCESS)
        return TRUE;
    if (e == ERROR_NO_DATA)
        KBX_SLOG(LOG_DEBUG, u"[%s] No data.", logName());
    else if (e == ERROR_TIMEOUT)
        KBX_SLOG(LOG_WARNING, u"[%s] WriteFile timeout. [timeout:%d]", logName(), int(writeTimeout_));
    else
        KBX_SLOG(LOG_ERROR, u"[%s] WriteFile [err:%d]", logName(), int(e));
    SetLastError(e);
    return FALSE;
}

BOOL CPipe2::WriteReply(SdkRequest& request, bool keepConnected) {
    sdk::SdkIpcHeader& h = request.header;
    if (keepConnected)
        h.dwCtrlCode |= sdk::kCtrlKeepConnected;
    std::size_t n = 0;
    if (h.dwError == ERROR_SUCCESS) {
        n = std::min<std::size_t>(h.cbReturned, request.reply().size());
        h.cbReturned = static_cast<DWORD>(n);
    }
    const sdk::SdkIpcBytes bytes = sdk::encodeHeader(h);
    // Open files go with the header of a reply that succeeded; a client that takes none gets them closed.
    std::vector<int> files;
    if (h.dwError == ERROR_SUCCESS)
        for (const platform::UniqueFd& f : request.handOver)
            files.push_back(f.get());
    const BOOL sent = WriteDataToClt(bytes.data(), kSdkIpcHeaderSize, files);
    request.handOver.clear();
    if (!sent)
        return FALSE;
    return n == 0 || WriteDataToClt(request.room.data(), static_cast<DWORD>(n));
}

void CPipe2::DisconnectPipe() {
    conn_.close();
}

void CPipe2::AdoptConnection(CPipe2& listener) {
    conn_ = std::move(listener.conn_);
    pipeName_ = listener.pipeName_;
    logName_ = listener.logName_;
}

void CPipe2::Close() {
    conn_.close();
    server_.close();
    hAsb_.close();
    hScn_.close();
    clientEvents_.clear();
    pipeName_.clear();
    logName_.clear();
}
