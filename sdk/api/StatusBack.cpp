// SetStatusBackFunction, SetStatusBackWnd, CancelStatusBack, SetBarcodeDataBackFunction,
// CancelBarcodeDataBack, and the delivery of the SDK library's reports to what was registered.

#include "StatusBack.h"

#include "ApiErrorCode.h"
#include "ApiLog.h"
#include "SdkEntryPoints.h"
#include "Session.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr DWORD kKindStatus = 0;
constexpr DWORD kKindScanner = 1;

// What is registered for one handle and one kind of report. The record is active while the marker
// equals kStatusBackMarker. The event fields are separate from the registration: they follow the
// opening and closing of the handle, not the setting or cancelling of a function.
struct StatusBackRecord {
    std::uint32_t marker = 0;
    KbxVqStatusWindow* window = nullptr;
    std::uint32_t* statusPointer = nullptr;
    // The function and the window each have their own last status, so a target registered later
    // still gets the current status even when the other has already had it.
    std::uint32_t lastCallbackStatus = kNoStatusYet;
    std::uint32_t lastWindowStatus = kNoStatusYet;
    // Untyped because one record type serves both kinds; StatusBackFunctionMain casts it back
    // according to the kind before the call.
    void* callback = nullptr; // KbxVqStatusBackFunc or KbxVqScanBackFunc
    // The record's auto-reset event: it exists from the open to the close; taken while a callback runs.
    bool eventExists = false;
    bool eventSignalled = false;
    unsigned generation = 0; // a new open or a close: waiters of the old event give up

    // Leaves the event and the generation alone, so that ending a registration does not free an
    // event that a running callback still holds.
    void clear() {
        marker = 0;
        window = nullptr;
        statusPointer = nullptr;
        lastCallbackStatus = lastWindowStatus = kNoStatusYet;
        callback = nullptr;
    }
};

// All records share one mutex and one condition variable. Whoever changes an event therefore wakes
// all waiters, and each checks its own record again.
struct Records {
    std::mutex lock;
    std::condition_variable eventSet;
    std::array<StatusBackRecord, kLastHandle> status;
    std::array<StatusBackRecord, kLastHandle> scanner;

    StatusBackRecord& of(DWORD handle, ReportKind kind) {
        // Handle 1 is element 0 and handle 8 is element 7. The handle must have been checked
        // before, since 0 would wrap around to a huge index.
        return (kind == ReportKind::status ? status : scanner)[handle - 1];
    }
};

// Kept on the heap until the library's teardown has unbound the SDK library, whose callback threads may
// report until then; static objects of the process may already be gone at that point.
Records*& recordsSlot() {
    static Records* r = new Records;
    return r;
}

Records& records() {
    Records*& r = recordsSlot();
    if (!r) // only after FreeStatusRecordTable, from the library's own teardown
        r = new Records;
    return *r;
}

// The exports pass their signed handle converted to DWORD, so a negative one is refused by the
// upper limit: -1 becomes 4294967295.
bool validHandle(DWORD handle) {
    return handle >= kFirstHandle && handle <= kLastHandle;
}

// The caller holds the lock and must notify the condition variable afterwards, because a waiting
// report sees the new generation only when it is woken.
void closeEvent(StatusBackRecord& r) {
    r.eventExists = false;
    r.eventSignalled = false;
    ++r.generation;
}

DWORD registerWithSdk(DWORD handle, const void* entry, DWORD kind) {
    const SdkEntryPoints* sdk = Sdk();
    if (!sdk)
        return ERROR_MOD_NOT_FOUND;
    DWORD written = 0;
    // The address of the function travels as the input data itself and the kind (0 status, 1
    // scanner) in the place of the input length. A null address ends the registration.
    return sdk->DevIoCtrl(handle, u"SDK_SET_CBS", entry, kind, &written, nullptr, 0, nullptr, 0);
}

