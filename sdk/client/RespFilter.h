#pragma once
// Pure functions over the bytes the service returns: a command's response by its selector, scanner data and
// connection status out of the external stream, and the status value of an automatic status block.

#include "sdk/common/SdkIpc.h"

// Extracts the response into out (which may be input itself, or null when only the count is wanted).
// 0, 30 (nothing fits), 87, 122 (*needed tells the size), 232, 996 (a frame is incomplete; more to come).
DWORD FilterRespData(const sdk::CmdRespSelector& selector, BYTE* input, DWORD count, BYTE* out, DWORD outSize,
                     DWORD* needed, DWORD* consumed);

// One step over the external stream: *input and *count advance past what was used. *length gets the data
// length, 0 for the connection status 0x21 and -1 for 0x20. 0, 87, 232 (nothing usable), 996 (incomplete).
DWORD ConvertRawDataToScnValue(const BYTE** input, DWORD* count, BYTE* out, LONG* length);

// The low nibble of byte k at bits 4k..4k+3. 0, 122 (*size below 4; set to 4), 1235 (not 8 bytes).
DWORD ConvertRawAsbToAsbValue(DWORD* value, DWORD* size, const BYTE* block, DWORD length);
