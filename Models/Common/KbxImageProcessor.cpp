/*
 * Loads 8-bit picture files and works on gray pictures: colour to gray, brightness, contrast,
 * reduction to black and white, resizing and tiling. The KbxImageProcessor methods check their
 * arguments and log a refusal; the adjusting ones then convert the source into the destination and
 * let the kbximage functions change that buffer in place. Those functions expect valid extents and
 * big enough buffers from their callers. Gray pictures are packed, one byte per pixel and no
 * padding between rows, with an ImageRegion giving their edges. getImageBMP stands apart: it tests
 * the file, decodes it and replaces the record's pixels only after everything has succeeded.
 */
#include "Models/Common/KbxImageProcessor.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/Common/KbxModelResult.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/KnownFolders.h"
#include "platform/win32/Win32Error.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr char16_t kTranslateFailed[] = u"[1010] Failed to Translate Image ";
constexpr char16_t kAllocFailed[] = u"[1005] Failed to Allocate Memory";
constexpr std::uint32_t kLogTranslate = 0x20001040;
constexpr std::uint32_t kLogFileMissing = 0x20003701;
constexpr std::uint32_t kLogDecodeFailed = 0x20003703;
constexpr std::uint32_t kLogNoBits = 0x20003704;
constexpr std::uint32_t kLogNot8Bit = 0x20003709;

// Logs and returns one common code, so a caller cannot tell a bad argument from a failed
// conversion.
std::uint32_t refuse() {
    KBX_LOG_ERR(kTranslateFailed, u"", kLogTranslate);
    return kbx::kResultBadArgument;
}

// Built byte by byte, so neither alignment nor the machine's byte order matters: 36 01 00 00 in
// hex gives 0x136.
std::uint32_t leU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint32_t leU16(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

// Walks a run-length stream to its end-of-bitmap mark; false when the stream stops short of it.
bool runLengthStreamEnds(std::ifstream& in, std::uint32_t bitsPerPixel) {
    // Reads from the current position to the end of the file, so the caller must seek to the pixel
    // data first.
    std::vector<unsigned char> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    // The stream is made of byte pairs. Only the marks are followed; no pixel is decoded and no
    // run is compared with the picture's width.
    while (at + 2 <= stream.size()) {
        const unsigned count = stream[at], code = stream[at + 1];
        at += 2;
        if (count != 0 || code == 0)
            continue; // an encoded run, or the end of a line
        if (code == 1)
            return true;
        // A move mark is followed by two bytes, the horizontal and vertical distance, which are
        // stepped over.
        if (code == 2) {
            at += 2;
            continue;
        }
        // Here code is a count of literal pixels, two to a byte at 4 bits. Five pixels take 3
        // bytes, padded to 4; at 8 bits they take 5, padded to 6.
        const std::size_t bytes = bitsPerPixel == 4 ? (code + 1) / 2 : code;
        at += (bytes + 1) / 2 * 2; // absolute runs are padded to whole words
    }
    // A skip may carry the position past the end of the data; the loop then stops and the stream
    // counts as unfinished.
    return false;
}

// A bitmap file whose pixel rows end before the header says they do. The decoder would fill the missing
// rows and report success, so a cut-off download would pass as a whole picture. Files of another kind pass.
// The picture format a reader announces from the header, as a number; a value outside the known formats
// (a reader that never set it) reads as Format_Invalid.
int readerFormatAnnounced(QImageReader& reader) {
    const auto announced = static_cast<int>(reader.imageFormat());
    return announced > QImage::Format_Invalid && announced < QImage::NImageFormats ? announced
                                                                                   : QImage::Format_Invalid;
}

// True when a file that starts with "BM" holds less pixel data than its header announces. A file
// without that mark, or shorter than 30 bytes, gives false and is left to the decoder to judge.
bool bitmapFileCutShort(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[30] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[0] != 'B' || head[1] != 'M')
        return false;
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    // Without a size nothing can be proved complete, so the file counts as cut short.
    if (ec)
        return true;
    const std::uint32_t bitsAt = leU32(head + 10), infoSize = leU32(head + 14);
    std::uint64_t width = 0, height = 0;
    std::uint32_t bitsPerPixel = 0, compression = 0;
    // The short header keeps 16-bit sizes at other offsets and has no compression field, so
    // compression stays 0.
    if (infoSize == 12) {
        width = leU16(head + 18);
        height = leU16(head + 20);
        bitsPerPixel = leU16(head + 24);
    } else {
        unsigned char more[4] = {};
        // The first read stopped after byte 29, so these are bytes 30 to 33, the compression
        // field.
        if (!in.read(reinterpret_cast<char*>(more), sizeof more))
            return true;
        width = leU32(head + 18);
        // A negative height marks rows stored top to bottom: -600 means 600 rows. Widening to 64
        // bits before negating keeps the lowest 32-bit value from overflowing.
        const auto signedHeight = std::int32_t(leU32(head + 22));
        height = signedHeight < 0 ? std::uint64_t(-std::int64_t(signedHeight)) : std::uint64_t(signedHeight);
        bitsPerPixel = leU16(head + 28);
        compression = leU32(more);
    }
    // Also keeps the subtraction in the last line from wrapping below zero.
    if (bitsAt >= size)
        return true;
    constexpr std::uint32_t kRle8 = 1, kRle4 = 2;
    // Run-length rows have no fixed size, so the end mark is looked for instead of comparing
    // sizes.
    if (compression == kRle8 || compression == kRle4) {
        in.seekg(bitsAt);
        return !runLengthStreamEnds(in, compression == kRle4 ? 4 : 8);
    }
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes. Extra bytes after the last row do no harm.
    const std::uint64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    return stride * height > size - bitsAt;
}

