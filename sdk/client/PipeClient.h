#pragma once
// The client end of one SDK pipe (root, print or a client's dynamic pipe): connecting, with the server's
// user checked before anything is sent, and one request and reply exchange at a time, matched by the
// request's check code.

#include "sdk/common/SdkIpc.h"

#include "platform/pipe/PipeConnection.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Results of the pipe client beyond the service's own.
inline constexpr DWORD kErrPipeBroken = 55;   // not connected, or unreachable while the service runs
inline constexpr DWORD kErrWriteFailed = 59;  // a write timed out
inline constexpr DWORD kErrNoService = 1060;  // the pipe is missing and the service is not running
inline constexpr DWORD kErrPipeBusy = 2402;   // the pipe stayed busy for the whole time-out
inline constexpr DWORD kErrInitFailed = 1114; // an event or a pipe client could not be made
inline constexpr DWORD kMaxRequestTimeout = 180000;
inline constexpr DWORD kMaxSendTimeout = 90000;

DWORD TickCount();

// The folder of the service's sockets and the user the service runs as (the folder's owner). 0 or an error:
// the folder is missing (1060) or others may write into it (5), so nothing there can be trusted.
DWORD SdkServiceEndpoint(std::filesystem::path& folder, uid_t& serviceUid);

class CPipeClient {
public:
    CPipeClient(std::u16string serviceName, std::u16string pipePath);
    ~CPipeClient();
    CPipeClient(const CPipeClient&) = delete;
    CPipeClient& operator=(const CPipeClient&) = delete;

    void setDynamic(bool dynamic) { dynamic_ = dynamic; }
    // Keeps up to count open files that come with the service's replies (the events of an open-port reply).
    void acceptDescriptors(std::size_t count) { descriptorsWanted_ = count; }
    // The open files that came so far; the caller owns them.
    std::vector<platform::UniqueFd> TakeDescriptors();
    bool dynamic() const { return dynamic_; }
    const std::u16string& fullName() const { return fullName_; }

    DWORD AccessToSrvCore(WORD callNo, DWORD lockId, DWORD ctrlCode, const BYTE* data, DWORD dataLen,
                          DWORD* written, BYTE* reply, DWORD replySize, DWORD* replyLen,
                          sdk::SepBufInfo* bufInfo, std::uint64_t* qwParam, DWORD timeoutMs, BOOL remote,
                          DWORD sendTimeoutMs);
    // Connects, waiting for a service that is starting (it runs but has no pipes yet, or starts with the
    // system) instead of failing at once.
    DWORD ConnectSrv(WORD callNo, DWORD timeoutMs);
    DWORD SendDataToSrv(WORD callNo, const BYTE* data, DWORD length, DWORD timeoutMs, BOOL remote);
    DWORD ReceiveDataFromSrv(WORD callNo, BYTE* buffer, DWORD length, DWORD timeoutMs, BOOL header);

private:
    DWORD ConnectOnce(WORD callNo, DWORD timeoutMs);

    std::u16string serviceName_;
    std::u16string fullName_;
    std::u16string shortName_;
    bool dynamic_ = false;
    std::size_t descriptorsWanted_ = 0;
    std::vector<platform::UniqueFd> passed_; // guarded by lock_
    std::shared_ptr<platform::PipeCancel> cancel_;
    std::timed_mutex turn_;
    std::mutex lock_; // qwParam and BufInfo copies
    platform::PipeConnection conn_;
};
