/*
 * Sends whole print jobs through the built-in spooler to a loopback listener, a plain file and a
 * pseudo terminal, and checks the bytes that arrive as well as the error code of each step. A test
 * that prints makes a TempRoot first, since the spooler's records live under it, then registers a
 * port and a printer that names it with addPrinter. printRaw makes the calls of one job in order
 * and keeps every result; a test drives the handle itself where a step must be left out or looked
 * at halfway. The answer buffer, the serial settings text and the printer list are checked without
 * any job.
 */
#include "LoopbackListener.h"
#include "TempRoot.h"
#include "platform/spooler/AnswerBuffer.h"
#include "platform/spooler/LocalPortJob.h"
#include "platform/spooler/Spooler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace platform;

namespace {

std::vector<std::uint8_t> bytesOf(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> b(n);
    // The shift by 8 keeps neighbouring blocks of 256 bytes apart: i * 7 alone repeats every 256
    // bytes, so a lost or swapped block would not show. With seed 1, byte 0 is 1 and byte 256 is 1
    // + 1792 + 1, which is 2 in eight bits.
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return b;
}

// A built-in printer on the given port.
void addPrinter(const std::u16string& name, const PortInfo& port,
                DWORD attributes = PRINTER_ATTRIBUTE_LOCAL) {
    // Null selects the built-in back-end, so no back-end set earlier takes these calls. A failed
    // ASSERT below leaves this helper alone; the test that called it goes on.
    setSpoolerBackend(nullptr);
    ASSERT_EQ(spoolerBackend().setPort(port), ERROR_SUCCESS);
    PrinterInfo p;
    p.printerName = name;
    p.driverName = u"DNL KBX576VQ";
    p.portName = port.portName;
    p.attributes = attributes;
    ASSERT_EQ(spoolerBackend().setPrinter(p), ERROR_SUCCESS);
}

// The port name is the same whatever the number, so registering a second port from here replaces
// the first record, and printers added earlier then print to the new address too. The protocol
// stays at the default of PortInfo, which the jobs here use as raw TCP.
PortInfo rawTcpPort(int port) {
    PortInfo p;
    p.portName = u"IP_127.0.0.1";
    p.monitorName = std::u16string(kStandardTcpIpMonitor);
    p.hostAddress = u"127.0.0.1";
    p.portNumber = static_cast<DWORD>(port);
    return p;
}

// The device text is widened char by char, so it has to be ASCII. An empty configuration leaves
// the serial settings at their defaults.
PortInfo localPort(std::u16string name, const std::string& device, std::u16string configuration = {}) {
    PortInfo p;
    p.portName = std::move(name);
    p.monitorName = std::u16string(kLocalPortMonitor);
    p.device = std::u16string(device.begin(), device.end());
    p.configuration = std::move(configuration);
    return p;
}

// The whole spooler sequence of one RAW job, as the print engine makes it; the result of each step.
struct JobResults {
    // All ones marks a step that was not reached. Success is 0, so a check for success also fails
    // on a step that was skipped; a check for failure needs startDoc checked first, or a skipped
    // step would satisfy it.
    DWORD open = ~0u, startDoc = ~0u, startPage = ~0u, write = ~0u, endPage = ~0u, endDoc = ~0u, close = ~0u;
    DWORD written = 0;
};

// Runs one document from open to close. A failed write stops the writing but not the sequence:
// page, document and handle are still ended, because the tests compare what endDoc and close say
// with the write's own error.
JobResults printRaw(const std::u16string& printer, const std::vector<std::vector<std::uint8_t>>& writes) {
    JobResults r;
    PrinterHandle h;
    r.open = openPrinter(printer, h);
    if (r.open != ERROR_SUCCESS)
        return r;
    DWORD id = 0;
    // The middle field, the output file, is empty, so the data goes to the printer's port.
    r.startDoc = startDocPrinter(h, {u"A.kx", {}, u"RAW"}, id);
    if (r.startDoc == ERROR_SUCCESS) {
        r.startPage = startPagePrinter(h);
        r.write = ERROR_SUCCESS;
        for (const auto& w : writes) {
            DWORD written = 0;
            const DWORD e = writePrinter(h, w, written);
            // Added before the error is looked at, so the bytes a failing write did take are
            // counted as well.
            r.written += written;
            if (e != ERROR_SUCCESS) {
                r.write = e;
                break;
            }
        }
        r.endPage = endPagePrinter(h);
        r.endDoc = endDocPrinter(h);
    }
    // Reached after a refused startDoc too, so the handle is closed on every path on which it was
    // opened.
    r.close = closePrinter(h);
    return r;
}

} // namespace

