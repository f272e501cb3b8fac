/*
 * Puts one set of printer calls in front of a single process-wide spooler backend and keeps, for
 * each handle opened on a printer, the state of its document. openPrinter turns a name into a
 * printer or port handle; startDocPrinter places a job in the handle's state, the page, write and
 * read calls reach that state through openDocument, and endDocPrinter or abortPrinter clears it
 * and leaves the result for closePrinter. The handle holds just a name, so printer details are
 * asked of the backend when a call needs them. Further parts read printer description files, keep
 * per-user device modes in the registry and lay out port configuration as bytes. Mutexes guard the
 * choice of backend and the cached user name; the document state has no lock here.
 */
#include "Spooler.h"

#include "BuiltinSpooler.h"
#include "CupsLibrary.h"
#include "CupsQueue.h"
#include "CupsSpooler.h"
#include "JobRecords.h"
#include "PrintMonitor.h"
#include "PrinterConnection.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CaseFold.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace platform {

namespace {

// Guards the pointer below while it is read or replaced. Calls on the backend itself run outside
// this lock.
std::mutex backendMutex;
// Null until spoolerBackend() first makes a backend or setSpoolerBackend puts one in.
std::unique_ptr<SpoolerBackend> installed;

// Matched with case and including the space at its end: ",XcvPort P1" opens the port "P1".
constexpr std::u16string_view kXcvPortPrefix = u",XcvPort ";

// A wide text field of a fixed number of characters, always ended by a zero within the field.
void putText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t chars, std::u16string_view text) {
    // The closing zero is not written here, so the buffer must be zero-filled beforehand and reach
    // past the field. A field of 49 characters takes at most 48 of text and leaves the last one
    // zero. chars must be at least 1, since 0 - 1 would wrap to a huge count.
    const std::size_t n = std::min(text.size(), chars - 1);
    for (std::size_t i = 0; i < n; ++i)
        putU16(b, at + 2 * i, text[i]);
}

// A document with its job record, which lives as long as the document does.
class RecordedJob final : public SpoolerJob {
public:
    // Takes over a record that has already been added; from here on the destructor is what deletes
    // it.
    RecordedJob(std::unique_ptr<SpoolerJob> job, DWORD jobId) : job_(std::move(job)), jobId_(jobId) {}
    ~RecordedJob() override {
        // The inner job goes first, so its record still exists while the job's own destructor
        // runs.
        job_.reset();
        deleteJobRecord(jobId_);
    }
    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override {
        return job_->write(data, written);
    }
    DWORD read(std::span<std::uint8_t> buffer, DWORD& read) override { return job_->read(buffer, read); }
    DWORD end() override { return job_->end(); }
    void abort() override { job_->abort(); }

private:
    std::unique_ptr<SpoolerJob> job_;
    DWORD jobId_;
};

// The effective user's name, looked up once per process (and again should the effective user change): a
// lookup reads the user database.
std::u16string userName() {
    static std::mutex mutex;
    // A value that stands for no user, so the first call does the lookup.
    static uid_t named = uid_t(-1);
    static std::u16string name;
    const uid_t uid = geteuid();
    const std::lock_guard lock(mutex);
    if (named != uid) {
        // The result points to storage that a later lookup may overwrite, so the name is copied at
        // once. A user id without an entry is given as its number, such as "1000".
        const passwd* pw = getpwuid(uid);
        name = pw && pw->pw_name ? utf8ToUtf16(pw->pw_name) : utf8ToUtf16(std::to_string(uid));
        named = uid;
    }
    return name;
}

// Empty when the host name cannot be read. The call is given one byte less than the array holds,
// so the last byte stays zero even if a long name is cut without a terminator.
std::u16string machineName() {
    char host[256] = {};
    return gethostname(host, sizeof host - 1) == 0 ? utf8ToUtf16(host) : std::u16string();
}

// The driver's language monitor, when the printer's driver names one.
DWORD driverMonitor(const PrinterInfo& printer, LanguageMonitor*& monitor) {
    // Success with a null monitor means that there is none and the job goes straight to the
    // backend; a printer without a driver name and a driver that cannot be found count as that
    // too. An error comes back only when a monitor is named and cannot be had.
    monitor = nullptr;
    DriverInfo driver;
    if (printer.driverName.empty() || findPrinterDriver(printer.driverName, driver) != ERROR_SUCCESS ||
        driver.monitorName.empty())
        return ERROR_SUCCESS;
    return LanguageMonitor::get(driver.monitorName, monitor);
}

} // namespace

