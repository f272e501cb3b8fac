/*
 * Carries one request at a time between a client and a server through a shared mapping. The client
 * takes both mutexes, fills the data area, marks the header as a request, releases the write mutex
 * and signals. The server thread checks the header, takes the write mutex, runs the callback, then
 * marks, releases and signals the reply in the same way. The client mutex stays held over the
 * whole exchange, until UnlockSharedMem. The state word in the header tells a valid signal from a
 * stale one, so it is written before each signal and checked after it.
 */
#include "SharedMem.h"

#include "Log.h"
#include "Security.h"

#include "platform/clock/Clock.h"

#include <cstring>
#include <iterator>
#include <unistd.h>

using namespace platform;

// A macro, so that __LINE__ gives the line of the logging call.
#define SHM_LOG(flags, function, ...)                                                                        \
    OutputLogEx(flags, nullptr, function, ".\\SharedMem", __LINE__, DWORD(::getpid()), DWORD(::gettid()),    \
                __VA_ARGS__)

namespace {

// Built byte by byte, so neither alignment nor the machine's byte order matters: the stored bytes
// AA 55 FF 00 give 0x00FF55AA, ShmStateLocked.
DWORD loadLE32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

void storeLE32(BYTE* p, DWORD v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

} // namespace

SharedMemHeader SharedMemHeader::read(const BYTE* stored) {
    SharedMemHeader h;
    h.dwVersion = loadLE32(stored);
    h.dwDataSize = loadLE32(stored + 4);
    h.dwState = loadLE32(stored + 8);
    return h;
}

void SharedMemHeader::write(BYTE* stored) const {
    storeLE32(stored, dwVersion);
    storeLE32(stored + 4, dwDataSize);
    storeLE32(stored + 8, dwState);
}

// A constructor cannot return an error, so the outcome goes to m_dwResult, and CreateInstanceBody
// hands out no object unless it is ERROR_SUCCESS. The callback and its data are kept for the
// server role only.
CSharedMem::CSharedMem(Role role, const char16_t* baseName, DWORD dataSize, CProcessCtrl* ctrl,
                       ShmServerCallback callback, void* userData)
    : m_dwRole(role), m_szBaseName(baseName ? baseName : u""), m_dwExpectedSize(dataSize),
      m_pProcessCtrl(ctrl) {
    if (role == RoleServer) {
        m_pfnCallback = callback;
        m_pUserData = userData;
    }
    m_dwResult = role == RoleCreator ? ConstructCreator() : ConstructPeer();
}

// ChannelObjectName returns 0 on success, hence the negations; the first refused name ends the
// chain. A data size of 0 is refused here too, for all roles.
bool CSharedMem::BuildNames(std::u16string& mem, std::u16string& mtx, std::u16string& wrt,
                            std::u16string& clt, std::u16string& srv) const {
    return m_dwExpectedSize != 0 && !ChannelObjectName(m_szBaseName, u"_ShmMem", mem) &&
           !ChannelObjectName(m_szBaseName, u"_ShmMtx", mtx) &&
           !ChannelObjectName(m_szBaseName, u"_ShmWrt", wrt) &&
           !ChannelObjectName(m_szBaseName, u"_ShmClt", clt) &&
           !ChannelObjectName(m_szBaseName, u"_ShmSrv", srv);
}

// Creates the named objects and writes the first header. The mapping is viewed only for that, so
// m_pHeader and m_pDataArea stay null in a creator: its SetState does nothing and its Header()
// returns zeros.
DWORD CSharedMem::ConstructCreator() {
    static const char* const fn = "CSharedMem::CSharedMem";
    std::u16string mem, mtx, wrt, clt, srv;
    if (!BuildNames(mem, mtx, wrt, clt, srv))
        return ERROR_INVALID_PARAMETER;
    // Header plus data, in 64 bits so that a size near 4 GB cannot wrap: with kShmDataSize this is
    // 12 + 5242880 = 5242892 bytes.
    const std::uint64_t total = std::uint64_t(SharedMemHeader::kStoredSize) + m_dwExpectedSize;
    DWORD r = createFileMapping(mem, total, m_hMapping, kChannelObjectMode);
    // The handle decides about failure, not the code: a mapping that already exists gives a valid
    // handle with a code other than ERROR_SUCCESS, and then fresh is false.
    if (!m_hMapping.valid()) {
        SHM_LOG(LOG_ERROR, fn, u"Could not %s file mapping object.['%s',err:%d]", u"create", mem.c_str(),
                int(r));
        return r;
    }
    const bool fresh = r == ERROR_SUCCESS;
    SHM_LOG(LOG_INFO, fn, u"%s file mapping object.['%s']", u"Create", mem.c_str());
    MappedView view;
    r = mapViewOfFile(m_hMapping, std::size_t(total), view);
    if (r != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"Could not map view of file.[err:%d]", int(r));
        return r;
    }
    r = createEvent(srv, false, false, m_hReplyEvent, kChannelObjectMode);
    if (m_hReplyEvent.valid())
        r = createEvent(clt, false, false, m_hRequestEvent, kChannelObjectMode);
    if (!m_hReplyEvent.valid() || !m_hRequestEvent.valid()) {
        SHM_LOG(LOG_ERROR, fn, u"CreateEvent failed.[err:%d]", int(r));
        return r;
    }
    // The client mutex is owned until the header exists, so no client takes the channel before.
    r = createMutex(mtx, true, m_hShmMutex, kChannelObjectMode);
    // Ownership comes only with a newly made mutex. One that already existed may be held by a
    // client, so it must not be released here.
    const bool ownsClientMutex = r == ERROR_SUCCESS;
    if (m_hShmMutex.valid())
        r = createMutex(wrt, false, m_hWritingMtx, kChannelObjectMode);
    if (!m_hShmMutex.valid() || !m_hWritingMtx.valid()) {
        SHM_LOG(LOG_ERROR, fn, u"CreateMutex failed.[err:%d].", int(r));
        if (ownsClientMutex)
            releaseMutex(m_hShmMutex);
        return r;
    }
    // Without a name the cancel event belongs to this object alone; cancelling one end does not
    // disturb the other.
    if ((r = createEvent(u"", true, false, m_hCancel)) != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"CreateEvent failed.[err:%d]", int(r));
        if (ownsClientMutex)
            releaseMutex(m_hShmMutex);
        return r;
    }
    // A second creator finds the channel in use and leaves its header alone.
    if (fresh)
        SharedMemHeader{kShmVersion, m_dwExpectedSize, ShmStateIdle}.write(view.data());
    view.unmap();
    if (ownsClientMutex)
        releaseMutex(m_hShmMutex);
    return ERROR_SUCCESS;
}