TEST(SpoolerJobs, RawJobReachesTheTcpPortByteForByte) {
    kbxtest::TempRoot root;
    kbxtest::LoopbackListener printer;
    addPrinter(u"Label", rawTcpPort(printer.port()));
    // One large write and one of 3 bytes: the listener must get 100003 bytes in one job, with no
    // seam between the two.
    const auto first = bytesOf(100000, 1);
    const auto second = bytesOf(3, 9);
    // Opened in another case than it was stored in, as printer names ignore case.
    const JobResults r = printRaw(u"label", {first, second});
    EXPECT_EQ(r.startDoc, ERROR_SUCCESS);
    EXPECT_EQ(r.write, ERROR_SUCCESS);
    EXPECT_EQ(r.written, first.size() + second.size());
    EXPECT_EQ(r.endDoc, ERROR_SUCCESS);
    EXPECT_EQ(r.close, ERROR_SUCCESS);
    // A finished send does not mean that the other side has read the data, so the listener is
    // waited for before its bytes are compared.
    const auto jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    std::vector<std::uint8_t> expected;
    expected.reserve(first.size() + second.size());
    expected.insert(expected.end(), first.begin(), first.end());
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(kbxtest::firstDifference(expected, jobs[0]), "");
}

TEST(SpoolerJobs, AFailedJobIsNeverReportedAsPrinted) {
    kbxtest::TempRoot root;
    kbxtest::LoopbackListener resetting(kbxtest::LoopbackListener::Behaviour::ResetAfterFirstBytes);
    addPrinter(u"Resets", rawTcpPort(resetting.port()));
    // Enough data that the reset is seen while writing or at the end, whichever comes first.
    const std::vector<std::vector<std::uint8_t>> writes(64, bytesOf(256 * 1024, 3));
    // The 64 writes make 16 MiB, and the first check on the results needs one of them to fail
    // while printRaw is still writing, not just the end of the document.
    const JobResults r = printRaw(u"Resets", writes);
    ASSERT_EQ(r.startDoc, ERROR_SUCCESS);
    EXPECT_NE(r.write, ERROR_SUCCESS) << "the printer dropped the connection after the first bytes";
    EXPECT_NE(r.endDoc, ERROR_SUCCESS) << "a document with a failed write ends failed";
    EXPECT_EQ(r.endDoc, r.write) << "and with that write's error";
    EXPECT_EQ(r.close, r.write) << "the close, by which the print engine judges a job, tells it too";

    // This points the shared port record at a number where nobody listens. The connection is made
    // when the document starts, so the open still works and startDoc is the step that reports the
    // refusal.
    addPrinter(u"Nobody", rawTcpPort(kbxtest::unusedLoopbackPort()));
    const JobResults refused = printRaw(u"Nobody", {bytesOf(10, 1)});
    EXPECT_EQ(refused.startDoc, ERROR_CONNECTION_REFUSED);
    EXPECT_EQ(refused.close, ERROR_SUCCESS) << "no document was started on the handle";
}