std::size_t area(const ImageRegion& r) {
    // Needs a width and height of 0 or more; a negative one would turn into a huge size.
    return static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height());
}

bool validExtent(const ImageRegion* r) {
    // An empty extent passes; only null and negative sizes fail.
    return r != nullptr && r->width() >= 0 && r->height() >= 0;
}

bool inside(const ImageRegion& region, const ImageRegion& extent) {
    // Shared edges count as inside, so the full extent is a region of itself.
    return region.width() >= 0 && region.height() >= 0 && region.left >= extent.left &&
           region.right <= extent.right && region.top >= extent.top && region.bottom <= extent.bottom;
}

// Colour sub-rectangle to packed gray: (77 R + 151 G + 28 B) >> 8, so white stays 255.
template <int BytesPerPixel, int R, int G, int B>
std::uint32_t grayFrom(std::uint8_t* destination, const ImageRegion* region, const std::uint8_t* source,
                       const ImageRegion* extent) {
    if (destination == nullptr || source == nullptr || !validExtent(region) || !validExtent(extent) ||
        !inside(*region, *extent)) {
        return kbx::kResultBadArgument;
    }
    const std::size_t stride = static_cast<std::size_t>(extent->width()) * BytesPerPixel;
    const std::size_t width = static_cast<std::size_t>(region->width());
    for (std::int32_t row = 0; row < region->height(); ++row) {
        // Region and extent share one coordinate system that need not start at 0, so the offset is
        // taken from the extent's corner.
        const std::uint8_t* in = source + static_cast<std::size_t>(region->top - extent->top + row) * stride +
                                 static_cast<std::size_t>(region->left - extent->left) * BytesPerPixel;
        std::uint8_t* out = destination + static_cast<std::size_t>(row) * width;
        for (std::size_t x = 0; x < width; ++x, in += BytesPerPixel) {
            // The weights add up to 256, which the shift divides out again. R, G and B are byte
            // positions within the pixel; pure red gives 77 * 255 >> 8 = 76.
            out[x] = static_cast<std::uint8_t>((77u * in[R] + 151u * in[G] + 28u * in[B]) >> 8);
        }
    }
    return kbx::kResultOk;
}

std::uint32_t convert(std::uint8_t* destination, const std::uint8_t* source, const ImageRegion& extent,
                      std::int32_t format) {
    // The whole picture serves as both region and extent. Gray input is copied, so destination
    // ends up filled whichever format came in; it needs one byte per pixel.
    switch (format) {
    case KbxImageProcessor::kFormatGray:
        return kbximage::extractRegion(destination, &extent, source, &extent);
    case KbxImageProcessor::kFormatRgbx32:
        return kbximage::grayFromRgbx32(destination, &extent, source, &extent);
    case KbxImageProcessor::kFormatRgb24:
        return kbximage::grayFromRgb24(destination, &extent, source, &extent);
    case KbxImageProcessor::kFormatBgr24:
        return kbximage::grayFromBgr24(destination, &extent, source, &extent);
    default:
        return kbx::kResultBadArgument;
    }
}

bool validFormat(const std::int32_t* format) {
    // Tests a range, so a new format needs a number inside it as well as a case in convert.
    return format != nullptr && *format >= KbxImageProcessor::kFormatGray &&
           *format <= KbxImageProcessor::kFormatBgr24;
}

void mapPixels(std::uint8_t* image, const ImageRegion* extent, const std::uint8_t (&table)[256]) {
    const std::size_t n = area(*extent);
    // The table has an entry for each byte value, so the pixel needs no range check as an index.
    for (std::size_t i = 0; i < n; ++i) {
        image[i] = table[image[i]];
    }
}

// Holds each threshold from 0 to 63 once, spread so that neighbouring cells differ widely. The
// ordered function compares them with a pixel's upper six bits.
constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// Error diffusion keeps two rows of 16-bit cells. The pending sums of a row live in registers and each cell
// is stored once. The cells' 16-bit wrap-around never comes into play: an error stays within -127 .. 127 (the
// weights add up to one), so a value v = pixel + carried error stays within -127 .. 382 and every sum fits.
constexpr int kLowestValue = -127, kHighestValue = 382;

constexpr int outputOf(int v) {
    // The largest errors come at the boundary: 127 becomes 0 and leaves 127, while 128 becomes 255
    // and leaves -127.
    return v < 128 ? 0 : 255;
}

