// The Codepage page's keys in the utility's main window on the offscreen platform: Tab between the preview's
// controls, the inner tabs and the code page list sheet, with and without code pages, Ctrl+Tab through the
// inner tabs, and Enter on the page's drop-down lists.

#include "CommLib/ErrorCodes.h"
#include "CommLib/ModelDefinition.h"
#include "utility/controls/CMyListEditCtrl.h"
#include "utility/printer/CodePageManageDlg.h"
#include "utility/printer/CpCodePageSheet.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/MyUtil.h"
#include "utility/printer/PageTable.h"
#include "utility/printer/PrinterUtilityDlg.h"
#include "utility/printer/UtlResources.h"

#include "platform/module/Module.h"
#include "platform/paths/KnownFolders.h"

#include "OfflinePageWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CodePageKeyboard : public kbxtest::OfflinePageWindow<CCodePageManageDlg, kPageCodepage> {
protected:
    struct Row {
        const char* what;
        QWidget* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* to;
        int tab; // the inner tab shown after the key
    };
    void walk(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            ASSERT_NE(r.from, nullptr) << r.what;
            r.from->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), r.from) << r.what << ": " << kbxtest::nameOf(r.from);
            QTest::keyClick(r.from, r.key, r.modifiers);
            EXPECT_EQ(QApplication::focusWidget(), r.to)
                << r.what << ": " << kbxtest::nameOf(QApplication::focusWidget()) << " in place of "
                << kbxtest::nameOf(r.to);
            EXPECT_EQ(page_->tabs()->currentIndex(), r.tab) << r.what;
            // Only a push button that Tab brought the focus to looks like the default button.
            const bool tabbed = r.key == Qt::Key_Tab && !(r.modifiers & Qt::ControlModifier);
            for (QPushButton* b : page_->findChildren<QPushButton*>())
                EXPECT_EQ(b->isDefault(), tabbed && b == r.to) << r.what << ": " << kbxtest::nameOf(b);
        }
    }
};

TEST_F(CodePageKeyboard, TabAndCtrlTabBetweenThePreviewTheTabsAndTheListSheet) {
    CpCodePageSheet& sheet = *page_->listSheet();
    QWidget* bar = page_->tabControl();
    QWidget* open = page_->button(1326);
    QWidget* save = page_->button(1320);
    QWidget* defragment = page_->button(1034);
    QWidget* strip = dialog_.findChild<QWidget*>(QStringLiteral("1374"));
    // Defragment wants a printer; here it takes the focus as it does beside one.
    defragment->setEnabled(true);
    ASSERT_EQ(sheet.Get_CountRegistListView(), 0);
    save->setEnabled(false);
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    walk({
        {"no code page: Open to the tabs", open, Qt::Key_Tab, none, bar, 0},
        {"no code page: the tabs back to Open", bar, Qt::Key_Tab, shift, open, 0},
    });

    sheet.OnBnClickedCpmNewBtn();
    ASSERT_EQ(sheet.Get_CountRegistListView(), 1);
    save->setEnabled(true);
    const std::vector<QWidget*> stops = sheet.TabStops();
    ASSERT_GE(stops.size(), 2u);
    walk({
        {"the control before the tabs to the tabs", save, Qt::Key_Tab, none, bar, 0},
        {"the tabs back to the control before them", bar, Qt::Key_Tab, shift, save, 0},
        {"the tabs into the shown sheet", bar, Qt::Key_Tab, none, stops.front(), 0},
        {"the sheet's first control back to the tabs", stops.front(), Qt::Key_Tab, shift, bar, 0},
        {"the sheet's last control to Defragment", stops.back(), Qt::Key_Tab, none, defragment, 0},
        {"the sheet itself to its first control", &sheet, Qt::Key_Tab, none, stops.front(), 0},
        {"the sheet itself to its last control", &sheet, Qt::Key_Tab, shift, stops.back(), 0},
        {"Ctrl+Tab in the sheet: the next tab", stops.front(), Qt::Key_Tab, ctrl, bar, 1},
        {"Ctrl+Tab after the last tab: the first", bar, Qt::Key_Tab, ctrl, bar, 0},
        {"Ctrl+Shift+Tab also steps forward", page_->formCombo(), Qt::Key_Backtab, ctrl | shift, bar, 1},
        {"and wraps", bar, Qt::Key_Backtab, ctrl | shift, bar, 0},
        {"Defragment, the page's last control, to the main window's strip", defragment, Qt::Key_Tab, none,
         strip, 0},
        {"the page's first control back to the strip", page_->formCombo(), Qt::Key_Tab, shift, strip, 0},
    });
    EXPECT_TRUE(sheet.isEnabled()) << "the shown sheet takes input";
}

