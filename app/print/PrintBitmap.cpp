/*
 * Packs a gray canvas into rows of one bit per dot and derives from them the other forms a print
 * run needs: the half turn, the folded double image and the rows for the encoder. An image starts
 * in placedBitsOfMonoCanvas; turnHalf and foldLabel build new images from one, and
 * currentSeriesRaster hands over its rows or a padded copy. The functions share no state but a
 * per-thread scratch row, and rely on the width, height and stride that allocate sets together.
 * Bits after a row's last dot may be stray, so they are masked wherever they could reach real
 * dots.
 */
#include "app/print/PrintBitmap.h"

#include "app/render/MonoDots.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x16 becomes 0x61, 0x94 and
// finally 0x68.
std::uint8_t reversedByte(std::uint8_t b) {
    b = std::uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = std::uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return std::uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The mask of a row's last byte: the dots that lie within the width.
std::uint8_t lastByteMask(int width) {
    // Width 11 gives k = 3, and the low byte of 0xFF00 >> 3 is 0xE0, the three leftmost dots. A
    // full last byte needs its own case because the shift by 0 would yield 0x00.
    const int k = width % 8;
    return k == 0 ? std::uint8_t(0xFF) : std::uint8_t(0xFF00u >> k);
}

// Row y of in, turned by 180 degrees, into out (a row of the same size).
void reverseRow(const PrintBitmap& in, int y, std::uint8_t* out) {
    const std::uint8_t* row = in.bits.data() + std::size_t(y) * in.stride;
    const int bytes = (in.width + 7) / 8;
    // Reversed whole bytes put the padding of the last byte in front; shift it out.
    const int pad = bytes * 8 - in.width;
    // Width 11 has 2 bytes and pad 5: out[0] takes the three dots of the masked last source byte
    // in its top bits and five dots of the byte before it below them.
    for (int i = 0; i < bytes; ++i) {
        const std::uint8_t hi = reversedByte(row[bytes - 1 - i] & (i == 0 ? lastByteMask(in.width) : 0xFF));
        const std::uint8_t lo = i + 1 < bytes ? reversedByte(row[bytes - 2 - i]) : 0;
        out[i] = pad == 0 ? hi : std::uint8_t((hi << pad) | (lo >> (8 - pad)));
    }
    if (pad != 0)
        out[bytes - 1] &= lastByteMask(in.width);
}

// A row of width dots (the ones beyond the width in its last byte ignored) as a whole row of stride bytes
// with left white dots in front of it and white after it.
void placeRow(const std::uint8_t* src, int width, int left, std::uint8_t* dst, int stride) {
    const int bytes = (width + 7) / 8;
    const int shift = left % 8;
    const std::uint8_t last = lastByteMask(width);
    std::memset(dst, 0, std::size_t(left / 8));
    dst += left / 8;
    std::uint8_t carry = 0;
    for (int i = 0; i < bytes; ++i) {
        // Stray bits past the width would otherwise be shifted into the right margin as black
        // dots.
        const std::uint8_t b = i + 1 == bytes ? std::uint8_t(src[i] & last) : src[i];
        dst[i] = std::uint8_t(carry | (b >> shift));
        // The low bits pushed out of this byte lead the next one: with left = 4, a source byte
        // 0xFF is written as 0x0F, then 0xF0.
        carry = shift == 0 ? 0 : std::uint8_t(b << (8 - shift));
    }
    // Ten dots moved by 5 still fit in 2 bytes, so with a stride of 2 the carry has no byte to go
    // to; it is zero then, because the source was masked.
    int written = left / 8 + bytes;
    // The last dots shifted past the source's last byte, when they fall inside the new row.
    if (shift != 0 && written < stride)
        dst[bytes] = carry, ++written;
    // Steps back to the row's start to clear up to the stride; the row may still hold bytes of an
    // earlier image.
    std::memset(dst - left / 8 + written, 0, std::size_t(stride - written));
}

void whiteRows(PrintBitmap& b, int first, int count) {
    std::memset(b.bits.data() + std::size_t(first) * b.stride, 0, std::size_t(count) * b.stride);
}

// The rows the current series is sent: on continuous paper down to the last one with ink (any byte within
// the width, the last one masked), at least minimumRows.
int currentSeriesHeight(const PrintBitmap& in, bool continuousPaper, int minimumRows) {
    if (!continuousPaper)
        return in.height;
    const int n = (in.width + 7) / 8;
    const std::uint8_t mask = lastByteMask(in.width);
    // Row 0 is not tested, so a blank image still counts as one row. With the last ink in row 119
    // and a minimum of 150 the result is 150, which may exceed the image's own height.
    int y = in.height - 1;
    for (; y > 0; --y) {
        const std::uint8_t* row = in.bits.data() + std::size_t(y) * in.stride;
        if (n > 0 && (row[n - 1] & mask) != 0)
            break;
        if (std::any_of(row, row + n - 1, [](std::uint8_t b) { return b != 0; }))
            break;
    }
    return std::max(std::max(y, 0) + 1, minimumRows);
}

} // namespace

