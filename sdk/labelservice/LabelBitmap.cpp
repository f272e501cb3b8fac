#include "LabelBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

bool LabelBitmap::reset(int w, int h) {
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
    const QImage rgb = canvas.format() == QImage::Format_RGB32 || canvas.format() == QImage::Format_ARGB32
                           ? canvas
                           : canvas.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || !out.reset(width, height))
        return false;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* row = out.rows.data() + std::size_t(y) * out.bytesPerRow;
        for (int x = 0; x < width; ++x)
            if (qGray(line[x]) < 128)
                row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
    return true;
}

bool LabelBitmapFromBits(const std::uint8_t* bits, int stride, int width, int height, LabelBitmap& out) {
    const int b = LabelBitmap::pixelBytes(width);
    if (!bits || stride < b || !out.reset(width, height))
        return false;
    const std::uint8_t lastMask = width % 8 ? std::uint8_t(0xFF << (8 - width % 8)) : 0xFF;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.rows.data() + std::size_t(y) * out.bytesPerRow;
        std::memcpy(row, bits + std::size_t(y) * stride, std::size_t(b));
        row[b - 1] &= lastMask;
    }
    return true;
}

bool TurnClockwise(const LabelBitmap& source, LabelBitmap& out) {
    const int w = source.width, h = source.height;
    if (!out.reset(h, w))
        return false;
    // Blocks of 8 x 8 dots: eight source rows of one source byte become one byte in each of eight turned
    // rows. Source row y lands in column h - 1 - y; counted from a width padded to whole bytes, every block
    // lands on a byte boundary, and each turned row is shifted back by the padding at the end.
    const int paddedBytes = (h + 7) / 8, pad = paddedBytes * 8 - h;
    std::vector<std::uint8_t> padded;
    try {
        padded.assign(std::size_t(w) * std::size_t(paddedBytes), 0);
    } catch (const std::bad_alloc&) {
        out.reset(0, 0);
        return false;
    }
    const int sourceBytes = LabelBitmap::pixelBytes(w);
    for (int y0 = 0; y0 < h; y0 += 8) {
        const int column = paddedBytes - 1 - y0 / 8;
        for (int bx = 0; bx < sourceBytes; ++bx) {
            // Source row y0 + i in byte i of x; after the transpose, byte 7 - j holds source column j with
            // row y0 + i in bit i.
            std::uint64_t x = 0;
            for (int i = 0; i < 8 && y0 + i < h; ++i)
                x |= std::uint64_t(source.rows[std::size_t(y0 + i) * source.bytesPerRow + bx]) << (8 * i);
            if (x == 0)
                continue;
            std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
            x ^= t ^ (t << 7);
            t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
            x ^= t ^ (t << 14);
            t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
            x ^= t ^ (t << 28);
            for (int j = 0; j < 8 && bx * 8 + j < w; ++j)
                padded[std::size_t(bx * 8 + j) * paddedBytes + column] = std::uint8_t(x >> (56 - 8 * j));
        }
    }
    for (int y = 0; y < w; ++y) {
        const std::uint8_t* p = padded.data() + std::size_t(y) * paddedBytes;
        std::uint8_t* row = out.rows.data() + std::size_t(y) * out.bytesPerRow;
        if (pad == 0) {
            std::memcpy(row, p, std::size_t(paddedBytes));
            continue;
        }
        for (int k = 0; k < paddedBytes; ++k)
            row[k] = std::uint8_t((p[k] << pad) | (k + 1 < paddedBytes ? p[k + 1] >> (8 - pad) : 0));
    }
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
    const int height = std::max(LastPrintedRow(image) + 1, minimumRows);
    try {
        image.rows.resize(std::size_t(image.bytesPerRow) * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    image.rows.shrink_to_fit();
    image.height = height;
    return true;
}
