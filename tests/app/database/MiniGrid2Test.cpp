// The reduced grid: its row header lies over column 0, scrolls with it and refills after rows change.

#include "CMiniGridCtrl2.h"
#include "CMiniGridRowHeader.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CountingRowHeader : public CMiniGridRowHeader {
public:
    // Counts the calls and fills nothing, so a test can tell how often a refill was asked for.
    int refreshes = 0;
    void Refresh() override { ++refreshes; }
};

class TestGrid2 : public CMiniGridCtrl2 {
public:
    using CMiniGridCtrl2::CMiniGridCtrl2;
    CountingRowHeader* made = nullptr;

protected:
    // The grid gets the new header from here, and made keeps a second pointer so the test can read
    // the counter. The test never deletes it.
    CMiniGridRowHeader* newRowHeader() override { return made = new CountingRowHeader; }
};

TEST(MiniGrid2Test, TheRowHeaderFollowsTheReducedGrid) {
    QWidget window;
    window.resize(400, 200);
    QStandardItemModel model(200, 4);
    TestGrid2 grid(&window);
    grid.setGeometry(0, 0, 400, 200);
    grid.setModel(&model);
    EXPECT_TRUE(grid.CreateRowHeader());
    window.show();
    // Qt skips repaint() on a hidden widget, so the repaints below count only once the window is
    // really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CountingRowHeader* header = grid.made;
    ASSERT_EQ(grid.rowHeader(), header);
    EXPECT_EQ(header->objectName(), QStringLiteral("2013"));
    EXPECT_EQ(header->width(), 80);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 80);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    grid.verticalScrollBar()->setValue(250);
    QApplication::processEvents();
    EXPECT_EQ(header->verticalScrollBar()->value(), 250);

    // Showing and scrolling may already have caused refills, so only the difference from here on
    // is checked.
    const int before = header->refreshes;
    model.insertRows(0, 3);
    header->repaint();
    EXPECT_EQ(header->refreshes, before + 1)
        << "rows inserted: the row header refills once on its next paint";
    header->repaint();
    EXPECT_EQ(header->refreshes, before + 1);
}

TEST(MiniGrid2Test, AGridWithoutARowHeaderClassStillSucceeds) {
    QWidget window;
    // The plain class supplies no header: CreateRowHeader still returns true and rowHeader() is
    // null, so callers must test the pointer, not the return value.
    CMiniGridCtrl2 grid(&window);
    EXPECT_TRUE(grid.CreateRowHeader());
    EXPECT_EQ(grid.rowHeader(), nullptr);
}

} // namespace
