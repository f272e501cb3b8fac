// Label > New, Label > Open and Save As in the started application: the question about unsaved changes and
// the modified flag it leaves, the new-label dialog's choice, Open of several files with and without the
// Print box, and Save As starting in Labels/My Labels under its title.

#include "ModalSupport.h"
#include "ViewEditSupport.h"

#include "app/frame/CNewLabelDlg.h"
#include "app/frame/ModelPath.h"
#include "platform/paths/KnownFolders.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace frametest;

namespace {

class LabelFileCommandsTest : public ViewEditTest {
protected:
    void TearDown() override {
        setOpenFilesPromptProvider({});
        ViewEditTest::TearDown();
    }
    // The new-label dialog answered with OK or Cancel (a type chosen first when given).
    void answerNewLabel(bool ok, int typeId = 0) {
        whenModal([ok, typeId](QWidget* dialog) {
            if (auto* categories = dialog->findChild<QComboBox*>(QStringLiteral("41001"));
                typeId && categories) {
                categories->setCurrentIndex(categories->findData(0)); // all
                emit categories->activated(categories->currentIndex());
            }
            if (typeId)
                if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("41003"))) {
                    types->setCurrentIndex(types->findData(typeId));
                    emit types->activated(types->currentIndex());
                }
            QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(ok ? 41011 : 41012)),
                              Qt::LeftButton);
        });
    }
    void addBox() {
        RefPtr<LabelObject> box = makeObject(LabelObjectKind::Illust, 10, 10, 20, 20, 2);
        ASSERT_EQ(document->InsertObject(box.get(), -1, true), 1);
    }
    std::u16string saveAs(const std::string& name) {
        const std::filesystem::path path = documentsFolder() / "Labels" / "My Labels" / name;
        prompts.push_back(QString::fromStdString(path.string()).toStdU16String());
        EXPECT_TRUE(choose(CKBXDoc::kCommandSaveAs));
        return QString::fromStdString(path.string()).toStdU16String();
    }
};

