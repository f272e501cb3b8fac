// The template dialogs under the started application: the save dialog's OK rule, new and overwritten
// templates, the limit of 99, failures reported with the label's kind kept, opening a template as an untitled
// label, and deleting one with its recent entry.

#include "LabelTestSupport.h"

#include "Models/core/KbxTemplateList.h"
#include "app/editing/property/CMyListBox.h"
#include "app/editing/property/CMyListCtrl.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/RecentPages.h"
#include "app/frame/TemplateLabelApplyDlg.h"
#include "app/frame/TemplateLabelDeleteDlg.h"
#include "app/frame/TemplateLabelSaveDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using frametest::LabelAppTest;
using frametest::makeObject;

namespace {

// Drives the save, apply and delete dialogs of label templates by setting their controls and
// clicking OK, without running them modally. Message boxes are answered from boxes.answers and
// recorded in boxes.shown, so a test sets the answer before the click and reads the box
// afterwards. The dialogs share the template list and the recent entries in settings(), while the
// files lie in the template folder. The tests compare these with each other and with the open
// label, mostly to show that a refused or failed action changes nothing.
class TemplateDialogsTest : public LabelAppTest {
protected:
    std::filesystem::path templateFolder() const {
        std::u16string settings;
        getAppDataFolder(settings);
        return nativePathOf(settings + u"\\Template");
    }
    // With the error code overload a missing folder gives an empty range, so the count is 0
    // instead of an exception.
    std::size_t templateFiles() const {
        std::error_code error;
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(templateFolder(), error))
            n += entry.path().extension() == ".kx" ? 1 : 0;
        return n;
    }
    // Types the name, picks the icon cell and presses OK; the dialog's result.
    int save(const QString& name, int cell = 2) {
        CTemplateLabelSaveDlg dialog(frame);
        dialog.m_cmbName->setEditText(name);
        // Cells are counted from 2 as in the picture names: cell 10 is row 8 and stands for
        // temp010.png, and the default 2 is row 0.
        dialog.m_lstIcons->setCurrentRow(cell - 2);
        dialog.m_btnOk->click();
        // An OK that is refused leaves the dialog open with its initial result 0, which equals
        // QDialog::Rejected. The tests read that value as "not done", not as a cancel.
        return dialog.result();
    }
    std::vector<std::u16string> templateNames() const {
        // Renewing first brings the list in step with files that a test has copied into the folder
        // directly.
        CTemplateLabelApplyDlg::RenewTemplateList();
        std::vector<std::u16string> out;
        for (const TemplateInfo& entry : settings()->templateList)
            out.push_back(entry.name);
        return out;
    }
};

} // namespace

TEST_F(TemplateDialogsTest, SaveDialogEnablesOkForANameAndAnIcon) {
    CTemplateLabelSaveDlg dialog(frame);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("1009"));
    EXPECT_FALSE(dialog.m_btnOk->isEnabled());
    ASSERT_EQ(dialog.m_lstIcons->count(), CTemplateLabelSaveDlg::kIconCount);
    EXPECT_NE(qobject_cast<CMyListBox*>(dialog.m_lstIcons), nullptr) << "the owner-drawn icon list";
    // An icon is selected from the start, so the name alone switches OK in the steps below.
    EXPECT_EQ(dialog.m_lstIcons->currentRow(), 0);
    EXPECT_EQ(dialog.m_lstIcons->item(0)->data(Qt::UserRole).toString(), QStringLiteral("temp002.png"));
    // Row 64 shows temp066.png, the same shift of 2 that save() undoes.
    EXPECT_EQ(dialog.m_lstIcons->item(64)->data(Qt::UserRole).toString(), QStringLiteral("temp066.png"));
    dialog.m_cmbName->setEditText(QStringLiteral("A"));
    EXPECT_TRUE(dialog.m_btnOk->isEnabled());
    dialog.m_cmbName->setEditText(QString());
    EXPECT_FALSE(dialog.m_btnOk->isEnabled());
    // The limit must also cut a text set by code, not only one that is typed.
    dialog.m_cmbName->setEditText(QString(70, u'x'));
    EXPECT_EQ(dialog.m_cmbName->currentText().size(), CTemplateLabelSaveDlg::kNameLimit);
}

