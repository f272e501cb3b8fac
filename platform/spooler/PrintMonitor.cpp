/*
 * Runs documents through a driver's language monitor, a loaded module with the Windows print
 * monitor interface, on top of a port monitor of its own. LanguageMonitor::get loads and starts a
 * module once and gives it registry functions backed by the registry layer. startMonitorJob opens
 * a port through that monitor and returns a MonitorJob; its writes go to the monitor, which can
 * pass them down to the port monitor, whose ports hold the spooler job that takes the data. Both
 * ends look in the job's record to learn of a cancel.
 */
#include "platform/spooler/PrintMonitor.h"

#include "platform/codepage/CodePage.h"
#include "platform/module/Module.h"
#include "platform/paths/InstalledFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/JobRecords.h"
#include "platform/win32/CaseFold.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace platform {
namespace {

std::u16string text(LPCWSTR s) {
    return s ? std::u16string(s) : std::u16string();
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The spooler's own port monitor.
struct MonitorPort {
    // One open port, made by pmOpenPort and deleted by pmClosePort. job is set between a
    // document's start and its end, and its presence tells the other functions that a document is
    // running.
    std::u16string portName;
    std::unique_ptr<SpoolerJob> job;
    DWORD jobId = 0;
};

bool cancelled(DWORD jobId) {
    // A record that cannot be read counts as not cancelled, so a job without one still prints.
    JobInfo job;
    return getJobRecord(jobId, job) == ERROR_SUCCESS &&
           (job.status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED));
}

BOOL pmOpenPort(HANDLE, LPWSTR name, HANDLE* port) {
    if (!name || !port)
        return fail(ERROR_INVALID_PARAMETER);
    PortInfo info;
    if (const DWORD e = BuiltinSpooler().findPort(name, info); e != ERROR_SUCCESS)
        return fail(e);
    *port = new MonitorPort{info.portName, nullptr};
    return TRUE;
}

BOOL pmStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, BYTE* docInfo) {
    auto* p = static_cast<MonitorPort*>(port);
    if (!p || !printerName || level != 1 || !docInfo)
        return fail(ERROR_INVALID_PARAMETER);
    if (p->job)
        return fail(ERROR_BUSY);
    // The port this monitor opened, whatever the printer (a CUPS queue, say) names as its port.
    PrinterInfo printer;
    printer.printerName = printerName;
    printer.portName = p->portName;
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    // The data arrive here as the monitor made them, so the type is RAW whatever the monitor's own
    // DOC_INFO_1 says.
    DocInfo doc{text(info->pDocName), text(info->pOutputFile), u"RAW"};
    if (const DWORD e = BuiltinSpooler().startJob(printer, doc, p->job); e != ERROR_SUCCESS)
        return fail(e);
    p->jobId = jobId;
    // A start that succeeds without a job would make the later writes fail, so it is reported as
    // an error at once.
    return p->job ? TRUE : fail(ERROR_INTERNAL_ERROR);
}

BOOL pmWritePort(HANDLE port, BYTE* buffer, DWORD size, DWORD* written) {
    auto* p = static_cast<MonitorPort*>(port);
    if (!p || !written || (!buffer && size))
        return fail(ERROR_INVALID_PARAMETER);
    *written = 0;
    if (!p->job)
        return fail(ERROR_SPL_NO_STARTDOC);
    const DWORD e = p->job->write(std::span<const std::uint8_t>(buffer, size), *written);
    return e == ERROR_SUCCESS ? TRUE : fail(e);
}

BOOL pmReadPort(HANDLE port, BYTE* buffer, DWORD size, DWORD* read) {
    auto* p = static_cast<MonitorPort*>(port);
    if (!p || !read || (!buffer && size))
        return fail(ERROR_INVALID_PARAMETER);
    *read = 0;
    if (!p->job)
        return fail(ERROR_SPL_NO_STARTDOC);
    const DWORD e = p->job->read(std::span<std::uint8_t>(buffer, size), *read);
    return e == ERROR_SUCCESS ? TRUE : fail(e);
}

