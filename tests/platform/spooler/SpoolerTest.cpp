/*
 * Checks what the built-in spooler stores and how it comes back: printers, ports, port status and
 * printer data are written through the back-end or a handle, then read through handles, lookups,
 * lists and the files themselves. Those tests make a TempRoot before the first call, so the
 * records start empty and stay out of the real ones, and select the built-in back-end with null.
 * The PrinterRecords tests work on memory alone, encoding form lists and printer information. The
 * last test looks at the modes of the files and folders, for the registry hive as well.
 */
#include "platform/spooler/Spooler.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/PrinterRecords.h"

#include "FileModes.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A record with values that a careless text format would spoil: a letter beyond ASCII in the
// comment, and device mode bytes that include 0 and 255. Each call builds a fresh copy, so tests
// can compare a stored record with a new one.
PrinterInfo samplePrinter() {
    PrinterInfo p;
    p.printerName = u"KBX 576 Label";
    p.driverName = u"DNL KBX576VQ";
    p.portName = u"USB001";
    p.comment = u"Lager 2 \u00e4";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED;
    p.devMode = {0x00, 0x01, 0xFE, 0xFF};
    return p;
}

// The number 9101 has two different bytes, neither of them 0, so the test that decodes it by hand
// would notice a swapped byte order.
PortInfo tcpPort(std::u16string name, DWORD protocol) {
    PortInfo p;
    p.portName = std::move(name);
    p.monitorName = std::u16string(kStandardTcpIpMonitor);
    p.protocol = protocol;
    p.hostAddress = u"192.168.0.10";
    p.portNumber = 9101;
    return p;
}

// The version is a little-endian number at offset 128. Only its low byte is set, so this serves
// versions up to 255; the rest of the request stays 0.
std::vector<std::uint8_t> configRequest(DWORD version) {
    std::vector<std::uint8_t> r(kConfigInfoData1Size, 0);
    r[128] = static_cast<std::uint8_t>(version);
    return r;
}

} // namespace

TEST(BuiltinSpooler, PrintersRoundTripThroughTheFileAndNamesIgnoreCase) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    // No port named USB001 exists here: storing and opening a printer does not ask for its port.
    ASSERT_EQ(spoolerBackend().setPrinter(samplePrinter()), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(root.path() / "Spooler" / "Printers.ini"));

    PrinterHandle h;
    // The case differs from the stored name on purpose; the record read through this handle must
    // still carry the stored spelling.
    ASSERT_EQ(openPrinter(u"kbx 576 LABEL", h), ERROR_SUCCESS);
    PrinterInfo read;
    ASSERT_EQ(getPrinterInfo(h, read), ERROR_SUCCESS);
    EXPECT_EQ(read, samplePrinter()) << "the stored spelling comes back, whatever case opened it";

    PrinterHandle missing;
    EXPECT_EQ(openPrinter(u"Other", missing), ERROR_INVALID_PRINTER_NAME);
    EXPECT_FALSE(missing.isOpen());

    // The handle stays open over the delete, so the next call shows that it holds no copy of the
    // record that would go on answering.
    ASSERT_EQ(spoolerBackend().deletePrinter(u"KBX 576 label"), ERROR_SUCCESS);
    EXPECT_EQ(getPrinterInfo(h, read), ERROR_INVALID_PRINTER_NAME)
        << "a deleted printer's handle finds nothing";
}

