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

/* ---- Open, close, lock and direct I/O ----
 * type 1: a port (or printer) name without model check; 2: a printer of the series; 3: as 2 with a customer
 * display; 4: as 2 with a scanner. Time-outs of LockPrinter, DirectIO, DirectIOEx are held to 3000..90000
 * ms. With flag 0 the read waits until readLength bytes arrived; otherwise it returns what came first.
 * Automatic status blocks are kept out of the read data (DirectIOEx option 1: they stay in). The read
 * count is written back also after a failure; a count that differs from the one asked is
 * KBXVQAPI_TIMEOUT. */
int32_t OpenMonPrinterW(int32_t type, const char16_t* name);
int32_t OpenMonPrinterA(int32_t type, const char* name);
int32_t CloseMonPrinter(int32_t handle);
int32_t LockPrinter(int32_t handle, uint32_t timeoutMs);
int32_t UnlockPrinter(int32_t handle);
int32_t DirectIO(int32_t handle, uint8_t writeLength, const void* writeData, uint8_t* readLength,
                 void* readBuffer, uint32_t timeoutMs, int32_t flag);
/* Reads at most 4096 bytes (a larger readLength is lowered and written back). */
int32_t DirectIOEx(int32_t handle, uint32_t writeLength, const void* writeData, uint32_t* readLength,
                   void* readBuffer, uint32_t timeoutMs, int32_t flag, uint8_t option);
/* Ordinal 31. What the printer sent so far (at most 4096 bytes); without a buffer it is discarded. flag 0. */
int32_t KbxVqApi_DirectInput(int32_t handle, uint32_t* readLength, void* readBuffer, uint8_t flag);
/* Cancels pending I/O and resets the connection. */
int32_t Reset(int32_t handle);
/* The status word: the SDK library's status value (the low nibble of byte k of the printer's automatic
 * status at bits 4k..4k+3), 0x80000000 when it is 0; bit 29 is set when bit 0 or 2 is, bit 30 (with bit 31
 * clear) when bit 1 is, else bits 30 and 31 are clear. */
int32_t GetStatus(int32_t handle, uint32_t* status);

/* ---- Status back and scanner data back ----
 * The function (or the window) is told the status word on each change, on a thread of the library; the
 * first report after a registration always arrives. A window stands for the caller's own window: its
 * sendMessage receives 0x0006 (activate, wParam 2) and then 0x00F5 (click) after *status was written. */
