/*
 * Builds the printer setup that the monitor tests run against and drives the monitor through its
 * function table. addPrinter stores a port, a driver and the printer that ties them together;
 * setCapture then adjusts that printer's data, and addJob yields the job id that MonitorPort's
 * start takes. For one job the calls go start, write, end, and the port is closed afterwards.
 * StalledPrinter and Emulator are far ends for TCP ports: both try up to five random loopback
 * addresses, so a test has to check listening() before it uses the address.
 */
#include "MonitorSetup.h"

#include "platform/codepage/CodePage.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "sdk/client/KbxVqSdk.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <random>

namespace lmtest {

using namespace std::chrono_literals;

void addPrinter(const platform::PortInfo& port, std::u16string_view monitorName) {
    platform::BuiltinSpooler spooler;
    ASSERT_EQ(spooler.setPort(port), ERROR_SUCCESS);
    platform::DriverInfo driver;
    driver.name = kDriver;
    driver.monitorName = std::u16string(monitorName);
    // An ASSERT leaves only this function, so after a failure here the caller still runs on, with
    // the port stored but no printer.
    ASSERT_EQ(platform::addPrinterDriver(driver), ERROR_SUCCESS);
    platform::PrinterInfo printer;
    printer.printerName = kPrinter;
    printer.driverName = kDriver;
    printer.portName = port.portName;
    ASSERT_EQ(spooler.setPrinter(printer), ERROR_SUCCESS);
}

platform::PortInfo tcpPort(const std::string& host, int portNumber) {
    platform::PortInfo p;
    p.portName = u"ip_" + platform::utf8ToUtf16(host);
    p.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    p.protocol = platform::PROTOCOL_RAWTCP_TYPE;
    p.hostAddress = platform::utf8ToUtf16(host);
    p.portNumber = DWORD(portNumber);
    return p;
}

platform::PortInfo filePort(const std::u16string& name, const std::string& file) {
    platform::PortInfo p;
    p.portName = name;
    p.monitorName = std::u16string(platform::kLocalPortMonitor);
    p.device = platform::utf8ToUtf16(file);
    return p;
}

namespace {

// The bytes of a REG_SZ value: each UTF-16 unit low byte first, then a two-byte terminator. "AB"
// gives 41 00 42 00 00 00.
Bytes wide(std::u16string_view text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(std::uint8_t(c));
        b.push_back(std::uint8_t(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Low byte first, as REG_DWORD data is kept: 0x12345678 gives 78 56 34 12.
Bytes dword(DWORD v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

void setData(std::u16string_view name, DWORD type, const Bytes& data) {
    platform::BuiltinSpooler spooler;
    ASSERT_EQ(spooler.setPrinterData(kPrinter, name, type, data), ERROR_SUCCESS);
}

void removeData(std::u16string_view name) {
    platform::RegistryKey key;
    const std::u16string path = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" +
                                std::u16string(kPrinter) + u"\\PrinterDriverData";
    // A key that does not open holds nothing to remove, and the delete's result is ignored, so
    // removing a value that was never set is no failure.
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, path, key) == ERROR_SUCCESS)
        key.deleteValue(name);
}

} // namespace

// Every value is either written or removed, so a second call in the same root leaves no setting of
// the first behind. Flags of 0 are stored as a zero; only a negative number removes the value.
void setCapture(const std::u16string& folder, long flags, DWORD days, std::u16string_view guid) {
    if (folder.empty())
        removeData(u"JobFilePath");
    else
        setData(u"JobFilePath", platform::REG_SZ, wide(folder));
    if (flags < 0)
        removeData(u"JobSettingFlags");
    else
        setData(u"JobSettingFlags", platform::REG_DWORD, dword(DWORD(flags)));
    setData(u"JobValidDays", platform::REG_DWORD, dword(days));
    if (guid.empty())
        removeData(u"UtilityGUID");
    else
        setData(u"UtilityGUID", platform::REG_SZ, wide(guid));
}

std::string freshLoopbackAddress() {
    // One engine serves all calls, so successive addresses come from one sequence; mixing in the
    // process id keeps test processes running side by side apart.
    static std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    // Parts run from 1 to 254, which leaves out 0 and 255. Nothing reserves the address, so
    // callers must be ready for bind to fail and try another.
    std::uniform_int_distribution<int> part(1, 254);
    return "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
           std::to_string(part(random));
}

bool contains(const Bytes& haystack, const Bytes& needle) {
    // An empty needle is found in any haystack that has bytes, but not in an empty one, where the
    // search returns the end at once.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

bool othersCanLock(const std::u16string& portName) {
    std::uint32_t session = KBXVQSDK_OPEN_PORT_NAME;
    // False covers both a port that cannot be opened and a lock that is refused.
    if (KbxVqSdk_Open(portName.c_str(), &session) != 0)
        return false;
    const bool locked =
        KbxVqSdk_DevIoCtrl(session, u"SDK_SET_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, 1000) == 0;
    // The lock is given back at once, so that the probe itself does not keep the next job from the
    // printer.
    if (locked)
        KbxVqSdk_DevIoCtrl(session, u"SDK_CLR_LOCK", nullptr, 0, nullptr, nullptr, 0, nullptr, 0);
    KbxVqSdk_Close(session);
    return locked;
}

StalledPrinter::StalledPrinter() {
    for (int attempt = 0; attempt < 5 && listener_ < 0; ++attempt) {
        address_ = freshLoopbackAddress();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(9100);
        ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
        // The small receive buffer is set before listen because accepted connections inherit it
        // from the listener. It fills early, and the sender soon has to wait.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // No accept follows: the kernel completes connections into the backlog, so a client sees
        // itself connected while nobody reads.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0)
            listener_ = fd;
        else
            ::close(fd);
    }
}

StalledPrinter::~StalledPrinter() {
    if (listener_ >= 0)
        ::close(listener_);
}

Emulator::Emulator(const std::filesystem::path& labels) {
    for (int attempt = 0; attempt < 5 && !emulator_; ++attempt) {
        kbxfixture::PrinterEmulator::Options o;
        o.device.labelFolder = labels;
        o.bindAddress = freshLoopbackAddress();
        o.verbose = false;
        o.idleTimeoutMs = 5000;
        auto e = std::make_unique<kbxfixture::PrinterEmulator>(o);
        std::string error;
        if (e->listen(error)) {
            emulator_ = std::move(e);
            // Set only on success, so the address stays empty when no attempt could listen.
            address_ = o.bindAddress;
        }
    }
    if (emulator_)
        thread_ = std::thread([this] { emulator_->run(stop_); });
}

Emulator::~Emulator() {
    stop_ = true;
    // Without a listening emulator there is no thread to join. A thread still joinable at its
    // destruction would end the process.
    if (thread_.joinable())
        thread_.join();
}

Bytes Emulator::waitForBytes(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    Bytes got = emulator_->received();
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
        got = emulator_->received();
    }
    // On timeout this returns the shorter data, so a test fails on its comparison instead of
    // hanging. It may also hold more than count bytes.
    return got;
}

// The cuts fall after the second DC3 of the reset, after the 0x63 of the clear and after the 0x14
// of the pulse.
const std::vector<Bytes> kBlocks = {
    {'A', 0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13},
    {0x72, 0x65, 0x73, 0x65, 0x74, 'B', 0x13, 0x28, 0x63},
    {0x6C, 0x72, 'C', 0x10, 0x14},
    {0x01, 0x00, 0x05, 'D'},
};
const Bytes kSent = {'A', 0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13, 0x72, 0x65, 0x73, 0x65, 0x74,
                     'B', 0x13, 0x28, 0x63, 0x6C, 0x72, 'C',  0x10, 0x14, 0x01, 0x00, 0x05, 'D'};
// As long as kSent, with three bytes changed: 0x74 to 0x76, 0x72 to 0x73 and 0x05 to 0x15, each
// the last of its sequence.
const Bytes kFiltered = {'A', 0x13, 0x28, 0x72, 0x65, 0x73, 0x65, 0x74, 0x13, 0x72, 0x65, 0x73, 0x65, 0x76,
                         'B', 0x13, 0x28, 0x63, 0x6C, 0x73, 'C',  0x10, 0x14, 0x01, 0x00, 0x15, 'D'};

DWORD addJob(std::u16string_view datatype) {
    platform::JobInfo record;
    record.printerName = kPrinter;
    record.userName = u"nobody-here";
    record.document = u"Label";
    record.datatype = std::u16string(datatype);
    record.status = platform::JOB_STATUS_PRINTING;
    // EXPECT, since an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(platform::addJobRecord(record), ERROR_SUCCESS);
    return record.jobId;
}

platform::JobInfo job(DWORD jobId) {
    platform::JobInfo info;
    platform::getJobRecord(jobId, info);
    return info;
}

platform::LanguageMonitor& monitor() {
    platform::LanguageMonitor* m = nullptr;
    const DWORD e = platform::LanguageMonitor::get(u"KbxVqLm", m);
    if (e != ERROR_SUCCESS || !m) {
        ADD_FAILURE() << "the language monitor does not load: " << e;
        // There is no monitor to return a reference to, so the process stops after the reason is
        // recorded.
        std::abort();
    }
    return *m;
}

MonitorPort::MonitorPort(const std::u16string& portName) : portName_(portName) {
    std::u16string printer = kPrinter;
    if (!fn().pfnOpenPortEx(monitor().handle(), nullptr, portName_.data(), printer.data(), &handle_,
                            platform::spoolerPortMonitor()))
        handle_ = nullptr;
}

MonitorPort::~MonitorPort() {
    close();
}

BOOL MonitorPort::start(DWORD jobId, const std::u16string& printer) {
    // The table takes non-const strings, so these are local copies that live until the call
    // returns.
    std::u16string name = printer, doc = u"Label", datatype = u"RAW";
    DOC_INFO_1W info{doc.data(), nullptr, datatype.data()};
    return fn().pfnStartDocPort(handle_, name.data(), jobId, 1, reinterpret_cast<BYTE*>(&info));
}

BOOL MonitorPort::write(const std::vector<Bytes>& blocks) {
    // Each block is copied because the monitor gets a writable buffer; the caller's blocks, such
    // as the shared kBlocks, stay as they were.
    for (Bytes block : blocks) {
        DWORD written = 0;
        if (!fn().pfnWritePort(handle_, block.data(), DWORD(block.size()), &written))
            return FALSE;
        if (written != block.size()) {
            // The call itself succeeded here, so the error is set by hand for a caller that asks
            // GetLastError.
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL MonitorPort::end() {
    return fn().pfnEndDocPort(handle_);
}

BOOL MonitorPort::close() {
    if (!handle_)
        return TRUE;
    const BOOL r = fn().pfnClosePort(handle_);
    // Cleared whatever the result, so the destructor does not close the handle a second time after
    // an explicit close.
    handle_ = nullptr;
    return r;
}

} // namespace lmtest