// Per value: the output and the share of its error that goes to the next pixel (7/16, or Burkes' 4/16),
// looked up rather than branched on, since dithered output is close to random and mispredictions would
// dominate.
template <int Sixteenths> struct RightShare {
    // 510 entries, with index 0 standing for the value -127; hence the subtraction at each lookup.
    std::int16_t share[kHighestValue - kLowestValue + 1] = {};
    std::uint8_t output[kHighestValue - kLowestValue + 1] = {};
    constexpr RightShare() {
        for (int v = kLowestValue; v <= kHighestValue; ++v) {
            // Integer division truncates toward zero, as towardZero does for the other shares.
            // With 7 sixteenths, 100 gives 43 and 200, whose error is -55, gives -24.
            share[v - kLowestValue] = static_cast<std::int16_t>((v - outputOf(v)) * Sixteenths / 16);
            output[v - kLowestValue] = static_cast<std::uint8_t>(outputOf(v));
        }
    }
    // Pointer-sized values keep sign extensions off the chain from one pixel to the next.
    std::ptrdiff_t operator()(std::ptrdiff_t v) const { return share[v - kLowestValue]; }
    int outputFor(std::ptrdiff_t v) const { return output[v - kLowestValue]; }
};
constexpr RightShare<7> kFloydRight;
constexpr RightShare<4> kBurkesRight;

// (e * k + towardZero(e)) >> 4 is e * k / 16 truncated toward zero (k > 0): the bias is computed once per
// pixel for all its shares.
constexpr int towardZero(int e) {
    // Gives 15 for a negative error and 0 otherwise. For e = -5 and k = 3, (-15 + 15) >> 4 is 0,
    // whereas the bare shift would give -1.
    return (e >> 31) & 15;
}

// Pixel x reads cell x + 1; it sends 7/16 right, 3/16, 5/16 and 1/16 to cells x, x + 1, x + 2 below.
void floydSteinberg(std::uint8_t* image, std::size_t width, std::size_t height, std::int16_t* rows) {
    // Each of the two rows has width + 2 cells, one spare at either end, so the edge pixels need
    // no special case. The first must arrive zeroed, as no error has been carried into the top
    // line.
    std::int16_t* current = rows;
    std::int16_t* next = rows + width + 2;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* line = image + y * width;
        std::ptrdiff_t right = 0;   // 7/16 of the last error, for this pixel
        int below0 = 0, below1 = 0; // pending sums of next cells x and x + 1
        for (std::size_t x = 0; x < width; ++x) {
            // Adds up the error from the line above, the pixel itself and the share from its left
            // neighbour. A lone pixel of 100 becomes 0 and passes on 43 right and 18, 31 and 6
            // below; what truncation cuts off is dropped.
            const std::ptrdiff_t v = std::ptrdiff_t{current[x + 1]} + line[x] + right;
            right = kFloydRight(v);
            const int output = kFloydRight.outputFor(v);
            line[x] = static_cast<std::uint8_t>(output);
            const int e = static_cast<int>(v) - output;
            const int bias = towardZero(e);
            // Cell x is final here, because the next pixel reaches no further left than cell x +
            // 1.
            next[x] = static_cast<std::int16_t>(below0 + ((e * 3 + bias) >> 4));
            // Shifts the pending sums by one cell; below0 has to take the old below1 before that
            // is replaced.
            below0 = below1 + ((e * 5 + bias) >> 4);
            below1 = (e + bias) >> 4;
        }
        // The last pixel's sums still wait in the two locals. With these stores every cell of the
        // row has been written, so rows need no clearing between lines.
        next[width] = static_cast<std::int16_t>(below0);
        next[width + 1] = static_cast<std::int16_t>(below1);
        // The errors just written become the input of the next line, and the old input row is
        // overwritten.
        std::swap(current, next);
    }
}

// Pixel x reads cell x + 2; it sends 4/16 and 2/16 to the next two pixels, and 1, 2, 4, 2, 1 sixteenths to
// cells x .. x + 4 below.
void burkes(std::uint8_t* image, std::size_t width, std::size_t height, std::int16_t* rows) {
    // Each row has width + 4 cells, two spare at either end, and the first must arrive zeroed.
    std::int16_t* current = rows;
    std::int16_t* next = rows + width + 4;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* line = image + y * width;
        std::ptrdiff_t right1 = 0, right2 = 0;              // for this pixel and the next
        int below0 = 0, below1 = 0, below2 = 0, below3 = 0; // next cells x .. x + 3
        for (std::size_t x = 0; x < width; ++x) {
            const std::ptrdiff_t v = std::ptrdiff_t{current[x + 2]} + line[x] + right1;
            // right2 still holds the 2/16 share of the previous pixel, which is due at the next
            // one; it must be read before it is replaced below.
            right1 = right2 + kBurkesRight(v);
            const int output = kBurkesRight.outputFor(v);
            line[x] = static_cast<std::uint8_t>(output);
            const int e = static_cast<int>(v) - output;
            const int bias = towardZero(e);
            // An error of 100 gives 25, 12 and 6.
            const int q4 = (e * 4 + bias) >> 4, q2 = (e * 2 + bias) >> 4, q1 = (e + bias) >> 4;
            right2 = q2;
            // Final for cell x, since the next pixel starts at cell x + 1; the four pending sums
            // then move down by one.
            next[x] = static_cast<std::int16_t>(below0 + q1);
            below0 = below1 + q2;
            below1 = below2 + q4;
            below2 = below3 + q2;
            below3 = q1;
        }
        // Writes out the four sums still pending, which completes the row so that it can be read
        // without clearing.
        next[width] = static_cast<std::int16_t>(below0);
        next[width + 1] = static_cast<std::int16_t>(below1);
        next[width + 2] = static_cast<std::int16_t>(below2);
        next[width + 3] = static_cast<std::int16_t>(below3);
        std::swap(current, next);
    }
}