// The document open on a handle, and how the last one ended.
struct PrinterJobState {
    // Set only while a document is open; openDocument and startDocPrinter go by it.
    std::unique_ptr<SpoolerJob> job;
    bool pageOpen = false;
    DWORD firstError = ERROR_SUCCESS;       // of a write in the open document
    DWORD lastResult = ERROR_SUCCESS;       // of the last document that ended
    std::vector<std::uint8_t> resetDevMode; // ResetPrinterW's device mode
};

// Null for a closed handle and for one opened on a port, as openPrinter makes the state for
// printers alone.
PrinterJobState* jobState(const PrinterHandle& printer) {
    return printer.job_.get();
}

// A document still open is aborted, not ended, so a caller that wants it printed has to call
// endDocPrinter first. Resetting the job also deletes its job record.
void PrinterHandle::close() {
    if (job_ && job_->job) {
        job_->job->abort();
        job_->job.reset();
    }
    kind_ = Kind::None;
    name_.clear();
    job_.reset();
}

// The answer of a backend that does not override this. out is emptied so that a job from an
// earlier call is not taken for a new one.
DWORD SpoolerBackend::startJob(const PrinterInfo&, const DocInfo&, std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    return ERROR_NOT_SUPPORTED;
}

DWORD SpoolerBackend::setPortStatus(std::u16string_view, const PortStatus&) {
    return ERROR_NOT_SUPPORTED;
}

// out is put back to its defaults even though the call fails, so no earlier status is left in it.
DWORD SpoolerBackend::getPortStatus(std::u16string_view, PortStatus& out) {
    out = {};
    return ERROR_NOT_SUPPORTED;
}

// The backend is made on first use: KBX_SPOOLER set to exactly "cups" chooses CUPS, while another
// value or none chooses the built-in spooler. The variable is not looked at again while a backend
// is installed. The reference returned is used after the lock is released and holds until
// setSpoolerBackend replaces the backend.
SpoolerBackend& spoolerBackend() {
    std::lock_guard lock(backendMutex);
    if (!installed) {
        const char* chosen = std::getenv("KBX_SPOOLER");
        if (chosen && std::strcmp(chosen, "cups") == 0)
            installed = std::make_unique<CupsSpooler>();
        else
            installed = std::make_unique<BuiltinSpooler>();
    }
    return *installed;
}

// Destroys the backend installed before, so no call may still be running in it and no reference to
// it may be used afterwards. Passing null makes the next spoolerBackend() choose from the
// environment again.
void setSpoolerBackend(std::unique_ptr<SpoolerBackend> backend) {
    std::lock_guard lock(backendMutex);
    installed = std::move(backend);
}

// The handle is closed before anything is looked up: a document open on it is aborted, and it
// stays closed if the new name cannot be opened.
DWORD openPrinter(std::u16string_view name, PrinterHandle& out) {
    out.close();
    if (name.starts_with(kXcvPortPrefix)) {
        const std::u16string_view portName = name.substr(kXcvPortPrefix.size());
        PortInfo port;
        if (const DWORD e = spoolerBackend().findPort(portName, port); e != ERROR_SUCCESS)
            return e;
        // A port handle gets no document state, so the document calls answer ERROR_INVALID_HANDLE
        // on it; it serves xcvData.
        out.kind_ = PrinterHandle::Kind::XcvPort;
        out.name_ = port.portName;
        return ERROR_SUCCESS;
    }
    PrinterInfo printer;
    if (const DWORD e = spoolerBackend().findPrinter(name, printer); e != ERROR_SUCCESS) {
        // A printer share that no printer of this machine is named after: a connection to its server. A
        // queue of the series that CUPS's own tools made (lpadmin): the built-in spooler knows it by the
        // port its URI names.
        const bool builtin = dynamic_cast<CupsSpooler*>(&spoolerBackend()) == nullptr &&
                             dynamic_cast<BuiltinSpooler*>(&spoolerBackend()) != nullptr;
        // The share is tried first. The queue lookup follows only when the backend answered that
        // the name is invalid, so other failures are not hidden by it. When neither helps, the
        // caller gets the backend's first error, not that of the fallback.
        if (isShareName(name) && openPrinterConnection(name) == ERROR_SUCCESS)
            printer.printerName = std::u16string(name);
        else if (e != ERROR_INVALID_PRINTER_NAME || !builtin ||
                 findCupsQueuePrinter(name, printer) != ERROR_SUCCESS)
            return e;
    }
    out.kind_ = PrinterHandle::Kind::Printer;
    // The name as the lookup gave it, which may differ from the one asked for; later calls on the
    // handle look the printer up by it.
    out.name_ = printer.printerName;
    out.job_ = std::make_shared<PrinterJobState>();
    return ERROR_SUCCESS;
}

