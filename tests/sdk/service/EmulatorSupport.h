#pragma once
// The printer emulator on a loopback address of its own, and its standard TCP/IP port in the spooler, for
// the tests of the network port and of the whole service.

#include "emulator/PrinterEmulator.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace kbxtest {

// Every test's printer has an address of its own in 127/8, so the fixed ports 9100 and 26100 meet no other
// test's.
inline std::string freshLoopbackAddress() {
    static std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    std::uniform_int_distribution<int> part(1, 254);
    return "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
           std::to_string(part(random));
}

inline void addTcpPort(const std::u16string& name, const std::string& host, DWORD portNumber,
                       DWORD protocol = platform::PROTOCOL_RAWTCP_TYPE) {
    platform::PortInfo p;
    p.portName = name;
    p.monitorName = platform::kStandardTcpIpMonitor;
    p.protocol = protocol;
    p.hostAddress = platform::utf8ToUtf16(host);
    p.portNumber = portNumber;
    ASSERT_EQ(platform::spoolerBackend().setPort(p), ERROR_SUCCESS);
}

class RunningEmulator {
public:
    // idleTimeoutMs: how long the printer keeps a connection that brings nothing.
    RunningEmulator(const std::filesystem::path& folder, int printPort = 9100, int statusPort = 26100,
                    int idleTimeoutMs = 5000) {
        for (int attempt = 0; attempt < 5 && !listening_; ++attempt) {
            kbxfixture::PrinterEmulator::Options o;
            o.device.labelFolder = folder / "labels";
            o.bindAddress = freshLoopbackAddress();
            o.printPort = printPort;
            o.statusPort = statusPort;
            o.verbose = false;
            o.idleTimeoutMs = idleTimeoutMs;
            emulator_ = std::make_unique<kbxfixture::PrinterEmulator>(o);
            std::string error;
            listening_ = emulator_->listen(error);
            address_ = o.bindAddress;
        }
        if (listening_)
            thread_ = std::thread([this] { emulator_->run(stop_); });
    }
    ~RunningEmulator() { stop(); }
    // The printer goes away: its connections and listeners close.
    void stop() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        emulator_.reset();
    }
    bool listening() const { return listening_; }
    const std::string& address() const { return address_; }
    kbxfixture::PrinterEmulator& operator*() { return *emulator_; }
    kbxfixture::PrinterEmulator* operator->() { return emulator_.get(); }

private:
    std::unique_ptr<kbxfixture::PrinterEmulator> emulator_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    bool listening_ = false;
    std::string address_;
};

} // namespace kbxtest
