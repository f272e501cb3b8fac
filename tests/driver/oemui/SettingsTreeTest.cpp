// The settings tree on its own: rows laid out and drawn, hit tests, the mouse and the keys, scrolling.

#include "driver/oemui/MyTreeView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include "DocPageFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a settings row; kind 0 is a group, kind 1 a value row, and parent 0 puts the row at the
// top level. A top-level group gets icon 204, other rows get -1. The row asks to be expanded from
// the start, so a group that stays closed does so for another reason, such as being disabled.
TreeViewItem row(int kind, int key, int parent, int children = 0, int enabled = 1, int show = 1) {
    TreeViewItem item;
    item.kind = kind;
    item.key = key;
    item.parentKey = parent;
    item.hasChildren = children;
    item.initialExpand = 1;
    item.enabled = enabled;
    item.show = show;
    item.iconId = kind == 0 && parent == 0 ? 204 : -1;
    item.text = QStringLiteral("Row %1").arg(key);
    return item;
}

// 1 General { 2, 3 }, 4 Options { 5 Print Start { 6 }, 7 Page Start { 8 } }, 9 disabled group { 10 }
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<int> icons = {202, 201, 204, 205, 207};
        ASSERT_EQ(tree.Set_IconList(&icons), 0);
        // Keys 1 to 10 go in by rising order, so key k sits at list index k - 1 and parents come
        // before their children. The index checks below rely on this.
        const TreeViewItem rows[] = {row(0, 1, 0, 1),    row(1, 2, 1), row(1, 3, 1),    row(0, 4, 0, 1),
                                     row(0, 5, 4, 1),    row(1, 6, 5), row(0, 7, 4, 1), row(1, 8, 7),
                                     row(0, 9, 0, 1, 0), row(1, 10, 9)};
        for (const TreeViewItem& r : rows)
            ASSERT_EQ(tree.Insert_Item(&r), 0);
        ASSERT_EQ(tree.Update_Content(), 0);
        tree.resize(200, 400);
        tree.show();
        // Connected last, so that nothing the set-up does can appear in chosen.
        tree.onSelect = [this](int key) { chosen.push_back(key); };
    }
    // The centre of a row's text in viewport coordinates.
    QPoint textOf(int key) const {
        // The pointer difference gives the list index, which works because Item points into the
        // array that Items returns. The y value ignores scrolling, so the point is right only
        // while the tree stands at its top.
        const TreeViewItem* item = tree.Item(key);
        const int view = tree.Get_ViewIndexFromListIndex(int(item - tree.Items().data()));
        return QPoint(item->textX + 2, view * tree.RowHeight() + tree.RowHeight() / 2);
    }
    QPoint buttonOf(int key) const {
        const TreeViewItem* item = tree.Item(key);
        return QPoint(item->buttonX + 2, textOf(key).y());
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { doctest::keyClick(&tree, k, m); }

    CMyTreeView tree;
    // Keys reported by onSelect in order of arrival, so a test sees which rows were chosen and how
    // often.
    std::vector<int> chosen;
};

