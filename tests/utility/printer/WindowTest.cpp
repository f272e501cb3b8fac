// The utility's main window on the offscreen platform, over an application core without a printer.

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/System/SysInfo.h"
#include "utility/printer/CodePageManageDlg.h"
#include "utility/printer/CpCodePageSheet.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/UtlResources.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The resource library while it lives: the tab strip draws its tabs from its pictures.
struct Resources {
    // The member is initialised before the body runs, so the address handed to SetResourceModule
    // belongs to a finished object. That pointer is global: a second Resources built while the
    // first lives takes it over.
    Resources()
        : module(platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"))) {
        SetResourceModule(&module);
    }
    // The body of a destructor runs before the members are destroyed, so the global pointer is
    // cleared while the module it refers to still exists.
    ~Resources() { SetResourceModule(nullptr); }
    platform::Module module;
};

// The member order matters. Members are destroyed in reverse, so the dialog goes first, then the
// app it points to, then the resource library. With the app declared after the dialog, the dialog
// would outlive the object behind its mainApp pointer.
struct Window {
    // With start left at -1 the selection that PageTable returns is kept. The tests call
    // OnInitDialog themselves, after this setup, because some of them need more settings on the
    // app first.
    explicit Window(int mode, int start = -1) {
        app.mode = mode;
        app.screenDpi = 96;
        app.displayName = u"Receipt VQ";
        app.pageTable = PageTable(mode);
        app.model = FindModelDefinition(u"DNL KBX576VQ");
        // Every row is assigned, not just the matching one, so an earlier selection is cleared. A
        // start that matches no row leaves nothing selected.
        if (start >= 0)
            for (PageTableRow& row : app.pageTable)
                row.selected = row.pageIndex == start;
        dialog.mainApp = &app;
    }
    Resources resources;
    CMainApp app;
    CPrinterUtilityDlg dialog;
};

// Lists the ids from left to right as text, so one comparison checks the number of tabs, their ids
// and their order, and a failure prints both lists.
QStringList tabIds(const CPageTabStrip& strip) {
    QStringList ids;
    for (int i = 0; i < strip.Get_ItemCount(); ++i)
        ids << QString::number(strip.itemId(i));
    return ids;
}

TEST(UtilityWindow, PageTablePerMode) {
    struct Row {
        int mode;
        int start;
        QStringList tabs;
        int shownPage;
    } rows[] = {
        // The page tables: every page in printer mode, Information and Memory Switch for the display unit.
        {0, -1, {"0", "1", "2", "3", "4", "5", "6"}, 0},
        {0, 4, {"0", "1", "2", "3", "4", "5", "6"}, 4},
        {1, -1, {"0", "1"}, 0},
        {1, 1, {"0", "1"}, 1},
        {1, 4, {"0", "1"}, 0}, // a start page that display mode does not show
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // A fresh window for each row keeps the created pages and the selected tab of one case out
        // of the next.
        Window w(rows[i].mode, rows[i].start);
        ASSERT_TRUE(w.dialog.OnInitDialog()) << "row " << i;
        ASSERT_NE(w.dialog.tabStrip(), nullptr) << "row " << i;
        EXPECT_EQ(tabIds(*w.dialog.tabStrip()), rows[i].tabs) << "row " << i;
        EXPECT_EQ(w.dialog.currentPage(), rows[i].shownPage) << "row " << i;
        // The loop also covers pages that the mode leaves out. For row 3 (mode 1, start 1) pages 0
        // and 1 must be created and page 1 be the one shown, while pages from 2 up must be
        // neither.
        for (int p = 0; p < kPageCount; ++p) {
            EXPECT_EQ(w.dialog.page(p)->created(), PagePresent(rows[i].mode, p))
                << "row " << i << " page " << p;
            // The dialog is not shown in this test, so isVisible would be false for every page.
            // isVisibleTo tells whether the page would be visible once the dialog is.
            EXPECT_EQ(w.dialog.page(p)->isVisibleTo(&w.dialog), p == rows[i].shownPage)
                << "row " << i << " page " << p;
        }
        EXPECT_EQ(w.dialog.findChild<QWidget*>(QStringLiteral("1161")), nullptr)
            << "the strip replaced the buttons";
        w.dialog.close();
    }
}