BOOL pmEndDocPort(HANDLE port) {
    auto* p = static_cast<MonitorPort*>(port);
    if (!p)
        return fail(ERROR_INVALID_PARAMETER);
    if (!p->job)
        return fail(ERROR_SPL_NO_STARTDOC);
    // Monitors end every document with EndDocPort; a cancelled one must not be finished as printed.
    if (cancelled(p->jobId)) {
        // MonitorJob::abort relies on this branch: it marks the record as deleting and then calls
        // the monitor's EndDocPort, which can lead down to here.
        p->job->abort();
        p->job.reset();
        return fail(ERROR_PRINT_CANCELLED);
    }
    const DWORD e = p->job->end();
    // The job goes even when its end failed, which frees the port for the next document.
    p->job.reset();
    return e == ERROR_SUCCESS ? TRUE : fail(e);
}

BOOL pmClosePort(HANDLE port) {
    auto* p = static_cast<MonitorPort*>(port);
    if (!p)
        return fail(ERROR_INVALID_PARAMETER);
    if (p->job)
        p->job->abort();
    delete p;
    return TRUE;
}

MONITOR2 makePortMonitor() {
    // Zero-filled, so the functions not set below are null: this table has no pfnOpenPortEx, the
    // entry that LanguageMonitor::get demands of a language monitor.
    MONITOR2 t{};
    t.cbSize = sizeof(MONITOR2);
    t.pfnOpenPort = &pmOpenPort;
    t.pfnStartDocPort = &pmStartDocPort;
    t.pfnWritePort = &pmWritePort;
    t.pfnReadPort = &pmReadPort;
    t.pfnEndDocPort = &pmEndDocPort;
    t.pfnClosePort = &pmClosePort;
    return t;
}

// The MONITORREG functions over the registry layer; a key handle is an open RegistryKey. The keys the
// functions open belong to the monitor until it closes them; a monitor's root belongs to the spooler.
std::mutex openedKeysLock;
std::set<RegistryKey*>& openedKeys() {
    static auto* keys = new std::set<RegistryKey*>; // outlives static teardown: monitors close keys late
    return *keys;
}

HANDLE handOut(std::unique_ptr<RegistryKey> key) {
    std::lock_guard lock(openedKeysLock);
    // Recording the key passes its ownership to the monitor: regCloseKey deletes only keys found
    // in this set.
    openedKeys().insert(key.get());
    return key.release();
}

RegistryKey* keyOf(HANDLE key) {
    return static_cast<RegistryKey*>(key);
}

LONG regCreateKey(HANDLE key, LPCWSTR subKey, DWORD, DWORD, void*, HANDLE* result, DWORD* disposition,
                  HANDLE) {
    if (!keyOf(key) || !subKey || !result)
        return LONG(ERROR_INVALID_PARAMETER);
    auto created = std::make_unique<RegistryKey>();
    bool isNew = false;
    // On failure the unique_ptr frees the new key and *result stays as it was.
    if (const DWORD e = keyOf(key)->createSubKey(subKey, *created, &isNew); e != ERROR_SUCCESS)
        return LONG(e);
    if (disposition)
        *disposition = isNew ? 1 : 2; // REG_CREATED_NEW_KEY, REG_OPENED_EXISTING_KEY
    *result = handOut(std::move(created));
    return ERROR_SUCCESS;
}

LONG regOpenKey(HANDLE key, LPCWSTR subKey, DWORD, HANDLE* result, HANDLE) {
    if (!keyOf(key) || !subKey || !result)
        return LONG(ERROR_INVALID_PARAMETER);
    auto opened = std::make_unique<RegistryKey>();
    if (const DWORD e = keyOf(key)->openSubKey(subKey, *opened); e != ERROR_SUCCESS)
        return LONG(e);
    *result = handOut(std::move(opened));
    return ERROR_SUCCESS;
}

LONG regCloseKey(HANDLE key, HANDLE spooler);

LONG regDeleteKey(HANDLE key, LPCWSTR subKey, HANDLE) {
    // An empty name is refused because the joined path would then name no subkey. Deletion goes by
    // hive and path, not through the open key.
    if (!keyOf(key) || !subKey || !*subKey)
        return LONG(ERROR_INVALID_PARAMETER);
    return LONG(RegistryKey::deleteTree(keyOf(key)->hive(), keyOf(key)->path() + u"\\" + subKey));
}

