// A CSV imported through Database > Import as a user does it, then the label linked to it from the Object
// menu and saved: what the view shows of a field link before and after a record is chosen, and the database
// question of the save as the real message box shows it.

#include "FrameTestSupport.h"
#include "ModalSupport.h"
#include "ViewEditSupport.h"

#include "Models/core/Database/KbxDatabaseManager.h"
#include "app/database/CDBCooperationDlg.h"
#include "app/database/CDatabaseGrid.h"
#include "app/database/CDatabasePane.h"
#include "app/database/CMiniGridRowHeader.h"
#include "app/database/ImportDialogHooks.h"
#include "app/frame/CEditInputWnd.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/MessageBoxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using frametest::ViewEditTest;

namespace {

constexpr std::uint32_t kDatabaseImportCommand = 33606; // Database > Import
constexpr std::uint32_t kInsertFld01Command = 33534;    // Object > Insert Field-link > FLD01
constexpr std::uint32_t kLinkDatabaseQuestionText = 10269;

class ImportedDatabaseTest : public ViewEditTest {
protected:
    void TearDown() override {
        dbimport::setOpenFileHook({});
        ViewEditTest::TearDown();
    }
    // Database > Import of the file, its first line taken as the field names and every row chosen.
    void importCsv(const fs::path& csv) {
        dbimport::setOpenFileHook([csv](QWidget*, const QStringList&, const QString&) {
            return std::optional<dbimport::ChosenFile>(
                dbimport::ChosenFile{QString::fromStdString(csv.string()), 0});
        });
        frametest::whenModal([](QWidget* import) {
            auto* firstLine = import->findChild<QCheckBox*>(QString::number(CDBCooperationDlg::IdFirstLine));
            auto* all = import->findChild<QPushButton*>(QString::number(CDBCooperationDlg::IdSelectAll));
            auto* ok = import->findChild<QPushButton*>(QString::number(CDBCooperationDlg::IdOk));
            if (!firstLine || !all || !ok)
                return import->close(), void();
            firstLine->click();
            all->click();
            ok->click();
            if (import->isVisible())
                import->close();
        });
        ASSERT_TRUE(choose(kDatabaseImportCommand));
    }
};

// Insert Field-link on a text that is selected, not edited, appends the link to its text: while no record
// is chosen a link stands for an empty value and the view shows the text as before; once a row of the pane
// is chosen the view shows that record's value. Saving the label then asks the database question, whose
// real box shows the question and each answer's meaning on lines of their own.
TEST_F(ImportedDatabaseTest, AFieldLinkedLabelAfterAnImportShowsTheRecordAndAsksTheLinkQuestionLineByLine) {
    const fs::path csv = root.path() / "people.csv";
    std::ofstream(csv, std::ios::binary) << "Name,Code\r\nAlice,A-1\r\nBob,B-2\r\n";
    importCsv(csv);
    if (HasFatalFailure())
        return;
    DatabaseManager* manager = DatabaseManager::GetInstance();
    ASSERT_NE(manager->getDatabase()->firstDatabase(), nullptr);
    ASSERT_EQ(manager->getDatabase()->firstDatabase()->records.size(), 2u) << "the names line is no record";
    EXPECT_EQ(manager->saveNeeded, 1) << "the imported data is not saved yet";

    RefPtr<LabelObject> object = frametest::makeObject(LabelObjectKind::Text, 20, 20, 250, 40);
    ASSERT_EQ(document->InsertObject(object.get(), -1, true), 1);
    ASSERT_EQ(view->EditTextObject(object.get()), 1);
    QTest::keyClicks(view->inPlaceEditorWindow(), QStringLiteral("Hello "));
    ASSERT_EQ(view->EditTextObject(nullptr), 1);
    CWinLabelObject::from(object.get())->SetSelected(1);
    ASSERT_EQ(CKBXDoc::GetSelectedObjects().size(), 1u);

    const QImage before = view->renderBuffer();
    ASSERT_TRUE(choose(kInsertFld01Command));
    EXPECT_EQ(CWinLabelObject::from(object.get())->GetFieldLinkCount(), 1) << "the link is in the text";
    EXPECT_EQ(view->renderBuffer(), before) << "no record chosen: the link shows no value";
    frame->databasePane()->grid()->selectRow(1);
    EXPECT_NE(view->renderBuffer(), before) << "the chosen record's value is shown";

    // The real box, answered Cancel: the save stops and the label stays changed.
    setMessageBoxProvider(nullptr);
    QString shown, drawn;
    int labelHeight = 0, lineSpacing = 0;
    frametest::whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return modal->close(), void();
        shown = box->text();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            drawn = label->text();
            labelHeight = label->height();
            lineSpacing = label->fontMetrics().lineSpacing();
        }
        box->button(QMessageBox::Cancel)->click();
    });
    const bool saved = choose(CKBXDoc::kCommandSave);
    setMessageBoxProvider(std::make_unique<frametest::ScriptedBoxes>(boxes.shown, boxes.answers));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(document->IsModified()) << "Cancel saved nothing";

    ASSERT_EQ(shown.toStdString(), resourceString(kLinkDatabaseQuestionText).toStdString());
    EXPECT_EQ(drawn, shown);
    const QStringList lines = shown.split(u'\n');
    EXPECT_EQ(lines.value(0).toStdString(),
              "The database has been edited. Do you want to link it to the label?");
    EXPECT_TRUE(lines.contains(QStringLiteral("Yes saves the database and then the label.")))
        << shown.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("No saves only the label."))) << shown.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Existing files are overwritten."))) << shown.toStdString();
    EXPECT_GE(labelHeight, 5 * lineSpacing) << "the question, a blank line and three lines of answers";
}

} // namespace