DWORD getPrinterInfo(const PrinterHandle& printer, PrinterInfo& out) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    // Asked afresh on each call, since the handle keeps no copy of the printer's settings.
    const DWORD e = spoolerBackend().findPrinter(printer.name(), out);
    // A CUPS queue of the series is on the spooler-layer port its device URI names, as a built-in printer.
    if (e == ERROR_SUCCESS)
        if (std::u16string port = kbxvqUriPortName(out.portName); !port.empty())
            out.portName = std::move(port);
    return e;
}

DWORD getPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD& type,
                     std::vector<std::uint8_t>& data) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().getPrinterData(printer.name(), valueName, type, data);
}

DWORD setPrinterData(const PrinterHandle& printer, std::u16string_view valueName, DWORD type,
                     std::span<const std::uint8_t> data) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    return spoolerBackend().setPrinterData(printer.name(), valueName, type, data);
}

DWORD getPrinterDriverDirectory(std::u16string& windowsPath) {
    return spoolerBackend().printerDriverDirectory(windowsPath);
}

// The cause and the severity are mapped separately. A paper jam of error severity gives PAPER_JAM
// and ERROR together, and one of a lesser severity gives PAPER_JAM alone. A status without a case
// here gives just ERROR when its severity is error, and a status of 0 gives no bits whatever the
// severity says.
DWORD printerStatusOfPort(const PortStatus& status) {
    DWORD bits = 0;
    switch (status.dwStatus) {
    case PORT_STATUS_OFFLINE:
        bits = PRINTER_STATUS_OFFLINE;
        break;
    case PORT_STATUS_PAPER_JAM:
        bits = PRINTER_STATUS_PAPER_JAM;
        break;
    case PORT_STATUS_PAPER_OUT:
        bits = PRINTER_STATUS_PAPER_OUT;
        break;
    case PORT_STATUS_DOOR_OPEN:
        bits = PRINTER_STATUS_DOOR_OPEN;
        break;
    default:
        break;
    }
    if (status.dwStatus != 0 && status.dwSeverity == PORT_STATUS_TYPE_ERROR)
        bits |= PRINTER_STATUS_ERROR;
    return bits;
}

DWORD setPortStatus(std::u16string_view portName, const PortStatus& status) {
    return spoolerBackend().setPortStatus(portName, status);
}

DWORD getPortStatus(std::u16string_view portName, PortStatus& out) {
    return spoolerBackend().getPortStatus(portName, out);
}

DWORD getPrinterResolution(const PrinterHandle& printer, DWORD& dotsPerInch) {
    PrinterInfo info;
    if (const DWORD e = getPrinterInfo(printer, info); e != ERROR_SUCCESS)
        return e;
    // A resolution of 0 means that the printer's record states none, so callers never get 0 from
    // the record.
    dotsPerInch = info.resolution ? info.resolution : kDefaultPrinterResolution;
    return ERROR_SUCCESS;
}

DWORD setPrinterInfo(const PrinterHandle& printer, const PrinterInfo& info) {
    if (printer.kind() != PrinterHandle::Kind::Printer)
        return ERROR_INVALID_HANDLE;
    // The handle names the printer; a record naming another one would replace that one.
    if (!equalsNoCase(info.printerName, printer.name()))
        return ERROR_INVALID_PARAMETER;
    return spoolerBackend().setPrinter(info);
}

// An empty data type counts as RAW. The device mode is copied without a check of its contents, and
// an empty one drops what an earlier reset had stored. It stays with the handle, across documents,
// until the next reset or close.
DWORD resetPrinter(PrinterHandle& printer, std::u16string_view dataType,
                   std::span<const std::uint8_t> devMode) {
    PrinterJobState* state = jobState(printer);
    if (printer.kind() != PrinterHandle::Kind::Printer || !state)
        return ERROR_INVALID_HANDLE;
    if (!dataType.empty() && !equalsNoCase(dataType, u"RAW"))
        return ERROR_INVALID_DATATYPE;
    state->resetDevMode.assign(devMode.begin(), devMode.end());
    return ERROR_SUCCESS;
}