LONG regEnumKey(HANDLE key, DWORD index, LPWSTR name, DWORD* nameChars, FILETIME*, HANDLE) {
    if (!keyOf(key) || !name || !nameChars)
        return LONG(ERROR_INVALID_PARAMETER);
    std::vector<std::u16string> names;
    if (const DWORD e = keyOf(key)->enumSubKeys(names); e != ERROR_SUCCESS)
        return LONG(e);
    if (index >= names.size())
        return LONG(ERROR_NO_MORE_ITEMS);
    const std::u16string& n = names[index];
    // The count includes the terminator on the way in and when the buffer is too small, but not on
    // success: for "COM1", room for 4 gives ERROR_MORE_DATA and 5, and room for 5 gives success
    // and 4.
    if (n.size() + 1 > *nameChars) {
        *nameChars = DWORD(n.size() + 1);
        return LONG(ERROR_MORE_DATA);
    }
    std::copy(n.begin(), n.end(), name);
    name[n.size()] = 0;
    *nameChars = DWORD(n.size());
    return ERROR_SUCCESS;
}

LONG regQueryInfoKey(HANDLE key, DWORD* subKeys, DWORD* maxSubKeyChars, DWORD* values, DWORD* maxValueChars,
                     DWORD* maxDataBytes, DWORD* securityBytes, FILETIME*, HANDLE) {
    if (!keyOf(key))
        return LONG(ERROR_INVALID_PARAMETER);
    std::vector<std::u16string> names;
    std::vector<RegistryValue> vals;
    if (const DWORD e = keyOf(key)->enumSubKeys(names); e != ERROR_SUCCESS)
        return LONG(e);
    if (const DWORD e = keyOf(key)->enumValues(vals); e != ERROR_SUCCESS)
        return LONG(e);
    DWORD longestKey = 0, longestValue = 0, largest = 0;
    for (const auto& n : names)
        longestKey = std::max(longestKey, DWORD(n.size()));
    for (const auto& v : vals) {
        // Name lengths come without the terminator, so a caller must add one for a regEnumValue
        // buffer; data sizes are in bytes.
        longestValue = std::max(longestValue, DWORD(v.name.size()));
        largest = std::max(largest, DWORD(v.data.size()));
    }
    if (subKeys)
        *subKeys = DWORD(names.size());
    if (maxSubKeyChars)
        *maxSubKeyChars = longestKey;
    if (values)
        *values = DWORD(vals.size());
    if (maxValueChars)
        *maxValueChars = longestValue;
    if (maxDataBytes)
        *maxDataBytes = largest;
    if (securityBytes)
        *securityBytes = 0;
    return ERROR_SUCCESS;
}

LONG regSetValue(HANDLE key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size, HANDLE) {
    if (!keyOf(key) || (!data && size))
        return LONG(ERROR_INVALID_PARAMETER);
    return LONG(keyOf(key)->setValue(text(name), type, data, size));
}

LONG regDeleteValue(HANDLE key, LPCWSTR name, HANDLE) {
    if (!keyOf(key))
        return LONG(ERROR_INVALID_PARAMETER);
    return LONG(keyOf(key)->deleteValue(text(name)));
}

LONG regEnumValue(HANDLE key, DWORD index, LPWSTR name, DWORD* nameChars, DWORD* type, BYTE* data,
                  DWORD* dataBytes, HANDLE) {
    if (!keyOf(key) || !name || !nameChars)
        return LONG(ERROR_INVALID_PARAMETER);
    std::vector<RegistryValue> vals;
    if (const DWORD e = keyOf(key)->enumValues(vals); e != ERROR_SUCCESS)
        return LONG(e);
    if (index >= vals.size())
        return LONG(ERROR_NO_MORE_ITEMS);
    const RegistryValue& v = vals[index];
    if (v.name.size() + 1 > *nameChars) {
        *nameChars = DWORD(v.name.size() + 1);
        return LONG(ERROR_MORE_DATA);
    }
    std::copy(v.name.begin(), v.name.end(), name);
    name[v.name.size()] = 0;
    *nameChars = DWORD(v.name.size());
    if (type)
        *type = v.type;
    if (dataBytes) {
        // The room is read before the full size replaces it. With 10 bytes of data and room for 4
        // the caller gets ERROR_MORE_DATA and 10, with name and type already filled in; without a
        // data pointer the size alone is given and the call succeeds.
        const DWORD room = *dataBytes;
        *dataBytes = DWORD(v.data.size());
        if (data && room < v.data.size())
            return LONG(ERROR_MORE_DATA);
        if (data)
            std::copy(v.data.begin(), v.data.end(), data);
    }
    return ERROR_SUCCESS;
}