// Opens what the creator made, for client and server alike. The order matters: the size is checked
// before the header is mapped, the objects' ownership before the header is read, and m_pDataArea
// is set only when all of it has passed.
DWORD CSharedMem::ConstructPeer() {
    static const char* const fn = "CSharedMem::CSharedMem";
    std::u16string mem, mtx, wrt, clt, srv;
    if (!BuildNames(mem, mtx, wrt, clt, srv))
        return ERROR_INVALID_PARAMETER;
    DWORD r = openFileMapping(mem, m_hMapping);
    if (r != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"Could not %s file mapping object.['%s',err:%d]", u"open", mem.c_str(),
                int(r));
        return r;
    }
    // The real size of the mapping, needed twice: the 12 header bytes must exist before they are
    // read, and the data area must fit behind them later.
    const std::uint64_t size = mappingSize(m_hMapping);
    if (size < SharedMemHeader::kStoredSize) {
        SHM_LOG(LOG_ERROR, fn, u"Header is not match.(%d,%d)/(%d,%d)", 0, 0, int(m_dwExpectedVersion),
                int(m_dwExpectedSize));
        return kBadHeader;
    }
    r = mapViewOfFile(m_hMapping, 0, m_view);
    if (r != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"Could not map view of file.[err:%d]", int(r));
        return r;
    }
    m_pHeader = m_view.data();
    if ((r = openEvent(srv, m_hReplyEvent)) != ERROR_SUCCESS ||
        (r = openEvent(clt, m_hRequestEvent)) != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"OpenEvent failed.[err:%d]", int(r));
        return r;
    }
    if ((r = openMutex(mtx, m_hShmMutex)) != ERROR_SUCCESS ||
        (r = openMutex(wrt, m_hWritingMtx)) != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"OpenMutex failed.[err:%d]", int(r));
        return r;
    }
    if ((r = createEvent(u"", true, false, m_hCancel)) != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"CreateEvent failed.[err:%d]", int(r));
        return r;
    }
    // The cancel event is left out because this object has just created it itself, without a name.
    for (const KernelHandle* h :
         {&m_hMapping, &m_hReplyEvent, &m_hRequestEvent, &m_hShmMutex, &m_hWritingMtx}) {
        if ((r = CheckChannelObject(*h)) != ERROR_SUCCESS) {
            SHM_LOG(LOG_ERROR, fn, u"Channel object of another user.[err:%d]", int(r));
            return r;
        }
    }
    const SharedMemHeader found = SharedMemHeader::read(m_pHeader);
    // The data area must lie inside the mapping whatever its header says.
    if (found.dwVersion != m_dwExpectedVersion || found.dwDataSize != m_dwExpectedSize ||
        size < SharedMemHeader::kStoredSize + std::uint64_t(m_dwExpectedSize)) {
        SHM_LOG(LOG_ERROR, fn, u"Header is not match.(%d,%d)/(%d,%d)", int(found.dwVersion),
                int(found.dwDataSize), int(m_dwExpectedVersion), int(m_dwExpectedSize));
        return kBadHeader;
    }
    m_pDataArea = m_view.data() + SharedMemHeader::kStoredSize;
    return ERROR_SUCCESS;
}