// Empty when no reset stored a device mode, or when the handle has no document state. The caller
// gets a copy, so changing it does not touch the handle.
std::vector<std::uint8_t> handleDevMode(const PrinterHandle& printer) {
    const PrinterJobState* state = jobState(printer);
    return state ? state->resetDevMode : std::vector<std::uint8_t>();
}

namespace {
constexpr char16_t kUserDevModes[] = u"Printers\\DevModePerUser";
constexpr std::size_t kMaxDevMode = 64 * 1024;
constexpr std::size_t kPublicDevModeSize = 220; // DEVMODEW
} // namespace

// The printer's name serves as the name of a value under one key of the current user. out is
// filled only on success and is empty after every failure.
DWORD getUserDevMode(std::u16string_view printerName, std::vector<std::uint8_t>& out) {
    out.clear();
    if (printerName.empty())
        return ERROR_INVALID_PRINTER_NAME;
    RegistryKey key;
    if (const DWORD e = RegistryKey::open(RegistryHive::CurrentUser, kUserDevModes, key); e != ERROR_SUCCESS)
        return e;
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    if (const DWORD e = key.queryValue(printerName, &type, &data); e != ERROR_SUCCESS)
        return e;
    // Whatever the registry holds is checked before use: 220 bytes pass, 219 do not, and neither
    // does a value of another type. The upper limit is 65536 bytes.
    if (type != REG_BINARY || data.size() < kPublicDevModeSize || data.size() > kMaxDevMode)
        return ERROR_INVALID_DATA;
    out = std::move(data);
    return ERROR_SUCCESS;
}

DWORD setUserDevMode(std::u16string_view printerName, std::span<const std::uint8_t> devMode) {
    if (printerName.empty())
        return ERROR_INVALID_PRINTER_NAME;
    // The same limits as in getUserDevMode, so a device mode accepted here can be read back there.
    // Keep the two checks in step.
    if (devMode.size() < kPublicDevModeSize || devMode.size() > kMaxDevMode)
        return ERROR_INVALID_PARAMETER;
    RegistryKey key;
    if (const DWORD e = RegistryKey::create(RegistryHive::CurrentUser, kUserDevModes, key);
        e != ERROR_SUCCESS)
        return e;
    return key.setValue(printerName, REG_BINARY, devMode.data(), devMode.size());
}

// The user's own device mode wins over the printer's. Any failure to get it, a missing or
// ill-formed value included, falls back to the printer's, which may be empty.
std::vector<std::uint8_t> jobDevMode(const PrinterInfo& printer) {
    std::vector<std::uint8_t> own;
    if (getUserDevMode(printer.printerName, own) == ERROR_SUCCESS)
        return own;
    return printer.devMode;
}

namespace {

// A printer description is a few kilobytes; more is no description, and its lists are kept to what a driver
// offers.
constexpr std::uintmax_t kLargestDescription = 1u << 20;
// Forms and faces beyond this count are skipped by the functions that collect them.
constexpr std::size_t kMostDescriptionEntries = 1024;

// Each line of a printer description that starts with key and holds a quoted name: the name, and the text
// after its closing quote.
template <typename Take>
void forEachDescriptionLine(const std::filesystem::path& descriptionFile, std::string_view key, Take take) {
    // With the error code passed in, a missing file raises no exception; it simply yields no
    // lines.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(descriptionFile, ec);
    if (ec || size > kLargestDescription)
        return;
    std::ifstream in(descriptionFile);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(key))
            continue;
        // For the line *Form: "A4" 210000 297000 0 0 210000 297000 the quotes are at 7 and 10. The
        // key takes 6 characters, so take gets one blank as the text before the name, then A4,
        // then the numbers from the blank after the closing quote on.
        const auto open = line.find('"'), close = line.find('"', open == std::string::npos ? 0 : open + 1);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // The text before the name and the text after it point into line, which the next round
        // overwrites; take must copy whatever it keeps.
        take(std::string_view(line).substr(key.size(), open - key.size()),
             line.substr(open + 1, close - open - 1), line.c_str() + close + 1);
    }
}

} // namespace

