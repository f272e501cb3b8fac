// The label document in a private root, under the started application: new, open, save and Save As round
// trips (the archive read by Python's zipfile), the older coordinate unit, templates opened as untitled, the
// save question and the database question through the scripted boxes, the recent lists.

#include "FrameTestSupport.h"
#include "LabelTestSupport.h"

#include "app/database/CDatabasePane.h"

#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "TempRoot.h"
#include "app/commands/CCommandHistory.h"
#include "app/commands/EditCommands.h"
#include "app/database/CDatabasePane.h"
#include "app/frame/CKBXDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/FileDialogs.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/ModelPath.h"
#include "app/render/CWinLabelObject.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using frametest::LabelAppTest;
using frametest::makeObject;

namespace {

class LabelDocumentTest : public LabelAppTest {};

// What Python's zipfile reads from a label file: the result of its CRC test, the names and the comment.
QString pythonZipReport(const std::filesystem::path& file) {
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "print(z.testzip())\n"
                        "print(','.join(sorted(n for n in z.namelist() if n.endswith('Label.bin'))))\n"
                        "print(z.comment[:3].decode())\n"),
         QString::fromStdString(file.string())});
    if (!python.waitForFinished(20000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(LabelDocumentTest, SaveAndOpenRoundTrip) {
    Label* label = currentLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->coordinateResolution, 96) << "a new label of the document counts 96 units per inch";
    RefPtr<LabelObject> box = makeObject(LabelObjectKind::Illust, 20, 30, 120, 60, 2);
    RefPtr<LabelObject> line = makeObject(LabelObjectKind::Illust, 40, 100, 100, 0, 1);
    ASSERT_EQ(document->InsertObject(box.get(), -1, true), 1);
    ASSERT_EQ(document->InsertObject(line.get(), -1, true), 1);
    document->SetModifiedFlag(true);

    const std::filesystem::path folder = documentsFolder() / "Round";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Round trip.kx";
    const std::u16string linuxPath = file.u16string();
    ASSERT_TRUE(document->OnSaveDocument(linuxPath));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetTitle(), u"Round trip.kx");
    EXPECT_EQ(nativePathOf(document->GetPathName()), file);
    EXPECT_EQ(label->name.str(), u"Round trip");
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    // The entry names keep the label file format's backslash.
    EXPECT_EQ(pythonZipReport(file), QStringLiteral("None\nContents\\Label.bin\nKX."));
    // Nothing but the label file itself is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    ASSERT_TRUE(document->OnNewDocument());
    ASSERT_EQ(currentLabel()->root->objectCount(), 0u);
    ASSERT_TRUE(document->OnOpenDocument(linuxPath));
    label = currentLabel();
    ASSERT_EQ(label->root->objectCount(), 2u);
    const FloatPair p = positionOf(label->root->objectAt(0));
    EXPECT_FLOAT_EQ(p.x, 20);
    EXPECT_FLOAT_EQ(p.y, 30);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(document->GetTitle(), u"Round trip.kx");
    EXPECT_EQ(document->GetCommandHistory()->GetUndoCount(), 0u);
    // The opened label leads the recent labels.
    const auto& recent = settings()->recentLabels;
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(nativePathOf(recent.back().getText(3)), file);
    EXPECT_TRUE(recent.back().hasData()) << "a new recent entry carries its thumbnail";
    EXPECT_EQ(std::u16string(recent.back().getText(4)), u"Round trip.kx");
}

