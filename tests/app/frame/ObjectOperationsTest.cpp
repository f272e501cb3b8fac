// The document's object operations on the current label: insertion, removal, order and grouping with undo
// and redo, the fitting of moved and pasted objects into the printable area, and the layout for another
// printer family.

#include "LabelTestSupport.h"

#include "Models/core/Application/KbxLabelType.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"

#include <QListWidget>

#include <gtest/gtest.h>

using frametest::LabelAppTest;
using frametest::makeObject;

namespace {

// Works on the current label of the started application, calling the document's operations
// directly or through commands that are undone and redone by the router. Object order is compared
// as a list from bottom to top, and the operations' return values are checked along with it. The
// later tests set the label's size, form and margins themselves, so their expected positions
// follow from those numbers.
class ObjectOperationsTest : public LabelAppTest {
protected:
    // Runs a command as one undo step, as a user action does.
    void step(CCommand* command) {
        // The group brackets make one undo step of the command. The creating reference is released
        // once the history has the command, so a caller must not use the pointer after this. The
        // change has been carried out when step returns.
        CCommandHistory* history = document->GetCommandHistory();
        history->BeginGroup();
        history->AddCommand(command);
        command->release();
        history->EndGroup();
    }
    // Gives plain pointers without ownership; the tests hold their own references, so an object
    // taken off the label can still be compared.
    std::vector<LabelObject*> order() const {
        std::vector<LabelObject*> out;
        for (const auto& object : currentLabel()->root->objects())
            out.push_back(object.get());
        return out;
    }
    // Asks for the command's state without running it.
    bool enabled(std::uint32_t command) const { return frametest::app().router().update(command).enabled(); }
};

} // namespace

