#pragma once
// The 1-bit label image of a print job between the canvas and the encoder (1 black, the leftmost dot in the
// most significant bit, the top row first, rows of `stride` bytes), and the steps the engine takes on it:
// the turn for the paper's feed direction, the fold of a folded label, and the rows the current series is
// sent (masked to the width, cut short on continuous paper).

#include "app/render/RasterImage.h"

#include <cstdint>
#include <vector>

class QImage;

struct PrintBitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bits;

    // An image of width x height, white, or left as the room held it for a step that writes every byte
    // (a run's labels of one size then take no fill at all); false (and empty) when memory cannot be had.
    enum class Fill { White, Unset };
    bool allocate(int w, int h, Fill fill = Fill::White);
    bool dot(int x, int y) const { return (bits[std::size_t(y) * stride + (x >> 3)] >> (7 - (x & 7))) & 1u; }
    void setDot(int x, int y) { bits[std::size_t(y) * stride + (x >> 3)] |= std::uint8_t(0x80u >> (x & 7)); }
};

// The dots of a monochrome canvas (8-bit gray pixels, only black and white) with white margins of the given
// dots around them (each at least 0), then, when turn is set, turned by 90 degrees clockwise (the top row
// becomes the right-hand column), in one pass over the canvas. False without memory or for another format.
bool placedBitsOfMonoCanvas(const QImage& canvas, int left, int top, int right, int bottom, bool turn,
                            PrintBitmap& out);

// Turned by 180 degrees. False without memory.
bool turnHalf(const PrintBitmap& in, PrintBitmap& out);
// A folded label's two halves: sideBySide puts the image at the left and its 180-degree turn at the right
// (2W x H); otherwise the image is the lower half and its turn the upper half (W x 2H). False without memory.
bool foldLabel(const PrintBitmap& in, bool sideBySide, PrintBitmap& out);

// Rows of ceil(W / 8) bytes with the dots beyond the width cleared, as the current series takes them. On
// continuous paper the image ends after its last row with ink, but holds at least minimumRows rows (white
// rows added). False without memory.
struct CurrentSeriesRows {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<std::uint8_t> bits;
};
bool currentSeriesRows(const PrintBitmap& in, bool continuousPaper, int minimumRows, CurrentSeriesRows& out);
// Those rows as the encoder reads them: the image itself when no white row is added (the encoder leaves out
// the dots beyond the width itself), else the rows made into spare. False without memory.
bool currentSeriesRaster(const PrintBitmap& in, bool continuousPaper, int minimumRows,
                         CurrentSeriesRows& spare, RasterImage& out);