void ordered(std::uint8_t* image, std::size_t width, std::size_t height) {
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* line = image + y * width;
        const std::uint8_t* m = kBayer[y % 8];
        for (std::size_t x = 0; x < width; ++x) {
            // The shift brings 0 .. 255 to the matrix's 0 .. 63. Gray 128 becomes 32 and turns
            // white on the 32 cells below that, half of each 8 x 8 block.
            line[x] = m[x % 8] < (line[x] >> 2) ? 255 : 0;
        }
    }
}

// Pairs with malloc in allocate. The pixels may pass to a tagKBXGrayImageData, whose destructor
// also calls free, so new and delete must not be mixed in.
struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

Buffer allocate(std::size_t bytes) {
    // Asks for at least one byte because malloc(0) may return null, which callers take for a
    // failure. The bytes are not initialised.
    return Buffer(static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(bytes, 1))));
}

ImageRegion extentOf(std::uint32_t width, std::uint32_t height) {
    // The fields run top, bottom, right, left; right and bottom lie one past the last pixel. Sizes
    // must fit a signed 32-bit number.
    return ImageRegion{0, static_cast<std::int32_t>(height), static_cast<std::int32_t>(width), 0};
}

std::filesystem::path nativePath(std::u16string_view path) {
    // A path that starts with a slash is taken as native already and only changes encoding; others
    // go through the platform's translation.
    if (!path.empty() && path.front() == u'/') {
        return std::filesystem::path(platform::utf16ToUtf8(path));
    }
    return platform::toNativePath(path);
}

} // namespace

tagKBXGrayImageData::~tagKBXGrayImageData() {
    // The pixels must come from malloc, as those set by getImageBMP do; null is fine.
    std::free(pixels);
}

