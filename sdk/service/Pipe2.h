#pragma once
// The service's end of one SDK pipe: the pipe name and, for a dynamic pipe, its two status events; waiting
// for a client, reading and checking requests, writing replies. Each pipe has one instance, so one client at
// a time holds it; the next one waits in its connect until this one is disconnected. The connected peer's
// credentials are kept for the session's checks.
//
// Sizes from a client are checked before anything is allocated: request data above kSdkMaxDataLen is refused
// with 87 and the client dropped unread, and reply room is capped at kSdkMaxRespBufSize (no reply is longer
// than a receive ring).

#include "sdk/common/SdkIpc.h"

#include "platform/kernel/KernelObjects.h"
#include "platform/pipe/PipeConnection.h"
#include "platform/pipe/PipeServer.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

// The access of the SDK pipes, in place of a security descriptor: every local user may connect; the folder
// of the sockets is the service user's alone. A dynamic pipe's events have no name anyone could open: they
// reach their one client as open files with the reply to its open-port request.
struct CSecurity {
    unsigned socketMode = 0;
    unsigned folderMode = 0;
    void BuildSecurityAttributes();
};

// One request as read from a pipe: the header and room for max(data, reply) bytes behind it.
struct SdkRequest {
    sdk::SdkIpcHeader header;
    std::vector<BYTE> room;
    // The client broke the protocol (or its data could not be read): answer if possible, then disconnect.
    bool dropClient = false;
    // The session's number of the connection it came on (0: not from a session's pipe).
    std::uint64_t connection = 0;
    // The client's uid (-1: not known).
    uid_t peer = uid_t(-1);
    // Open files that go to the client with the reply header (request 15: its dynamic pipe's events).
    std::vector<platform::UniqueFd> handOver;

    std::span<BYTE> data();
    // The reply data room: at most the client's reply buffer, within the cap.
    std::span<BYTE> reply();
};

class CPipe2 {
public:
    // Time limits of the wire.
    static constexpr DWORD kRestTimeout = 20000;  // the rest of a message once its first bytes came
    static constexpr DWORD kWriteTimeout = 20000; // each reply write

    explicit CPipe2(std::shared_ptr<platform::PipeCancel> cancel);
    ~CPipe2();
    CPipe2(const CPipe2&) = delete;
    CPipe2& operator=(const CPipe2&) = delete;

    // portName "sdk_root" with number -1 for the root pipe; 0 the print pipe; 1 to 127 a dynamic pipe with
    // its two status events, whose open files for the client TakeClientEvents gives.
    BOOL CreatePipe(std::u16string_view portName, int number);
    // The dynamic pipe's events (ASB, SCN) as new open files for its client; empty once taken.
    std::vector<platform::UniqueFd> TakeClientEvents() { return std::move(clientEvents_); }
    // TRUE: a client is connected, or the wait timed out (last error 1460, no client). FALSE: cancelled or
    // failed.
    BOOL ConnectPipe(DWORD waitMs);
    // For a server that chooses whom it serves first: waits until a client waits (FALSE: cancelled or
    // failed), takes the next waiting one without answering it yet (one that gave up is passed over), and
    // answers the one taken (FALSE: it gave up meanwhile; it is disconnected).
    BOOL WaitForClient(DWORD waitMs);
    enum Waiting { kTaken, kGaveUp, kNoneWaiting };
    Waiting TakeWaitingClient();
    BOOL AcceptClient();
    // A client waits to be taken (while another is served).
    bool ClientWaiting();
    // FALSE when nothing could be read (last error set); TRUE with a request, which may carry dwError.
    BOOL ReadHeader(SdkRequest& out, DWORD timeoutMs);
    DWORD ReadDataFromClt(BYTE* buffer, DWORD length, DWORD timeoutMs);
    // descriptors: open files that go with the first message.
    BOOL WriteDataToClt(const BYTE* buffer, DWORD length, std::span<const int> descriptors = {});
    // Writes the reply header and, when dwError is 0, cbReturned bytes of the reply room.
    BOOL WriteReply(SdkRequest& request, bool keepConnected);
    void DisconnectPipe();
    void Close();
    // Takes over the client that listener has just accepted, so that listener may accept the next one while
    // this pipe serves it.
    void AdoptConnection(CPipe2& listener);

    bool connected() const { return conn_.valid(); }
    const platform::PeerCredentials& peer() const { return conn_.peer(); }
    const platform::KernelHandle& asbEvent() const { return hAsb_; }
    const platform::KernelHandle& scnEvent() const { return hScn_; }
    const std::u16string& pipeName() const { return pipeName_; }
    // The name from "\pipe\" on, for log lines; "NO_PIPE" while there is none.
    const char16_t* logName() const;

    // Tests shorten the wire's limits.
    void setTimeouts(DWORD restMs, DWORD writeMs) {
        restTimeout_ = restMs;
        writeTimeout_ = writeMs;
    }

private:
    DWORD discard(DWORD length, DWORD timeoutMs);
    BOOL waitFailed(DWORD e);

    CSecurity security_;
    std::shared_ptr<platform::PipeCancel> cancel_;
    platform::KernelHandle hAsb_;
    platform::KernelHandle hScn_;
    std::vector<platform::UniqueFd> clientEvents_;
    std::u16string pipeName_;
    std::u16string logName_;
    platform::PipeServer server_;
    platform::PipeConnection conn_;
    DWORD restTimeout_ = kRestTimeout;
    DWORD writeTimeout_ = kWriteTimeout;
};
