#include "TestSdkServer.h"

#include "ShortLanTimings.h"

#include <mutex>

#include "sdk/client/RespFilter.h"
#include "sdk/service/Analyze.h"
#include "sdk/service/Pipe2.h"
#include "sdk/service/port/Globals.h"
#include "sdk/service/port/Lan.h"

#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"
#include "platform/pipe/PipeCancel.h"
#include "platform/spooler/Spooler.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void putLe32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}

class Rings : public CAnalyze {
public:
    explicit Rings(std::u16string name) : CAnalyze(std::move(name)) {}
    std::function<void(DWORD)> onEvent;

protected:
    void RefreshPortEvent(DWORD kind) override {
        if (onEvent)
            onEvent(kind);
    }
};

} // namespace

struct TestSdkServer::Session {
    std::u16string port;
    DWORD options = 0;
    PortHandle handle = 0;
    Rings rings;
    std::shared_ptr<platform::PipeCancel> cancel = platform::PipeCancel::make();
    std::atomic<bool> stop{false};
    std::mutex lock;
    bool locked = false;
    DWORD lockId = 0;
    std::vector<std::unique_ptr<CPipe2>> dynamic; // index = number
    std::vector<std::thread> threads;
    std::uint64_t lastAsb = CAnalyze::kNoBlock;

    explicit Session(std::u16string p) : port(p), rings(std::move(p)) { dynamic.resize(128); }

    void signal(bool asb) {
        std::lock_guard g(lock);
        for (auto& d : dynamic)
            if (d)
                platform::setEvent(asb ? d->asbEvent() : d->scnEvent());
    }
};

struct ServerState {
    TestSdkServer* owner = nullptr;
    std::shared_ptr<platform::PipeCancel> cancel = platform::PipeCancel::make();
    std::mutex lock;
    std::map<std::u16string, std::shared_ptr<TestSdkServer::Session>> sessions;
};

namespace {

bool staleFirst(TestSdkServer& owner, CPipe2& pipe, const SdkRequest& request) {
    if (!owner.sendStaleReply.exchange(false))
        return true;
    sdk::SdkIpcHeader stale = request.header;
    stale.dwChkCode ^= 0x5A5A5A5A;
    const sdk::SdkIpcBytes bytes = sdk::encodeHeader(stale);
    BYTE garbage[96];
    std::memset(garbage, 0x47, sizeof garbage);
    return pipe.WriteDataToClt(bytes.data(), 96) && pipe.WriteDataToClt(garbage, sizeof garbage);
}

// One read of what the printer sent; false when nothing came.
bool readPass(TestSdkServer::Session& s, std::vector<BYTE>& buffer) {
    DWORD n = 0;
    if (pfnReadPort(s.handle, buffer.data(), DWORD(buffer.size()), &n) != ERROR_SUCCESS || n == 0)
        return false;
    s.rings.SaveToPollingBuf(buffer.data(), n);
    if (s.rings.AnalyzeRecData(buffer.data(), n, nullptr)) {
        const std::uint64_t v = s.rings.CurrentValue(0);
        if (v != s.lastAsb) {
            s.lastAsb = v;
            s.signal(true);
        }
    }
    return true;
}

// As the service's monitor starts: read first, and switch automatic status on only when no status block
// has come yet (a network port's first read brings the printer's status) and the session wants status.
void firstPass(TestSdkServer::Session& s) {
    std::vector<BYTE> buffer(65535);
    readPass(s, buffer);
    if (s.lastAsb == CAnalyze::kNoBlock && !(s.options & sdk::OPEN_OPT_NO_ASB)) {
        static const BYTE enable[] = {0x1D, 0x61, 0xFF};
        DWORD w = 0;
        pfnWritePort(s.handle, enable, sizeof enable, &w, 2000);
    }
}

void monitor(TestSdkServer::Session& s) {
    std::vector<BYTE> buffer(65535);
    while (!s.stop) {
        if (!readPass(s, buffer))
            std::this_thread::sleep_for(3ms);
    }
}

// Direct I/O: write, then collect what the printer answers behind the client's position.
void directIo(TestSdkServer::Session& s, SdkRequest& r) {
    sdk::SdkIpcHeader& h = r.header;
    sdk::SepBufInfo position = h.BufInfo;
    sdk::SepBufInfo current;
    s.rings.GetCurBufInfo(&current, 0);
    if (position.CreateId != current.CreateId)
        position = current;
    DWORD written = 0;
    const DWORD timeout = std::max<DWORD>(h.dwTimeout, 100);
    if (h.dwDataLen) {
        const DWORD e = pfnWritePort(s.handle, r.data().data(), h.dwDataLen, &written, timeout);
        h.dwWritten = written;
        if (e != ERROR_SUCCESS) {
            h.dwError = e;
            return;
        }
    }
    const std::span<BYTE> reply = r.reply();
    if (reply.empty())
        return;
    const sdk::CmdRespSelector selector = sdk::CmdRespSelector::fromParam(h.qwParam);
    const bool wait = (h.dwCtrlCode & sdk::kCtrlCollectUntilFull) != 0;
    std::vector<BYTE> got;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout);
    auto quietSince = Clock::now();
    std::vector<BYTE> chunk(reply.size());
    while (Clock::now() < end && got.size() < reply.size()) {
        const DWORD n =
            s.rings.ReadFromPollingBuf(chunk.data(), DWORD(reply.size() - got.size()), &position, 0);
        if (n) {
            DWORD len = n;
            if (h.dwCtrlCode & sdk::kCtrlRemoveAsb)
                s.rings.RemoveAsbDataFromBuf(0, chunk.data(), &len);
            else if (h.dwCtrlCode & sdk::kCtrlOnlyAsb)
                s.rings.RemoveNotAsbDataFromBuf(0, chunk.data(), &len);
            got.insert(got.end(), chunk.begin(), chunk.begin() + len);
            quietSince = Clock::now();
        }
        if (!got.empty() && !wait) {
            if (selector.mask == 0xFF) {
                std::vector<BYTE> copy = got;
                DWORD needed = 0;
                const DWORD f =
                    FilterRespData(selector, copy.data(), DWORD(copy.size()), nullptr, 0, &needed, nullptr);
                if (f != 996 && f != 30 && f != 232)
                    break;
            } else if (Clock::now() - quietSince > 2ms) {
                break;
            }
        }
        if (!n)
            std::this_thread::sleep_for(1ms);
    }
    h.BufInfo = position;
    std::memcpy(reply.data(), got.data(), got.size());
    h.cbReturned = DWORD(got.size());
    if (got.empty() && !wait)
        h.dwError = ERROR_TIMEOUT;
}