// Shared end of the three public factories. out is emptied first and set only on success, so a
// failed call leaves it null; the half-built object is destroyed on return, together with the
// handles it had opened.
DWORD CSharedMem::CreateInstanceBody(Role role, const char16_t* baseName, DWORD dataSize, CProcessCtrl* ctrl,
                                     ShmServerCallback callback, void* userData,
                                     std::unique_ptr<CSharedMem>& out) {
    out.reset();
    std::unique_ptr<CSharedMem> made(new (std::nothrow)
                                         CSharedMem(role, baseName, dataSize, ctrl, callback, userData));
    if (!made) {
        SHM_LOG(LOG_ERROR, "CSharedMem::CreateInstanceBody", u"Not enough memory.");
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (made->m_dwResult != ERROR_SUCCESS)
        return made->m_dwResult;
    out = std::move(made);
    return ERROR_SUCCESS;
}

DWORD CSharedMem::CreateInstanceBoss(const char16_t* baseName, DWORD dataSize,
                                     std::unique_ptr<CSharedMem>& keep) {
    return CreateInstanceBody(RoleCreator, baseName, dataSize, nullptr, nullptr, nullptr, keep);
}

DWORD CSharedMem::CreateInstance(const char16_t* baseName, DWORD dataSize, CProcessCtrl* ctrl,
                                 std::unique_ptr<CSharedMem>& out) {
    return CreateInstanceBody(RoleClient, baseName, dataSize, ctrl, nullptr, nullptr, out);
}

DWORD CSharedMem::CreateInstance(const char16_t* baseName, DWORD dataSize, ShmServerCallback callback,
                                 void* userData, std::unique_ptr<CSharedMem>& out) {
    return CreateInstanceBody(RoleServer, baseName, dataSize, nullptr, callback, userData, out);
}

// Returns true when the caller must stop. It keeps the client's and the server's calls apart,
// since each side releases mutexes and writes states that only fit its own turn.
bool CSharedMem::WrongRole(Role wanted, const char* function) const {
    if (m_dwRole == wanted)
        return false;
    OutputAssertLog(0, ".\\SharedMem", function, __LINE__, int(kWrongRole));
    return true;
}

// Writes the four bytes at offset 8 only; version and data size stay as the creator wrote them.
void CSharedMem::SetState(DWORD state) {
    if (m_pHeader)
        storeLE32(m_pHeader + 8, state);
}

SharedMemHeader CSharedMem::Header() const {
    return m_pHeader ? SharedMemHeader::read(m_pHeader) : SharedMemHeader{};
}

// Compares version and size again along with the state, because the header lies in memory that
// other processes can write. found is filled on a mismatch too, for the caller's log line.
bool CSharedMem::HeaderIs(DWORD state, SharedMemHeader& found) const {
    found = Header();
    return found.dwVersion == m_dwExpectedVersion && found.dwDataSize == m_dwExpectedSize &&
           found.dwState == state;
}

// The event is of the manual-reset kind and is not reset here, so waits that begin after this call
// end at once as well.
void CSharedMem::Cancel() {
    if (m_hCancel.valid())
        setEvent(m_hCancel);
}

// Begins an exchange. After success the calling thread owns both mutexes and must end with
// UnlockSharedMem on the same thread, even if the request is never sent or fails, since a mutex
// can be released only by its owner.
DWORD CSharedMem::WaitForLockSharedMem(DWORD timeoutMs, BYTE** dataArea) {
    static const char* const fn = "CSharedMem::WaitForLockSharedMem";
    if (dataArea)
        *dataArea = nullptr;
    if (WrongRole(RoleClient, fn)) {
        SetLastError(kNoCallback);
        return kWrongRole;
    }
    SHM_LOG(LOG_DEBUG, fn, u"Before WaitForMultipleObjects [ m_hShmMutex, m_hWritingMtx ] timeout:%d",
            int(timeoutMs));
    // Both are waited for together, so a client never holds one mutex while it waits for the
    // other.
    const KernelHandle* both[] = {&m_hShmMutex, &m_hWritingMtx};
    const DWORD w = waitForMultipleObjects(both, true, timeoutMs);
    // An abandoned mutex counts as acquired: its last owner ended without releasing it, and
    // refusing it would block the channel after a client's crash. The + 2 covers the two handles.
    if (w == WAIT_OBJECT_0 || (w >= WAIT_ABANDONED_0 && w < WAIT_ABANDONED_0 + 2)) {
        // No signal left from an earlier request may pass for this one's.
        resetEvent(m_hRequestEvent);
        resetEvent(m_hReplyEvent);
        m_bHoldsWriting = true;
        if (m_pProcessCtrl)
            m_pProcessCtrl->LauncherChkExec();
        if (dataArea)
            *dataArea = m_pDataArea;
        // Overwrites whatever state the last exchange left behind.
        SetState(ShmStateLocked);
        return ERROR_SUCCESS;
    }
    if (w == WAIT_TIMEOUT) {
        SHM_LOG(LOG_WARNING, fn, u"WaitForSingleObject timeout.");
        return WAIT_TIMEOUT;
    }
    SHM_LOG(LOG_ERROR, fn, u"WaitForSingleObject failed.[err:%d]", int(GetLastError()));
    return w;
}

// Hands the data area to the server; the client must not write to it afterwards. The state comes
// first because the server checks it as soon as it wakes, and the write mutex is released before
// the signal so that the server can take it without delay. The client mutex stays held.
DWORD CSharedMem::RequestToSrv() {
    static const char* const fn = "CSharedMem::RequestToSrv";
    if (WrongRole(RoleClient, fn))
        return kWrongRole;
    SetState(ShmStateRequest);
    m_bHoldsWriting = false;
    DWORD r = releaseMutex(m_hWritingMtx);
    if (r != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"ReleaseMutex failed.[err:%d]", int(r));
        return r;
    }
    r = setEvent(m_hRequestEvent);
    if (r != ERROR_SUCCESS)
        SHM_LOG(LOG_ERROR, fn, u"SetEvent failed.[err:%d]", int(r));
    return r;
}

