// The main frame under the started application: its bars and panes with their ids, every command of the
// main menu in its popup and handled, the View menu's show and hide commands, the database pane shown once,
// the drawing button's face, the workspace state in the profile, the tooltip control; a screenshot of the
// window is kept as test output.

#include "LabelTestSupport.h"

#include "app/frame/CFormatToolBar.h"
#include "app/frame/CMFCToolBarsCustomizeDialog.h"
#include "app/frame/CMyToolTipCtrl.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

using frametest::LabelAppTest;

namespace {

// Each test begins with the application started by the base class and its main frame shown; the
// frame pointer is the base's, and tests that restart the application have to take it again.
class MainFrameTest : public LabelAppTest {
protected:
    void SetUp() override {
        LabelAppTest::SetUp();
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        frame->show();
        // Delivers the pending show and layout events, so the tests read settled sizes and
        // visibility.
        QApplication::processEvents();
    }
    // Asks the router directly and not the menu action, whose check mark is only as fresh as the
    // last updateCommandStates.
    bool checked(std::uint32_t command) const { return frametest::app().router().update(command).checked(); }
};

const std::u16string kWorkspaceState = u"Software\\DNL\\KabrixDidovav\\KbxApp\\Workspace\\DockingManager-150";

// Tells whether the key exists, not what is in it; a key that cannot be opened for another reason
// also counts as not saved.
bool workspaceStateSaved() {
    platform::RegistryKey key;
    return platform::RegistryKey::open(platform::RegistryHive::CurrentUser, kWorkspaceState, key) ==
           ERROR_SUCCESS;
}

// The command ids of a menu and its submenus, in menu order, each with the path of popup titles to it.
void collectCommands(const QMenu* menu, const QString& path,
                     std::vector<std::pair<std::uint32_t, QString>>& found) {
    // Goes depth first. An item that opens a submenu is not recorded itself, only its contents,
    // with the title added to the path: 33004 is found under "&Label>&Template". Titles keep their
    // ampersands, so expected paths must have them too.
    for (QAction* item : menu->actions()) {
        if (item->menu())
            collectCommands(item->menu(), path + u'>' + item->menu()->title(), found);
        else if (!item->isSeparator())
            found.emplace_back(item->data().toUInt(), path);
    }
}

// Entries of the menu bar that open no popup are passed over.
std::vector<std::pair<std::uint32_t, QString>> menuCommands(const QMenuBar* bar) {
    std::vector<std::pair<std::uint32_t, QString>> found;
    for (QAction* action : bar->actions())
        if (action->menu())
            collectCommands(action->menu(), action->menu()->title(), found);
    return found;
}

} // namespace

