#pragma once
// CSSdk, the port session: the service's object for one printer port, shared by every client of that port.
// It holds the port of the port layer, the session status word, the lock, the receive rings and the status
// analysis (its bases), runs the monitor thread that reads the printer, the print pipe thread and one
// thread per client's dynamic pipe, and serves the requests of the wire.
//
// Lock order where two are held: session lock, then a gate (port-open or I/O), then the status lock.
//
// Locks, cancels and resets belong to users: a lock is held by the user who took it, and neither another
// user's unlock nor cancel touches it; a reset or a cancel of an unlocked port is served for the users who
// hold a dynamic pipe of the session. Root and the service's own user act for everyone.

#include "Analyze.h"
#include "Pipe2.h"
#include "RepeatLine.h"
#include "SrvEvent.h"
#include "port/Globals.h"

#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

// The time limits of the sessions (milliseconds); tests shorten some of them.
struct SessionTimings {
    DWORD threadStart = 5000;     // a new thread reports readiness
    DWORD dynamicConnect = 15000; // a dynamic pipe's client comes
    DWORD printRead = 20000;      // the next request on the print pipe
    DWORD lastClientClose = 1000; // the port closes after the last client gave it up
    DWORD settle = 1000;          // after a reset or a configuration change
    DWORD cancelWindow = 10000;   // direct I/O refused after a cancel
    DWORD firstData = 1000;       // the port counts as having answered once open that long
    DWORD rawDataPolling = 10001; // the monitor polls fast that long after a raw-data request
    DWORD idlePolling = 1000;     // else
    DWORD idleLock = 30000;       // a lock that another user waits behind, without a request of its holder
};
void SetSessionTimings(const SessionTimings& timings);
SessionTimings GetSessionTimings();

// The service-wide open options word handed to every pfnOpenPort.
DWORD GetServiceOpenOptions();
void SetServiceOpenOptions(DWORD options);

// pfnOpenPort's result: opened, or still open with its handle (a delayed close had not yet run).
inline bool opened(DWORD result, PortHandle handle) {
    return result == ERROR_SUCCESS || (result == ERROR_ALREADY_EXISTS && handle != 0);
}

class CSSdk : public CAnalyze {
public:
    static constexpr int kSlots = 128;
    static constexpr DWORD kMonitorId = 6000;
    // Dynamic pipes one user (but root and the service's own) may hold in one session, so that no user
    // takes every pipe of a port.
    static constexpr std::ptrdiff_t kMaxPipesPerUid = 32;
    enum PipeKind { kPrintKind = 1, kDynamicKind = 2 };

    CSSdk(std::u16string portName, DWORD openOptions, uid_t opener);
    ~CSSdk() override;

    // Opens the port and starts the session's threads the first time, once; later callers wait for that
    // open and get its result. Construction does no port I/O, so the root makes sessions under its lock.
    bool OpenOnce();
    BOOL bOpenObj() const { return bOpenObj_; }
    // A client of another request holds a dynamic pipe of the session.
    bool HasDynamicClients();
    BOOL OpenSdkObj();
    void CloseSdkObj();

    // One request read from one of the session's pipes, from a peer of that uid.
    void AnalyzeClientReq(SdkRequest& request, uid_t peer);

    DWORD WritePort(DWORD requestId, const BYTE* data, DWORD length, DWORD* written, DWORD timeoutMs);
    DWORD ReadPort(BYTE* buffer, DWORD* read);
    DWORD ResetPort(DWORD requestId);
    DWORD SyncConfig(DWORD requestId, DWORD flag, const char16_t* settings);

    BOOL CreateThreads();
    // Request 15 after the root found or made the session: a dynamic pipe for the client of that uid.
    BOOL CreateThreadsEx(SdkRequest& request, uid_t client);
    void DeleteThreads();
    BOOL PowerManagement(DWORD mode);

    void SetOpenOptions(DWORD options) { openOptions_ = options; }
    DWORD OpenOptions() const { return openOptions_; }
    DWORD Status();

    bool PortOpen();

protected:
    void RefreshPortEvent(DWORD kind) override;

private:
    // Status word changes, each under the status lock.
    void setStatus(DWORD bits);
    void clearStatus(DWORD bits);
    bool hasStatus(DWORD bits);

