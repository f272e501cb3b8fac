/*
 * Builds and reshapes 1-bit images whose rows hold the leftmost dot in the highest bit, a set bit
 * being a dark dot. The functions size their target with reset, which clears it, and then set just
 * the dark dots or copy whole rows. For that reason a target must not be the same object as its
 * source. Bits past the width stay clear, which LastPrintedRow depends on.
 */
#include "LabelBitmap.h"

#include "app/render/DotBlocks.h"

#include <algorithm>
#include <cstring>
#include <new>

bool LabelBitmap::reset(int w, int h) {
    // Emptied first, so a refused size or failed allocation leaves an empty bitmap rather than the
    // old one.
    width = height = bytesPerRow = 0;
    rows.clear();
    if (w <= 0 || h <= 0)
        return false;
    try {
        rows.assign(std::size_t(rowBytes(w)) * std::size_t(h), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    width = w;
    height = h;
    bytesPerRow = rowBytes(w);
    return true;
}

bool LabelBitmapFromCanvas(const QImage& canvas, int width, int height, LabelBitmap& out) {
    width = std::min(width, canvas.width());
    height = std::min(height, canvas.height());
    // Both 32-bit formats can be read as QRgb directly; alpha plays no part in qGray.
    const QImage rgb = canvas.format() == QImage::Format_RGB32 || canvas.format() == QImage::Format_ARGB32
                           ? canvas
                           : canvas.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || !out.reset(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* row = out.rows.data() + std::size_t(y) * out.bytesPerRow;
        // Gray 127 prints and 128 does not. Dot 10 is bit 0x80 >> 2 = 0x20 of byte 1.
        for (int x = 0; x < width; ++x)
            if (qGray(line[x]) < 128)
                row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
    return true;
}

bool LabelBitmapFromBits(const std::uint8_t* bits, int stride, int width, int height, LabelBitmap& out) {
    const int b = LabelBitmap::pixelBytes(width);
    // A stride shorter than the pixel bytes would make the row copies read into the next row and
    // past the end.
    if (!bits || stride < b || !out.reset(width, height))
        return false;
    // For a width of 20 the mask is 0xF0, keeping four dots of the last byte.
    const std::uint8_t lastMask = width % 8 ? std::uint8_t(0xFF << (8 - width % 8)) : 0xFF;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.rows.data() + std::size_t(y) * out.bytesPerRow;
        std::memcpy(row, bits + std::size_t(y) * stride, std::size_t(b));
        row[b - 1] &= lastMask;
    }
    return true;
}

// A 100 x 50 image with left 8 and top 4 becomes 108 x 54, and its dot (0, 0) moves to (8, 4).
// Negative margins are refused.
bool WithMargins(const LabelBitmap& source, int left, int top, int right, int bottom, LabelBitmap& out) {
    if (left < 0 || top < 0 || right < 0 || bottom < 0 ||
        !out.reset(source.width + left + right, source.height + top + bottom))
        return false;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            if (source.dot(x, y))
                out.setDot(x + left, y + top);
    return true;
}

bool TurnClockwise(const LabelBitmap& source, LabelBitmap& out) {
    // Width and height change places: 800 x 400 becomes 400 x 800.
    if (!out.reset(source.height, source.width))
        return false;
    kbxrender::turnDotsClockwise(source.rows.data(), std::size_t(source.bytesPerRow), source.width,
                                 source.height, out.rows.data(), std::size_t(out.bytesPerRow));
    return true;
}

bool TurnHalf(const LabelBitmap& source, LabelBitmap& out) {
    if (!out.reset(source.width, source.height))
        return false;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            if (source.dot(x, y))
                out.setDot(source.width - 1 - x, source.height - 1 - y);
    return true;
}

// The label's top edges meet in the middle. Unturned, 400 x 300 gives 400 x 600: dot (0, 0) lands
// at (0, 300) and, half-turned, at (399, 299). After a clockwise turn the top edge is on the
// right, so the copies stand side by side instead.
bool DoubleLabelBitmap(const LabelBitmap& source, bool turned, LabelBitmap& out) {
    LabelBitmap half;
    if (!TurnHalf(source, half))
        return false;
    const int w = source.width, h = source.height;
    if (!out.reset(turned ? 2 * w : w, turned ? h : 2 * h))
        return false;
    // (dx, dy): where the unturned copy goes, (hx, hy): the half-turned one.
    const int dx = 0, dy = turned ? 0 : h, hx = turned ? w : 0, hy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (source.dot(x, y))
                out.setDot(dx + x, dy + y);
            if (half.dot(x, y))
                out.setDot(hx + x, hy + y);
        }
    return true;
}

// Gives 0 for a blank image as well as for one printed in row 0 only.
int LastPrintedRow(const LabelBitmap& image) {
    const int b = LabelBitmap::pixelBytes(image.width);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* row = image.rows.data() + std::size_t(y) * image.bytesPerRow;
        // Every pixel byte counts, the last one too (bits past the width are always clear).
        if (std::any_of(row, row + b, [](std::uint8_t v) { return v != 0; }))
            return y;
    }
    return 0;
}

bool CutAfterLastPrintedRow(LabelBitmap& image, int minimumRows) {
    // A last printed row of 499 keeps 500 rows; with a minimum of 163, a last row of 20 keeps 163.
    // A shorter image grows to the minimum with blank rows.
    const int height = std::max(LastPrintedRow(image) + 1, minimumRows);
    try {
        image.rows.resize(std::size_t(image.bytesPerRow) * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    image.rows.shrink_to_fit();
    // Changed together with the rows, because WriteLabelBitmap refuses an image whose byte count
    // and height disagree.
    image.height = height;
    return true;
}
