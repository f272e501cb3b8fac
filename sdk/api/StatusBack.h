#pragma once
// Status and scanner reports from the SDK library's callback threads. The SDK library calls a plain function
// with one argument that carries no handle, so each handle and kind has a fixed entry point of its own and a
// record saying what to do. The record's event is taken while its callback runs, so that a close can wait
// for a running callback.

#include "KbxVqApi.h"

#include "platform/win32/Win32Types.h"

#include <cstdint>

inline constexpr std::uint32_t kStatusBackMarker = 0x53424653; // "SFBS"
inline constexpr std::uint32_t kNoStatusYet = 0xFFFFFFFF;
// Window messages a status window receives.
inline constexpr std::uint32_t kMessageActivate = 0x0006;
inline constexpr std::uint32_t kMessageClick = 0x00F5;
inline constexpr std::uintptr_t kActivatedByClick = 2;

// DeviceFeatureFlags of the model.
inline constexpr DWORD kDeviceFeaturePowerOff = 0x04;
inline constexpr DWORD kDeviceFeatureOpenOption = 0x08;
inline constexpr DWORD kDeviceFeatureDisplay = 0x10;
inline constexpr DWORD kDeviceFeatureScanner = 0x20;

enum class ReportKind { status = 0, scanner = 1 };

// The status word of an SDK status value: 0 is 0x80000000; bit 29 follows bits 0 and 2, bit 1 sets bit 30
// and clears bit 31, else both are cleared.
std::uint32_t ConvertAsbToApiStatus(std::uint32_t value);

// Open: both records of a handle reset, with fresh events (signalled). Under the global lock.
void ResetStatusRecords(DWORD handle);
// Close: waits up to timeoutMs until no callback of the handle runs and takes both events; false on time-out.
bool WaitForStatusRecordEvents(DWORD handle, DWORD timeoutMs);
// Close: both records' events set (a failed close must leave no waiter blocked).
void SetStatusRecordEvents(DWORD handle);
// Close: both records reset and their events closed.
void ReleaseStatusRecords(DWORD handle);
// Unload: every record's event closed.
void CloseAllStatusRecords();
// Unload, once the SDK library is unbound (no callback can report any more): the table itself freed.
void FreeStatusRecordTable();

// The delivery on the SDK library's callback thread; 0, -60 for a handle never opened, -1050 for a failed
// wait.
std::int32_t StatusBackFunctionMain(DWORD handle, ReportKind kind, std::uint32_t value,
                                    const KbxVqScanData* buffer);

// The fixed entry points registered with the SDK library (entry 0 answers -60 and is never registered).
using StatusTrampoline = void (*)(std::uint32_t);
using ScannerTrampoline = void (*)(const KbxVqScanData*);
StatusTrampoline StatusBackTrampoline(DWORD handle);
ScannerTrampoline ScanBackTrampoline(DWORD handle);