// Checks in two directions: each id of the table must be in the menu at its place, and then each
// item found in the menu, whether in the table or not, must have a handler and a text.
TEST_F(MainFrameTest, EveryMenuCommandIsInTheMenuAndHandled) {
    // Every command of the main menu, by popup; a range is first to last.
    struct Row {
        const char* popup;
        std::uint32_t first, last;
    };
    // A popup has several rows where its ids are not contiguous or a submenu comes between them.
    // The row for 33004 to 33006 asks for three separate entries, all under "&Label>&Template".
    const Row rows[] = {
        {"&Label", 57600, 57601},
        {"&Label", 57603, 57604},
        {"&Label>&Template", 33004, 33006},
        {"&Label", 33007, 33009},
        {"&Label", 57665, 57665},
        {"&Edit", 33100, 33106},
        {"&View>&Toolbar", 33200, 33204},
        {"&View>&Toolbar", 34104, 34104},
        {"&View", 33205, 33209},
        {"&View>&Zoom", 33210, 33216},
        {"&View>&Unit", 33217, 33218},
        {"&Object>&Add", 33400, 33402},
        {"&Object>&Add>&Drawing", 33404, 33406},
        {"&Object>&Add", 33407, 33409},
        {"&Object", 33500, 33500},
        {"&Object>&Order", 33514, 33517},
        {"&Object>&Position", 33518, 33523},
        {"&Object>A&lign", 33524, 33527},
        {"&Object>&Rotate", 33528, 33531},
        {"&Object>&Group", 33532, 33533},
        {"&Object>Insert &Field-link", 33534, 33555},
        {"&Object", 34204, 34204},
        {"&Database", 33600, 33603},
        {"&Database>Field &Name", 33604, 33605},
        {"&Database", 33606, 33608},
        {"&Database>Field &Name", 33609, 33609},
        {"&Database", 33610, 33610},
        {"&Option", 33700, 33703},
        {"&Help", 33800, 33802},
        {"&Help", 57664, 57664},
    };
    // Read once from the live menu bar and used by both halves of the test.
    const auto inMenu = menuCommands(frame->menuBar());
    QStringList missing;
    for (std::size_t i = 0; i < std::size(rows); ++i)
        for (std::uint32_t id = rows[i].first; id <= rows[i].last; ++id) {
            // Id and path are compared as a pair, so a command that has moved to another popup is
            // reported as missing from the one named here.
            const std::pair<std::uint32_t, QString> wanted{id, QString::fromUtf8(rows[i].popup)};
            if (std::find(inMenu.begin(), inMenu.end(), wanted) == inMenu.end())
                missing << QStringLiteral("row %1: %2 in %3").arg(i).arg(id).arg(wanted.second);
        }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral("; ")).toStdString();

    // Every item has a menu text and a handler on the route (a handler may still decline at its time).
    QStringList unhandled, untitled;
    // Runs over what the menu holds, so a newly added item is covered here even before it gets a
    // row above.
    for (const auto& [id, popup] : inMenu) {
        if (!frametest::app().router().handledBySomeone(id))
            unhandled << QString::number(id);
        if (frame->commandAction(id)->text().isEmpty())
            untitled << QString::number(id);
    }
    EXPECT_TRUE(unhandled.isEmpty()) << "no handler: " << unhandled.join(u' ').toStdString();
    EXPECT_TRUE(untitled.isEmpty()) << "no text: " << untitled.join(u' ').toStdString();
}

