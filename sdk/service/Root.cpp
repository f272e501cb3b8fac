#include "Root.h"

#define KBX_LOG_SOURCE ".\\Root"
#include "SrvLog.h"

#include "platform/serial/SerialDevices.h"
#include "platform/win32/CaseFold.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>

using namespace sdk;

namespace {

std::mutex rootLock;
CRoot* g_root = nullptr;

bool sameAsciiNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

CRoot::CRoot() : hStop_(platform::PipeCancel::make()) {
    thread_ = std::thread([this] { ListenClientReq(); });
    hStarted_.wait(kStartWait);
}

CRoot::~CRoot() {
    hStop_->set();
    if (thread_.joinable())
        thread_.join();
    std::vector<std::shared_ptr<CSSdk>> sessions;
    {
        std::lock_guard lock(csRoot_);
        sessions.swap(sessions_);
    }
    sessions.clear();
    pfnTerminatePorts();
}

void CRoot::ListenClientReq() {
    CPipe2 pipe(hStop_);
    if (!pipe.CreatePipe(kRootPipePort, kRootPipe)) {
        KBX_SLOG(LOG_ERROR, u"[%s] Starts the dynamic ipc thread.", u"root");
        return;
    }
    hStarted_.set();
    while (pipe.WaitForClient(INFINITE)) {
        ReapWorkers(false);
        ServeWaitingClients(pipe);
    }
    ReapWorkers(true);
    std::lock_guard lock(csRoot_);
    pipe.Close();
}

void CRoot::ServeWaitingClients(CPipe2& listener) {
    // Everything the system has queued is taken at once, so that one user's burst of connects does not keep
    // the system's queue full for others: a client that gave up is passed over unanswered and uncounted, one
    // over its user's cap is dropped, and the rest are started one user at a time, in turn.
    std::map<uid_t, std::deque<std::shared_ptr<CPipe2>>> waiting;
    for (std::size_t i = 0; i < kTakenAtOnce; ++i) {
        const CPipe2::Waiting next = listener.TakeWaitingClient();
        if (next == CPipe2::kNoneWaiting)
            break;
        if (next == CPipe2::kGaveUp)
            continue;
        auto pipe = std::make_shared<CPipe2>(hStop_);
        pipe->AdoptConnection(listener);
        const uid_t uid = pipe->peer().uid;
        auto& mine = waiting[uid];
        if (HeldFor(uid) + mine.size() >= kMaxConnectionsPerUid) {
            NoteCapped(uid, *pipe);
            pipe->DisconnectPipe();
            continue;
        }
        mine.push_back(std::move(pipe));
    }
    while (!waiting.empty()) {
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (!it->second.empty()) {
                StartWorker(std::move(it->second.front()));
                it->second.pop_front();
            }
            it = it->second.empty() ? waiting.erase(it) : std::next(it);
        }
    }
}

void CRoot::ServeClient(CPipe2& pipe) {
    pipe.setTimeouts(kHeaderTimeout, CPipe2::kWriteTimeout);
    SdkRequest req;
    if (pipe.ReadHeader(req, kHeaderTimeout)) {
        if (req.header.dwError == ERROR_SUCCESS && requestCode(req.header.dwCtrlCode) == CTL_OPEN_SDK_OBJ)
            OpenPortSession(req, pipe.peer().uid);
        if (!pipe.WriteReply(req, false))
            KBX_SLOG(LOG_ERROR, u"[%s] ListenClientReq call WriteDataToClt [Code:0x%08x-0x%08x]",
                     pipe.logName(), req.header.dwCtrlCode.value, req.header.dwError);
    }
    pipe.DisconnectPipe();
}

std::size_t CRoot::HeldFor(uid_t uid) {
    std::lock_guard lock(csWorkers_);
    const auto found = perUid_.find(uid);
    return found == perUid_.end() ? 0 : found->second;
}

void CRoot::NoteCapped(uid_t uid, CPipe2& pipe) {
    std::lock_guard lock(csWorkers_);
    // Once until the user is below its cap again: a flood of connects is not a flood of log lines.
    if (capped_.insert(uid).second)
        KBX_SLOG(LOG_WARNING, u"[%s] Too many connections of one user. [uid:%d]", pipe.logName(), int(uid));
}

void CRoot::StartWorker(std::shared_ptr<CPipe2> pipe) {
    if (!pipe->AcceptClient())
        return; // it gave up while it waited
    const uid_t uid = pipe->peer().uid;
    std::lock_guard lock(csWorkers_);
    std::size_t& count = perUid_[uid];
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
        workers_.push_back(Worker{std::thread([this, pipe, ended, uid] {
                                      ServeClient(*pipe);
                                      std::lock_guard l(csWorkers_);
                                      if (--perUid_[uid] == 0)
                                          perUid_.erase(uid);
                                      capped_.erase(uid);
                                      ended->store(true);
                                  }),
                                  ended});
        ++count;
    } catch (const std::exception&) {
        KBX_SLOG(LOG_ERROR, u"[%s] CreateThread failed.", pipe->logName());
        pipe->DisconnectPipe();
        if (count == 0)
            perUid_.erase(uid);
    }
}

