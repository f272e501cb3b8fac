// The label view and its rulers: where the canvas stands, the zoom steps and the automatic zoom as tables,
// the zoom commands and the zoom box in step, units and rulers, the ruler's ticks, and the painted buffer
// checked by structure (what an object adds lies inside the label's area and grows with the zoom).

#include "LabelTestSupport.h"

#include "app/frame/CRulerView.h"

#include <QApplication>
#include <QComboBox>

#include <gtest/gtest.h>

using frametest::LabelAppTest;
using frametest::makeObject;

namespace {

// Checks the label view and its rulers in two ways. The placement, fitting zoom and tick
// calculations are called directly with tables of numbers, without the fixture. The other tests
// start the application through the fixture, send menu commands through its router and then read
// the result from the view, the settings and the menu marks, so one command is checked in several
// places at once. The application object and the drawer's outline flag are shared beyond a single
// view, which is why commands that toggle them are run a second time. The painted buffer is judged
// by the difference between two renderings rather than by a stored picture.
class LabelViewTest : public LabelAppTest {
protected:
    // The order matters: the base SetUp fills frame, document and view, and only then can the
    // frame be shown.
    void SetUp() override {
        LabelAppTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code would go on and use a frame that may still be null.
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        frame->show();
        // Delivers the pending show and resize events, so that the tests read positions belonging
        // to the shown window.
        QApplication::processEvents();
    }
    // Asks the router for the command's present state, as a menu mark would show it, without
    // executing the command.
    bool checked(std::uint32_t command) const { return frametest::app().router().update(command).checked(); }
};

// The bounding box of the pixels that differ between two images of one size (empty when none do).
QRect differingPixels(const QImage& a, const QImage& b) {
    // Starts as a null rectangle, which QRect's union ignores, so the first differing pixel alone
    // sets the box. Differences at (3, 4) and (10, 6) give left 3, top 4, width 8 and height 3.
    // Only the area common to both images is compared.
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// The input is the window (cw, ch), the canvas (w, h) and the ruler band; the result is the scroll
// size and the canvas origin. In the first row the room beside the band is 800 - 20 = 780, so x is
// 20 + (780 - 400) / 2 = 210, and y is 20 + (580 - 300) / 2 = 160. A canvas larger than the room
// starts at the band, and the scroll size becomes canvas plus band: 900 + 20 = 920. Each axis is
// decided by itself.
TEST(LabelViewPlacement, CanvasPlacementTable) {
    struct Row {
        int cw, ch, w, h, band;
        int sx, sy, ox, oy;
        const char* what;
    };
    static const Row rows[] = {
        {800, 600, 400, 300, 20, 800, 600, 210, 160, "centred right of and below the ruler band"},
        {800, 600, 400, 300, 0, 800, 600, 200, 150, "centred in the whole window without rulers"},
        {800, 600, 900, 300, 20, 920, 600, 20, 160,
         "a wider canvas starts after the band and widens the scroll"},
        {800, 600, 400, 590, 20, 800, 610, 210, 20, "a taller canvas likewise"},
        {800, 600, 780, 580, 20, 800, 600, 20, 20, "exactly the room right of and below the band"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const CKBXView::Placement p = CKBXView::placeCanvas(r.cw, r.ch, r.w, r.h, r.band);
        EXPECT_EQ(p.scrollWidth, r.sx) << "row " << i << ": " << r.what;
        EXPECT_EQ(p.scrollHeight, r.sy) << "row " << i << ": " << r.what;
        EXPECT_EQ(p.origin, QPoint(r.ox, r.oy)) << "row " << i << ": " << r.what;
    }
}

// The label size is given at the current zoom, so it is first brought back to 100 % and then tried
// at the steps from 100 % down. A step fits only if the label is strictly smaller than the window
// less the margin. 1000 pixels in a 500-pixel window fail at 50 % because 500 is not below 500,
// which leaves 25 %. That is also the smallest answer, given even when the label does not fit.
TEST(LabelViewPlacement, FittingZoomTable) {
    struct Row {
        int w, h; // label pixels at zoom
        float zoom;
        int cx, cy, margin;
        float fit;
        const char* what;
    };
    static const Row rows[] = {
        {499, 300, 1.0f, 520, 400, 20, 1.0f, "fits at 100 % with the rulers' 20 pixels to spare"},
        {500, 300, 1.0f, 520, 400, 20, 0.75f, "not narrower than the room: the next step"},
        {100, 50, 1.0f, 4000, 3000, 20, 1.0f, "never above 100 % however large the window"},
        {1000, 100, 1.0f, 500, 400, 0, 0.25f, "twice as wide as the window without rulers"},
        {5000, 100, 1.0f, 500, 400, 0, 0.25f, "too large even at 25 %"},
        {1000, 400, 2.0f, 600, 400, 20, 1.0f, "measured at 200 %: the label is 500 wide at 100 %"},
        {490, 100, 1.0f, 500, 400, 20, 0.75f, "the rulers' margin counts"},
        {490, 100, 1.0f, 500, 400, 0, 1.0f, "hidden rulers leave it out"},
        {300, 390, 1.0f, 500, 400, 20, 0.75f, "the height decides as well"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(CKBXView::fitZoom(r.w, r.h, r.zoom, r.cx, r.cy, r.margin), r.fit)
            << "row " << i << ": " << r.what;
    }
}

TEST_F(LabelViewTest, ZoomCommandsAndTheZoomBoxInStep) {
    QComboBox* combo = frame->zoomCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(combo->itemText(i), resourceString(10070 + std::uint32_t(i))) << "item " << i;
    // Item 0 is Auto and items 1 to 6 are fixed steps, so one index serves the command, the zoom
    // table and the box alike.
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(frametest::app().router().execute(CKBXView::kZoomFirstCommand + std::uint32_t(i)))
            << "step " << i;
        EXPECT_EQ(view->m_bAutoZoom, i == 0 ? 1 : 0) << "step " << i;
        // Under Auto the zoom depends on the window's size, so the exact value is compared for the
        // fixed steps only.
        if (i > 0) {
            EXPECT_EQ(view->m_fZoom, CKBXView::kZoomTable[std::size_t(i)]) << "step " << i;
            EXPECT_EQ(settings()->userSettings.zoomLevel,
                      std::int16_t(CKBXView::kZoomTable[std::size_t(i)] * 100))
                << "step " << i << ": the zoom percent, truncated";
        }
        EXPECT_EQ(combo->currentIndex(), i) << "step " << i;
        // The radio mark: Auto alone while it is chosen, even when the fitting zoom is a fixed step.
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(checked(CKBXView::kZoomFirstCommand + std::uint32_t(j)), i == j)
                << "step " << i << " item " << j;
    }
    // Chosen in the box, the menu follows.
    combo->setCurrentIndex(3);
    // Setting the index in code does not emit QComboBox's activated signal, so the handler is
    // called directly. Index 3 is the 100 % step.
    view->OnZoomComboSelChange();
    EXPECT_EQ(view->m_fZoom, 1.0f);
    EXPECT_TRUE(checked(33213));
    EXPECT_FALSE(checked(33210));
    // The document applies the box's step.
    combo->setCurrentIndex(5);
    // Here the view's handler is not called: the document reads the box itself, and index 5 gives
    // 50 %.
    document->RefreshViewZoom();
    EXPECT_EQ(view->m_fZoom, 0.5f);
}

TEST_F(LabelViewTest, UnitsAndRulers) {
    ASSERT_NE(view->m_pHorzRuler, nullptr);
    ASSERT_NE(view->m_pVertRuler, nullptr);
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kUnitImperial));
    EXPECT_EQ(frametest::app().MeasureUnit, 1);
    // The two places number the units differently: imperial is 1 in the application's MeasureUnit
    // but 2 in the stored displayUnit, where metric is 1.
    EXPECT_EQ(settings()->factorySettings.displayUnit, 2);
    EXPECT_EQ(view->m_pHorzRuler->m_bInch, 1) << "the rulers change at once";
    EXPECT_TRUE(checked(CKBXView::kUnitImperial));
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kUnitMetric));
    EXPECT_EQ(settings()->factorySettings.displayUnit, 1);
    EXPECT_EQ(view->m_pVertRuler->m_bInch, 0);

    // The canvas has to be smaller than the window on both axes, or it would start at the band
    // instead of being centred and the 10-pixel shift checked below would not hold.
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kZoomFirstCommand + 6)); // 25 %: a small canvas
    EXPECT_TRUE(checked(CKBXView::kShowRuler));
    const QPoint withRulers = view->m_ptOrigin;
    // The ruler counts its zero from the inner edge of the band, the view from its own corner,
    // hence the difference of one thickness.
    EXPECT_EQ(view->m_pHorzRuler->m_nOrigin, withRulers.x() - CKBXView::kRulerThickness);
    const int shownBefore = frametest::app().RulerShown;
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kShowRuler));
    EXPECT_TRUE(view->m_pHorzRuler->isHidden());
    EXPECT_FALSE(checked(CKBXView::kShowRuler));
    EXPECT_EQ(frametest::app().RulerShown, shownBefore ? 0 : 1);
    // Without the band the canvas is centred in the whole window: 10 pixels further up and left.
    EXPECT_EQ(view->m_ptOrigin, withRulers - QPoint(10, 10));
    // With the band back, the origin must return to exactly the saved point, with no drift from
    // rounding.
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kShowRuler));
    EXPECT_EQ(view->m_ptOrigin, withRulers);

    const int outline = CKbxLabelDrawer::showOutline;
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kShowOutline));
    EXPECT_EQ(CKbxLabelDrawer::showOutline, outline ? 0 : 1);
    EXPECT_EQ(frametest::app().OutlineShown, CKbxLabelDrawer::showOutline);
    // The second toggle puts back the flag, which belongs to the drawer class and not to this
    // test's view.
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kShowOutline));
}

