#pragma once
// The callers' value names and the control codes they stand for, and the built-in table of printer queries
// (a name, its command bytes and the selector of its response).

#include "sdk/common/SdkIpc.h"

// The library's own codes (low 16 bits), beside the request codes of the wire.
inline constexpr DWORD SDK_CODE_GET_ASB = 3;
inline constexpr DWORD SDK_CODE_GET_ASB_NO_CLR_CBS = 12;
inline constexpr DWORD SDK_CODE_GET_ASB_WITH_CMD = 11;
inline constexpr DWORD SDK_CODE_CLOSE = 18;
inline constexpr DWORD SDK_CODE_SET_TIMEOUT = 19;
inline constexpr DWORD SDK_CODE_SET_CBS = 20;
inline constexpr DWORD SDK_CODE_NV_IMAGE_KEYCODE = 21;
inline constexpr DWORD SDK_CODE_BUILTIN_CMD = 22;
inline constexpr DWORD SDK_CODE_CMD_FILE_REGIST = 23;
inline constexpr DWORD SDK_CODE_CMD_FILE_LOAD = 24;
inline constexpr DWORD SDK_CODE_RELEASE_LOCKS = 25;
inline constexpr DWORD SDK_CODE_GET_FORM_INFO = 26;
inline constexpr DWORD SDK_CODE_GET_PRINTER_INFO2 = 27;
// Direct I/O answered through a selector, without automatic status blocks.
inline constexpr DWORD SDK_CODE_CMD_RESPONSE = 0x00D00002;

// 0 when the name stands for no code (the caller answers 87); NULL is a plain write (2).
sdk::SdkControlCode ConvertValueNameToCtrlCode(const char16_t* valueName);

struct CmdInfo {
    const char16_t* name; // the end row has an empty name
    BYTE cmd[32];
    DWORD length;
    sdk::CmdRespSelector selector;
};

// The built-in command table, ended by a row with an empty name.
const CmdInfo* BuiltinCmdTable();

// TRUE with the first row of that name.
BOOL AnalyzeValueNameReq(const char16_t* valueName, const BYTE** cmd, DWORD* length,
                         sdk::CmdRespSelector* selector);
