#pragma once
// The raster encoder of the older label printer family (model codes 0 to 4): a horizontal offset, a density
// step and a print mode, one record per printed row (raw or run-length, whichever is shorter, with blank-row
// codes before it) and an end-of-label code.

#include "PrintSettingRecord.h"
#include "RasterImage.h"
#include "RasterResult.h"
#include "RasterRowBits.h"

#include <cstdint>
#include <vector>

class DNLKBXProcessBitmap {
public:
    // Row results of EncodeBitmap.
    static constexpr int kOk = 0;
    static constexpr int kNoMemory = 2;
    static constexpr int kDoesNotFit = 3;

    // Rows of at most this many bytes; the widest head takes 72.
    static constexpr int kMaxRowBytes = 128;

    // Appends to output, which the caller owns.
    explicit DNLKBXProcessBitmap(std::vector<std::uint8_t>& output);
    DNLKBXProcessBitmap(const DNLKBXProcessBitmap&) = delete;
    DNLKBXProcessBitmap& operator=(const DNLKBXProcessBitmap&) = delete;

    // The whole job of one label into job (replacing its content). Model code 0 is the 203-dpi model with a
    // 384-dot head, every other code a 300-dpi model with a 576-dot head; a wider image is cut to the head.
    // On failure job is left empty: an image the encoder cannot take, or settings outside its tables (content
    // kind 0 to 2, density up to 150 percent), give BadArgument; no memory gives NoMemory.
    static RasterResult Encode(int modelCode, const PrintSettingRecord& settings, const RasterImage& image,
                               std::vector<std::uint8_t>& job);

    // Appends the row records, blank-row codes and the end code of an image `width` dots wide (the dots
    // beyond it in each row's last byte are ignored). Returns kOk, kNoMemory, or kDoesNotFit for rows wider
    // than kMaxRowBytes or no bits.
    int EncodeBitmap(int rows, int width, int stride, const std::uint8_t* bits);

    // Appends the record of one non-blank row of byteCount bytes (1 ... kMaxRowBytes), all 8 x byteCount dots
    // taken as they are. Returns 0, or kDoesNotFit (nothing appended) for a blank row or a wrong byte count.
    int EncodeLine(const std::uint8_t* row, int byteCount);

private:
    // Each writes from o on and returns the end of what it wrote.
    static std::uint8_t* writeBlankRows(std::uint8_t* o, std::uint32_t count);
    std::uint8_t* writeRecord(std::uint8_t* o, const std::uint8_t* line, std::size_t byteCount,
                              std::uint8_t lastMask);
    // Builds the run-length form of the loaded row from start on (writing at most limit + 16 bytes); null as
    // soon as it is not shorter than limit.
    std::uint8_t* buildRunLength(std::uint8_t* start, std::size_t byteCount, std::size_t limit);

    std::vector<std::uint8_t>& output_;
    bool allowRunLength_ = true;
    kbxrender::RowBits bits_{kMaxRowBytes};
};
