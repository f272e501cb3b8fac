// Jobs on the port-monitor road, with the SDK service stopped: a USB port (USB001) reaches the printer it
// numbers through the spooler's USB port monitor (a fake printer behind the USB back-end), and an LPR port
// sends the job to a line printer daemon on loopback as one control file and one data file.

#include "MonitorSetup.h"

#include "TempRoot.h"
#include "platform/file/UniqueFd.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/UsbPortMonitor.h"
#include "platform/usb/UsbPrinter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <mutex>

namespace {

using lmtest::Bytes;
using lmtest::MonitorPort;

// Printers on the USB bus that take every bulk transfer whole.
class FakeUsb final : public platform::UsbBackend {
public:
    // Shared between the test and the backend, so the test can read what arrived and unplug the
    // printer while the backend is installed.
    struct Printer {
        std::u16string identity, product, manufacturer;
        Bytes received;
        bool present = true;
    };
    explicit FakeUsb(std::vector<std::shared_ptr<Printer>> printers) : printers_(std::move(printers)) {}
    // An unplugged printer is left out of the list, yet stays in printers_ and comes back when
    // present is set again.
    DWORD enumerate(std::vector<platform::UsbPrinterInfo>& out) override {
        out.clear();
        for (const auto& p : printers_)
            if (p->present)
                out.push_back({p->identity, p->product, p->manufacturer});
        return ERROR_SUCCESS;
    }
    // Only the identity selects the printer. An unplugged one gives the same error as one that was
    // never there, and out is left alone.
    DWORD open(const std::u16string& identity, std::shared_ptr<platform::UsbPrinterDevice>& out) override {
        for (const auto& p : printers_)
            if (p->present && p->identity == identity) {
                out = std::make_shared<Device>(p);
                return ERROR_SUCCESS;
            }
        return ERROR_DEVICE_NOT_CONNECTED;
    }

private:
    // Holds its own share of the printer. Only enumerate and open look at present, so a device
    // already open goes on taking bytes.
    class Device final : public platform::UsbPrinterDevice {
    public:
        explicit Device(std::shared_ptr<Printer> p) : p_(std::move(p)) {}
        // Success with written below size is normal here, and the sender has to come back for the
        // rest: a block of 300 bytes takes four transfers of 64 and one of 44.
        DWORD write(const BYTE* data, DWORD size, DWORD& written, DWORD) override {
            // A transfer takes at most 64 bytes, so that a block goes out in several.
            written = std::min<DWORD>(size, 64);
            p_->received.insert(p_->received.end(), data, data + written);
            return ERROR_SUCCESS;
        }
        // The printer never answers: a read succeeds with no bytes.
        DWORD read(BYTE*, DWORD, DWORD& got, DWORD) override {
            got = 0;
            return ERROR_SUCCESS;
        }
        DWORD softReset(DWORD) override { return ERROR_SUCCESS; }