LONG regQueryValue(HANDLE key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* dataBytes, HANDLE) {
    if (!keyOf(key) || (data && !dataBytes))
        return LONG(ERROR_INVALID_PARAMETER);
    // With neither pointer the caller asks just for the type and whether the value exists.
    if (!dataBytes) {
        std::vector<std::uint8_t> ignored;
        return LONG(keyOf(key)->queryValue(text(name), type, &ignored));
    }
    // A size pointer without a buffer asks how many bytes to allocate.
    if (!data) {
        std::vector<std::uint8_t> value;
        if (const DWORD e = keyOf(key)->queryValue(text(name), type, &value); e != ERROR_SUCCESS)
            return LONG(e);
        *dataBytes = DWORD(value.size());
        return ERROR_SUCCESS;
    }
    return LONG(keyOf(key)->queryValueInto(text(name), type, data, dataBytes));
}

// The initializers are positional and must follow MONITORREG's field order. Monitors get this
// table's address in MONITORINIT and may keep it, so it has static lifetime.
const MONITORREG kMonitorReg = {sizeof(MONITORREG), &regCreateKey, &regOpenKey,      &regCloseKey,
                                &regDeleteKey,      &regEnumKey,   &regQueryInfoKey, &regSetValue,
                                &regDeleteValue,    &regEnumValue, &regQueryValue};

LONG regCloseKey(HANDLE key, HANDLE) {
    // The monitor's root stays open for the process; closing it is allowed and does nothing.
    if (!keyOf(key))
        return LONG(ERROR_INVALID_PARAMETER);
    // The set decides what is deleted: the root, which LanguageMonitor::get puts into MONITORINIT
    // without handOut, is not in it.
    std::lock_guard lock(openedKeysLock);
    if (openedKeys().erase(keyOf(key)) != 0)
        delete keyOf(key);
    return ERROR_SUCCESS;
}

constexpr std::u16string_view kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";

} // namespace

MONITOR2* spoolerPortMonitor() {
    static MONITOR2 table = makePortMonitor();
    return &table;
}

const MONITORREG* spoolerMonitorRegistry() {
    return &kMonitorReg;
}

// One started monitor with what it was given pointers to. The monitor knows the init block, the
// registry root and this object itself (as hSpooler) by address, so a Loaded must stay in place
// for as long as the monitor is used: it lives on the heap, and get does not remove it from the
// map.
struct LanguageMonitor::Loaded {
    Module module;
    RegistryKey root;
    MONITORINIT init{};
    std::u16string serverName;
    LanguageMonitor monitor;
};

