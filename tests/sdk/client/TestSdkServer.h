#pragma once
// A small SDK server for the client's tests, built from the service's parts: the root pipe, per port one
// print pipe and the clients' dynamic pipes (CPipe2), the receive rings and status analysis (CAnalyze), and
// the port layer to the printer. It answers the requests the client library sends, so that the library runs
// end to end before the real service program; it can be stopped and started again under connected clients.

#include "sdk/common/SdkIpc.h"

#include "emulator/PrinterEmulator.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestSdkServer {
public:
    TestSdkServer();
    ~TestSdkServer();
    TestSdkServer(const TestSdkServer&) = delete;
    TestSdkServer& operator=(const TestSdkServer&) = delete;

    bool start();
    void stop();

    // Requests served, by request code.
    int count(DWORD code) const { return counts_[code & 0x1F].load(); }
    // Before the next reply, one reply header with another check code goes out (a stale reply), and 96
    // bytes of garbage.
    std::atomic<bool> sendStaleReply{false};

    struct Session;
    void note(DWORD code) { ++counts_[code & 0x1F]; }

private:
    void openPort(struct SdkRequest& request);

    std::atomic<bool> running_{false};
    std::shared_ptr<struct ServerState> state_;
    std::thread root_;
    std::array<std::atomic<int>, 32> counts_{};
    friend struct ServerState;
};

// The printer emulator on an address of its own in 127/8 (so that the fixed ports 9100 and 26100 meet no
// other test's), served by the port layer with short network timings while the object lives.
class TestPrinter {
public:
    // On the series' ports, or on others (0: a free one) that the port record then names.
    explicit TestPrinter(const std::filesystem::path& folder, int printPort = 9100, int statusPort = 26100);
    ~TestPrinter();
    bool listening() const { return listening_; }
    const std::string& address() const { return address_; }
    kbxfixture::PrinterEmulator* operator->() { return emulator_.get(); }
    // A standard TCP/IP port of the spooler for the printer; its name (lower case, as the client sends
    // it), empty on failure.
    std::u16string addNetworkPort(DWORD protocol);
    // The printer goes away: its connections and listeners close.
    void stop();

private:
    std::unique_ptr<kbxfixture::PrinterEmulator> emulator_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    bool listening_ = false;
    std::string address_;
};

// A status callback for the tests: every status value it gets, in order.
void RecordStatus(uint32_t status);
std::vector<uint32_t> RecordedStatuses();
void ClearRecordedStatuses();