std::vector<FormInfo> readDescriptionForms(const std::filesystem::path& descriptionFile) {
    // *Form: "name" width height left top right bottom (thousandths of a millimetre)
    std::vector<FormInfo> out;
    forEachDescriptionLine(
        descriptionFile, "*Form:", [&](std::string_view, const std::string& name, const char* rest) {
            long v[6] = {};
            // All six numbers must be there, and width and height must lie between 1 and 10000000,
            // which is ten metres. A line that fails is passed over and the reading goes on with
            // the next.
            if (out.size() >= kMostDescriptionEntries ||
                std::sscanf(rest, "%ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6 ||
                v[0] <= 0 || v[1] <= 0 || v[0] > 10000000 || v[1] > 10000000)
                return;
            FormInfo form;
            form.name = utf8ToUtf16(name);
            form.width = std::int32_t(v[0]);
            form.height = std::int32_t(v[1]);
            form.left = std::int32_t(v[2]);
            form.top = std::int32_t(v[3]);
            form.right = std::int32_t(v[4]);
            form.bottom = std::int32_t(v[5]);
            out.push_back(std::move(form));
        });
    return out;
}

// Builds a CUPS page size name from a form's measures and the stock its name begins with. Only
// names that hold a "(" and do not start with a digit are taken to name a stock. The answer is
// empty for other names, when no stock code is left, or when CUPS gives no PPD name for the size.
std::string ppdSizeNameOfStock(const FormInfo& form) {
    const std::u16string_view name = form.name;
    if (name.find(u'(') == std::u16string_view::npos || name.empty() || (name[0] >= u'0' && name[0] <= u'9'))
        return {};
    std::string code;
    // The code is the name up to its first blank or bracket, with each run of other characters
    // turned into one underscore and none kept at the ends: "Matte//2+ (10 x 15)" becomes
    // "Matte_2".
    for (char16_t c : name.substr(0, name.find_first_of(u" ("))) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-')
            code += char(c);
        else if (!code.empty() && code.back() != '_')
            code += '_';
    }
    while (!code.empty() && code.back() == '_')
        code.pop_back();
    // Thousandths of a millimetre to CUPS's hundredths.
    const int shorter = int(std::min(form.width, form.height) / 10),
              longer = int(std::max(form.width, form.height) / 10);
    const CupsCalls* cups = cupsCalls();
    // The size is looked up with its shorter side first, so 297000 by 210000 asks for 21000 by
    // 29700 just as the upright form does. The "Rotated" below brings the orientation back.
    // Without the CUPS calls the result is null and the function answers empty.
    const pwg_media_t* media = cups ? cups->pwgMediaForSize(shorter, longer) : nullptr;
    if (code.empty() || !media || !media->ppd)
        return {};
    std::string size = media->ppd;
    if (form.width > form.height)
        size += "Rotated";
    // Only the left and right edges decide: a printable area that starts at 0 and ends at the full
    // width has no side margins.
    if (form.left == 0 && form.right == form.width)
        size += ".Fullbleed";
    // A standard size names the stock alone; CUPS reads at most 24 characters of the size's own name.
    if (std::string_view(media->pwg).substr(0, 7) != "custom_")
        return size;
    // The size is cut before the code is added, so a long size name cannot push the stock out: of
    // a 30-character size the first 24 remain, followed by ".Matte_2".
    return size.substr(0, 24) + "." + code;
}

std::vector<std::u16string> readDescriptionPaperSources(const std::filesystem::path& descriptionFile) {
    // *PaperSource: "name" number
    std::vector<std::u16string> out;
    forEachDescriptionLine(descriptionFile,
                           "*PaperSource:", [&](std::string_view, const std::string& name, const char*) {
                               // Sources are kept in the order of the file; one with an empty name
                               // is left out.
                               if (!name.empty())
                                   out.push_back(utf8ToUtf16(name));
                           });
    return out;
}