// The numeric ids are how the frame, the View commands and the saved state refer to these bars, so
// the test looks them up by number and not by position.
TEST_F(MainFrameTest, BarsAndPanesWithTheirIds) {
    struct Bar {
        std::uint32_t id;
        std::uint32_t title;
    };
    // The second number is the string resource that holds the title: toolbar 59392 must carry the
    // text of string 10000.
    for (const Bar bar :
         {Bar{59392, 10000}, Bar{33201, 10001}, Bar{33202, 10002}, Bar{33203, 10003}, Bar{33204, 10004}}) {
        QToolBar* toolbar = frame->toolBar(bar.id);
        ASSERT_NE(toolbar, nullptr) << "toolbar " << bar.id;
        EXPECT_EQ(toolbar->windowTitle(), resourceString(bar.title)) << "toolbar " << bar.id;
        // isHidden reports an explicit hide of the bar itself and does not depend on whether the
        // window around it is on the screen.
        EXPECT_FALSE(toolbar->isHidden()) << "toolbar " << bar.id;
    }
    // This bar may dock at the top or bottom but not at the sides; it holds the two combo boxes
    // looked up below.
    EXPECT_EQ(frame->toolBar(33202)->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    for (std::uint32_t id : {33205u, 34101u, 34103u})
        EXPECT_NE(frame->pane(id), nullptr) << "pane " << id;
    EXPECT_EQ(frame->pane(34101)->windowTitle(), resourceString(10100));
    EXPECT_EQ(frame->pane(34103)->windowTitle(), resourceString(10200));
    ASSERT_NE(frame->statusBar(), nullptr);
    // Object names are the ids written as text, which is what lets findChild locate the indicators
    // and combo boxes by number.
    EXPECT_EQ(frame->statusBar()->objectName(), QStringLiteral("59393"));
    for (const char* indicator : {"59137", "59138", "59139"})
        EXPECT_NE(frame->statusBar()->findChild<QLabel*>(QString::fromLatin1(indicator)), nullptr)
            << indicator;
    for (int page = 0; page < 3; ++page)
        EXPECT_NE(frame->recentList(page), nullptr) << "recent page " << page;
    auto* sizeBox = frame->toolBar(33202)->findChild<QComboBox*>(QStringLiteral("40501"));
    ASSERT_NE(frame->toolBar(33202)->findChild<QComboBox*>(QStringLiteral("40500")), nullptr);
    ASSERT_NE(sizeBox, nullptr);
    const TextProperty* userText = settings()->userDefaults.text.get();
    // The size box starts with the user's default text size, or 12 when there is no default text
    // property.
    EXPECT_EQ(sizeBox->currentText(), QString::number(userText ? userText->pointSize : 12));
    EXPECT_EQ(frame->width(), CMainFrame::kWidth);
    EXPECT_EQ(frame->height(), CMainFrame::kHeight);
    EXPECT_EQ(frame->minimumSize(), QSize(CMainFrame::kMinimumWidth, CMainFrame::kMinimumHeight));

    // The drawing button offers rectangle, ellipse and line; its face follows the last choice.
    QToolButton* drawing = frame->drawingButton();
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(drawing->defaultAction(), nullptr);
    EXPECT_EQ(drawing->defaultAction()->data().toUInt(), 33404u);
    ASSERT_NE(drawing->menu(), nullptr);
    std::vector<std::uint32_t> offered;
    for (QAction* action : drawing->menu()->actions())
        offered.push_back(action->data().toUInt());
    // Compares order as well as content: the popup must list 33404, 33405 and 33406 in this
    // sequence.
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{33404, 33405, 33406}));
    // The idle update may run at any time: bring the states up to date as it would, then choose.
    frame->updateCommandStates();
    // Triggering a disabled action does nothing, so without this check a stale state would look
    // like a button face that fails to follow the choice.
    ASSERT_TRUE(frame->commandAction(33405)->isEnabled());
    frame->commandAction(33405)->trigger();
    EXPECT_EQ(drawing->defaultAction()->data().toUInt(), 33405u);

    // The window as the user sees it, kept with the test output.
    const char* output = std::getenv("KBX_TEST_OUTPUT");
    // KBX_TEST_OUTPUT names the folder if it is set; otherwise the picture goes to test-output
    // below the working directory.
    const std::filesystem::path folder =
        output ? std::filesystem::path(output) : std::filesystem::current_path() / "test-output";
    // Saving does not create folders, so this has to come first; an existing folder is no error.
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(frame->grab().save(QString::fromStdString((folder / "KbxApp-main-window.png").string())));
}