// Waits for the reply without taking the write mutex again; the client mutex, still held, keeps
// other clients out while the reply is read. The data area is returned only with a valid reply.
DWORD CSharedMem::WaitForSrvResponse(DWORD timeoutMs, BYTE** dataArea) {
    static const char* const fn = "CSharedMem::WaitForSrvResponse";
    if (dataArea)
        *dataArea = nullptr;
    if (WrongRole(RoleClient, fn)) {
        SetLastError(kNoCallback);
        return kWrongRole;
    }
    // The exec mutex takes part only when it is valid. It is last in the array, so index 0 means
    // reply, 1 cancel and 2 the exec mutex, whether two or three handles are waited for.
    KernelHandle* exec =
        m_pProcessCtrl && m_pProcessCtrl->ExecMutex().valid() ? &m_pProcessCtrl->ExecMutex() : nullptr;
    const KernelHandle* handles[3] = {&m_hReplyEvent, &m_hCancel, exec};
    const DWORD w = waitForMultipleObjects(std::span(handles, exec ? 3 : 2), false, timeoutMs);
    DWORD result;
    if (w == WAIT_OBJECT_0) {
        SharedMemHeader found;
        if (HeaderIs(ShmStateReply, found)) {
            if (dataArea)
                *dataArea = m_pDataArea;
            result = ERROR_SUCCESS;
        } else {
            SHM_LOG(LOG_ERROR, fn, u"Invalid header.(%d,0x%08x,0x%08x)/(%d,0x%08x,0x%08x)",
                    int(found.dwVersion), found.dwDataSize, found.dwState, int(m_dwExpectedVersion),
                    m_dwExpectedSize, ShmStateReply);
            result = WAIT_FAILED;
            SetState(ShmStateIdle);
            // Set last, so that the log and state calls before it cannot replace it. The caller
            // sees WAIT_FAILED and finds kBadHeader as the reason.
            SetLastError(kBadHeader);
            return result;
        }
    } else if (w == WAIT_TIMEOUT) {
        SHM_LOG(LOG_ERROR, fn, u"Timeout during waiting server response.");
        result = WAIT_TIMEOUT;
    } else if (w == WAIT_OBJECT_0 + 2 || w == WAIT_ABANDONED_0 + 2) {
        // Getting this mutex is taken to mean that the server is gone. The wait made this thread
        // its owner, so it is given back before LauncherChkExec runs.
        releaseMutex(*exec);
        SHM_LOG(LOG_WARNING, fn, u"No shm server found(Held and released by launcher).");
        resetEvent(m_hRequestEvent);
        resetEvent(m_hReplyEvent);
        const DWORD restart = m_pProcessCtrl->LauncherChkExec();
        result = kServerEnded;
        SetState(ShmStateIdle);
        // The return value says that the server ended; the last error carries the result of
        // LauncherChkExec.
        SetLastError(restart);
        return result;
    } else if (w == WAIT_OBJECT_0 + 1) {
        SHM_LOG(LOG_WARNING, fn, u"Cancelled during waiting server response.");
        result = w;
    } else {
        result = w;
    }
    // Reached after success, timeout and cancel. If the server has not yet looked at a request
    // that timed out, it now finds Idle instead of Request and drops it.
    SetState(ShmStateIdle);
    return result;
}