namespace kbximage {

std::int16_t levelValue(std::int16_t level) {
    // Turns a level into an offset of -100 .. 100: 3 gives 60, while 9 is first limited to 5 and
    // gives 100.
    return static_cast<std::int16_t>(std::clamp<std::int16_t>(level, -5, 5) * 20);
}

namespace {

// Copies between a packed region-size buffer and the region inside an image of the given extent.
template <bool IntoImage>
std::uint32_t copyRegion(std::uint8_t* destination, const std::uint8_t* source, const ImageRegion* region,
                         const ImageRegion* extent) {
    if (destination == nullptr || source == nullptr || !validExtent(region) || !validExtent(extent) ||
        !inside(*region, *extent)) {
        return kbx::kResultBadArgument;
    }
    // With equal edges the packed buffer and the image have the same layout, so one copy does for
    // all rows.
    if (*region == *extent) {
        std::memcpy(destination, source, area(*region));
        return kbx::kResultOk;
    }
    const auto width = static_cast<std::size_t>(region->width());
    for (std::int32_t row = 0; row < region->height(); ++row) {
        // Index of the region's row within the image, counted from the extent's corner; packed
        // below is the same row's index in the region-size buffer.
        const std::size_t inImage =
            static_cast<std::size_t>(region->top - extent->top + row) * extent->width() +
            static_cast<std::size_t>(region->left - extent->left);
        const std::size_t packed = static_cast<std::size_t>(row) * width;
        if constexpr (IntoImage) {
            std::memcpy(destination + inImage, source + packed, width);
        } else {
            std::memcpy(destination + packed, source + inImage, width);
        }
    }
    return kbx::kResultOk;
}

} // namespace

std::uint32_t extractRegion(std::uint8_t* destination, const ImageRegion* region, const std::uint8_t* source,
                            const ImageRegion* extent) {
    return copyRegion<false>(destination, source, region, extent);
}

std::uint32_t placeRegion(std::uint8_t* destination, const ImageRegion* extent, const std::uint8_t* source,
                          const ImageRegion* region) {
    // Region and extent change places here: placeRegion takes the destination's extent first,
    // copyRegion takes the region first.
    return copyRegion<true>(destination, source, region, extent);
}

std::uint32_t grayFromRgbx32(std::uint8_t* d, const ImageRegion* r, const std::uint8_t* s,
                             const ImageRegion* e) {
    // Bytes per pixel, then the positions of red, green and blue. The fourth byte of a pixel is
    // ignored.
    return grayFrom<4, 0, 1, 2>(d, r, s, e);
}
std::uint32_t grayFromRgb24(std::uint8_t* d, const ImageRegion* r, const std::uint8_t* s,
                            const ImageRegion* e) {
    return grayFrom<3, 0, 1, 2>(d, r, s, e);
}
std::uint32_t grayFromBgr24(std::uint8_t* d, const ImageRegion* r, const std::uint8_t* s,
                            const ImageRegion* e) {
    // Blue comes first in this format, so red is at byte 2.
    return grayFrom<3, 2, 1, 0>(d, r, s, e);
}

void applyBrightness(std::uint8_t* image, const ImageRegion* extent, std::int16_t offset) {
    if (offset == 0) {
        return;
    }
    std::uint8_t table[256];
    for (int p = 0; p < 256; ++p) {
        // Testing before adding keeps the byte from wrapping. With offset 100, a pixel of 100
        // becomes 200 and one of 200 becomes 255; with -100, 150 becomes 50 and 50 becomes 0.
        if (offset > 0) {
            table[p] = static_cast<std::uint8_t>(255 - p < offset ? 255 : p + offset);
        } else {
            table[p] = static_cast<std::uint8_t>(p < -offset ? 0 : p + offset);
        }
    }
    mapPixels(image, extent, table);
}

void applyContrast(std::uint8_t* image, const ImageRegion* extent, std::int16_t c) {
    if (c == 0) {
        return;
    }
    // The per-pixel formula, evaluated once per gray level.
    std::uint8_t table[256];
    for (int p = 0; p < 256; ++p) {
        int value;
        if (c > 0) {
            // Stretches c .. 255 - c over the full range. With c = 60, levels below 60 give 0,
            // those above 195 give 255, and 100 gives 40 * 255 / 135 = 75. From c = 128 on the two
            // tests cover every level, so the divisor never reaches zero or below in use.
            value = p < c ? 0 : p > 255 - c ? 255 : static_cast<int>((255.0 / (255.0 - 2.0 * c)) * (p - c));
        } else {
            const int a = -c;
            // Squeezes the full range into a .. 255 - a: with c = -60, 0 becomes 60, 100 becomes
            // 112 and 255 becomes 195.
            value = static_cast<int>(((255 - 2 * a) * p) / 255.0 + a);
        }
        table[p] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    }
    mapPixels(image, extent, table);
}

void binarize(std::uint8_t* image, const ImageRegion* extent, std::int32_t mode) {
    const auto width = static_cast<std::size_t>(extent->width());
    const auto height = static_cast<std::size_t>(extent->height());
    // The known modes leave only 0 and 255 in the picture; an unknown one leaves it gray without
    // reporting anything.
    switch (mode) {
    case KbxImageProcessor::kBinarizeThreshold: {
        const std::size_t n = width * height;
        for (std::size_t i = 0; i < n; ++i) {
            image[i] = image[i] < 128 ? 0 : 255;
        }
        return;
    }
    case KbxImageProcessor::kBinarizeFloydSteinberg:
    case KbxImageProcessor::kBinarizeBurkes: {
        // The cell count has to match the spare cells that each function expects. The empty
        // parentheses in the allocation below zero the rows, which the first line relies on.
        const std::size_t cells = width + (mode == KbxImageProcessor::kBinarizeBurkes ? 4 : 2);
        // Two error rows; without them the image stays gray.
        std::unique_ptr<std::int16_t[]> rows(new (std::nothrow) std::int16_t[2 * cells]());
        if (!rows) {
            return;
        }
        if (mode == KbxImageProcessor::kBinarizeFloydSteinberg) {
            floydSteinberg(image, width, height, rows.get());
        } else {
            burkes(image, width, height, rows.get());
        }
        return;
    }
    case KbxImageProcessor::kBinarizeOrdered:
        ordered(image, width, height);
        return;
    default:
        return;
    }
}

void adjustTone(std::uint8_t* image, const ImageRegion* extent, std::int16_t brightness,
                std::int16_t contrast, std::int32_t mode) {
    // The order matters: contrast works on the brightened levels, and binarize comes last because
    // it leaves nothing but black and white to adjust.
    applyBrightness(image, extent, brightness);
    applyContrast(image, extent, contrast);
    binarize(image, extent, mode);
}

void resizeNearest(std::uint8_t* destination, const ImageRegion* destinationExtent,
                   const std::uint8_t* source, const ImageRegion* sourceExtent) {
    const std::int32_t dw = destinationExtent->width(), dh = destinationExtent->height();
    const std::int32_t sw = sourceExtent->width(), sh = sourceExtent->height();
    // An empty picture on either side leaves the destination untouched and avoids a division by
    // zero.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    const float scaleX = static_cast<float>(dw) / static_cast<float>(sw);
    const float scaleY = static_cast<float>(dh) / static_cast<float>(sh);
    // Rounds to the nearest source index. Going from 2 columns to 4, the scale is 2 and x = 0, 1,
    // 2, 3 gives 0, 1, 1, 2; the limit turns that last 2 into 1, the final column.
    const auto sourceIndex = [](std::int32_t i, float scale, std::int32_t limit) {
        auto s =
            static_cast<std::int32_t>(std::floor(static_cast<double>(static_cast<float>(i) / scale) + 0.5));
        return std::min(s, limit - 1);
    };
    // Column lookups once per call, not per pixel.
    std::vector<std::int32_t> columns(static_cast<std::size_t>(dw));
    for (std::int32_t x = 0; x < dw; ++x) {
        columns[static_cast<std::size_t>(x)] = sourceIndex(x, scaleX, sw);
    }
    for (std::int32_t y = 0; y < dh; ++y) {
        // The row is chosen by the same rounding and limit as the columns.
        const std::uint8_t* in = source + static_cast<std::size_t>(sourceIndex(y, scaleY, sh)) * sw;
        std::uint8_t* out = destination + static_cast<std::size_t>(y) * dw;
        for (std::int32_t x = 0; x < dw; ++x) {
            out[x] = in[columns[static_cast<std::size_t>(x)]];
        }
    }
}

void resizeBilinear(std::uint8_t* destination, const ImageRegion* destinationExtent,
                    const std::uint8_t* source, const ImageRegion* sourceExtent) {
    const std::int32_t dw = destinationExtent->width(), dh = destinationExtent->height();
    const std::int32_t sw = sourceExtent->width(), sh = sourceExtent->height();
    if (sw < 2 || sh < 2) {
        // Interpolation needs two rows and two columns; a thinner source is resized by nearest neighbour.
        resizeNearest(destination, destinationExtent, source, sourceExtent);
        return;
    }
    if (dw <= 0 || dh <= 0) {
        return;
    }
    const float scaleX = static_cast<float>(dw) / static_cast<float>(sw);
    const float scaleY = static_cast<float>(dh) / static_cast<float>(sh);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return static_cast<float>(source[static_cast<std::size_t>(y) * sw + x]);
    };
    for (std::int32_t y = 0; y < dh; ++y) {
        // Position of this row in source coordinates; the cast below rounds down because it is
        // never negative.
        float fy = static_cast<float>(y) / scaleY;
        auto y0 = static_cast<std::int32_t>(fy);
        std::int32_t y1 = y0 + 1;
        // At the last source row there is no row beneath to blend with. Stepping back one row and
        // setting fy to the last index puts the full weight on that last row.
        if (y1 >= sh) {
            y1 = sh - 1;
            y0 = sh - 2;
            fy = static_cast<float>(sh - 1);
        }
        for (std::int32_t x = 0; x < dw; ++x) {
            float fx = static_cast<float>(x) / scaleX;
            if (fx >= static_cast<float>(sw)) {
                fx = static_cast<float>(sw - 1);
            }
            auto x0 = static_cast<std::int32_t>(fx);
            std::int32_t x1 = x0 + 1;
            // The same limit for columns. Widening a row of 0 and 100 to four pixels puts fx at 0,
            // 0.5, 1 and 1.5; the last two are held at 1, giving 0, 50, 100 and 100.
            if (x1 >= sw) {
                x1 = sw - 1;
                x0 = sw - 2;
                fx = static_cast<float>(sw - 1);
            }
            // Both distances are always 1, since the limits above keep the two indices adjacent.
            const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
            // Blends along the row first, each pixel weighted by its nearness: at fx = 2.25, pixel
            // 2 counts 0.75 and pixel 3 counts 0.25. The two rows are then blended in the same
            // way.
            const float top = at(x0, y0) * (static_cast<float>(x1) - fx) / dx +
                              at(x1, y0) * (fx - static_cast<float>(x0)) / dx;
            const float bottom = at(x0, y1) * (static_cast<float>(x1) - fx) / dx +
                                 at(x1, y1) * (fx - static_cast<float>(x0)) / dx;
            const float value =
                top * (static_cast<float>(y1) - fy) / dy + bottom * (fy - static_cast<float>(y0)) / dy;
            destination[static_cast<std::size_t>(y) * dw + x] =
                static_cast<std::uint8_t>(std::clamp(static_cast<int>(value), 0, 255));
        }
    }
}