DWORD LanguageMonitor::get(std::u16string_view name, LanguageMonitor*& out,
                           const std::filesystem::path& folder) {
    out = nullptr;
    // The name becomes a file name under the driver folder and part of a registry path, so it may
    // not hold separators.
    if (name.empty() || name.find_first_of(u"/\\") != std::u16string_view::npos)
        return ERROR_MOD_NOT_FOUND;
    static std::mutex mutex;
    static std::map<std::u16string, std::unique_ptr<Loaded>> loaded;
    // Held through loading and starting, so that two threads cannot start one monitor twice. The
    // mutex is not recursive: a monitor's initialization must not lead back into get on the same
    // thread.
    std::lock_guard lock(mutex);
    const std::filesystem::path from = folder.empty() ? suiteDriverFolder() / "3" : folder;
    // Letter case does not matter for the name, but the folder counts: "MON" and "mon" from one
    // folder share an entry, and the same name from two folders gives two.
    const std::u16string key = foldCase(name) + u"|" + utf8ToUtf16(from.string());
    if (auto it = loaded.find(key); it != loaded.end()) {
        out = &it->second->monitor;
        return ERROR_SUCCESS;
    }
    // Added to the map only at the end, so a failed start is tried again at the next call.
    auto entry = std::make_unique<Loaded>();
    DWORD error = ERROR_SUCCESS;
    // Loaded for good, as the spooler keeps a monitor once it has started it.
    entry->module = Module::load(from / moduleFileName(utf16ToUtf8(name)), &error, true);
    if (!entry->module)
        return ERROR_MOD_NOT_FOUND;
    const auto initialize = entry->module.function<InitializePrintMonitor2Proc>("InitializePrintMonitor2");
    if (!initialize)
        return ERROR_PROC_NOT_FOUND;
    // A process that may not write the machine's registry (CUPS's lp) reads the monitor's key as it stands;
    // where there is none, the monitor's own reads of its settings find nothing, as for a missing value.
    const std::u16string monitorKey = std::u16string(kMonitorsKey) + std::u16string(name);
    if (const DWORD e = RegistryKey::create(RegistryHive::LocalMachine, monitorKey, entry->root);
        e != ERROR_SUCCESS) {
        if (e != ERROR_ACCESS_DENIED)
            return e;
        RegistryKey::open(RegistryHive::LocalMachine, monitorKey, entry->root);
    }
    entry->init.cbSize = sizeof(MONITORINIT);
    entry->init.hSpooler = entry.get();
    entry->init.hckRegistryRoot = &entry->root;
    entry->init.pMonitorReg = &kMonitorReg;
    entry->init.bLocal = TRUE;
    entry->init.pszServerName = nullptr;
    HANDLE handle = nullptr;
    // Cleared first, so that an error left from earlier calls is not taken for the monitor's.
    SetLastError(ERROR_SUCCESS);
    const MONITOR2* table = initialize(&entry->init, &handle);
    // These five are called later without a test, so a table lacking one is refused here;
    // pfnReadPort is optional and tested in MonitorJob::read. A cbSize below MONITOR2's means that
    // the last fields may not be there at all.
    if (!table || table->cbSize < sizeof(MONITOR2) || !table->pfnOpenPortEx || !table->pfnStartDocPort ||
        !table->pfnWritePort || !table->pfnEndDocPort || !table->pfnClosePort) {
        const DWORD e = GetLastError();
        return e != ERROR_SUCCESS ? e : ERROR_BAD_DRIVER;
    }
    entry->monitor.table_ = table;
    entry->monitor.handle_ = handle;
    entry->monitor.name_ = std::u16string(name);
    out = &entry->monitor;
    // Moving the unique_ptr does not move the object, so the pointer in out stays valid.
    loaded.emplace(key, std::move(entry));
    return ERROR_SUCCESS;
}

namespace {

// Used after a call that was preceded by SetLastError(ERROR_SUCCESS): a monitor that fails without
// setting an error yields the fallback, so its failure is not returned as success.
DWORD lastErrorOr(DWORD fallback) {
    const DWORD e = GetLastError();
    return e != ERROR_SUCCESS ? e : fallback;
}

// A document written through a language monitor: its port was opened over the spooler's port monitor.
class MonitorJob final : public SpoolerJob {
public:
    // Takes over the open port. The table is held by reference and must outlive the job, which is
    // why monitors stay loaded.
    MonitorJob(const MONITOR2& table, HANDLE port, DWORD jobId) : table_(table), port_(port), jobId_(jobId) {}
    // A job dropped without end counts as cancelled; after end or abort port_ is null and nothing
    // happens.
    ~MonitorJob() override { abort(); }

    DWORD write(std::span<const std::uint8_t> data, DWORD& written) override {
        written = 0;
        if (!port_)
            return ERROR_SPL_NO_STARTDOC;
        // Checked once for each call, so a cancel made during a long write takes effect at the
        // next one.
        if (cancelled(jobId_))
            return ERROR_PRINT_CANCELLED;
        std::vector<std::uint8_t> copy(data.begin(), data.end()); // the monitor may rewrite it in place
        while (written < copy.size()) {
            // The monitor may take less than offered: if it takes 600 of 1000 bytes, the next turn
            // offers the 400 from offset 600. A success that takes nothing is an error, as the
            // loop might not end.
            DWORD step = 0;
            SetLastError(ERROR_SUCCESS);
            if (!table_.pfnWritePort(port_, copy.data() + written, DWORD(copy.size() - written), &step))
                return lastErrorOr(ERROR_WRITE_FAULT);
            if (step == 0)
                return ERROR_WRITE_FAULT;
            written += step;
        }
        // The record is written through to disk: its size follows at most every quarter second, so that a
        // long job is not held to the disk's pace.
        unrecorded_ += DWORD(copy.size());
        const auto now = std::chrono::steady_clock::now();
        // The first write is recorded at once; what later calls hold back is added by a later
        // write or by end.
        if (!recorded_ || now - lastRecord_ >= std::chrono::milliseconds(250))
            recordSize(now);
        return ERROR_SUCCESS;
    }

