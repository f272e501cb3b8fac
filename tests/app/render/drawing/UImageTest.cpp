// Bitmap utilities: gray conversion, 1-bit bitmaps, and transfers turned exactly to the bit.

#include "DrawingSupport.h"

#include "app/render/UImage.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Returns the first gray value of the image. The image comes by value, so CreateRawImage gets a
// pointer to a copy and not to the caller's own object. A null result records a failure and yields
// 0, so a caller that expects 0 still fails.
std::uint8_t grayOfPixel(QImage image) {
    RawGrayImagePtr raw(UImage::CreateRawImage(&image, 0));
    EXPECT_TRUE(raw);
    return raw ? raw->pixels()[0] : 0;
}

TEST(UImage, GrayFromTwentyFourAndThirtyTwoBits) {
    struct Row {
        QRgb pixel;
        int gray;
    } rows[] = {
        {qRgb(255, 255, 255), 255}, {qRgb(255, 0, 0), 76}, {qRgb(0, 255, 0), 153}, {qRgb(0, 0, 255), 25}};
    // The primaries fit weights of 0.3, 0.6 and 0.1 with the fraction cut off: 76.5 gives 76, 153
    // stays and 25.5 gives 25. White must still reach 255, though 76 + 153 + 25 is 254, so cutting
    // each channel separately would fail.
    for (const Row& r : rows) {
        QImage image(1, 1, QImage::Format_RGB888);
        image.setPixel(0, 0, r.pixel);
        EXPECT_EQ(grayOfPixel(image), r.gray) << std::hex << r.pixel;
    }
    // Alphas that differ: blended over white. Alphas all alike: read as 24 bits.
    QImage mixed(2, 1, QImage::Format_ARGB32);
    // Both pixels are black and differ in alpha alone, so 255 against 0 can come from nothing but
    // the blending.
    mixed.setPixel(0, 0, qRgba(0, 0, 0, 0));
    mixed.setPixel(1, 0, qRgba(0, 0, 0, 255));
    RawGrayImagePtr raw(UImage::CreateRawImage(&mixed, 0));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->pixels()[0], 255);
    EXPECT_EQ(raw->pixels()[1], 0);
    // With a single pixel the alphas cannot differ, so alpha 0 is ignored and black reads as 0;
    // blending would give 255.
    QImage uniform(1, 1, QImage::Format_ARGB32);
    uniform.setPixel(0, 0, qRgba(0, 0, 0, 0));
    EXPECT_EQ(grayOfPixel(uniform), 0);
}