// The failure rule of every registration: a record that was active gets its saved copy back, else it stays
// inactive.
void restoreAfterFailure(StatusBackRecord& r, const StatusBackRecord& saved) {
    if (saved.marker == kStatusBackMarker) {
        // The event fields are taken from the record as it is now, not from the copy. The lock was
        // free during the SDK call, so a callback may have taken or released the event, or the
        // handle may have been closed; the old values would undo that.
        const bool exists = r.eventExists, signalled = r.eventSignalled;
        const unsigned generation = r.generation;
        r = saved;
        r.eventExists = exists;
        r.eventSignalled = signalled;
        r.generation = generation;
    } else {
        r.marker = 0;
        r.window = nullptr;
        r.statusPointer = nullptr;
    }
}

// Hands the entry to the SDK library and reports the export's result; when the library refuses, `undo` puts
// the record back under the lock.
template <class Undo>
std::int32_t registerAndReport(DWORD handle, ReportKind kind, const void* entry, DWORD sdkKind, Undo undo) {
    // Called without the records' lock, because a report arriving during the call needs that lock
    // in StatusBackFunctionMain.
    const DWORD e = registerWithSdk(handle, entry, sdkKind);
    if (e) {
        Records& all = records();
        std::lock_guard held(all.lock);
        undo(all.of(handle, kind));
    }
    const std::int32_t result = ConvertErrorCode(e);
    KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(result));
    return result;
}

// Builds one function for each handle number. The callback receives only the status word, so the
// handle has to be fixed in the function itself: element 3 calls StatusBackFunctionMain with
// handle 3. Element 0 belongs to no handle and only logs an error.
template <std::size_t... I>
constexpr std::array<StatusTrampoline, sizeof...(I)> statusTable(std::index_sequence<I...>) {
    return {[](std::uint32_t value) {
        if constexpr (I == 0)
            KBX_APILOG(LOG_ERROR, u"[dwResult:%d]", int(ERROR_INVALID_HANDLE));
        else
            StatusBackFunctionMain(DWORD(I), ReportKind::status, value, nullptr);
    }...};
}

// The same scheme for scanner reports: the data goes on as the buffer, and the status value is
// passed as 0 because it is not used for this kind.
template <std::size_t... I>
constexpr std::array<ScannerTrampoline, sizeof...(I)> scannerTable(std::index_sequence<I...>) {
    return {[](const KbxVqScanData* buffer) {
        if constexpr (I == 0)
            KBX_APILOG(LOG_ERROR, u"[dwResult:%d]", int(ERROR_INVALID_HANDLE));
        else
            StatusBackFunctionMain(DWORD(I), ReportKind::scanner, 0, buffer);
    }...};
}

// With kLastHandle + 1, that is 9, elements the handle serves directly as the index.
constexpr auto kStatusTrampolines = statusTable(std::make_index_sequence<kLastHandle + 1>());
constexpr auto kScannerTrampolines = scannerTable(std::make_index_sequence<kLastHandle + 1>());

// Scanner data is for handles opened with type 1 or 4 whose model (if any) has the scanner.
std::int32_t scannerAllowed(DWORD handle) {
    // The session stays locked until the return, so it cannot be destroyed while its type and
    // model are read. The lock also does the handle check.
    SessionLock session(handle);
    if (session.result())
        return ConvertErrorCode(session.result());
    const bool typeOk = session->openType == 1 || session->openType == 4;
    // A session without a model passes this test. A session of type 2 is refused even when its
    // model has the scanner, because both conditions must hold.
    const bool modelOk =
        !session->model || (session->model->option->featureFlags & kDeviceFeatureScanner) != 0;
    if (!typeOk || !modelOk) {
        KBX_APILOG(LOG_WARNING, u"Not supported error.");
        return kApiNotSupported;
    }
    return 0;
}

