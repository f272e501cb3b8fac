#pragma once
// The customer display's transaction machinery of a session: the screen being built (template buffer), the
// macro being recorded, the display properties' use, the framing and sending of display commands and the
// engine that turns one display function id and the caller's values into a command, sends or collects it,
// translates the answer and runs the verification queries. Win32 results unless said otherwise.

#include "ApiErrorCode.h"
#include "DisplayCommandTable.h"
#include "SdkEntryPoints.h"

#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CSession;

inline constexpr std::uint32_t kDispTemplateHead = 11;
inline constexpr std::uint32_t kDispMacroBody = 1024;
inline constexpr int kDispMaxMacroSteps = 20;
inline constexpr DWORD kDispWriteTimeoutMs = 10000;
inline constexpr BYTE kDispFrameMagic[4] = {0x1F, 0x4C, 0x44, 0x31};

enum class DispBuffer { Template, Macro };

struct DisplayState {
    DisplayState();
    // Re-entrant: compound operations hold it across their steps.
    std::recursive_mutex lock;
    std::array<int, kDispFunctionCount> index;
    std::vector<BYTE> templateBuf; // its size is the capacity
    std::uint32_t templateUsed = kDispTemplateHead;
    std::vector<BYTE> macroBuf;
    std::uint32_t macroUsed = 0;
    bool recording = false;
    bool timed = false;
    int macroSteps = 0;
    std::array<BYTE, 2048> scratch{};
    std::vector<BYTE> sendBuf;
};

DisplayState& DisplayStateOf(CSession& session);

// One caller data block or answer buffer of a display call.
struct DispData {
    void* data = nullptr;
    int length = 0;      // data blocks
    int* size = nullptr; // answer buffers: capacity in, count out
};

struct DispCall {
    std::vector<int> values;
    int propertySelector = -1; // used when values is empty
    std::vector<const void*> strings;
    bool unicode = true;
    std::vector<DispData> data;
};

// The per-call request of the engine.
struct CmdGenInfo {
    const DispCall* call = nullptr;
    std::size_t nextString = 0, nextData = 0;
    std::array<BYTE, kDispMaxCommandBytes> command{};
    std::uint32_t commandLength = 0;
    bool hasText = false;
    std::string text; // converted text (with its zero when sent with one)
    bool hasFile = false;
    std::vector<BYTE> file;
    const BYTE* givenData = nullptr;
    std::uint32_t givenLength = 0;
    int respInfoType = 0;
    CmdRespSelector selector;
    BYTE* answer = nullptr;
    int* answerSize = nullptr;
    int scratchSize = 0;
    DWORD timeoutMs = 3000;
    std::array<BYTE, 3> inlineAnswer{};
    int inlineSize = 3;
    int respTrnsType = 0;
    BYTE* finalOut = nullptr;
    int* finalSize = nullptr;
    bool success = true;
};

// The gate of the display family on a session: 0, or 50 (open type 2, or a model without the display).
DWORD DisplayGate(const CSession& session);

DWORD GetDispCmdFromFnId(int functionId, BYTE* out, std::uint32_t* length, BYTE parameter);
DWORD AddDataToTransactionBuf(CSession& session, DispBuffer kind, const BYTE* bytes, std::uint32_t length);
DWORD AddDispCmdToBuf(CSession& session, DispBuffer kind, const BYTE* command, std::uint32_t commandLength,
                      const BYTE* text, std::uint32_t textLength, const BYTE* data, std::uint32_t dataLength);
DWORD SetDispTimeSpecifyModeCmdToBuf(CSession& session, const BYTE* command, std::uint32_t length);
DWORD FlushDispCmd(CSession& session);
DWORD SetDispMacroMode(CSession& session, int macroId, int mode, const BYTE* command, std::uint32_t length);
void ClearDispBuf(CSession& session, DispBuffer kind);
bool IsTemplateSelected(CSession& session);
DWORD SetDispProperty(CSession& session, int index, int value);
DWORD SendRecvDispCmd(CSession& session, CmdGenInfo& request);
// Writes bytes with as many plain writes as it takes, 10000 ms each.
DWORD WriteDispBytes(CSession& session, const BYTE* bytes, std::uint32_t length);

// The engine: flags bit 0 = test only. An ApiErrorCode.
inline constexpr int kDispTestOnly = 1;
ApiErrorCode DispGeneralTemplateBufferProc(DWORD handle, int functionId, const DispCall& call, int flags = 0);
// The same on a session already locked by the caller; a Win32 result.
DWORD DispGeneralTemplateBufferProcLocked(CSession& session, int functionId, const DispCall& call, int flags);

// The Windows code page of a display code page number, or -1.
int DisplayWindowsCodePage(int displayCodePage);

// The macro content query, reached by ordinal only (139).
extern "C" int32_t DispGetMacroContent(int32_t handle, int32_t i_macroID, int32_t* io_len, uint8_t* o_data);
