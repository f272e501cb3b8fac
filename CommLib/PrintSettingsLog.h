#pragma once
// The print settings of a private device mode as a support engineer reads them in the log: one line per
// group, each "[printer] <title>(group)[values]". The UI plug-in writes them when a page's settings are
// applied, the rendering plug-in at the start of every document.

#include "Log.h"
#include "OEMDevmode.h"

inline constexpr unsigned kPrintSettingsFormat = 0x1;    // DocFormat and the four option records
inline constexpr unsigned kPrintSettingsFont = 0x2;      // the device font, ten barcode and five 2D fonts
inline constexpr unsigned kPrintSettingsWatermark = 0x4; // the watermark

// The lines go out under the caller's function and source, as its own.
void OutputPrintSettingsLog(DWORD flags, LogModule module, const char* function, const char* sourceFile,
                            int line, const char16_t* printer, const char16_t* title, const OEMDevmode& dm,
                            unsigned groups);