// The registration of a report function (a null one ends it), shared by the status and the scanner entry
// points: a status record that also reports to a window keeps the window when the function is taken away.
std::int32_t setReportFunction(DWORD h, ReportKind kind, void* function, const void* trampoline) {
    Records& all = records();
    StatusBackRecord saved;
    const void* entry = nullptr;
    {
        std::lock_guard held(all.lock);
        StatusBackRecord& r = all.of(h, kind);
        // Kept for the undo. The record is changed before the SDK library is called, so that a
        // report arriving right after the registration already finds the new function.
        saved = r;
        if (function) {
            r.callback = function;
            r.marker = kStatusBackMarker;
            // Forgets what the former function was told; otherwise the new one would hear nothing
            // until the status changed.
            r.lastCallbackStatus = kNoStatusYet;
            entry = trampoline;
        } else if (r.window) {
            // The SDK registration stays too, since the window is served through the same
            // trampoline; that is why this path returns without calling the SDK library.
            r.callback = nullptr; // the window keeps its reports
            KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", 0);
            return 0;
        } else {
            r.clear();
        }
    }
    return registerAndReport(h, kind, entry, kind == ReportKind::status ? kKindStatus : kKindScanner,
                             [&saved](StatusBackRecord& r) { restoreAfterFailure(r, saved); });
}

// Ends every report of the kind; when the library refuses, the record gets back what it had (a scanner
// record has no window fields: they stay empty).
std::int32_t cancelReports(DWORD h, ReportKind kind) {
    // Unlike a null function in setReportFunction, this ends the window's reports along with the
    // function's.
    Records& all = records();
    StatusBackRecord saved;
    {
        std::lock_guard held(all.lock);
        StatusBackRecord& r = all.of(h, kind);
        saved = r;
        r.clear();
    }
    return registerAndReport(h, kind, nullptr, kind == ReportKind::status ? kKindStatus : kKindScanner,
                             [&saved](StatusBackRecord& r) {
                                 // Field by field rather than as a whole, so that the event and
                                 // its generation keep the values they got during the SDK call.
                                 r.marker = saved.marker;
                                 r.window = saved.window;
                                 r.statusPointer = saved.statusPointer;
                                 r.lastCallbackStatus = saved.lastCallbackStatus;
                                 r.lastWindowStatus = saved.lastWindowStatus;
                                 r.callback = saved.callback;
                             });
}

} // namespace

// Turns the printer's status bits into the word given to the application; the top three bits are
// derived from the low ones. Zero becomes 0x80000000, and no other value yields bit 31. Bit 0 or 2
// sets bit 29, and bit 1 sets bit 30: 1 becomes 0x20000001, 2 becomes 0x40000002, 3 becomes
// 0x60000003, and 8 stays 8.
std::uint32_t ConvertAsbToApiStatus(std::uint32_t value) {
    if (value == 0)
        return 0x80000000u;
    std::uint32_t word = value;
    if (value & 0x5)
        word |= 1u << 29;
    else
        word &= ~(1u << 29);
    if (value & 0x2) {
        word |= 1u << 30;
        word &= ~(1u << 31);
    } else {
        // Bits that came in at these places are dropped: 0x80000008 becomes 8.
        word &= ~((1u << 30) | (1u << 31));
    }
    return word;
}

StatusTrampoline StatusBackTrampoline(DWORD handle) {
    return handle <= kLastHandle ? kStatusTrampolines[handle] : nullptr;
}

ScannerTrampoline ScanBackTrampoline(DWORD handle) {
    return handle <= kLastHandle ? kScannerTrampolines[handle] : nullptr;
}

// Gives a handle fresh records with no registration and a free event for each kind. Reports are
// refused for a handle whose records have no event.
void ResetStatusRecords(DWORD handle) {
    if (!validHandle(handle))
        return;
    Records& all = records();
    {
        std::lock_guard held(all.lock);
        for (ReportKind kind : {ReportKind::status, ReportKind::scanner}) {
            StatusBackRecord& r = all.of(handle, kind);
            r.clear();
            // Closing first raises the generation, so reports still waiting from an earlier open
            // give up instead of taking the new event.
            closeEvent(r);
            r.eventExists = true;
            r.eventSignalled = true;
        }
    }
    all.eventSet.notify_all();
}

