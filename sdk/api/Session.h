#pragma once
// The per-handle sessions of the library (handles 1 to 8) and the process-wide table that holds them. One
// global lock guards the table and the sessions' lock counts; it is never held across an SDK call. A session
// an export has locked is destroyed only after that export unlocked it.

#include "CommLib/ModelDefinition.h"

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

inline constexpr DWORD kFirstHandle = 1;
inline constexpr DWORD kLastHandle = 8;
inline constexpr std::size_t kPrinterNameChars = 260;

struct LabelFileState;
struct DisplayState;

class CSession {
public:
    CSession(DWORD handle, std::int32_t openType, const ModelDefinition* model);
    ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // One plain write of a byte stream through the SDK (0 ms: the session's default of 10000 ms); a write
    // that reports fewer bytes than asked is a time-out (1460). A Win32 code.
    DWORD WriteData(const void* bytes, DWORD length, DWORD timeoutMs);

    std::int32_t openType;
    const ModelDefinition* model; // null for open type 1
    DWORD handle;
    std::u16string printerName; // open types 2 to 4
    // Printer code table and international character set of text files; negative is the printer's default.
    std::int32_t textCodeTable;
    std::int32_t textCharSet;
    // The same pair for the customer display.
    std::int32_t displayCodeTable;
    std::int32_t displayCharSet;
    // Code page of ANSI label data (0 the system's; -1 is read as 0).
    std::int32_t characterSet = 0;
    // Guards the display transaction buffers.
    std::mutex sessionLock;
    // Label-file printing: made at the first label export.
    std::unique_ptr<LabelFileState> labelState;
    // The customer display's transaction state: made at the first display export.
    std::unique_ptr<DisplayState> display;

private:
    friend class SessionTable;
    std::int32_t lockCount_ = 0;
};

// The judgement of a plain write: 0, 170 or 1460 with fewer bytes written than asked becomes 1460.
DWORD ReturnWrittenResult(DWORD result, DWORD asked, DWORD written);

// The table's calls, with the frame's names. Win32 codes: 6 for a handle outside 1..8 or an empty slot.
// ObjectCreate destroys a session still standing in the slot (waiting until no export holds it) before the
// new one takes its place, so that no session is lost under a running export.
DWORD ObjectCreate(DWORD handle, std::int32_t openType, const char16_t* printerName,
                   const ModelDefinition* model);
DWORD ObjectDelete(DWORD handle, CSession* session);
DWORD ObjectFetch(DWORD handle, CSession** session);
DWORD ObjectLock(DWORD handle, CSession** session);
DWORD ObjectUnlock(CSession* session);

// Locks a session for the scope of an export.
class SessionLock {
public:
    explicit SessionLock(DWORD handle) { result_ = ObjectLock(handle, &session_); }
    ~SessionLock() {
        if (session_)
            ObjectUnlock(session_);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    DWORD result() const { return result_; }
    CSession* operator->() const { return session_; }
    CSession* get() const { return session_; }

private:
    CSession* session_ = nullptr;
    DWORD result_ = 0;
};

// Tests: the number of sessions alive in the process.
// Unload: the table freed unless a session is still open in it.
void FreeSessionTableIfEmpty();
int LiveSessionCount();
