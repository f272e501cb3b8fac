/* The printer API library: sessions on the printers of the series (handles 1 to 8), the printer's settings in
 * a device mode, the printer port list and a log of the application's own in the system's log format.
 *
 * Every export returns 0 (or a handle) for success or a negative KBXVQAPI_* result code, unless its comment
 * says otherwise. Text arguments are UTF-16 (char16_t), zero-terminated. The entry points without a name of
 * their own on other systems (the log and port list) are also reached through the library's ordinal table
 * under their ordinals (40 to 45, 50, 51), as the suite's modules bind them. */
#ifndef KABRIX_KBXVQAPI_H
#define KABRIX_KBXVQAPI_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#pragma GCC visibility push(default)
#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define KBXVQAPI_SUCCESS 0
#define KBXVQAPI_INVALID_TYPE (-10)
#define KBXVQAPI_MODEL_NOT_SUPPORTED (-30)
#define KBXVQAPI_OUT_OF_MEMORY_CAPABILITY (-50)
#define KBXVQAPI_INVALID_HANDLE (-60)
#define KBXVQAPI_TIMEOUT (-70)
#define KBXVQAPI_FAILURE (-80)
#define KBXVQAPI_INVALID_PARAMETER (-90)
#define KBXVQAPI_NOT_SUPPORTED (-100)
#define KBXVQAPI_OFFLINE (-110)
#define KBXVQAPI_NO_PRINTER (-120)
#define KBXVQAPI_PORT_NOT_FOUND (-140)
#define KBXVQAPI_TOO_MANY_OPEN (-190)
#define KBXVQAPI_ALREADY_EXISTS (-210)
#define KBXVQAPI_FILE_NOT_FOUND (-220)
#define KBXVQAPI_BAD_IMAGE (-250)
#define KBXVQAPI_INSUFFICIENT_BUFFER (-260)
#define KBXVQAPI_NO_MEMORY (-280)
#define KBXVQAPI_DEVICE_ERROR (-310)
#define KBXVQAPI_SERVICE_UNAVAILABLE (-350)
#define KBXVQAPI_SERVICE_ENDED (-420)
#define KBXVQAPI_NETWORK_ERROR (-430)
#define KBXVQAPI_LOCKED (-1000)
#define KBXVQAPI_NOT_LOCKED (-1010)
#define KBXVQAPI_INVALID_DATA (-1020)
#define KBXVQAPI_READ_FAULT (-1030)
#define KBXVQAPI_WRITE_FAULT (-1040)
#define KBXVQAPI_CANCELLED (-1050)
#define KBXVQAPI_PRINTER_ERROR (-1060)
#define KBXVQAPI_UNKNOWN_PRINTER (-1070)
#define KBXVQAPI_INVALID_PRINTER_STATE (-1080)
#define KBXVQAPI_BAD_ENVIRONMENT (-1090)
#define KBXVQAPI_INVALID_FUNCTION (-1100)
#define KBXVQAPI_NOT_READY (-1110)

/* The handles a session gets. */
#define KBXVQAPI_FIRST_HANDLE 1
#define KBXVQAPI_LAST_HANDLE 8

/* ---- Printer properties ----
 * The print settings in a device mode of the printer's driver (devmode: dmSize + dmDriverExtra bytes, the
 * narrow or the wide form; the driver's private part is the last 1844 bytes of the driver-extra area). The
 * property id is the low byte of propertyId; *size is the value's size in bytes (1 or 2, a custom command's
 * length) on entry to SetProperty and the value's size on return of GetProperty
 * (KBXVQAPI_INSUFFICIENT_BUFFER with the size needed when data is too small). */
int32_t GetProperty(int32_t handle, void* devmode, int32_t propertyId, void* data, uint32_t* size);
int32_t SetProperty(int32_t handle, void* devmode, int32_t propertyId, const void* data, uint32_t* size);

/* ---- Printer ports (ordinals 50, 51) ----
 * Zero-terminated entries "<port>\t (USB:<device>)", "<port>\t (COM)", "<port>\t (LAN:<host>)" (a USB port
 * without a description is its name alone), USB ports first, then serial ports by number, then TCP/IP ports,
 * ended by an empty entry. Each entry is at most 127 characters. NULL when there is no port or the list
 * cannot be made. */
char16_t* KbxVqApi_GetPortNameListEx(void);
void KbxVqApi_FreePortNameList(char16_t* list);

/* ---- The application's log (ordinals 40 to 45) ----
 * A log object of its own: its folder below the system's log root, its module tag and levels are the
 * application's. Levels: 0x2 error, 0x4 warning, 0x10 information, 0x80 debug, 0x100 trace, 0x400 verbose;
 * 0x1000 and 0x2000 enable hex dumps. Formats are printf formats in which %s takes UTF-16 text. */

/* Ordinal 40. Non-zero on success; 0 with errno EINVAL for a null or empty name. */
int KbxVqApi_SetLogFolderName(const char16_t* folderName);
/* Ordinal 41. The tag shown in every line, 1 to 16 characters. Non-zero on success; 0 with errno EINVAL. */
int KbxVqApi_SetLogModuleType(const char16_t* moduleTag);
/* Ordinal 42. Fixes the levels (low 20 bits of the mask) instead of the machine's log settings; a life of
 * logs in days (at most 90) and a largest dump size (at most 65535) of 0 keep their values. */
void KbxVqApi_SetLogSettings(uint32_t levelMask, uint32_t lifeDays, uint32_t maxDumpSize);
/* Ordinal 43. The log root folder (UTF-16), owned by the library. */
const char16_t* KbxVqApi_GetLogRootFolder(void);
/* Ordinal 44. One line when its level is enabled; errno is kept. */
void KbxVqApi_OutputLog(uint32_t flags, const char16_t* module, const char16_t* function,
                        const char16_t* file, int line, uint32_t processId, uint32_t threadId,
                        const char16_t* format, ...);
/* Ordinal 45. A titled hex dump when dumps are enabled; errno is kept. */
void KbxVqApi_OutputLogDump(uint32_t flags, const char16_t* module, const char16_t* function,
                            const char16_t* file, int line, uint32_t processId, uint32_t threadId,
                            const char16_t* caption, const void* data, uint32_t length);

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop

#endif