std::uint32_t createTileImage(std::uint8_t* destination, std::uint32_t* outWidth, std::uint32_t* outHeight,
                              std::uint32_t targetWidth, std::uint32_t targetHeight,
                              const std::uint8_t* pattern, std::uint32_t patternWidth,
                              std::uint32_t patternHeight, bool fit) {
    if (destination == nullptr || outWidth == nullptr || outHeight == nullptr) {
        return kbx::kResultBadArgument;
    }
    const ImageRegion target = extentOf(targetWidth, targetHeight);
    // Destination must hold the whole target size. It is made white before the pattern is checked,
    // so a missing pattern returns an error together with a white picture.
    std::memset(destination, 255, area(target));
    if (pattern == nullptr || patternWidth == 0 || patternHeight == 0) {
        return kbx::kResultBadArgument;
    }
    // Whole tiles only: a target of 100 with a pattern of 30 gives 3.
    const std::uint32_t nx = targetWidth / patternWidth, ny = targetHeight / patternHeight;
    if (fit) {
        *outWidth = targetWidth;
        *outHeight = targetHeight;
    } else {
        // Without fit, the output shrinks to whole tiles, 90 in that example. If not even one tile
        // fits, the caller's value stays and is read by extractTopLeft below, so both sizes must
        // be set before the call.
        if (nx > 0) {
            *outWidth = nx * patternWidth;
        }
        if (ny > 0) {
            *outHeight = ny * patternHeight;
        }
    }
    const ImageRegion patternExtent = extentOf(patternWidth, patternHeight);
    // Copies of the pattern, tile rows top to bottom, tiles left to right.
    const auto tile = [&](std::uint8_t* into, std::uint32_t columns, std::uint32_t rows) {
        // The rows written are exactly as long as the tiles together, with no gap up to the
        // target's width.
        const ImageRegion mosaic = extentOf(columns * patternWidth, rows * patternHeight);
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t c = 0; c < columns; ++c) {
                const auto left = static_cast<std::int32_t>(c * patternWidth);
                const auto top = static_cast<std::int32_t>(r * patternHeight);
                const ImageRegion at{top, top + static_cast<std::int32_t>(patternHeight),
                                     left + static_cast<std::int32_t>(patternWidth), left};
                placeRegion(into, &mosaic, pattern, &at);
            }
        }
        return mosaic;
    };
    // The top-left output-size part of an image, kept inside both that image and the target.
    const auto extractTopLeft = [&](const std::uint8_t* from, const ImageRegion& extent) {
        // Here the out values serve as input: they may still be the caller's own, hence the limit
        // to the target. The rows written are as long as the resulting part is wide.
        const auto w = static_cast<std::int32_t>(std::min<std::uint32_t>(*outWidth, targetWidth));
        const auto h = static_cast<std::int32_t>(std::min<std::uint32_t>(*outHeight, targetHeight));
        const ImageRegion part{0, std::min(h, extent.height()), std::min(w, extent.width()), 0};
        extractRegion(destination, &part, from, &extent);
    };
    if (nx > 0 && ny > 0) {
        // Tiles go straight into the destination if no scaling is needed. Without fit its rows are
        // then *outWidth bytes long, not targetWidth, and the caller must read them that way.
        if (!fit || (nx * patternWidth == targetWidth && ny * patternHeight == targetHeight)) {
            tile(destination, nx, ny);
            return kbx::kResultOk;
        }
        // The cast on the first factor makes the whole product size_t, so it does not wrap at 32
        // bits where size_t is wider.
        Buffer mosaic = allocate(static_cast<std::size_t>(nx) * patternWidth * ny * patternHeight);
        if (!mosaic) {
            KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
            return kbx::kResultNoMemory;
        }
        const ImageRegion mosaicExtent = tile(mosaic.get(), nx, ny);
        // Stretches the whole tiles over the target: 90 x 90 becomes 100 x 100, so no tile is cut.
        resizeNearest(destination, &target, mosaic.get(), &mosaicExtent);
        return kbx::kResultOk;
    }
    // The pattern is larger than the target both ways: with fit it is shrunk, otherwise its
    // top-left corner is cut out.
    if (nx == 0 && ny == 0) {
        if (fit) {
            resizeNearest(destination, &target, pattern, &patternExtent);
        } else {
            extractTopLeft(pattern, patternExtent);
        }
        return kbx::kResultOk;
    }
    // The pattern fits in one direction only: a strip of the tiles that fit.
    const std::uint32_t columns = nx == 0 ? 1 : nx, rows = ny == 0 ? 1 : ny;
    // The direction that holds no whole tile still gets one, so the strip is larger than the
    // target that way and is shrunk or cut afterwards.
    Buffer strip = allocate(static_cast<std::size_t>(columns) * patternWidth * rows * patternHeight);
    if (!strip) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return kbx::kResultNoMemory;
    }
    const ImageRegion stripExtent = tile(strip.get(), columns, rows);
    if (fit) {
        resizeNearest(destination, &target, strip.get(), &stripExtent);
    } else {
        extractTopLeft(strip.get(), stripExtent);
    }
    return kbx::kResultOk;
}

} // namespace kbximage

