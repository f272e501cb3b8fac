// The Property command of the label view opens the editing side's dialog for the selection, and a confirmed
// dialog is one undo step of the document's history.

#include "ViewEditSupport.h"

#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/ModalRun.h"

#include <QPushButton>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

class PropertyCommandTest : public ViewEditTest {
protected:
    void TearDown() override {
        propertyui::setModalRunner({});
        ViewEditTest::TearDown();
    }
    static std::int32_t rotationOf(LabelObject* object) {
        return object->property ? object->property->rotation : -1;
    }
};

TEST_F(PropertyCommandTest, ConfirmedDialogIsOneUndoStepAndCancelIsNone) {
    RefPtr<LabelObject> object = makeObject(LabelObjectKind::Text, 20, 20, 120, 40);
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    CWinLabelObject::from(object.get())->SetSelected(true);
    const std::uint32_t before = undoCount();

    int dialogs = 0;
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        auto* property = dynamic_cast<CPropertyDialog*>(&dialog);
        ASSERT_NE(property, nullptr);
        property->cancelButton()->click();
    });
    ASSERT_TRUE(choose(CKBXView::kPropertyCommand));
    EXPECT_EQ(dialogs, 1) << "the text's property dialog opened";
    EXPECT_EQ(undoCount(), before) << "a cancelled dialog records nothing";

    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        auto* turn = dialog.findChild<QPushButton*>(QStringLiteral("44016")); // 180 degrees
        ASSERT_NE(turn, nullptr);
        turn->click();
        dynamic_cast<CPropertyDialog&>(dialog).okButton()->click();
    });
    ASSERT_TRUE(choose(CKBXView::kPropertyCommand));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(rotationOf(object.get()), 180);
    EXPECT_EQ(undoCount(), before + 1) << "one OK, one step";
    EXPECT_TRUE(document->IsModified());

    document->OnEditUndo();
    EXPECT_EQ(rotationOf(object.get()), 0);
    document->OnEditRedo();
    EXPECT_EQ(rotationOf(object.get()), 180);
}

} // namespace
