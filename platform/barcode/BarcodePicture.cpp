#include "platform/barcode/BarcodePicture.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Per axis: the factor from frame to target, and whether edges are rounded to whole target units.
struct Axis {
    double scale = 1;
    bool round = false;

    double map(double v) const { return round ? std::round(v * scale) : v * scale; }
};

// The factor that makes a module a whole number of dots of dot target units each (kept as is below one dot).
double snappedScale(double module, double scale, double dot) {
    const double dots = module * scale / dot;
    if (dots < 1) {
        return scale;
    }
    return std::floor(dots + 1e-9) * dot / module;
}

} // namespace

BarcodePicture BarcodePicture::scaledTo(double targetWidth, double targetHeight, bool snapToPixels) const {
    return scaledTo(targetWidth, targetHeight, snapToPixels ? 1.0 : 0.0);
}

BarcodePicture BarcodePicture::scaledTo(double targetWidth, double targetHeight, double dot) const {
    BarcodePicture out;
    out.width = targetWidth;
    out.height = targetHeight;
    out.fontName = fontName;
    if (width <= 0 || height <= 0) {
        return out;
    }
    Axis ax{targetWidth / width, false};
    Axis ay{targetHeight / height, false};
    if (dot > 0) {
        // Edges are rounded to whole target units where a dot is one; on a coarser or finer canvas they lie
        // on the dot grid already.
        ax.round = ay.round = std::abs(dot - 1) < 1e-6;
        if (moduleWidth > 0) {
            ax.scale = snappedScale(moduleWidth, ax.scale, dot);
        }
        if (moduleHeight > 0) {
            // Square modules stay square: both axes take the smaller whole size.
            ax.scale = ay.scale = std::min(ax.scale, snappedScale(moduleHeight, ay.scale, dot));
        }
    }
    out.moduleWidth = moduleWidth * ax.scale;
    out.moduleHeight = moduleHeight * ay.scale;
    out.symbolWidth = symbolWidth * ax.scale;
    out.symbolHeight = symbolHeight * ay.scale;
    out.bars.reserve(bars.size());
    for (const BarcodeBar& b : bars) {
        const double left = ax.map(b.x), top = ay.map(b.y);
        out.bars.push_back({left, top, ax.map(b.x + b.width) - left, ay.map(b.y + b.height) - top});
    }
    out.hexagons.reserve(hexagons.size());
    for (const BarcodeHexagon& h : hexagons) {
        out.hexagons.push_back({h.x * ax.scale, h.y * ay.scale, h.diameter * ax.scale});
    }
    for (const BarcodeRing& r : rings) {
        out.rings.push_back({r.x * ax.scale, r.y * ay.scale, r.diameter * ax.scale, r.lineWidth * ax.scale});
    }
    for (const BarcodeText& t : texts) {
        out.texts.push_back(
            {t.text, t.x * ax.scale, t.y * ay.scale, t.width * ax.scale, t.height * ay.scale, t.align});
    }
    return out;
}

} // namespace platform
