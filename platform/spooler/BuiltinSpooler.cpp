/*
 * Keeps printers, ports and port status as sections of three text files in the spooler's folder,
 * and opens the job that fits a printer's port. Printers and ports can also be recorded for this
 * process alone; such records sit behind the files, are guarded by one mutex, and are seen only by
 * a spooler that uses the default folder. Driver data lives in the registry, under the printer's
 * name as it is stored. Reads go through shared, read-only file content and changes through
 * SectionFile::update, with names and text values checked beforehand so that they cannot break the
 * file's lines.
 */
#include "BuiltinSpooler.h"

#include "LocalPortJob.h"
#include "LprPortJob.h"
#include "PrinterConnection.h"
#include "SectionFile.h"
#include "TcpPortJob.h"
#include "UsbPortMonitor.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/win32/CaseFold.h"
#include "platform/win32/Hex.h"

#include <algorithm>

#include <charconv>
#include <mutex>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The printer's name goes between these two parts, so it is one component of a registry path.
constexpr std::u16string_view kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
constexpr std::u16string_view kDriverDataKey = u"\\PrinterDriverData";

std::u16string number(DWORD v) {
    return utf8ToUtf16(std::to_string(v));
}

// The whole text has to be a number that fits, else the fallback is used: "0x1F" gives 31 and "12"
// gives 12, while "12a", "-1", "0x", an empty text and 4294967296 give the fallback.
DWORD toNumber(std::u16string_view text, DWORD fallback) {
    const std::string s = utf16ToUtf8(text);
    DWORD v = 0;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char* first = s.data() + (hex ? 2 : 0);
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v, hex ? 16 : 10);
    return (ec == std::errc() && end == s.data() + s.size() && first != end) ? v : fallback;
}

std::u16string hexText(const std::vector<std::uint8_t>& bytes) {
    const std::string hex = toHex(bytes, HexCase::Upper);
    // Hex digits are ASCII, so widening each character is a full conversion.
    return std::u16string(hex.begin(), hex.end());
}

std::vector<std::uint8_t> bytesOf(std::u16string_view hex) {
    std::vector<std::uint8_t> out;
    fromHex(hex, out);
    return out;
}

// A name or value that would break the file's line structure.
bool storable(std::u16string_view text, bool isName) {
    for (char16_t c : text) {
        // Brackets are refused in names only, because a name becomes a section's heading; a value
        // may hold them.
        if (c == u'\n' || c == u'\r' || c == 0 || (isName && (c == u'[' || c == u']')))
            return false;
    }
    return true;
}

// Builds the record from a section. The name is the section's own, so a caller gets the stored
// spelling and not the one it searched with. A number that is absent or unreadable falls back to a
// default.
PrinterInfo printerFrom(const FileSection& s) {
    PrinterInfo p;
    p.printerName = s.name;
    p.driverName = s.value(u"Driver");
    p.portName = s.value(u"Port");
    p.shareName = s.value(u"Share");
    p.comment = s.value(u"Comment");
    p.location = s.value(u"Location");
    p.attributes = toNumber(s.value(u"Attributes"), PRINTER_ATTRIBUTE_LOCAL);
    p.status = toNumber(s.value(u"Status"), 0);
    p.devMode = bytesOf(s.value(u"DevMode"));
    p.resolution = toNumber(s.value(u"Resolution"), kDefaultPrinterResolution);
    return p;
}

PortInfo portFrom(const FileSection& s) {
    PortInfo p;
    p.portName = s.name;
    p.monitorName = s.value(u"Monitor");
    p.description = s.value(u"Description");
    p.protocol = toNumber(s.value(u"Protocol"), PROTOCOL_RAWTCP_TYPE);
    p.hostAddress = s.value(u"Host");
    p.portNumber = toNumber(s.value(u"PortNumber"), 9100);
    // setPort leaves this key out when it has the default value, and the fallback here puts it
    // back.
    p.statusPortNumber = toNumber(s.value(u"StatusPortNumber"), kDefaultStatusPortNumber);
    p.queue = s.value(u"Queue");
    p.configuration = s.value(u"Configuration");
    p.device = s.value(u"Device");
    return p;
}