// Enter on a push button that looks like the default button presses nothing (Space does), and a left button
// press takes the look that Tab gave.
TEST_F(CodePageKeyboard, EnterPressesNoButtonAndAPressTakesTheDefaultLook) {
    CpCodePageSheet& sheet = *page_->listSheet();
    QPushButton* add = sheet.button(1129);
    ASSERT_NE(add, nullptr);
    add->setFocus();
    Set_DefStyleButton(add);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(add, key);
    EXPECT_EQ(sheet.Get_CountRegistListView(), 0) << "Enter added a code page";
    EXPECT_EQ(QApplication::focusWidget(), add);
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(sheet.Get_CountRegistListView(), 1) << "Space presses it";
    EXPECT_TRUE(dialog_.isVisible());

    auto* save = page_->button(1320);
    save->setEnabled(true);
    page_->button(1326)->setFocus();
    QTest::keyClick(page_->button(1326), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), save);
    ASSERT_TRUE(save->isDefault());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), save->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(save, &press);
    EXPECT_FALSE(save->isDefault());
}

TEST_F(CodePageKeyboard, EnterAndEscapeOnTheDropDownListsDoNothing) {
    QComboBox* form = page_->formCombo();
    const int before = form->currentIndex();
    form->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(form, key);
    EXPECT_EQ(form->currentIndex(), before);
    EXPECT_EQ(QApplication::focusWidget(), form);
    EXPECT_TRUE(dialog_.isVisible());
}

// The project list by keys alone: arrows pick the page the Codepage page shows, F2 opens the row's first
// cell, Tab walks its cells and closes after the last, Enter commits a typed name, and Escape changes
// nothing and closes nothing.
TEST_F(CodePageKeyboard, TheProjectListIsEditedByKeys) {
    CpCodePageSheet& sheet = *page_->listSheet();
    sheet.OnBnClickedCpmNewBtn();
    sheet.OnBnClickedCpmNewBtn();
    CMyListEditCtrl& list = *sheet.projectList();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    sheet.selectRow(0);
    list.setFocus();
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    enum Editor { kNone, kCombo, kEdit };
    struct Step {
        const char* what;
        Qt::Key key;
        QString typed; // typed into the open edit before the key
        int row;       // the selected row after the key
        Editor editor;
        int column; // of the open editor
    };
    const Step steps[] = {
        {"Down selects the next page", Qt::Key_Down, {}, 1, kNone, 0},
        {"Escape in the list does nothing", Qt::Key_Escape, {}, 1, kNone, 0},
        {"F2 opens the form cell", Qt::Key_F2, {}, 1, kCombo, 1},
        {"Tab goes on to the type cell", Qt::Key_Tab, {}, 1, kCombo, 2},
        {"Tab goes on to the name cell", Qt::Key_Tab, {}, 1, kEdit, 3},
        {"Tab after the last cell closes", Qt::Key_Tab, QStringLiteral("Tabbed"), 1, kNone, 3},
        {"Up selects the first page", Qt::Key_Up, {}, 0, kNone, 3},
        {"F2 again", Qt::Key_F2, {}, 0, kCombo, 1},
        {"Shift+Tab from the form cell closes", Qt::Key_Backtab, {}, 0, kNone, 1},
    };
    for (const Step& step : steps) {
        QWidget* target = !list.m_edit.isHidden()    ? static_cast<QWidget*>(&list.m_edit)
                          : !list.m_combo.isHidden() ? static_cast<QWidget*>(&list.m_combo)
                                                     : static_cast<QWidget*>(&list);
        if (!step.typed.isEmpty()) {
            list.m_edit.selectAll();
            QTest::keyClicks(target, step.typed);
        }
        QTest::keyClick(target, step.key);
        settle();
        EXPECT_EQ(sheet.Get_SelRegistListView(), step.row) << step.what;
        EXPECT_EQ(!list.m_combo.isHidden(), step.editor == kCombo) << step.what;
        EXPECT_EQ(!list.m_edit.isHidden(), step.editor == kEdit) << step.what;
        if (step.editor != kNone) {
            EXPECT_EQ(list.m_currentColumn, step.column) << step.what;
        }
        EXPECT_TRUE(dialog_.isVisible()) << step.what;
    }
    EXPECT_EQ(page_->codePages().list[1].dispNameText(), u"Tabbed");
    std::u16string name;
    app_.GetProfileStr(u"PRO_STR_CP_FILENAME", name);
    EXPECT_EQ(name, page_->codePages().list[0].fileNameText());

    // Enter in the name cell, opened by a double-click, commits what was typed.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {},
                       list.cellRect(0, 3).center() - list.viewport()->pos());
    ASSERT_FALSE(list.m_edit.isHidden());
    list.m_edit.selectAll();
    QTest::keyClicks(&list.m_edit, QStringLiteral("Entered"));
    QTest::keyClick(&list.m_edit, Qt::Key_Return);
    settle();
    EXPECT_TRUE(list.m_edit.isHidden());
    EXPECT_EQ(page_->codePages().list[0].dispNameText(), u"Entered");
    EXPECT_EQ(list.topLevelItem(0)->text(3), QStringLiteral("Entered"));
}

} // namespace
