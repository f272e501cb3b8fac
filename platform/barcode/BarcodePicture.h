#pragma once
// The barcode as geometry: black bars, MaxiCode hexagons and rings, and the human-readable text, laid out in
// the rectangle it was made for. Any painter can replay it; scaledTo() maps it onto a device rectangle and
// can snap modules to whole device pixels so that dense symbols stay readable at low resolutions.

#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace platform {

struct BarcodeBar {
    double x = 0, y = 0, width = 0, height = 0;
};

// A hexagon with one vertex up and one down; diameter is the distance between opposite vertices.
struct BarcodeHexagon {
    double x = 0, y = 0, diameter = 0;
};

// A ring drawn as a stroked circle: diameter of the stroke's centre line and the stroke width.
struct BarcodeRing {
    double x = 0, y = 0, diameter = 0, lineWidth = 0;
};

enum class BarcodeTextAlign { Centre = 0, Left = 1, Right = 2 };

// One run of human-readable characters. The box spans the text's line height; x is the anchor named by align
// (the centre, the left edge or the right edge); width is the room the symbol leaves for it.
struct BarcodeText {
    std::u16string text;
    double x = 0, y = 0, width = 0, height = 0;
    BarcodeTextAlign align = BarcodeTextAlign::Centre;
};

class BarcodePicture {
public:
    // The rectangle the picture was made for (the frame), and the part of it the symbol occupies (from 0, 0).
    double width = 0, height = 0;
    double symbolWidth = 0, symbolHeight = 0;
    // Frame units per module; moduleHeight is 0 when rows are stretched to the frame rather than square.
    double moduleWidth = 0, moduleHeight = 0;

    std::vector<BarcodeBar> bars;
    std::vector<BarcodeHexagon> hexagons;
    std::vector<BarcodeRing> rings;
    std::vector<BarcodeText> texts;
    std::u16string fontName; // empty: the painter's default face

    // The picture stretched from its frame onto targetWidth x targetHeight. With snapToPixels the module size
    // becomes a whole number of target units (never below one), so the symbol may end short of the target.
    BarcodePicture scaledTo(double targetWidth, double targetHeight, bool snapToPixels) const;
    // The same with modules of a whole number of dots of another device, dot target units each (0: no
    // snapping, 1: whole target units): a canvas then shows the symbol at the size that device prints it.
    BarcodePicture scaledTo(double targetWidth, double targetHeight, double dot) const;
};

} // namespace platform
#pragma GCC visibility pop