bool placedBitsOfMonoCanvas(const QImage& canvas, int left, int top, int right, int bottom, bool turn,
                            PrintBitmap& out) {
    left = std::max(left, 0), top = std::max(top, 0), right = std::max(right, 0),
    bottom = std::max(bottom, 0);
    const int w = canvas.width(), h = canvas.height();
    // Rejected before out is touched, so it keeps its former content in this case.
    if (canvas.format() != QImage::Format_Grayscale8 || w <= 0 || h <= 0)
        return false;
    const kbxrender::DotKernel kernel = kbxrender::fastestDotKernel();
    if (turn) {
        // In a clockwise turn the left margin becomes the white rows on top, the right margin
        // those below, and the bottom margin the left edge of each row. That is why width and
        // height swap and bottom goes to the packing call. The room is Unset, so the rows in
        // between rely on that call for their side margins.
        if (!out.allocate(h + top + bottom, w + left + right, PrintBitmap::Fill::Unset))
            return false;
        whiteRows(out, 0, left);
        kbxrender::packGrayTurnedClockwise(canvas.constScanLine(0), std::size_t(canvas.bytesPerLine()), w, h,
                                           bottom, out.bits.data() + std::size_t(left) * out.stride,
                                           std::size_t(out.stride), kernel);
        whiteRows(out, left + w, right);
        return true;
    }
    if (!out.allocate(w + left + right, h + top + bottom, PrintBitmap::Fill::Unset))
        return false;
    whiteRows(out, 0, top);
    // Keeps its capacity between calls, so labels of one size do not allocate it again. Each
    // thread has its own, so concurrent calls do not overwrite each other's row.
    thread_local std::vector<std::uint8_t> packed;
    packed.resize(std::size_t(w + 7) / 8);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = out.bits.data() + std::size_t(top + y) * out.stride;
        kbxrender::packGrayRow(canvas.constScanLine(y), w, packed.data(), kernel);
        placeRow(packed.data(), w, left, row, out.stride);
    }
    whiteRows(out, top + h, bottom);
    return true;
}

bool PrintBitmap::allocate(int w, int h, Fill fill) {
    // Zeroed first and set only once the storage exists, so a failed call leaves an empty image
    // rather than sizes without bytes.
    width = height = stride = 0;
    if (w <= 0 || h <= 0) {
        bits.clear();
        return false;
    }
    try {
        const int s = (w + 7) / 8;
        if (fill == Fill::White)
            bits.assign(std::size_t(s) * std::size_t(h), 0);
        else
            bits.resize(std::size_t(s) * std::size_t(h));
        width = w;
        height = h;
        stride = s;
        return true;
    } catch (const std::bad_alloc&) {
        bits.clear();
        return false;
    } catch (const std::length_error&) {
        bits.clear();
        return false;
    }
}