TEST_F(LabelDocumentTest, OlderUnitLabelsAreConvertedGroupMembersIncluded) {
    // A label of the older format: unit 72, a rectangle and a group of two rectangles.
    Label* label = currentLabel();
    RefPtr<LabelObject> lone = makeObject(LabelObjectKind::Illust, 72, 36, 144, 72, 2);
    RefPtr<LabelObject> a = makeObject(LabelObjectKind::Illust, 9, 18, 36, 27, 2);
    RefPtr<LabelObject> b = makeObject(LabelObjectKind::Illust, 54, 18, 18, 45, 3);
    for (LabelObject* object : {lone.get(), a.get(), b.get()})
        label->root->addObject(object, true);
    RefPtr<GroupLabelObject> group;
    ASSERT_EQ(label->root->groupObjects({a.get(), b.get()}, &group), 0u);
    CWinLabelObject::from(group.get())->Refresh();
    label->coordinateResolution = 72;
    const std::filesystem::path file = documentsFolder() / "Older.kx";
    ASSERT_EQ(
        LabelManager::GetInstance()->saveLabel(modelPathOf(file.u16string()).c_str(), true, LabelSaveUser),
        0u);

    ASSERT_TRUE(document->OnNewDocument());
    ASSERT_TRUE(document->OnOpenDocument(file.u16string()));
    label = currentLabel();
    EXPECT_EQ(label->coordinateResolution, 96);
    ASSERT_EQ(label->root->objectCount(), 2u);
    struct Expected {
        float x, y, w, h;
    };
    constexpr float k = 1.3333334f;
    const Expected loneExpected{72.0f * 96 / 72, 36.0f * 96 / 72, 144 * k, 72 * k};
    LabelObject* openedLone = label->root->objectAt(0);
    auto* openedGroup = dynamic_cast<GroupLabelObject*>(label->root->objectAt(1));
    ASSERT_NE(openedGroup, nullptr);
    ASSERT_EQ(openedGroup->objectCount(), 2u);
    const Expected members[] = {{9.0f * 96 / 72, 18.0f * 96 / 72, 36 * k, 27 * k},
                                {54.0f * 96 / 72, 18.0f * 96 / 72, 18 * k, 45 * k}};
    auto check = [](LabelObject* object, const Expected& e, const char* what) {
        const FloatPair p = positionOf(object);
        EXPECT_NEAR(p.x, e.x, 1e-3) << what;
        EXPECT_NEAR(p.y, e.y, 1e-3) << what;
        EXPECT_NEAR(object->width, e.w, 1e-3) << what;
        EXPECT_NEAR(object->height, e.h, 1e-3) << what;
    };
    check(openedLone, loneExpected, "top-level object");
    check(openedGroup->objectAt(0), members[0], "first member");
    check(openedGroup->objectAt(1), members[1], "second member");
    // The group's box is its members' box in the new unit.
    check(openedGroup, {members[0].x, members[0].y, members[1].x + members[1].w - members[0].x, 45 * k},
          "group");
}

TEST_F(LabelDocumentTest, TemplateOpensUntitledAndTheNextSaveAsksForAFile) {
    Label* label = currentLabel();
    label->root->addObject(makeObject(LabelObjectKind::Illust, 10, 10, 50, 50, 2).get(), true);
    label->templateText1.assign(u"temp001.png");
    const std::filesystem::path templateFile = documentsFolder() / "Shipping template.kx";
    ASSERT_EQ(LabelManager::GetInstance()->saveLabel(modelPathOf(templateFile.u16string()).c_str(), true,
                                                     LabelSaveTemplate),
              0u);
    const std::vector<unsigned char> templateBytes = kbxtest::readFileBytes(templateFile);

    ASSERT_TRUE(document->OnOpenDocument(templateFile.u16string()));
    label = currentLabel();
    EXPECT_EQ(label->saveKind, LabelSaveUser);
    EXPECT_TRUE(label->filePath.view().empty());
    EXPECT_TRUE(document->GetPathName().empty());
    EXPECT_EQ(QString::fromStdU16String(document->GetTitle()), resourceString(61443));
    ASSERT_FALSE(settings()->recentTemplates.empty());
    EXPECT_EQ(std::u16string(settings()->recentTemplates.back().getText(4)), u"Shipping template.kx");

    // Save asks for a file, and the template stays as it was.
    const std::filesystem::path chosen = documentsFolder() / "From template.kx";
    prompts.push_back(chosen.u16string());
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(promptsShown, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(chosen));
    EXPECT_EQ(kbxtest::readFileBytes(templateFile), templateBytes);
    EXPECT_EQ(nativePathOf(document->GetPathName()), chosen);
    // The next Save goes to that file without asking.
    document->SetModifiedFlag(true);
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(promptsShown, 1);
}