typedef void (*KbxVqStatusBackFunc)(uint32_t status);
typedef struct KbxVqScanData {
    int32_t length; /* > 0 data; 0 scanner connected; -1 disconnected */
    uint32_t reserved;
    const uint8_t* data;
} KbxVqScanData;
typedef void (*KbxVqScanBackFunc)(const KbxVqScanData* data);
typedef struct KbxVqStatusWindow KbxVqStatusWindow;
struct KbxVqStatusWindow {
    void (*sendMessage)(KbxVqStatusWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void* context;
};
int32_t SetStatusBackFunction(int32_t handle, KbxVqStatusBackFunc function);
int32_t SetStatusBackWnd(int32_t handle, KbxVqStatusWindow* window, uint32_t* status);
int32_t CancelStatusBack(int32_t handle);
/* Handles opened with type 1 or 4 only. */
int32_t SetBarcodeDataBackFunction(int32_t handle, KbxVqScanBackFunc function);
int32_t CancelBarcodeDataBack(int32_t handle);

/* ---- Device commands ---- */
int32_t PowerOff(int32_t handle);
/* Maintenance counters: 20, 21, 50, 61, 62, 70 and their cumulative forms 148, 149, 178, 190, 189, 198
 * (which cannot be reset). */
int32_t GetCounter(int32_t handle, uint16_t index, uint32_t* value);
int32_t ResetCounter(int32_t handle, uint16_t index);
int32_t GetType(int32_t handle, uint8_t* type, uint8_t* font, void* reserved1, void* reserved2);
/* *size: the buffer's size on entry, the item's on return. */
int32_t GetPrnCapability(int32_t handle, uint8_t id, uint8_t* size, void* buffer);
/* Drawer 1 or 2, pulse 1 to 8. */
int32_t OpenDrawer(int32_t handle, uint8_t drawer, uint8_t pulse);
/* 0 buzzer (on and off times), 1 external buzzer (pattern 0..3, count), 128 the serial settings (0, 0). */
int32_t ControlFeature(int32_t handle, uint8_t featureId, int32_t arg1, int32_t arg2);
/* Registers the named commands of a command file for the handle. */
int32_t SendDataFileW(int32_t handle, const char16_t* path);
int32_t SendDataFileA(int32_t handle, const char* path);
/* Sends a registered command; replyKind "ASB" (the reply is the status block) or "Other". */
int32_t DirectSendReadA(int32_t handle, const char* command, const char* replyKind, uint32_t* readLength,
                        void* readBuffer, uint32_t timeoutMs, int32_t flag);
int32_t DirectSendReadW(int32_t handle, const char16_t* command, const char16_t* replyKind,
                        uint32_t* readLength, void* readBuffer, uint32_t timeoutMs, int32_t flag);

/* ---- Logos, barcodes and files (ordinals 160 to 165) ----
 * A time-out of 0 is 10000 ms. Images are .bmp or JPEG files; option bit 0 set: a plain threshold instead of
 * error diffusion. Barcode data is bytes (any value). */
/* Ordinals 161 and 160: stores the image under the key codes (each 32 to 57) in the printer's memory. */
int32_t KbxVqApi_RegisterLogoW(int32_t handle, const char16_t* path, uint8_t key1, uint8_t key2,
                               uint32_t timeoutMs, uint8_t option);
int32_t KbxVqApi_RegisterLogoA(int32_t handle, const char* path, uint8_t key1, uint8_t key2,
                               uint32_t timeoutMs, uint8_t option);
/* Ordinal 162. Types 0 UPC-A ... 14 GS1 DataBar Expanded; 0 width 3 dots, 0 height 162 dots. */
int32_t KbxVqApi_PrintBarcode(int32_t handle, uint8_t type, const void* data, uint32_t length,
                              uint8_t moduleWidth, uint8_t moduleHeight, uint8_t hri, uint8_t ratio,
                              uint32_t timeoutMs);
/* Ordinal 163. Types 0 QR Code, 1 PDF417, 2 Data Matrix (mode: symbol size 0..30), 3 MaxiCode, 4 to 6
 * GS1 DataBar stacked forms; a module size of 0 is 6 dots. */
int32_t KbxVqApi_Print2Dcode(int32_t handle, uint8_t type, const void* data, uint32_t length, uint8_t mode,
                             uint8_t moduleSize, uint8_t moduleHeight, uint8_t columns, uint8_t rows,
                             uint8_t errorCorrection, uint32_t timeoutMs);
/* Ordinals 165 and 164: an image (.bmp, .jpg, .jpeg), a text (.txt), markup (.html, .htm) or printer data
 * (.prn, .dat, .bin) file. */
int32_t KbxVqApi_PrintFileDataW(int32_t handle, const char16_t* path, uint32_t timeoutMs, uint8_t option);
int32_t KbxVqApi_PrintFileDataA(int32_t handle, const char* path, uint32_t timeoutMs, uint8_t option);
/* ---- Label files ----
 * A label file (".kx") designed with the label design application, printed through the label rendering
 * service: select the file, replace the texts, barcode data and pictures of its objects by object id (at most
 * 20 replacements; selecting a file again drops them), then print. The A forms take text in the handle's
 * character set (SetKabrixCharacterSet: 0 the system's, 1 874, 2 932, 3 936, 4 949, 5 950, 6..14 1250..1258)
 * and paths in the system's code page. PrintKabrixImageData clamps its time-out to 3000..90000 ms; the option
 * has no effect. */
int32_t SelectKabrixFileW(int32_t handle, const char16_t* path);
int32_t SelectKabrixFileA(int32_t handle, const char* path);
int32_t ReplaceKabrixTextDataW(int32_t handle, int32_t objectId, const char16_t* text);
int32_t ReplaceKabrixTextDataA(int32_t handle, int32_t objectId, const char* text);
int32_t ReplaceKabrixBarcodeDataW(int32_t handle, int32_t objectId, const char16_t* data);
int32_t ReplaceKabrixBarcodeDataA(int32_t handle, int32_t objectId, const char* data);
int32_t ReplaceKabrixImageDataW(int32_t handle, int32_t objectId, const char16_t* path);
int32_t ReplaceKabrixImageDataA(int32_t handle, int32_t objectId, const char* path);
int32_t SetKabrixCharacterSet(int32_t handle, uint8_t index);
int32_t PrintKabrixImageData(int32_t handle, int32_t timeout, int32_t option);

/* ---- Customer display ----
 * On a printer whose model has the customer display. A screen is a template selected with DispSelectTemplate,
 * its objects filled by the DispSetTemplate* calls and shown by DispShowTemplate; registrations and queries
 * go to the display at once. Wide (W) texts are converted into the display code page (DispSetCodePage);
 * narrow (A) file names are UTF-8. The macro content query has no name: it is ordinal 139,
 *   int32_t (*)(int32_t handle, int32_t macroId, int32_t* length, uint8_t* data)
 * (the macro's stored bytes; a smaller buffer gives KBXVQAPI_INSUFFICIENT_BUFFER with the length needed). */
int32_t DispSelectTemplate(int32_t handle, int32_t i_templateId, int32_t i_slideID);
int32_t DispShowTemplate(int32_t handle, int32_t i_time);
int32_t DispShowSlide(int32_t handle, int32_t i_slideID, int32_t i_time);
int32_t DispEnterStandbyMode(int32_t handle);
int32_t DispSelectTemplateTextObject(int32_t handle, int32_t i_mapID);
int32_t DispSetTemplateTextDataW(int32_t handle, const char16_t* i_text);
int32_t DispSetTemplateTextDataA(int32_t handle, const char* i_text);
int32_t DispSetTemplateTextBData(int32_t handle, int32_t i_len, const uint8_t* i_text);
int32_t DispSetTemplateTextAlignment(int32_t handle, int32_t i_halign);
int32_t DispSetTemplateTextLeftMargin(int32_t handle, int32_t i_margin);
int32_t DispSetTemplateTextBold(int32_t handle, int32_t b_bold);
int32_t DispSetTemplateTextUnderline(int32_t handle, int32_t b_underline);
int32_t DispSetTemplateTextSize(int32_t handle, int32_t i_hscale, int32_t i_vscale);
int32_t DispSetTemplateTextFont(int32_t handle, int32_t i_font);
int32_t DispSetTemplateTextRegisteredFont(int32_t handle, int32_t i_font);
int32_t DispSetTemplateTextRightSpacing(int32_t handle, int32_t i_spacing);
int32_t DispSetTemplateTextColor(int32_t handle, int32_t i_color);
int32_t DispSetTemplateTextLineSpacing(int32_t handle, int32_t i_spacing);
int32_t DispSetCodePage(int32_t handle, int32_t i_codepage);
int32_t DispSetInternationalCharacter(int32_t handle, int32_t i_intlchar);
int32_t DispSetTemplateImageData(int32_t handle, int32_t i_mapID, int32_t i_imageID);
int32_t DispSetTemplateBarcodeData(int32_t handle, int32_t i_mapID, int32_t i_len, const uint8_t* i_data);
int32_t DispSetTemplateQrCodeData(int32_t handle, int32_t i_mapID, int32_t i_size, int32_t i_errcrct,
                                  int32_t i_mode, int32_t i_quiet, int32_t i_len, const uint8_t* i_data);
int32_t DispControlMacroRegistration(int32_t handle, int32_t i_macroID, int32_t i_mode);
int32_t DispExecuteMacro(int32_t handle, int32_t i_macroID, int32_t i_cnt);
int32_t DispRegisterTemplateW(int32_t handle, int32_t i_templateID, const char16_t* i_label,
                              const char16_t* i_fname);
int32_t DispRegisterTemplateA(int32_t handle, int32_t i_templateID, const char* i_label, const char* i_fname);
int32_t DispUnregisterTemplate(int32_t handle, int32_t i_templateID);
int32_t DispRegisterImageDataW(int32_t handle, int32_t i_imageID, const char16_t* i_label,
                               const char16_t* i_fname);
int32_t DispRegisterImageDataA(int32_t handle, int32_t i_imageID, const char* i_label, const char* i_fname);
int32_t DispUnregisterImageData(int32_t handle, int32_t i_imageID);
int32_t DispRegisterSlideDataW(int32_t handle, int32_t i_slideID, const char16_t* i_label,
                               const char16_t* i_fname);
int32_t DispRegisterSlideDataA(int32_t handle, int32_t i_slideID, const char* i_label, const char* i_fname);
int32_t DispUnregisterSlideData(int32_t handle, int32_t i_slideID);
int32_t DispRegisterOptionFontW(int32_t handle, int32_t i_startCode, int32_t i_endCode, int32_t i_width,
                                int32_t i_height, const char16_t* i_fname);
int32_t DispRegisterOptionFontA(int32_t handle, int32_t i_startCode, int32_t i_endCode, int32_t i_width,
                                int32_t i_height, const char* i_fname);
int32_t DispUnregisterOptionFont(int32_t handle);
int32_t DispRegisterUserDefinedCharacterW(int32_t handle, const char16_t* i_fname);
int32_t DispRegisterUserDefinedCharacterA(int32_t handle, const char* i_fname);
int32_t DispUnregisterUserDefinedCharacter(int32_t handle);
int32_t DispDefragment(int32_t handle, int32_t i_area);
int32_t DispInitializeMemoryArea(int32_t handle, int32_t i_area);
int32_t DispGetResponseRequest(int32_t handle, int32_t i_ID, int32_t i_timeout);
int32_t DispGetRegisteredStateList(int32_t handle, int32_t i_type, int32_t* io_len, uint8_t* o_list);
int32_t DispGetObjectLabelW(int32_t handle, int32_t i_type, int32_t i_objectID, int32_t* i_len,
                            char16_t* o_data);
int32_t DispGetObjectLabelA(int32_t handle, int32_t i_type, int32_t i_objectID, int32_t* i_len, char* o_data);
int32_t DispGetMemory(int32_t handle, int32_t i_area, uint32_t* o_size);
int32_t DispTurnOnScreen(int32_t handle, int32_t i_turnon);

#ifdef __cplusplus
}
#endif
#pragma GCC visibility pop

#endif
