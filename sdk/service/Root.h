#pragma once
// CRoot, the root of the SDK service: the root pipe and its thread, which answers the open-port request, and
// the registry of port sessions (one per printer port, shared by all its clients).

#include "SSdk.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class CRoot {
public:
    static constexpr DWORD kStartWait = 5000;
    // A client sends its whole request right after it connected: one that is slower only costs itself.
    static constexpr DWORD kHeaderTimeout = 2000;
    // Connections of one user held at once (served, or taken from the system's queue and not yet started);
    // more are dropped unanswered, so that no user's connections keep others, or the threads, waiting.
    static constexpr std::size_t kMaxConnectionsPerUid = 8;
    // Connections taken from the system's queue in one round, before the round's are started.
    static constexpr std::size_t kTakenAtOnce = 512;

    // Starts the root thread and waits at most kStartWait for its pipe.
    CRoot();
    // The orderly end: the root thread, then every session with its threads, then the port layer.
    ~CRoot();
    CRoot(const CRoot&) = delete;
    CRoot& operator=(const CRoot&) = delete;

    bool Started() { return hStarted_.wait(0); }
    // The root lock guards the session list only: the port is opened and the client's pipe thread started
    // without it, so that a printer that never answers delays only the clients of its own port.
    void OpenPortSession(SdkRequest& request, uid_t client);
    // mode 1: going to sleep, 0: woken.
    void PowerManagement(DWORD mode);

    // For tests.
    std::size_t SessionCount();
    CSSdk* FindSession(std::u16string_view portName);

    // For tests: connections being served now.
    std::size_t ServingCount();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void ListenClientReq();
    void ServeWaitingClients(CPipe2& listener);
    void ServeClient(CPipe2& pipe);
    // Answers the client and starts a thread for it.
    void StartWorker(std::shared_ptr<CPipe2> pipe);
    std::size_t HeldFor(uid_t uid);
    void NoteCapped(uid_t uid, CPipe2& pipe);
    void ReapWorkers(bool all);
    // Takes the session out of the list (when it is still there); it ends when its last user lets it go.
    void RemoveSession(const std::shared_ptr<CSSdk>& session);

    std::mutex csRoot_;
    std::mutex csWorkers_;
    std::vector<Worker> workers_;
    std::map<uid_t, std::size_t> perUid_;
    // Users whose connections were dropped at the cap, until one of theirs ends.
    std::set<uid_t> capped_;
    std::shared_ptr<platform::PipeCancel> hStop_;
    SrvEvent hStarted_{true, false};
    std::thread thread_;
    // Newest first.
    std::vector<std::shared_ptr<CSSdk>> sessions_;
};

// The root of the running service (null before InitServerSdkLib and after TermServerSdkLib).
CRoot* GetRoot();

// The serial devices of the machine registered as COM ports before a COM port is opened (the service program
// turns it on; tests of the service's parts keep their own port maps).
void SetSerialDiscovery(bool on);

// The service's start-up work: the log module, the service-wide options word, the root. 0 or a Win32 error.
DWORD InitServerSdkLib();
// The orderly end of the service's work (the root, its sessions, the port layer).
void TermServerSdkLib();