TEST_F(LabelFileCommandsTest, NewAsksAboutChangesAndCancelRestoresTheFlag) {
    struct Row {
        bool modified;
        std::deque<int> answers; // the save question's
        bool ok;                 // the new-label dialog's button
        bool modifiedAfter;
        std::size_t objectsAfter; // a new label holds its default text
        std::size_t boxes;
        const char* why;
    };
    const Row rows[] = {
        {false, {}, false, false, 2, 0, "no changes: no question; Cancel leaves the label"},
        {true, {mb::IDNO}, false, true, 2, 1, "No, then Cancel: unchanged and still modified"},
        {true, {mb::IDYES}, false, false, 2, 1, "Yes saves; then Cancel: saved, not modified"},
        {true, {mb::IDCANCEL}, false, true, 2, 1, "Cancel at the question: nothing else happens"},
        {true, {mb::IDNO}, true, false, 1, 1, "No, then OK: a new label with only its default text"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const std::string where = "row " + std::to_string(i) + ": " + r.why;
        // A fresh label to start from: the last row's changes are not saved.
        boxes.answers = {mb::IDNO};
        answerNewLabel(true);
        ASSERT_TRUE(choose(57600)) << where;
        addBox();
        if (!r.answers.empty() && r.answers.front() == mb::IDYES)
            prompts.push_back(
                QString::fromStdString((root.path() / ("saved" + std::to_string(i) + ".kx")).string())
                    .toStdU16String());
        document->SetModifiedFlag(r.modified);
        boxes.shown.clear();
        boxes.answers = r.answers;
        if (r.answers.empty() || r.answers.front() != mb::IDCANCEL)
            answerNewLabel(r.ok);
        ASSERT_TRUE(choose(57600)) << where;
        EXPECT_EQ(boxes.shown.size(), r.boxes) << where;
        EXPECT_EQ(document->IsModified(), r.modifiedAfter) << where;
        EXPECT_EQ(currentLabel()->root->objects().size(), r.objectsAfter) << where;
        QApplication::processEvents();
    }
}

TEST_F(LabelFileCommandsTest, NewMakesTheChosenTypeWithItsDefaultTextAndAnEmptyHistory) {
    addBox();
    document->SetModifiedFlag(false);
    answerNewLabel(true, 46001);
    ASSERT_TRUE(choose(57600));
    EXPECT_EQ(currentLabel()->labelTypeId, 46001u);
    ASSERT_EQ(currentLabel()->root->objects().size(), 1u);
    const LabelObject* text = currentLabel()->root->objects().front().get();
    EXPECT_EQ(text->getObjectKind(), LabelObjectKind::Text);
    EXPECT_EQ(currentLabel()->defaultTextObject, text->id) << "the whole-label text is the default text";
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(LabelFileCommandsTest, OpenOfSeveralFilesOpensTheFirstAndPrintLeavesTheLabel) {
    addBox();
    const std::u16string first = saveAs("first.kx");
    addBox();
    const std::u16string second = saveAs("second.kx");
    ASSERT_EQ(currentLabel()->root->objects().size(), 2u);

    OpenFilesRequest asked;
    bool print = false;
    setOpenFilesPromptProvider(
        [&](QWidget*, const OpenFilesRequest& request, std::vector<std::u16string>& files, bool& checked) {
            asked = request;
            files = {first, second};
            checked = print;
            return true;
        });
    ASSERT_TRUE(choose(57601));
    EXPECT_EQ(currentLabel()->root->objects().size(), 1u) << "only the first file is opened";
    EXPECT_EQ(QString::fromStdU16String(asked.folder),
              QString::fromStdString((documentsFolder() / "Labels").string()));
    EXPECT_EQ(asked.filter, QStringLiteral("Label File (*.kx)|*.kx|"));
    EXPECT_FALSE(asked.checkText.isEmpty());
    EXPECT_FALSE(document->IsModified());

    print = true;
    QString dialogName;
    answerPrintDialog(1, false, &dialogName);
    ASSERT_TRUE(choose(57601));
    EXPECT_EQ(dialogName, QStringLiteral("1012")) << "the chosen files go to the print run";
    EXPECT_EQ(currentLabel()->root->objects().size(), 1u) << "the open label is untouched";
}

TEST_F(LabelFileCommandsTest, SaveAsStartsInMyLabelsWithTheOldNameAndAsksNoDatabaseQuestion) {
    addBox();
    const std::filesystem::path elsewhere = root.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    prompts.push_back(QString::fromStdString((elsewhere / "old.kx").string()).toStdU16String());
    ASSERT_TRUE(choose(CKBXDoc::kCommandSaveAs));
    std::u16string start;
    QString title;
    QString filter;
    setTitledFilePromptProvider([&](QWidget*, std::u16string& path, bool save, const QString& dialogFilter,
                                    const QString& dialogTitle) {
        EXPECT_TRUE(save);
        start = path;
        title = dialogTitle;
        filter = dialogFilter;
        return false;
    });
    boxes.shown.clear();
    ASSERT_TRUE(choose(CKBXDoc::kCommandSaveAs));
    EXPECT_EQ(QString::fromStdU16String(start),
              QString::fromStdString((documentsFolder() / "Labels" / "My Labels" / "old.kx").string()));
    EXPECT_EQ(title, QStringLiteral("Save As")) << "the framework's save title";
    EXPECT_EQ(filter, QStringLiteral("KBX Files (*.kx)|*.kx|")) << "the document template's filter";
    EXPECT_TRUE(boxes.shown.empty()) << "a label without fields asks no database question";
    EXPECT_EQ(app().DatabaseQuestionAsked, 0);
}

// A label kept in any folder (here one outside the folders the system maps, with blanks and accents in its
// names) is saved, remembered and opened again as itself: its Windows form lies on the root drive, the same
// whichever folder the program runs in.
TEST_F(LabelFileCommandsTest, ALabelFromAnyFolderIsSavedRememberedAndOpenedAsItself) {
    addBox();
    const std::filesystem::path folder = root.path() / "srv" / "Étiquettes du dépôt";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Lager 1.kx";
    prompts.push_back(QString::fromStdString(file.string()).toStdU16String());
    ASSERT_TRUE(choose(CKBXDoc::kCommandSaveAs));
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    const std::u16string stored = document->GetPathName();
    EXPECT_EQ(stored, platform::toWindowsPath(file));
    EXPECT_EQ(stored.substr(0, 3), u"Z:\\");
    ASSERT_FALSE(settings()->recentLabels.empty());
    EXPECT_EQ(std::u16string(settings()->recentLabels.back().getText(3)), stored) << "the recent list";

    // Named from its own folder by its bare name, it is the same file.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    EXPECT_EQ(modelPathOf(u"Lager 1.kx"), stored);
    std::filesystem::current_path(before);

    // Opened again from the recent list's text after a change: the saved label comes back.
    addBox();
    ASSERT_EQ(currentLabel()->root->objects().size(), 2u);
    document->SetModifiedFlag(false);
    ASSERT_TRUE(document->OnOpenDocument(stored));
    EXPECT_EQ(currentLabel()->root->objects().size(), 1u);
    EXPECT_EQ(document->GetPathName(), stored);
}

} // namespace
