#pragma once
// The printer image of a label: 1 bit per pixel, the most significant bit leftmost, a set bit a printed dot,
// rows of an even number of bytes (the row size of a monochrome bitmap), the bits past the width and the pad
// byte zero. What the rendering service writes behind its reply; the steps that turn, double and cut it are
// plain functions on this record.

#include <QImage>

#include <cstdint>
#include <vector>

struct LabelBitmap {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<std::uint8_t> rows; // bytesPerRow * height

    // The bytes that carry pixels, (width + 7) / 8, and the row size with its pad, always even.
    static int pixelBytes(int width) { return (width + 7) / 8; }
    static int rowBytes(int width) { return (width + 15) / 16 * 2; }

    // A blank image; false (and empty) when the size is not positive or memory runs out.
    bool reset(int w, int h);
    bool dot(int x, int y) const { return (rows[std::size_t(y) * bytesPerRow + x / 8] >> (7 - x % 8)) & 1; }
    void setDot(int x, int y) { rows[std::size_t(y) * bytesPerRow + x / 8] |= std::uint8_t(0x80 >> (x % 8)); }
    std::size_t byteCount() const { return rows.size(); }
};

// The dots of a canvas's top-left width x height pixels: dark pixels (grey below 128) are printed.
bool LabelBitmapFromCanvas(const QImage& canvas, int width, int height, LabelBitmap& out);
// The same from 1-bit rows (1 = printed, most significant bit leftmost) of stride bytes.
bool LabelBitmapFromBits(const std::uint8_t* bits, int stride, int width, int height, LabelBitmap& out);
// The image with blank margins of the given dots around it.
bool WithMargins(const LabelBitmap& source, int left, int top, int right, int bottom, LabelBitmap& out);
// Turned by 90 degrees clockwise: the source's top-left corner goes to the top-right corner.
bool TurnClockwise(const LabelBitmap& source, LabelBitmap& out);
// Turned by 180 degrees.
bool TurnHalf(const LabelBitmap& source, LabelBitmap& out);
// The image twice: a turned image side by side (itself left, half-turned right), an unturned one one above
// the other (itself below, half-turned above).
bool DoubleLabelBitmap(const LabelBitmap& source, bool turned, LabelBitmap& out);
// The last row with a printed dot within the width; 0 when none has one.
int LastPrintedRow(const LabelBitmap& image);
// Continuous paper: the image cut after its last printed row, keeping at least minimumRows (blank rows added
// below when the image is shorter).
bool CutAfterLastPrintedRow(LabelBitmap& image, int minimumRows);
