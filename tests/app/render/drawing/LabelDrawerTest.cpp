// The label drawer: canvas and print-area geometry, the canvas cache, labels of text objects drawn to the
// 1-bit print canvas with each object's ink inside its frame, and 48 x 24 thumbnails.

#include "DrawingSupport.h"

#include "Models/core/Label/KbxLabel.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinTextLabelObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kLandscape = 1101, kPortrait = 1102, kNormal = 1201, kFolded = 1202;

// Width and length are in 1/300 inch, so at a resolution of 300 and scale 1 they are the canvas
// size in pixels.
std::unique_ptr<Label> makeLabel(float width, float length, int orientation, int form = kNormal) {
    auto label = std::make_unique<Label>();
    label->width = width;
    label->length = length;
    label->labelProperty.orientation = orientation;
    label->labelProperty.labelForm = form;
    return label;
}

RefPtr<CWinTextLabelObject> text(std::u16string_view chars, float x, float y, float w, float h) {
    auto o = RefPtr<CWinTextLabelObject>::adopt(new CWinTextLabelObject);
    auto property = std::make_unique<TextProperty>();
    property->faceName.assign(u"DejaVu Sans");
    o->property = std::move(property);
    // The position goes through the setter, but the size is written straight to the fields, in
    // units of 1/96 inch.
    o->SetPosition(x, y, 1);
    o->width = w;
    o->height = h;
    KBXStringAttribute a;
    a.faceName.assign(u"DejaVu Sans");
    // A string_view need not end in a zero, so the characters are copied into a string first. That
    // copy lasts only until the end of this statement.
    o->text.initialize(std::u16string(chars).c_str(), &a);
    // Comes last, once face name, frame and text are all in place for it to work from.
    o->Refresh();
    return o;
}

TEST(LabelDrawer, Geometry) {
    struct Row {
        const char* name;
        float width, length, m1, m2, m3, m4;
        int orientation, form, resolution;
        float scale;
        bool mono;
        int canvasW, canvasH;
        RECT area;
    };
    // Sizes are scaled by resolution / 300 and cut to whole pixels: 330 at 96 gives 105.6, so 105.
    // The zoom is applied before the cut, hence 211 at scale 2 and not 210. The margins 10, 20, 30
    // and 40 come off right, left, top and bottom in landscape, and off bottom, top, left and
    // right in portrait. The folded form starts at half the height, 165, and takes the larger
    // margin, 60, off the bottom: 270. In monochrome the canvas is only the print area, 1020 x
    // 260, which then starts at (0, 0).
    const Row rows[] = {
        {"landscape", 330, 1050, 0, 0, 0, 0, kLandscape, kNormal, 96, 1, false, 336, 105, {0, 0, 336, 105}},
        {"portrait", 330, 1050, 0, 0, 0, 0, kPortrait, kNormal, 96, 1, false, 105, 336, {0, 0, 105, 336}},
        {"margins landscape",
         330,
         1050,
         10,
         20,
         30,
         40,
         kLandscape,
         kNormal,
         300,
         1,
         false,
         1050,
         330,
         {20, 30, 1040, 290}},
        {"margins portrait",
         330,
         1050,
         10,
         20,
         30,
         40,
         kPortrait,
         kNormal,
         300,
         1,
         false,
         330,
         1050,
         {30, 20, 290, 1040}},
        {"folded uses the larger margin, lower half",
         330,
         1050,
         0,
         0,
         30,
         60,
         kLandscape,
         kFolded,
         300,
         1,
         false,
         1050,
         330,
         {0, 165, 1050, 270}},
        {"monochrome is the print area",
         330,
         1050,
         10,
         20,
         30,
         40,
         kLandscape,
         kNormal,
         300,
         1,
         true,
         1020,
         260,
         {0, 0, 1020, 260}},
        {"zoomed", 330, 1050, 0, 0, 0, 0, kLandscape, kNormal, 96, 2, false, 672, 211, {0, 0, 672, 211}},
    };
    for (const Row& row : rows) {
        auto label = makeLabel(row.width, row.length, row.orientation, row.form);
        label->m1 = row.m1, label->m2 = row.m2, label->m3 = row.m3, label->m4 = row.m4;
        // A new drawer for every row: one reused with the same geometry could answer FALSE, as
        // CanvasIsKeptWhileNothingChanged shows.
        CKbxLabelDrawer drawer;
        EXPECT_EQ(drawer.UpdateCanvas(nullptr, label.get(), row.resolution, row.scale, row.mono), TRUE)
            << row.name;
        EXPECT_EQ(drawer.canvasWidth(), row.canvasW) << row.name;
        EXPECT_EQ(drawer.canvasHeight(), row.canvasH) << row.name;
        const RECT& a = drawer.printArea();
        EXPECT_EQ((std::array{a.left, a.top, a.right, a.bottom}),
                  (std::array{row.area.left, row.area.top, row.area.right, row.area.bottom}))
            << row.name;
        EXPECT_EQ(drawer.canvasDC(), nullptr) << row.name;
    }
}

