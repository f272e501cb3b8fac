#pragma once
// Label images of real text for the raster benchmarks: set with an installed outline font at 203 dpi through
// QPainter, without anti-aliasing, and packed 1 bit a dot as the print engine hands them to the encoders.
// Needs a QGuiApplication (the font database lives in it).

#include "tests/fixtures/RasterSamples.h"

#include <string>

namespace kbxbench {

enum class TextSample {
    AddressLabel, // a sender line and a rule, an address of five lines of 10 to 16 points, a reference line
    DenseText,    // 8-point lines filling the label from top to bottom
};

// The face every sample is set in, "DejaVu Sans" (Debian's fonts-dejavu-core).
extern const char* const kSampleFace;

// Empty when the face is installed, else what was found in its place.
std::string checkSampleFace();

// The image of the sample on a width x height label; the dense text goes on to the bottom of any height.
// Each seed gives another text (another address, the words in another order) in the same layout.
kbxfixture::PackedImage renderTextSample(TextSample kind, int width, int height, unsigned seed);

// What makes an image cheap or dear to encode: the share of black dots, of rows with ink, of inked rows equal
// to the row above, and the colour changes of an inked row.
struct SampleStats {
    double black = 0, inkedRows = 0, repeatedRows = 0, changesPerRow = 0;
};
SampleStats measureSample(const kbxfixture::PackedImage& image);

} // namespace kbxbench
