// The Memory Switch page end to end: the utility window on the real SDK service and the printer emulator,
// each kind of item changed, written with its read-back check and read again; the memory switch file saved
// and loaded; the display unit's switches in display mode.

#include "PageOnService.h"
#include "TempRoot.h"

#include "utility/printer/MainApp.h"
#include "utility/printer/MemorySwitchDlg.h"

#include "utility/controls/CMyListEditCtrl.h"
#include "utility/printer/MemorySwitchFile.h"
#include "utility/printer/PageFiles.h"

#include "CommLib/ErrorCodes.h"

#include "platform/paths/KnownFolders.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Opens the value cell of an item on its tab as a double-click does, makes the choice or types the text,
// and commits it with Enter; false when the item has no editable cell.
bool editCell(CMemorySwitchDlg& page, const char16_t* name, int choice, const char* text) {
    // The search runs over the profile rather than the visible rows because the tab that holds the
    // item is known only from its groupIndex.
    const auto& items = page.mainApp->profile.memorySwitchItems;
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const MemorySwitchItem& i) { return i.name == name; });
    // A name that the loaded definition does not have ends here, before any tab is switched.
    if (it == items.end())
        return false;
    // The tab has to be current before the list is searched: the loop below looks through the rows
    // the list holds at that moment.
    page.tabs()->setCurrentIndex(it->groupIndex);
    CMyListEditCtrl& list = *page.list();
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (list.topLevelItem(row)->text(0) != QString::fromStdU16String(name))
            continue;
        // The current row and column are set by hand, in place of the mouse click that would have
        // set them, before Disp_Item opens the editor on column 1, the value column.
        list.m_currentRow = row;
        list.m_currentColumn = 1;
        list.Disp_Item(row, 1);
        // Which editor became visible decides which argument counts: the combo box takes choice,
        // the edit field takes text. Callers can therefore pass -1 or nullptr for the one that
        // does not apply.
        if (!list.m_combo.isHidden()) {
            list.m_combo.showPopup();
            // The pick goes through the popup's view and the Enter key, as a user's does. Calling
            // setCurrentIndex on the combo box itself would change the choice without the
            // activated signal that a user's pick emits.
            list.m_combo.view()->setCurrentIndex(list.m_combo.view()->model()->index(choice, 0));
            QTest::keyClick(list.m_combo.view(), Qt::Key_Return);
        } else if (!list.m_edit.isHidden()) {
            list.m_edit.setText(QString::fromLatin1(text));
            QTest::keyClick(&list.m_edit, Qt::Key_Return);
        } else {
            return false;
        }
        // Handlers may queue further events while they run, so several passes are made before the
        // caller looks at the item and its mark.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return true;
    }
    return false;
}

// Whether the list shows the item's value cell with the changed mark.
bool markedInList(CMemorySwitchDlg& page, const char16_t* name) {
    // The tab is not switched here, so the item's own tab must already be current, as editCell
    // leaves it. False stands for an unmarked cell and also for a name that has no row.
    CMyListEditCtrl& list = *page.list();
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        if (list.topLevelItem(row)->text(0) == QString::fromStdU16String(name))
            return list.Get_ContenTable_Highlight(row, 1) == 1;
    return false;
}

// The name must exist in the profile, since the search result is dereferenced directly. The
// reference shows the live item, so a later call sees what a write or read has changed.
const MemorySwitchItem& itemOf(CMemorySwitchDlg& page, const char16_t* name) {
    const auto& items = page.mainApp->profile.memorySwitchItems;
    return *std::find_if(items.begin(), items.end(),
                         [&](const MemorySwitchItem& i) { return i.name == name; });
}

// The last switch block write the printer got (the data after its prefix), or nothing.
Bytes lastWrite(const Bytes& received, const Bytes& prefix, std::size_t size) {
    // Going backwards finds the latest write first. The index is unsigned, so it is tested before
    // it is lowered, and an empty buffer gives no pass at all. One byte must follow the data: with
    // a prefix of 8 and a size of 40, a match needs 49 bytes from its start.
    for (std::size_t at = received.size(); at-- > 0;)
        if (at + prefix.size() + size + 1 <= received.size() &&
            std::equal(prefix.begin(), prefix.end(), received.begin() + std::ptrdiff_t(at)))
            return Bytes(received.begin() + std::ptrdiff_t(at + prefix.size()),
                         received.begin() + std::ptrdiff_t(at + prefix.size() + size));
    return {};
}