TEST_F(LabelDocumentTest, AFailedSaveKeepsTheHistoryAndTheLabelsFields) {
    Label* label = currentLabel();
    CCommandHistory* history = document->GetCommandHistory();
    history->BeginGroup();
    auto* add = new CCmdAddObject(document, makeObject(LabelObjectKind::Illust, 10, 10, 40, 40, 2).get());
    history->AddCommand(add);
    add->release();
    history->EndGroup();
    ASSERT_EQ(history->GetUndoCount(), 1u);
    label->name.assign(u"Before");
    label->selectedRecordIndex = 5;
    frametest::app().DatabaseQuestionAsked = 1;
    // A file stands where the label's folder would be: the save cannot happen.
    const std::filesystem::path notAFolder = documentsFolder() / "Not a folder";
    kbxtest::writeFileBytes(notAFolder, {'x'});
    const std::filesystem::path blocked = notAFolder / "Blocked.kx";
    const std::u16string pathBefore = label->filePath.str();

    EXPECT_FALSE(document->OnSaveDocument(blocked.u16string()));
    EXPECT_EQ(history->GetUndoCount(), 1u) << "the undo history outlives a failed save";
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(label->name.str(), u"Before");
    EXPECT_EQ(label->selectedRecordIndex, 5);
    EXPECT_EQ(frametest::app().DatabaseQuestionAsked, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, resourceString(11009));
    EXPECT_EQ(label->filePath.str(), pathBefore);
    EXPECT_EQ(kbxtest::readFileBytes(notAFolder), std::vector<unsigned char>{'x'});

    // A save that happens ends the history.
    EXPECT_TRUE(document->OnSaveDocument((documentsFolder() / "Saved.kx").u16string()));
    EXPECT_EQ(history->GetUndoCount(), 0u);
    EXPECT_FALSE(frametest::app().router().update(CKBXDoc::kCommandUndo).enabled());
}

TEST_F(LabelDocumentTest, SaveQuestionAnswers) {
    struct Row {
        bool modified;
        bool hasPath;
        int answer;          // scripted box answer (-1: no box expected; 0: the box could not be shown)
        bool promptAnswered; // Save As of a label without a file
        bool goesOn;
        bool discarded;
        bool savedAfter; // not modified afterwards
    };
    static const Row rows[] = {
        {false, true, -1, false, true, false, true},            // nothing to ask
        {true, true, mb::IDCANCEL, false, false, false, false}, // Cancel ends the command
        {true, true, 0, false, false, false, false},            // a box not shown is Cancel, not No
        {true, true, mb::IDOK, false, false, false, false},     // ... and so is an answer it cannot give
        {true, true, mb::IDNO, false, true, true, false},       // No goes on, the changes stay marked
        {true, true, mb::IDYES, false, true, false, true},      // Yes saves to the label's file
        {true, false, mb::IDYES, true, true, false, true},      // Yes asks for a file first
        {true, false, mb::IDYES, false, false, false, false},   // ... and its Cancel ends the command
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        boxes.shown.clear();
        boxes.answers.clear();
        prompts.clear();
        promptsShown = 0;
        ASSERT_TRUE(document->OnNewDocument()) << "row " << i;
        const std::filesystem::path file = documentsFolder() / ("Question " + std::to_string(i) + ".kx");
        if (r.hasPath)
            document->SetPathName(file.u16string());
        document->SetModifiedFlag(r.modified);
        if (r.answer >= 0)
            boxes.answers.push_back(r.answer);
        if (r.promptAnswered)
            prompts.push_back(file.u16string());
        const QString title = QString::fromStdU16String(document->GetTitle());
        bool discarded = false;
        EXPECT_EQ(frametest::app().QuerySaveModified(*document, &discarded), r.goesOn) << "row " << i;
        EXPECT_EQ(discarded, r.discarded) << "row " << i;
        EXPECT_EQ(!document->IsModified(), r.savedAfter) << "row " << i;
        ASSERT_EQ(boxes.shown.size(), r.answer >= 0 ? 1u : 0u) << "row " << i;
        if (r.answer >= 0) {
            const QString expected = QStringLiteral("(%1)\n").arg(title) + resourceString(15538);
            EXPECT_EQ(boxes.shown[0].text, expected) << "row " << i;
            EXPECT_EQ(boxes.shown[0].style, mb::YESNOCANCEL | mb::ICONWARNING) << "row " << i;
        }
        EXPECT_EQ(std::filesystem::is_regular_file(file), r.goesOn && r.answer == mb::IDYES) << "row " << i;
    }
}

