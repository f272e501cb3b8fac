#pragma once
// One printer port of the SDK service inside this process, shared by every session on that port: its three
// pipes (root, print, this process's dynamic pipe), the open-port request, the nested printer lock, the
// re-creation of the pipes when the service restarted, the server-monitor thread that turns the service's
// status events into per-session notifications, and the client rings of status and external data.

#include "PipeClient.h"

#include "platform/kernel/KernelObjects.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

inline constexpr int kMaxSessions = 8;
inline constexpr int kStatusKind = 0;
inline constexpr int kExternalKind = 1;

// The position of one reader in a client ring.
struct CltRingPos {
    DWORD CreateId = 0;
    DWORD counter = 0;
};

// The status block formats of the two kinds.
struct StatusFormat {
    BYTE blockLength;
    BYTE firstMask, firstValue, nextMask, nextValue;
    std::array<BYTE, 8> defaultBlock;
};
extern const StatusFormat StatusFormatTable[2];

// Copies the lower-cased name with one trailing ':' removed and \ < > : " / | ? * replaced by '_'.
std::u16string NormalizePortName(std::u16string_view name);

class CPortObj {
public:
    static constexpr int kRootPipeIndex = 0;
    static constexpr int kPrintPipeIndex = 1;
    static constexpr int kDynamicPipeIndex = 2;

    CPortObj(std::u16string serviceName, std::u16string portName, DWORD openOptions);
    ~CPortObj();
    CPortObj(const CPortObj&) = delete;
    CPortObj& operator=(const CPortObj&) = delete;

    DWORD startError() const { return startError_; }
    const std::u16string& portName() const { return portName_; }
    DWORD openOptions() const { return openOptions_; }
    bool remote() const { return false; }
    DWORD monitorInterval() const { return monitorInterval_; }
    int dynamicPipeNumber() const { return dynamicNumber_; }

    DWORD AccessToSrv(WORD callNo, DWORD code, const BYTE* data, DWORD dataLen, DWORD* written, BYTE* reply,
                      DWORD replySize, DWORD* replyLen, sdk::SepBufInfo* bufInfo, std::uint64_t* qwParam,
                      DWORD timeoutMs, DWORD sendTimeoutMs);
    DWORD AccessDynPipe();

    BOOL CreateSessionEvent(DWORD handle);
    void CloseSessionEvents(DWORD handle);
    const platform::KernelHandle& sessionEvent(int kind, DWORD handle) const;

    DWORD StartThread();
    BOOL IsWakeupThread() const { return running_.load(); }
    void StopThread();

    DWORD GetCurAsbData(WORD callNo, BYTE* out, DWORD* length, int method, sdk::SepBufInfo* position,
                        int kind);
    DWORD GetRawAsbFromCltBuf(WORD callNo, BYTE* out, DWORD size, CltRingPos* reader, int kind);
    // The cached status of both kinds is dropped (the port lost its last session).
    void MarkStatusEmpty();
    void SetNotified(int kind);

    // Sessions of this process on the port; guarded by the library lock.
    int users = 0;
    std::recursive_mutex startLock;

private:
    struct Ring {
        std::vector<BYTE> data;
        DWORD CreateId = 0;
        DWORD counter = 0;
    };

    DWORD CreatePipeObject();
    DWORD RecreatePipes(unsigned generationSeen);
    void ReleasePipes();
    void ThreadIntervalServerMon();
    void notify(int kind);
    DWORD UpdatesASB(CltRingPos* reader, int kind, BYTE* out, DWORD size);
    void FilterAsbDataRingBuf(const BYTE* raw, DWORD count);
    void FilterExtDataRingBuf(const BYTE* raw, DWORD count);

    std::u16string serviceName_;
    std::u16string portName_;
    DWORD openOptions_ = 0;
    DWORD startError_ = 1;
    DWORD monitorInterval_ = 5000;
    int dynamicNumber_ = 0;

    // Exchanges hold it shared; re-creating the pipes holds it alone.
    std::shared_mutex pipesLock_;
    unsigned generation_ = 0;
    std::array<std::unique_ptr<CPipeClient>, 3> pipes_;
    platform::KernelHandle sharedAsb_;
    platform::KernelHandle sharedScn_;

    std::mutex lockLock_; // one lock or unlock decision at a time
    int lockCount_ = 0;
    DWORD lockId_ = 0;

    platform::KernelHandle stop_;
    platform::KernelHandle eventsChanged_;
    std::atomic<bool> running_{false};
    std::thread monitor_;
    std::array<std::array<platform::KernelHandle, kMaxSessions + 1>, 2> sessionEvents_;

    std::mutex ringLock_;  // one fetch at a time
    std::mutex cacheLock_; // the cached blocks; taken last, alone
    std::atomic<int> notified_[2] = {1, 1};
    std::atomic<int> statusInvalid_[2] = {1, 1};
    std::array<BYTE, 8> cached_[2] = {};
    DWORD cachedLength_[2] = {0, 0};
    sdk::SepBufInfo srvPos_[2];
    std::array<BYTE, 8> partial_[2] = {};
    DWORD partialCount_[2] = {0, 0};
    Ring rings_[2];
    std::vector<BYTE> raw_;
};
