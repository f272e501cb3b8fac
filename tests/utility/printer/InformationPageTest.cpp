// The Information page end to end: a status change of the emulated printer reaching the status list and the
// history, the status group's first read once the window is painted, the identity and counter groups read
// by value name, and the history copied to a file.

#include "PageOnService.h"

#include "utility/printer/MainApp.h"
#include "utility/printer/PageFiles.h"
#include "utility/printer/PrinterStatusDlg.h"

#include "utility/controls/CMyListEditCtrl.h"

#include "platform/paths/KnownFolders.h"

#include "TempRoot.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

#include <filesystem>

namespace {

// The value column of a row of the sheet's list, by its label.
QString valueOf(CPSStatusSheet& sheet, const char* label) {
    for (int row = 0; row < sheet.list()->topLevelItemCount(); ++row)
        if (sheet.list()->topLevelItem(row)->text(0) == QLatin1String(label))
            return sheet.list()->topLevelItem(row)->text(1);
    return QStringLiteral("(no row)");
}

// Both cells of the row carry the list's red mark.
bool redRow(CPSStatusSheet& sheet, const char* label) {
    for (int row = 0; row < sheet.list()->topLevelItemCount(); ++row)
        if (sheet.list()->topLevelItem(row)->text(0) == QLatin1String(label))
            return sheet.list()->Get_ContenTable_Highlight(row, 0) == 1 &&
                   sheet.list()->Get_ContenTable_Highlight(row, 1) == 1;
    return false;
}

class InformationPage : public PageOnService {
protected:
    void onPage(const std::function<void(CPrinterStatusDlg&)>& body) {
        const bool ran = PageOnService::onPage(
            kPageInformation, 0, [&](CUtilityPage& p) { body(dynamic_cast<CPrinterStatusDlg&>(p)); });
        EXPECT_TRUE(ran) << messages();
    }
    // Lets the window take the status notifications until the condition holds (five seconds at most).
    static bool waitFor(const std::function<bool()>& condition) {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    }
};

TEST_F(InformationPage, AStatusChangeReachesTheListAndTheHistory) {
    onPage([&](CPrinterStatusDlg& page) {
        CPSStatusSheet& sheet = page.sheet();
        EXPECT_EQ(page.tabs()->count(), 3);
        EXPECT_EQ(sheet.list()->topLevelItemCount(), 13) << "the status items of the model";
        ASSERT_EQ(sheet.OnBnClickedPs1ForcedAnswerBtn(), 0) << messages();
        ASSERT_TRUE(waitFor([&] { return page.lastStatus() == 0x20; })) << "idle: " << page.lastStatus();
        EXPECT_EQ(valueOf(sheet, "Cover open error"), QStringLiteral(": No"));

        env_.env().setAutomaticStatus({0xC0, 0xDA, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0, 0xD0});
        ASSERT_TRUE(waitFor([&] { return page.lastStatus() == 0xA0; })) << page.lastStatus();
        EXPECT_EQ(valueOf(sheet, "Cover open error"), QStringLiteral(": Yes"));
        EXPECT_TRUE(redRow(sheet, "Cover open error"));
        EXPECT_FALSE(redRow(sheet, "Out-of-paper error"));
        ASSERT_GE(sheet.history()->count(), 2);
        EXPECT_TRUE(sheet.history()
                        ->item(sheet.history()->count() - 1)
                        ->text()
                        .endsWith(QStringLiteral("] 0x000000a0")));
        EXPECT_TRUE(sheet.lockBox()->isEnabled());

        const int lines = sheet.history()->count();
        page.Update_StatusThread(0xA0);
        EXPECT_EQ(sheet.history()->count(), lines) << "a repeated value is no new entry";
        page.Update_StatusThread(0);
        EXPECT_EQ(sheet.history()->count(), lines + 1);
        EXPECT_EQ(valueOf(sheet, "Cover open error"), QStringLiteral(": -")) << "no status";

        // Held on an entry, the list keeps showing it while new changes enter the history.
        sheet.history()->setCurrentRow(lines - 1);
        sheet.lockBox()->click();
        page.Update_StatusThread(0x20);
        EXPECT_EQ(sheet.history()->count(), lines + 2);
        EXPECT_EQ(valueOf(sheet, "Cover open error"), QStringLiteral(": Yes"));
        sheet.lockBox()->click();
        EXPECT_EQ(valueOf(sheet, "Cover open error"), QStringLiteral(": No")) << "the newest entry again";

        sheet.clearButton()->click();
        EXPECT_EQ(sheet.history()->count(), 0);
        EXPECT_FALSE(sheet.copyButton()->isEnabled());
    });
}

TEST_F(InformationPage, TheStatusGroupIsReadOnceTheWindowIsPainted) {
    onPage([&](CPrinterStatusDlg& page) {
        CPSStatusSheet& sheet = page.sheet();
        EXPECT_EQ(valueOf(sheet, "Cover open error"), QStringLiteral(": -"))
            << "unknown before the window shows";
        page.window()->show();
        EXPECT_TRUE(waitFor([&] { return valueOf(sheet, "Cover open error") == QStringLiteral(": No"); }))
            << qPrintable(valueOf(sheet, "Cover open error"));
        EXPECT_EQ(page.sheetType(), 0);
    });
}

TEST_F(InformationPage, IdentityAndCountersAreReadByValueName) {
    onPage([&](CPrinterStatusDlg& page) {
        CPSStatusSheet& sheet = page.sheet();
        page.tabs()->setCurrentIndex(1);
        EXPECT_EQ(page.sheetType(), 1);
        EXPECT_EQ(valueOf(sheet, "Model name"), QStringLiteral(": KBX576VQ")) << messages();
        EXPECT_EQ(valueOf(sheet, "F/W Version(main)"), QStringLiteral(": 1.00"));
        page.tabs()->setCurrentIndex(2);
        EXPECT_EQ(valueOf(sheet, "Number of autocutter drive times"), QStringLiteral(": 0 times"))
            << messages();
        EXPECT_EQ(valueOf(sheet, "Number of paper feed lines"), QStringLiteral(": 000 dot-lines"));
        EXPECT_EQ(sheet.OnBnClickedPs1UpdateBtn(), 0);
        EXPECT_TRUE(shown_.empty()) << messages();
    });
}

TEST_F(InformationPage, TheHistoryIsCopiedAsCommaSeparatedLines) {
    std::u16string next;
    SetFileDialogRunner([&](int, const std::u16string&, const std::u16string& name, std::u16string& path) {
        EXPECT_EQ(name.size(), 17u) << "yyyymmdd_hhmm(ss)";
        path = next;
        return 1;
    });
    std::filesystem::create_directories(platform::toNativePath(u"C:\\History"));
    onPage([&](CPrinterStatusDlg& page) {
        page.Update_StatusThread(0x10090);
        page.Update_StatusThread(0x20);
        const auto& history = page.mainApp->profile.history();
        next = u"C:\\History\\list.CSV";
        EXPECT_EQ(page.sheet().OnBnClickedPs1CopyBtn(), 245) << "the extension is exactly csv";
        next = u"C:\\History\\list.csv";
        ASSERT_EQ(page.sheet().OnBnClickedPs1CopyBtn(), 0) << messages();
        const auto bytes = kbxtest::readFileBytes(platform::toNativePath(next));
        std::string expected;
        for (const auto& e : history) {
            std::string line(e.text.begin(), e.text.end());
            std::replace(line.begin(), line.end(), ' ', ',');
            expected += line + "\n";
        }
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
        EXPECT_NE(expected.find("],0x00010090\n"), std::string::npos);
        std::u16string folder;
        page.mainApp->profile.GetRegString(u"PrinterStatusHistoryFilePath", folder);
        EXPECT_EQ(folder, u"C:\\History\\");
    });
}

} // namespace
