// The view's right click, double click and selection commands: the menu of each kind with its entries
// enabled by the selection, the label menu on empty label area and none outside, the selection a right
// click or a double click leaves, the Delete key and Select All.

#include "ViewEditSupport.h"

#include "app/frame/CContextMenuManager.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

// Drives the view's context menu, double click and Delete key on a document and checks the
// commands offered and the selection left behind. A shower set in the shared CContextMenuManager
// stands in for the popup: it flattens the menu into lastMenu as pairs of command id and enabled
// state, and returns no action, so no entry is chosen. lastMenu keeps the latest menu while
// menusShown counts up through a test, so a check that no menu came has to compare the counter.
// The helpers insert objects and turn label positions into the screen positions the view's handler
// takes.
class ContextMenuTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        CContextMenuManager::instance().setMenuShower([this](QMenu& menu, QPoint) -> QAction* {
            ++menusShown;
            lastMenu.clear();
            collect(menu);
            return nullptr;
        });
    }
    void TearDown() override {
        // The manager is reached through instance() and outlives the fixture, so the lambda with
        // its captured this has to go before the fixture does.
        CContextMenuManager::instance().setMenuShower({});
        ViewEditTest::TearDown();
    }
    // Goes down into submenus in place and records their leaves, not the entry that opens them.
    // Separators are left out, so lastMenu.front() is the first real command.
    void collect(QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->menu())
                collect(*action->menu());
            else if (!action->isSeparator())
                lastMenu.push_back({action->data().toUInt(), action->isEnabled()});
        }
    }
    // The pointer returned is borrowed: the local RefPtr ends here, so it is good only while the
    // document holds the object. Selection is set either way, whatever the insertion left.
    LabelObject* add(std::int32_t kind, float x, float y, bool selected = false) {
        RefPtr<LabelObject> object = makeObject(kind, x, y, 40, 30, 2);
        EXPECT_EQ(document->InsertObject(object.get(), -1, true), 1);
        CWinLabelObject::from(object.get())->SetSelected(selected);
        return object.get();
    }
    // ClientToLabel changes its argument in place, so zero becomes the label position of the
    // viewport's corner. If that is (-50, -40), label (30, 20) gives viewport (80, 60). This holds
    // while one label unit is one pixel.
    QPoint screenOf(QPoint label) const {
        QPoint zero(0, 0);
        view->ClientToLabel(zero);
        return view->viewport()->mapToGlobal(label - zero);
    }
    static bool selected(LabelObject* object) { return CWinLabelObject::from(object)->IsSelected() != 0; }
    bool has(std::uint32_t id) const {
        for (const auto& [command, on] : lastMenu)
            if (command == id)
                return true;
        return false;
    }
    // False stands for a disabled entry and for one that is not in the menu; has() tells the two
    // apart.
    bool enabledIn(std::uint32_t id) const {
        for (const auto& [command, on] : lastMenu)
            if (command == id)
                return on;
        return false;
    }

    int menusShown = 0;
    std::vector<std::pair<std::uint32_t, bool>> lastMenu;
};

} // namespace

TEST_F(ContextMenuTest, EachKindsMenuWithItsEntriesTable) {
    struct Row {
        std::int32_t kind;
        std::uint32_t first; // the first command, 0: cut comes first
        const char* what;
    };
    static const Row rows[] = {
        {LabelObjectKind::Text, 50000, "text: edit text first"},
        {LabelObjectKind::Barcode, 50002, "barcode: edit barcode first"},
        {LabelObjectKind::Illust, 0, "drawing: no first item"},
        {LabelObjectKind::DateTime, 0, "date and time: no first item"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.what;
        LabelObject* object = add(r.kind, 20, 10);
        view->OnContextMenu(screenOf({30, 20}));
        EXPECT_TRUE(selected(object)) << where;
        ASSERT_FALSE(lastMenu.empty()) << where;
        EXPECT_EQ(lastMenu.front().first, r.first ? r.first : CKBXView::kCutCommand) << where;
        EXPECT_TRUE(has(CKBXView::kPropertyCommand)) << where << ": the menu is complete";
        EXPECT_TRUE(enabledIn(CKBXView::kCopyCommand)) << where;
        EXPECT_TRUE(enabledIn(CKBXView::kDeleteCommand)) << where;
        EXPECT_FALSE(enabledIn(CKBXView::kGroupCommand)) << where << ": one object";
        EXPECT_FALSE(enabledIn(CKBXView::kOrderFirst)) << where << ": already on top";
        // The next row puts its object at the same place, so this one has to go or the click could
        // hit either.
        document->RemoveObject(object);
    }
}

TEST_F(ContextMenuTest, RightClickSelectionAndTheLabelMenu) {
    LabelObject* a = add(LabelObjectKind::Illust, 20, 10, true);
    LabelObject* b = add(LabelObjectKind::Illust, 120, 10, true);
    LabelObject* c = add(LabelObjectKind::Text, 220, 10);
    view->OnContextMenu(screenOf({30, 20}));
    EXPECT_TRUE(selected(a) && selected(b)) << "a click on one of several selected keeps them";
    EXPECT_TRUE(enabledIn(CKBXView::kGroupCommand));
    view->OnContextMenu(screenOf({230, 20}));
    EXPECT_TRUE(selected(c));
    EXPECT_FALSE(selected(a) || selected(b)) << "an unselected object becomes the only one";
    EXPECT_EQ(lastMenu.front().first, 50000u);

    const int shown = menusShown;
    // The objects start at y 10 and the click must miss them yet stay on the label: a label 180
    // pixels high gives y 5, above them, and one 300 high gives 150, below.
    view->OnContextMenu(screenOf({5, 200 > view->labelPixels().height() ? 5 : 150}));
    EXPECT_FALSE(selected(a) || selected(b) || selected(c)) << "empty label area deselects";
    EXPECT_EQ(menusShown, shown + 1);
    EXPECT_TRUE(has(57600) && has(33008) && has(33007)) << "the label menu";
    view->OnContextMenu(screenOf({-15, -15}));
    EXPECT_EQ(menusShown, shown + 1) << "no menu outside the label";
}

TEST_F(ContextMenuTest, DoubleClickDeleteKeyAndSelectAll) {
    LabelObject* a = add(LabelObjectKind::Illust, 20, 10, true);
    LabelObject* b = add(LabelObjectKind::Barcode, 120, 10);
    std::vector<std::int32_t> edited;
    CKBXView::setEditContentsStep([&](std::int32_t kind, const std::vector<LabelObject*>&) {
        edited.push_back(kind);
        return 1;
    });
    // The handler takes a viewport position, so the viewport's own screen origin is taken off
    // again.
    view->OnLButtonDblClk(screenOf({130, 20}) - view->viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(selected(b));
    EXPECT_FALSE(selected(a)) << "only the double-clicked object stays selected";
    EXPECT_EQ(edited, std::vector<std::int32_t>{LabelObjectKind::Barcode}) << "the barcode editor opens";
    // The step holds a reference to the local edited, so it is removed before that goes out of
    // scope.
    CKBXView::setEditContentsStep({});

    ASSERT_TRUE(choose(CKBXView::kSelectAllCommand));
    EXPECT_TRUE(selected(a) && selected(b));
    const std::size_t count = currentLabel()->root->objects().size();
    // Queued first, because keyClick delivers the key at once and a question would be asked inside
    // that call.
    boxes.answers.push_back(mb::IDYES);
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(currentLabel()->root->objects().size(), count - 2) << "Delete removes the selection";
    EXPECT_FALSE(enabled(CKBXView::kSelectAllCommand)) << "nothing left to select";
}
