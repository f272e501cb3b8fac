#pragma once
// The small helpers every page of the plug-in uses: screen scaling, printer, driver and form information,
// the private part of a full device mode, memory blocks, hex text, paths and files, the device-font check.
// Results are the pages' codes: 0, 101 resource or system path unavailable, 107 missing argument, 202
// printer information unavailable, 220 out of memory.

#include "DocPageState.h"

#include <cstddef>
#include <filesystem>
#include <string>

inline constexpr int kUiOk = 0;
inline constexpr int kUiInternal = 101;
inline constexpr int kUiInvalid = 107;
inline constexpr int kUiNoModule = 108;
inline constexpr int kUiNoVersion = 201;
inline constexpr int kUiNoPrinter = 202;
inline constexpr int kUiNoMemory = 220;
inline constexpr int kUiReadFailed = 244;

// Zero-filled heap blocks (LocalAlloc / LocalFree).
void* LocalAlloc(std::size_t size);
void LocalFree(void* block);
int FG_MemAlloc(void** out, std::size_t size);
void FG_MemFree(void** block);

// Scale 1000 and sizes unchanged when width + 2 margins fit the available width; else the scale in
// thousandths and both sizes scaled by it.
void Get_NewUISize(int margin, int available, int* scale, int* width, int* height);
// A 96-dpi length in screen pixels (the screen's dpi taken as at least 96).
int Get_ScrPixel(int length);

int Get_Printer(HANDLE printer);
int Get_PrinterName(HANDLE printer, WCHAR* buffer);
int Get_DriverName(HANDLE printer, WCHAR* buffer, DWORD capacity);
// The form selected in the driver's form item, in tenths of a millimetre.
int Get_FormSize(HANDLE printer, const OEMCUIPPARAM* param, LONG* width, LONG* height);
// The private part of a full device mode (public part, then dmDriverExtra bytes ending in the private part).
BYTE* Get_OemDevFromPubDM(DEVMODEW* devmode);

// Two upper-case hex digits and a blank per byte; no terminator.
void HexToString(const BYTE* bytes, std::size_t count, WCHAR* out);
// Hex digit pairs into bytes; other characters before a pair are skipped, a pair whose second character is
// no digit is dropped. The number of bytes written.
std::size_t StringToHexT(BYTE* out, const WCHAR* text, std::size_t length);

// The drive and folder part of a Windows path, as the path writes it.
std::u16string myMakePath(std::u16string_view path);
bool FgFile_IsExist(const std::filesystem::path& path);
int RoundToInt(double value);

// deviceFontUsable: portrait, and no direction, reduction or watermark in the working copy.
void Check_FontUse(CommonUiUserData* data);
// The model of a printer the plug-in shows (GetDevData), or the one a test put in its place.
struct ModelDefinition;
const ModelDefinition* UiModelOf(HANDLE printer);
void SetUiModelForTesting(const ModelDefinition* model);

// True for a port that is no file port (not empty, not beginning with "FILE").
bool IsNotFilePort(const WCHAR* portName);
// The driver folder's 3/ path of a driver file, and whether the file is there. A Windows module name
// ("KbxVqUtlPrn.dll") names its shared library, a program ("KbxVqLog.exe") the program, which the suite may
// keep beside its own programs instead.
std::filesystem::path DriverFilePath(std::u16string_view fileName);
bool IsDriverModuleFile(std::u16string_view fileName);