void handle(TestSdkServer& owner, TestSdkServer::Session& s, SdkRequest& r, bool printPipe) {
    sdk::SdkIpcHeader& h = r.header;
    const std::span<BYTE> reply = r.reply();
    switch (sdk::requestCode(h.dwCtrlCode)) {
    case sdk::CTL_GET_SRV_BUF_INFO: {
        if (reply.size() < 24) {
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
            break;
        }
        sdk::SepBufInfo info;
        s.rings.GetCurBufInfo(&info, 0);
        sdk::encodeSepBufInfo(info, reply.first(24));
        h.cbReturned = 24;
        break;
    }
    case sdk::DNL_DIRECT_IO:
        directIo(s, r);
        break;
    case sdk::CTL_GET_CUR_ASB:
    case sdk::DNL_GET_ASB_WITH_CMD: {
        if (s.options & sdk::OPEN_OPT_NO_ASB)
            break;
        BYTE block[8] = {};
        DWORD n = 0;
        const auto end = Clock::now() + 1s;
        // As the service does, the reply carries the ring's position with the block.
        while ((n = s.rings.GetCurAsb(0, block, &h.BufInfo, 0)) == 0 && Clock::now() < end)
            std::this_thread::sleep_for(2ms);
        if (n == 0) {
            h.dwError = ERROR_TIMEOUT;
            break;
        }
        if (reply.size() < n) {
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
            break;
        }
        std::memcpy(reply.data(), block, n);
        h.cbReturned = n;
        break;
    }
    case sdk::CTL_GET_RAW_DATA:
        h.cbReturned = s.rings.ReadFromBuf(h, reply);
        break;
    case sdk::CTL_NOT_USED_SDK:
        break;
    case sdk::DNL_SET_LOCK: {
        if (reply.size() < 4) {
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
            break;
        }
        std::lock_guard g(s.lock);
        s.locked = true;
        s.lockId = DWORD(std::random_device{}()) | 1;
        pfnLockPort(s.handle);
        putLe32(reply.data(), s.lockId);
        h.cbReturned = 4;
        break;
    }
    case sdk::DNL_CLR_LOCK: {
        std::lock_guard g(s.lock);
        if (!s.locked)
            h.dwError = sdk::kErrNotLocked;
        else if (h.dwLockId != s.lockId)
            h.dwError = sdk::kErrLockedOther;
        else {
            s.locked = false;
            pfnUnlockPort(s.handle);
        }
        break;
    }
    case sdk::DNL_DEV_IO_RESET:
        h.dwError = pfnResetPort(s.handle);
        break;
    case sdk::CTL_GET_SRV_STATUS: {
        if (reply.size() < 4) {
            h.dwError = ERROR_INSUFFICIENT_BUFFER;
            break;
        }
        std::lock_guard g(s.lock);
        putLe32(reply.data(), s.locked ? sdk::SSDK_LOCKED : 0);
        h.cbReturned = 4;
        break;
    }
    case sdk::CTL_DEV_IO_CANCEL_EX:
        h.dwError = pfnCancelPort(s.handle);
        break;
    default:
        h.dwError = ERROR_INVALID_PARAMETER;
        break;
    }
    (void)owner;
    (void)printPipe;
}

