#pragma once
// What the language monitor's tests set up in their temporary root: a printer of the driver on a port, its
// capture settings, the printer emulator on an address of its own in 127/8 (so that the fixed ports 9100 and
// 26100 meet no other test's), and the monitor driven through its MONITOR2 table as the spooler drives it.

#include "emulator/PrinterEmulator.h"

#include "platform/spooler/JobRecords.h"
#include "platform/spooler/PrintMonitor.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lmtest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr char16_t kPrinter[] = u"Label";
inline constexpr char16_t kDriver[] = u"DNL KBX576VQ";
inline constexpr char16_t kGuid[] = u"{6B0C4A52-33A1-4C2E-9A1D-6F1E2A7B9C01}";

// The printer kPrinter on a port, its driver kDriver with the given language monitor.
void addPrinter(const platform::PortInfo& port, std::u16string_view monitor = u"KbxVqLm");
platform::PortInfo tcpPort(const std::string& host, int portNumber);
platform::PortInfo filePort(const std::u16string& name, const std::string& file);
// The printer data of capture: folder (Windows text; empty: none), JobSettingFlags (-1: missing), days to
// keep and the UtilityGUID (empty: missing).
void setCapture(const std::u16string& folder, long flags, DWORD days, std::u16string_view guid = kGuid);

std::string freshLoopbackAddress();

bool contains(const Bytes& haystack, const Bytes& needle);

// Another client of the SDK service could take the printer of the port now (no job holds it).
bool othersCanLock(const std::u16string& portName);

// A printer on 9100 of a fresh loopback address that takes connections and reads nothing, so that a long
// job's write waits for it.
class StalledPrinter {
public:
    StalledPrinter();
    ~StalledPrinter();
    StalledPrinter(const StalledPrinter&) = delete;
    StalledPrinter& operator=(const StalledPrinter&) = delete;
    const std::string& address() const { return address_; }
    bool listening() const { return listener_ >= 0; }

private:
    int listener_ = -1; // connections wait in its backlog, unread
    std::string address_;
};

// The printer emulator on 9100 and 26100 of a fresh loopback address, served on a thread.
class Emulator {
public:
    Emulator(const std::filesystem::path& labels);
    ~Emulator();
    bool listening() const { return emulator_ != nullptr; }
    const std::string& address() const { return address_; }
    kbxfixture::PrinterEmulator* operator->() { return emulator_.get(); }
    // Waits (up to ten seconds) until the printer received at least count bytes; what it received.
    Bytes waitForBytes(std::size_t count);

private:
    std::unique_ptr<kbxfixture::PrinterEmulator> emulator_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::string address_;
};

// A job record of kPrinter with a datatype, as the spooler keeps it while the job prints.
DWORD addJob(std::u16string_view datatype);
platform::JobInfo job(DWORD jobId);

// A rendered job with the three real-time sequences split over its blocks, and what leaves the monitor.
extern const std::vector<Bytes> kBlocks;
extern const Bytes kSent;
extern const Bytes kFiltered;

// The monitor as the spooler holds it.
platform::LanguageMonitor& monitor();

// One port of the monitor, over the spooler's port monitor; closed when the object goes.
class MonitorPort {
public:
    explicit MonitorPort(const std::u16string& portName);
    ~MonitorPort();
    HANDLE handle() const { return handle_; }
    BOOL opened() const { return handle_ != nullptr; }
    const MONITOR2& fn() const { return monitor().table(); }
    BOOL start(DWORD jobId, const std::u16string& printer = kPrinter);
    // Writes every block; FALSE at the first failed one (GetLastError tells).
    BOOL write(const std::vector<Bytes>& blocks);
    BOOL end();
    BOOL close();

private:
    HANDLE handle_ = nullptr;
    std::u16string portName_;
};

} // namespace lmtest