TEST(BuiltinSpooler, APortStatusShowsInThePrinterStatusUntilCleared) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    PortInfo usb;
    usb.portName = u"USB001";
    usb.monitorName = u"USB Monitor";
    ASSERT_EQ(spoolerBackend().setPort(usb), ERROR_SUCCESS);
    PrinterInfo p = samplePrinter();
    // The printer's own status must stay visible beside the bits that come from the port, so each
    // row expects PAUSED as well.
    p.status = PRINTER_STATUS_PAUSED;
    ASSERT_EQ(spoolerBackend().setPrinter(p), ERROR_SUCCESS);
    // The severity matters as well as the status: offline as a warning gives the offline bit
    // alone, offline as an error adds the error bit. Information without a status adds nothing.
    struct Row {
        DWORD status, severity, printerBits;
    } const rows[] = {
        {PORT_STATUS_DOOR_OPEN, PORT_STATUS_TYPE_WARNING, PRINTER_STATUS_DOOR_OPEN},
        {PORT_STATUS_PAPER_JAM, PORT_STATUS_TYPE_WARNING, PRINTER_STATUS_PAPER_JAM},
        {PORT_STATUS_PAPER_OUT, PORT_STATUS_TYPE_WARNING, PRINTER_STATUS_PAPER_OUT},
        {PORT_STATUS_OFFLINE, PORT_STATUS_TYPE_WARNING, PRINTER_STATUS_OFFLINE},
        {PORT_STATUS_OFFLINE, PORT_STATUS_TYPE_ERROR, PRINTER_STATUS_OFFLINE | PRINTER_STATUS_ERROR},
        {0, PORT_STATUS_TYPE_INFO, 0},
        {0, 0, 0}, // cleared
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const PortStatus set{rows[i].status, u"", rows[i].severity};
        // Set under one spelling and read under another, as port names ignore case too.
        ASSERT_EQ(setPortStatus(u"usb001", set), ERROR_SUCCESS) << "row " << i;
        PortStatus back;
        ASSERT_EQ(getPortStatus(u"USB001", back), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(back, set) << "row " << i;
        PrinterHandle h;
        PrinterInfo read;
        ASSERT_EQ(openPrinter(p.printerName, h), ERROR_SUCCESS);
        ASSERT_EQ(getPrinterInfo(h, read), ERROR_SUCCESS);
        // Each row replaces the one before. After the door row, the paper jam row must show paused
        // and jam, with the door bit gone.
        EXPECT_EQ(read.status, PRINTER_STATUS_PAUSED | rows[i].printerBits) << "row " << i;
        // The list has to merge the port's status in the same way as the handle does.
        std::vector<PrinterInfo> all;
        ASSERT_EQ(spoolerBackend().enumPrinters(all), ERROR_SUCCESS);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].status, read.status) << "row " << i;
    }
    // A status needs an existing port, and its text must fit on one line.
    EXPECT_EQ(setPortStatus(u"COM9", {PORT_STATUS_OFFLINE, u"", 2}), ERROR_UNKNOWN_PORT);
    EXPECT_EQ(setPortStatus(u"USB001", {PORT_STATUS_OFFLINE, u"two\nlines", 2}), ERROR_INVALID_PARAMETER);

    // The status is set before the port is deleted, so that there is something which could wrongly
    // come back with the new port of the same name.
    ASSERT_EQ(setPortStatus(u"USB001", {PORT_STATUS_PAPER_OUT, u"", 2}), ERROR_SUCCESS);
    ASSERT_EQ(spoolerBackend().deletePort(u"USB001"), ERROR_SUCCESS);
    ASSERT_EQ(spoolerBackend().setPort(usb), ERROR_SUCCESS);
    PortStatus back;
    ASSERT_EQ(getPortStatus(u"USB001", back), ERROR_SUCCESS);
    EXPECT_EQ(back, PortStatus{}) << "a port made anew has no status of the one deleted";
}

TEST(BuiltinSpooler, NamesThatWouldBreakTheFileAreRefused) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    struct Row {
        const char16_t* name;
        DWORD expected;
    };
    static const Row rows[] = {
        {u"", ERROR_INVALID_PRINTER_NAME},     {u"a]b", ERROR_INVALID_PRINTER_NAME},
        {u"a\nb", ERROR_INVALID_PRINTER_NAME}, {u"\\\\server\\p", ERROR_INVALID_PRINTER_NAME},
        {u"a,b", ERROR_INVALID_PRINTER_NAME},  {u"Fine name", ERROR_SUCCESS},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        PrinterInfo p = samplePrinter();
        p.printerName = rows[i].name;
        EXPECT_EQ(spoolerBackend().setPrinter(p), rows[i].expected) << "row " << i;
    }
    // A line break in another field is refused too, but as a bad parameter, since the name itself
    // is good.
    PrinterInfo p = samplePrinter();
    p.comment = u"two\nlines";
    EXPECT_EQ(spoolerBackend().setPrinter(p), ERROR_INVALID_PARAMETER);
}

