#include "DNLKBXProcessBitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Commands of the older family's stream.
constexpr std::uint8_t kRawRow = 0x04;
constexpr std::uint8_t kRunLengthRow = 0x05;
constexpr std::uint8_t kOffsetMillimetres = 0x06;
constexpr std::uint8_t kSkip = 0x09;
constexpr std::uint8_t kOneBlankRow = 0x0A;
constexpr std::uint8_t kBlankRows = 0x0B;
constexpr std::uint8_t kEndOfLabel = 0x0C;
constexpr std::uint8_t kPrintMode = 0x0D;
constexpr std::uint8_t kDensity = 0x0E;
constexpr std::uint8_t kOffsetDots = 0x16;

// Room beyond a record: its run-length form is checked against the raw form's length only between blocks of
// at most nine codes.
constexpr std::size_t kRecordSlack = 16;

// The output grows by this much at a time: small enough to stay in the cache until the records fill it.
constexpr std::size_t kGrowthStep = 16 * 1024;

// Run codes: 1 ... 63 white dots, 0x40 + n for n black dots, 0x80 | seven dots (first dot in bit 6).
constexpr std::size_t kLongestRunCode = 63;
constexpr std::uint8_t kBlackRun = 0x40;
constexpr std::uint8_t kSevenDots = 0x80;
// A leading white run this long is cheaper as a skip.
constexpr std::size_t kShortestSkip = 127;
constexpr std::size_t kLongestSkip = 255;

struct OlderModel {
    double resolution; // dots per inch
    int headWidth;     // dots
};
constexpr OlderModel kModel203Dpi{203.0, 384};
constexpr OlderModel kModel300Dpi{300.0, 576};

// Print mode by content kind: plain text, other objects, barcodes.
constexpr std::uint8_t kPrintModeByContent[] = {1, 3, 2};

// Density steps -10 ... +10 stand for 50 ... 150 percent in steps of 5; a density takes the first step whose
// percent reaches it.
constexpr int kLowestDensityPercent = 50;
constexpr int kDensityPercentStep = 5;
constexpr int kDensitySteps = 21;
constexpr int kHighestDensityPercent = kLowestDensityPercent + (kDensitySteps - 1) * kDensityPercentStep;

int densityStep(int percent) {
    for (int i = 0; i < kDensitySteps; ++i) {
        if (kLowestDensityPercent + i * kDensityPercentStep >= percent) {
            return i - kDensitySteps / 2;
        }
    }
    return kDensitySteps / 2;
}

// The image is centred on the head and moved by the margin, as far as the head allows.
void appendOffset(std::vector<std::uint8_t>& job, const OlderModel& model, int width, int margin) {
    const double r = model.resolution;
    const double centred = (model.headWidth - width) * 0.5;
    int limit = 8;
    for (int n = 0; n >= -8; --n) {
        if (centred + (n / 25.4) * r < 0) {
            limit = -n - 1;
            break;
        }
    }
    const int m = std::clamp(margin, -limit, limit);
    const double offset = centred + (m / 25.4) * r;
    const int dots = static_cast<int>(offset);
    if (dots <= 255) {
        job.push_back(kOffsetDots);
        job.push_back(static_cast<std::uint8_t>(dots));
    } else {
        job.push_back(kOffsetMillimetres);
        job.push_back(static_cast<std::uint8_t>(std::clamp(static_cast<int>(offset / r * 25.4), 0, 255)));
    }
}

std::size_t rowBytes(int width) {
    return (static_cast<std::size_t>(width) + 7) / 8;
}

} // namespace

DNLKBXProcessBitmap::DNLKBXProcessBitmap(std::vector<std::uint8_t>& output) : output_(output) {}