// Marks both events as free, which lets waiting reports go on, for instance after
// WaitForStatusRecordEvents has taken them. A closed record has no event and is left alone.
void SetStatusRecordEvents(DWORD handle) {
    if (!validHandle(handle))
        return;
    Records& all = records();
    {
        std::lock_guard held(all.lock);
        for (ReportKind kind : {ReportKind::status, ReportKind::scanner})
            if (StatusBackRecord& r = all.of(handle, kind); r.eventExists)
                r.eventSignalled = true;
    }
    all.eventSet.notify_all();
}

// Waits until no callback is running for the handle in either kind. On true the existing events
// are taken, so further reports wait until the events are set again or closed. On false neither
// has been taken. An invalid handle has nothing to wait for and gives true.
bool WaitForStatusRecordEvents(DWORD handle, DWORD timeoutMs) {
    if (!validHandle(handle))
        return true;
    Records& all = records();
    std::unique_lock held(all.lock);
    StatusBackRecord& status = all.of(handle, ReportKind::status);
    StatusBackRecord& scanner = all.of(handle, ReportKind::scanner);
    // Both must be free at the same moment; taking one and waiting for the other would hold up
    // reports of the first kind. A missing event counts as free.
    auto free = [&] {
        return (!status.eventExists || status.eventSignalled) &&
               (!scanner.eventExists || scanner.eventSignalled);
    };
    if (!all.eventSet.wait_for(held, std::chrono::milliseconds(timeoutMs), free))
        return false;
    // Taken together, as a wait for all of them takes auto-reset events.
    status.eventSignalled = scanner.eventSignalled = false;
    return true;
}

// Ends the events and registrations of both kinds. Reports that were waiting are cancelled, and
// later ones are refused until ResetStatusRecords runs for the handle.
void ReleaseStatusRecords(DWORD handle) {
    if (!validHandle(handle))
        return;
    Records& all = records();
    {
        std::lock_guard held(all.lock);
        for (ReportKind kind : {ReportKind::status, ReportKind::scanner}) {
            StatusBackRecord& r = all.of(handle, kind);
            closeEvent(r);
            r.clear();
        }
    }
    all.eventSet.notify_all();
}

// Closes only the events and leaves the registrations in place. That is enough to stop delivery,
// because a report checks for its event before it looks at the marker.
void CloseAllStatusRecords() {
    for (DWORD h = kFirstHandle; h <= kLastHandle; ++h) {
        Records& all = records();
        std::lock_guard held(all.lock);
        closeEvent(all.of(h, ReportKind::status));
        closeEvent(all.of(h, ReportKind::scanner));
    }
    records().eventSet.notify_all();
}

void FreeStatusRecordTable() {
    Records*& r = recordsSlot();
    delete r;
    r = nullptr;
}