TEST_F(TreeTest, ContentShowsExpandedRowsAndLaysThemOutUnderTheirParents) {
    for (int key : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(tree.IsInShow(key)) << key;
    EXPECT_FALSE(tree.IsInShow(10)) << "a disabled group never expands";
    EXPECT_FALSE(tree.IsInShow(99));
    EXPECT_EQ(tree.Item(5)->buttonX, tree.Item(4)->textX) << "children start under the parent's text";
    EXPECT_EQ(tree.Item(1)->textX, tree.Item(1)->iconX + tree.IconSize() + 1);
    // Nine rows are shown and nothing before key 9 is hidden, so view and list indexes agree up to
    // 8. View index 9 would be key 10, which its disabled parent keeps out, hence -1.
    EXPECT_EQ(tree.Get_ListIndexFromViewIndex(8), 8);
    EXPECT_EQ(tree.Get_ListIndexFromViewIndex(9), -1);
    EXPECT_EQ(tree.Update_ShowHideStatus(99, 1), 107);
    CMyTreeView empty;
    EXPECT_EQ(empty.Update_Content(), 201);
}

TEST_F(TreeTest, ChoosingARowShadesItsEnabledAncestors) {
    // Row 6 lies in 5 and 5 in 4, so the mark climbs two levels. Group 1 is not on that path.
    ASSERT_EQ(tree.Select_Key(6), 0);
    for (int key : {6, 5, 4})
        EXPECT_EQ(tree.Item(key)->selected, 1) << key;
    EXPECT_EQ(tree.Item(1)->selected, 0);
    EXPECT_EQ(tree.Select_Key(99), 107);
}

TEST_F(TreeTest, HitTestsFindRowsByWholeRowHeights) {
    const int h = tree.RowHeight();
    // Both edges of a row are tried: h - 1 still belongs to row 0 and h is already row 1. The y of
    // -1 needs its own answer, because integer division of -1 by h would give 0, the first row.
    const struct {
        int y;
        int index;
    } rows[] = {{0, 0}, {h - 1, 0}, {h, 1}, {8 * h + 1, 8}, {9 * h + 1, -1}, {-1, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(tree.HitRow(QPoint(10, r.y)), r.index) << "y " << r.y;
}

TEST_F(TreeTest, ClicksChooseEnabledGroupsOnly) {
    doctest::mouseClick(tree.viewport(), textOf(7));
    // The list is never cleared in this test, so a size that stays 1 shows that the later clicks
    // reported nothing.
    EXPECT_EQ(chosen, std::vector<int>{7});
    EXPECT_EQ(tree.Item(7)->focused, 1);
    doctest::mouseClick(tree.viewport(), textOf(2));
    EXPECT_EQ(chosen.size(), 1u) << "value rows never react";
    doctest::mouseClick(tree.viewport(), textOf(9));
    EXPECT_EQ(chosen.size(), 1u) << "a disabled group is not chosen";
    EXPECT_EQ(tree.Item(9)->focused, 1) << "but takes the focus mark";
    EXPECT_EQ(tree.Item(9)->selected, 0);
}

TEST_F(TreeTest, CollapsingByTheButtonTakesTheFocusFromADirectChildOnly) {
    tree.Set_ItemFocus(5);
    doctest::mouseClick(tree.viewport(), buttonOf(4));
    EXPECT_EQ(tree.Item(4)->expanded, 0);
    EXPECT_FALSE(tree.IsInShow(6));
    EXPECT_EQ(tree.Item(4)->focused, 1);
    // The second click expands row 4 again, so that row 6 is in view when it takes the mark.
    // Collapsing then hides row 6, yet the mark does not move to row 4 as it did for the direct
    // child 5.
    doctest::mouseClick(tree.viewport(), buttonOf(4));
    tree.Set_ItemFocus(6);
    doctest::mouseClick(tree.viewport(), buttonOf(4));
    EXPECT_EQ(tree.Item(6)->focused, 1) << "a grandchild keeps the mark";
    EXPECT_TRUE(chosen.empty()) << "the button alone chooses nothing";
}

// Each key starts from the state the previous one left, so the order matters. Left is pressed
// twice: the first press collapses row 5, the second, on the collapsed row, moves to its parent 4.
// Up from 4 passes the value rows 3 and 2 and lands on 1, so Return and Space choose 4 and then 1.
TEST_F(TreeTest, KeysMoveTheFocusAmongGroupsExpandAndChoose) {
    tree.setFocus();
    tree.Set_ItemFocus(1);
    key(Qt::Key_Down);
    EXPECT_EQ(tree.Item(4)->focused, 1) << "value rows are skipped";
    key(Qt::Key_Right);
    EXPECT_EQ(tree.Item(5)->focused, 1) << "an expanded row hands the mark to its first child group";
    key(Qt::Key_Left);
    EXPECT_EQ(tree.Item(5)->expanded, 0);
    key(Qt::Key_Left);
    EXPECT_EQ(tree.Item(4)->focused, 1) << "a collapsed row hands the mark to its parent";
    key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(tree.Item(4)->expanded, 0);
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(tree.Item(4)->expanded, 1);
    key(Qt::Key_Return);
    key(Qt::Key_Up);
    key(Qt::Key_Space);
    EXPECT_EQ(chosen, (std::vector<int>{4, 1}));
}

TEST_F(TreeTest, AHiddenTopRowReturnsOnlyWithTheNextContent) {
    CMyTreeView t;
    const std::vector<int> icons = {202, 201};
    t.Set_IconList(&icons);
    TreeViewItem a = row(0, 1, 0, 0, 1, 0), b = row(0, 2, 0, 1), c = row(1, 3, 2);
    t.Insert_Item(&a);
    t.Insert_Item(&b);
    t.Insert_Item(&c);
    t.Update_Content();
    // This changes the row's show status but not the list of rows in view; that list takes the row
    // in with the next Update_Content.
    t.Update_ShowHideStatus(1, 1);
    EXPECT_FALSE(t.IsInShow(1));
    t.Set_Expand(2, 0);
    t.Set_Expand(2, 1);
    EXPECT_TRUE(t.IsInShow(3)) << "a child comes back with its parent's expansion";
}

TEST_F(TreeTest, TheWheelScrollsWholeNotchesOnlyWhenTheBarIsShown) {
    EXPECT_FALSE(tree.VerticalShown()) << "every row fits";
    // Room for three rows and four pixels, so the nine rows in view no longer fit and the bar must
    // appear.
    tree.resize(200, tree.RowHeight() * 3 + 4);
    QApplication::processEvents();
    tree.Update_View();
    ASSERT_TRUE(tree.VerticalShown());
    auto wheel = [this](int delta) {
        QWheelEvent e(QPointF(5, 5), tree.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tree.viewport(), &e);
    };
    // A wheel notch is 120 units and negative means down, so 119 is just short of one and moves
    // nothing, while 240 makes two rows.
    wheel(-119);
    EXPECT_EQ(tree.VerticalPos(), 0);
    wheel(-240);
    EXPECT_EQ(tree.VerticalPos(), 2 * tree.RowHeight());
    // Back up by one row. Had the 119 units of the first event been carried along, this 120 would
    // leave 1 and move nothing.
    wheel(120);
    EXPECT_EQ(tree.VerticalPos(), tree.RowHeight());
}

TEST_F(TreeTest, GroupsAreShadedWhenChosenAndChangedValuesAreRed) {
    tree.Select_Key(1);
    // The colour value 255 has only its low byte set and must come out as red.
    tree.Update_DispStringStatus(2, QStringLiteral("Density: 80%"), 255);
    QImage image(200, tree.RowHeight() * 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has ended before the image is read.
        QPainter painter(&image);
        tree.Draw_Item(painter, 0, QRect(0, 0, 200, tree.RowHeight()));
        tree.Draw_Item(painter, 1, QRect(0, tree.RowHeight(), 200, tree.RowHeight()));
    }
    // Column 199 is the last one, away from icon and text, so the shade must span the full row
    // width.
    EXPECT_EQ(image.pixel(199, 1), qRgb(161, 187, 215));
    // The limits leave room for smoothed letter edges. The white ground has green 255 and is not
    // counted.
    int red = 0;
    for (int y = tree.RowHeight(); y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 80)
                ++red;
    EXPECT_GT(red, 10) << "the changed value's text is red";
    // Select_Key accepts a value row although a click on one does nothing; group 1 is marked as
    // its ancestor.
    tree.Select_Key(2);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        tree.Draw_Item(painter, 0, QRect(0, 0, 200, tree.RowHeight()));
    }
    EXPECT_EQ(tree.Item(1)->selected, 1) << "the chosen row's group stays shaded";
}

} // namespace