// Checks three things for each command: its place in the menu, its effect on the bar, and the
// check mark the router reports.
TEST_F(MainFrameTest, ViewMenuShowsAndHidesEveryBar) {
    // Every show and hide command stands in the View menu (the toolbars in its submenu).
    std::vector<std::uint32_t> inMenu;
    // The id range leaves out 34104, which also stands in the toolbar submenu, and the View
    // commands from 33208 on. The prefix matches both "&View" and "&View>&Toolbar".
    for (const auto& [id, popup] : menuCommands(frame->menuBar()))
        if (id >= 33200 && id <= 33207 && popup.startsWith(QStringLiteral("&View")))
            inMenu.push_back(id);
    EXPECT_EQ(inMenu, (std::vector<std::uint32_t>{33200, 33201, 33202, 33203, 33204, 33205, 33206, 33207}));
    // The bar is given as a function, so it is looked up when its row runs. Command and bar id
    // mostly agree, but 33200 stands for toolbar 59392 and 33206 for pane 34101.
    struct Row {
        std::uint32_t command;
        std::function<QWidget*()> bar;
    };
    const Row rows[] = {
        {33200, [this] { return frame->toolBar(59392); }}, {33201, [this] { return frame->toolBar(33201); }},
        {33202, [this] { return frame->toolBar(33202); }}, {33203, [this] { return frame->toolBar(33203); }},
        {33204, [this] { return frame->toolBar(33204); }}, {33205, [this] { return frame->pane(33205); }},
        {33206, [this] { return frame->pane(34101); }},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QWidget* bar = rows[i].bar();
        ASSERT_NE(bar, nullptr) << "row " << i;
        // The starting state is read, not assumed, so a row works for a bar that starts hidden
        // too. Running the command twice leaves the bar as it was found.
        const bool shown = !bar->isHidden();
        EXPECT_EQ(checked(rows[i].command), shown) << "row " << i;
        ASSERT_TRUE(frametest::app().router().execute(rows[i].command)) << "row " << i;
        EXPECT_EQ(!bar->isHidden(), !shown) << "row " << i;
        EXPECT_EQ(checked(rows[i].command), !shown) << "row " << i;
        ASSERT_TRUE(frametest::app().router().execute(rows[i].command)) << "row " << i;
        EXPECT_EQ(!bar->isHidden(), shown) << "row " << i;
    }
    // The database pane follows its flag.
    CKBXApp& app = frametest::app();
    QDockWidget* database = frame->pane(CMainFrame::kDatabasePane);
    // The command flips the flag: 0 becomes 1, and anything else becomes 0. Pane and check mark
    // must then both agree with the new value.
    const int before = app.DatabasePaneShown;
    ASSERT_TRUE(app.router().execute(33207));
    EXPECT_EQ(app.DatabasePaneShown, before ? 0 : 1);
    EXPECT_EQ(!database->isHidden(), app.DatabasePaneShown == 1);
    EXPECT_EQ(checked(33207), app.DatabasePaneShown == 1);
}

TEST_F(MainFrameTest, CustomizeOpensAModelessDialogThatShowsBarsAndAddsButtons) {
    // Returns with the dialog still open; a modal loop would hold the test here until the dialog
    // was closed.
    ASSERT_TRUE(frametest::app().router().execute(CMainFrame::kCustomizeCommand));
    // The dialog is a child of the frame, which is how the test gets hold of it without a pointer
    // from the command.
    auto* dialog = frame->findChild<CMFCToolBarsCustomizeDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the frame stays usable";
    EXPECT_FALSE(dialog->windowTitle().isEmpty());

    // Menu scanning: the categories are the menu bar's popups, then all commands.
    ASSERT_EQ(dialog->categories()->count(), frame->menuBar()->actions().size() + 1);
    // The list shows the popup title without its ampersand: "&Label" in the menu bar is "Label"
    // here.
    EXPECT_EQ(dialog->categories()->item(0)->text(), QStringLiteral("Label"));
    // Choosing a category fills the command list. No command is picked explicitly afterwards, so
    // the add button further down takes the first one, New.
    dialog->categories()->setCurrentRow(0);
    ASSERT_GT(dialog->commands()->count(), 0);
    EXPECT_EQ(dialog->commands()->item(0)->text(), QStringLiteral("New"));

    // A command added to the website toolbar triggers the command; the toolbar page takes it off again.
    QToolBar* website = frame->toolBar(CMainFrame::kWebsiteToolbar);
    // Counts are compared with this starting value, so the test does not depend on how many
    // buttons the toolbar comes with.
    const auto before = website->actions().size();
    auto* target = dialog->findChild<QComboBox*>(QString::number(CMFCToolBarsCustomizeDialog::IDC_TARGET));
    // The target toolbar is chosen by its title, so the test does not rely on the order of the
    // entries.
    target->setCurrentIndex(target->findText(website->windowTitle()));
    dialog->findChild<QPushButton*>(QString::number(CMFCToolBarsCustomizeDialog::IDC_ADD))->click();
    ASSERT_EQ(website->actions().size(), before + 1);
    // The new button goes to the end of the bar and carries the id of New, 57600, as its data,
    // like the menu items do.
    EXPECT_EQ(website->actions().back()->data().toUInt(), 57600u);
    QListWidget* bars = dialog->toolbars();
    // Makes the website toolbar the current row; both the remove button and the check box test
    // below work on that row.
    for (int row = 0; row < bars->count(); ++row)
        if (bars->item(row)->text() == website->windowTitle())
            bars->setCurrentRow(row);
    dialog->findChild<QPushButton*>(QString::number(CMFCToolBarsCustomizeDialog::IDC_REMOVE))->click();
    EXPECT_EQ(website->actions().size(), before);

    // Unchecking a toolbar hides it, as the View menu does.
    QListWidgetItem* item = bars->currentItem();
    ASSERT_NE(item, nullptr);
    // Changing the check state in code raises the same change signal of the list as a click by the
    // user, so the dialog's own handling is what hides the bar.
    item->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(website->isHidden());
    EXPECT_FALSE(checked(33204));
    item->setCheckState(Qt::Checked);
    EXPECT_FALSE(website->isHidden());
    dialog->close();
}

