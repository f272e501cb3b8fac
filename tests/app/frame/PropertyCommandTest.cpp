// The Property command of the label view opens the editing side's dialog for the selection, and a confirmed
// dialog is one undo step of the document's history.

#include "ViewEditSupport.h"

#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "app/commands/EditCommands.h"
#include "app/editing/CTabPictureDlg.h"
#include "app/editing/EditingPages.h"
#include "app/editing/property/CPropertyDialog.h"
#include "app/editing/property/ModalRun.h"
#include "app/editing/property/PageFactories.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using frametest::makeObject;
using frametest::ViewEditTest;

namespace {

// Each test plays the user through a modal runner: choose() triggers the command, the runner gets
// the finished dialog in place of a person, finds its buttons by object name and clicks them. The
// tests then compare the undo count and the object's state with what they were before the command.
class PropertyCommandTest : public ViewEditTest {
protected:
    // The runner outlives a test, and the lambdas installed here capture locals by reference.
    // Clearing it in TearDown also covers a test that an ASSERT ended early; a later dialog would
    // otherwise call into a dead stack frame.
    void TearDown() override {
        propertyui::setModalRunner({});
        ViewEditTest::TearDown();
    }
    // An object without a property gives -1, which no test expects, so a missing property can't
    // pass for a rotation of 0.
    static std::int32_t rotationOf(LabelObject* object) {
        return object->property ? object->property->rotation : -1;
    }
};

TEST_F(PropertyCommandTest, ConfirmedDialogIsOneUndoStepAndCancelIsNone) {
    RefPtr<LabelObject> object = makeObject(LabelObjectKind::Text, 20, 20, 120, 40);
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    CWinLabelObject::from(object.get())->SetSelected(true);
    // Taken after the insertion, so that only what the dialog records counts against it.
    const std::uint32_t before = undoCount();

    int dialogs = 0;
    propertyui::setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        auto* property = dynamic_cast<CPropertyDialog*>(&dialog);
        // A failed ASSERT returns from the lambda alone; the test body goes on after choose(), and
        // the checks there still run.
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
    // The counter runs on from the cancelled pass: 1 after the first command, 2 after the second,
    // so each command ran exactly one dialog.
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(rotationOf(object.get()), 180);
    // The first baseline still holds here because the cancelled pass left the count unchanged.
    EXPECT_EQ(undoCount(), before + 1) << "one OK, one step";
    EXPECT_TRUE(document->IsModified());

    // The turn goes 180, back to 0 on undo and to 180 again on redo, so the single step carries
    // the whole change both ways.
    document->OnEditUndo();
    EXPECT_EQ(rotationOf(object.get()), 0);
    document->OnEditRedo();
    EXPECT_EQ(rotationOf(object.get()), 180);
}

// A confirmed dialog records the kind's own apply command per object, with the turn, in one step.
TEST_F(PropertyCommandTest, ConfirmedDialogsRecordTheKindsApplyCommand) {
    // Each row pairs a kind with a test for its command class. The lambdas capture nothing, which
    // is what lets them convert to plain function pointers.
    const struct {
        std::int32_t kind;
        bool (*isApply)(const CCommand*);
    } rows[] = {
        {LabelObjectKind::DateTime,
         [](const CCommand* c) { return !!dynamic_cast<const CCmdApplyDateTimeProperty*>(c); }},
        {LabelObjectKind::Illust,
         [](const CCommand* c) { return !!dynamic_cast<const CCmdApplyIllustProperty*>(c); }},
        {LabelObjectKind::Frame,
         [](const CCommand* c) { return !!dynamic_cast<const CCmdApplyFrameProperty*>(c); }},
        {LabelObjectKind::Address,
         [](const CCommand* c) { return !!dynamic_cast<const CCmdApplyAddressProperty*>(c); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        RefPtr<LabelObject> object = makeObject(rows[i].kind, 20, 20, 120, 40);
        ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1) << "row " << i;
        // Objects of earlier rows stay in the document, since the undo at the end of a row takes
        // back only the dialog's step. Clearing the selection first leaves this row's object as
        // the only one the command acts on.
        for (LabelObject* selected : CKBXDoc::GetSelectedObjects())
            CWinLabelObject::from(selected)->SetSelected(false);
        CWinLabelObject::from(object.get())->SetSelected(true);
        propertyui::setModalRunner([&](QDialog& dialog) {
            // A dialog without this button is still confirmed; the missing turn then shows up in
            // the checks below, with the row's number.
            if (auto* turn = dialog.findChild<QPushButton*>(QStringLiteral("44016"))) // 180 degrees
                turn->click();
            dynamic_cast<CPropertyDialog&>(dialog).okButton()->click();
        });
        const std::uint32_t before = undoCount();
        ASSERT_TRUE(choose(CKBXView::kPropertyCommand)) << "row " << i;
        ASSERT_EQ(undoCount(), before + 1) << "row " << i;
        const CCommandHistory::CommandGroup* group = document->GetCommandHistory()->GetNewestUndoGroup();
        ASSERT_NE(group, nullptr) << "row " << i;
        bool apply = false, turn = false;
        // Both commands must be in the newest group, in whichever order: that is what makes
        // settings and turn one undo step.
        for (const RefPtr<CCommand>& command : *group) {
            apply = apply || rows[i].isApply(command.get());
            turn = turn || dynamic_cast<const CCmdRotation*>(command.get()) != nullptr;
        }
        EXPECT_TRUE(apply) << "row " << i;
        EXPECT_TRUE(turn) << "row " << i;
        EXPECT_EQ(rotationOf(object.get()), 180) << "row " << i;
        document->OnEditUndo();
        EXPECT_EQ(rotationOf(object.get()), 0) << "row " << i;
    }
}

TEST_F(PropertyCommandTest, APictureTakesTheSourcePagesNewImageInTheSameUndoStep) {
    RegisterEditingPages();
    RefPtr<LabelObject> object = makeObject(LabelObjectKind::Picture, 20, 20, 80, 60);
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    CWinLabelObject::from(object.get())->SetSelected(true);
    const std::uint32_t before = undoCount();
    // Width and height differ, so a swap of the two would show in the checks below.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QApplication::clipboard()->setImage(image);
    propertyui::setModalRunner([&](QDialog& dialog) {
        auto* clipboard = dialog.findChild<QRadioButton*>(QStringLiteral("43111"));
        ASSERT_NE(clipboard, nullptr);
        clipboard->click();
        dynamic_cast<CPropertyDialog&>(dialog).okButton()->click();
    });
    ASSERT_TRUE(choose(CKBXView::kPropertyCommand));
    auto* picture = static_cast<PictureLabelObject*>(object.get());
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0, width = 0, height = 0;
    // A return of 0 means the image was read; the sizes are meaningful only then.
    ASSERT_EQ(picture->getImageData(&data, &size, &width, &height), 0);
    EXPECT_EQ(width, 6u);
    EXPECT_EQ(height, 4u);
    // Choosing the clipboard moves the source from 0 to 3, and the undo below has to bring back 0
    // along with the old contents.
    EXPECT_EQ(picture->kindProperty()->imageSource, 3);
    EXPECT_EQ(undoCount(), before + 1) << "contents and settings are one step";
    document->OnEditUndo();
    // The variables still hold 6 and 4 from the first read, so the return value is tested before
    // the width. Either no image at all or one of another width counts as undone.
    const bool stillNew = picture->getImageData(&data, &size, &width, &height) == 0 && width == 6u;
    EXPECT_FALSE(stillNew);
    EXPECT_EQ(picture->kindProperty()->imageSource, 0);
    // Clipboard and page factories are shared by the whole test program, so both are emptied for
    // the tests that follow.
    QApplication::clipboard()->clear();
    propertyui::setPageFactories({});
}

TEST_F(PropertyCommandTest, AClipArtNameFromTheLabelIsReadOnlyInsideTheClipArtFolder) {
    RegisterEditingPages();
    RefPtr<LabelObject> object = makeObject(LabelObjectKind::Picture, 20, 20, 80, 60);
    auto* picture = static_cast<PictureLabelObject*>(object.get());
    // Source and path are set before the insertion and the baseline, so the label already carries
    // the name when the dialog opens.
    picture->kindProperty()->imageSource = 4;
    picture->imagePath.assign(u"..\\..\\secret.jpg");
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    CWinLabelObject::from(object.get())->SetSelected(true);
    const std::uint32_t before = undoCount();
    // The browser delivers an image without a name: the lead picture's own name is the one to read.
    CTabPictureDlg::setSourceDialogs({{},
                                      [](QWidget*, PictureSourceData& data) {
                                          data.image = QImage(2, 2, QImage::Format_RGB32);
                                          data.filePath.clear();
                                          return true;
                                      },
                                      {}});
    propertyui::setModalRunner([&](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("43112"))->click();
        dynamic_cast<CPropertyDialog&>(dialog).okButton()->click();
    });
    ASSERT_TRUE(choose(CKBXView::kPropertyCommand));
    // The dialog was confirmed, not cancelled, yet the count stays put: a name that climbs out of
    // the folder yields no step, and the path below is left as it was.
    EXPECT_EQ(undoCount(), before) << "nothing recorded";
    EXPECT_EQ(std::u16string(picture->imagePath.get()), u"..\\..\\secret.jpg");
    CTabPictureDlg::setSourceDialogs({});
    propertyui::setPageFactories({});
}

} // namespace