RasterResult DNLKBXProcessBitmap::Encode(int modelCode, const PrintSettingRecord& settings,
                                         const RasterImage& image, std::vector<std::uint8_t>& job) {
    job.clear();
    const OlderModel& model = modelCode == 0 ? kModel203Dpi : kModel300Dpi;
    const int width = std::min(image.width, model.headWidth);
    if (image.width <= 0 || image.height <= 0 || image.bits == nullptr || image.stride < 0 ||
        static_cast<std::size_t>(image.stride) < rowBytes(width)) {
        return RasterResult::BadArgument;
    }
    if (settings.contentKind < kContentPlainText || settings.contentKind > kContentBarcodes ||
        settings.density > kHighestDensityPercent) {
        return RasterResult::BadArgument;
    }
    // Header, then at most a record of n + 2 bytes per row (a blank row costs at most 2), then the end code.
    const std::uint64_t bound = 6 + (rowBytes(width) + 2) * static_cast<std::uint64_t>(image.height) + 100;
    if (bound > std::numeric_limits<std::uint32_t>::max()) {
        return RasterResult::NoMemory;
    }
    try {
        job.reserve(static_cast<std::size_t>(bound) + kRecordSlack);
        appendOffset(job, model, width, settings.margin);
        job.push_back(kDensity);
        job.push_back(static_cast<std::uint8_t>(densityStep(settings.density)));
        job.push_back(kPrintMode);
        job.push_back(kPrintModeByContent[settings.contentKind]);
        DNLKBXProcessBitmap encoder(job);
        if (encoder.EncodeBitmap(image.height, width, image.stride, image.bits) != kOk) {
            // A job without its rows would print a blank label as if all went well.
            job.clear();
            return RasterResult::NoMemory;
        }
    } catch (const std::bad_alloc&) {
        std::vector<std::uint8_t>().swap(job); // give the memory back at once
        return RasterResult::NoMemory;
    }
    return RasterResult::Ok;
}

int DNLKBXProcessBitmap::EncodeBitmap(int rows, int width, int stride, const std::uint8_t* bits) {
    const std::size_t n = rowBytes(std::max(width, 0));
    if (n > kMaxRowBytes || (bits == nullptr && rows > 0 && n > 0)) {
        return kDoesNotFit;
    }
    // The records are written straight into the output, which grows a block at a time just ahead of them
    // and is cut to what was written at the end. Growing it at once to the most the rows could take (as
    // large again as the image) cleared that much memory first: on long labels the cleared buffer and the
    // image no longer fit the cache together, and the time per row doubled.
    std::size_t at = output_.size(); // where the next code goes
    const auto room = [&](std::size_t need) {
        if (output_.size() - at >= need) {
            return true;
        }
        // Within the capacity the caller reserved where that is enough, so that the output is not moved.
        std::size_t grow = std::max(need, kGrowthStep);
        if (output_.capacity() - at >= need) {
            grow = std::min(grow, output_.capacity() - at);
        }
        try {
            output_.resize(at + grow);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    const unsigned lastBits = static_cast<unsigned>(width) % 8;
    const std::uint8_t lastMask = lastBits == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - lastBits));
    std::uint32_t blank = 0;
    // The record of the last printed row: a row with the same dots (a barcode, a vertical stroke) has the
    // same record, which is copied instead of built again. Rows are read where they lie in the image. The
    // record is found by its offset, as growing may move the output.
    const std::uint8_t* previousRow = nullptr;
    std::size_t previousAt = 0;
    std::size_t previousLength = 0;
    for (int y = 0; y < rows && n > 0; ++y) {
        const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
        const kbxrender::RowBits::Kind kind =
            kbxrender::RowBits::classify(row, previousRow, n, static_cast<std::size_t>(width));
        if (kind == kbxrender::RowBits::Kind::Blank) {
            ++blank;
            continue;
        }
        // The blank-row codes before the row (two bytes per 255 rows), its record and the room its
        // run-length form may take beyond the raw form.
        if (!room(2 * (blank / 255 + 1) + n + 2 + kRecordSlack)) {
            return kNoMemory;
        }
        std::uint8_t* const data = output_.data();
        std::uint8_t* o = writeBlankRows(data + at, blank);
        blank = 0;
        std::uint8_t* const record = o;
        if (kind == kbxrender::RowBits::Kind::Same) {
            std::memcpy(o, data + previousAt, previousLength);
            o += previousLength;
        } else {
            bits_.load(row, n, static_cast<std::size_t>(width));
            o = writeRecord(o, row, n, lastMask);
            previousRow = row;
        }
        previousAt = static_cast<std::size_t>(record - data);
        previousLength = static_cast<std::size_t>(o - record);
        at = static_cast<std::size_t>(o - data);
    }
    // Blank rows after the last printed one are not sent.
    if (!room(1)) {
        return kNoMemory;
    }
    output_[at++] = kEndOfLabel;
    output_.resize(at);
    return kOk;
}