TEST_F(ObjectOperationsTest, InsertRemoveOrderAndGroupWithUndo) {
    // The test's references keep the three objects alive while they are off the label. They go in
    // as b, c, a, so the list grows from b to b, c and then a, b, c.
    RefPtr<LabelObject> a = makeObject(LabelObjectKind::Illust, 10, 10, 40, 40);
    RefPtr<LabelObject> b = makeObject(LabelObjectKind::Illust, 60, 10, 40, 40);
    RefPtr<LabelObject> c = makeObject(LabelObjectKind::Illust, 110, 10, 40, 40);
    EXPECT_FALSE(enabled(CKBXDoc::kCommandUndo)) << "a new label has nothing to undo";
    EXPECT_EQ(document->InsertObject(b.get(), -1, true), 1);
    EXPECT_EQ(document->InsertObject(c.get(), -1, true), 1) << "a negative index puts the object on top";
    EXPECT_EQ(document->InsertObject(a.get(), 0, true), 1) << "index 0 is the bottom";
    EXPECT_EQ(order(), (std::vector<LabelObject*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(document->InsertObject(nullptr, -1, true), 0);
    EXPECT_EQ(document->InsertObject(a.get(), 7, true), 0) << "a place beyond the list is refused";
    EXPECT_EQ(frame->objectList()->count(), 3);

    // The bottom object of three to index 2: its former index comes back, the command undoes it.
    EXPECT_EQ(document->ChangeObjectOrder(a.get(), 2), 0);
    EXPECT_EQ(order(), (std::vector<LabelObject*>{b.get(), c.get(), a.get()}));
    // The return value is again the former index, now 2, which is what an undo needs to put the
    // object back.
    EXPECT_EQ(document->ChangeObjectOrder(a.get(), 0), 2);
    // An object that is not on the label has no former index and gives -1.
    EXPECT_EQ(document->ChangeObjectOrder(makeObject(LabelObjectKind::Illust, 0, 0, 5, 5).get(), 0), -1);
    step(new CCmdChangeOrder(document, a.get(), 2));
    EXPECT_EQ(order(), (std::vector<LabelObject*>{b.get(), c.get(), a.get()}));
    EXPECT_TRUE(enabled(CKBXDoc::kCommandUndo));
    EXPECT_FALSE(enabled(CKBXDoc::kCommandRedo));
    ASSERT_TRUE(frametest::app().router().execute(CKBXDoc::kCommandUndo));
    EXPECT_EQ(order(), (std::vector<LabelObject*>{a.get(), b.get(), c.get()}));
    EXPECT_TRUE(enabled(CKBXDoc::kCommandRedo));
    ASSERT_TRUE(frametest::app().router().execute(CKBXDoc::kCommandRedo));
    EXPECT_EQ(order(), (std::vector<LabelObject*>{b.get(), c.get(), a.get()}));

    // Removal through the command, undone at the same place.
    step(new CCmdRemoveObject(document, c.get()));
    EXPECT_EQ(order(), (std::vector<LabelObject*>{b.get(), a.get()}));
    EXPECT_EQ(frame->objectList()->count(), 2);
    ASSERT_TRUE(frametest::app().router().execute(CKBXDoc::kCommandUndo));
    EXPECT_EQ(order(), (std::vector<LabelObject*>{b.get(), c.get(), a.get()}));

    // A group is the one selected object; the selection never lists its members.
    view->DeselectAll();
    // The two members are not neighbours, as c lies between them. The root then holds two objects,
    // the group and c, and undo brings back all three.
    step(new CCmdGroup(document, {b.get(), a.get()}));
    ASSERT_EQ(currentLabel()->root->objectCount(), 2u);
    const std::vector<LabelObject*> selected = CKBXDoc::GetSelectedObjects();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->getObjectKind(), LabelObjectKind::Group);
    ASSERT_TRUE(frametest::app().router().execute(CKBXDoc::kCommandUndo));
    EXPECT_EQ(currentLabel()->root->objectCount(), 3u);
    EXPECT_EQ(document->RemoveObject(a.get()), 1);
    EXPECT_EQ(document->RemoveObject(a.get()), 0) << "no object of that id is left";
}

TEST_F(ObjectOperationsTest, MovedAndPastedObjectsAreFittedIntoThePrintableArea) {
    // 1200 x 900 dots without margins, portrait: maxX 384, maxY 288 label units.
    Label* label = currentLabel();
    // 1200 dots give 384 label units and 900 give 288, a factor of 0.32. Zero margins leave the
    // whole label as the printable area.
    label->width = 1200;
    label->length = 900;
    label->m1 = label->m2 = label->m3 = label->m4 = 0;
    label->labelProperty.orientation = kbx::kOrientationPortrait;
    label->labelProperty.labelForm = kbx::kLabelFormNormal;
    float maxX = 0, maxY = 0;
    CKBXDoc::placementLimits(*label, maxX, maxY);
    ASSERT_EQ(maxX, 384);
    ASSERT_EQ(maxY, 288);

    struct Other {
        std::int32_t kind;
        float x, y;
    };
    // Each row gives the start position and size, then the expected position and overhang mark.
    // fixed is handed to MoveObjects as 1 for a move and 0 for a paste.
    struct Row {
        const char* what;
        std::int32_t shape; // 1 line, 2 rectangle
        float x, y, w, h;
        bool fixed;
        std::vector<Other> others;
        float endX, endY;
        int overhang;
    };
    // The first paste goes from 50 to 60 to 70, past both objects in its way. The third stays, as
    // 379 is already beyond 384 - 10 = 374 and 379 + 4 still fits. A moved rectangle may stick out
    // if 10 units show, so x becomes 374, while a paste is pulled in to 384 - 40 = 344, even from
    // the left side. The moved line also ends at 344, and at 288 - 1 = 287.
    const Row rows[] = {
        {"paste onto two of its kind steps 10 right and down each time",
         2,
         50,
         50,
         40,
         20,
         false,
         {{LabelObjectKind::Illust, 50, 50}, {LabelObjectKind::Illust, 60, 60}},
         70,
         70,
         0},
        {"objects of other kinds do not count",
         2,
         50,
         50,
         40,
         20,
         false,
         {{LabelObjectKind::Text, 50, 50}},
         50,
         50,
         0},
        {"the search ends within 10 units of both limits",
         2,
         379,
         283,
         4,
         4,
         false,
         {{LabelObjectKind::Illust, 379, 283}},
         379,
         283,
         0},
        {"5 units showing at the right edge keep 10", 2, 379, 50, 40, 20, true, {}, 374, 50, 1},
        {"fully inside clears the overhang", 2, 100, 50, 40, 20, true, {}, 100, 50, 0},
        {"a line below and right of the area", 1, 400, 300, 40, 0, true, {}, 344, 287, 1},
        {"a paste sticking out at the right is pulled in", 2, 360, 50, 40, 20, false, {}, 344, 50, 0},
        {"a paste sticking out at the left as well", 2, -10, 50, 40, 20, false, {}, 344, 50, 0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Emptied for each row, as leftover objects of the same kind would shift the next paste.
        while (label->root->objectCount() > 0)
            label->root->removeObjectAt(0);
        for (const Other& other : r.others)
            label->root->addObject(makeObject(other.kind, other.x, other.y, 30, 30).get(), false);
        // The object itself is never added to the label, so it cannot count as one of the objects
        // in its own way.
        RefPtr<LabelObject> object = makeObject(LabelObjectKind::Illust, 0, 0, r.w, r.h, r.shape);
        CWinLabelObject* drawing = CWinLabelObject::from(object.get());
        drawing->SetPosition(r.x, r.y, 1.0f);
        // Only the row that expects the mark to be cleared starts with it set. The 4 is that row's
        // place in the table and has to follow when rows are added before it.
        drawing->SetOutOfArea(i == 4 ? 1 : 0);
        document->MoveObjects(object.get(), r.fixed ? 1 : 0);
        const FloatPair p = positionOf(object.get());
        EXPECT_FLOAT_EQ(p.x, r.endX) << "row " << i << ": " << r.what;
        EXPECT_FLOAT_EQ(p.y, r.endY) << "row " << i << ": " << r.what;
        EXPECT_EQ(drawing->GetOutOfArea(), r.overhang) << "row " << i << ": " << r.what;
    }

    // The folded form halves the vertical limit; a taller object is marked before it is fitted.
    label->labelProperty.labelForm = kbx::kLabelFormFolded;
    CKBXDoc::placementLimits(*label, maxX, maxY);
    EXPECT_EQ(maxY, 144);
    // At 150 units the object is higher than the limit of 144 and fits at no position, so even a
    // paste leaves it marked.
    RefPtr<LabelObject> tall = makeObject(LabelObjectKind::Illust, 10, 10, 40, 150);
    document->MoveObjects(tall.get(), 0);
    EXPECT_EQ(CWinLabelObject::from(tall.get())->GetOutOfArea(), 1);
}

TEST_F(ObjectOperationsTest, AnotherPrinterFamilyMovesObjectsByTheStartMarginChange) {
    auto type = std::make_shared<KBXLabelType>();
    type->labelTypeId = 61234;
    LabelTypeData older;
    older.width = 1200;
    older.length = 900;
    older.marginC = 10;
    // Copied after the common values are set, so the two entries differ only in the margins
    // changed below.
    LabelTypeData current = older;
    current.marginC = 40; // the second size's start margin grows by 30 dots
    current.marginD = 25; // an end margin alone moves nothing
    // The label's currentSeries picks the entry: 0 is the older data, 1 the current.
    type->dataEntries = {older, current};
    type->currentData = older;
    // The list belongs to the application's settings and outlives the test. The pop_back at the
    // end removes this type only if nothing has been added after it.
    settings()->labelTypeList.push_back(type);

    Label* label = currentLabel();
    label->labelProperty.labelTypeId = type->labelTypeId;
    label->labelProperty.currentSeries = 0;
    // Placed before the first layout, so that a layout for the unchanged family is seen to leave
    // it alone.
    RefPtr<LabelObject> object = makeObject(LabelObjectKind::Illust, 50, 60, 40, 20);
    label->root->addObject(object.get(), false);

    document->UpdateLabelLayout();
    EXPECT_FLOAT_EQ(positionOf(object.get()).x, 50) << "the same family moves nothing";
    EXPECT_EQ(label->labelTypeId, type->labelTypeId);
    EXPECT_EQ(label->m2, 10);

    label->labelProperty.currentSeries = 1;
    document->UpdateLabelLayout();
    // The start margin grows from 10 to 40 dots, and 30 x 0.32 = 9.6 units, so x falls from 50 to
    // 40.4. The tolerance allows for float rounding.
    EXPECT_NEAR(positionOf(object.get()).x, 50 - 9.6f, 1e-4);
    EXPECT_FLOAT_EQ(positionOf(object.get()).y, 60);
    // m2 takes marginC and m1 takes marginD; the second changes here too, yet y stays at 60.
    EXPECT_EQ(label->m2, 40);
    EXPECT_EQ(label->m1, 25);
    EXPECT_EQ(type->selectedEntry, 1u);
    settings()->labelTypeList.pop_back();
}
