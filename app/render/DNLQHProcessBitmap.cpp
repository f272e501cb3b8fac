#include "DNLQHProcessBitmap.h"

#include "RasterRowBits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Compressed rows: a count byte, then that many codes: 0x80 | seven dots (first dot in bit 6), 0x40 + n for
// 8 ... 63 black dots, n for 8 ... 63 white dots. The printer leaves the rest of a row white.
constexpr std::uint8_t kSevenDots = 0x80;
constexpr std::uint8_t kBlackRun = 0x40;
constexpr std::size_t kLongestRun = 63;
constexpr std::size_t kMostCodesPerRow = 255;
constexpr std::size_t kMostCompressedRows = 4095;

constexpr std::uint8_t kCompressedMode = 0x40;
constexpr std::uint8_t kRawMode = 0x00;

constexpr int kPositionOrigin = 432; // dots; the image is centred on it
constexpr int kDotsPerMarginMillimetre = 8;
constexpr std::uint8_t kDefaultReverseFeed = 68;
constexpr std::uint8_t kDefaultForwardFeed = 5;
constexpr std::uint8_t kFeedBetweenUncutLabels = 100;

// Room beyond the last code of a row: a row is checked against its 255 codes only between blocks of at
// most nine codes.
constexpr std::size_t kCodeSlack = 16;

// The codes a row needs to its end when its codes so far end at dot p and only white dots follow: a white
// run code for every 63 dots left (the last one may pass the row's end).
std::size_t trailingWhiteCodes(std::size_t p, std::size_t rowEndDots) {
    return p < rowEndDots ? (rowEndDots - p + kLongestRun - 1) / kLongestRun : 0;
}

// The codes of one row with black dots, written from out on; false when the row needs more than 255 codes
// to its end. The white run codes after the last black dot count towards that limit although they are not
// sent (the count byte stops at the last seven-dot or black run code).
bool compressRow(const kbxrender::RowBits& bits, std::size_t rowEndDots, std::uint8_t*& out) {
    const std::size_t last = bits.lastBlack();
    std::uint8_t* o = out;
    std::uint8_t* const full = o + kMostCodesPerRow;
    std::size_t p = 0;
    while (p <= last) {
        if (o >= full) {
            return false;
        }
        o = bits.codeBlock(p, last, o);
    }
    if (static_cast<std::size_t>(o - out) + trailingWhiteCodes(p, rowEndDots) > kMostCodesPerRow) {
        return false;
    }
    out = o;
    return true;
}

// Appends the compressed form of the rows to out and returns true, or leaves out as it was and returns false.
// length is the uncompressed length that the result must stay below (it may go beyond the whole rows). The
// codes are written straight into a buffer of the most the rows may take on the way (that length, which
// every finished row must stay below, plus a row of codes), kept from one image to the next so that it is
// not cleared for every label, and only what was written is appended to out.
bool compressRowsInto(const std::uint8_t* rows, std::size_t stride, std::size_t bytesPerRow,
                      std::size_t rowCount, std::size_t widthDots, std::size_t length,
                      kbxrender::RowBits& bits, CEscByteArray& out) {
    if (length <= 2 || rowCount > kMostCompressedRows) {
        return false;
    }
    // A row ends at its last byte's last dot, whatever the width; a blank row is white runs to there.
    const std::size_t rowEndDots = bytesPerRow * 8;
    const bool blankRowFits = trailingWhiteCodes(0, rowEndDots) <= kMostCodesPerRow;
    thread_local std::vector<std::uint8_t> codes;
    if (codes.size() < length + 1 + kMostCodesPerRow + kCodeSlack) {
        codes.resize(length + 1 + kMostCodesPerRow + kCodeSlack);
    }
    std::uint8_t* const start = codes.data();
    std::uint8_t* o = start;
    // The codes of the last row with black dots: a row with the same dots (a barcode, a vertical stroke) has
    // the same codes, which are copied instead of built again.
    const std::uint8_t* previousRow = nullptr;
    const std::uint8_t* previousCodes = nullptr;
    std::size_t previousCount = 0;
    for (std::size_t y = 0; y < rowCount; ++y) {
        const std::uint8_t* row = rows + y * stride;
        std::uint8_t* const count = o++;
        const kbxrender::RowBits::Kind kind =
            kbxrender::RowBits::classify(row, previousRow, bytesPerRow, widthDots);
        if (kind == kbxrender::RowBits::Kind::Blank) {
            if (!blankRowFits) {
                return false;
            }
            // otherwise a blank row is its count byte, 0
        } else if (kind == kbxrender::RowBits::Kind::Same) {
            std::memcpy(o, previousCodes, previousCount);
            o += previousCount;
        } else {
            bits.load(row, bytesPerRow, widthDots);
            if (!compressRow(bits, rowEndDots, o)) {
                return false;
            }
            previousRow = row;
            previousCodes = count + 1;
            previousCount = static_cast<std::size_t>(o - previousCodes);
        }
        *count = static_cast<std::uint8_t>(o - count - 1);
        // Every row still to come takes at least its count byte.
        if (static_cast<std::size_t>(o - start) + (rowCount - y - 1) >= length) {
            return false;
        }
    }
    out.insert(out.end(), start, o);
    return true;
}

void appendRawRows(const RasterImage& image, std::size_t bytesPerRow, CEscByteArray& out) {
    const unsigned lastBits = static_cast<unsigned>(image.width) % 8;
    const std::uint8_t lastMask = lastBits == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - lastBits));
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row =
            image.bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride);
        out.insert(out.end(), row, row + bytesPerRow);
        out.back() &= lastMask;
    }
}

void appendCommand(CEscByteArray& job, std::initializer_list<std::uint8_t> bytes) {
    job.insert(job.end(), bytes);
}

