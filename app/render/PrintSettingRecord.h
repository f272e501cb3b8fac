#pragma once
// The print settings of one job, handed from the print engine to the raster encoder of the printer's family.

#include <cstdint>

struct PrintSettingRecord {
    std::int32_t margin = 0;          // signed millimetres, -8 ... +8
    std::int32_t density = 0;         // the dialog's step -5 ... +5 until the engine turns it into a percent
    std::int32_t contentKind = 0;     // 0 plain text only, 1 other objects, 2 barcodes
    std::int32_t paperFeedAndCut = 0; // 0 ... 3, see PaperFeedAndCut
    std::int32_t totalJobs = 0;       // jobs of the whole run (copies x records or files)
    std::int32_t labelTypeCode = 0;
    std::int32_t reverseFeed = 0; // from the label type, 0 when it gives none
    std::int32_t forwardFeed = 0;
};
static_assert(sizeof(PrintSettingRecord) == 32, "eight 32-bit integers, in this order");

// Content kinds.
inline constexpr std::int32_t kContentPlainText = 0;
inline constexpr std::int32_t kContentOtherObjects = 1;
inline constexpr std::int32_t kContentBarcodes = 2;

// Paper feed and cut choices of the print dialog.
inline constexpr std::int32_t kCutEachLabel = 0;
inline constexpr std::int32_t kCutAfterLastLabel = 1;
inline constexpr std::int32_t kCutEachLabelMarkedPaper = 2;
inline constexpr std::int32_t kCutAfterLastLabelMarkedPaper = 3;
