// The navigation bar's three pages under the started application: display order with favourites, captions,
// icon keys, tooltips in both units, a click that opens with the save question, favourites and a recent
// label type applied as one undo step.

#include "LabelTestSupport.h"

#include "Models/core/Application/KbxLabelType.h"
#include "app/commands/CCommandHistory.h"
#include "app/frame/CContextMenuManager.h"
#include "app/frame/CMyToolTipCtrl.h"
#include "app/frame/CObjManagementPane.h"
#include "app/frame/LanguageLibrary.h"
#include "app/frame/RecentPages.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using frametest::LabelAppTest;
using frametest::makeObject;

namespace {

// A picture in one colour, encoded as PNG in memory. The size of 48 x 24 must agree with the size
// setThumbnail passes along with the bytes.
QByteArray pngOf(QColor colour) {
    QImage image(48, 24, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A template because recent labels and recent label types are separate record types that both
// offer setData. The width and height are passed as fixed numbers and not read from the PNG, so
// pictures from pngOf fit and others of another size would not.
template <typename Record> void setThumbnail(Record& record, const QByteArray& png) {
    const std::uint32_t size = std::uint32_t(png.size());
    record.setData(reinterpret_cast<const std::uint8_t*>(png.constData()), size, 48, 24, 1);
}

// The helpers fill the settings lists directly; a page shows a change only after FillRecentLists
// has run, so the tests call it after each change and before they look at buttons.
class NavigationBarTest : public LabelAppTest {
protected:
    void SetUp() override {
        LabelAppTest::SetUp();
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        // Emptied for every test, so that positions and button ids depend only on what the test
        // itself adds.
        settings()->recentLabels.clear();
        settings()->recentTemplates.clear();
        settings()->recentLabelTypes.clear();
    }
    // The page's position in the bar decides its type; the cast gives null if another page sits
    // there.
    CRecentLabels* labelsPage() const { return dynamic_cast<CRecentLabels*>(frame->recentPage(0)); }
    CRecentFormats* templatesPage() const { return dynamic_cast<CRecentFormats*>(frame->recentPage(1)); }
    CRecentLabelTypes* typesPage() const { return dynamic_cast<CRecentLabelTypes*>(frame->recentPage(2)); }

    // Stored oldest first, as the settings manager keeps them.
    void addRecentLabel(const std::u16string& fileName, bool favorite, bool picture = true,
                        const std::u16string& path = {}) {
        // Appends to the list, so the record added last is the newest and comes first among the
        // entries of its kind. Without a picture the record makes the page end at that point,
        // which one test relies on.
        RecentLabel record;
        if (picture)
            setThumbnail(record, pngOf(Qt::green));
        // The same size in both units: the tooltip takes text 1 or text 2 according to the
        // application's measure unit.
        record.setText(1, u"2.00 x 1.00 in");
        record.setText(2, u"50.8 x 25.4 mm");
        // The joined path is a temporary that lives until the end of this statement, so its
        // characters are still there while setText runs.
        record.setText(3, path.empty() ? (u"C:\\labels\\" + fileName).c_str() : path.c_str());
        record.setText(4, fileName.c_str());
        record.setText(8, u"Shipping");
        record.setFavorite(favorite ? 1 : 0);
        settings()->recentLabels.push_back(record);
    }
    // Reads the captions in display order, from button 0 on, so one comparison checks order, count
    // and text.
    QStringList captions(CRecentPage* page) const {
        QStringList out;
        for (int i = 0; i < page->count(); ++i)
            out << page->captionAt(i);
        return out;
    }
    // A new label without objects: the framework's new document, without Label > New's dialog and default
    // text.
    static void newEmptyLabel() {
        // A fatal failure here ends only this helper; the calling test goes on.
        ASSERT_NE(frametest::app().documentManager()->OpenDocumentFile(nullptr), nullptr);
    }
    // A label file with one object at x, saved in the documents folder.
    std::filesystem::path labelFile(const char* name, float x) {
        // Replaces the open label by a new one and leaves that one open. A test that needs another
        // current label has to create it after this call.
        newEmptyLabel();
        currentLabel()->root->addObject(makeObject(LabelObjectKind::Illust, x, 10, 30, 30, 2).get(), true);
        const std::filesystem::path file = documentsFolder() / name;
        // The check is non-fatal, so the path comes back even if saving failed, and the test then
        // reports what follows from it.
        EXPECT_EQ(LabelManager::GetInstance()->saveLabel(modelPathOf(file.u16string()).c_str(), true,
                                                         LabelSaveUser),
                  0u);
        return file;
    }
};

} // namespace

TEST_F(NavigationBarTest, PagesShowTheirEntriesNewestFirstWithFavouritesFirst) {
    struct Entry {
        const char16_t* name;
        bool favorite;
        bool picture;
    };
    struct Case {
        const char* what;
        std::vector<Entry> stored; // oldest first
        QStringList shown;
    };
    // In the second row the favourites 7, 4 and 2 come first, newest before oldest, and then 8, 6,
    // 5, 3 and 1 in the same order. A caption is the name up to its last dot: "x.y.kx" gives
    // "x.y", and "plain" gives nothing. In the last row the page is filled from the newest on, so
    // "old" behind the broken record is not reached.
    const Case cases[] = {
        {"newest first",
         {{u"a.kx", false, true}, {u"b.kx", false, true}, {u"c.kx", false, true}},
         {"c", "b", "a"}},
        {"three favourites among eight above the five others",
         {{u"1.kx", false, true},
          {u"2.kx", true, true},
          {u"3.kx", false, true},
          {u"4.kx", true, true},
          {u"5.kx", false, true},
          {u"6.kx", false, true},
          {u"7.kx", true, true},
          {u"8.kx", false, true}},
         {"7", "4", "2", "8", "6", "5", "3", "1"}},
        {"a name without a dot has an empty caption",
         {{u"plain", false, true}, {u"x.y.kx", false, true}},
         {"x.y", ""}},
        {"a record without a picture ends the page",
         {{u"old.kx", false, true}, {u"broken.kx", false, false}, {u"new.kx", false, true}},
         {"new"}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        settings()->recentLabels.clear();
        for (const Entry& e : c.stored)
            addRecentLabel(e.name, e.favorite, e.picture);
        // Rebuilds the pages from the settings; without it the captions would still be those of
        // the row before.
        frame->FillRecentLists();
        EXPECT_EQ(captions(labelsPage()), c.shown) << "row " << row << ": " << c.what;
        // The ids follow the display position and not the place in the stored list, so button 0
        // has 48000 whichever record it shows.
        for (int i = 0; i < labelsPage()->count(); ++i)
            EXPECT_EQ(labelsPage()->item(i)->data(Qt::UserRole).toUInt(), 48000u + std::uint32_t(i))
                << "row " << row << " button " << i;
    }
    // The tooltip of button 0 names the newest favourite, in the unit the application shows.
    settings()->recentLabels.clear();
    // The favourite goes to button 0 although it is not the newest; "newest" gets button 1 and
    // "plain" button 2.
    addRecentLabel(u"plain.kx", false);
    addRecentLabel(u"star.kx", true);
    addRecentLabel(u"newest.kx", false);
    frame->FillRecentLists();
    QString tip;
    // Unit 0 shows the size in millimetres, unit 1 in inches.
    frametest::app().MeasureUnit = 0;
    ASSERT_EQ(labelsPage()->GetToolTipText(48000, tip), 1);
    // The last line ends right after its heading, because these records have no text 7.
    EXPECT_EQ(tip, resourceString(15300) + "star\n" + resourceString(15301) + "50.8 x 25.4 mm\n" +
                       resourceString(15302) + "Shipping\n" + resourceString(15303));
    frametest::app().MeasureUnit = 1;
    labelsPage()->GetToolTipText(48000, tip);
    EXPECT_TRUE(tip.contains("2.00 x 1.00 in")) << tip.toStdString();
    frametest::app().MeasureUnit = 0;
    EXPECT_EQ(labelsPage()->GetToolTipText(48050, tip), 0) << "another page's id";
    // A marker text: an id that belongs to another page must leave the string as it was and not
    // clear it.
    QString prompt = QStringLiteral("untouched");
    labelsPage()->GetPromptText(48100, prompt);
    EXPECT_EQ(prompt, QStringLiteral("untouched"));
    labelsPage()->GetPromptText(48001, prompt);
    EXPECT_EQ(prompt, resourceString(15312) + "newest");

    // Hovering a button shows its prompt in the status bar and its lines as the tooltip.
    frame->show();
    // The window has to be shown and its events handled before the item rectangles are read, so
    // that the list has been laid out.
    QApplication::processEvents();
    // Button 1 is "newest", because the favourite holds button 0.
    const QRect second = labelsPage()->visualItemRect(labelsPage()->item(1));
    QMouseEvent hover(QEvent::MouseMove, QPointF(second.center()),
                      labelsPage()->viewport()->mapToGlobal(second.center()), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(labelsPage()->viewport(), &hover);
    EXPECT_EQ(frame->statusBar()->currentMessage(), resourceString(15312) + "newest");
    EXPECT_TRUE(labelsPage()->viewport()->toolTip().startsWith(resourceString(15300) + "newest\n"));
}

// An icon cell becomes a 48 x 24 picture that keeps the strip's transparency as alpha; a cell the strip
// does not have is a fully transparent picture.
TEST(IconCellImage, KeepsTransparencyAndGivesAnEmptyPictureForAMissingCell) {
    // The strip is 96 pixels wide, two cells of 48. The dot at x 53 lies in cell 1 at x 5, cell 0
    // is empty, and cells 2 and -1 lie beyond either end.
    QImage strip(96, 24, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    strip.setPixel(48 + 5, 7, qRgba(0, 0, 0, 255)); // one black dot in the second cell
    const struct {
        int cell;
        int inkX; // -1: no ink at all
    } rows[] = {{1, 5}, {0, -1}, {2, -1}, {-1, -1}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const QImage image = iconCellImage(strip, rows[i].cell);
        // Fatal, because the loops below read 48 x 24 pixels whatever size the image has.
        ASSERT_EQ(image.size(), QSize(48, 24)) << "row " << i;
        ASSERT_TRUE(image.hasAlphaChannel()) << "row " << i;
        int inked = 0;
        // Counts every pixel that is not fully transparent. If the alpha were lost on the way, all
        // 1152 pixels of the cell would count and not just the one dot.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 48; ++x)
                inked += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
        EXPECT_EQ(inked, rows[i].inkX < 0 ? 0 : 1) << "row " << i;
        if (rows[i].inkX >= 0) {
            EXPECT_EQ(qAlpha(image.pixel(rows[i].inkX, 7)), 255) << "row " << i;
        }
    }
}

TEST_F(NavigationBarTest, TemplateIconKeysAndDatabaseTexts) {
    struct Key {
        const char16_t* key;
        int cell;
    };
    // The index comes from the digits in the key, and at most the last two count: "temp012.png"
    // gives 12 and "102" gives 2. A key without digits gives 0.
    for (const Key k : {Key{u"temp012.png", 12}, Key{u"abc012", 12}, Key{u"7", 7}, Key{u"102", 2},
                        Key{u"temp066.png", 66}, Key{u"", 0}, Key{u"none", 0}})
        EXPECT_EQ(CRecentFormats::iconIndexOfKey(k.key), k.cell) << QString::fromUtf16(k.key).toStdString();

    // The page takes a template's caption from text 5 and not from the file name in text 4, which
    // both records share here.
    RecentFormat general;
    general.setText(4, u"USER_1.kx");
    general.setText(5, u"General");
    general.setText(7, u"DefaultGeneral");
    general.setKey(u"temp010.png");
    RecentFormat address = general;
    address.setText(5, u"Address");
    address.setText(7, u"DefaultAddress");
    address.setKey(u"temp999.png"); // no such icon: an empty picture, and the page goes on
    // The second record is the newer one, so address gets button 48050 and general button 48051.
    settings()->recentTemplates = {general, address};
    frame->FillRecentLists();
    EXPECT_EQ(captions(templatesPage()), (QStringList{"Address", "General"}));
    QString tip;
    ASSERT_EQ(templatesPage()->GetToolTipText(48051, tip), 1);
    // The stored name "DefaultGeneral" is not shown as it stands: the tooltip has the resource
    // text 10203 in its place, and 10204 for "DefaultAddress".
    EXPECT_EQ(tip, resourceString(15304) + "General\n" + resourceString(15303) + resourceString(10203));
    templatesPage()->GetToolTipText(48050, tip);
    EXPECT_TRUE(tip.endsWith(resourceString(10204)));

    // A recent label names the field list only when it has no database path.
    addRecentLabel(u"linked.kx", false);
    // back() is the record just added, so its texts must be set before the next record is
    // appended.
    settings()->recentLabels.back().setText(7, u"DefaultGeneral");
    settings()->recentLabels.back().setText(6, u"C:\\db\\file.kxdb");
    addRecentLabel(u"unlinked.kx", false);
    settings()->recentLabels.back().setText(7, u"DefaultGeneral");
    frame->FillRecentLists();
    // "linked" is the older record and therefore has button 1. With a database path its text 7
    // appears literally, while "unlinked" on button 0 gets the resource text.
    labelsPage()->GetToolTipText(48001, tip);
    EXPECT_TRUE(tip.endsWith(resourceString(15303) + "DefaultGeneral")) << tip.toStdString();
    labelsPage()->GetToolTipText(48000, tip);
    EXPECT_TRUE(tip.endsWith(resourceString(10203))) << tip.toStdString();
}

// The pointer resting on a button of a page: Qt sends the tooltip event to the page's viewport, and the
// application's tooltip shows the page's lines at normal weight, without description or separator.
TEST_F(NavigationBarTest, ATooltipOverAPageShowsItsLinesAtNormalWeight) {
    addRecentLabel(u"shipping.kx", false);
    frame->FillRecentLists();
    CRecentPage* page = labelsPage();
    // Fatal, because the next steps take item 0 and its rectangle.
    ASSERT_EQ(page->count(), 1);
    frame->show();
    QApplication::processEvents();
    const QPoint at = page->visualItemRect(page->item(0)).center();
    // The move is also sent straight to the viewport, so that the page hears of it whatever the
    // platform does with the real pointer.
    QTest::mouseMove(page->viewport(), at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), page->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(page->viewport(), &move);
    QString expected;
    // The expected text is asked of the page itself, so this test is about the way to the tooltip
    // window; the wording is checked in the tests above.
    ASSERT_EQ(page->GetToolTipText(48000, expected), 1);
    CMyToolTipCtrl* tip = frame->toolTipCtrl();
    ASSERT_NE(tip, nullptr);
    // Hidden first, so that a visible tooltip afterwards can only come from the event sent below.
    tip->hide();
    QHelpEvent event(QEvent::ToolTip, at, page->viewport()->mapToGlobal(at));
    QApplication::sendEvent(page->viewport(), &event);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->m_bOverNavigationBar, 1);
    EXPECT_EQ(tip->content().label, expected);
    EXPECT_TRUE(tip->content().description.isEmpty()) << "no description, so no separator";
    EXPECT_FALSE(tip->content().boldLabel) << "a label of several lines has the font's own weight";
    tip->hide();
}

TEST_F(NavigationBarTest, ClickOpensTheLabelAfterTheSaveQuestion) {
    // The object at x 70 marks this file: the labels the rows create have theirs at x 5, so the
    // position tells later which label is open.
    const std::filesystem::path target = labelFile("Target.kx", 70);
    // The open label: modified, with a path whose folder is a file, so that Yes cannot save it.
    const std::filesystem::path notAFolder = documentsFolder() / "Not a folder";
    // With a plain file at this path, nothing can be saved at "Not a folder/Own.kx", which makes
    // the save fail without touching any permissions.
    kbxtest::writeFileBytes(notAFolder, {'x'});
    // modified and savable describe the open label, targetExists the file behind the button. boxes
    // counts the save question and any error box after it.
    struct Case {
        const char* what;
        bool modified;
        bool savable;
        std::deque<int> answers;
        bool targetExists;
        bool opened;
        bool modifiedAfter;
        std::size_t boxes;
    };
    // After No, a failed open must leave the label marked as modified, since its changes are still
    // unsaved. After Yes the save has already cleared the mark, so a failed open leaves it
    // cleared. An unsuccessful save stops before the target is opened.
    const Case cases[] = {
        {"not modified: no question", false, true, {}, true, true, false, 0},
        {"No, open succeeds", true, true, {mb::IDNO}, true, true, false, 1},
        {"No, open fails: still modified", true, true, {mb::IDNO}, false, false, true, 2},
        {"Yes, save fails: nothing changes", true, false, {mb::IDYES}, true, false, true, 2},
        {"Cancel", true, true, {mb::IDCANCEL}, true, false, true, 1},
        {"a box that could not be shown counts as Cancel", true, true, {0}, true, false, true, 1},
        {"Yes, saved, open fails: not modified", true, true, {mb::IDYES}, false, false, false, 2},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        newEmptyLabel();
        // After OpenEntry this pointer is only compared and not followed, because a successful
        // open replaces the label.
        Label* before = currentLabel();
        before->root->addObject(makeObject(LabelObjectKind::Illust, 5, 5, 10, 10, 2).get(), true);
        const std::filesystem::path own =
            c.savable ? documentsFolder() / ("Own" + std::to_string(row) + ".kx") : notAFolder / "Own.kx";
        document->SetPathName(own.u16string());
        // Set after the object and the path, so that the row's value is the one in force when the
        // button is used.
        document->SetModifiedFlag(c.modified);
        settings()->recentLabels.clear();
        // "Gone.kx" is not created anywhere in this test, so opening it fails.
        addRecentLabel(u"Target.kx", false, true,
                       modelPathOf((c.targetExists ? target : documentsFolder() / "Gone.kx").u16string()));
        frame->FillRecentLists();
        // The script belongs to the fixture and lasts for the whole test, so its boxes and answers
        // are reset for each row.
        boxes.shown.clear();
        boxes.answers = c.answers;
        labelsPage()->OpenEntry(0);
        const bool opened = currentLabel() != before;
        EXPECT_EQ(opened, c.opened) << "row " << row << ": " << c.what;
        if (opened) {
            EXPECT_FLOAT_EQ(positionOf(currentLabel()->root->objectAt(0)).x, 70) << "row " << row;
        }
        EXPECT_EQ(document->IsModified(), c.modifiedAfter) << "row " << row << ": " << c.what;
        EXPECT_EQ(boxes.shown.size(), c.boxes) << "row " << row << ": " << c.what;
        // The question comes before any error box, so it is the first one; only its ending is
        // compared, as the text in front of it may vary.
        if (c.modified && !boxes.shown.empty()) {
            EXPECT_TRUE(boxes.shown.front().text.endsWith(resourceString(15538))) << "row " << row;
        }
    }
    // A click after the list shrank does nothing.
    Label* before = currentLabel();
    // The list holds a single entry at this point, so index 5 is past its end.
    labelsPage()->OpenEntry(5);
    EXPECT_EQ(currentLabel(), before);
}

// L0 to L4 are favourites, L5 and L6 are not, so the buttons read L4, L3, L2, L1, L0, L6, L5. That
// puts L6 on button 5 and L0 on button 4.
TEST_F(NavigationBarTest, FavouritesAreAtMostFiveAndAToggledEntryBecomesTheNewest) {
    for (int i = 0; i < 7; ++i)
        addRecentLabel(u"L" + std::u16string(1, char16_t(u'0' + i)) + u".kx", i < 5);
    frame->FillRecentLists();
    // What the menu offered: its one item's text and state.
    QString offered;
    bool offeredEnabled = false;
    // Takes the place of the real popup, which would wait for a user. The returned action counts
    // as the chosen one, and null as a menu closed without a choice, so a greyed item is not
    // triggered.
    CContextMenuManager::instance().setMenuShower([&](QMenu& menu, QPoint) -> QAction* {
        QAction* item = menu.actions().value(0);
        offered = item ? item->text() : QString();
        offeredEnabled = item && item->isEnabled();
        return offeredEnabled ? item : nullptr;
    });
    // Sends the context menu event to the viewport at the middle of the button, since the page
    // finds the entry by position.
    auto rightClick = [&](int button) {
        const QRect r = labelsPage()->visualItemRect(labelsPage()->item(button));
        QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(),
                                labelsPage()->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(labelsPage()->viewport(), &event);
    };
    frame->show();
    labelsPage()->show();
    QApplication::processEvents();
    // Button 5 is the newest non-favourite: Add is greyed with five favourites.
    rightClick(5);
    EXPECT_EQ(offered, resourceString(15180));
    EXPECT_FALSE(offeredEnabled);
    // Button 4 is the oldest favourite: Remove is offered, and the entry becomes the newest of the list.
    rightClick(4);
    EXPECT_EQ(offered, resourceString(15181));
    // The changed record moves to the end of the stored list, where the newest entry is kept.
    EXPECT_EQ(std::u16string(settings()->recentLabels.back().getText(4)), u"L0.kx");
    EXPECT_EQ(settings()->recentLabels.back().getFavorite(), 0);
    // L0 keeps button 4 for another reason than before: it is now the newest of the ordinary
    // entries and so stands ahead of L6 and L5.
    EXPECT_EQ(captions(labelsPage()), (QStringList{"L4", "L3", "L2", "L1", "L0", "L6", "L5"}));
    // The installed function refers to local variables of this test, so it has to be taken out
    // before they go out of scope.
    CContextMenuManager::instance().setMenuShower({});
}

TEST_F(NavigationBarTest, ARecentLabelTypeIsAppliedAsOneUndoStep) {
    // Builds a label type whose entries and current data are all the same, so the width and margin
    // do not depend on which entry is used.
    auto makeType = [](std::uint32_t id, int width, int marginC) {
        auto type = std::make_shared<KBXLabelType>();
        type->labelTypeId = id;
        LabelTypeData data;
        data.width = width;
        data.length = 600;
        data.marginC = marginC;
        type->dataEntries = {data, data};
        type->currentData = data;
        type->name.assign(id == 61001 ? u"Small" : u"Wide");
        return type;
    };
    // The types must be in the settings' list before a label or a recent entry can refer to them
    // by id. They go at the end, which lets the last two lines take them off again.
    settings()->labelTypeList.push_back(makeType(61001, 300, 0));
    settings()->labelTypeList.push_back(makeType(61002, 1500, 30));
    Label* label = currentLabel();
    label->labelProperty.labelTypeId = 61002;
    // Lays the label out for the wide type first, so that the object below starts on a label with
    // room for it.
    document->UpdateLabelLayout();
    // At x 300 the object has to move once the small type is applied, so the change of type also
    // changes an object.
    RefPtr<LabelObject> far = makeObject(LabelObjectKind::Illust, 300, 20, 40, 20);
    label->root->addObject(far.get(), false);
    const FloatPair before = positionOf(far.get());

    RecentType small;
    // The number is the id of the label type, and it links this entry to the 61001 added above.
    small.setNumber(61001);
    setThumbnail(small, pngOf(QColor(0, 0, 255, 128)));
    small.setText(8, u"Small");
    settings()->recentLabelTypes = {small};
    frame->FillRecentLists();
    ASSERT_EQ(typesPage()->count(), 1);

    CCommandHistory* history = document->GetCommandHistory();
    // Emptied here, so that the count of 1 below stands for applying the type and nothing earlier.
    history->ClearAll();
    // Through the button, as a user event: the application's group gathers every step.
    typesPage()->setCurrentRow(0);
    QTest::keyClick(typesPage(), Qt::Key_Return);
    EXPECT_EQ(label->labelTypeId, 61001u);
    EXPECT_LT(positionOf(far.get()).x, before.x) << "the object is fitted into the smaller label";
    // The new type and the moved object share one step, so the single Undo has to bring back both.
    EXPECT_EQ(history->GetUndoCount(), 1u);
    EXPECT_EQ(std::u16string(settings()->recentLabelTypes.back().getText(8)), u"Small");

    history->Undo();
    EXPECT_EQ(label->labelTypeId, 61002u);
    EXPECT_FLOAT_EQ(positionOf(far.get()).x, before.x);
    EXPECT_FLOAT_EQ(positionOf(far.get()).y, before.y);

    typesPage()->ApplyEntry(3); // beyond the list: nothing
    EXPECT_EQ(label->labelTypeId, 61002u);
    settings()->labelTypeList.pop_back();
    settings()->labelTypeList.pop_back();
}