TEST(LabelDrawer, CanvasIsKeptWhileNothingChanged) {
    auto label = makeLabel(330, 1050, kLandscape);
    // One pixel is enough, because the size of the canvas comes from the label and not from the
    // reference; what counts is that it is not null.
    CDC reference(1, 1, CDC::Depth::Color);
    CKbxLabelDrawer drawer;
    ASSERT_EQ(drawer.UpdateCanvas(&reference, label.get(), 300, 1, TRUE), TRUE);
    CDC* canvas = drawer.canvasDC();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->depth(), CDC::Depth::Mono);
    EXPECT_EQ(canvas->width(), 1050);
    EXPECT_EQ(canvas->height(), 330);
    // TRUE means the canvas was rebuilt, FALSE that it still fits. After FALSE the pointer has to
    // be the same one; after a rebuild a pointer fetched earlier must be fetched again.
    EXPECT_EQ(drawer.UpdateCanvas(&reference, label.get(), 300, 1, TRUE), FALSE);
    EXPECT_EQ(drawer.canvasDC(), canvas);
    EXPECT_EQ(drawer.UpdateCanvas(&reference, label.get(), 203, 1, TRUE), TRUE);
    // 1050 * 203 / 300 is 710.5, cut to 710. Changing the resolution alone is enough to force the
    // rebuild.
    EXPECT_EQ(drawer.canvasWidth(), int(1050 * 203 / 300.0f));
    // Without a reference only the geometry is wanted: a rebuild drops the canvas.
    EXPECT_EQ(drawer.UpdateCanvas(nullptr, label.get(), 300, 1, TRUE), TRUE);
    EXPECT_EQ(drawer.canvasDC(), nullptr);
}

TEST(LabelDrawer, NoObjectsDrawNothingAndRestoreTheOrigin) {
    auto label = makeLabel(330, 1050, kLandscape);
    label->m2 = 30, label->m3 = 30;
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(nullptr, label.get(), 96, 1, FALSE);
    CDC view(400, 200, CDC::Depth::Color);
    // Differs from both zero and the origin passed below, so either a reset or a leftover shift
    // would show. A null object list is valid and draws nothing.
    view.SetViewportOrg(3, 4);
    const POINT origin{10, 10};
    drawer.DrawLabelObjects(nullptr, &view, &origin);
    EXPECT_EQ(view.GetViewportOrg().x, 3);
    EXPECT_EQ(view.GetViewportOrg().y, 4);
    EXPECT_TRUE(drawtest::inkBox(view.image()).empty());
}

// Without a label-type picture the background draws no paper of its own: the view's canvas shows through.
TEST(LabelDrawer, WithoutALabelTypePictureTheCanvasShowsThrough) {
    auto label = makeLabel(330, 1050, kLandscape);
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(nullptr, label.get(), 96, 1, FALSE);
    CDC view(400, 200, CDC::Depth::Color);
    view.FillSolidRect(RECT{0, 0, 400, 200}, RGB(0x80, 0x80, 0x80));
    const POINT origin{10, 10};
    drawer.DrawBackground(&view, &origin);
    // The label covers (10, 10) to (345, 114) on the view, so this pixel lies inside it and would
    // change if paper were drawn.
    EXPECT_EQ(qGray(view.image().pixel(30, 30)), 0x80);
}

// A 72 x 100 mm label (landscape: 100 mm across) with three texts, drawn for printing.
struct PrintedLabel {
    // Millimetres are turned into 1/300 inch here, while the texts use 1/96 inch. In their units
    // the label is about 378 x 272, so the widest text, ending at 360, and the lowest, ending at
    // 250, both fit.
    std::unique_ptr<Label> label = makeLabel(72 / 25.4f * 300, 100 / 25.4f * 300, kLandscape);
    std::vector<RefPtr<CWinTextLabelObject>> texts;
    PrintedLabel() {
        texts.push_back(text(u"Order 4711", 20, 20, 300, 60));
        texts.push_back(text(u"Ship to: Harbour Street 12", 20, 110, 340, 50));
        texts.push_back(text(u"FRAGILE", 200, 190, 150, 60));
        for (const auto& t : texts)
            label->root->addObject(t.get(), false);
    }
};