TEST(BuiltinSpooler, TcpIpPortAnswersGetConfigInfoWithItsProtocolOtherMonitorsDoNot) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    // Stored as LPR, not as raw TCP, so the protocol in the answer must come from the record.
    ASSERT_EQ(spoolerBackend().setPort(tcpPort(u"IP_192.168.0.10", PROTOCOL_LPR_TYPE)), ERROR_SUCCESS);
    PortInfo lpt;
    lpt.portName = u"LPT1:";
    lpt.monitorName = std::u16string(kLocalPortMonitor);
    ASSERT_EQ(spoolerBackend().setPort(lpt), ERROR_SUCCESS);

    PrinterHandle port;
    // The text after XcvPort is looked up like any port name, whatever its case.
    ASSERT_EQ(openPrinter(u",XcvPort ip_192.168.0.10", port), ERROR_SUCCESS);
    EXPECT_EQ(port.kind(), PrinterHandle::Kind::XcvPort);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(xcvData(port, u"GetConfigInfo", configRequest(1), kPortData1Size, out), ERROR_SUCCESS);
    ASSERT_EQ(out.size(), kPortData1Size);
    // Hand decode of PORT_DATA_1: name "I" "P" at 0, version 1 at 128, protocol 2 at 132, port number at 952.
    EXPECT_EQ(out[0], 'I');
    // Characters take two bytes each, low byte first, so the second letter is at 2.
    EXPECT_EQ(out[2], 'P');
    EXPECT_EQ(out[128], 1);
    EXPECT_EQ(out[132], 2);
    // The low byte comes first: 141 at 952 and 35 at 953 make 141 + 35 * 256 = 9101.
    EXPECT_EQ(out[952] | (out[953] << 8), 9101);
    // The version is checked even though the rest of the request is good. With room for 963 bytes,
    // the call fails instead of handing out a shortened record.
    EXPECT_EQ(xcvData(port, u"GetConfigInfo", configRequest(2), kPortData1Size, out), ERROR_INVALID_LEVEL);
    EXPECT_EQ(xcvData(port, u"GetConfigInfo", configRequest(1), 963, out), ERROR_INSUFFICIENT_BUFFER);

    PrinterHandle local;
    // The port opens, as it exists; it is the request that its monitor does not know. For a port
    // that does not exist, the open itself fails.
    ASSERT_EQ(openPrinter(u",XcvPort LPT1:", local), ERROR_SUCCESS);
    EXPECT_EQ(xcvData(local, u"GetConfigInfo", configRequest(1), kPortData1Size, out),
              ERROR_INVALID_FUNCTION);

    PrinterHandle none;
    EXPECT_EQ(openPrinter(u",XcvPort COM9:", none), ERROR_UNKNOWN_PORT);
}

TEST(BuiltinSpooler, PrinterDataIsKeptPerPrinter) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    ASSERT_EQ(spoolerBackend().setPrinter(samplePrinter()), ERROR_SUCCESS);
    PrinterHandle h;
    ASSERT_EQ(openPrinter(samplePrinter().printerName, h), ERROR_SUCCESS);
    // The text {1} in two-byte characters with its closing zero. The zero bytes inside show that
    // the data is kept by length and does not end at the first zero.
    const std::uint8_t guid[] = {'{', 0, '1', 0, '}', 0, 0, 0};
    ASSERT_EQ(setPrinterData(h, u"UtilityGUID", 1, guid), ERROR_SUCCESS);
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_EQ(getPrinterData(h, u"UtilityGUID", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(data, std::vector<std::uint8_t>(std::begin(guid), std::end(guid)));
    EXPECT_EQ(getPrinterData(h, u"Missing", type, data), ERROR_FILE_NOT_FOUND);

    std::u16string folder;
    ASSERT_EQ(getPrinterDriverDirectory(folder), ERROR_SUCCESS);
    // The folder is given as Windows path text, not as a path under the test's root.
    EXPECT_EQ(folder, u"C:\\Windows\\System32\\spool\\drivers\\x64");

    // A printer deleted and added again under its name starts without the old one's data.
    closePrinter(h);
    // The data has to go with the printer: if it were left behind under the name, the new printer
    // would find it.
    ASSERT_EQ(spoolerBackend().deletePrinter(samplePrinter().printerName), ERROR_SUCCESS);
    ASSERT_EQ(spoolerBackend().setPrinter(samplePrinter()), ERROR_SUCCESS);
    PrinterHandle again;
    ASSERT_EQ(openPrinter(samplePrinter().printerName, again), ERROR_SUCCESS);
    EXPECT_EQ(getPrinterData(again, u"UtilityGUID", type, data), ERROR_FILE_NOT_FOUND);
}

// Values come back as they were stored, blanks at either end included (the file's reader used to trim them).
TEST(BuiltinSpooler, ValuesKeepTheirBlanksAndQuotes) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    // A lone quote, quotes around the whole text and quotes in the middle are here because a
    // format that marks blanks with quotes has to tell its own marks from the value's.
    const std::u16string texts[] = {u"  two blanks before", u"after\t", u" both ", u"\"quoted\"", u"\"",
                                    u"in \"the\" middle",   u"a=b",     u""};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        PrinterInfo p = samplePrinter();
        p.comment = texts[i];
        // The same text goes into two fields, and each turn replaces the record of the turn
        // before.
        p.location = texts[i];
        ASSERT_EQ(spoolerBackend().setPrinter(p), ERROR_SUCCESS) << "row " << i;
        PrinterInfo read;
        ASSERT_EQ(spoolerBackend().findPrinter(p.printerName, read), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(read.comment, texts[i]) << "row " << i;
        EXPECT_EQ(read.location, texts[i]) << "row " << i;
    }
    // A file written by hand, with blanks around the equals sign, reads as before.
    kbxtest::writeFileBytes(root.path() / "Spooler" / "Ports.ini",
                            {'[', 'P', ']', '\n', 'H', 'o', 's', 't', ' ', '=', ' ', 'h', ' ', '\r', '\n'});
    // The section name is the port's name. Blanks around a bare value and the carriage return are
    // dropped, so Host reads as h; a record with just this one key is enough for the port to be
    // found.
    PortInfo port;
    ASSERT_EQ(spoolerBackend().findPort(u"P", port), ERROR_SUCCESS);
    EXPECT_EQ(port.hostAddress, u"h");
}