// Turns each section of the file into a record. The list is emptied first, so after a failed load
// it is empty and not stale.
template <class T, class From> DWORD enumSections(const fs::path& file, From from, std::vector<T>& out) {
    out.clear();
    std::shared_ptr<const SectionFile> content;
    if (const DWORD e = SectionFile::loadShared(file, content); e != ERROR_SUCCESS)
        return e;
    for (const auto& s : content->sections)
        out.push_back(from(s));
    return ERROR_SUCCESS;
}

// Looks one section up by name. The caller says which error means "not there", as printers and
// ports have different ones; out is changed only on success.
template <class T, class From>
DWORD findSection(const fs::path& file, std::u16string_view name, From from, DWORD missing, T& out) {
    std::shared_ptr<const SectionFile> content;
    if (const DWORD e = SectionFile::loadShared(file, content); e != ERROR_SUCCESS)
        return e;
    const FileSection* s = content->find(name);
    if (!s || name.empty())
        return missing;
    out = from(*s);
    return ERROR_SUCCESS;
}

DWORD deleteSection(const fs::path& file, std::u16string_view name, DWORD missing) {
    return SectionFile::update(
        file, [&](SectionFile& content) { return content.remove(name) ? ERROR_SUCCESS : missing; });
}

// Records that last as long as the process and are not written to a file. Every access has to hold
// the mutex.
struct ProcessRecords {
    std::mutex mutex;
    std::vector<PrinterInfo> printers;
    std::vector<PortInfo> ports;
};

ProcessRecords& processRecords() {
    static ProcessRecords records;
    return records;
}

// Copies the record out, so the caller can use it after it has let go of the mutex. An empty name
// matches nothing.
template <class T, class Name>
bool findProcessRecord(const std::vector<T>& records, std::u16string_view name, Name nameOf, T& out) {
    for (const T& r : records)
        if (!name.empty() && equalsNoCase(nameOf(r), name)) {
            out = r;
            return true;
        }
    return false;
}

template <class T, class Name> void addProcessRecord(std::vector<T>& records, const T& record, Name nameOf) {
    // A record of the same name, whatever its case, is replaced, so a name occurs once.
    std::erase_if(records, [&](const T& r) { return equalsNoCase(nameOf(r), nameOf(record)); });
    records.push_back(record);
}

// Adds the process's records that no file record of the same name hides.
template <class T, class Name>
void addProcessRecords(const std::vector<T>& records, Name nameOf, std::vector<T>& out) {
    // With "LPT1" in the file and "lpt1" in the process, only the file's record is listed.
    for (const T& r : records)
        if (std::none_of(out.begin(), out.end(),
                         [&](const T& o) { return equalsNoCase(nameOf(o), nameOf(r)); }))
            out.push_back(r);
}

const std::u16string& printerNameOf(const PrinterInfo& p) {
    return p.printerName;
}
const std::u16string& portNameOf(const PortInfo& p) {
    return p.portName;
}

} // namespace

BuiltinSpooler::BuiltinSpooler(fs::path folder) : folder_(std::move(folder)) {}

void BuiltinSpooler::addProcessPrinter(const PrinterInfo& printer) {
    ProcessRecords& r = processRecords();
    const std::lock_guard lock(r.mutex);
    addProcessRecord(r.printers, printer, printerNameOf);
}

void BuiltinSpooler::addProcessPort(const PortInfo& port) {
    ProcessRecords& r = processRecords();
    const std::lock_guard lock(r.mutex);
    addProcessRecord(r.ports, port, portNameOf);
}

bool BuiltinSpooler::isProcessPort(std::u16string_view name) {
    ProcessRecords& r = processRecords();
    const std::lock_guard lock(r.mutex);
    PortInfo found;
    // The mutex is held by the caller's guard for the whole function; the file is read under it.
    if (!findProcessRecord(r.ports, name, portNameOf, found))
        return false;
    PortInfo recorded;
    // A port of the same name in the file hides the process's one, and then the answer is false.
    // If the file cannot be read, nothing hides it.
    return findSection(defaultFolder() / "Ports.ini", name, portFrom, ERROR_UNKNOWN_PORT, recorded) !=
           ERROR_SUCCESS;
}