TEST(LabelDrawer, TextsOnThePrintCanvasStayInTheirFrames) {
    PrintedLabel printed;
    for (const int dpi : {203, 300}) {
        CDC reference(1, 1, CDC::Depth::Color);
        CKbxLabelDrawer drawer;
        ASSERT_EQ(drawer.UpdateCanvas(&reference, printed.label.get(), dpi, 1, TRUE), TRUE);
        // Read after UpdateCanvas, since it depends on the resolution just set. The frames below
        // have to be measured at the same scale the objects are drawn with.
        const float s = drawer.objectScale();
        for (std::size_t i = 0; i < printed.texts.size(); ++i) {
            // One object at a time, so that each ink box belongs to one frame.
            for (std::size_t j = 0; j < printed.texts.size(); ++j)
                printed.texts[j]->SetShown(j == i);
            OutputRenderingFlag = 1;
            // With no view given, the drawing goes to the drawer's own canvas. That canvas serves
            // all three texts in turn, so the ink box fits the frame only if the previous text is
            // gone from it.
            drawer.DrawLabelObjects(&printed.label->root->objects(), nullptr, nullptr);
            OutputRenderingFlag = 0;
            const drawtest::InkBox ink = drawtest::inkBox(drawer.canvasDC()->image());
            FloatPair p, z;
            printed.texts[i]->GetPosition(p, s);
            printed.texts[i]->GetSize(z, s);
            const std::string what = std::to_string(dpi) + " dpi, text " + std::to_string(i);
            // An ink box without ink cannot be compared with a frame, so the test stops here.
            ASSERT_FALSE(ink.empty()) << what;
            EXPECT_GE(ink.left, int(p.x)) << what;
            EXPECT_GE(ink.top, int(p.y)) << what;
            EXPECT_LE(ink.right, int(p.x + z.x)) << what;
            EXPECT_LE(ink.bottom, int(p.y + z.y)) << what;
        }
        // Only the last text is still shown after the loop. The whole label is drawn next, and the
        // same objects are used again for the other resolution.
        for (const auto& t : printed.texts)
            t->SetShown(1);
        OutputRenderingFlag = 1;
        // The background goes first so that it cannot cover the objects.
        drawer.DrawBackground(nullptr, nullptr);
        drawer.DrawLabelObjects(&printed.label->root->objects(), nullptr, nullptr);
        OutputRenderingFlag = 0;
        EXPECT_TRUE(drawtest::onlyBlackAndWhite(drawer.canvasDC()->image()));
        int stride = 0;
        const auto bits = drawer.canvasDC()->monoBits(&stride);
        // stride is the number of bytes in a row, including any padding, so the data has to hold
        // exactly that many for each row of the canvas.
        EXPECT_EQ(bits.size(), std::size_t(stride) * std::size_t(drawer.canvasHeight()));
        drawtest::saveRender(drawer.canvasDC()->image(), "label-drawer-print-" + std::to_string(dpi));
    }
}

TEST(LabelDrawer, ObjectsOutlinedOnlyOnTheCallersCanvas) {
    PrintedLabel printed;
    // A static setting shared by all drawers. It is cleared again after drawing, as later tests
    // would otherwise get outlines as well.
    CKbxLabelDrawer::showOutline = 1;
    CKbxLabelDrawer drawer;
    drawer.UpdateCanvas(nullptr, printed.label.get(), 96, 1, FALSE);
    // Leaves 10 pixels free on each side, matching the origin below.
    CDC view(drawer.canvasWidth() + 20, drawer.canvasHeight() + 20, CDC::Depth::Color);
    const POINT origin{10, 10};
    drawer.DrawBackground(&view, &origin);
    drawer.DrawLabelObjects(&printed.label->root->objects(), &view, &origin);
    CKbxLabelDrawer::showOutline = 0;
    // The light grey box of the first text, one pixel outside its frame.
    EXPECT_EQ(view.image().pixel(10 + 20 - 1, 10 + 40) & 0xFFFFFF, 0xC0C0C0u);
    drawtest::saveRender(view.image(), "label-drawer-view");
}

TEST(LabelDrawer, Thumbnails) {
    struct Row {
        const char* name;
        float width, length;
        int opaqueLeft, opaqueRight; // columns covered by the label
    };
    // The label is scaled to fit 48 x 24 with its proportions kept. 600 x 300 takes the factor
    // 0.08 and fills the box. The square becomes 24 x 24 with (48 - 24) / 2 = 12 free columns on
    // each side, so it covers 12 to 35.
    const Row rows[] = {
        {"twice as wide as high fills the box", 300, 600, 0, 47},
        {"square is centred at full height", 600, 600, 12, 35},
    };
    for (const Row& row : rows) {
        auto label = makeLabel(row.width, row.length, kLandscape);
        // The RefPtr from text() is gone at the end of this statement, so the object lasts until
        // the rendering only if the root holds it.
        label->root->addObject(text(u"Hi", 10, 10, 100, 60).get(), false);
        const auto image =
            CKbxLabelDrawer::RenderThumbnail(label.get(), RECT{0, 0, 48, 24}, &label->root->objects());
        ASSERT_NE(image, nullptr) << row.name;
        EXPECT_EQ(image->width(), 48);
        EXPECT_EQ(image->height(), 24);
        for (int x = 0; x < 48; ++x) {
            const bool covered = x >= row.opaqueLeft && x <= row.opaqueRight;
            // Columns beside the label have to be fully transparent, not white, so that the
            // thumbnail shows no bars there.
            EXPECT_EQ(qAlpha(image->pixel(x, 12)), covered ? 255 : 0) << row.name << " column " << x;
        }
        // The first and last rows are covered too, so in both cases the label uses the full height
        // of 24.
        EXPECT_EQ(qAlpha(image->pixel(row.opaqueLeft, 0)), 255) << row.name;
        EXPECT_EQ(qAlpha(image->pixel(row.opaqueLeft, 23)), 255) << row.name;
        drawtest::saveRender(*image,
                             std::string("label-thumbnail-") + (row.width == row.length ? "square" : "wide"));
    }
}

} // namespace
