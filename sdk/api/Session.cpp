/*
 * Keeps the open sessions in a table indexed by handle and counts for each how many exports are
 * using it. An export raises the count through ObjectLock, works without the table's mutex, and
 * lowers it through ObjectUnlock, which also wakes the threads waiting to destroy a session.
 * Replacing and deleting share one helper that waits for a zero count, empties the slot and then
 * frees the session. Data for the printer goes from the session straight to the SDK entry points,
 * and a short write is turned into a time-out.
 */
#include "Session.h"

#include "ApiLog.h"
#include "DisplayTransaction.h"
#include "LabelFileClient.h"
#include "SdkEntryPoints.h"

#include "platform/codepage/CodePage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr DWORD kDefaultWriteTimeoutMs = 10000;
constexpr auto kUnlockWait = std::chrono::milliseconds(1000);

std::atomic<int> g_liveSessions{0};

// The table: slot 0 is never filled.
struct Table {
    std::mutex lock;
    std::condition_variable unlocked;
    std::array<CSession*, kLastHandle + 1> slots{};
};

// On the heap: sessions left open at unload stay, and with them the table that holds them.
Table*& tableSlot() {
    static Table* t = new Table;
    return t;
}

Table& table() {
    Table*& t = tableSlot();
    if (!t) // only after FreeSessionTableIfEmpty, from the library's own teardown
        t = new Table;
    return *t;
}

// Destroys the session in a slot once no export holds it, in rounds of up to a second; the global lock is
// held on entry and on return. False when the slot no longer holds it (another thread ended it meanwhile).
bool destroyWhenUnlocked(std::unique_lock<std::mutex>& held, DWORD handle, CSession* session,
                         std::int32_t (*count)(const CSession*)) {
    Table& t = table();
    for (;;) {
        // Tested again in every round, and before the count is read: the wait lets go of the
        // mutex, so another thread may have freed this session, and reading its count would then
        // touch freed memory.
        if (t.slots[handle] != session)
            return false;
        if (count(session) == 0)
            break;
        t.unlocked.wait_for(held, kUnlockWait);
    }
    // Emptied while the mutex is still held, so ObjectLock can no longer find the session and
    // raise its count.
    t.slots[handle] = nullptr;
    {
        // No display transaction may still be running on it; what the display was sent is not left in
        // freed memory.
        std::lock_guard wipe(session->sessionLock);
        // The buffers are wiped with explicit_bzero because an optimizer may drop a plain memset
        // on memory that is about to be freed.
        if (session->display)
            for (std::vector<BYTE>* b :
                 {&session->display->templateBuf, &session->display->macroBuf, &session->display->sendBuf})
                if (!b->empty())
                    ::explicit_bzero(b->data(), b->size());
    }
    // Outside the guard's scope, since the guard locks a mutex that is a member of the session and
    // must be unlocked before it is destroyed.
    delete session;
    return true;
}

} // namespace

// A friend of CSession that opens its private lock count to the code here. Each use of it happens
// under the table's mutex, which is why the count is a plain integer.
class SessionTable {
public:
    static std::int32_t count(const CSession* s) { return s->lockCount_; }
    static std::int32_t& countOf(CSession* s) { return s->lockCount_; }
};

CSession::CSession(DWORD handleNumber, std::int32_t type, const ModelDefinition* definition)
    : openType(type), model(definition), handle(handleNumber) {
    // Code page 932 is Japanese Shift-JIS: it starts text and display with code table 1 and
    // character set 8, any other code page with 16 and 0.
    const bool japanese = platform::ansiCodePage() == 932;
    textCodeTable = displayCodeTable = japanese ? 1 : 16;
    textCharSet = displayCharSet = japanese ? 8 : 0;
    ++g_liveSessions;
}

CSession::~CSession() {
    --g_liveSessions;
}

DWORD ReturnWrittenResult(DWORD result, DWORD asked, DWORD written) {
    // Other errors pass through even when bytes are missing, as they name the cause. With 100
    // bytes asked and 60 written, a result of 0 becomes ERROR_TIMEOUT, while ERROR_INVALID_HANDLE
    // stays as it is.
    if ((result == ERROR_SUCCESS || result == ERROR_BUSY || result == ERROR_TIMEOUT) && written < asked) {
        KBX_APILOG(LOG_WARNING, u"ReturnWrittenResult [TIMEOUT:%d<>%d]", int(asked), int(written));
        return ERROR_TIMEOUT;
    }
    return result;
}

DWORD CSession::WriteData(const void* bytes, DWORD length, DWORD timeoutMs) {
    const SdkEntryPoints* sdk = Sdk();
    if (!sdk)
        return ERROR_MOD_NOT_FOUND;
    // Starts at zero so that a call that never sets it is judged as having written nothing.
    DWORD written = 0;
    const DWORD result = sdk->DevIoCtrl(handle, nullptr, bytes, length, &written, nullptr, 0, nullptr,
                                        timeoutMs ? timeoutMs : kDefaultWriteTimeoutMs);
    return ReturnWrittenResult(result, length, written);
}

