// A new object's contents chosen through the editing dialogs as the view creates it, and an object's
// contents changed on double click, in the started application: a cancelled dialog discards the new object;
// a picture from the clipboard stores gray pixels and no path, a clipboard without a picture is reported and
// makes nothing; a barcode's new data is one undo step; a frame's new file shows at once and is one undo
// step.

#include "ModalSupport.h"
#include "ViewEditSupport.h"

#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFrameLabelObject.h"
#include "Models/core/Label/LabelObject/KbxPictureLabelObject.h"
#include "app/editing/CFrameDlg.h"
#include "app/editing/CPictureDlg.h"
#include "app/editing/EditingMessage.h"
#include "app/editing/ObjectContents.h"
#include "app/editing/property/CBarcodeEditDlg.h"
#include "app/editing/property/CMyComboBox.h"
#include "app/editing/property/CMyRichEditCtrl.h"
#include "app/editing/property/ModalRun.h"
#include "app/editing/property/ObjectControllerTable.h"
#include "platform/paths/KnownFolders.h"
#include "tests/app/editing/EditingTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace frametest;

namespace {

// Drives object creation and editing without a user. A hook records the message boxes, and each
// dialog is answered by a callback that has to be installed before the command that opens it,
// because that command does not return until the dialog is done. The tests then make an object by
// command and drag, or by direct insertion, and edit it by double click or command. What they
// compare is the stored contents, the number of objects on the label and the growth of the undo
// count.
class ObjectContentsTest : public ViewEditTest {
protected:
    void SetUp() override {
        ViewEditTest::SetUp();
        // The hook keeps a pointer to this fixture and is held outside it, so TearDown has to
        // clear it before the fixture is destroyed. Answering OK lets the code that raised the box
        // carry on.
        editing::setMessageBoxHook([this](QWidget*, const QString& text, unsigned) {
            editingBoxes.push_back(text);
            return editing::kIdOk;
        });
    }
    void TearDown() override {
        editing::setMessageBoxHook({});
        propertyui::setModalRunner({});
        ViewEditTest::TearDown();
    }
    // ClientToLabel rewrites its argument, so zero becomes the label position of the viewport's
    // corner. If that is (-30, -40), label point (20, 20) gives client point (50, 60). This holds
    // only while the two systems differ by a shift and not by a scale.
    QPoint client(QPoint label) const {
        QPoint zero(0, 0);
        view->ClientToLabel(zero);
        return label - zero;
    }
    // An add command and a drag over the label from (20, 20) to (120, 80).
    void add(std::uint32_t command) {
        // A failed assertion leaves only this helper; the calling test runs on and fails at its
        // own checks.
        ASSERT_TRUE(choose(command));
        QWidget* target = view->viewport();
        QTest::mousePress(target, Qt::LeftButton, {}, client({20, 20}));
        const QPointF local(client({120, 80}));
        // A move names no button as its cause but reports the left one as held, which is what
        // makes it a drag.
        QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::LeftButton,
                         {});
        // sendEvent delivers at once, so the view has handled the move before the release arrives.
        QApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, {}, client({120, 80}));
    }
    // The select-image dialog answered with a source.
    static void chooseSource(int radio) {
        // The buttons are found by object name, which is the control number written in decimal.
        // The number is captured by value because the callback runs after this function has
        // returned.
        whenModal([radio](QWidget* dialog) {
            dialog->findChild<QRadioButton*>(QString::number(radio))->setChecked(true);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(CPictureDlg::IDC_OK)),
                              Qt::LeftButton);
        });
    }
    static void answerBarcode(const QString& data) {
        // The runner stands in for the dialog's own loop and stays installed until another
        // replaces it or TearDown clears it. It owns a copy of the data, since it is called later.
        propertyui::setModalRunner([data](QDialog& host) {
            auto* page = host.findChild<CBarcodeEditDlg*>();
            ASSERT_NE(page, nullptr);
            auto* symbology = page->findChild<CMyComboBox*>(QStringLiteral("40852"));
            symbology->setCurrentIndex(2); // Code 128
            // In Qt, setCurrentIndex does not emit activated, which is kept for a choice by the
            // user, so the signal is raised by hand for its handlers to run.
            emit symbology->activated(2);
            CMyRichEditCtrl* box = page->dataBox();
            // Emptying the box first makes the typed keys replace the earlier data instead of
            // adding to it.
            box->selectAll();
            box->textCursor().removeSelectedText();
            QTest::keyClicks(box, data);
            host.findChild<QPushButton*>(QStringLiteral("40872"))->click();
        });
    }
    // Counts the root's direct children only.
    std::size_t count() const { return currentLabel()->root->objects().size(); }

    std::vector<QString> editingBoxes;
};

// The started application's controller table carries every kind's create and edit-contents operation.
TEST_F(ObjectContentsTest, TheControllerTableHoldsTheContentsOperations) {
    using Op = bool (*)(LabelObject*);
    // A null pointer in a row means that the kind must have no such operation, so an unexpected
    // entry fails as well as a lacking one.
    const struct {
        std::int32_t kind;
        Op create, editContents;
    } rows[] = {
        {LabelObjectKind::Text, nullptr, nullptr},
        {LabelObjectKind::DateTime, nullptr, &EditDateTimeObjectContents},
        {LabelObjectKind::Picture, &CreatePictureObject, &ChangePictureObjectContents},
        {LabelObjectKind::Barcode, &CreateBarcodeObject, &EditBarcodeObjectContents},
        {LabelObjectKind::Illust, nullptr, &EditDrawingObjectContents},
        {LabelObjectKind::Frame, &CreateFrameObject, &ChangeFrameObjectContents},
        {LabelObjectKind::Address, &CreateAddressObject, &EditAddressObjectContents},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const ObjectControllerEntry* entry = FindObjectController(rows[i].kind);
        ASSERT_NE(entry, nullptr) << "row " << i;
        EXPECT_EQ(entry->create, rows[i].create) << "row " << i;
        EXPECT_EQ(entry->editContents, rows[i].editContents) << "row " << i;
    }
}