// Ends the exchange on every path. Idle is written while the client mutex is still held, so it
// cannot overwrite the state of the next client.
DWORD CSharedMem::UnlockSharedMem() {
    static const char* const fn = "CSharedMem::UnlockSharedMem";
    if (WrongRole(RoleClient, fn))
        return kWrongRole;
    SetState(ShmStateIdle);
    // A client that gives up before sending its request still holds the write mutex; keeping it would shut
    // every later client out.
    if (m_bHoldsWriting) {
        m_bHoldsWriting = false;
        releaseMutex(m_hWritingMtx);
    }
    return releaseMutex(m_hShmMutex);
}

// Waits in two steps, for the signal and then for the write mutex. On success the calling thread
// owns the write mutex and must call ResponseToClt itself; on any other result it owns nothing and
// there is nothing to answer.
DWORD CSharedMem::WaitForCltRequest(BYTE** dataArea) {
    static const char* const fn = "CSharedMem::WaitForCltRequest";
    if (dataArea)
        *dataArea = nullptr;
    if (WrongRole(RoleServer, fn))
        return kWrongRole;
    const KernelHandle* request[] = {&m_hRequestEvent, &m_hCancel};
    SHM_LOG(LOG_DEBUG, fn, u"Before WaitForMultipleObjects [nHandles:%d] timeout:%d", int(std::size(request)),
            int(INFINITE));
    // No timeout: an idle server sleeps here until a request or Cancel arrives.
    DWORD w = waitForMultipleObjects(request, false, INFINITE);
    if (w == WAIT_OBJECT_0 + 1) {
        SHM_LOG(LOG_WARNING, fn, u"WaitForMultipleObjects returns %s.(%d)", u"m_hCancel",
                int(GetLastError()));
        return kCancelled;
    }
    if (w != WAIT_OBJECT_0) {
        SHM_LOG(LOG_WARNING, fn, u"WaitForMultipleObjects returns %s.(%d)", u"WAIT_FAILED",
                int(GetLastError()));
        return w;
    }
    SharedMemHeader found;
    // Catches a signal whose request no longer stands, for example because the client gave up and
    // wrote Idle.
    if (!HeaderIs(ShmStateRequest, found)) {
        SHM_LOG(LOG_ERROR, fn, u"Invalid header.(%d,0x%08x,0x%08x)/(%d,0x%08x,0x%08x)", int(found.dwVersion),
                found.dwDataSize, found.dwState, int(m_dwExpectedVersion), m_dwExpectedSize, ShmStateRequest);
        return kBadHeader;
    }
    SHM_LOG(LOG_DEBUG, fn, u"Before WaitForMultipleObjects [m_hWritingMtx]");
    // The cancel event is waited for here too, so a client that keeps the write mutex cannot hold
    // up the end of the thread.
    const KernelHandle* writing[] = {&m_hWritingMtx, &m_hCancel};
    w = waitForMultipleObjects(writing, false, INFINITE);
    if (w == WAIT_OBJECT_0) {
        SetState(ShmStateProcessing);
        if (dataArea)
            *dataArea = m_pDataArea;
        return ERROR_SUCCESS;
    }
    if (w == WAIT_ABANDONED_0) {
        // The wait gave this thread the mutex although its last owner ended while holding it. The
        // data may be half written, so the mutex goes back and the request is not served.
        releaseMutex(m_hWritingMtx);
        return w;
    }
    if (w == WAIT_OBJECT_0 + 1) {
        SHM_LOG(LOG_WARNING, fn, u"WaitForMultipleObjects returns m_hCancel.(%d)", int(w));
        return kCancelled;
    }
    SHM_LOG(LOG_ERROR, fn, u"WaitForMultipleObjects dwResult:%d. (%d)", int(w), int(GetLastError()));
    return w;
}

