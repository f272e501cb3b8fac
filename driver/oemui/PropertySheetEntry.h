#pragma once
// The property-sheet entry points the plug-in object forwards to: the printing preferences' pages, the
// printer properties' Utility page, the printer events, and the common dialog's items with their callback.

#include "DocPageState.h"

// Printer events: at each initialisation the printer gets a new UtilityGUID printer data value. Always S_OK.
HRESULT hrOEMPrinterEvent(const WCHAR* printerName, INT driverEvent, DWORD flags, LPARAM lParam);
// The document sheet: INIT builds the DocPageState and adds the pages, SET_RESULT copies the working copy
// into the driver's private device mode, DESTROY frees the state and the common items.
HRESULT hrOEMDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam, DevicePageRecord* context,
                                    IPrintOemDriverUI* driver);
// The device sheet: INIT brings the printer's stored device mode up to the driver's version and adds the
// Utility page.
HRESULT hrOEMDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam, DevicePageRecord* context);

// A string of the module's table in a block the caller frees with LocalFree; null when there is none.
WCHAR* GetStringResource(HANDLE heap, HANDLE module, UINT id);

// The common items (mode 1 document properties, 2 printer properties).
HRESULT hrDocumentPropertyPage(DWORD mode, OEMCUIPPARAM* param);
LONG OEMUICallBack(CPSUICBPARAM* param, OEMCUIPPARAM* oemParam);
// An OPTTYPE with count zero-filled OPTPARAMs, or null.
OPTTYPE* CreateOptType(HANDLE heap, WORD count);
// Frees the common items' texts and types and the user data (the document sheet's DESTROY).
void FreeCommonUiItems(OEMCUIPPARAM* param);

// The page tables of the sheets, for their tests: whether the Watermark page is added for a model.
bool ModelHasWatermarkPage(const ModelDefinition* model);