fs::path BuiltinSpooler::defaultFolder() {
    // Printers belong to the machine, as their data in HKLM does. The machine's folders follow the root alone
    // (a test's), so the folder is worked out again only when the root changes: a job asks for it many times.
    static std::mutex mutex;
    // The root the folder was worked out for, together with the folder itself.
    static std::optional<std::pair<std::string, fs::path>> last;
    std::string root = kbxRoot().native();
    const std::lock_guard lock(mutex);
    if (!last || last->first != root)
        last.emplace(std::move(root),
                     knownFolderPath(KnownFolder::MachineRegistry).parent_path() / "Spooler");
    // Returned by value, so the copy is made while the lock is still held.
    return last->second;
}

fs::path BuiltinSpooler::folder() const {
    // An empty folder_ stands for the default folder, and it is also the test by which the methods
    // below decide whether process records count.
    return folder_.empty() ? defaultFolder() : folder_;
}

DWORD BuiltinSpooler::enumPrinters(std::vector<PrinterInfo>& out) {
    DWORD e = enumSections(folder() / "Printers.ini", printerFrom, out);
    // A spooler with a folder of its own shows that folder's contents alone.
    if (folder_.empty()) {
        ProcessRecords& r = processRecords();
        const std::lock_guard lock(r.mutex);
        // With process printers to show, a failure to load the file is dropped and the call
        // succeeds; the list was emptied by then, so they are added to nothing.
        if (!r.printers.empty()) {
            addProcessRecords(r.printers, printerNameOf, out);
            e = ERROR_SUCCESS;
        }
    }
    // Done after the merge, so that process printers get the status of their ports too.
    for (PrinterInfo& p : out)
        addPortStatus(p);
    return e;
}

DWORD BuiltinSpooler::findPrinter(std::u16string_view name, PrinterInfo& out) {
    DWORD e = findSection(folder() / "Printers.ini", name, printerFrom, ERROR_INVALID_PRINTER_NAME, out);
    // The file comes first. The process's records are tried after any failure, be it an unknown
    // name or a file that did not load.
    if (e != ERROR_SUCCESS && folder_.empty()) {
        ProcessRecords& r = processRecords();
        const std::lock_guard lock(r.mutex);
        if (findProcessRecord(r.printers, name, printerNameOf, out))
            e = ERROR_SUCCESS;
    }
    if (e == ERROR_SUCCESS)
        addPortStatus(out);
    return e;
}

void BuiltinSpooler::addPortStatus(PrinterInfo& printer) {
    PortStatus status;
    // The port's bits are added to the printer's own. A printer without a port, or a status that
    // cannot be read, leaves the status as it is.
    if (!printer.portName.empty() && getPortStatus(printer.portName, status) == ERROR_SUCCESS)
        printer.status |= printerStatusOfPort(status);
}

DWORD BuiltinSpooler::setPrinter(const PrinterInfo& p) {
    // A backslash would split the name in the registry path: data for "a\b" would land below the
    // key of a printer "a", and deleting "a" would take it along.
    if (p.printerName.empty() || !storable(p.printerName, true) ||
        p.printerName.find_first_of(u"\\,") != std::u16string::npos)
        return ERROR_INVALID_PRINTER_NAME;
    for (const auto* text : {&p.driverName, &p.portName, &p.shareName, &p.comment, &p.location}) {
        if (!storable(*text, false))
            return ERROR_INVALID_PARAMETER;
    }
    return SectionFile::update(folder() / "Printers.ini", [&](SectionFile& file) {
        FileSection* s = &file.findOrAdd(p.printerName);
        // The section is emptied before it is filled, so the record is replaced as a whole and no
        // older key lingers.
        s->values.clear();
        s->set(u"Driver", p.driverName);
        s->set(u"Port", p.portName);
        s->set(u"Share", p.shareName);
        s->set(u"Comment", p.comment);
        s->set(u"Location", p.location);
        s->set(u"Attributes", number(p.attributes));
        s->set(u"Status", number(p.status));
        s->set(u"DevMode", hexText(p.devMode));
        s->set(u"Resolution", number(p.resolution));
        return ERROR_SUCCESS;
    });
}

DWORD BuiltinSpooler::deletePrinter(std::u16string_view name) {
    PrinterInfo info;
    // Looked up before the deletion, because the stored spelling of the name is needed for the
    // registry key and is gone with the section.
    const bool known = findPrinter(name, info) == ERROR_SUCCESS;
    // Only a printer in the file can be deleted. For one known to the process alone this gives
    // ERROR_INVALID_PRINTER_NAME, and its registry data stays.
    const DWORD e = deleteSection(folder() / "Printers.ini", name, ERROR_INVALID_PRINTER_NAME);
    // The printer's data (its UtilityGUID and the driver's values) goes with it.
    if (e == ERROR_SUCCESS && known)
        RegistryKey::deleteTreeAndEmptyParents(RegistryHive::LocalMachine,
                                               std::u16string(kPrintersKey) + info.printerName);
    return e;
}