TEST_F(TemplateDialogsTest, SaveNewOverwriteAndTheLimit) {
    Label* label = currentLabel();
    label->root->addObject(makeObject(LabelObjectKind::Illust, 10, 10, 40, 40, 2).get(), true);
    // Set before the save, so the check below can tell whether the save cleared it.
    document->SetModifiedFlag(true);
    ASSERT_EQ(save(QStringLiteral("Name"), 10), QDialog::Accepted);
    EXPECT_EQ(label->saveKind, LabelSaveUser);
    EXPECT_TRUE(document->IsModified()) << "a template save keeps the label's modified state";
    EXPECT_EQ(label->templateText1.str(), u"temp010.png");
    ASSERT_EQ(save(QStringLiteral("name")), QDialog::Accepted) << "names differ by case";
    EXPECT_EQ(templateNames(), (std::vector<std::u16string>{u"Name", u"name"}));
    EXPECT_EQ(templateFiles(), 2u);

    // An existing name asks before overwriting: No keeps the dialog open and saves nothing.
    boxes.shown.clear();
    // The answer must be in place before save(), because the question comes up inside the click.
    boxes.answers = {mb::IDNO};
    EXPECT_EQ(save(QStringLiteral("Name")), QDialog::Rejected);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Name") + resourceString(10219));
    // DEFBUTTON2 makes No the default button, so pressing Enter by reflex does not overwrite a
    // template.
    EXPECT_EQ(boxes.shown[0].style, mb::YESNO | mb::ICONWARNING | mb::DEFBUTTON2);
    EXPECT_EQ(label->saveKind, LabelSaveUser) << "no save: the label is no template";
    boxes.answers = {mb::IDYES};
    EXPECT_EQ(save(QStringLiteral("Name")), QDialog::Accepted);
    EXPECT_EQ(templateFiles(), 2u) << "the overwrite keeps one entry of that name";

    // Fill the list to 99: a new name is refused, an existing one still overwrites.
    std::u16string first;
    ASSERT_EQ(findTemplatePath(u"Name", TemplateInfo::kLabelTemplate, first), 0x1007u);
    // The two saved templates and these 97 copies make 99. The copies get distinct file names,
    // USER_copy0.kx to USER_copy96.kx, so none replaces another.
    for (int i = 0; i < 97; ++i)
        std::filesystem::copy_file(nativePathOf(first),
                                   templateFolder() / ("USER_copy" + std::to_string(i) + ".kx"));
    // Besides counting, this call renews the list, so the copies are in it before the next save.
    ASSERT_EQ(templateNames().size(), 99u);
    boxes.shown.clear();
    EXPECT_EQ(save(QStringLiteral("One more")), QDialog::Rejected);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, resourceString(15316));
    EXPECT_EQ(templateFiles(), 99u);
    EXPECT_EQ(label->saveKind, LabelSaveUser);
    boxes.answers = {mb::IDYES};
    // The limit applies to new entries only: replacing "name" leaves 99 files, so it must pass
    // even with a full list.
    EXPECT_EQ(save(QStringLiteral("name")), QDialog::Accepted);
    EXPECT_EQ(templateFiles(), 99u);
}

TEST_F(TemplateDialogsTest, AFailedTemplateSaveIsReportedAndKeepsTheLabel) {
    Label* label = currentLabel();
    // The save below picks cell 20, whose picture is temp020.png. Finding temp003.png afterwards
    // proves that the failed save left the label's own value in place.
    label->templateText1.assign(u"temp003.png");
    document->SetModifiedFlag(true);
    // A file where the template folder belongs: no template can be written.
    std::filesystem::remove_all(templateFolder());
    std::filesystem::create_directories(templateFolder().parent_path());
    // A plain file with the folder's name blocks both creating the folder and writing into it. The
    // parent has to exist first for this file to be written.
    kbxtest::writeFileBytes(templateFolder(), {'x'});
    boxes.shown.clear();
    EXPECT_EQ(save(QStringLiteral("Blocked"), 20), QDialog::Rejected);
    ASSERT_FALSE(boxes.shown.empty()) << "the failure is reported";
    // Only the last box is compared, so the test does not depend on how many come before it.
    EXPECT_EQ(boxes.shown.back().text, resourceString(11009));
    EXPECT_EQ(label->saveKind, LabelSaveUser);
    EXPECT_EQ(label->templateText1.str(), u"temp003.png");
    EXPECT_TRUE(document->IsModified());
    std::filesystem::remove(templateFolder());
}

