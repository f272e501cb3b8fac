// The NV Image page's keys in the utility's main window on the offscreen platform: Escape and Enter on the
// registration sheet's buttons, Ctrl+Tab through the page's tabs, and Tab across the border between the
// sheet, the page's tabs and Defragment, with the default-button look following the focus.

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "utility/controls/CMyListEditCtrl.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/NVImageControlDlg.h"
#include "utility/printer/NVImageRegistrySheet.h"
#include "utility/printer/PageTable.h"
#include "utility/printer/PageWidgets.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/UtlResources.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "OfflinePageWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NvImageKeyboard : public kbxtest::OfflinePageWindow<CNVImageControlDlg, kPageNvImage> {
protected:
    void SetUp() override {
        OfflinePageWindow::SetUp();
        if (page_)
            sheet_ = page_->registrySheet();
    }

    CNVImageRegistrySheet* sheet_ = nullptr;
};

TEST_F(NvImageKeyboard, KeysOfTheRegistrationSheet) {
    int chosen = 0;
    sheet_->chooseImageFile = [&](std::u16string&) {
        ++chosen;
        return 2;
    };
    QWidget* bar = page_->tabControl();
    QWidget* defragment = page_->button(CNVImageControlDlg::kDefrag);
    QWidget* add = sheet_->button(CNVImageRegistrySheet::kAdd);
    // Defragment wants a printer; here it takes the focus as it does beside one.
    defragment->setEnabled(true);
    const std::vector<QWidget*> stops = sheet_->TabStops();
    ASSERT_GE(stops.size(), 2u);
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct Row {
        const char* what;
        QWidget* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* to;
        int tab; // the page's tab shown after the key
    };
    const Row rows[] = {
        {"Escape on a button is swallowed", add, Qt::Key_Escape, none, add, 0},
        {"Enter on a button presses nothing", add, Qt::Key_Return, none, add, 0},
        {"Enter on the keypad neither", add, Qt::Key_Enter, none, add, 0},
        {"the sheet's last control to Defragment", stops.back(), Qt::Key_Tab, none, defragment, 0},
        {"Defragment back to the sheet's last control", defragment, Qt::Key_Tab, shift, stops.back(), 0},
        {"the sheet's first control back to the tabs", stops.front(), Qt::Key_Tab, shift, bar, 0},
        {"the tabs into the sheet's first control", bar, Qt::Key_Tab, none, stops.front(), 0},
        {"the sheet itself to its first control", sheet_, Qt::Key_Tab, none, stops.front(), 0},
        {"the sheet itself to its last control", sheet_, Qt::Key_Tab, shift, stops.back(), 0},
        {"Ctrl+Tab in the sheet: the next tab", stops.front(), Qt::Key_Tab, ctrl, bar, 1},
        {"Ctrl+Tab after the last tab: the first", bar, Qt::Key_Tab, ctrl, bar, 0},
        {"Ctrl+Tab on a button of the page", defragment, Qt::Key_Tab, ctrl, bar, 1},
        {"and back", bar, Qt::Key_Tab, ctrl, bar, 0},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.from, nullptr) << r.what;
        if (r.from == sheet_)
            sheet_->setFocusPolicy(Qt::StrongFocus);
        r.from->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), r.from) << r.what << ": " << kbxtest::nameOf(r.from);
        QTest::keyClick(r.from, r.key, r.modifiers);
        sheet_->setFocusPolicy(Qt::NoFocus);
        EXPECT_EQ(QApplication::focusWidget(), r.to)
            << r.what << ": " << kbxtest::nameOf(QApplication::focusWidget()) << " in place of "
            << kbxtest::nameOf(r.to);
        EXPECT_EQ(page_->tabs()->currentIndex(), r.tab) << r.what;
        EXPECT_EQ(page_->registrySheet()->isEnabled(), r.tab == 0)
            << r.what << ": the shown sheet takes input";
        // Only a push button that Tab brought the focus to looks like the default button.
        const bool tabbed = r.key == Qt::Key_Tab && r.modifiers != ctrl;
        for (QPushButton* b : dialog_.findChildren<QPushButton*>())
            if (page_->isAncestorOf(b)) {
                EXPECT_EQ(b->isDefault(), tabbed && b == r.to) << r.what << ": " << kbxtest::nameOf(b);
            }
    }
    EXPECT_EQ(chosen, 0) << "Enter opened the file dialog";
    EXPECT_TRUE(dialog_.isVisible());

    // A left button press takes the look from the default button (the press alone: no defragmentation).
    auto* button = static_cast<QPushButton*>(defragment);
    stops.back()->setFocus();
    QTest::keyClick(stops.back(), Qt::Key_Tab);
    ASSERT_TRUE(button->isDefault());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    EXPECT_FALSE(button->isDefault());
}

// The line between the arrow buttons holds string 421 and the image's name; a name too long for it ends
// after its last whole word that fits, with "...", and the page keeps its width.
TEST_F(NvImageKeyboard, ALongImageNameEndsAtAWordBetweenTheArrows) {
    const WordElidedLabel* caption = page_->caption();
    ASSERT_NE(caption, nullptr);
    const int pageWidth = page_->width();
    const QString head = LoadResString(421) + QStringLiteral(": Logo A");
    ASSERT_EQ(app_.SetProfileStr(u"PRO_STR_NV_FILENAME", u"Logo A"), 0);
    page_->UpdateDispItem();
    EXPECT_EQ(caption->text(), head) << "a short name whole";
    const std::u16string name = u"Logo A " + std::u16string(300, u'W');
    ASSERT_EQ(app_.SetProfileStr(u"PRO_STR_NV_FILENAME", name), 0);
    page_->UpdateDispItem();
    QApplication::processEvents();
    EXPECT_EQ(caption->text(), head + QStringLiteral("..."));
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
    EXPECT_EQ(page_->width(), pageWidth);
}

} // namespace