TEST(SpoolerJobs, CallsOutOfOrderAndOtherDataTypesAreRefused) {
    kbxtest::TempRoot root;
    kbxtest::LoopbackListener printer;
    addPrinter(u"Label", rawTcpPort(printer.port()));
    PrinterHandle h;
    ASSERT_EQ(openPrinter(u"Label", h), ERROR_SUCCESS);
    // Starts at 7 so that the check for 0 proves the refused write set the count itself.
    DWORD written = 7, id = 0;
    const std::vector<std::uint8_t> data{1, 2, 3};
    EXPECT_EQ(writePrinter(h, data, written), ERROR_SPL_NO_STARTDOC);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(endDocPrinter(h), ERROR_SPL_NO_STARTDOC);
    // A refused data type leaves the handle without a document, which is why the next start
    // succeeds. That one also shows that the type's name ignores case.
    EXPECT_EQ(startDocPrinter(h, {u"x", {}, u"TEXT"}, id), ERROR_INVALID_DATATYPE);
    ASSERT_EQ(startDocPrinter(h, {u"x", {}, u"raw"}, id), ERROR_SUCCESS);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(startDocPrinter(h, {u"x", {}, u"RAW"}, id), ERROR_INVALID_PRINTER_STATE)
        << "one document at a time";
    EXPECT_EQ(closePrinter(h), ERROR_PRINT_CANCELLED) << "a document left open is dropped, not printed";

    // The same port name and listener, now with the LPR protocol; the record replaces the raw one.
    PortInfo lpr = rawTcpPort(printer.port());
    lpr.protocol = PROTOCOL_LPR_TYPE;
    addPrinter(u"Lpr", lpr);
    // An LPR job goes to the printer when it ends (the protocol tells the data's size first): with no line
    // printer daemon there, the end fails the document instead of calling it printed.
    const JobResults lprJob = printRaw(u"Lpr", {data});
    EXPECT_EQ(lprJob.startDoc, ERROR_SUCCESS);
    EXPECT_NE(lprJob.endDoc, ERROR_SUCCESS);

    // A handle opened by the XcvPort name stands for a port, not a printer, and takes no
    // documents.
    PrinterHandle xcv;
    ASSERT_EQ(openPrinter(u",XcvPort IP_127.0.0.1", xcv), ERROR_SUCCESS);
    EXPECT_EQ(startDocPrinter(xcv, {u"x", {}, u"RAW"}, id), ERROR_INVALID_HANDLE);
}

TEST(SpoolerJobs, FilePortIsReplacedWholeOnlyWhenTheJobEnds) {
    kbxtest::TempRoot root;
    const auto file = root.path() / "out.prn";
    kbxtest::writeFileBytes(file, {'o', 'l', 'd'});
    addPrinter(u"File", localPort(u"OUT:", file.string()));

    PrinterHandle h;
    ASSERT_EQ(openPrinter(u"File", h), ERROR_SUCCESS);
    DWORD id = 0, written = 0;
    // An empty data type is accepted here just as RAW is.
    ASSERT_EQ(startDocPrinter(h, {u"x", {}, {}}, id), ERROR_SUCCESS);
    ASSERT_EQ(writePrinter(h, bytesOf(10, 5), written), ERROR_SUCCESS);
    EXPECT_EQ(kbxtest::readFileBytes(file), (std::vector<unsigned char>{'o', 'l', 'd'}))
        << "not before the end";
    // An abort drops the collected bytes, and the handle remembers it: the close afterwards still
    // reports the job as cancelled.
    ASSERT_EQ(abortPrinter(h), ERROR_SUCCESS);
    EXPECT_EQ(kbxtest::readFileBytes(file), (std::vector<unsigned char>{'o', 'l', 'd'})) << "an aborted job";
    EXPECT_EQ(closePrinter(h), ERROR_PRINT_CANCELLED);

    const auto job = bytesOf(5000, 2);
    EXPECT_EQ(printRaw(u"File", {job}).close, ERROR_SUCCESS);
    EXPECT_EQ(kbxtest::firstDifference(job, kbxtest::readFileBytes(file)), "");

    // A document's output file wins over the port, named as Windows path text under the root.
    const auto other = root.path() / "C" / "jobs" / "copy.prn";
    std::filesystem::create_directories(other.parent_path());
    ASSERT_EQ(openPrinter(u"File", h), ERROR_SUCCESS);
    ASSERT_EQ(startDocPrinter(h, {u"x", u"C:\\jobs\\copy.prn", u"RAW"}, id), ERROR_SUCCESS);
    ASSERT_EQ(writePrinter(h, job, written), ERROR_SUCCESS);
    ASSERT_EQ(endDocPrinter(h), ERROR_SUCCESS);
    closePrinter(h);
    EXPECT_EQ(kbxtest::firstDifference(job, kbxtest::readFileBytes(other)), "");
}