// Narrows the base fixture to one page: it opens the memory switch page, casts it to its own type
// and hands it to the test's body once the first read has succeeded.
class MemorySwitchPage : public PageOnService {
protected:
    // Runs the window on the page of a mode; the page has read the switches when body runs.
    void onPage(int mode, const std::function<void(CMemorySwitchDlg&)>& body) {
        const bool ran = PageOnService::onPage(kPageMemorySwitch, mode, [&](CUtilityPage& p) {
            // A cast to a reference throws std::bad_cast if the window opened some other page, so
            // body cannot run on the wrong type.
            auto& page = dynamic_cast<CMemorySwitchDlg&>(p);
            // ASSERT_EQ leaves just this lambda. The body is skipped and the test is marked
            // failed, but the code after the base call still runs.
            ASSERT_EQ(page.dataRead(), 1) << messages();
            body(page);
        });
        EXPECT_TRUE(ran) << messages();
    }
};

// The rows share one page and one emulator, so each edit is written on top of those before it, and
// the final read must return all four together.
TEST_F(MemorySwitchPage, EachKindOfItemIsWrittenCheckedAndReadBack) {
    // Either choice or number is used, depending on the editor the item opens. The mask keeps
    // neighbouring items in the same byte out of the comparison.
    struct Row {
        const char16_t* name;
        int choice;         // a choice's position, or
        const char* number; // a number's text
        std::size_t byte;   // where it lands in the block
        std::uint8_t mask;  // the bits it owns there
        std::uint8_t expected;
        const char* kind;
    };
    // Standby LED shows the shift: choice 3 in the two bits of mask 0x18 is 3 << 3 = 0x18. Taken
    // Mode goes to 0 because its bit is 1 from the factory, so the write has something to clear.
    const Row rows[] = {
        {u"Taken Mode", 0, nullptr, 0, 0x02, 0x00, "a bit (factory 1)"},
        {u"Standby LED", 3, nullptr, 0, 0x18, 0x18, "a field of two bits"},
        {u"Print Density", 12, nullptr, 5, 0xFF, 12, "a whole byte"},
        {u"Mark Position Correction", -1, "-68", 7, 0xFF, 0xBC, "a signed two-byte number (low byte)"},
    };
    onPage(0, [&](CMemorySwitchDlg& page) {
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            ASSERT_TRUE(editCell(page, rows[i].name, rows[i].choice, rows[i].number)) << "row " << i;
            EXPECT_EQ(itemOf(page, rows[i].name).changed, 1) << "row " << i;
            EXPECT_TRUE(markedInList(page, rows[i].name)) << "row " << i;
            // Messages are dropped before the write, so an empty list afterwards speaks for this
            // write and its read-back alone.
            shown_.clear();
            // The count of bytes received so far limits the later search to this row's write;
            // otherwise a block from an earlier row could be found.
            const std::size_t before = env_.env().received().size();
            ASSERT_EQ(page.OnBnClickedMsWritePrinterBtn(), 0) << "row " << i << ": " << messages();
            EXPECT_TRUE(shown_.empty()) << "row " << i << ": the read-back matched: " << messages();
            const Bytes block = lastWrite(env_.receivedSince(before), {0, 0, 0, 0, 0, 0x12, 0x77, 0x80}, 40);
            ASSERT_EQ(block.size(), 40u) << "row " << i;
            EXPECT_EQ(block[rows[i].byte] & rows[i].mask, rows[i].expected)
                << "row " << i << ": " << rows[i].kind;
            EXPECT_EQ(itemOf(page, rows[i].name).changed, 0) << "row " << i << ": confirmed by the read-back";
            // The item's flag is checked at once, the mark in the list after pending events have
            // been handled.
            QApplication::processEvents();
            EXPECT_FALSE(markedInList(page, rows[i].name)) << "row " << i;
        }
        // A fresh read replaces the values left by the edits with those decoded from the printer's
        // block.
        ASSERT_EQ(page.OnBnClickedMsReadPrinterBtn(), 0) << messages();
        EXPECT_EQ(itemOf(page, u"Taken Mode").value, 0);
        EXPECT_EQ(itemOf(page, u"Standby LED").value, 3);
        EXPECT_EQ(itemOf(page, u"Print Density").value, 12);
        EXPECT_EQ(itemOf(page, u"Mark Position Correction").value, -68);
        // In sixteen bits -68 is 65536 - 68 = 65468 = 0xFFBC, low byte first: BC in byte 7, FF in
        // byte 8.
        EXPECT_EQ(page.switchData()[8], 0xFF) << "-68 is BC FF";
        EXPECT_EQ(page.switchData()[6], 2) << "bytes no edit touched keep the printer's value";
    });
}

