// A logo's dots: the grey of each pixel and the threshold that makes it black or white, with and without
// error diffusion.

#include "sdk/api/ImageBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Rgb {
    BYTE r, g, b;
};

// The dots of a one-row image (true: black), one pixel per colour.
std::vector<bool> dotsOf(const std::vector<Rgb>& row, BYTE option) {
    platform::DecodedImage image;
    image.width = int(row.size());
    image.height = 1;
    for (const Rgb& c : row)
        image.pixels.insert(image.pixels.end(), {c.b, c.g, c.r}); // blue, green, red
    std::vector<BYTE> buffer;
    ImageDimensions d;
    std::vector<bool> dots;
    if (CreateDataBufFromImage(image, buffer, d, 0, 0, option) == 0)
        return dots;
    for (std::size_t x = 0; x < row.size(); ++x)
        dots.push_back(buffer[x / 8] & (0x80 >> (x % 8)));
    return dots;
}

} // namespace

TEST(LogoDots, TheGreyOfAPixelAndTheThresholdOfEachMode) {
    struct Case {
        const char* what;
        Rgb colour;
        bool blackByThreshold;
        bool blackByDiffusion;
    } const cases[] = {
        {"grey 128: the threshold keeps only what lies above it as white", {128, 128, 128}, true, false},
        {"grey 129", {129, 129, 129}, false, false},
        {"grey 127", {127, 127, 127}, true, true},
        {"green-heavy: (77 R + 153 G + 26 B) / 256 = 130", {5, 215, 0}, false, false},
        {"blue-heavy: 126 by those weights", {0, 171, 243}, true, true},
        {"black", {0, 0, 0}, true, true},
        {"white", {255, 255, 255}, false, false},
    };
    for (const Case& c : cases) {
        // Alone in its row, so that no error of a neighbour reaches it.
        EXPECT_EQ(dotsOf({c.colour}, 1), std::vector<bool>{c.blackByThreshold}) << c.what << " (threshold)";
        EXPECT_EQ(dotsOf({c.colour}, 0), std::vector<bool>{c.blackByDiffusion}) << c.what << " (diffusion)";
    }
}