TEST_F(TemplateDialogsTest, OpenMakesAnUntitledLabelAndDeleteRemovesTheFileAndItsRecentEntry) {
    // The x position 33 marks this label: finding it again after the open shows that the content
    // came from the template.
    currentLabel()->root->addObject(makeObject(LabelObjectKind::Illust, 33, 10, 40, 40, 2).get(), true);
    ASSERT_EQ(save(QStringLiteral("Keep"), 12), QDialog::Accepted);
    ASSERT_EQ(save(QStringLiteral("Drop")), QDialog::Accepted);
    ASSERT_EQ(settings()->recentTemplates.size(), 2u);

    {
        CTemplateLabelApplyDlg dialog(frame);
        ASSERT_EQ(dialog.m_lstTemplates->count(), 2);
        EXPECT_NE(qobject_cast<CMyListCtrl*>(dialog.m_lstTemplates), nullptr) << "the owner-drawn list";
        EXPECT_FALSE(dialog.m_btnOk->isEnabled());
        // value(0) gives null for an empty result, so a missing name stops at the assert below.
        QListWidgetItem* keep =
            dialog.m_lstTemplates->findItems(QStringLiteral("Keep"), Qt::MatchExactly).value(0);
        ASSERT_NE(keep, nullptr);
        dialog.m_lstTemplates->setCurrentItem(keep);
        EXPECT_TRUE(dialog.m_btnOk->isEnabled());
        Label* before = currentLabel();
        dialog.m_btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Opening replaces the label object, so the pointer in before must not be used for its
        // content any more.
        EXPECT_NE(currentLabel(), before);
        EXPECT_FLOAT_EQ(positionOf(currentLabel()->root->objectAt(0)).x, 33);
        EXPECT_TRUE(document->GetPathName().empty()) << "a template opens untitled";
        EXPECT_FALSE(document->IsModified());
        // Drop was saved after Keep, yet Keep is now last: opening a template moves its entry to
        // the end of the recent list.
        EXPECT_EQ(std::u16string(settings()->recentTemplates.back().getText(5)), u"Keep");
    }
    {
        CTemplateLabelDeleteDlg dialog(frame);
        QListWidgetItem* drop =
            dialog.m_lstTemplates->findItems(QStringLiteral("Drop"), Qt::MatchExactly).value(0);
        ASSERT_NE(drop, nullptr);
        dialog.m_lstTemplates->setCurrentItem(drop);
        boxes.answers = {mb::IDNO};
        dialog.m_btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "No keeps the dialog open";
        EXPECT_EQ(templateFiles(), 2u);
        boxes.answers = {mb::IDYES};
        // The same dialog is clicked again without a new selection, so No must have left the
        // chosen row as it was.
        dialog.m_btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(templateFiles(), 1u);
        ASSERT_EQ(settings()->recentTemplates.size(), 1u);
        EXPECT_EQ(std::u16string(settings()->recentTemplates.back().getText(5)), u"Keep");
        // The page in the frame has to follow the recent list, not just the settings behind it.
        EXPECT_EQ(frame->recentPage(1)->count(), 1);
    }
    {
        // The file went away behind the list: reported, and the dialog stays open.
        CTemplateLabelDeleteDlg dialog(frame);
        ASSERT_EQ(dialog.m_lstTemplates->count(), 1);
        std::u16string path;
        findTemplatePath(u"Keep", TemplateInfo::kLabelTemplate, path);
        // Removed after the dialog has filled its list, so the row can still be chosen although
        // its file is gone.
        std::filesystem::remove(nativePathOf(path));
        dialog.m_lstTemplates->setCurrentRow(0);
        boxes.shown.clear();
        boxes.answers = {mb::IDYES};
        dialog.m_btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // The first box is the question, answered with Yes, and the second reports the failure.
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, resourceString(11011));
    }
}

TEST_F(TemplateDialogsTest, AFailedTemplateOpenIsReportedAndKeepsTheLabelModified) {
    ASSERT_EQ(save(QStringLiteral("Broken")), QDialog::Accepted);
    ASSERT_EQ(save(QStringLiteral("Renamed")), QDialog::Accepted);
    // Built while both files are still good, so it keeps showing both names after the changes
    // below.
    CTemplateLabelApplyDlg dialog(frame);
    ASSERT_EQ(dialog.m_lstTemplates->count(), 2);
    std::u16string broken, renamed;
    findTemplatePath(u"Broken", TemplateInfo::kLabelTemplate, broken);
    findTemplatePath(u"Renamed", TemplateInfo::kLabelTemplate, renamed);
    // Behind the list: one file no longer reads as a label, the other is gone.
    kbxtest::writeFileBytes(nativePathOf(broken), {'n', 'o', 't', ' ', 'a', ' ', 'l', 'a', 'b', 'e', 'l'});
    std::filesystem::remove(nativePathOf(renamed));
    // Drops the entries read before the files changed; the dialog's own rows stay.
    settings()->templateList.clear();
    struct Case {
        const char* name;
        const char* what;
    };
    // Both cases use the one dialog, so the first failure must leave it open and usable for the
    // second.
    for (const Case c :
         {Case{"Broken", "the file does not open"}, Case{"Renamed", "the name is no longer listed"}}) {
        Label* before = currentLabel();
        // Set again in each pass, so a flag cleared by the failed open shows up in that pass.
        document->SetModifiedFlag(true);
        dialog.m_lstTemplates->setCurrentItem(
            dialog.m_lstTemplates->findItems(QString::fromLatin1(c.name), Qt::MatchExactly).value(0));
        boxes.shown.clear();
        dialog.m_btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.what;
        EXPECT_FALSE(boxes.shown.empty()) << c.what << ": reported";
        // The same pointer means that the open label was never replaced, not even by an equal
        // copy.
        EXPECT_EQ(currentLabel(), before) << c.what;
        EXPECT_TRUE(document->IsModified()) << c.what << ": the label keeps its modified state";
    }
}