TEST_F(LabelDocumentTest, DatabaseQuestionAnswers) {
    DatabaseManager* manager = DatabaseManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    DatabaseSet* set = manager->getDatabase();
    ASSERT_NE(set, nullptr);
    const std::filesystem::path databaseFile = documentsFolder() / "Customers.kxdb";
    // The pane's file is the one target of the database saves.
    ASSERT_NE(frame->databasePane(), nullptr);
    frame->databasePane()->m_strFilePath = modelPathOf(databaseFile.u16string());
    struct Row {
        std::uint8_t saveNeeded;
        int suppress;
        int answer; // 0: no box expected
        int result;
        std::uint8_t saveNeededAfter;
        bool written;
    };
    static const Row rows[] = {
        {0, 0, 0, 1, 0, false},             // nothing unsaved: no question
        {1, 1, 0, 1, 1, false},             // questions suppressed
        {1, 0, mb::IDCANCEL, -1, 1, false}, // Cancel
        {1, 0, mb::IDNO, 0, 1, false},      // No: the changes stay marked
        {1, 0, mb::IDYES, 1, 0, true},      // Yes: written, flag cleared
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        std::filesystem::remove(databaseFile);
        boxes.shown.clear();
        boxes.answers.clear();
        if (r.answer >= 0)
            boxes.answers.push_back(r.answer);
        manager->setSaveNeeded(r.saveNeeded);
        frametest::app().SuppressDatabaseQuestion = r.suppress;
        document->SetModifiedFlag(true);
        EXPECT_EQ(frame->QuerySaveDatabase(0, 1), r.result) << "row " << i;
        EXPECT_EQ(manager->saveNeeded, r.saveNeededAfter) << "row " << i;
        EXPECT_EQ(boxes.shown.size(), r.answer ? 1u : 0u) << "row " << i;
        if (r.answer) {
            EXPECT_EQ(boxes.shown[0].text, resourceString(10220)) << "row " << i;
        }
        EXPECT_EQ(std::filesystem::is_regular_file(databaseFile), r.written) << "row " << i;
        EXPECT_TRUE(document->IsModified())
            << "row " << i << ": a database save leaves the label's flag alone";
    }
    frametest::app().SuppressDatabaseQuestion = 0;
    // Asked without force, a label that uses no field asks nothing.
    manager->setSaveNeeded(1);
    boxes.shown.clear();
    EXPECT_EQ(frame->QuerySaveDatabase(1, 0), 1);
    EXPECT_TRUE(boxes.shown.empty());
    // A folder where the database file would go is never removed.
    std::filesystem::remove(databaseFile);
    std::filesystem::create_directories(databaseFile);
    std::filesystem::create_directories(databaseFile / "inside");
    boxes.answers.push_back(mb::IDYES);
    EXPECT_EQ(frame->QuerySaveDatabase(0, 1), -1) << "nothing was saved: the caller must not go on";
    EXPECT_TRUE(std::filesystem::is_directory(databaseFile / "inside"));
    EXPECT_EQ(manager->saveNeeded, 1);
}

TEST_F(LabelDocumentTest, RecentLabelsKeepEightWithFavourites) {
    struct Row {
        std::vector<int> favourites; // indexes (oldest first) of the favourites among eight entries
        int removed;                 // the index of the entry that gives way
    };
    static const Row rows[] = {
        {{}, 0},
        {{0}, 1},
        {{0, 1, 2}, 3},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0}, // only favourites: the oldest of them
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        auto& list = settings()->recentLabels;
        list.clear();
        for (int n = 0; n < 8; ++n) {
            RecentLabel record;
            const std::u16string path = u"C:\\labels\\" + std::u16string(1, char16_t(u'a' + n)) + u".kx";
            record.setText(3, path.c_str());
            record.setFavorite(std::find(rows[i].favourites.begin(), rows[i].favourites.end(), n) !=
                                       rows[i].favourites.end()
                                   ? 1
                                   : 0);
            list.push_back(record);
        }
        CKBXDoc::UpdateRecentLabel(u"C:\\labels\\new.kx", false);
        ASSERT_EQ(list.size(), 8u) << "row " << i;
        EXPECT_EQ(std::u16string(list.back().getText(3)), u"C:\\labels\\new.kx") << "row " << i;
        const std::u16string gone =
            u"C:\\labels\\" + std::u16string(1, char16_t(u'a' + rows[i].removed)) + u".kx";
        for (const RecentLabel& r : list)
            EXPECT_NE(std::u16string(r.getText(3)), gone) << "row " << i;
        for (int f : rows[i].favourites)
            if (f != rows[i].removed) {
                EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                                        [&](const RecentLabel& r) {
                                            return std::u16string(r.getText(3)) ==
                                                       u"C:\\labels\\" +
                                                           std::u16string(1, char16_t(u'a' + f)) + u".kx" &&
                                                   r.getFavorite();
                                        }))
                    << "row " << i << ": favourite " << f;
            }
    }
    // Opening a label already listed moves its entry to the end as it was, without a new thumbnail.
    auto& list = settings()->recentLabels;
    const std::u16string second(list[1].getText(3));
    CKBXDoc::UpdateRecentLabel(second, true);
    EXPECT_EQ(std::u16string(list.back().getText(3)), second);
    EXPECT_FALSE(list.back().hasData());
    EXPECT_EQ(list.size(), 8u);
}