// The counterpart of RequestToSrv, in the same order: state, mutex, signal. The client checks for
// ShmStateReply when it wakes, so the state must already be there.
DWORD CSharedMem::ResponseToClt() {
    static const char* const fn = "CSharedMem::ResponseToClt";
    if (WrongRole(RoleServer, fn))
        return kWrongRole;
    SetState(ShmStateReply);
    DWORD r = releaseMutex(m_hWritingMtx);
    if (r != ERROR_SUCCESS) {
        SHM_LOG(LOG_ERROR, fn, u"ReleaseMutex failed.[err:%d]", int(r));
        return r;
    }
    r = setEvent(m_hReplyEvent);
    if (r != ERROR_SUCCESS)
        SHM_LOG(LOG_ERROR, fn, u"SetEvent failed.[err:%d]", int(r));
    return r;
}

// Cancel is the normal end and returns ERROR_SUCCESS. A stale or damaged request is not answered;
// the loop simply waits for the next one.
DWORD CSharedMem::ThreadProc() {
    static const char* const fn = "CSharedMem::ThreadProc";
    if (WrongRole(RoleServer, fn))
        return kWrongRole;
    if (!m_pfnCallback) {
        SHM_LOG(LOG_ERROR, fn, u"No callback is registered.");
        return kNoCallback;
    }
    for (;;) {
        BYTE* data = nullptr;
        const DWORD r = WaitForCltRequest(&data);
        if (r == ERROR_SUCCESS) {
            SHM_LOG(LOG_DEBUG, fn, u"Call callback.");
            // The callback's return value is not used and the reply is sent in any case, so an
            // error must reach the client through the data area.
            m_pfnCallback(m_pUserData, this, data);
            ResponseToClt();
        } else if (r == kCancelled) {
            return ERROR_SUCCESS;
        }
    }
}

BOOL CheckWrittenHeader(BYTE* dataArea, LabelRequestHeader* head) {
    if (!dataArea || !head) {
        OutputAssertLog(0, ".\\SharedMem", "CheckWrittenHeader", __LINE__, int(ERROR_INVALID_PARAMETER));
        return 0;
    }
    if (loadLE32(dataArea) != 1) {
        SHM_LOG(LOG_ERROR, "CheckWrittenHeader", u"Fail to compare SH header.");
        return 0;
    }
    *head = LabelRequestHeader::read(dataArea);
    // Clearing the flag uses the head up: a second call on the same area returns 0 until a new
    // head is written.
    storeLE32(dataArea, 0);
    return 1;
}

// Lets several waits share one budget. With a start at 1000 and a budget of 5000, a call at tick
// 3500 returns 2500, and one at 7000 returns 0 instead of wrapping. INFINITE is passed through, as
// it is no real amount of time.
DWORD ChannelTimeLeft(std::uint64_t startTick, DWORD budgetMs) {
    if (budgetMs == INFINITE)
        return INFINITE;
    const std::uint64_t used = platform::tickCount64() - startTick;
    return used >= budgetMs ? 0 : DWORD(budgetMs - used);
}