std::uint32_t KbxImageProcessor::convertTo8BitGray(std::uint8_t* destination, const std::uint8_t* source,
                                                   std::uint32_t width, std::uint32_t height,
                                                   const std::int32_t* format) {
    // extentOf stores the sizes as signed 32-bit numbers, so larger ones are refused before they
    // could turn negative.
    if (destination == nullptr || source == nullptr || width == 0 || height == 0 || !validFormat(format) ||
        width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return refuse();
    }
    return convert(destination, source, extentOf(width, height), *format);
}

std::uint32_t KbxImageProcessor::adjustBrightness(std::uint8_t* destination, const std::uint8_t* source,
                                                  const ImageRegion* extent, const std::int32_t* format,
                                                  const std::int16_t* offset) {
    if (destination == nullptr || source == nullptr || !validFormat(format) || !validExtent(extent) ||
        offset == nullptr) {
        return refuse();
    }
    // Writes gray into the destination, which is then adjusted in place; the source is only read.
    if (const std::uint32_t result = convert(destination, source, *extent, *format);
        result != kbx::kResultOk) {
        return refuse();
    }
    // The offset is used as gray levels directly, unlike adjustColor, which takes levels of -5 ..
    // 5 and scales them by 20.
    kbximage::applyBrightness(destination, extent, *offset);
    return kbx::kResultOk;
}