void CRoot::ReapWorkers(bool all) {
    std::vector<Worker> done;
    {
        std::lock_guard lock(csWorkers_);
        auto keep = std::partition(workers_.begin(), workers_.end(),
                                   [&](const Worker& w) { return !all && !w.ended->load(); });
        std::move(keep, workers_.end(), std::back_inserter(done));
        workers_.erase(keep, workers_.end());
    }
    for (Worker& w : done)
        w.thread.join();
}

std::size_t CRoot::ServingCount() {
    std::lock_guard lock(csWorkers_);
    std::size_t n = 0;
    for (const auto& [uid, count] : perUid_)
        n += count;
    return n;
}

namespace {
std::atomic<bool> serialDiscovery{false};
} // namespace

void SetSerialDiscovery(bool on) {
    serialDiscovery = on;
}

void CRoot::OpenPortSession(SdkRequest& request, uid_t client) {
    SdkIpcHeader& h = request.header;
    const std::span<BYTE> data = request.data();
    std::u16string name;
    for (std::size_t i = 0; i + 1 < data.size() && name.size() < 255; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        name += c;
    }
    if (name.empty()) {
        h.dwError = ERROR_INVALID_NAME;
        return;
    }
    // A serial adapter plugged in since the last open is found before its COM name is looked up.
    if (serialDiscovery.load() && name.size() > 3 && platform::equalsNoCase(name.substr(0, 3), u"COM"))
        platform::registerSerialDevices();
    const DWORD options = static_cast<DWORD>(h.qwParam);
    h.qwParam &= ~std::uint64_t(0xFFFFFFFF);
    std::shared_ptr<CSSdk> session;
    bool created = false;
    {
        std::lock_guard lock(csRoot_);
        auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                  [&](const auto& s) { return sameAsciiNoCase(s->portName(), name); });
        if (found != sessions_.end()) {
            session = *found;
            session->SetOpenOptions(options);
        } else {
            try {
                session = std::make_shared<CSSdk>(name, options, client);
                sessions_.insert(sessions_.begin(), session);
            } catch (const std::bad_alloc&) {
                KBX_SLOG(LOG_ERROR, u"[%s] Open port session failed.", name.c_str());
                h.dwError = kErrSessionOpen;
                return;
            }
            created = true;
        }
    }
    // Clients of the same port wait here for the first one's open; the others are served meanwhile.
    if (!session->OpenOnce()) {
        KBX_SLOG(LOG_ERROR, u"[%s] Open port session failed.", name.c_str());
        h.dwError = kErrSessionOpen;
        if (created)
            RemoveSession(session);
        return;
    }
    // Only the session this request made goes, and not once another client holds a pipe of it.
    const bool shared = session->HasDynamicClients();
    if (!session->CreateThreadsEx(request, client) && h.dwError != kErrNoFreePipe && created && !shared)
        RemoveSession(session);
}

void CRoot::RemoveSession(const std::shared_ptr<CSSdk>& session) {
    std::shared_ptr<CSSdk> removed;
    {
        std::lock_guard lock(csRoot_);
        auto it = std::find(sessions_.begin(), sessions_.end(), session);
        if (it == sessions_.end())
            return;
        removed = std::move(*it);
        sessions_.erase(it);
    }
}

void CRoot::PowerManagement(DWORD mode) {
    KBX_SLOG(LOG_DEBUG, u"PowerManagement %s", mode == 1 ? u"Sleep" : u"Wake up");
    pfnPowerManagement(mode);
    std::vector<std::shared_ptr<CSSdk>> sessions;
    {
        std::lock_guard lock(csRoot_);
        sessions = sessions_;
    }
    for (auto& s : sessions)
        s->PowerManagement(mode);
}

std::size_t CRoot::SessionCount() {
    std::lock_guard lock(csRoot_);
    return sessions_.size();
}

CSSdk* CRoot::FindSession(std::u16string_view portName) {
    std::lock_guard lock(csRoot_);
    for (auto& s : sessions_)
        if (sameAsciiNoCase(s->portName(), portName))
            return s.get();
    return nullptr;
}

CRoot* GetRoot() {
    std::lock_guard lock(rootLock);
    return g_root;
}

DWORD InitServerSdkLib() {
    GetProgramLog().SetLogModule(LOG_MODULE_SDK_SRV);
    SetServiceOpenOptions(0);
    KBX_SLOG(LOG_DEBUG, u"[srv] InitServerSdkLib [Option:0x%08x]", GetServiceOpenOptions());
    // The label-service channel is each user's own: the service does not create its objects.
    auto* root = new (std::nothrow) CRoot;
    if (!root) {
        KBX_SLOG(LOG_ERROR, u"Not enough memory CRoot.");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::lock_guard lock(rootLock);
    g_root = root;
    return ERROR_SUCCESS;
}

void TermServerSdkLib() {
    CRoot* root = nullptr;
    {
        std::lock_guard lock(rootLock);
        std::swap(root, g_root);
    }
    delete root;
}
