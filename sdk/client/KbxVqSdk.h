/* The SDK client library: sessions on the printers of the series (up to eight per process), requests by
 * value name, printer commands answered through a response selector, status and scanner callbacks.
 *
 * Every entry point returns 0 or a Win32 error code and leaves errno untouched. Text arguments are UTF-16
 * (char16_t), zero-terminated. The six entry points are also reached by ordinal (KBXVQSDK_ORDINAL_*) through
 * the library's ordinal table, as the suite's modules bind them. */
#ifndef KABRIX_KBXVQSDK_H
#define KABRIX_KBXVQSDK_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

/* Set in the options word given to KbxVqSdk_Open: the name is a port name (USB001, COM3:, IP_...) rather
 * than a printer name. */
#define KBXVQSDK_OPEN_PORT_NAME 0x80000000u
/* The session neither enables nor reports automatic status. */
#define KBXVQSDK_OPEN_NO_ASB 0x00000001u

/* The CmdRespSelector: the expected response size, and mask/dat (mask 0xFF: a framed response of kind dat;
 * otherwise the bytes b with (b & mask) == dat). */
typedef struct KbxVqSdkSelector {
    uint32_t size;
    uint8_t mask;
    uint8_t dat;
    uint8_t reserved[2];
} KbxVqSdkSelector;

/* Status callback (SDK_SET_CBS, cbInBuf 0): the status value, the low nibble of byte k of the automatic
 * status block at bits 4k..4k+3. */
typedef void (*KbxVqSdkStatusCallback)(uint32_t status);
/* Scanner callback (SDK_SET_CBS, cbInBuf 1): length > 0 data; 0 scanner connected; -1 disconnected. */
typedef struct KbxVqSdkScannerData {
    int32_t length;
    uint32_t reserved;
    const uint8_t* data;
} KbxVqSdkScannerData;
typedef void (*KbxVqSdkScannerCallback)(const KbxVqSdkScannerData* data);

/* Ordinal 1. *session holds the options on entry and the handle (1..8) on return. */
uint32_t KbxVqSdk_Open(const char16_t* name, uint32_t* session);
/* Ordinal 2. */
uint32_t KbxVqSdk_Close(uint32_t session);
/* Ordinal 3. A NULL value name writes in as print data. */
uint32_t KbxVqSdk_DevIoCtrl(uint32_t session, const char16_t* valueName, const void* in, uint32_t inLength,
                            uint32_t* written, void* out, uint32_t outLength, uint32_t* returned,
                            uint32_t timeoutMs);
/* Ordinal 4. */
uint32_t KbxVqSdk_GetCmdRespEx(uint32_t session, const KbxVqSdkSelector* selector, const void* cmd,
                               uint32_t cmdLength, void* data, uint32_t dataLength, uint32_t* needed,
                               uint32_t timeoutMs);
/* Ordinal 5: as ordinal 4 with 3000 ms. */
uint32_t KbxVqSdk_GetCmdResp(uint32_t session, const KbxVqSdkSelector* selector, const void* cmd,
                             uint32_t cmdLength, void* data, uint32_t dataLength, uint32_t* needed);
/* Ordinal 6. */
uint32_t KbxVqSdk_DevIoCtrlEx(uint32_t session, const char16_t* valueName, const void* in, uint32_t inLength,
                              uint32_t* written, uint32_t sendTimeoutMs, void* out, uint32_t outLength,
                              uint32_t* returned, uint32_t timeoutMs, uint32_t reserved);

/* The entry points' ordinals in the library's ordinal table. */
#define KBXVQSDK_ORDINAL_OPEN 1u
#define KBXVQSDK_ORDINAL_CLOSE 2u
#define KBXVQSDK_ORDINAL_DEVIOCTRL 3u
#define KBXVQSDK_ORDINAL_GETCMDRESPEX 4u
#define KBXVQSDK_ORDINAL_GETCMDRESP 5u
#define KBXVQSDK_ORDINAL_DEVIOCTRLEX 6u

/* The entry points' types, for binding by ordinal. */
typedef uint32_t (*KbxVqSdkOpenFn)(const char16_t*, uint32_t*);
typedef uint32_t (*KbxVqSdkCloseFn)(uint32_t);
typedef uint32_t (*KbxVqSdkDevIoCtrlFn)(uint32_t, const char16_t*, const void*, uint32_t, uint32_t*, void*,
                                        uint32_t, uint32_t*, uint32_t);
typedef uint32_t (*KbxVqSdkGetCmdRespExFn)(uint32_t, const KbxVqSdkSelector*, const void*, uint32_t, void*,
                                           uint32_t, uint32_t*, uint32_t);
typedef uint32_t (*KbxVqSdkGetCmdRespFn)(uint32_t, const KbxVqSdkSelector*, const void*, uint32_t, void*,
                                         uint32_t, uint32_t*);
typedef uint32_t (*KbxVqSdkDevIoCtrlExFn)(uint32_t, const char16_t*, const void*, uint32_t, uint32_t*,
                                          uint32_t, void*, uint32_t, uint32_t*, uint32_t, uint32_t);

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop

#endif
