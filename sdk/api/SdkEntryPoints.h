#pragma once
// The one way this library reaches the printer: the six entry points of the SDK client library, bound by
// ordinal from the copy in the subfolder "3" of the printer-driver folder when the library is loaded. Tests
// install a table of their own in its place.

#include "platform/win32/Win32Types.h"

#include <cstdint>

// The reply selector of GetCmdResp and GetCmdRespEx: the reply size asked for, a mode byte and a mask byte.
struct CmdRespSelector {
    std::uint32_t size = 0;
    std::uint8_t mode = 0;
    std::uint8_t mask = 0;
    std::uint8_t reserved[2] = {};
};
static_assert(sizeof(CmdRespSelector) == 8);

struct SdkEntryPoints {
    // 1: the word holds the open options on entry and the handle (1..8) on return.
    DWORD (*Open)(const char16_t* name, DWORD* handleWord) = nullptr;
    // 2
    DWORD (*Close)(DWORD handle) = nullptr;
    // 3: a null value name is a plain write of the data.
    DWORD(*DevIoCtrl)
    (DWORD handle, const char16_t* valueName, const void* in, DWORD inLength, DWORD* written, void* out,
     DWORD outLength, DWORD* returned, DWORD timeoutMs) = nullptr;
    // 4
    DWORD(*GetCmdRespEx)
    (DWORD handle, const CmdRespSelector* selector, const void* cmd, DWORD cmdLength, void* answer,
     DWORD answerSize, DWORD* answerCount, DWORD timeoutMs) = nullptr;
    // 5: as 4 with 3000 ms.
    DWORD(*GetCmdResp)
    (DWORD handle, const CmdRespSelector* selector, const void* cmd, DWORD cmdLength, void* answer,
     DWORD answerSize, DWORD* answerCount) = nullptr;
    // 6: as 3 with a first-wait time-out and an option.
    DWORD(*DevIoCtrlEx)
    (DWORD handle, const char16_t* valueName, const void* in, DWORD inLength, DWORD* written,
     DWORD firstWaitMs, void* out, DWORD outLength, DWORD* returned, DWORD timeoutMs, DWORD option) = nullptr;

    bool complete() const { return Open && Close && DevIoCtrl && GetCmdRespEx && GetCmdResp && DevIoCtrlEx; }
};

// The bound entry points, or null when the SDK library could not be loaded or bound (every device export
// then fails; the reason was logged at load).
const SdkEntryPoints* Sdk();

// Loads and binds the SDK library when not yet bound: 0, or the Win32 error of the step that failed (nothing
// stays loaded then).
DWORD BindSdkLibrary();
// Unloads it.
void UnbindSdkLibrary();
// Unload of this library: unbinds and frees what held the binding.
void ReleaseSdkBinding();

// Tests: a table in place of the library (null goes back to the library).
void SetSdkEntryPointsForTesting(const SdkEntryPoints* table);
