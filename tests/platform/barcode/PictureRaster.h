#pragma once
// Test helper: paints a barcode picture (already in pixels) into an 8-bit gray image with a white margin, the
// way a printer would see it, for decoders and pixel checks. Text is left out.

#include "platform/barcode/BarcodePicture.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace kbxtest {

struct GrayImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // 0 black, 255 white, rows top first

    bool black(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] < 128; }
};

inline GrayImage rasterize(const platform::BarcodePicture& p, int margin) {
    GrayImage img;
    img.width = static_cast<int>(std::ceil(p.width)) + 2 * margin;
    img.height = static_cast<int>(std::ceil(p.height)) + 2 * margin;
    img.pixels.assign(static_cast<std::size_t>(img.width) * img.height, 255);
    const auto set = [&](int x, int y, std::uint8_t v) {
        if (x >= 0 && y >= 0 && x < img.width && y < img.height) {
            img.pixels[static_cast<std::size_t>(y) * img.width + x] = v;
        }
    };
    // A pixel belongs to a shape when its centre does.
    for (const auto& b : p.bars) {
        const int x0 = static_cast<int>(std::lround(b.x)), x1 = static_cast<int>(std::lround(b.x + b.width));
        const int y0 = static_cast<int>(std::lround(b.y)), y1 = static_cast<int>(std::lround(b.y + b.height));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                set(x + margin, y + margin, 0);
            }
        }
    }
    const double root3 = std::sqrt(3.0);
    for (const auto& h : p.hexagons) {
        const double r = h.diameter / 2;
        for (int y = static_cast<int>(h.y - r) - 1; y <= static_cast<int>(h.y + r) + 1; ++y) {
            for (int x = static_cast<int>(h.x - r) - 1; x <= static_cast<int>(h.x + r) + 1; ++x) {
                const double dx = std::abs(x + 0.5 - h.x), dy = std::abs(y + 0.5 - h.y);
                if (dx <= r * root3 / 2 && dy <= r - dx / root3) {
                    set(x + margin, y + margin, 0);
                }
            }
        }
    }
    for (const auto& ring : p.rings) {
        const double outer = (ring.diameter + ring.lineWidth) / 2,
                     inner = (ring.diameter - ring.lineWidth) / 2;
        for (int y = static_cast<int>(ring.y - outer) - 1; y <= static_cast<int>(ring.y + outer) + 1; ++y) {
            for (int x = static_cast<int>(ring.x - outer) - 1; x <= static_cast<int>(ring.x + outer) + 1;
                 ++x) {
                const double d = std::hypot(x + 0.5 - ring.x, y + 0.5 - ring.y);
                if (d >= inner && d <= outer) {
                    set(x + margin, y + margin, 0);
                }
            }
        }
    }
    return img;
}

} // namespace kbxtest
