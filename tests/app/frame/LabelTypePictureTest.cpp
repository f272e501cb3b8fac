// The delivered label types' pictures under the started application: the drawer draws each stock's shape
// under the label (round, rounded corners, torn ends) with its shadow.

#include "LabelTestSupport.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/KbxLabelTypeList.h"
#include "app/render/CDC.h"
#include "app/render/CKbxLabelDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>

using frametest::LabelAppTest;

namespace {

using LabelTypePictureTest = LabelAppTest;

constexpr int kLandscape = 1101;
constexpr QRgb kBackground = 0xFF808080;

TEST_F(LabelTypePictureTest, TheDrawerDrawsEachStocksShapeUnderTheLabel) {
    struct Row {
        std::uint32_t type;
        const char* stock;
        bool cornerIsPaper;    // the canvas's corner region (an eighth in) is the label's face
        bool edgeMiddleIsTorn; // the left edge column changes between paper and background
    };
    // From the delivered stock table.
    const Row rows[] = {
        {45401, "round label", false, false},
        {40001, "die-cut address label", true, false},
        {48005, "liner-free continuous", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stock);
        const std::shared_ptr<KBXLabelType> type = findLabelType(row.type);
        ASSERT_NE(type, nullptr) << row.type << " is delivered";
        ASSERT_FALSE(type->picturePath.isNull());
        Label label;
        label.labelTypeId = row.type;
        label.labelProperty.labelTypeId = row.type;
        label.labelProperty.orientation = kLandscape;
        label.width = type->dataEntries.at(0).width;
        label.length = type->dataEntries.at(0).length ? type->dataEntries.at(0).length : 900;
        CKbxLabelDrawer drawer;
        drawer.UpdateCanvas(nullptr, &label, 96, 1, FALSE);
        const int w = drawer.canvasWidth(), h = drawer.canvasHeight();
        ASSERT_GT(w, 40);
        ASSERT_GT(h, 40);
        CDC view(w + 20, h + 40, CDC::Depth::Color);
        view.FillSolidRect(RECT{0, 0, w + 20, h + 40}, RGB(0x80, 0x80, 0x80));
        const POINT origin{5, 5};
        drawer.DrawBackground(&view, &origin);
        const QImage& drawn = view.image();
        auto paper = [&](int x, int y) { return qGray(drawn.pixel(origin.x + x, origin.y + y)) > 0xF0; };
        EXPECT_TRUE(paper(w / 2, h / 2)) << "the label's face";
        EXPECT_FALSE(paper(0, 0)) << "outside the label's corner";
        EXPECT_EQ(paper(w / 8, h / 8), row.cornerIsPaper);
        // Near the left edge, a torn end shows paper and no paper by turns.
        int changes = 0;
        for (int x = 1; x <= 4; ++x) {
            int column = 0;
            for (int y = h / 4; y < h - h / 4; ++y)
                column += paper(x, y) != paper(x, y - 1);
            changes = std::max(changes, column);
        }
        EXPECT_EQ(changes > 4, row.edgeMiddleIsTorn) << changes << " changes near the left edge";
        EXPECT_NE(drawn.pixel(origin.x + w / 2, origin.y + h + 1), kBackground) << "the shadow";
    }
}

} // namespace