    DWORD read(std::span<std::uint8_t> buffer, DWORD& read) override {
        read = 0;
        if (!port_ || !table_.pfnReadPort)
            return ERROR_NOT_SUPPORTED;
        if (buffer.empty())
            return ERROR_SUCCESS;
        SetLastError(ERROR_SUCCESS);
        return table_.pfnReadPort(port_, buffer.data(), DWORD(buffer.size()), &read)
                   ? ERROR_SUCCESS
                   : lastErrorOr(ERROR_READ_FAULT);
    }

    DWORD end() override {
        if (!port_)
            return ERROR_SPL_NO_STARTDOC;
        if (unrecorded_)
            recordSize(std::chrono::steady_clock::now());
        SetLastError(ERROR_SUCCESS);
        const BOOL ended = table_.pfnEndDocPort(port_);
        // The error is read before pfnClosePort, which may change it.
        const DWORD e = ended ? ERROR_SUCCESS : lastErrorOr(ERROR_WRITE_FAULT);
        table_.pfnClosePort(port_);
        port_ = nullptr;
        return e;
    }

    void abort() override {
        if (!port_)
            return;
        // The order matters: EndDocPort runs for a cancel as well, and pmEndDocPort finds this
        // mark in the record and drops the data. Without it the partial document would be finished
        // as printed.
        updateJobRecord(jobId_, [](JobInfo& j) { j.status |= JOB_STATUS_DELETING; });
        table_.pfnEndDocPort(port_);
        table_.pfnClosePort(port_);
        port_ = nullptr;
    }

private:
    void recordSize(std::chrono::steady_clock::time_point now) {
        const DWORD add = unrecorded_;
        // Adds the difference instead of setting a total, so that sizes recorded earlier are kept.
        updateJobRecord(jobId_, [&](JobInfo& j) { j.size += add; });
        unrecorded_ = 0;
        recorded_ = true;
        lastRecord_ = now;
    }

    const MONITOR2& table_;
    HANDLE port_;
    DWORD jobId_;
    DWORD unrecorded_ = 0;
    bool recorded_ = false;
    std::chrono::steady_clock::time_point lastRecord_{};
};

} // namespace

DWORD startMonitorJob(LanguageMonitor& monitor, const PrinterInfo& printer, const DocInfo& doc, DWORD jobId,
                      std::unique_ptr<SpoolerJob>& out) {
    out.reset();
    const MONITOR2& table = monitor.table();
    std::u16string portName = printer.portName;
    std::u16string printerName = printer.printerName;
    HANDLE portMonitorPort = nullptr;
    MONITOR2* portMonitor = spoolerPortMonitor();
    SetLastError(ERROR_SUCCESS);
    HANDLE port = nullptr;
    // The monitor gets the port monitor's table to open the port below through it; no port is open
    // beforehand, so the second argument is null. A success without a port handle counts as a
    // failure too.
    if (!table.pfnOpenPortEx(monitor.handle(), portMonitorPort, portName.data(), printerName.data(), &port,
                             portMonitor) ||
        !port)
        return lastErrorOr(ERROR_OPEN_FAILED);
    std::u16string docName = doc.docName;
    std::u16string outputFile = doc.outputFile;
    std::u16string datatype = doc.dataType.empty() ? std::u16string(u"RAW") : doc.dataType;
    // An empty output file goes as null; pmStartDocPort turns null back into empty text.
    DOC_INFO_1W info{docName.data(), outputFile.empty() ? nullptr : outputFile.data(), datatype.data()};
    SetLastError(ERROR_SUCCESS);
    // Level 1 tells that the block is a DOC_INFO_1. On failure the opened port must be closed
    // here, as no MonitorJob owns it yet.
    if (!table.pfnStartDocPort(port, printerName.data(), jobId, 1, reinterpret_cast<BYTE*>(&info))) {
        const DWORD e = lastErrorOr(ERROR_OPEN_FAILED);
        table.pfnClosePort(port);
        return e;
    }
    out = std::make_unique<MonitorJob>(table, port, jobId);
    return ERROR_SUCCESS;
}

} // namespace platform