void servePipe(TestSdkServer& owner, std::shared_ptr<TestSdkServer::Session> s, CPipe2* pipe,
               bool printPipe) {
    while (!s->stop) {
        if (!pipe->ConnectPipe(printPipe ? INFINITE : 15000))
            return;
        if (!pipe->connected()) {
            if (!printPipe)
                return; // the client did not come
            continue;
        }
        for (;;) {
            bool locked = false;
            {
                std::lock_guard g(s->lock);
                locked = s->locked;
            }
            SdkRequest r;
            if (!pipe->ReadHeader(r, printPipe && !locked ? 20000 : INFINITE)) {
                if (printPipe) {
                    std::lock_guard g(s->lock);
                    if (s->locked) {
                        s->locked = false;
                        pfnUnlockPort(s->handle);
                    }
                }
                break;
            }
            owner.note(r.header.dwCtrlCode);
            if (r.header.dwError == 0)
                handle(owner, *s, r, printPipe);
            {
                std::lock_guard g(s->lock);
                locked = s->locked;
            }
            const bool keep = !printPipe || locked;
            if (!staleFirst(owner, *pipe, r) || !pipe->WriteReply(r, keep) || r.dropClient)
                break;
            if (!keep)
                break;
        }
        pipe->DisconnectPipe();
        if (!printPipe)
            return;
    }
}

} // namespace

TestSdkServer::TestSdkServer() = default;

TestSdkServer::~TestSdkServer() {
    stop();
}

bool TestSdkServer::start() {
    stop();
    state_ = std::make_shared<ServerState>();
    state_->owner = this;
    auto root = std::make_shared<CPipe2>(state_->cancel);
    if (!root->CreatePipe(sdk::kRootPipePort, sdk::kRootPipe))
        return false;
    running_ = true;
    root_ = std::thread([this, root] {
        while (running_) {
            if (!root->ConnectPipe(INFINITE))
                break;
            if (!root->connected())
                continue;
            SdkRequest r;
            if (root->ReadHeader(r, 20000)) {
                note(r.header.dwCtrlCode);
                if (r.header.dwError == 0 && sdk::requestCode(r.header.dwCtrlCode) == sdk::CTL_OPEN_SDK_OBJ)
                    openPort(r);
                if (staleFirst(*this, *root, r))
                    root->WriteReply(r, false);
            }
            root->DisconnectPipe();
        }
        root->Close();
    });
    return true;
}