TEST_F(MemorySwitchPage, AFileIsSavedAndLoadedAndTheFactoryDefaultsComeBack) {
    // The runner answers each file dialog with whatever next holds at that moment, so next must be
    // set before a button that opens one.
    std::u16string next;
    SetFileDialogRunner([&](int, const std::u16string&, const std::u16string&, std::u16string& path) {
        path = next;
        return 1;
    });
    std::filesystem::create_directories(platform::toNativePath(u"C:\\Switches"));
    onPage(0, [&](CMemorySwitchDlg& page) {
        auto& items = page.mainApp->profile.memorySwitchItems;
        auto density =
            std::find_if(items.begin(), items.end(), [](auto& i) { return i.name == u"Print Density"; });
        // The value is set directly in the profile, without the list. The same iterator is used
        // after the load and the reset, which relies on the items staying in place.
        density->value = 9;
        next = u"C:\\Switches\\kept.sms";
        ASSERT_EQ(page.OnBnClickedMsWriteFileBtn(), 0) << messages();
        const auto bytes = kbxtest::readFileBytes(platform::toNativePath(next));
        // The 52 bytes are the 11 compared below, the 40 of the switch block and one more. Print
        // Density is byte 5 of the block, hence index 8 + 3 + 5.
        ASSERT_EQ(bytes.size(), 52u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 11),
                  (Bytes{0x13, 0x28, 0x28, 0x33, 0x32, 0x33, 0x38, 0x29, 0x12, 0x77, 0x80}));
        EXPECT_EQ(bytes[8 + 3 + 5], 9);
        std::u16string folder;
        page.mainApp->profile.GetRegString(u"MemSwitchFilePath", folder);
        EXPECT_EQ(folder, u"C:\\Switches\\");

        next = u"C:\\Switches\\kept.SMS";
        EXPECT_EQ(page.OnBnClickedMsWriteFileBtn(), 245) << "the extension must be exactly sms";

        // Clearing the value first makes sure that the 9 seen after loading came from the file.
        density->value = 0;
        next = u"C:\\Switches\\kept.sms";
        ASSERT_EQ(page.OnBnClickedMsReadFileBtn(), 0) << messages();
        EXPECT_EQ(density->value, 9);
        EXPECT_EQ(density->changed, 1) << "loaded, not yet written";

        ASSERT_EQ(page.OnBnClickedMsInitializeBtn(), 0) << messages();
        EXPECT_EQ(density->value, 0) << "the factory value";
        // A second item with a factory value other than 0 shows that the reset does more than
        // clear everything.
        EXPECT_EQ(itemOf(page, u"Thermal Paper").value, 2);
    });
}

TEST_F(MemorySwitchPage, TheDisplayUnitKeepsItsOwnSixteenBytes) {
    onPage(1, [&](CMemorySwitchDlg& page) {
        EXPECT_EQ(page.definition().switchDataSize, 16u);
        EXPECT_EQ(itemOf(page, u"Brightness").value, 9) << "the display's factory brightness";
        ASSERT_TRUE(editCell(page, u"Brightness", 4, nullptr));
        const std::size_t before = env_.env().received().size();
        ASSERT_EQ(page.OnBnClickedMsWritePrinterBtn(), 0) << messages();
        const Bytes block =
            lastWrite(env_.receivedSince(before),
                      {0, 0, 0, 0, 0, 0x1F, 0x4C, 0x44, 0x31, 0x15, 0, 0, 0, 'D', 'S', 'W', 0}, 16);
        ASSERT_EQ(block.size(), 16u);
        EXPECT_EQ(block[0], 4);
        ASSERT_EQ(page.OnBnClickedMsReadPrinterBtn(), 0) << messages();
        EXPECT_EQ(itemOf(page, u"Brightness").value, 4);
    });
}

} // namespace

namespace {

TEST_F(MemorySwitchPage, AValueThePrinterDoesNotKeepIsReportedAndStaysChanged) {
    onPage(0, [&](CMemorySwitchDlg& page) {
        auto& items = page.mainApp->profile.memorySwitchItems;
        auto threshold = std::find_if(items.begin(), items.end(),
                                      [](auto& i) { return i.name == u"Mark Detection Threshold Value"; });
        ASSERT_NE(threshold, items.end());
        EXPECT_EQ(threshold->value, 1) << "the factory 0 is read as the least value";
        // Going past the list's editor puts a value into the profile that the printer cannot give
        // back, so the read-back has to differ.
        threshold->value = 0; // below its range: read back, it comes as 1 again
        // No editor reported this change, so the page is told of it by hand.
        page.Set_IsChangeVal();
        shown_.clear();
        // A failed comparison does not change the result: the write still returns 0, and the
        // difference shows in the messages and in the flags that stay set.
        ASSERT_EQ(page.OnBnClickedMsWritePrinterBtn(), 0) << messages();
        // Message 11 is built with the item's name as its insertion text, so the match also proves
        // that the right item is named.
        const std::u16string adjusted = MyMessageText(11, u"Mark Detection Threshold Value");
        EXPECT_NE(std::find(shown_.begin(), shown_.end(), adjusted), shown_.end()) << messages();
        EXPECT_NE(std::find(shown_.begin(), shown_.end(), MyMessageText(189)), shown_.end()) << messages();
        EXPECT_EQ(threshold->value, 0) << "the user's value stays";
        EXPECT_EQ(threshold->changed, 1);
        EXPECT_EQ(page.IsChangeVal(), 1);
    });
}

} // namespace