int DNLKBXProcessBitmap::EncodeLine(const std::uint8_t* row, int byteCount) {
    if (byteCount <= 0 || byteCount > kMaxRowBytes) {
        return kDoesNotFit;
    }
    const auto n = static_cast<std::size_t>(byteCount);
    bits_.load(row, n, n * 8);
    if (bits_.lastBlack() == kbxrender::RowBits::npos) {
        return kDoesNotFit;
    }
    const std::size_t at = output_.size();
    output_.resize(at + n + 2 + kRecordSlack);
    const std::uint8_t* end = writeRecord(output_.data() + at, row, n, 0xFF);
    output_.resize(static_cast<std::size_t>(end - output_.data()));
    return kOk;
}

std::uint8_t* DNLKBXProcessBitmap::writeBlankRows(std::uint8_t* o, std::uint32_t count) {
    while (count > 255) {
        *o++ = kBlankRows;
        *o++ = 0xFF;
        count -= 255;
    }
    if (count == 1) {
        *o++ = kOneBlankRow;
    } else if (count > 1) {
        *o++ = kBlankRows;
        *o++ = static_cast<std::uint8_t>(count);
    }
    return o;
}

// The row loaded into bits_ goes out raw or run-length, whichever is shorter; raw on a tie. The raw bytes
// come from line, whose last byte is masked by lastMask. The run-length form is built in place and
// overwritten by the raw form when it is not shorter.
std::uint8_t* DNLKBXProcessBitmap::writeRecord(std::uint8_t* o, const std::uint8_t* line,
                                               std::size_t byteCount, std::uint8_t lastMask) {
    const std::size_t used = bits_.lastBlack() / 8 + 1; // the raw form leaves out trailing zero bytes
    const std::size_t rawLength = 2 + used;
    if (allowRunLength_) {
        if (std::uint8_t* end = buildRunLength(o, byteCount, rawLength)) {
            return end;
        }
    }
    o[0] = kRawRow;
    o[1] = static_cast<std::uint8_t>(used);
    std::memcpy(o + 2, line, used);
    if (used == byteCount) {
        o[1 + used] &= lastMask;
    }
    return o + rawLength;
}

// The dots are cut into runs of equal colour. A short run inside the row becomes a seven-dot code that also
// takes the next dots; a white run up to the row's end is not sent. Each step looks at the 64 dots from the
// current dot, so a run longer than that is simply sent 63 dots at a time.
std::uint8_t* DNLKBXProcessBitmap::buildRunLength(std::uint8_t* start, std::size_t byteCount,
                                                  std::size_t limit) {
    const std::size_t rowDots = byteCount * 8;
    const std::size_t last = bits_.lastBlack();
    std::uint8_t* out = start;
    std::size_t p = 0;
    if (!bits_.dot(0)) {
        const std::size_t r = bits_.run(0, false, rowDots);
        if (r >= kShortestSkip) {
            p = std::min(r, kLongestSkip);
            *out++ = kSkip;
            *out++ = static_cast<std::uint8_t>(p);
        }
    }
    *out++ = kRunLengthRow;
    std::uint8_t* const count = out++;
    std::uint8_t* const end = start + limit;
    // Up to 8 dots before the row's end the next 8 dots lie inside the row, so a run shorter than 8 always
    // ends inside it with 7 dots left: the shared codes apply, a block at a time.
    const std::size_t inside = std::min(last, rowDots - 8);
    // Everything after the last black dot is one white run up to the row's end.
    while (p <= last) {
        if (out >= end) {
            return nullptr;
        }
        if (p <= inside) {
            out = bits_.codeBlock(p, inside, out);
            continue;
        }
        const kbxrender::RowBits::Window w = bits_.window(p);
        // A run shorter than 8 that ends inside the row, with 7 dots left, goes into a seven-dot code; at the
        // row's end it is a run code.
        if (w.length < 8 && p + 7 <= rowDots && p + w.length < rowDots) {
            *out++ = static_cast<std::uint8_t>(kSevenDots | (w.dots >> 57));
            p += 7;
        } else {
            const std::size_t n = std::min<std::size_t>(w.length, kLongestRunCode);
            *out++ = static_cast<std::uint8_t>((w.black ? kBlackRun : 0) + n);
            p += n;
        }
    }
    if (out >= end) {
        return nullptr;
    }
    *count = static_cast<std::uint8_t>(out - count - 1);
    return out;
}