TEST(UtilityWindow, TabsInPageOrderAndTheKeyboard) {
    Window w(0);
    ASSERT_TRUE(w.dialog.OnInitDialog());
    w.dialog.show();
    // Key focus belongs to the active window, so the window is activated and waited for before any
    // key is sent.
    QApplication::setActiveWindow(&w.dialog);
    CPageTabStrip& strip = *w.dialog.tabStrip();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dialog));
    EXPECT_EQ(strip.objectName(), QStringLiteral("1374"));
    // Right arrow on the strip walks the pages in page order, and each page shows as its tab is chosen.
    strip.setFocus();
    // Page 0 is already shown after OnInitDialog, so the first press of Right must lead to page 1
    // and the loop stops at the last page.
    for (int expected = 1; expected < kPageCount; ++expected) {
        QTest::keyClick(&strip, Qt::Key_Right);
        QCoreApplication::processEvents(); // the strip posts its click
        EXPECT_EQ(w.dialog.currentPage(), expected);
        EXPECT_TRUE(w.dialog.page(expected)->isVisible()) << expected;
    }
    // An empty page has no control to take the focus: Tab leaves it on the strip, inside the window.
    QTest::keyClick(&w.dialog, Qt::Key_Tab);
    // isAncestorOf returns false for a null pointer, so this also fails when no widget holds the
    // focus at all.
    EXPECT_TRUE(w.dialog.isAncestorOf(QApplication::focusWidget()));
    // Escape never closes the window; the close box does.
    QTest::keyClick(&w.dialog, Qt::Key_Escape);
    EXPECT_TRUE(w.dialog.isVisible());
    w.dialog.close();
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), CPrinterUtilityDlg::kCancelResult);
    // The page objects can still be reached after the close; it is their created state that must
    // have gone back to false.
    for (int p = 0; p < kPageCount; ++p)
        EXPECT_FALSE(w.dialog.page(p)->created()) << "page windows go at close: " << p;
}

// Tab walks from the strip into the shown page and from either end of the page back to the strip;
// Enter on a button of the Codepage page does nothing while Space presses it.
TEST(UtilityWindow, TabBetweenTheStripAndTheCodepagePageAndEnterOnItsButtons) {
    kbxtest::TempRoot root;
    platform::Module resources =
        platform::Module::load(kbxtest::builtBinFolder() / platform::moduleFileName("KbxVqRes2"));
    ASSERT_TRUE(resources.isLoaded());
    SetResourceModule(&resources);
    SetUsesOwnMessageBoxes(false);
    std::vector<std::u16string> shown;
    // The presenter captures the list by reference, so it has to be removed before the list goes
    // out of scope. It answers each box with 1 at once, so no box waits for a user.
    SetMessageBoxPresenter([&](void*, std::u16string_view text, UINT) {
        shown.emplace_back(text);
        return 1;
    });
    {
        // The inner block ends the window's life before the presenter is removed. The window's own
        // Resources takes over the global module pointer here and sets it to null at the end of
        // the block.
        Window w(0, kPageCodepage);
        w.app.localDataFolder =
            platform::knownFolderWindowsPath(platform::KnownFolder::LocalAppData) + u"\\DNL\\P\\";
        w.app.Read_PrinterUtilityProfile();
        w.app.fullAccess = 1;
        ASSERT_TRUE(w.dialog.OnInitDialog());
        w.dialog.show();
        QApplication::setActiveWindow(&w.dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.dialog));
        auto& page = *static_cast<CCodePageManageDlg*>(w.dialog.page(kPageCodepage));
        // An empty list shows that opening the window on this page raised no message box.
        ASSERT_TRUE(shown.empty());
        ASSERT_TRUE(page.isVisible());
        const std::vector<QWidget*> stops = page.TabStops();
        // At least two stops are needed so that the first and the last can be different widgets;
        // with a single one, the forward and backward rows could not be told apart.
        ASSERT_GE(stops.size(), 2u);
        QWidget* strip = w.dialog.tabStrip();
        struct Row {
            QWidget* from;
            Qt::KeyboardModifiers modifiers;
            QWidget* to;
        } rows[] = {
            {strip, Qt::NoModifier, stops.front()},
            {strip, Qt::ShiftModifier, stops.back()},
            {stops.back(), Qt::NoModifier, strip},
            {stops.front(), Qt::ShiftModifier, strip},
        };
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            rows[i].from->setFocus();
            // The key goes to the widget that really has the focus, which may differ from the one
            // asked when that hands its focus on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, rows[i].modifiers);
            EXPECT_EQ(QApplication::focusWidget(), rows[i].to)
                << "row " << i << ": "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                : "none");
        }
        QPushButton* add = page.listSheet()->button(1129);
        const std::size_t before = page.codePages().list.size();
        add->setFocus();
        QTest::keyClick(add, Qt::Key_Return);
        QTest::keyClick(add, Qt::Key_Enter);
        // Return and Enter are separate key codes, for the main block and the keypad. If either
        // pressed the button, the list would already be longer than before.
        EXPECT_EQ(page.codePages().list.size(), before) << "Enter does nothing on a button";
        QTest::keyClick(add, Qt::Key_Space);
        EXPECT_EQ(page.codePages().list.size(), before + 1) << "Space presses it";
        QTest::keyClick(add, Qt::Key_Escape);
        EXPECT_TRUE(w.dialog.isVisible());
        w.dialog.close();
    }
    SetResourceModule(nullptr);
    SetMessageBoxPresenter(nullptr);
}