void appendLow16(CEscByteArray& job, std::size_t value) {
    job.push_back(static_cast<std::uint8_t>(value & 0xFF));
    job.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

constexpr std::uint8_t kEsc = 0x1B, kGs = 0x1D, kDc2 = 0x12;

// Continuous paper is cut, or fed on between labels of a run that is cut only at its end; paper with marks
// is first fed to the next mark. Separate labels are always fed to the next label, and cut unless the run
// is cut only after its last label.
void appendPaperEnd(CEscByteArray& job, const PrintSettingRecord& settings, int jobNumber) {
    const std::int32_t cut = settings.paperFeedAndCut;
    const bool lastJob = jobNumber == static_cast<std::int64_t>(settings.totalJobs) - 1;
    const bool continuous = settings.labelTypeCode >= DNLQHProcessBitmap::kFirstContinuousPaper &&
                            settings.labelTypeCode <= DNLQHProcessBitmap::kLastContinuousPaper;
    if (continuous) {
        if (cut == kCutEachLabelMarkedPaper || cut == kCutAfterLastLabelMarkedPaper) {
            appendCommand(job, {kGs, 0x0C});
        }
        if ((cut == kCutAfterLastLabel || cut == kCutAfterLastLabelMarkedPaper) && !lastJob) {
            appendCommand(job, {kEsc, 0x4A, kFeedBetweenUncutLabels});
        } else {
            appendCommand(job, {kGs, 0x56, 0x41, 0x00});
        }
        return;
    }
    appendCommand(job, {kGs, 0x0C});
    if (!(cut == kCutAfterLastLabel && !lastJob)) {
        appendCommand(job, {kGs, 0x56, 0x00});
    }
}

bool fitsByte(std::int32_t v) {
    return v >= 0 && v <= 0xFF;
}

} // namespace

RasterResult DNLQHProcessBitmap::Encode(int jobNumber, const PrintSettingRecord& settings,
                                        const RasterImage& image, CEscByteArray& job) {
    job.clear();
    if (image.width <= 0 || image.height <= 0 || image.height > 0xFFFF || image.bits == nullptr) {
        return RasterResult::BadArgument;
    }
    const std::size_t bytesPerRow = (static_cast<std::size_t>(image.width) + 7) / 8;
    if (bytesPerRow > 0xFFFF || image.stride < 0 || static_cast<std::size_t>(image.stride) < bytesPerRow) {
        return RasterResult::BadArgument;
    }
    if (!fitsByte(settings.density) || !fitsByte(settings.reverseFeed) || !fitsByte(settings.forwardFeed)) {
        return RasterResult::BadArgument;
    }
    std::int64_t position = (kPositionOrigin - static_cast<std::int64_t>(image.width)) / 2 -
                            static_cast<std::int64_t>(settings.margin) * kDotsPerMarginMillimetre;
    position = std::max<std::int64_t>(position, 0);
    if (position > 0xFFFF) {
        return RasterResult::BadArgument;
    }
    const auto rows = static_cast<std::size_t>(image.height);
    const std::size_t length = bytesPerRow * rows;
    try {
        // Head commands, the raster data (the compressed rows may pass its length by a row of codes before
        // they are given up) and the longest paper end.
        job.reserve(24 + length + 1 + kMostCodesPerRow + kCodeSlack + 8);
        appendCommand(job, {kEsc, 0x6A,
                            settings.reverseFeed == 0 ? kDefaultReverseFeed
                                                      : static_cast<std::uint8_t>(settings.reverseFeed)});
        appendCommand(job, {kEsc, 0x4A,
                            settings.forwardFeed == 0 ? kDefaultForwardFeed
                                                      : static_cast<std::uint8_t>(settings.forwardFeed)});
        appendCommand(job, {kEsc, 0x24});
        appendLow16(job, static_cast<std::size_t>(position));
        appendCommand(job, {kDc2, 0x7E, static_cast<std::uint8_t>(settings.density)});
        appendCommand(
            job, {kGs, 0x73, static_cast<std::uint8_t>(settings.contentKind == kContentPlainText ? 0 : 1)});
        appendCommand(job, {kGs, 0x76, 0x30});
        const std::size_t modeAt = job.size();
        job.push_back(kRawMode);
        appendLow16(job, bytesPerRow);
        appendLow16(job, rows);

        kbxrender::RowBits bits(bytesPerRow);
        if (compressRowsInto(image.bits, static_cast<std::size_t>(image.stride), bytesPerRow, rows,
                             static_cast<std::size_t>(image.width), length, bits, job)) {
            job[modeAt] = kCompressedMode;
        } else {
            appendRawRows(image, bytesPerRow, job);
        }
        appendPaperEnd(job, settings, jobNumber);
    } catch (const std::bad_alloc&) {
        CEscByteArray().swap(job); // give the memory back at once
        return RasterResult::NoMemory;
    }
    return RasterResult::Ok;
}

int DNLQHProcessBitmap::CompressRows(std::uint8_t* data, std::uint32_t& length, std::uint32_t bytesPerRow) {
    if (data == nullptr || bytesPerRow == 0) {
        return 0;
    }
    try {
        const std::size_t rows = length / bytesPerRow;
        std::vector<std::uint8_t> compressed;
        compressed.reserve(static_cast<std::size_t>(length) + 1 + kMostCodesPerRow + kCodeSlack);
        kbxrender::RowBits bits(bytesPerRow);
        if (!compressRowsInto(data, bytesPerRow, bytesPerRow, rows, std::size_t{bytesPerRow} * 8, length,
                              bits, compressed)) {
            return 0;
        }
        std::memcpy(data, compressed.data(), compressed.size());
        std::memset(data + compressed.size(), 0, length - compressed.size());
        length = static_cast<std::uint32_t>(compressed.size());
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