    private:
        std::shared_ptr<Printer> p_;
    };
    std::vector<std::shared_ptr<Printer>> printers_;
};

TEST(UsbPortMonitor, AUsbJobWithoutTheServiceReachesThePrinterItsPortNumbers) {
    kbxtest::TempRoot root;
    // The two printers differ only in the end of their identity, so product and manufacturer
    // cannot tell them apart.
    auto first = std::make_shared<FakeUsb::Printer>(
        FakeUsb::Printer{u"VID_FF5A&PID_5760#1-2", u"KBX576VQ", u"DNL", {}, true});
    auto second = std::make_shared<FakeUsb::Printer>(
        FakeUsb::Printer{u"VID_FF5A&PID_5760#1-3", u"KBX576VQ", u"DNL", {}, true});
    platform::setUsbBackend(std::make_unique<FakeUsb>(std::vector{first, second}));
    // Takes the fake backend out again even when an ASSERT leaves the test early, and before root
    // goes, as locals are destroyed in reverse order.
    struct Restore {
        ~Restore() { platform::setUsbBackend(nullptr); }
    } restore;
    ASSERT_EQ(platform::usbPortNumber(first->identity), 1u);
    ASSERT_EQ(platform::usbPortNumber(second->identity), 2u);
    platform::PortInfo port;
    // The job goes to the second printer on purpose: code that simply took the first one found
    // would fail the checks below.
    ASSERT_EQ(platform::BuiltinSpooler().findPort(u"USB002", port), ERROR_SUCCESS);
    EXPECT_EQ(port.monitorName, platform::kUsbPortMonitor);
    lmtest::addPrinter(port);

    // The pattern repeats only after 256 bytes, so a lost, doubled or swapped 64-byte transfer
    // changes the result.
    Bytes block(300);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(i * 7);
    {
        // The inner scope closes this port before the bytes are compared and before the same port
        // is opened again below.
        MonitorPort printer(u"USB002");
        ASSERT_TRUE(printer.opened());
        const DWORD id = lmtest::addJob(u"RAW");
        ASSERT_TRUE(printer.start(id)) << GetLastError();
        ASSERT_TRUE(printer.write({block, {'E', 'N', 'D'}})) << GetLastError();
        ASSERT_TRUE(printer.end()) << GetLastError();
        // Checked while the port is still open: ending the document is what must mark the job, not
        // closing the port.
        EXPECT_TRUE(lmtest::job(id).sentToPrinter);
    }
    Bytes expected = block;
    expected.insert(expected.end(), {'E', 'N', 'D'});
    EXPECT_EQ(second->received, expected);
    EXPECT_TRUE(first->received.empty()) << "the job went to another printer than its port's";

    // Unplugged, the port's printer fails the job's start instead of printing elsewhere.
    second->present = false;
    // Opening the port still works with the printer gone; the start is the first call that has to
    // fail.
    MonitorPort printer(u"USB002");
    ASSERT_TRUE(printer.opened());
    EXPECT_FALSE(printer.start(lmtest::addJob(u"RAW")));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_TRUE(first->received.empty());
}

// A line printer daemon on 515 of a loopback address: takes one job, acknowledging each step unless told to
// refuse the queue.
class LprReceiver {
public:
    // What one connection delivered. Fields stay empty from the step at which the conversation
    // broke off.
    struct Job {
        std::string queue, control, data, controlName, dataName;
    };
    // Port 515 is below 1024, so bind commonly needs privileges. If all five attempts fail, no
    // thread starts and job_ has no result, so wait() may be called only when listening() is true.
    explicit LprReceiver(bool refuseQueue) {
        for (int attempt = 0; attempt < 5 && !listener_; ++attempt) {
            address_ = lmtest::freshLoopbackAddress();
            platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(515);
            ::inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
            if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                ::listen(fd.get(), 1) == 0)
                listener_ = std::move(fd);
        }
        if (listener_)
            job_ = std::async(std::launch::async, [this, refuseQueue] { return serve(refuseQueue); });
    }
    bool listening() const { return bool(listener_); }
    const std::string& address() const { return address_; }
    // Can be called once, because get() takes the result out of the future. It blocks until serve
    // returns.
    Job wait() { return job_.get(); }

private:
    // Follows the line printer protocol for a single connection: the queue command and its answer,
    // then for each of two files a command line, an answer, the content and another answer. Any
    // return ends the connection.
    Job serve(bool refuseQueue) {
        Job job;
        platform::UniqueFd c(::accept(listener_.get(), nullptr, nullptr));
        if (!c)
            return job;
        // Reads byte by byte so that nothing behind the newline is taken, since file content may
        // follow it. A closed connection ends the line too, so an empty line can mean that the
        // sender has gone.
        const auto line = [&] {
            std::string l;
            char ch = 0;
            while (::recv(c.get(), &ch, 1, MSG_WAITALL) == 1 && ch != '\n')
                l += ch;
            return l;
        };
        // One recv may bring only part of a file, hence the loop. If the sender stops early, the
        // missing rest stays zero bytes and the length is still n.
        const auto bytes = [&](std::size_t n) {
            std::string b(n + 1, '\0');
            std::size_t got = 0;
            while (got < b.size()) {
                const ssize_t r = ::recv(c.get(), b.data() + got, b.size() - got, 0);
                if (r <= 0)
                    break;
                got += std::size_t(r);
            }
            b.resize(n); // the file's closing zero byte
            return b;
        };
        // Zero accepts a step and any other value refuses it. MSG_NOSIGNAL keeps a sender that has
        // already hung up from killing the test with SIGPIPE.
        const auto ack = [&](char answer) { ::send(c.get(), &answer, 1, MSG_NOSIGNAL); };
        std::string command = line();
        if (command.empty() || command[0] != '\x02')
            return job;
        job.queue = command.substr(1);
        ack(refuseQueue ? 1 : 0);
        if (refuseQueue)
            return job;
        // The command's first byte, not the order of arrival, tells the control file (2) from the
        // data file, so either may come first.
        for (int file = 0; file < 2; ++file) {
            command = line();
            if (command.size() < 2)
                return job;
            // With a first byte of 3 followed by "9 dfA1", the space is at index 2, the size is
            // the one character "9", and the name starts at index 3.
            const std::size_t space = command.find(' ');
            const std::size_t size = std::stoul(command.substr(1, space - 1));
            ack(0);
            std::string content = bytes(size);
            ack(0);
            (command[0] == '\x02' ? job.control : job.data) = content;
            (command[0] == '\x02' ? job.controlName : job.dataName) = command.substr(space + 1);
        }
        return job;
    }