// Printer names compare as Windows compares them, beyond ASCII too: "Café" and "CAFÉ" are one printer (they
// were two printers sharing one registry key).
TEST(BuiltinSpooler, PrinterNamesFoldBeyondAscii) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    PrinterInfo p = samplePrinter();
    p.printerName = u"Caf\u00e9 \u041f\u0440\u0438\u043d\u0442\u0435\u0440";
    ASSERT_EQ(spoolerBackend().setPrinter(p), ERROR_SUCCESS);
    PrinterInfo upper = p;
    // The same name in capitals, in both its Latin and its Cyrillic letters. Storing it must
    // replace the first record, not add a second one.
    upper.printerName = u"CAF\u00c9 \u041f\u0420\u0418\u041d\u0422\u0415\u0420";
    upper.comment = u"replaced";
    ASSERT_EQ(spoolerBackend().setPrinter(upper), ERROR_SUCCESS);
    std::vector<PrinterInfo> all;
    ASSERT_EQ(spoolerBackend().enumPrinters(all), ERROR_SUCCESS);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].printerName, p.printerName) << "the first spelling stays";
    EXPECT_EQ(all[0].comment, u"replaced");
    PrinterHandle h;
    // A third spelling, all in small letters, opens the printer, and the capitals delete it: every
    // lookup folds names in the same way.
    EXPECT_EQ(openPrinter(u"caf\u00e9 \u043f\u0440\u0438\u043d\u0442\u0435\u0440", h), ERROR_SUCCESS);
    EXPECT_EQ(spoolerBackend().deletePrinter(upper.printerName), ERROR_SUCCESS);
    EXPECT_EQ(spoolerBackend().enumPrinters(all), ERROR_SUCCESS);
    EXPECT_TRUE(all.empty());
}

TEST(PrinterRecords, FormListEndsWithItsClosingEntryAndKeepsWhatFits) {
    // 70 characters are more than an entry can hold, so this name must come back cut to
    // kFormNameChars.
    const std::u16string longName(70, u'x');
    const std::vector<FormRecord> forms = {
        {u"A4", 566}, {u"no id", 0}, {longName, 40}, {u"\u00e9t\u00e9", 1332}};
    // The form with id 0 is left out, so four forms give three entries, and the closing one makes
    // four.
    const std::vector<std::uint8_t> list = encodeFormList(forms);
    ASSERT_EQ(list.size(), 4 * kFormEntrySize) << "three forms and the closing entry";
    std::vector<FormRecord> back;
    // The bound counts entries with the closing one included. With 3 the decoder meets three forms
    // but no end, and must report failure instead of reading on.
    ASSERT_TRUE(decodeFormList(list.data(), 4, back));
    const std::vector<std::pair<std::u16string, std::uint16_t>> expected = {
        {u"A4", 566}, {longName.substr(0, kFormNameChars), 40}, {u"\u00e9t\u00e9", 1332}};
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(back[i].name, expected[i].first) << "row " << i;
        EXPECT_EQ(back[i].id, expected[i].second) << "row " << i;
    }
    EXPECT_FALSE(decodeFormList(list.data(), 3, back)) << "a list that does not end within its bound";
}