void TestSdkServer::openPort(SdkRequest& r) {
    sdk::SdkIpcHeader& h = r.header;
    std::u16string port;
    const std::span<BYTE> data = r.data();
    for (DWORD i = 0; i + 1 < h.dwDataLen && port.size() < 255; i += 2)
        port += char16_t(data[i] | data[i + 1] << 8);
    if (port.empty()) {
        h.dwError = ERROR_INVALID_NAME;
        return;
    }
    if (r.reply().size() < 4) {
        h.dwError = ERROR_INSUFFICIENT_BUFFER;
        return;
    }
    std::shared_ptr<Session> s;
    {
        std::lock_guard g(state_->lock);
        auto found = state_->sessions.find(port);
        if (found != state_->sessions.end())
            s = found->second;
    }
    if (!s) {
        s = std::make_shared<Session>(port);
        s->options = DWORD(h.qwParam);
        if (pfnOpenPort(s->options, port.c_str(), &s->handle) != ERROR_SUCCESS) {
            h.dwError = sdk::kErrSessionOpen;
            return;
        }
        sdk::SepBufInfo info;
        s->rings.CreateSepBuf(&info, 0);
        s->rings.CreateSepBuf(&info, 1);
        Session* raw = s.get();
        s->rings.onEvent = [raw](DWORD kind) { raw->signal(kind == CSepBuf::kEventAsb); };
        firstPass(*s);
        auto print = std::make_shared<CPipe2>(s->cancel);
        if (!print->CreatePipe(port, sdk::kPrintPipe)) {
            pfnClosePort(s->handle);
            h.dwError = sdk::kErrSessionOpen;
            return;
        }
        s->threads.emplace_back([s] { monitor(*s); });
        s->threads.emplace_back([this, s, print] {
            servePipe(*this, s, print.get(), true);
            print->Close();
        });
        std::lock_guard g(state_->lock);
        state_->sessions[port] = s;
    }
    int number = 0;
    {
        std::lock_guard g(s->lock);
        for (int n = sdk::kFirstDynamicPipe; n <= sdk::kLastDynamicPipe && !number; ++n)
            if (!s->dynamic[n])
                number = n;
        if (!number) {
            h.dwError = sdk::kErrNoFreePipe;
            return;
        }
        s->dynamic[number] = std::make_unique<CPipe2>(s->cancel);
        if (!s->dynamic[number]->CreatePipe(port, number)) {
            s->dynamic[number].reset();
            h.dwError = sdk::kErrSessionOpen;
            return;
        }
        r.handOver = s->dynamic[number]->TakeClientEvents();
    }
    CPipe2* pipe = s->dynamic[number].get();
    s->threads.emplace_back([this, s, pipe, number] {
        servePipe(*this, s, pipe, false);
        std::lock_guard g(s->lock);
        pipe->Close();
        s->dynamic[number].reset();
    });
    putLe32(r.reply().data(), DWORD(number));
    h.cbReturned = 4;
    h.qwParam &= ~std::uint64_t(0xFFFFFFFF);
}

void TestSdkServer::stop() {
    if (!state_)
        return;
    running_ = false;
    state_->cancel->set();
    if (root_.joinable())
        root_.join();
    std::map<std::u16string, std::shared_ptr<Session>> sessions;
    {
        std::lock_guard g(state_->lock);
        sessions.swap(state_->sessions);
    }
    for (auto& [name, s] : sessions) {
        s->stop = true;
        s->cancel->set();
        for (auto& t : s->threads)
            if (t.joinable())
                t.join();
        pfnClosePort(s->handle);
    }
    state_.reset();
}

namespace {

std::string freshLoopbackAddress() {
    static std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    std::uniform_int_distribution<int> part(1, 254);
    std::string a = "127.";
    a += std::to_string(part(random));
    a += '.';
    a += std::to_string(part(random));
    a += '.';
    a += std::to_string(part(random));
    return a;
}

} // namespace

TestPrinter::TestPrinter(const std::filesystem::path& folder, int printPort, int statusPort) {
    platform::setSpoolerBackend(nullptr);
    SetLanTimings(kbxtest::shortLanTimings());
    for (int attempt = 0; attempt < 5 && !listening_; ++attempt) {
        kbxfixture::PrinterEmulator::Options o;
        o.device.labelFolder = folder / "labels";
        o.bindAddress = freshLoopbackAddress();
        o.printPort = printPort;
        o.statusPort = statusPort;
        o.verbose = false;
        o.idleTimeoutMs = 5000;
        emulator_ = std::make_unique<kbxfixture::PrinterEmulator>(o);
        std::string error;
        listening_ = emulator_->listen(error);
        address_ = o.bindAddress;
    }
    if (listening_)
        thread_ = std::thread([this] { emulator_->run(stop_); });
}

TestPrinter::~TestPrinter() {
    pfnTerminatePorts();
    SetLanTimings(LanTimings{});
    stop();
}

void TestPrinter::stop() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    emulator_.reset();
}

std::u16string TestPrinter::addNetworkPort(DWORD protocol) {
    std::u16string name = u"ip_";
    name += platform::utf8ToUtf16(address_);
    platform::PortInfo p;
    p.portName = name;
    p.monitorName = platform::kStandardTcpIpMonitor;
    p.protocol = protocol;
    p.hostAddress = platform::utf8ToUtf16(address_);
    p.portNumber = DWORD(emulator_->printPort());
    p.statusPortNumber = DWORD(emulator_->statusPort());
    if (platform::spoolerBackend().setPort(p) != ERROR_SUCCESS)
        return {};
    return name;
}

namespace {
std::mutex recordedLock;
std::vector<uint32_t> recorded;
} // namespace

void RecordStatus(uint32_t status) {
    std::lock_guard g(recordedLock);
    recorded.push_back(status);
}

std::vector<uint32_t> RecordedStatuses() {
    std::lock_guard g(recordedLock);
    return recorded;
}

void ClearRecordedStatuses() {
    std::lock_guard g(recordedLock);
    recorded.clear();
}
