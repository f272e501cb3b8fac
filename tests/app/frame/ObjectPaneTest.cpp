// The object pane under the started application: rows frontmost first with the default text object marked,
// the selection kept in step with the view both ways, the drag arithmetic and a real row drag, and the
// tooltip's position in millimetres and inches.

#include "LabelTestSupport.h"

#include "app/frame/CContextMenuManager.h"
#include "app/frame/CKbxObjectListCtrl.h"
#include "app/frame/CObjManagementPane.h"
#include "app/frame/LanguageLibrary.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using frametest::LabelAppTest;
using frametest::makeObject;

namespace {

class ObjectPaneTest : public LabelAppTest {
protected:
    void SetUp() override {
        LabelAppTest::SetUp();
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        pane = frame->objectPane();
        ASSERT_NE(pane, nullptr);
        list = pane->list();
    }
    // Objects a, b, c from the bottom up, numbered 1 to 3.
    void addThree() {
        for (int i = 0; i < 3; ++i) {
            RefPtr<LabelObject> object = makeObject(i == 1 ? LabelObjectKind::Text : LabelObjectKind::Illust,
                                                    10.0f + 40 * float(i), 10, 30, 30, 2);
            ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
            objects.push_back(object.get());
        }
    }
    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < list->count(); ++r)
            out << list->item(r)->text();
        return out;
    }
    std::vector<LabelObject*> order() const {
        std::vector<LabelObject*> out;
        for (const auto& object : currentLabel()->root->objects())
            out.push_back(object.get());
        return out;
    }
    static bool selected(LabelObject* object) { return CWinLabelObject::from(object)->IsSelected() != 0; }

    CObjManagementPane* pane = nullptr;
    CKbxObjectListCtrl* list = nullptr;
    std::vector<LabelObject*> objects;
};

QString name(std::uint32_t id, std::uint32_t number) {
    return resourceString(id) + u' ' + QString::number(number);
}

} // namespace

TEST_F(ObjectPaneTest, RowsShowTheFrontmostObjectFirstAndMarkTheDefaultText) {
    addThree();
    const std::uint32_t rect = 10112, text = 10101;
    const auto number = [](LabelObject* o) { return o->objectNumber + 1; };
    EXPECT_EQ(rows(), (QStringList{name(rect, number(objects[2])), name(text, number(objects[1])),
                                   name(rect, number(objects[0]))}));
    QString tip;
    pane->GetObjectToolTip(0, tip);
    EXPECT_TRUE(tip.contains(resourceString(15307) + "1\n")) << "row 0 is order 1";

    list->setCurrentRow(1);
    pane->SetDefaultTextObject(1);
    EXPECT_EQ(pane->IsDefaultTextObject(1), 1);
    EXPECT_EQ(list->item(1)->text(),
              resourceString(text) + resourceString(10111) + u' ' + QString::number(number(objects[1])))
        << "no blank before the marker in the row";
    pane->GetObjectToolTip(1, tip);
    EXPECT_TRUE(
        tip.startsWith(resourceString(15305) + resourceString(text) + u' ' + resourceString(10111) + u'\n'));
    pane->SetDefaultTextObject(0); // not a text object: nothing
    EXPECT_EQ(pane->IsDefaultTextObject(1), 1);

    // The menu of the default text object greys its own item.
    // The menu is gone once shown: its item is read while it stands.
    int setDefaultEnabled = -1;
    CContextMenuManager::instance().setMenuShower([&](QMenu& menu, QPoint) -> QAction* {
        const QList<QAction*> actions = menu.actions();
        if (actions.size() == 3)
            setDefaultEnabled = actions[2]->isEnabled() ? 1 : 0;
        return nullptr;
    });
    pane->ShowObjectMenu(1, 0, 0);
    EXPECT_EQ(setDefaultEnabled, 0);
    CContextMenuManager::instance().setMenuShower({});
}

TEST_F(ObjectPaneTest, SelectionStaysInStepWithTheView) {
    addThree();
    // The view selects the two lower objects: the list marks the frontmost of them.
    CWinLabelObject::from(objects[0])->SetSelected(1);
    CWinLabelObject::from(objects[1])->SetSelected(1);
    frame->SyncObjectSelection();
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->row(list->selectedItems().front()), 1);
    EXPECT_TRUE(selected(objects[0])) << "the pane's own update leaves the view's selection alone";

    // Picking a row makes its object the only selection.
    list->setCurrentRow(0);
    EXPECT_TRUE(selected(objects[2]));
    EXPECT_FALSE(selected(objects[1]));
    EXPECT_FALSE(selected(objects[0]));
}