std::uint32_t KbxImageProcessor::adjustColor(std::uint8_t* destination, const std::uint8_t* source,
                                             const ImageRegion* extent, const std::int32_t* format,
                                             const std::int16_t* brightnessLevel,
                                             const std::int16_t* contrastLevel,
                                             const std::int32_t* binarizeMode) {
    if (destination == nullptr || source == nullptr || !validFormat(format) || !validExtent(extent) ||
        brightnessLevel == nullptr || contrastLevel == nullptr || binarizeMode == nullptr) {
        return refuse();
    }
    if (const std::uint32_t result = convert(destination, source, *extent, *format);
        result != kbx::kResultOk) {
        return refuse();
    }
    // An unknown binarize mode is not an error here: the picture stays gray and the result is
    // still success.
    kbximage::adjustTone(destination, extent, kbximage::levelValue(*brightnessLevel),
                         kbximage::levelValue(*contrastLevel), *binarizeMode);
    return kbx::kResultOk;
}

std::uint32_t KbxImageProcessor::resizeImage(std::uint8_t* destination, const ImageRegion* destinationExtent,
                                             const std::uint8_t* source, const ImageRegion* sourceExtent,
                                             const std::int32_t* mode) {
    // Empty extents pass this check; the resize then does nothing and the call still reports
    // success.
    if (destination == nullptr || source == nullptr || mode == nullptr ||
        (*mode != kResizeNearest && *mode != kResizeBilinear) || !validExtent(destinationExtent) ||
        !validExtent(sourceExtent)) {
        return refuse();
    }
    if (*mode == kResizeNearest) {
        kbximage::resizeNearest(destination, destinationExtent, source, sourceExtent);
    } else {
        kbximage::resizeBilinear(destination, destinationExtent, source, sourceExtent);
    }
    return kbx::kResultOk;
}

std::uint32_t KbxImageProcessor::getImageBMP(const char16_t* const* path, KBXGrayImagePtr* record) {
    // The record must already exist, since this method fills it but does not create it. On each
    // failure path it keeps its old pixels and size.
    if (path == nullptr || *path == nullptr || record == nullptr || !*record) {
        return refuse();
    }
    const std::u16string text(*path);
    const std::u16string extra = u"File Path = " + text;
    const std::filesystem::path file = nativePath(text);
    std::error_code ec;
    // The overloads with an error code do not throw for a file system error; a path whose
    // existence cannot be determined counts as missing. A folder is refused in the same way.
    if (file.empty() || !std::filesystem::exists(file, ec) || std::filesystem::is_directory(file, ec)) {
        KBX_LOG_ERR(kTranslateFailed, extra, kLogFileMissing);
        return kbx::kResultFileMissing;
    }
    QImageReader reader(QString::fromStdString(file.string()));
    // A picture whose header already says it is not 8 bits per pixel is refused before it is decoded: a few
    // bytes of header can announce a colour picture of a hundred megabytes.
    // The JPEG reader answers a damaged header with a format it never set, so the answer is taken as a
    // number and anything outside the known formats counts as "not announced" (the decode then decides).
    const int announced = readerFormatAnnounced(reader);
    if (announced != QImage::Format_Invalid && announced != QImage::Format_Indexed8 &&
        announced != QImage::Format_Grayscale8) {
        KBX_LOG_ERR(kTranslateFailed, u"", kLogNot8Bit);
        return kbx::kResultBadFile;
    }
    QImage image;
    // The length test opens the file through a stream of its own, so the reader's position is not
    // disturbed. It runs first and spares the decoding of a file that is cut short.
    if (bitmapFileCutShort(file) || !reader.read(&image)) {
        KBX_LOG_ERR(kTranslateFailed, extra, kLogDecodeFailed);
        KBX_LOG_SYSERR(kTranslateFailed, GetLastError());
        return kbx::kResultBadFile;
    }
    if (image.isNull() || image.constBits() == nullptr || image.width() <= 0 || image.height() <= 0) {
        KBX_LOG_ERR(kTranslateFailed, u"", kLogNoBits);
        KBX_LOG_SYSERR(kTranslateFailed, GetLastError());
        return kbx::kResultBadFile;
    }
    const auto width = static_cast<std::size_t>(image.width());
    const auto height = static_cast<std::size_t>(image.height());
    Buffer pixels = allocate(width * height);
    if (!pixels) {
        KBX_LOG_ERR(kAllocFailed, u"", kbx::kLogAllocFailed);
        return kbx::kResultNoMemory;
    }
    // Palette indices as they are (8-bit files), or the gray levels of an 8-bit gray file.
    if (image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_Grayscale8) {
        KBX_LOG_ERR(kTranslateFailed, u"", kLogNot8Bit);
        return kbx::kResultBadFile;
    }
    // QImage pads its scan lines to 4 bytes while the record's rows are packed, so each row is
    // copied separately: at width 10, 10 bytes are taken from a line of 12.
    for (std::size_t row = 0; row < height; ++row) {
        std::memcpy(pixels.get() + row * width, image.constScanLine(static_cast<int>(row)), width);
    }
    tagKBXGrayImageData& r = **record;
    // Nothing can fail from here on, so the old pixels can go. The record then owns the new buffer
    // and frees it in its destructor.
    std::free(r.pixels);
    r.pixels = pixels.release();
    r.width = static_cast<std::uint32_t>(width);
    r.height = static_cast<std::uint32_t>(height);
    return kbx::kResultOk;
}