// The two images must be different objects: row y lands in row height - 1 - y, which would
// overwrite rows still to be read.
bool turnHalf(const PrintBitmap& in, PrintBitmap& out) {
    if (!out.allocate(in.width, in.height, PrintBitmap::Fill::Unset))
        return false;
    for (int y = 0; y < in.height; ++y)
        reverseRow(in, y, out.bits.data() + std::size_t(in.height - 1 - y) * out.stride);
    return true;
}

bool foldLabel(const PrintBitmap& in, bool sideBySide, PrintBitmap& out) {
    PrintBitmap turned;
    if (!turnHalf(in, turned))
        return false;
    if (!sideBySide) {
        if (!out.allocate(in.width, in.height * 2))
            return false;
        // The second copy starts right after the first, so the input must have the stride allocate
        // would give its width.
        std::memcpy(out.bits.data(), turned.bits.data(), turned.bits.size());
        std::memcpy(out.bits.data() + turned.bits.size(), in.bits.data(), in.bits.size());
        return true;
    }
    if (!out.allocate(in.width * 2, in.height))
        return false;
    for (int y = 0; y < in.height; ++y) {
        std::uint8_t* row = out.bits.data() + std::size_t(y) * out.stride;
        const std::uint8_t* left = in.bits.data() + std::size_t(y) * in.stride;
        const std::uint8_t* right = turned.bits.data() + std::size_t(y) * turned.stride;
        const int bytes = (in.width + 7) / 8;
        std::memcpy(row, left, std::size_t(bytes));
        // The right half is ORed in below, so stray bits after the left half's last dot would show
        // up in it.
        row[bytes - 1] &= lastByteMask(in.width);
        // The right half starts at dot W, which need not be the start of a byte.
        const int shift = in.width % 8;
        // For width 12 the shift is 4: right[0] fills the low half of byte 1 and the high half of
        // byte 2, and right[1] the low half of byte 2. What would go to byte 3 is only padding,
        // hence the stride check. The OR needs the white fill from allocate.
        for (int i = 0; i < bytes; ++i) {
            const int at = in.width / 8 + i;
            if (shift == 0) {
                row[at] = right[i];
            } else {
                row[at] |= std::uint8_t(right[i] >> shift);
                if (at + 1 < out.stride)
                    row[at + 1] |= std::uint8_t(right[i] << (8 - shift));
            }
        }
    }
    return true;
}

bool currentSeriesRows(const PrintBitmap& in, bool continuousPaper, int minimumRows, CurrentSeriesRows& out) {
    const int n = (in.width + 7) / 8;
    const int height = currentSeriesHeight(in, continuousPaper, minimumRows);
    const int copied = std::min(height, in.height);
    try {
        out.bits.resize(std::size_t(n) * std::size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // Set after the resize, so on failure the old sizes still match the old bytes.
    out.width = in.width;
    out.height = height;
    out.rowBytes = n;
    const std::uint8_t mask = lastByteMask(in.width);
    for (int y = 0; y < copied; ++y) {
        std::uint8_t* o = out.bits.data() + std::size_t(y) * n;
        std::memcpy(o, in.bits.data() + std::size_t(y) * in.stride, std::size_t(n));
        o[n - 1] &= mask;
    }
    // A reused buffer can hold rows of an earlier label, so the added rows are cleared explicitly.
    std::memset(out.bits.data() + std::size_t(n) * std::size_t(copied), 0,
                std::size_t(n) * std::size_t(height - copied));
    return true;
}

bool currentSeriesRaster(const PrintBitmap& in, bool continuousPaper, int minimumRows,
                         CurrentSeriesRows& spare, RasterImage& out) {
    const int height = currentSeriesHeight(in, continuousPaper, minimumRows);
    // Cutting rows off needs no copy, just a smaller height over the same bytes. The raster gets
    // the address of the rows in in or spare, so that buffer must stay alive and unresized while
    // the raster is read.
    if (height <= in.height) {
        out = RasterImage{in.width, height, in.stride, in.bits.data()};
        return true;
    }
    if (!currentSeriesRows(in, continuousPaper, minimumRows, spare))
        return false;
    out = RasterImage{spare.width, spare.height, spare.rowBytes, spare.bits.data()};
    return true;
}