TEST(SpoolerJobs, SerialPortGetsTheJobAndItsAnswersComeBackBounded) {
    kbxtest::TempRoot root;
    // The master side plays the printer, and the spooler opens the other side as its serial
    // device. O_NOCTTY keeps the terminal from becoming the test's controlling one, and the other
    // side can be opened only after unlockpt.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    addPrinter(u"Serial", localPort(u"COM7:", ::ptsname(master), u"115200,n,8,1"));

    PrinterHandle h;
    ASSERT_EQ(openPrinter(u"Serial", h), ERROR_SUCCESS);
    DWORD id = 0, written = 0;
    ASSERT_EQ(startDocPrinter(h, {u"x", {}, u"RAW"}, id), ERROR_SUCCESS);
    // 2000 bytes hold every byte value, line feeds included, so a port left in a terminal's text
    // mode, where 10 goes out as 13 10, would show as a difference.
    const auto job = bytesOf(2000, 4);
    ASSERT_EQ(writePrinter(h, job, written), ERROR_SUCCESS);
    std::vector<std::uint8_t> got;
    // The job may arrive in pieces of any size. The poll ends the test after 5 seconds of silence
    // instead of letting the read block for ever.
    while (got.size() < job.size()) {
        pollfd p{master, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 5000), 0) << "after " << got.size() << " bytes";
        std::uint8_t chunk[4096];
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        ASSERT_GT(n, 0);
        got.insert(got.end(), chunk, chunk + n);
    }
    EXPECT_EQ(kbxtest::firstDifference(job, got), "");

    // The printer talks far more than the host reads: the host keeps the newest bytes, and no more.
    const auto chatter = bytesOf(3000, 8);
    DWORD read = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(::write(master, chatter.data(), chatter.size()), static_cast<ssize_t>(chatter.size()));
        ::usleep(50000);
        // The empty target makes the spooler take in what has arrived and keep it, so the
        // terminal's own queue has to hold only one answer at a time.
        ASSERT_EQ(readPrinter(h, {}, read), ERROR_SUCCESS) << "collects without handing anything out";
        EXPECT_EQ(read, 0u);
    }
    // Room for all 9000 bytes sent, so the limit that shows is the buffer's. The checks need
    // kAnswerCapacity to lie between 3000 and 9000: below that the last answer would not fit,
    // above it the buffer would never fill.
    std::vector<std::uint8_t> answers(3 * chatter.size());
    ASSERT_EQ(readPrinter(h, answers, read), ERROR_SUCCESS);
    ASSERT_EQ(read, kAnswerCapacity);
    answers.resize(read);
    const std::vector<std::uint8_t> newest(answers.end() - static_cast<std::ptrdiff_t>(chatter.size()),
                                           answers.end());
    EXPECT_EQ(kbxtest::firstDifference(chatter, newest), "") << "the last answer is whole at the end";
    EXPECT_EQ(endDocPrinter(h), ERROR_SUCCESS);
    closePrinter(h);
    ::close(master);
}

TEST(SpoolerJobs, AnswerBufferKeepsTheNewestBytes) {
    struct Row {
        std::size_t capacity;
        std::vector<std::size_t> adds; // sizes added one after the other
        std::size_t kept;
        std::size_t dropped;
    };
    // Kept and dropped add up to the bytes added. For the sizes 3 and 9 that is 12 bytes into room
    // for 8: 8 stay and 4 go. The row with 20 is a single chunk larger than the whole buffer.
    static const Row rows[] = {
        {8, {3, 4}, 7, 0}, {8, {5, 5}, 8, 2}, {8, {20}, 8, 12}, {8, {3, 9}, 8, 4}, {8, {8, 1}, 8, 1},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        AnswerBuffer b(rows[i].capacity);
        // Runs on across the chunks, so each byte's value is its position in the stream. After 3
        // and 9 bytes next is 12, and the 8 kept must run from 4 to 11.
        std::uint8_t next = 0;
        for (std::size_t n : rows[i].adds) {
            std::vector<std::uint8_t> chunk(n);
            for (auto& c : chunk)
                c = next++;
            b.add(chunk);
        }
        EXPECT_EQ(b.size(), rows[i].kept) << "row " << i;
        EXPECT_EQ(b.dropped(), rows[i].dropped) << "row " << i;
        std::vector<std::uint8_t> out(100);
        out.resize(b.take(out));
        ASSERT_FALSE(out.empty()) << "row " << i;
        EXPECT_EQ(out.back(), static_cast<std::uint8_t>(next - 1))
            << "row " << i << ": the newest byte is kept";
        EXPECT_EQ(out.front(), static_cast<std::uint8_t>(next - out.size())) << "row " << i;
    }
}

