// The printer image's own steps: row layout, turning, doubling and the continuous-paper cut.

#include "sdk/labelservice/LabelBitmap.h"
#include "sdk/labelservice/CKBXApp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// An image from rows of '.' and '#'.
LabelBitmap picture(const std::vector<std::string>& rows) {
    LabelBitmap image;
    // The first row sets the width, so there must be at least one row and no later row may be
    // shorter. Only '#' dots are written; the '.' dots rely on reset leaving the image blank.
    image.reset(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (rows[y][x] == '#')
                image.setDot(x, y);
    return image;
}

// The reverse of picture(). It reads dot by dot within the width, so unused bits at the end of a
// row do not show in the result.
std::vector<std::string> text(const LabelBitmap& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; ++y) {
        std::string row;
        for (int x = 0; x < image.width; ++x)
            row += image.dot(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(LabelBitmap, RowLayout) {
    struct Row {
        // The pixel bytes are the width divided by 8, rounded up; the row bytes round that up to
        // an even count. A width of 17 needs 3 pixel bytes and takes 4 per row.
        int width, pixelBytes, rowBytes;
    };
    // 203: the worked example (26 bytes, the last keeping 3 bits); the others the even row rule.
    const Row rows[] = {{203, 26, 26}, {1, 1, 2},     {8, 1, 2},    {16, 2, 2},
                        {17, 3, 4},    {575, 72, 72}, {576, 72, 72}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(LabelBitmap::pixelBytes(rows[i].width), rows[i].pixelBytes) << "row " << i;
        EXPECT_EQ(LabelBitmap::rowBytes(rows[i].width), rows[i].rowBytes) << "row " << i;
    }
    // A black canvas 203 wide: every pixel byte full but the last, which keeps its 3 leftmost bits.
    QImage black(210, 2, QImage::Format_RGB32);
    // The canvas is 7 columns wider than the 203 asked for and black there too, so a conversion
    // that copied whole bytes would leave ink past the width.
    black.fill(Qt::black);
    LabelBitmap image;
    ASSERT_TRUE(LabelBitmapFromCanvas(black, 203, 2, image));
    EXPECT_EQ(image.bytesPerRow, 26);
    EXPECT_EQ(image.rows[24], 0xFF);
    // 203 is 25 * 8 + 3, so byte 25 holds three dots, leftmost in the highest bits: 0xE0.
    EXPECT_EQ(image.rows[25], 0xE0);
    EXPECT_EQ(image.rows[26 + 25], 0xE0);
}

TEST(LabelBitmap, TurnsAndDoubles) {
    const LabelBitmap source = picture({"##.", "..."});
    LabelBitmap turned, half, doubledTurned, doubledUpright;
    ASSERT_TRUE(TurnClockwise(source, turned));
    // The top-left corner goes to the top-right corner; the top edge runs down the right edge.
    EXPECT_EQ(text(turned), (std::vector<std::string>{".#", ".#", ".."}));
    ASSERT_TRUE(TurnHalf(source, half));
    EXPECT_EQ(text(half), (std::vector<std::string>{"...", ".##"}));
    // The flag chooses the side: true puts the copies next to each other and doubles the width,
    // false stacks them and doubles the height.
    ASSERT_TRUE(DoubleLabelBitmap(source, true, doubledTurned));
    EXPECT_EQ(text(doubledTurned), (std::vector<std::string>{"##....", "....##"}))
        << "itself left, turned right";
    ASSERT_TRUE(DoubleLabelBitmap(source, false, doubledUpright));
    EXPECT_EQ(text(doubledUpright), (std::vector<std::string>{"...", ".##", "##.", "..."}))
        << "itself below, turned above";
}

// The turn works on blocks of 8 x 8 dots: sizes that are no multiple of 8 either way, against the plain rule.
TEST(LabelBitmap, TurnOfEveryBlockShape) {
    const std::pair<int, int> sizes[] = {{1, 1}, {8, 8}, {13, 5}, {9, 17}, {203, 31}, {64, 3}, {3, 64}};
    // A fixed seed gives the same dots on every run, so a failure can be repeated. It carries on
    // from size to size, so the patterns differ.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        LabelBitmap source;
        ASSERT_TRUE(source.reset(sizes[i].first, sizes[i].second));
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Bit 16 is taken because the low bits of such a generator repeat quickly; the
                // lowest one merely alternates.
                if ((seed >> 16) & 1)
                    source.setDot(x, y);
            }
        LabelBitmap turned;
        ASSERT_TRUE(TurnClockwise(source, turned));
        ASSERT_EQ(turned.width, source.height) << "size " << i;
        ASSERT_EQ(turned.height, source.width) << "size " << i;
        LabelBitmap expected;
        ASSERT_TRUE(expected.reset(source.height, source.width));
        // The plain rule sends dot (x, y) to (height - 1 - y, x): in the 13 x 5 image, (12, 0)
        // goes to (4, 12).
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                if (source.dot(x, y))
                    expected.setDot(source.height - 1 - y, x);
        // Whole row buffers are compared, which is stricter than comparing dots: a stray bit past
        // the width or in the pad byte fails too. The turned 13 x 5 image is 5 wide, so each row
        // has 3 unused bits and a pad byte.
        EXPECT_TRUE(turned.rows == expected.rows)
            << "size " << i << ": " << sizes[i].first << " x " << sizes[i].second;
    }
}

TEST(LabelBitmap, ContinuousCut) {
    struct Row {
        // A lastInkRow of -1 means a blank image. The expected height is the larger of lastInkRow
        // + 1 and 163.
        int height, lastInkRow, width, inkColumn, expectedHeight;
        const char* why;
    };
    const Row rows[] = {
        {400, 99, 64, 3, 163, "last printed row 99: at least 163 rows"},
        {400, 200, 64, 3, 201, "last printed row 200: 201 rows"},
        {100, 50, 64, 3, 163, "shorter than 163: blank rows added"},
        {400, 250, 203, 202, 251, "ink only in the last pixel byte counts"},
        {400, -1, 64, 0, 163, "no ink at all"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        LabelBitmap image;
        ASSERT_TRUE(image.reset(rows[i].width, rows[i].height));
        if (rows[i].lastInkRow >= 0) {
            // In the 203-wide row, column 202 lies in byte 25. A scan of width / 8 = 25 whole
            // bytes would miss it and cut to 163 instead of 251.
            image.setDot(rows[i].inkColumn, rows[i].lastInkRow);
            // The second dot at the top makes sure the cut follows the last inked row and not the
            // first one found.
            image.setDot(rows[i].inkColumn, 0);
        }
        ASSERT_TRUE(CutAfterLastPrintedRow(image, kMinimumContinuousRows));
        EXPECT_EQ(image.height, rows[i].expectedHeight) << "row " << i << ": " << rows[i].why;
        // The buffer must shrink or grow together with the height.
        EXPECT_EQ(image.byteCount(), std::size_t(image.bytesPerRow) * image.height) << "row " << i;
        // For the 100-row image this also covers rows 100 to 162, which the call added and which
        // must be blank.
        for (int y = std::max(rows[i].lastInkRow, 0) + 1; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_FALSE(image.dot(x, y)) << "row " << i << ": blank below the cut";
    }
    // Paper type edges: 48000 to 48299 are continuous.
    const std::pair<std::uint32_t, bool> types[] = {
        {47999, false}, {48000, true}, {48005, true}, {48299, true}, {48300, false}};
    for (std::size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(isContinuousPaper(types[i].first), types[i].second) << "type row " << i;
}

// The reply's rows go behind its 576-byte head: an image that does not fit the data area is refused, and
// nothing is written.
TEST(LabelBitmap, ReplyImageMustFitTheDataArea) {
    std::vector<BYTE> area(kShmDataSize, 0xEE);
    struct Row {
        int width, height;
        bool fits;
    };
    // 0x500000 - 576 bytes are free: 5000 bytes per row fit 1048 rows, not 1049.
    const Row rows[] = {{40000, 1048, true}, {40000, 1049, false}, {203, 10, true}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Refilling for every row keeps the image written by an earlier row from upsetting the
        // untouched check of a refused one.
        std::fill(area.begin(), area.end(), 0xEE);
        LabelBitmap image;
        ASSERT_TRUE(image.reset(rows[i].width, rows[i].height));
        // A single dot at the start of the last row shows, as 0x80 in the final check, that the
        // rows lie at the right distance from the head. For 203 x 10 that is byte 576 + 9 * 26 =
        // 810.
        image.setDot(0, rows[i].height - 1);
        EXPECT_EQ(CKBXApp::WriteLabelBitmap(area.data(), image), rows[i].fits) << "row " << i;
        if (!rows[i].fits) {
            EXPECT_TRUE(std::all_of(area.begin(), area.end(), [](BYTE b) { return b == 0xEE; }))
                << "row " << i;
            continue;
        }
        // Only the low byte of the width is compared: 40000 is 0x9C40, so 0x40 is expected here.
        EXPECT_EQ(area[544 + 4], BYTE(rows[i].width)) << "row " << i << ": width";
        EXPECT_EQ(area[544 + 16], 1) << "row " << i << ": planes";
        EXPECT_EQ(area[544 + 20], 1) << "row " << i << ": bits per pixel";
        EXPECT_EQ(area[576 + std::size_t(rows[i].height - 1) * image.bytesPerRow], 0x80) << "row " << i;
    }
}

} // namespace