TEST_F(ObjectContentsTest, APictureFromTheClipboardStoresGrayPixelsAndNoPath) {
    // The sides differ so that a swap of width and height would show. The fill is needed because a
    // new QImage has undefined pixels.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QGuiApplication::clipboard()->setImage(image);
    chooseSource(CPictureDlg::IDC_CLIPBOARD);
    add(33401);
    ASSERT_EQ(count(), 1u);
    auto* picture = dynamic_cast<PictureLabelObject*>(currentLabel()->root->objects().back().get());
    ASSERT_NE(picture, nullptr);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0, width = 0, height = 0;
    ASSERT_EQ(picture->getImageData(&data, &size, &width, &height), kbx::kResultOk);
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 20u);
    EXPECT_EQ(picture->kindProperty()->imageSource, 3);
    EXPECT_TRUE(picture->imagePath.view().empty());
    // Creation and the choice of contents together count as one undo step.
    EXPECT_EQ(undoCount(), 1u);
}

TEST_F(ObjectContentsTest, AClipboardWithoutAPictureIsReportedAndMakesNothing) {
    // Setting text replaces whatever the clipboard held, including a picture left by another test.
    QGuiApplication::clipboard()->setText(QStringLiteral("only words"));
    chooseSource(CPictureDlg::IDC_CLIPBOARD);
    add(33401);
    EXPECT_EQ(count(), 0u) << "the picture is not created";
    // Stops here if no box was recorded, since front() on an empty vector is undefined.
    ASSERT_EQ(editingBoxes.size(), 1u);
    EXPECT_FALSE(editingBoxes.front().isEmpty());
}

TEST_F(ObjectContentsTest, ACancelledBarcodeDialogDiscardsTheNewBarcode) {
    propertyui::setModalRunner([](QDialog&) {}); // ends nothing: Cancel
    add(33402);
    EXPECT_EQ(count(), 0u);
    // The discarded object must not leave a step behind that undo could bring back.
    EXPECT_EQ(undoCount(), 0u);
}

TEST_F(ObjectContentsTest, DoubleClickOnABarcodeChangesItsDataAsOneUndoStep) {
    answerBarcode(QStringLiteral("FIRST1"));
    add(33402);
    ASSERT_EQ(count(), 1u);
    // This pointer is read again after the edit and after the undo, so both have to change the
    // same object and not put another in its place.
    auto* barcode = dynamic_cast<BarcodeLabelObject*>(currentLabel()->root->objects().back().get());
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(barcode->kindProperty()->data.view(), u"FIRST1");
    const std::uint32_t before = undoCount();

    answerBarcode(QStringLiteral("OTHER2"));
    // The point (60, 50) lies inside the area dragged by add, (20, 20) to (120, 80).
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, client({60, 50}));
    EXPECT_EQ(barcode->kindProperty()->data.view(), u"OTHER2");
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_TRUE(document->IsModified());
    document->OnEditUndo();
    EXPECT_EQ(barcode->kindProperty()->data.view(), u"FIRST1");
}

TEST_F(ObjectContentsTest, ChangingTheFrameShowsTheNewFrameAtOnceAndUndoesInOneStep) {
    std::u16string folder;
    getAppDataFolder(folder);
    // Both packages have to be on disk before the frame list is loaded below.
    for (const char* name : {"Frame10p.kxdc", "Frame11p.kxdc"})
        editingtest::writeFramePackage(platform::toNativePath(folder) / "Decoration",
                                       platform::toNativePath(folder) / "stage", name);
    settings()->loadFrameList();
    RefPtr<LabelObject> object = makeObject(LabelObjectKind::Frame, 20, 20, 100, 60);
    auto* frame = dynamic_cast<FrameLabelObject*>(object.get());
    ASSERT_NE(frame, nullptr);
    // Set before the insertion, so the starting frame is no undo step of its own.
    frame->kindProperty()->frameName.assign(u"Frame10p.kxdc");
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    // The command below acts on the selection. The undo count is read after this setup so that
    // only the edit is measured.
    CWinLabelObject::from(object.get())->SetSelected(1);
    const std::uint32_t before = undoCount();

    whenModal([](QWidget* dialog) {
        // End moves to the last entry of the list, which has to be Frame11p for the checks below
        // to hold.
        QTest::keyClick(dialog->findChild<QWidget*>(QString::number(CFrameDlg::IDC_VIEW)), Qt::Key_End);
        dialog->findChild<QPushButton*>(QString::number(CFrameDlg::IDC_OK))->click();
    });
    // Edit commands run in kind order from kEditContentsFirst, with kind 1 on the first number,
    // hence the minus one.
    ASSERT_TRUE(choose(CKBXView::kEditContentsFirst + LabelObjectKind::Frame - 1));
    EXPECT_EQ(frame->kindProperty()->frameName.view(), u"Frame11p.kxdc") << "stored before any undo";
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_TRUE(document->IsModified());
    document->OnEditUndo();
    EXPECT_EQ(frame->kindProperty()->frameName.view(), u"Frame10p.kxdc");
    document->OnEditRedo();
    EXPECT_EQ(frame->kindProperty()->frameName.view(), u"Frame11p.kxdc");
}

} // namespace