TEST(UtilityWindow, TheFirstDisplayWorkRunsOnce) {
    struct CountingPage : CUtilityPage {
        CountingPage() : CUtilityPage(kPageMemorySwitch) {}
        void Init_DispFunc() override { ++runs; }
        int runs = 0;
    };
    Window w(0);
    ASSERT_TRUE(w.dialog.OnInitDialog());
    CUtilityPage& memory = *w.dialog.page(kPageMemorySwitch);
    // Mode 0 opens on page 0, so the Memory Switch page has not been shown yet and its flag is
    // still set.
    EXPECT_EQ(memory.firstDisplay, 1);
    w.dialog.Show_or_DontShow_Window(kPageMemorySwitch);
    EXPECT_EQ(memory.firstDisplay, 0) << "cleared after its first showing";
    // Going to another page and back checks that a second showing does not set the flag again.
    w.dialog.Show_or_DontShow_Window(kPageInformation);
    w.dialog.Show_or_DontShow_Window(kPageMemorySwitch);
    EXPECT_EQ(memory.firstDisplay, 0);
    EXPECT_EQ(w.dialog.page(kPageInformation)->firstDisplay, 0)
        << "the Information page has no first-display work";
    w.dialog.close();
}

TEST(UtilityWindow, BalloonFrameAndArrowAt96Dpi) {
    Window w(0);
    ASSERT_TRUE(w.dialog.OnInitDialog());
    // Tab and page are set separately to the same index, because the arrow is looked for under the
    // strip's selected tab.
    w.dialog.tabStrip()->Select_Item(kPageNvImage);
    w.dialog.Show_or_DontShow_Window(kPageNvImage);
    const QImage image = w.dialog.renderBackground();
    const int arrowX = w.dialog.tabStrip()->Get_SelItemRect().center().x();
    ASSERT_GT(arrowX, 4 + 8 + 6) << "the tab lies clear of the balloon's corner";
    // Inside the balloon the light fill, outside it the dark gradient.
    const QColor inside = image.pixelColor(image.width() / 2, 200);
    const QColor outside = image.pixelColor(1, 200);
    EXPECT_GT(inside.lightness(), 180);
    EXPECT_LT(outside.lightness(), 100);
    EXPECT_LT(image.pixelColor(image.width() / 2, 38).lightness(), 100)
        << "the balloon starts 40 pixels down";
    // The arrow rises 10 pixels above the balloon under the selected tab.
    EXPECT_GT(image.pixelColor(arrowX, 34).lightness(), 150) << "arrow at x " << arrowX;
    // The balloon's top is at 40 and the arrow is 10 high, so its tip is at 30: row 34 lies inside
    // the arrow and row 28 just above the tip.
    EXPECT_LT(image.pixelColor(arrowX, 28).lightness(), 100) << "and no higher than 10 pixels";

    // An arrow within the corner radius of the balloon's edge is left out.
    struct Row {
        float arrowX;
        bool drawn;
    } rows[] = {{50, true}, {11.9f, false}, {12.5f, true}, {88.1f, false}, {-1, false}};
    // The balloon runs from x 4 to 96 with a corner radius of 8, so an arrow may stand between 12
    // and 88. Hence 11.9 and 88.1 draw none and 12.5 does; -1 asks for no arrow, and x 50 is
    // probed instead.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QImage balloon(100, 60, QImage::Format_ARGB32);
        balloon.fill(Qt::black);
        QPainter painter(&balloon);
        MyDrawArrowBalloonRect(painter, QBrush(Qt::white), nullptr, 4, 20, 92, 36, 8, rows[i].arrowX, 10);
        painter.end();
        const int x = rows[i].arrowX < 0 ? 50 : static_cast<int>(rows[i].arrowX);
        // The balloon starts at y 20 and its arrow reaches up to 10, so a light pixel at y 16 on
        // the black image can come only from the arrow.
        EXPECT_EQ(balloon.pixelColor(x, 16).lightness() > 100, rows[i].drawn) << "row " << i;
    }

    Window none(0);
    // OnInitDialog is not called on this window, so the size is given by hand.
    none.dialog.resize(574, 430);
    const QImage before = none.dialog.renderBackground();
    EXPECT_LT(before.pixelColor(before.width() / 2, 200).lightness(), 100)
        << "no balloon before a page is shown";
    w.dialog.close();
}

} // namespace