// The flag DatabasePaneShown, not the widget's visibility, decides whether a call shows the pane;
// the steps below pull the two apart to prove it.
TEST_F(MainFrameTest, TheDatabasePaneIsShownOnce) {
    CKBXApp& app = frametest::app();
    QDockWidget* database = frame->pane(CMainFrame::kDatabasePane);
    // Brings the flag to 0 whichever state the application started in; the command is a toggle, so
    // it is run only when the pane counts as shown.
    if (app.DatabasePaneShown) {
        ASSERT_TRUE(app.router().execute(33207));
    }
    ASSERT_EQ(app.DatabasePaneShown, 0);
    ASSERT_TRUE(database->isHidden());
    frame->ShowDatabasePaneOnce(u"");
    EXPECT_TRUE(database->isHidden()) << "an empty text does nothing";
    frame->show();
    // A text that is not empty shows the pane and sets the flag to 1; "0" is enough.
    frame->ShowDatabasePaneOnce(u"0");
    EXPECT_FALSE(database->isHidden());
    EXPECT_EQ(app.DatabasePaneShown, 1);
    // The dock layout gives the pane its height while events are processed, so the height is read
    // after this.
    QApplication::processEvents();
    EXPECT_GE(database->height(), database->fontMetrics().height() * 6) << "shown with room for its rows";
    // Hides the widget behind the flag's back: the flag stays 1, and that is why the next call
    // leaves the pane hidden.
    database->hide();
    frame->ShowDatabasePaneOnce(u"0");
    EXPECT_TRUE(database->isHidden()) << "later calls do nothing";
    ASSERT_TRUE(app.router().execute(33207)); // the user hides it: the flag is 0 again
    EXPECT_EQ(app.DatabasePaneShown, 0);
    // With the flag back at 0 the call works again, so "once" lasts until the user turns the pane
    // off, not for the whole run.
    frame->ShowDatabasePaneOnce(u"0");
    EXPECT_FALSE(database->isHidden());
}

// Three runs of the application in one test: the first saves a hidden toolbar, the second restores
// it, and the third finds another language in the profile and starts from the defaults.
TEST_F(MainFrameTest, WorkspaceStateInTheProfileDroppedOnALanguageChange) {
    QToolBar* website = frame->toolBar(CMainFrame::kWebsiteToolbar);
    website->hide();
    // Closing the window is what saves the workspace state; the check that follows comes before
    // ExitInstance to show that.
    frame->close();
    ASSERT_TRUE(workspaceStateSaved());
    frametest::app().ExitInstance();
    ASSERT_TRUE(frametest::app().InitInstance());
    // The restart has its own main window, so the fixture's pointer must be taken again before it
    // is used.
    frame = dynamic_cast<CMainFrame*>(frametest::app().GetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->toolBar(CMainFrame::kWebsiteToolbar)->isHidden()) << "restored from the profile";
    frametest::app().ExitInstance();

    // Another interface language brings the bars back in their default places.
    WriteProfileInt(u"Workspace\\Language", u"IsLangID", 1041);
    ASSERT_TRUE(frametest::app().InitInstance());
    // The saved state is removed from the profile at the start, not merely ignored, so a later run
    // cannot pick it up.
    EXPECT_FALSE(workspaceStateSaved());
    frame = dynamic_cast<CMainFrame*>(frametest::app().GetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->toolBar(CMainFrame::kWebsiteToolbar)->isHidden());
}