DWORD BuiltinSpooler::enumPorts(std::vector<PortInfo>& out) {
    DWORD e = enumSections(folder() / "Ports.ini", portFrom, out);
    if (folder_.empty()) {
        ProcessRecords& r = processRecords();
        const std::lock_guard lock(r.mutex);
        // As with printers, process ports turn a failed load into success.
        if (!r.ports.empty()) {
            addProcessRecords(r.ports, portNameOf, out);
            e = ERROR_SUCCESS;
        }
    }
    return e;
}

DWORD BuiltinSpooler::findPort(std::u16string_view name, PortInfo& out) {
    const DWORD e = findSection(folder() / "Ports.ini", name, portFrom, ERROR_UNKNOWN_PORT, out);
    if (e != ERROR_SUCCESS && folder_.empty()) {
        ProcessRecords& r = processRecords();
        const std::lock_guard lock(r.mutex);
        // When neither place knows the name, the error from the file is the one returned.
        if (findProcessRecord(r.ports, name, portNameOf, out))
            return ERROR_SUCCESS;
    }
    return e;
}

DWORD BuiltinSpooler::setPort(const PortInfo& p) {
    // Unlike a printer's name, a port's name may hold backslashes, since a port can be named by a
    // share such as \\server\queue.
    if (p.portName.empty() || !storable(p.portName, true))
        return ERROR_INVALID_PARAMETER;
    for (const auto* text :
         {&p.monitorName, &p.description, &p.hostAddress, &p.queue, &p.configuration, &p.device}) {
        if (!storable(*text, false))
            return ERROR_INVALID_PARAMETER;
    }
    return SectionFile::update(folder() / "Ports.ini", [&](SectionFile& file) {
        FileSection* s = &file.findOrAdd(p.portName);
        s->values.clear();
        s->set(u"Monitor", p.monitorName);
        s->set(u"Description", p.description);
        s->set(u"Protocol", number(p.protocol));
        s->set(u"Host", p.hostAddress);
        s->set(u"PortNumber", number(p.portNumber));
        // Written only when it differs from the default, so the section of an ordinary port has no
        // such key.
        if (p.statusPortNumber != kDefaultStatusPortNumber)
            s->set(u"StatusPortNumber", number(p.statusPortNumber));
        s->set(u"Queue", p.queue);
        s->set(u"Configuration", p.configuration);
        s->set(u"Device", p.device);
        return ERROR_SUCCESS;
    });
}

DWORD BuiltinSpooler::deletePort(std::u16string_view name) {
    if (const DWORD e = deleteSection(folder() / "Ports.ini", name, ERROR_UNKNOWN_PORT); e != ERROR_SUCCESS)
        return e;
    // The status goes after the port, so that a later port of the same name does not start with
    // it. Most ports have none recorded, so a missing section counts as success here.
    return deleteSection(folder() / "PortStatus.ini", name, ERROR_SUCCESS);
}

DWORD BuiltinSpooler::setPortStatus(std::u16string_view name, const PortStatus& status) {
    if (!storable(status.pszStatus, false))
        return ERROR_INVALID_PARAMETER;
    PortInfo port;
    // Refuses a status for an unknown port and supplies the stored spelling of the name for the
    // section. Ports of the process alone are accepted as well.
    if (const DWORD e = findPort(name, port); e != ERROR_SUCCESS)
        return e;
    return SectionFile::update(folder() / "PortStatus.ini", [&](SectionFile& file) {
        // An all-default status is kept as no section at all, which getPortStatus reads back as
        // the same default.
        if (status == PortStatus{}) {
            file.remove(port.portName);
            return ERROR_SUCCESS;
        }
        FileSection* s = &file.findOrAdd(port.portName);
        s->values.clear();
        s->set(u"Status", number(status.dwStatus));
        s->set(u"Text", status.pszStatus);
        s->set(u"Severity", number(status.dwSeverity));
        return ERROR_SUCCESS;
    });
}