std::vector<DeviceFaceInfo> readDescriptionFaces(const std::filesystem::path& descriptionFile) {
    // *DeviceFace: id "family" PostScriptName cellWidth cellHeight bold
    std::vector<DeviceFaceInfo> out;
    forEachDescriptionLine(descriptionFile, "*DeviceFace:",
                           [&](std::string_view before, const std::string& family, const char* rest) {
                               // sscanf needs text ended by a zero, which a view into the line
                               // does not have, hence the copy.
                               const std::string idText(before);
                               unsigned long id = 0;
                               char name[64] = {};
                               long width = 0, height = 0, bold = 0;
                               // The id stands before the quoted family and the other fields after
                               // it, so two scans are needed. *DeviceFace: 3 "Sans" Sans-Bold 12
                               // 24 1 gives id 3, a cell of 12 by 24 and bold. Ids run from 1 to
                               // 255 and cell sides from 1 to 1000. The 63 in the format leaves
                               // room for the closing zero in name.
                               if (out.size() >= kMostDescriptionEntries ||
                                   std::sscanf(idText.c_str(), "%lu", &id) != 1 || id == 0 || id > 255 ||
                                   std::sscanf(rest, "%63s %ld %ld %ld", name, &width, &height, &bold) != 4 ||
                                   width <= 0 || height <= 0 || width > 1000 || height > 1000)
                                   return;
                               DeviceFaceInfo face;
                               face.id = std::uint32_t(id);
                               face.family = utf8ToUtf16(family);
                               face.postScriptName = name;
                               face.cellWidth = std::int32_t(width);
                               face.cellHeight = std::int32_t(height);
                               face.bold = bold != 0;
                               out.push_back(std::move(face));
                           });
    return out;
}

// Finds a driver file by its bare name, first in the spooler's driver directory and then among the
// files delivered with the suite, both in a subfolder "3". A name with a separator, "." or ".."
// gives an empty path, so only a file directly in that subfolder is found. Empty also means that
// neither place has it.
std::filesystem::path driverFolderFile(std::u16string_view fileName) {
    if (fileName.empty() || fileName.find_first_of(u"\\/") != std::u16string_view::npos || fileName == u"." ||
        fileName == u"..")
        return {};
    std::error_code ec;
    std::u16string folder;
    // A failure to get the directory is no error here: the suite's folder is still tried.
    if (getPrinterDriverDirectory(folder) == ERROR_SUCCESS) {
        const std::filesystem::path installed = toNativePath(folder + u"\\3\\" + std::u16string(fileName));
        if (!installed.empty() && std::filesystem::is_regular_file(installed, ec))
            return installed;
    }
    const std::filesystem::path suite = suiteDriverFolder();
    if (suite.empty())
        return {};
    const std::filesystem::path delivered = suite / "3" / std::filesystem::path(utf16ToUtf8(fileName));
    return std::filesystem::is_regular_file(delivered, ec) ? delivered : std::filesystem::path();
}

namespace {

// Goes through getPrinterInfo, which also turns away handles that are not open on a printer.
DWORD driverOf(const PrinterHandle& printer, DriverInfo& driver) {
    PrinterInfo info;
    if (const DWORD e = getPrinterInfo(printer, info); e != ERROR_SUCCESS)
        return e;
    return findPrinterDriver(info.driverName, driver);
}

} // namespace

DWORD getForm(const PrinterHandle& printer, std::u16string_view formName, FormInfo& out) {
    DriverInfo driver;
    if (const DWORD e = driverOf(printer, driver); e != ERROR_SUCCESS)
        return e;
    const std::filesystem::path file = driverFolderFile(driver.dataFile);
    // A driver without a description file offers no forms, so the caller is told the form is
    // unknown and not that a file is missing.
    if (file.empty())
        return ERROR_INVALID_FORM_NAME;
    // The name must match exactly, case included, unlike printer names; of two forms with one name
    // the first wins. The description is read again on each call.
    for (FormInfo& form : readDescriptionForms(file))
        if (form.name == formName) {
            out = std::move(form);
            return ERROR_SUCCESS;
        }
    return ERROR_INVALID_FORM_NAME;
}

// The driver lookup serves only as a check that the printer has a known driver; the number itself
// comes from the environment or from the project's version.
DWORD getPrinterDriverVersion(const PrinterHandle& printer, std::uint64_t& dwlDriverVersion) {
    dwlDriverVersion = 0;
    DriverInfo driver;
    if (const DWORD e = driverOf(printer, driver); e != ERROR_SUCCESS)
        return e;
    const char* over = std::getenv("KBX_PRODUCT_VERSION");
    unsigned part[4] = {};
    std::sscanf(over ? over : KBX_PROJECT_VERSION, "%u.%u.%u.%u", &part[0], &part[1], &part[2], &part[3]);
    for (unsigned p : part)
        dwlDriverVersion = (dwlDriverVersion << 16) | (p & 0xFFFF);
    return ERROR_SUCCESS;
}