DWORD ObjectCreate(DWORD handle, std::int32_t openType, const char16_t* printerName,
                   const ModelDefinition* model) {
    std::u16string name;
    // Only these types need a name. It may have at most 259 characters, as 260 include the
    // terminator; for other types the argument is ignored and the session's name stays empty.
    if (openType >= 2 && openType <= 4) {
        if (!printerName || std::char_traits<char16_t>::length(printerName) >= kPrinterNameChars) {
            KBX_APILOG(LOG_ERROR, u"Printer name is invalid");
            return ERROR_INVALID_PARAMETER;
        }
        name = printerName;
    }
    if (handle > kLastHandle) {
        KBX_APILOG(LOG_ERROR, u"[clt] ObjectCreate [Invalid ID:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    // Made before the table is touched, so that running out of memory leaves a session already in
    // the slot as it was.
    CSession* session = new (std::nothrow) CSession(handle, openType, model);
    if (!session) {
        KBX_APILOG(LOG_ERROR, u"[clt] ObjectCreate [MEMORY]");
        return ERROR_OUTOFMEMORY;
    }
    session->printerName = std::move(name);
    Table& t = table();
    std::unique_lock held(t.lock);
    // A session still in the slot is ended properly before the new one takes it.
    while (CSession* old = t.slots[handle])
        destroyWhenUnlocked(held, handle, old, &SessionTable::count);
    // The loop has ended with the slot empty and the mutex held, so nothing is overwritten. One
    // pass may not do: the helper releases the mutex while it waits, and another create can fill
    // the slot meanwhile.
    t.slots[handle] = session;
    KBX_APILOG(LOG_INFO, u"[id:%d,psi:%08x]", int(handle),
               unsigned(reinterpret_cast<std::uintptr_t>(session) & 0xFFFFFFFFu));
    return ERROR_SUCCESS;
}

DWORD ObjectDelete(DWORD handle, CSession* session) {
    if (handle > kLastHandle) {
        KBX_APILOG(LOG_ERROR, u"[clt] ObjectDelete [Invalid ID:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    Table& t = table();
    std::unique_lock held(t.lock);
    // A session no longer in its slot was ended by another thread: never touched again.
    if (!session || !destroyWhenUnlocked(held, handle, session, &SessionTable::count)) {
        KBX_APILOG(LOG_ERROR, u"[clt] ObjectDelete [null contents ID:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    return ERROR_SUCCESS;
}

// Only looks the session up. The lock count is not raised, so the pointer does not hold off a
// delete the way one from ObjectLock does.
DWORD ObjectFetch(DWORD handle, CSession** session) {
    if (session)
        *session = nullptr;
    if (handle < kFirstHandle || handle > kLastHandle) {
        KBX_APILOG(LOG_ERROR, u"[clt] [Invalid ID:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    Table& t = table();
    CSession* found;
    {
        std::lock_guard held(t.lock);
        found = t.slots[handle];
    }
    if (!found) {
        KBX_APILOG(LOG_ERROR, u"[clt] [null contents ID:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    if (session)
        *session = found;
    return ERROR_SUCCESS;
}

// Finds the session and raises its count under one hold of the mutex; in two steps, the session
// could be destroyed in between. Each success must be matched by one ObjectUnlock, as SessionLock
// does in its destructor.
DWORD ObjectLock(DWORD handle, CSession** session) {
    if (session)
        *session = nullptr;
    if (handle < kFirstHandle || handle > kLastHandle) {
        KBX_APILOG(LOG_ERROR, u"[clt] ObjectLock [Invalid ID:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    Table& t = table();
    std::lock_guard held(t.lock);
    CSession* found = t.slots[handle];
    if (!found) {
        KBX_APILOG(LOG_ERROR, u"[clt] ObjectLock [null contents ID:%d]", int(handle));
        return ERROR_INVALID_HANDLE;
    }
    ++SessionTable::countOf(found);
    if (session)
        *session = found;
    return ERROR_SUCCESS;
}

DWORD ObjectUnlock(CSession* session) {
    Table& t = table();
    {
        std::lock_guard held(t.lock);
        if (!session) {
            KBX_APILOG(LOG_ERROR, u"[clt] ObjectLock [null contents]");
        } else if (SessionTable::count(session) == 0) {
            // The count stays at zero. At -1, the next lock would bring it to 0 and a session in
            // use would look free to destroy.
            KBX_APILOG(LOG_ERROR, u"[clt] ObjectLock [cntUsed=0]");
        } else {
            --SessionTable::countOf(session);
        }
    }
    // Wakes all waiters because the handles share one condition variable: a single wake-up could
    // reach a thread waiting for another session.
    t.unlocked.notify_all();
    return ERROR_SUCCESS;
}

void FreeSessionTableIfEmpty() {
    Table*& t = tableSlot();
    if (!t)
        return;
    {
        std::lock_guard held(t->lock);
        for (CSession* session : t->slots)
            if (session)
                return;
    }
    // The guard's scope has closed by now, as its mutex lies inside the table being deleted.
    delete t;
    t = nullptr;
}

int LiveSessionCount() {
    return g_liveSessions.load();
}
