#pragma once
// Model codes of the printer-model table: which printer family, and so which raster encoder, a job is for.

#include <cstdint>

inline constexpr std::int32_t kModelCodeNotLabelPrinter = -1;
inline constexpr std::int32_t kModelCodeOlder203Dpi =
    0; // the older family's 203-dpi model; 1 ... 4 are 300 dpi
inline constexpr std::int32_t kModelCodeOlderLast = 4;
inline constexpr std::int32_t kModelCodeCurrentSeries = 0x1001;

// Model codes up to 0x1000 take the older family's stream, the ones above it the current series' stream.
constexpr bool usesCurrentSeriesStream(std::int32_t modelCode) {
    return modelCode > 0x1000;
}