TEST(PrinterRecords, PrinterInformationPointsIntoItsOwnCopy) {
    PrinterInfo info;
    info.printerName = u"Receipt";
    info.portName = u"USB001";
    info.driverName = u"driver";
    info.devMode = {1, 2, 3};
    info.status = PRINTER_STATUS_PAUSED;
    // The source is changed right after this. If the record pointed into info instead of the
    // copy's own storage, the checks below would see the new name or freed bytes.
    const PrinterInfo2Copy copy(info);
    info.printerName = u"changed";
    info.devMode.clear();
    // The pointers in the record are good only as long as copy lives.
    const PRINTER_INFO_2W& r = copy.record();
    EXPECT_EQ(std::u16string(r.pPrinterName), u"Receipt");
    EXPECT_EQ(std::u16string(r.pPortName), u"USB001");
    EXPECT_EQ(std::u16string(r.pDriverName), u"driver");
    // Not set in info: the copy fills in RAW itself.
    EXPECT_EQ(std::u16string(r.pDatatype), u"RAW");
    ASSERT_NE(r.pDevMode, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(r.pDevMode, r.pDevMode + 3), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(r.Status, PRINTER_STATUS_PAUSED);
    EXPECT_EQ(r.pServerName, nullptr);
    EXPECT_EQ(PrinterInfo2Copy(PrinterInfo{}).record().pDevMode, nullptr) << "no device mode, no pointer";
}

// The machine's records, written first by a back-end that cupsd runs with umask 077, are every user's to
// read: the client of an ordinary user reads the ports and the machine hive (it got "error 3012" when the
// folders were root's alone). A folder an earlier version left private is mended by the next write.
TEST(BuiltinSpooler, MachineRecordsAreEveryUsersToReadWhateverTheWritersUmask) {
    kbxtest::TempRoot root;
    setSpoolerBackend(nullptr);
    // Under this umask a folder asked for as 0755 comes out as 0700 and a file asked for as 0644
    // as 0600, so the modes expected below hold only if the writers set them outright.
    const kbxtest::Umask narrow(077);
    EXPECT_EQ(spoolerBackend().setPort(tcpPort(u"IP_192.168.0.10", PROTOCOL_RAWTCP_TYPE)), ERROR_SUCCESS);
    RegistryKey key;
    EXPECT_EQ(RegistryKey::create(RegistryHive::LocalMachine, u"SOFTWARE\\DNL\\Check", key), ERROR_SUCCESS);
    // The temporary vector lives until the call returns, which is long enough for the pointer. The
    // four bytes are the number 1, low byte first.
    EXPECT_EQ(key.setValue(u"V", REG_DWORD, std::vector<std::uint8_t>{1, 0, 0, 0}.data(), 4), ERROR_SUCCESS);
    EXPECT_EQ(kbxtest::modeOf(root.path() / "Spooler"), 0755u);
    EXPECT_EQ(kbxtest::modeOf(root.path() / "Spooler" / "Ports.ini"), 0644u);
    EXPECT_EQ(kbxtest::modeOf(root.path() / "Spooler" / "Ports.ini.lock"), 0600u)
        << "a lock is its writers' alone";
    EXPECT_EQ(kbxtest::modeOf(root.path() / "Registry"), 0755u);
    EXPECT_EQ(kbxtest::modeOf(root.path() / "Registry" / "HKLM.hive"), 0644u);

    // Puts the folder into the private state. The narrow umask is still in force for the next
    // write, so the mode can only come back by being set again, even though the folder already
    // exists.
    ASSERT_EQ(::chmod((root.path() / "Spooler").c_str(), 0700), 0);
    EXPECT_EQ(spoolerBackend().setPort(tcpPort(u"IP_192.168.0.11", PROTOCOL_RAWTCP_TYPE)), ERROR_SUCCESS);
    EXPECT_EQ(kbxtest::modeOf(root.path() / "Spooler"), 0755u) << "mended by the next writer";
}
