#pragma once
// The printer API end to end: a temporary root with the SDK service program (KbxVqSrv in the foreground),
// the printer emulator behind a standard TCP/IP port on an address of its own in 127/8, and the SDK client
// library in the driver folder, bound as the printer API library binds it.

#include "emulator/PrinterEmulator.h"

#include "SdkServiceRun.h"
#include "TempRoot.h"

#include "platform/process/Process.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ApiOnService {
public:
    // adjust, when given, changes the emulator's options before it starts.
    explicit ApiOnService(const std::function<void(kbxfixture::PrinterEmulator::Options&)>& adjust = {});
    ~ApiOnService();
    ApiOnService(const ApiOnService&) = delete;
    ApiOnService& operator=(const ApiOnService&) = delete;

    // Empty when all is up, else what failed.
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& root() const { return root_.path(); }
    // The spooler port of the emulator ("ip_127.a.b.c").
    const std::u16string& port() const { return port_; }
    // Every byte the printer received so far.
    std::vector<std::uint8_t> received() const { return emulator_->received(); }
    // A new state of the printer, sent as its automatic status once that is enabled.
    void setAutomaticStatus(const std::array<std::uint8_t, 8>& asb) { emulator_->setAutomaticStatus(asb); }
    // The command system the printer runs now; a printer that stops answering (and wakes again).
    int commandSystem() const { return emulator_->commandSystem(); }
    void setSilent(bool silent) { emulator_->setSilent(silent); }
    // The printer goes away for good (its connections and listeners close); the printer's accessors above
    // are not to be used after it.
    void stopPrinter();
    void holdDefragmentProgress(bool hold) { emulator_->holdDefragmentProgress(hold); }
    // Waits (up to ten seconds, for a loaded machine) until the printer received at least count bytes.
    bool waitForBytes(std::size_t count) const;
    // Where the printer puts its labels (label-NNNN.png), and how many came out so far.
    std::filesystem::path labelFolder() const { return root() / "labels"; }
    int printedPages() const { return emulator_->finishedJobs(); }
    // The printer's NV graphics and user memory now.
    kbxfixture::EmulatorNvMemory nvMemory() const { return emulator_->nvMemory(); }
    // Waits (up to the time given) until at least count pages came out; their number.
    int waitForPages(int count, std::chrono::milliseconds limit) const;
    // Runs a built program to its end (20 s at most): "" when it exits with 0, else what it wrote on its
    // standard error (or why it did not run).
    std::string runProgram(const std::string& name, const std::vector<std::string>& arguments) const;

private:
    kbxtest::TempRoot root_;
    std::unique_ptr<kbxfixture::PrinterEmulator> emulator_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::u16string port_;
    std::unique_ptr<kbxtest::SdkServiceRun> service_;
    std::string failure_;
};