TEST_F(ObjectPaneTest, DragArithmeticAndTheOrderItGives) {
    // Drop rows: before the row under the pointer, after it below its middle, past the end without a row.
    struct Drop {
        int under, top, bottom, y, count, drop;
    };
    for (const Drop d : {Drop{0, 0, 48, 10, 3, 0}, Drop{0, 0, 48, 24, 3, 0}, Drop{0, 0, 48, 25, 3, 1},
                         Drop{2, 96, 144, 140, 3, 3}, Drop{-1, 0, 0, 300, 3, 3}})
        EXPECT_EQ(CKbxObjectListCtrl::dropRowAt(d.under, d.top, d.bottom, d.y, d.count), d.drop)
            << "under " << d.under << " y " << d.y;

    struct Case {
        int drag, drop;
        bool moves;
        std::vector<int> order; // bottom to top, by object a = 0, b = 1, c = 2
    };
    const Case cases[] = {
        {0, 3, true, {2, 0, 1}},  // the frontmost dragged below the last row becomes the backmost
        {0, 0, false, {0, 1, 2}}, // dropped on itself
        {0, 1, false, {0, 1, 2}}, // just below itself
        {2, 0, true, {1, 2, 0}},  // the backmost to the front
        {1, 3, true, {1, 0, 2}},  {2, 1, true, {1, 0, 2}},
    };
    addThree();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        // Back to a, b, c.
        for (int i = 0; i < 3; ++i)
            document->ChangeObjectOrder(objects[std::size_t(i)], i);
        const int target = CKbxObjectListCtrl::targetRowOf(c.drop, c.drag);
        EXPECT_EQ(target != c.drag, c.moves) << "row " << row;
        if (target != c.drag)
            pane->OnChangeObjectOrder(target, c.drag);
        std::vector<LabelObject*> expected;
        for (int i : c.order)
            expected.push_back(objects[std::size_t(i)]);
        EXPECT_EQ(order(), expected) << "row " << row;
        EXPECT_EQ(rows().size(), 3) << "row " << row;
    }

    // A real drag of row 0 below the last row.
    for (int i = 0; i < 3; ++i)
        document->ChangeObjectOrder(objects[std::size_t(i)], i);
    frame->show();
    pane->show();
    list->resize(200, 400);
    QApplication::processEvents();
    const QRect first = list->visualItemRect(list->item(0));
    const QRect last = list->visualItemRect(list->item(2));
    ASSERT_EQ(first.height(), CKbxObjectListCtrl::kRowHeight);
    QWidget* port = list->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, first.center());
    QMouseEvent move(QEvent::MouseMove, QPointF(first.center() + QPoint(0, 20)),
                     port->mapToGlobal(first.center()), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    const QPoint below(last.center().x(), last.bottom() + 20);
    QMouseEvent further(QEvent::MouseMove, QPointF(below), port->mapToGlobal(below), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &further);
    EXPECT_EQ(list->dropRow(), 3);
    QTest::mouseRelease(port, Qt::LeftButton, {}, below);
    EXPECT_EQ(order(), (std::vector<LabelObject*>{objects[2], objects[0], objects[1]}));
}

TEST_F(ObjectPaneTest, TooltipGivesThePositionInTheApplicationsUnit) {
    Label* label = currentLabel();
    // No margins: the printable area starts at the label's corner.
    label->m1 = label->m2 = label->m3 = label->m4 = 0;
    RefPtr<LabelObject> object = makeObject(LabelObjectKind::Illust, 96, 192, 30, 30, 3);
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    CWinLabelObject::from(object.get())->SetPosition(96, 192, 1.0f);
    struct Case {
        int unit;
        QString position;
    };
    const Case cases[] = {
        {0, resourceString(15309) + " 25.4" + resourceString(10056) + u' ' + resourceString(15310) + " 50.8" +
                resourceString(10056)},
        {1, resourceString(15309) + " 1.00" + resourceString(10057) + u' ' + resourceString(15310) + " 2.00" +
                resourceString(10057)},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        frametest::app().MeasureUnit = cases[row].unit;
        frame->ResetObjectPaneTooltip();
        QString tip;
        EXPECT_EQ(pane->GetObjectToolTip(0, tip), 1)
            << "row " << row << ": after a reset it counts as changed";
        EXPECT_TRUE(tip.endsWith(resourceString(15308) + cases[row].position))
            << "row " << row << ": " << tip.toStdString();
        EXPECT_EQ(pane->GetObjectToolTip(0, tip), 0) << "row " << row << ": same position";
    }
    frametest::app().MeasureUnit = 0;
    CWinLabelObject::from(object.get())->SetPosition(100, 192, 1.0f);
    QString tip;
    EXPECT_EQ(pane->GetObjectToolTip(0, tip), 1) << "a moved object refreshes its tooltip";
    EXPECT_EQ(pane->GetObjectToolTip(-1, tip), 0);
}

TEST_F(ObjectPaneTest, SelectAllWaitsWhileTheKeyboardIsInThePane) {
    addThree();
    frame->show();
    QApplication::setActiveWindow(frame);
    QApplication::processEvents();
    const auto selectAllEnabled = [] { return frametest::app().router().update(33105).enabled(); };
    view->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(selectAllEnabled());
    list->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != list)
        GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_FALSE(selectAllEnabled());
}

namespace {

// Delete in the pane removes the picked object as the view's Delete does; Shift+Delete stays Cut's.
TEST_F(ObjectPaneTest, DeleteKeyRemovesThePickedObject) {
    addThree();
    list->setCurrentRow(0); // the frontmost object
    ASSERT_TRUE(selected(objects[2]));
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(order().size(), 3u) << "Shift+Delete is not the pane's";
    boxes.answers.push_back(mb::IDYES); // the view's question before it deletes
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(order(), (std::vector<LabelObject*>{objects[0], objects[1]}));
}

} // namespace