TEST_F(LabelViewTest, ThePaintedBufferHoldsTheObjectInsideTheLabel) {
    const int outline = CKbxLabelDrawer::showOutline;
    CKbxLabelDrawer::showOutline = 0;
    ASSERT_TRUE(frametest::app().router().execute(CKBXView::kZoomFirstCommand + 3)); // 100 %
    const QImage empty = view->renderBuffer();
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(QColor(empty.pixel(0, 0)), CKBXView::kBackground) << "the paint fills the scroll area first";
    RefPtr<LabelObject> box = makeObject(LabelObjectKind::Illust, 20, 10, 60, 30, 2);
    ASSERT_EQ(document->InsertObject(box.get(), -1, true), 1);

    struct Row {
        std::uint32_t step;
        float zoom;
    };
    // The higher zoom shows that the ink scales with the label instead of keeping its size.
    for (const Row row : {Row{33213, 1.0f}, Row{33211, 2.0f}}) {
        ASSERT_TRUE(frametest::app().router().execute(row.step));
        const QImage withObject = view->renderBuffer();
        // The same zoom without the object, drawn by the same paint.
        currentLabel()->root->removeObjectAt(0);
        const QImage without = view->renderBuffer();
        // The box variable still holds a reference while the object is out of the label, so the
        // same object can go back in for the next zoom. Removal by index 0 relies on it being the
        // label's first object.
        currentLabel()->root->addObject(box.get(), false);
        // The print area is relative to the canvas and belongs to the zoom just rendered, so it is
        // read after the rendering and shifted by the canvas origin to match the buffer's pixels.
        const RECT& area = view->m_pDrawer->printArea();
        const QRect label(view->m_ptOrigin + QPoint(int(area.left), int(area.top)),
                          QSize(int(area.right - area.left), int(area.bottom - area.top)));
        const QRect ink = differingPixels(withObject, without);
        ASSERT_FALSE(ink.isEmpty()) << "zoom " << row.zoom;
        EXPECT_TRUE(label.contains(ink)) << "zoom " << row.zoom;
        // The rectangle's box at this zoom, from the label's corner (its pen may reach a pixel beyond).
        const QRect expected(label.topLeft() + QPoint(int(20 * row.zoom), int(10 * row.zoom)),
                             QSize(int(60 * row.zoom), int(30 * row.zoom)));
        // At 200 % the object at (20, 10) sized 60 by 30 is expected 40 right of and 20 below the
        // label's corner, 120 by 60 pixels. The tolerances leave room for pen width and rounding.
        EXPECT_LE(std::abs(ink.left() - expected.left()), 2) << "zoom " << row.zoom;
        EXPECT_LE(std::abs(ink.top() - expected.top()), 2) << "zoom " << row.zoom;
        EXPECT_LE(std::abs(ink.width() - expected.width()), 3) << "zoom " << row.zoom;
        EXPECT_LE(std::abs(ink.height() - expected.height()), 3) << "zoom " << row.zoom;
    }
    CKbxLabelDrawer::showOutline = outline;
}