DWORD BuiltinSpooler::getPortStatus(std::u16string_view name, PortStatus& out) {
    // Cleared first, so a port without a section, and even an unknown name, yields the default
    // status with success.
    out = {};
    std::shared_ptr<const SectionFile> content;
    if (const DWORD e = SectionFile::loadShared(folder() / "PortStatus.ini", content); e != ERROR_SUCCESS)
        return e;
    if (const FileSection* s = content->find(name); s && !name.empty()) {
        out.dwStatus = toNumber(s->value(u"Status"), 0);
        out.pszStatus = s->value(u"Text");
        out.dwSeverity = toNumber(s->value(u"Severity"), 0);
    }
    return ERROR_SUCCESS;
}

DWORD BuiltinSpooler::printerDriverDirectory(std::u16string& windowsPath) {
    windowsPath = knownFolderWindowsPath(KnownFolder::PrinterDrivers);
    return ERROR_SUCCESS;
}

DWORD BuiltinSpooler::getPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD& type,
                                     std::vector<std::uint8_t>& data) {
    PrinterInfo info;
    // Finding the printer first makes sure it exists and gives the stored spelling, so "laser" and
    // "Laser" lead to the same key.
    if (const DWORD e = findPrinter(printer, info); e != ERROR_SUCCESS)
        return e;
    RegistryKey key;
    const std::u16string path =
        std::u16string(kPrintersKey) + info.printerName + std::u16string(kDriverDataKey);
    // Opened and not created: reading from a printer without driver data yet returns the error of
    // the open.
    if (const DWORD e = RegistryKey::open(RegistryHive::LocalMachine, path, key); e != ERROR_SUCCESS)
        return e;
    return key.queryValue(valueName, &type, &data);
}

DWORD BuiltinSpooler::setPrinterData(std::u16string_view printer, std::u16string_view valueName, DWORD type,
                                     std::span<const std::uint8_t> data) {
    PrinterInfo info;
    if (const DWORD e = findPrinter(printer, info); e != ERROR_SUCCESS)
        return e;
    RegistryKey key;
    const std::u16string path =
        std::u16string(kPrintersKey) + info.printerName + std::u16string(kDriverDataKey);
    // Created when it is not there, so the first value set for a printer needs no preparation.
    if (const DWORD e = RegistryKey::create(RegistryHive::LocalMachine, path, key); e != ERROR_SUCCESS)
        return e;
    return key.setValue(valueName, type, data.data(), data.size());
}

} // namespace platform

namespace platform {

// Chooses the job for a document. The order of the tests is part of the rule, because a port can
// fit more than one of them and the first that fits wins. The job pointer is emptied first, so a
// refusal leaves no older job in it.
DWORD BuiltinSpooler::startJob(const PrinterInfo& printer, const DocInfo& doc,
                               std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    // An output file named by the document goes before the printer's port, which is then not even
    // looked up.
    if (!doc.outputFile.empty())
        return LocalPortJob::openFile(doc.outputFile, out);
    PortInfo port;
    // Process ports are found here too, so a printer can print to a port that is in no file.
    if (const DWORD e = findPort(printer.portName, port); e != ERROR_SUCCESS)
        return e;
    if (port.monitorName == kStandardTcpIpMonitor) {
        // LPR gets the document's name as well, raw TCP only the host and port number; any other
        // protocol on this monitor is refused.
        if (port.protocol == PROTOCOL_LPR_TYPE)
            return LprPortJob::open(port, doc.docName, out);
        if (port.protocol != PROTOCOL_RAWTCP_TYPE)
            return ERROR_NOT_SUPPORTED;
        return TcpPortJob::connect(utf16ToUtf8(port.hostAddress), port.portNumber, out);
    }
    // Tested before the local ports, since the last test there accepts any port with a device and
    // would take a USB port that names one.
    if (isUsbPort(port))
        return UsbPortJob::open(port, out);
    // A local port named by a printer share sends to the share's print server.
    if (isShareName(port.portName))
        return startShareJob(port.portName, doc, out);
    // Another monitor's port that leads to a device of its own (the maker's serial ports) is written as a
    // local port is.
    if (port.monitorName == kLocalPortMonitor || port.monitorName.empty() || !port.device.empty())
        return LocalPortJob::openPort(port, out);
    // What is left is a port of another monitor that names no device, so there is nothing to write
    // to.
    return ERROR_NOT_SUPPORTED;
}

} // namespace platform