// Checks the handle and the data type, finds the printer and its monitor, adds the job record and
// only then starts the job. jobId stays 0 unless the whole sequence succeeds.
DWORD startDocPrinter(PrinterHandle& printer, const DocInfo& doc, DWORD& jobId) {
    jobId = 0;
    PrinterJobState* state = jobState(printer);
    if (printer.kind() != PrinterHandle::Kind::Printer || !state)
        return ERROR_INVALID_HANDLE;
    // One document at a time per handle: the open one has to be ended or aborted first.
    if (state->job)
        return ERROR_INVALID_PRINTER_STATE;
    if (!doc.dataType.empty() && !equalsNoCase(doc.dataType, u"RAW"))
        return ERROR_INVALID_DATATYPE;
    PrinterInfo info;
    if (const DWORD e = spoolerBackend().findPrinter(printer.name(), info); e != ERROR_SUCCESS)
        return e;
    LanguageMonitor* monitor = nullptr;
    if (const DWORD e = driverMonitor(info, monitor); e != ERROR_SUCCESS)
        return e;
    JobInfo record;
    record.printerName = info.printerName;
    record.machineName = machineName();
    record.userName = userName();
    record.document = doc.docName;
    record.datatype = u"RAW";
    record.status = JOB_STATUS_PRINTING;
    // The record comes before the job because startMonitorJob is given its id.
    if (const DWORD e = addJobRecord(record); e != ERROR_SUCCESS)
        return e;
    std::unique_ptr<SpoolerJob> job;
    DWORD e = monitor ? startMonitorJob(*monitor, info, doc, record.jobId, job)
                      : spoolerBackend().startJob(info, doc, job);
    // Success without a job would leave openDocument with nothing to find, so it is turned into an
    // error.
    if (e == ERROR_SUCCESS && !job)
        e = ERROR_INTERNAL_ERROR;
    if (e != ERROR_SUCCESS) {
        // No RecordedJob owns the record yet, so it has to be deleted by hand on this path.
        deleteJobRecord(record.jobId);
        return e;
    }
    state->job = std::make_unique<RecordedJob>(std::move(job), record.jobId);
    state->pageOpen = false;
    // An error left from the previous document would otherwise make endDocPrinter abort this one.
    state->firstError = ERROR_SUCCESS;
    jobId = record.jobId;
    return ERROR_SUCCESS;
}

namespace {

// The open document of a handle, or the reason there is none.
DWORD openDocument(const PrinterHandle& printer, PrinterJobState*& state) {
    // state may be null after a failure, so callers use it only on ERROR_SUCCESS. A usable handle
    // without a document gets ERROR_SPL_NO_STARTDOC, which tells it apart from a handle of the
    // wrong kind.
    state = jobState(printer);
    if (printer.kind() != PrinterHandle::Kind::Printer || !state)
        return ERROR_INVALID_HANDLE;
    return state->job ? ERROR_SUCCESS : ERROR_SPL_NO_STARTDOC;
}

} // namespace

DWORD startPagePrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    // The job is not told about pages, and writePrinter takes data whether or not a page is open.
    state->pageOpen = true;
    return ERROR_SUCCESS;
}

DWORD writePrinter(PrinterHandle& printer, std::span<const std::uint8_t> data, DWORD& written) {
    written = 0;
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    const DWORD e = state->job->write(data, written);
    // The first error is kept and later successes do not clear it: if the second of three writes
    // fails, endDocPrinter aborts the document and returns that second write's error.
    if (e != ERROR_SUCCESS && state->firstError == ERROR_SUCCESS)
        state->firstError = e;
    return e;
}

DWORD readPrinter(PrinterHandle& printer, std::span<std::uint8_t> buffer, DWORD& read) {
    read = 0;
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    // A failed read goes to the caller alone; it is not noted in firstError, so the document can
    // still be ended normally.
    return state->job->read(buffer, read);
}

DWORD endPagePrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    state->pageOpen = false;
    return ERROR_SUCCESS;
}

DWORD endDocPrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    DWORD result = ERROR_SUCCESS;
    if (state->firstError != ERROR_SUCCESS) {
        // A document with a lost part is not printed, whatever the port says at the end.
        state->job->abort();
        result = state->firstError;
    } else {
        result = state->job->end();
    }
    // Destroying the job also deletes its record and frees the handle for the next
    // startDocPrinter. This happens whether the end succeeded or not.
    state->job.reset();
    state->pageOpen = false;
    state->lastResult = result;
    return result;
}