// Delivers one report: it takes the record's event, copies the record, calls the application
// without the lock, notes the delivered status and frees the event. Reports of the same handle and
// kind thus run one after another, while other handles and the other kind are not held up. With
// the lock free, the called function can itself register or cancel.
std::int32_t StatusBackFunctionMain(DWORD handle, ReportKind kind, std::uint32_t value,
                                    const KbxVqScanData* buffer) {
    if (!validHandle(handle)) {
        KBX_APILOG(LOG_ERROR, u"[dwResult:%d]", int(ERROR_INVALID_HANDLE));
        return kApiInvalidHandle;
    }
    Records& all = records();
    StatusBackRecord copy;
    unsigned generation;
    {
        std::unique_lock held(all.lock);
        StatusBackRecord& r = all.of(handle, kind);
        if (!r.eventExists) {
            KBX_APILOG(LOG_ERROR, u"[dwResult:%d]", int(ERROR_INVALID_HANDLE));
            return kApiInvalidHandle;
        }
        generation = r.generation;
        // Wakes for a free event or a new generation. If the generation was 4 on entry and the
        // handle is closed, it becomes 5 and the report is dropped as cancelled.
        all.eventSet.wait(held, [&] { return r.generation != generation || r.eventSignalled; });
        if (r.generation != generation) {
            // The handle was closed (or opened again) meanwhile: its event is no longer this one.
            KBX_APILOG(LOG_ERROR, u"[dwResult:%d]", int(ERROR_CANCELLED));
            return ConvertErrorCode(ERROR_CANCELLED);
        }
        r.eventSignalled = false;
        // The calls below work on this copy, so a registration changed in the meantime cannot swap
        // a pointer between its test and its use.
        copy = r;
    }
    auto release = [&] {
        {
            std::lock_guard held(all.lock);
            StatusBackRecord& r = all.of(handle, kind);
            // After a close and a new open, the event belongs to the new generation and may be
            // held by one of its callbacks; signalling it here would let two run at once.
            if (r.eventExists && r.generation == generation)
                r.eventSignalled = true;
        }
        all.eventSet.notify_all();
    };
    if (copy.marker != kStatusBackMarker) {
        // From here on each return must free the event first, or the next report for this record
        // would wait until the handle is closed or its events are set.
        release();
        return 0;
    }
    if (kind == ReportKind::scanner) {
        if (!buffer) {
            KBX_APILOG(LOG_ERROR, u"Assert!! scanner report without data");
            release();
            return kApiInvalidHandle;
        }
        // Each scan is delivered without comparing it with the last one, since the same code
        // scanned twice is two pieces of data.
        const auto function = reinterpret_cast<KbxVqScanBackFunc>(copy.callback);
        if (function) {
            KBX_APILOG(LOG_INFO, u"Call ScanBackFunc pFunction [len:%d]", int(buffer->length));
            function(buffer);
            KBX_APILOG(LOG_INFO, u"Return ScanBackFunc pFunction [len:%d]", int(buffer->length));
        }
        release();
        return 0;
    }
    const std::uint32_t word = ConvertAsbToApiStatus(value);
    const auto function = reinterpret_cast<KbxVqStatusBackFunc>(copy.callback);
    bool called = false, written = false;
    // The converted words are compared, so a repeated status does not reach the function again.
    // With a last word of 8, another 8 is skipped, while 0x20000001 is reported.
    if (function && word != copy.lastCallbackStatus) {
        KBX_APILOG(LOG_INFO, u"Call StatusBackFunc pFunction [sta:0x%08x]", word);
        function(word);
        KBX_APILOG(LOG_INFO, u"Return StatusBackFunc pFunction [sta:0x%08x]", word);
        called = true;
    }
    if (copy.window && copy.statusPointer && word != copy.lastWindowStatus) {
        *copy.statusPointer = word;
        // The status has been stored before the messages go out, so that the window's handler can
        // read it there.
        const unsigned window = unsigned(reinterpret_cast<std::uintptr_t>(copy.window) & 0xFFFFFFFFu);
        KBX_APILOG(LOG_INFO, u"Call StatusBackFunc SendMessage [wnd:0x%08x] [sta:0x%08x]", window, word);
        // A window without a message function still gets the status through the pointer, and the
        // report counts as delivered.
        if (copy.window->sendMessage) {
            copy.window->sendMessage(copy.window, kMessageActivate, kActivatedByClick, 0);
            copy.window->sendMessage(copy.window, kMessageClick, 0, 0);
        }
        KBX_APILOG(LOG_INFO, u"Return StatusBackFunc SendMessage [wnd:0x%08x] [sta:0x%08x]", window, word);
        written = true;
    }
    {
        std::lock_guard held(all.lock);
        StatusBackRecord& r = all.of(handle, kind);
        // Checked again because the called function, or another thread, may have cancelled the
        // registration or closed the handle. A cleared record must keep kNoStatusYet, so that the
        // next registration starts afresh.
        if (r.marker == kStatusBackMarker && r.generation == generation) {
            if (called && r.callback)
                r.lastCallbackStatus = word;
            if (written)
                r.lastWindowStatus = word;
        }
    }
    release();
    return 0;
}