// The half and label columns count ticks, not units. At 100 % in inches, 20 ticks of 0.05 make a
// number every inch; at 10 %, 8 ticks of 0.5 make one every 4 inches. Where both counts are equal,
// as at 25 % in millimetres, the number takes the place of the half tick.
TEST(Rulers, TickScaleTable) {
    struct Row {
        float zoom;
        bool inch;
        float step;
        int half, label;
        const char* what;
    };
    static const Row rows[] = {
        {1.0f, false, 1, 5, 10, "100 %: 1 mm ticks, half every 5, numbers every 10 mm"},
        {0.75f, false, 2, 5, 10, "75 %: 2 mm, numbers every 20 mm"},
        {0.25f, false, 4, 5, 5, "25 %: 4 mm, every fifth numbered, no half ticks"},
        {2.0f, false, 1, 5, 10, "200 %"},
        {1.0f, true, 0.05f, 5, 20, "100 %: 0.05 in, half every 0.25 in, numbers every inch"},
        {0.75f, true, 0.2f, 5, 10, "75 %: 0.2 in, numbers every 2 in"},
        {0.25f, true, 0.2f, 5, 10, "25 %: 0.2 in still covers 4 pixels"},
        {0.1f, true, 0.5f, 2, 8, "10 %"},
        {0.01f, true, 1.0f, 5, 10, "none covers 4 pixels: the last row"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const RulerTickScale s = CRulerView::tickScale(rows[i].zoom, rows[i].inch);
        EXPECT_FLOAT_EQ(s.step, rows[i].step) << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(s.halfTickEvery, rows[i].half) << "row " << i << ": " << rows[i].what;
        EXPECT_EQ(s.labelEvery, rows[i].label) << "row " << i << ": " << rows[i].what;
    }
}

// A tick stands at index * 3.7795 + origin - scroll, with the fraction cut off: tick 5 is at 18.9,
// so 18. Ticks run from the zero until the ruler's width is reached, so 200 pixels hold indexes 0
// to 52, which is 53 ticks. Ticks left of the window stay in the list, as the one at -50 shows,
// and count towards the total.
TEST(Rulers, TickPositionsTable) {
    struct Expected {
        std::size_t index;
        int position, start;
        RulerTick::Kind kind;
        float value;
    };
    struct Row {
        int origin, scroll, width, height;
        std::size_t count;
        std::vector<Expected> ticks;
        const char* what;
    };
    // 100 %, millimetres: 3.7795 pixels per millimetre; a 20-pixel ruler.
    const Row rows[] = {
        {0,
         0,
         200,
         20,
         53,
         {{0, 0, 0, RulerTick::Long, 0},
          {1, 3, 15, RulerTick::Short, 1},
          {5, 18, 10, RulerTick::Half, 5},
          {10, 37, 0, RulerTick::Long, 10},
          {20, 75, 0, RulerTick::Long, 20},
          {50, 188, 0, RulerTick::Long, 50}},
         "numbers every 37.8 pixels, half ticks at 5, 15, 25 mm"},
        {0,
         50,
         200,
         20,
         67,
         {{0, -50, 0, RulerTick::Long, 0}, {20, 25, 0, RulerTick::Long, 20}},
         "zero scrolled off to the left: counted from the zero, clipped by the window"},
        {30, 0, 200, 20, 45, {{0, 30, 0, RulerTick::Long, 0}}, "zero inside the ruler"},
        {300, 0, 200, 20, 0, {}, "zero beyond the far edge: no tick"},
        {0, 0, 200, 0, 0, {}, "a ruler without height: no tick"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        CRulerView ruler;
        ruler.setState(1.0f, r.origin, r.scroll, 0, CRulerView::kHorizontal);
        const std::vector<RulerTick> ticks = ruler.ticks(r.width, r.height);
        EXPECT_EQ(ticks.size(), r.count) << "row " << i << ": " << r.what;
        for (const Expected& e : r.ticks) {
            // The size check above does not stop the test, so this one must, before a short list
            // is indexed past its end.
            ASSERT_LT(e.index, ticks.size()) << "row " << i;
            EXPECT_EQ(ticks[e.index].position, e.position) << "row " << i << " tick " << e.index;
            EXPECT_EQ(ticks[e.index].start, e.start) << "row " << i << " tick " << e.index;
            EXPECT_EQ(ticks[e.index].kind, e.kind) << "row " << i << " tick " << e.index;
            EXPECT_FLOAT_EQ(ticks[e.index].value, e.value) << "row " << i << " tick " << e.index;
        }
    }
    // A layout pass that changes nothing does not repaint.
    CRulerView ruler;
    EXPECT_TRUE(ruler.setState(0.75f, 10, 0, 1, CRulerView::kVertical));
    EXPECT_FALSE(ruler.setState(0.75f, 10, 0, 1, CRulerView::kVertical));
    // Changing the unit flag alone already counts as a change.
    EXPECT_TRUE(ruler.setState(0.75f, 10, 0, 0, CRulerView::kVertical));
}