DWORD abortPrinter(PrinterHandle& printer) {
    PrinterJobState* state = nullptr;
    if (const DWORD e = openDocument(printer, state); e != ERROR_SUCCESS)
        return e;
    state->job->abort();
    state->job.reset();
    state->pageOpen = false;
    // The abort itself succeeds, while closePrinter will report the document as cancelled unless
    // another one ends in between.
    state->lastResult = ERROR_PRINT_CANCELLED;
    return ERROR_SUCCESS;
}

DWORD closePrinter(PrinterHandle& printer) {
    if (!printer.isOpen())
        return ERROR_INVALID_HANDLE;
    DWORD result = ERROR_SUCCESS;
    if (PrinterJobState* state = jobState(printer)) {
        // Worked out before close(), which drops the state. A document still open counts as
        // cancelled because close() aborts it; otherwise the result is that of the last document,
        // or success when there was none. A port handle has no state and closes with success.
        result = state->job ? ERROR_PRINT_CANCELLED : state->lastResult;
    }
    printer.close();
    return result;
}

std::vector<std::uint8_t> encodePortData1(const PortInfo& port) {
    // PORT_DATA_1: name[64], version, protocol, size, reserved, host[49], SNMP community[33], double spool,
    // queue[33], IP address[16], 540 reserved bytes, 2 bytes of alignment, port number, SNMP enabled, SNMP
    // device index.
    std::vector<std::uint8_t> b(kPortData1Size, 0);
    // The offsets follow from the layout at two bytes a character: the name fills 0 to 127, the
    // host from 144 takes 98 bytes up to 242, the community takes 66 up to 308, the double spool
    // flag sits there, and the queue begins at 312. Fields that are not written, such as the IP
    // address and the SNMP settings at the end, stay zero.
    putText(b, 0, 64, port.portName);
    putU32(b, 128, 1);
    putU32(b, kPortData1ProtocolOffset, port.protocol);
    putU32(b, 136, static_cast<DWORD>(kPortData1Size));
    putText(b, 144, 49, port.hostAddress);
    putText(b, 242, 33, u"public");
    putText(b, 312, 33, port.queue);
    putU32(b, 952, port.portNumber);
    return b;
}
// The port number at 952 and the two SNMP fields after it take 4 bytes each, which makes 964.
static_assert(kPortData1Size == 952 + 12);

// Answers two queries about a port, with names compared exactly. Each buffer size is checked
// before anything is written, so output is empty after every failure.
DWORD xcvData(const PrinterHandle& port, std::u16string_view dataName, std::span<const std::uint8_t> input,
              std::size_t outputCapacity, std::vector<std::uint8_t>& output) {
    output.clear();
    if (port.kind() != PrinterHandle::Kind::XcvPort)
        return ERROR_INVALID_HANDLE;
    PortInfo info;
    if (const DWORD e = spoolerBackend().findPort(port.name(), info); e != ERROR_SUCCESS)
        return e;
    // A port this process alone knows (made from a CUPS queue's URI) has no configuration others share: the
    // SDK service could not open it, so it answers as another monitor's port and its jobs go to the port.
    if (info.monitorName != kStandardTcpIpMonitor || BuiltinSpooler::isProcessPort(info.portName))
        return ERROR_INVALID_FUNCTION;
    if (dataName == u"StatusPortNumber") {
        if (outputCapacity < 4)
            return ERROR_INSUFFICIENT_BUFFER;
        output.assign(4, 0);
        putU32(output, 0, info.statusPortNumber);
        return ERROR_SUCCESS;
    }
    if (dataName != u"GetConfigInfo")
        return ERROR_INVALID_FUNCTION;
    if (input.size() < kConfigInfoData1Size)
        return ERROR_INVALID_PARAMETER;
    // The version field of the request; the size check above has to come first, as this reads at
    // offset 128.
    const DWORD version = getU32(input, 128);
    if (version != 1)
        return ERROR_INVALID_LEVEL;
    if (outputCapacity < kPortData1Size)
        return ERROR_INSUFFICIENT_BUFFER;
    output = encodePortData1(info);
    return ERROR_SUCCESS;
}

} // namespace platform