    platform::UniqueFd listener_;
    std::string address_;
    // Declared last and so destroyed first: the destructor of a future from std::async waits for
    // serve, which still uses listener_.
    std::future<Job> job_;
};

// An LPR port to the daemon's queue "labels" for kPrinter, and a job of the given blocks through the monitor;
// the end's result.
BOOL printOverLpr(const LprReceiver& daemon, const std::vector<Bytes>& blocks) {
    platform::PortInfo port = lmtest::tcpPort(daemon.address(), 515);
    port.protocol = platform::PROTOCOL_LPR_TYPE;
    port.queue = u"labels";
    lmtest::addPrinter(port);
    MonitorPort printer(port.portName);
    EXPECT_TRUE(printer.opened());
    // Opening, starting and writing are expected to succeed even when the daemon refuses the
    // queue; the refusal shows only in the result of end.
    EXPECT_TRUE(printer.start(lmtest::addJob(u"RAW"))) << GetLastError();
    EXPECT_TRUE(printer.write(blocks)) << GetLastError();
    return printer.end();
}

TEST(LprPort, AJobWithoutTheServiceReachesTheQueueAsOneDataFile) {
    kbxtest::TempRoot root;
    LprReceiver daemon(false);
    if (!daemon.listening())
        GTEST_SKIP() << "no loopback address takes a listener on port 515 (not root?)";
    // Zero bytes and a newline in the data show whether anything treats the job as text.
    const Bytes a = {0x1B, 0x40, 'H', 'i'}, b = {0x00, 0x0A, 0x1D, 0x56, 0x00};
    ASSERT_TRUE(printOverLpr(daemon, {a, b})) << GetLastError();
    const LprReceiver::Job job = daemon.wait();
    EXPECT_EQ(job.queue, "labels");
    // The length 9 is given because the string would otherwise stop at its first zero byte, after
    // "Hi".
    EXPECT_EQ(job.data, std::string("\x1B@Hi\0\n\x1DV\0", 9)) << "the job's bytes as one data file";
    // An ASSERT, as the search in the control file below means little without a proper name.
    ASSERT_TRUE(job.dataName.starts_with("dfA")) << job.dataName;
    EXPECT_TRUE(job.controlName.starts_with("cfA")) << job.controlName;
    // The data file is printed as it is (l), and named in the control file.
    EXPECT_NE(job.control.find("\nl" + job.dataName + "\n"), std::string::npos) << job.control;
    // The J line carries the job's name, here the document name that MonitorPort's start passes.
    EXPECT_NE(job.control.find("JLabel\n"), std::string::npos) << job.control;
}

TEST(LprPort, AQueueThatRefusesTheJobFailsIt) {
    kbxtest::TempRoot root;
    LprReceiver daemon(true);
    if (!daemon.listening())
        GTEST_SKIP() << "no loopback address takes a listener on port 515 (not root?)";
    EXPECT_FALSE(printOverLpr(daemon, {{'x'}})) << "a refused job is not printed";
    // The queue name is recorded before the refusal is sent, so it shows that the job failed at
    // this daemon and not on the way to it.
    EXPECT_EQ(daemon.wait().queue, "labels");
}

} // namespace