TEST(SpoolerJobs, SerialConfigurationText) {
    struct Row {
        const char16_t* text;
        bool valid;
        unsigned baud;
        char parity;
        int dataBits, stopBits;
        char flow;
    };
    // Fields left out at the end take their defaults: no text at all means 9600,n,8,1 without flow
    // control, and a lone 38400 changes just the speed. Parity comes back in lower case. One bad
    // field or one field too many refuses the whole text; the zeros in those rows are not
    // compared.
    static const Row rows[] = {
        {u"", true, 9600, 'n', 8, 1, 0},
        {u"9600,n,8,1,x", true, 9600, 'n', 8, 1, 'x'},
        {u"115200,E,7,2,p", true, 115200, 'e', 7, 2, 'p'},
        {u"38400", true, 38400, 'n', 8, 1, 0},
        {u"9601,n,8,1", false, 0, 0, 0, 0, 0},
        {u"9600,q,8,1", false, 0, 0, 0, 0, 0},
        {u"9600,n,9,1", false, 0, 0, 0, 0, 0},
        {u"9600,n,8,1,z", false, 0, 0, 0, 0, 0},
        {u"9600,n,8,1,x,1", false, 0, 0, 0, 0, 0},
        {u"abc", false, 0, 0, 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto s = parseSerialConfiguration(rows[i].text);
        ASSERT_EQ(s.has_value(), rows[i].valid) << "row " << i;
        if (!s)
            continue;
        EXPECT_EQ(s->baud, rows[i].baud) << "row " << i;
        EXPECT_EQ(s->parity, rows[i].parity) << "row " << i;
        EXPECT_EQ(s->dataBits, rows[i].dataBits) << "row " << i;
        EXPECT_EQ(s->stopBits, rows[i].stopBits) << "row " << i;
        EXPECT_EQ(s->flow, rows[i].flow) << "row " << i;
    }
}

TEST(SpoolerJobs, EnumerationTellsOfflinePrintersAndResolution) {
    kbxtest::TempRoot root;
    // Nothing needs to listen on 9100, as listing and opening a printer make no connection.
    addPrinter(u"Online", rawTcpPort(9100));
    addPrinter(u"Away", rawTcpPort(9100), PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_WORK_OFFLINE);
    PrinterInfo fine;
    // The stored record is read, changed and written back, so its other fields stay as they were;
    // the list must still hold two printers afterwards.
    ASSERT_EQ(spoolerBackend().findPrinter(u"Online", fine), ERROR_SUCCESS);
    fine.resolution = 300;
    ASSERT_EQ(spoolerBackend().setPrinter(fine), ERROR_SUCCESS);

    std::vector<PrinterInfo> all;
    ASSERT_EQ(spoolerBackend().enumPrinters(all), ERROR_SUCCESS);
    ASSERT_EQ(all.size(), 2u);
    // The list keeps the order in which the printers were added: by name, Away would come first.
    EXPECT_EQ(all[0].printerName, u"Online");
    EXPECT_FALSE(all[0].offline());
    EXPECT_EQ(all[0].driverName, u"DNL KBX576VQ");
    EXPECT_TRUE(all[1].offline());

    PrinterHandle h;
    DWORD dpi = 0;
    ASSERT_EQ(openPrinter(u"Online", h), ERROR_SUCCESS);
    ASSERT_EQ(getPrinterResolution(h, dpi), ERROR_SUCCESS);
    EXPECT_EQ(dpi, 300u);
    // The handle is opened anew without a close in between, and then answers for the second
    // printer.
    ASSERT_EQ(openPrinter(u"Away", h), ERROR_SUCCESS);
    ASSERT_EQ(getPrinterResolution(h, dpi), ERROR_SUCCESS);
    EXPECT_EQ(dpi, kDefaultPrinterResolution) << "a record without a resolution";
}