    bool mayControl(uid_t peer);
    // A lock belongs to the connection it was taken on: only that one's failure or end lets it go, and the
    // print pipe stays with a client while its lock, or its user's, holds.
    bool lockedBy(std::uint64_t connection);
    bool keepPrintClient(std::uint64_t connection, uid_t peer);
    void releaseLockOf(std::uint64_t connection);
    // A lock holds against other users only while its holder uses it: a holder other than root that sent
    // nothing for the idle time while another user waits (a client queued on the print pipe, or a request
    // the lock refused) loses it, and its next request that needs the lock is refused (212).
    bool lockOutstayed(CPipe2& printPipe);
    // The lock is another user's (not root's) and has been idle that long: a request of waiter ends it.
    bool lockIdleAgainst(uid_t waiter);
    void takeLockAway(DWORD requestId);
    // Notes the request's use of the lock; true when it needs a lock that was taken away from its sender.
    bool needsLockTakenAway(const sdk::SdkIpcHeader& h, uid_t peer);
    void noteLockWaiter(uid_t peer);
    bool isPrivileged(uid_t peer) const;
    // Whose ring bytes a client may read: everyone's for root and the service's user, else its own and
    // nobody's.
    std::uint32_t readerOf(uid_t peer) const;

    // Request handlers.
    void DirectIo(SdkRequest& r);
    BOOL OutputClientDataToPrinter(SdkRequest& r);
    void InputDataFromPollingBuf(SdkRequest& r);
    void GetAsb(SdkRequest& r, bool withCommand);
    DWORD OutputAsbCmd(DWORD requestId, DWORD timeoutMs, DWORD selection);
    // A read pass of its own; with forBytes until a pass brings bytes (the answer of a command just sent).
    void WaitReadEvent(DWORD timeoutMs, bool forBytes = false);
    // The block of the type the session holds is the printer's present state (or its known absence).
    bool statusHeld(int type);
    bool waitGotData(DWORD timeoutMs);

    // Threads.
    void WatchPrinterResp();
    DWORD ReadDataFromPrinter(BYTE* buffer);
    void ListenClientReq(PipeKind kind, int number, uid_t expected);
    void closePortNoClients(DWORD requestId);
    void openPortForClient(int number);
    void endSerialUser(bool& counted, DWORD requestId);
    void setClientBit(int n, bool on);
    bool anyClient();
    void publishSpoolerStatus(DWORD status, bool clear);
    bool startThread(int slot, std::function<void()> body);

    enum OpenState { kNotOpened, kOpened, kOpenFailed };
    std::mutex csOpen_;
    OpenState openState_ = kNotOpened;
    // The thread table of the dynamic pipes, for requests of several clients at once.
    std::mutex csSlots_;
    std::recursive_mutex csSession_;
    std::mutex csStatus_;
    std::mutex csPipes_;
    BOOL bOpenObj_ = FALSE;
    std::shared_ptr<platform::PipeCancel> hStop_;
    SrvEvent hNotifyMonThr{false, false};
    SrvEvent hThreadStarted_{true, false};
    SrvEvent hReadDone_{true, false};
    SrvEvent hPortOpenGate_{false, true};
    SrvEvent hFirstData_{false, false};
    SrvEvent hIoGate_{false, true};
    DWORD sdkStatus_ = sdk::SSDK_OFFLINE;
    DWORD dwLockId_ = 0;
    uid_t lockUid_ = uid_t(-1);
    std::uint64_t lockConnection_ = 0;
    // Under the status lock: the holder's last request, another user's last request that met the lock, and
    // the lock taken away from its holder (id 0: none).
    std::uint64_t lockUsedTick_ = 0;
    std::uint64_t lockWaiterTick_ = 0;
    DWORD lostLockId_ = 0;
    uid_t lostLockUid_ = uid_t(-1);
    std::atomic<std::uint64_t> connections_{0};
    std::atomic<DWORD> bDataRead_{0};
    std::uint64_t cancelTick_ = 0;
    PortInfo portInfo_;
    std::atomic<DWORD> lastSpoolerStatus_{DWORD(-1)};
    // The spooler may hold a status of this port (at start: one a former run left behind).
    std::atomic<bool> spoolerStatusHeld_{true};
    std::bitset<kSlots> clients_;
    std::array<uid_t, kSlots> clientUid_{};
    // A new dynamic pipe's events for its client, from the pipe's thread to the open-port reply; guarded by
    // the status lock.
    std::array<std::vector<platform::UniqueFd>, kSlots> clientEvents_;
    std::atomic<std::uint64_t> rawDataTick_{0};
    std::array<CPipe2*, kSlots> pipes_{};
    std::atomic<PortHandle> hSdk_{0};
    struct Slot {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::array<Slot, kSlots> threads_;
    std::atomic<DWORD> bBusy_{0};
    // A request asked for a read pass of its own: the monitor does not skip it for a short cycle.
    std::atomic<bool> passRequested_{false};
    // The printer answered, or failed to, since the port was opened: the status block held is its state.
    std::atomic<bool> statusKnown_{false};
    DWORD serialUsers_ = 0;
    std::atomic<std::uint64_t> openTick_{0};
    std::u16string spoolerPortName_;
    // The monitor's read lines, which come back every cycle while the port stays as it is.
    RepeatLine readLine_{LOG_MODULE_SDK_SRV};
    std::atomic<DWORD> openOptions_{0};
    uid_t opener_;
};