// View toggles, zoom and unit carry check marks; Print and Select All have their keys.
TEST_F(MainFrameTest, MenusShowTheirStateAndKeys) {
    frame->show();
    QApplication::processEvents();
    // The ruler's expected mark is taken from the application's flag here, before any command
    // runs, so either setting passes.
    const struct {
        std::uint32_t command;
        bool checked;
    } rows[] = {
        {33208, frametest::app().RulerShown != 0}, // ruler
        {33217, true},                             // millimetres (unit 0 in this root)
        {33218, false},                            // inches
    };
    // Choosing millimetres explicitly settles both unit rows. The menu actions get their new check
    // marks from updateCommandStates, so that call must follow before they are read.
    ASSERT_TRUE(frametest::app().router().execute(33217));
    frame->updateCommandStates();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QAction* action = frame->commandAction(rows[i].command);
        EXPECT_TRUE(action->isCheckable()) << "row " << i;
        EXPECT_EQ(action->isChecked(), rows[i].checked) << "row " << i;
    }
    // The seven zoom commands act as one choice. Counting the marks catches both none and several,
    // without tying the test to a particular zoom.
    int zoomChecked = 0;
    for (std::uint32_t id = 33210; id <= 33216; ++id)
        zoomChecked += frame->commandAction(id)->isChecked() ? 1 : 0;
    EXPECT_EQ(zoomChecked, 1) << "one zoom is checked";
    EXPECT_EQ(frame->commandAction(33008)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(frame->commandAction(33105)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
}

// The window comes back where and as large as the user left it.
TEST_F(MainFrameTest, WindowSizeAndPlaceAreKept) {
    frame->show();
    frame->setGeometry(40, 50, 900, 700);
    QApplication::processEvents();
    // Read back after the events are processed, because the window system may adjust the requested
    // 900 by 700 at 40, 50; the restart is compared with what the window really had.
    const QRect before = frame->geometry();
    frame->close();
    frametest::app().ExitInstance();
    ASSERT_TRUE(frametest::app().InitInstance());
    frame = dynamic_cast<CMainFrame*>(frametest::app().GetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry().size(), before.size());
    EXPECT_EQ(frame->geometry().topLeft(), before.topLeft());
}

// First the splitting of the command text on its own, then the tooltip as a toolbar raises it, and
// last its size and its place near the screen edges.
TEST_F(MainFrameTest, TooltipContents) {
    struct Row {
        QString command;
        bool navigation;
        QString label, description;
        bool bold;
    };
    // The text before the line break is the label and the rest the description. The ampersand is
    // dropped and a tab becomes four spaces, so "A\tB" reads "A    B". With the navigation flag
    // set, the description is left out.
    const Row rows[] = {
        {QStringLiteral("&New\nCreate a new label"), false, QStringLiteral("New"),
         QStringLiteral("Create a new label"), true},
        {QStringLiteral("&New\nCreate a new label"), true, QStringLiteral("New"), QString(), true},
        {QStringLiteral("A\tB\nPrompt"), false, QStringLiteral("A    B"), QStringLiteral("Prompt"), true},
        {QStringLiteral("Only a label"), false, QStringLiteral("Only a label"), QString(), true},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const CMyToolTipCtrl::Content c = CMyToolTipCtrl::contentFor(rows[i].command, rows[i].navigation);
        EXPECT_EQ(c.label, rows[i].label) << "row " << i;
        EXPECT_EQ(c.description, rows[i].description) << "row " << i;
        EXPECT_EQ(c.boldLabel, rows[i].bold) << "row " << i;
    }

    // Over a button of the label and of the format toolbar: the command's label and prompt. The event goes
    // to the button under the pointer, as Qt sends it.
    CMyToolTipCtrl* tip = frame->toolTipCtrl();
    ASSERT_NE(tip, nullptr);
    const struct {
        QToolBar* bar;
        std::uint32_t command;
    } buttons[] = {{frame->toolBar(CMainFrame::kLabelToolbar), 33008},
                   {frame->formatToolBar(), 33900},
                   {frame->toolBar(CMainFrame::kLabelToolbar), 57600}};
    for (const auto& b : buttons) {
        // Hidden first, so that the visibility checked below is the work of this event and not
        // left over from the button before.
        tip->hide();
        // Gives null when the action has no button on that bar, so the check below also guards the
        // pairing in the table.
        QWidget* button = b.bar->widgetForAction(frame->commandAction(b.command));
        ASSERT_NE(button, nullptr) << b.command;
        const QPoint at = button->rect().center();
        QHelpEvent event(QEvent::ToolTip, at, button->mapToGlobal(at));
        // Sent directly and not posted, so the tooltip has been filled by the time the call
        // returns.
        QApplication::sendEvent(button, &event);
        EXPECT_TRUE(tip->isVisible()) << b.command;
        EXPECT_EQ(tip->content().label, commandMenuText(b.command).remove(u'&')) << b.command;
        EXPECT_EQ(tip->content().description, commandStatusTip(b.command)) << b.command;
    }
    // Measured while the tooltip still shows the last button, 57600, with its description. The
    // same command is then shown with the navigation flag, so the lost description alone must make
    // it lower.
    const int withDescription = tip->layoutSize().height();
    EXPECT_EQ(tip->m_bOverNavigationBar, 0);
    tip->showContent(QPoint(0, 0), CMyToolTipCtrl::contentFor(57600, true));
    EXPECT_LT(tip->layoutSize().height(), withDescription);
    // At the screen's right and bottom edges the tooltip stays whole on the screen.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Both points lie 3 pixels inside an edge, one at the right at half height and one in the
    // bottom right corner. The long label does not fit into that space, so the tooltip has to move
    // back to stay whole.
    for (const QPoint corner :
         {QPoint(room.right() - 3, room.center().y()), room.bottomRight() - QPoint(3, 3)}) {
        tip->showContent(
            corner, CMyToolTipCtrl::Content{
                        QStringLiteral("Text 12   {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), QString(), true});
        EXPECT_TRUE(room.contains(tip->geometry())) << "at " << corner.x() << ", " << corner.y();
    }
    EXPECT_FALSE(tip->grab().isNull());
    tip->hide();
}

// Saves a label with one object, empties the document, and drops the file on the frame; path and
// object count then show that the drop opened it.
TEST_F(MainFrameTest, ADroppedLabelFileIsOpened) {
    const std::filesystem::path file = documentsFolder() / "Dropped.kx";
    currentLabel()->root->addObject(frametest::makeObject(LabelObjectKind::Illust, 5, 5, 30, 30).get(),
                                    false);
    ASSERT_EQ(
        LabelManager::GetInstance()->saveLabel(modelPathOf(file.u16string()).c_str(), true, LabelSaveUser),
        0u);
    // Replaces the current label with a new one, so the single object counted at the end can only
    // have come from the file.
    ASSERT_TRUE(document->OnNewDocument());
    // The drag events keep a pointer to this object and do not own it, so it has to outlive both
    // of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPoint at = frame->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    // The document keeps its path in the model's form; it is converted back before it is compared
    // with the file system path.
    EXPECT_EQ(nativePathOf(document->GetPathName()), file);
    EXPECT_EQ(currentLabel()->root->objectCount(), 1u);
    // Other files are not taken.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt"))});
    QDragEnterEvent refused(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    // Starts as not accepted, so the flag can be true afterwards only if the frame took the drag.
    refused.setAccepted(false);
    QApplication::sendEvent(frame, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// Glyphs are compared as pixels: commands with their own glyph must differ from one another over
// all the bars, and the sharing ones must match their partner exactly.
TEST_F(MainFrameTest, ToolbarButtonsCarryTheirOwnGlyphs) {
    // Each bar's buttons, the drop-down commands and the button whose glyph the drop-down shares (0: its
    // own).
    struct Row {
        std::uint32_t bar;
        // The first command must have a button directly on the bar, since that button is used to
        // check the icon size.
        std::vector<std::uint32_t> commands;
        // The pair 33906, 33902 says that 33906 shows the glyph of 33902; the pair 33907, 0 says
        // that 33907 has a glyph of its own.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> dropDowns;
    };
    const Row rows[] = {
        {59392, {57600, 57601, 57603, 33004, 33007, 33008}, {}},
        {33201, {33102, 33103, 33104, 33100, 33101}, {}},
        {33203, {33400, 33401, 33402, 33407, 33408, 33409, 33600}, {{33404, 0}, {33405, 0}, {33406, 0}}},
        {33204, {33802}, {}},
        {33202,
         {33900, 33901, 33905, 34000, 34001, 34002, 34003, 34004, 34005},
         {{33906, 33902}, {33907, 0}, {33908, 0}, {33909, 33903}, {33910, 0}, {33911, 33904}, {33912, 0}}},
    };
    // Draws the glyphs at one common size, so two images differ only by what is in them.
    const auto image = [this](std::uint32_t command) {
        return frame->commandAction(command)->icon().pixmap(16, 16).toImage();
    };
    // Kept across all rows and not reset per bar, so a glyph repeated on another toolbar is found
    // as well.
    std::vector<QImage> seen;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The faces show at their cell size (32 x 32), not at the style's toolbar icon size.
        QToolBar* bar = frame->toolBar(rows[i].bar);
        ASSERT_NE(bar, nullptr) << "row " << i;
        EXPECT_EQ(bar->iconSize(), QSize(32, 32)) << "row " << i;
        auto* button =
            qobject_cast<QToolButton*>(bar->widgetForAction(frame->commandAction(rows[i].commands[0])));
        ASSERT_NE(button, nullptr) << "row " << i;
        EXPECT_EQ(button->iconSize(), QSize(32, 32)) << "row " << i;
        // Collects the commands that need a distinct glyph. For bar 33202 these are its nine
        // buttons plus 33907, 33908, 33910 and 33912, thirteen in all.
        std::vector<std::uint32_t> own = rows[i].commands;
        for (const auto& [command, shares] : rows[i].dropDowns)
            if (shares == 0)
                own.push_back(command);
        for (std::uint32_t command : own) {
            const QImage glyph = image(command);
            ASSERT_FALSE(glyph.isNull()) << "row " << i << ", command " << command;
            // A glyph cut from the wrong place of its strip repeats another command's.
            EXPECT_EQ(std::find(seen.begin(), seen.end(), glyph), seen.end())
                << "row " << i << ", " << command;
            // Added after the search above; the other way round, each glyph would find itself.
            seen.push_back(glyph);
        }
    }
    // A drop-down command that the button's first face stands for shares that button's glyph, and the face
    // shows it.
    for (const Row& row : rows)
        for (const auto& [command, shares] : row.dropDowns)
            if (shares != 0) {
                EXPECT_EQ(image(command), image(shares)) << command;
            }
    // Looks at the buttons themselves, as an action may have a glyph while the button that shows
    // it has none. Buttons without a default action are passed over.
    for (QToolButton* button : frame->toolBar(33202)->findChildren<QToolButton*>())
        if (QAction* face = button->defaultAction()) {
            EXPECT_FALSE(button->icon().isNull()) << face->data().toUInt();
        }
}
