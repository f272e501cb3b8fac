/* The printer utility module: the utility window for one printer or its customer display, and the byte
 * editor. Both entry points run on the caller's user-interface thread (a Qt widget application) and return
 * when their window has closed. Window handles are the caller's QWidget pointers (or null). */
#ifndef KABRIX_KBXVQUTLPRN_H
#define KABRIX_KBXVQUTLPRN_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct ModelDefinition;

/* 552 bytes, filled by the caller; cleared as a whole before use. */
typedef struct PrinterUtilityParam {
    char16_t printerName[260];
    void* ownerWindow;
    int32_t startPage; /* 0 Information ... 6 Others */
    int32_t reserved1;
    const struct ModelDefinition* modelDefinition; /* must stay valid during the call */
    int32_t mode;                                  /* 1 the display unit, else the printer */
    int32_t reserved2;
} PrinterUtilityParam;

/* 48 bytes. */
typedef struct HexEditorParam {
    void* ownerWindow;
    int32_t anchor[4]; /* left, top, right, bottom in screen coordinates */
    int32_t placement; /* 1 below the anchor, 2 above */
    int32_t capacity;
    uint8_t* buffer;
    int32_t length;
    int32_t reserved;
} HexEditorParam;

#define KBXVQUTLPRN_API __attribute__((visibility("default")))

KBXVQUTLPRN_API int DlgPrinterUtility(const PrinterUtilityParam* param);
KBXVQUTLPRN_API int DlgHexEditor(HexEditorParam* param);

typedef int (*DlgPrinterUtilityFn)(const PrinterUtilityParam*);
typedef int (*DlgHexEditorFn)(HexEditorParam*);

#ifdef __cplusplus
}
static_assert(sizeof(PrinterUtilityParam) == 552 && offsetof(PrinterUtilityParam, ownerWindow) == 520 &&
              offsetof(PrinterUtilityParam, startPage) == 528 &&
              offsetof(PrinterUtilityParam, modelDefinition) == 536 &&
              offsetof(PrinterUtilityParam, mode) == 544);
static_assert(sizeof(HexEditorParam) == 48 && offsetof(HexEditorParam, placement) == 24 &&
              offsetof(HexEditorParam, buffer) == 32 && offsetof(HexEditorParam, length) == 40);
#endif

#endif