extern "C" {

int32_t SetStatusBackFunction(int32_t handle, KbxVqStatusBackFunc function) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, pFunc:0x%08x]", int(handle),
               unsigned(reinterpret_cast<std::uintptr_t>(function) & 0xFFFFFFFFu));
    if (!validHandle(DWORD(handle))) {
        KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(kApiInvalidHandle));
        return kApiInvalidHandle;
    }
    return setReportFunction(DWORD(handle), ReportKind::status, reinterpret_cast<void*>(function),
                             reinterpret_cast<const void*>(StatusBackTrampoline(DWORD(handle))));
}

// The status pointer is required even with a null window, which takes the window away; a null
// pointer is refused before the handle is looked at. Window and pointer are kept in the record, so
// both must stay valid as long as reports can go to them.
int32_t SetStatusBackWnd(int32_t handle, KbxVqStatusWindow* window, uint32_t* status) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, hWnd:0x%08x, pStatus:0x%08x]", int(handle),
               unsigned(reinterpret_cast<std::uintptr_t>(window) & 0xFFFFFFFFu),
               unsigned(reinterpret_cast<std::uintptr_t>(status) & 0xFFFFFFFFu));
    std::int32_t result = 0;
    if (!status)
        result = kApiInvalidParameter;
    else if (!validHandle(DWORD(handle)))
        result = kApiInvalidHandle;
    if (result) {
        KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(result));
        return result;
    }
    const DWORD h = DWORD(handle);
    Records& all = records();
    StatusBackRecord saved;
    const void* entry = nullptr;
    {
        std::lock_guard held(all.lock);
        StatusBackRecord& r = all.of(h, ReportKind::status);
        saved = r;
        if (window) {
            // A function registered earlier keeps its place beside the window. Only the window's
            // last status is reset, so the function is not told the same status again.
            r.statusPointer = status;
            r.window = window;
            r.marker = kStatusBackMarker;
            r.lastWindowStatus = kNoStatusYet;
            entry = reinterpret_cast<const void*>(StatusBackTrampoline(h));
        } else if (r.callback) {
            // The function still needs the SDK registration, so only the window's fields are
            // emptied and the SDK library is not called.
            r.window = nullptr;
            r.statusPointer = nullptr;
            KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", 0);
            return 0;
        } else {
            r.clear();
        }
    }
    return registerAndReport(h, ReportKind::status, entry, kKindStatus,
                             [&saved](StatusBackRecord& r) { restoreAfterFailure(r, saved); });
}

int32_t CancelStatusBack(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    if (!validHandle(DWORD(handle))) {
        KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(kApiInvalidHandle));
        return kApiInvalidHandle;
    }
    return cancelReports(DWORD(handle), ReportKind::status);
}

int32_t SetBarcodeDataBackFunction(int32_t handle, KbxVqScanBackFunc function) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d, pFunc:0x%08x]", int(handle),
               unsigned(reinterpret_cast<std::uintptr_t>(function) & 0xFFFFFFFFu));
    // Goes further than the range check of the status exports: the handle must have an open
    // session of a suitable type and model. The session lock is released when the check returns,
    // so it is not held during the SDK call.
    if (const std::int32_t refused = scannerAllowed(DWORD(handle))) {
        KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(refused));
        return refused;
    }
    return setReportFunction(DWORD(handle), ReportKind::scanner, reinterpret_cast<void*>(function),
                             reinterpret_cast<const void*>(ScanBackTrampoline(DWORD(handle))));
}

int32_t CancelBarcodeDataBack(int32_t handle) {
    KBX_APILOG(LOG_INFO, u"[IN] [handle:%d]", int(handle));
    // The same condition as for registering, so a handle that cannot have scanner reports gets the
    // refusal here as well.
    if (const std::int32_t refused = scannerAllowed(DWORD(handle))) {
        KBX_APILOG(LOG_INFO, u"[OUT] [ret:%d]", int(refused));
        return refused;
    }
    return cancelReports(DWORD(handle), ReportKind::scanner);
}

} // extern "C"