TEST(UImage, IndexedImagesWithAndWithoutTheirTable) {
    QImage image(1, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    // Index 1 is red in the table: flag 0 looks the colour up and gives 76, flag 1 hands back the
    // bare index.
    image.setPixel(0, 0, 1);
    RawGrayImagePtr withTable(UImage::CreateRawImage(&image, 0));
    RawGrayImagePtr indices(UImage::CreateRawImage(&image, 1));
    ASSERT_TRUE(withTable && indices);
    EXPECT_EQ(withTable->pixels()[0], 76);
    EXPECT_EQ(indices->pixels()[0], 1);
    EXPECT_EQ(withTable->pixelCount, 1u);
}

TEST(UImage, MonoBitmapThresholdIsEightyOne) {
    // 80 and 81 sit on either side of the limit: 80 still becomes index 0, 81 is the first value
    // to become index 1.
    const std::uint8_t gray[] = {80, 81, 0, 255};
    std::unique_ptr<CBitmap> bitmap(UImage::CreateMonoBitmap(4, 1, gray));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->image().pixelIndex(0, 0), 0);
    EXPECT_EQ(bitmap->image().pixelIndex(1, 0), 1);
    EXPECT_EQ(bitmap->image().pixelIndex(2, 0), 0);
    EXPECT_EQ(bitmap->image().pixelIndex(3, 0), 1);
    EXPECT_EQ(UImage::CreateMonoBitmap(4, 1, nullptr), nullptr);
    // Back to gray comes upright and unchanged in black and white.
    RawGrayImagePtr back(UImage::CreateRawImage(&bitmap->image(), 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels()[1], 255);
    EXPECT_EQ(back->pixels()[2], 0);
}

TEST(UImage, TransferCornersPickTurnAndRectangle) {
    // p0 is where the source's top left corner lands, p1 its top right and p2 its bottom left. In
    // the first row p0 to p1 runs up from y 50 to 20 and p0 to p2 runs right from x 10 to 40, so
    // the box is left 10, top 20, 30 by 30.
    struct Row {
        POINT p0, p1, p2;
        int left, top, width, height;
    } rows[] = {
        {{10, 50}, {10, 20}, {40, 50}, 10, 20, 30, 30}, // 90 degrees
        {{5, 5}, {25, 5}, {5, 15}, 5, 5, 20, 10},       // no turn
        {{25, 15}, {5, 15}, {25, 5}, 5, 5, 20, 10},     // 180 degrees
        {{40, 20}, {40, 50}, {10, 20}, 10, 20, 30, 30}, // 270 degrees
        {{0, 0}, {10, 3}, {2, 10}, 0, 0, 0, 0},         // not a rectangle: nothing
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        CDC source(30, 30, CDC::Depth::Mono), target(60, 60, CDC::Depth::Mono);
        // No row expects -1, so the zeros of the last row prove that the call writes its outputs
        // even when it rejects the corners.
        int l = -1, t = -1, w = -1, h = -1;
        UImage::TransferBitmap(&target, r.p0, r.p1, r.p2, &source, 0, 0, 20, 10, &l, &t, &w, &h, false);
        EXPECT_EQ(l, r.left) << "row " << i;
        EXPECT_EQ(t, r.top) << "row " << i;
        EXPECT_EQ(w, r.width) << "row " << i;
        EXPECT_EQ(h, r.height) << "row " << i;
    }
}

// The same seed gives the same picture on each run, as the standard fixes the sequence of
// std::mt19937.
QImage randomMono(int w, int h, unsigned seed) {
    QImage image(w, h, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, random() & 1);
    return image;
}

TEST(UImage, QuarterTurnsAreExactToTheBit) {
    // Neither 37 nor 13 is a multiple of 8, so rows end inside a byte both before and after the
    // turn, which exposes mistakes with padding bits.
    const QImage image = randomMono(37, 13, 7);
    const QImage turned = UImage::turnMono(image, 90);
    ASSERT_EQ(turned.width(), 13);
    ASSERT_EQ(turned.height(), 37);
    // A counterclockwise turn: (36, 0) goes to (0, 0) and (0, 0) goes to (0, 36).
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(turned.pixelIndex(y, 36 - x), image.pixelIndex(x, y)) << x << "," << y;
    EXPECT_EQ(UImage::turnMono(UImage::turnMono(image, 180), 180), image);
    EXPECT_EQ(UImage::turnMono(UImage::turnMono(image, 90), 270), image);
}

TEST(UImage, TurnedTransferLandsEveryPixel) {
    // A source with one black pixel at (2, 1) of a 6 x 3 rectangle, turned by 90 degrees into (10, 20).
    CDC source(6, 3, CDC::Depth::Mono);
    // RECT leaves out its right and bottom edges, so {2, 1, 3, 2} is one pixel.
    source.FillSolidRect(RECT{2, 1, 3, 2}, RGB(0, 0, 0));
    CDC target(40, 40, CDC::Depth::Mono);
    UImage::TransferBitmap(&target, POINT{10, 26}, POINT{10, 20}, POINT{13, 26}, &source, 0, 0, 6, 3, nullptr,
                           nullptr, nullptr, nullptr, false);
    // (x, y) -> (y, W - 1 - x): (2, 1) -> (1, 3) in the turned 3 x 6 block.
    EXPECT_EQ(drawtest::inkBox(target.image()), (drawtest::InkBox{11, 23, 11, 23}));
}

TEST(UImage, TransparentTransferKeepsTheDestinationUnderWhite) {
    CDC source(4, 1, CDC::Depth::Mono);
    source.FillSolidRect(RECT{0, 0, 1, 1}, RGB(0, 0, 0));
    CDC target(4, 1, CDC::Depth::Mono);
    target.FillSolidRect(RECT{3, 0, 4, 1}, RGB(0, 0, 0));
    // The source has ink at x 0 and the target at x 3. An opaque copy would erase x 3 and shrink
    // the ink box to one pixel.
    UImage::TransferBitmap(&target, POINT{0, 0}, POINT{4, 0}, POINT{0, 1}, &source, 0, 0, 4, 1, nullptr,
                           nullptr, nullptr, nullptr, true);
    EXPECT_EQ(drawtest::inkBox(target.image()), (drawtest::InkBox{0, 0, 3, 0}));
    // The box gives the outer bounds alone, so a pixel between the two ends is probed as well.
    EXPECT_FALSE(drawtest::isInk(target.image().pixel(1, 0)));
}

TEST(UImage, IconsBecomeFortyEightByTwentyFourPngs) {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QByteArray png;
    ASSERT_TRUE(IconToPngImage(&png, &icon));
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG"));
    EXPECT_EQ(back.size(), QSize(48, 24));
    EXPECT_EQ(qAlpha(back.pixel(40, 20)), 0);
    EXPECT_EQ(qRed(back.pixel(1, 1)), 255);
}

} // namespace
