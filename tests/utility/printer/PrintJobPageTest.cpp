// The Print Job page end to end: what it shows of the printer's stored capture values, what Apply stores,
// read back through a printer handle of its own as the language monitor reads them at a job's start.

#include "PageOnService.h"

#include "utility/printer/LogSettingDlg.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/PageFiles.h"

#include "platform/paths/KnownFolders.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/JobRecords.h"
#include "platform/spooler/Spooler.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes dword(DWORD v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

Bytes wide(std::u16string_view text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

// The capture settings as the language monitor reads them: through its own handle on the printer.
struct Capture {
    bool read = false;
    DWORD flags = 0, flagsType = 0, days = 0;
    std::u16string folder;
    std::size_t folderBytes = 0;
};

Capture captureOf(const char16_t* printer) {
    Capture c;
    platform::PrinterHandle h;
    if (platform::openPrinter(printer, h) != 0)
        return c;
    DWORD type = 0;
    Bytes data;
    if (platform::getPrinterData(h, u"JobSettingFlags", type, data) == 0 && data.size() == 4) {
        c.flags = data[0] | data[1] << 8 | data[2] << 16 | DWORD(data[3]) << 24;
        c.flagsType = type;
    }
    if (platform::getPrinterData(h, u"JobValidDays", type, data) == 0 && data.size() == 4)
        c.days = data[0] | data[1] << 8;
    if (platform::getPrinterData(h, u"JobFilePath", type, data) == 0 && type == platform::REG_SZ) {
        c.folderBytes = data.size();
        for (std::size_t i = 0; i + 1 < data.size(); i += 2)
            if (data[i] || data[i + 1])
                c.folder += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    }
    platform::closePrinter(h);
    c.read = true;
    return c;
}

class PrintJobPage : public PageOnService {
protected:
    // The printer's driver as setup installs it: with the language monitor, which saves the jobs.
    PrintJobPage() { platform::addPrinterDriver(driver(u"KbxVqLm")); }
    static platform::DriverInfo driver(const char16_t* monitor) {
        platform::DriverInfo d;
        d.name = u"DNL KBX576VQ";
        d.monitorName = monitor;
        return d;
    }
    void onPage(const std::function<void(CLogSettingDlg&)>& body) {
        const bool ran = PageOnService::onPage(
            kPagePrintJob, 0, [&](CUtilityPage& p) { body(dynamic_cast<CLogSettingDlg&>(p)); });
        EXPECT_TRUE(ran) << messages();
    }
    void store(const char16_t* name, DWORD type, const Bytes& data) {
        platform::PrinterHandle h;
        ASSERT_EQ(platform::openPrinter(UtilityOnService::kPrinter, h), 0u);
        ASSERT_EQ(platform::setPrinterData(h, name, type, data), 0u);
        platform::closePrinter(h);
    }
};

TEST_F(PrintJobPage, AppliedValuesReachTheMonitorsCaptureSettings) {
    const std::u16string folder = u"C:\\Captured\\";
    std::filesystem::create_directories(platform::toNativePath(folder));
    onPage([&](CLogSettingDlg& page) {
        EXPECT_TRUE(page.offRadio()->isChecked()) << "nothing stored: capture off";
        EXPECT_TRUE(page.noMonitorNote()->isHidden());
        EXPECT_FALSE(page.folderEdit()->isEnabled());
        EXPECT_FALSE(page.applyButton()->isEnabled());
        page.onRadio()->click();
        EXPECT_TRUE(page.folderEdit()->isEnabled());
        EXPECT_TRUE(page.applyButton()->isEnabled());
        page.folderEdit()->setText(QString::fromStdU16String(folder));
        page.daysCombo()->setCurrentIndex(2);
        ASSERT_EQ(page.OnBnClickedLsApplyBtn(), 0) << messages();
        EXPECT_EQ(page.changed(), 0);
        EXPECT_FALSE(page.applyButton()->isEnabled());
    });
    const Capture c = captureOf(UtilityOnService::kPrinter);
    ASSERT_TRUE(c.read);
    EXPECT_EQ(c.flags, 1u);
    EXPECT_EQ(c.flagsType, platform::REG_DWORD);
    EXPECT_EQ(c.days, 10u);
    EXPECT_EQ(c.folder, folder);
    EXPECT_EQ(c.folderBytes, 2 * folder.size()) << "the terminator is not stored";

    // Turning capture off leaves the folder as it was: the disabled edit is neither checked nor written.
    onPage([&](CLogSettingDlg& page) {
        EXPECT_TRUE(page.onRadio()->isChecked());
        EXPECT_EQ(page.folderEdit()->text().toStdU16String(), folder);
        EXPECT_EQ(page.daysCombo()->currentData().toInt(), 2);
        page.offRadio()->click();
        ASSERT_EQ(page.OnBnClickedLsApplyBtn(), 0) << messages();
    });
    const Capture off = captureOf(UtilityOnService::kPrinter);
    EXPECT_EQ(off.flags, 0u);
    EXPECT_EQ(off.folder, folder);
}

TEST_F(PrintJobPage, ALinuxFolderOutsideTheMappedDrivesIsTakenTypedOrBrowsed) {
    const std::filesystem::path outside = env_.env().root() / "home" / "user" / "jobs";
    std::filesystem::create_directories(outside);
    ASSERT_EQ(platform::toWindowsPath(outside).substr(0, 3), u"Z:\\") << "outside the mapped folders";
    const std::u16string typed = QString::fromStdString(outside.string()).toStdU16String();
    onPage([&](CLogSettingDlg& page) {
        page.onRadio()->click();
        page.folderEdit()->setText(QString::fromStdU16String(typed));
        ASSERT_EQ(page.OnBnClickedLsApplyBtn(), 0) << messages();
    });
    EXPECT_EQ(captureOf(UtilityOnService::kPrinter).folder, typed);

    // The browser opens at the edit's folder, and what it gives back is stored with a trailing separator.
    std::u16string startedAt;
    SetFileDialogRunner(
        [&](int open, const std::u16string& start, const std::u16string&, std::u16string& path) {
            EXPECT_EQ(open, 2);
            startedAt = start;
            path = typed;
            return 1;
        });
    onPage([&](CLogSettingDlg& page) {
        EXPECT_EQ(page.folderEdit()->text().toStdU16String(), typed.substr(0, typed.rfind(u'/') + 1))
            << "the stored text's last part is taken as a file, as with a Windows path";
        page.folderEdit()->setText(QString::fromStdU16String(typed + u"/"));
        ASSERT_EQ(page.OnBnClickedLsPrintdataRefBtn(), 0);
        EXPECT_EQ(page.folderEdit()->text().toStdU16String(), typed + u"/");
        ASSERT_EQ(page.OnBnClickedLsApplyBtn(), 0) << messages();
    });
    SetFileDialogRunner(nullptr);
    EXPECT_EQ(startedAt, typed + u"/");
    EXPECT_EQ(captureOf(UtilityOnService::kPrinter).folder, typed + u"/");
}

TEST_F(PrintJobPage, StoredValuesAreShownByTheirRanges) {
    store(u"JobValidDays", platform::REG_DWORD, dword(7));
    store(u"JobSettingFlags", platform::REG_DWORD, dword(2));
    store(u"JobFilePath", platform::REG_SZ, wide(u"C:\\Jobs"));
    onPage([&](CLogSettingDlg& page) {
        EXPECT_EQ(page.daysCombo()->currentData().toInt(), 2) << "7 days shows the 10-day item";
        EXPECT_TRUE(page.offRadio()->isChecked()) << "a flag of 2 shows capture off";
        EXPECT_EQ(page.folderEdit()->text(), QStringLiteral("C:\\"))
            << "the last component is taken as a file";
        page.offRadio()->click();
        EXPECT_EQ(page.changed(), 1) << "0 differs from the stored 2";
        page.onRadio()->click();
        page.folderEdit()->setText(QStringLiteral("C:\\No such folder\\"));
        shown_.clear();
        EXPECT_EQ(page.OnBnClickedLsApplyBtn(), 129);
        EXPECT_EQ(shown_.size(), 1u);
        EXPECT_EQ(page.changed(), 1) << "nothing written, the change stays";
    });
    EXPECT_EQ(captureOf(UtilityOnService::kPrinter).flags, 2u);
}

TEST_F(PrintJobPage, APortTheServiceDoesNotServeOffersNoCapture) {
    platform::PrinterInfo info;
    ASSERT_EQ(platform::spoolerBackend().findPrinter(UtilityOnService::kPrinter, info), 0u);
    platform::PrinterHandle h;
    ASSERT_EQ(platform::openPrinter(UtilityOnService::kPrinter, h), 0u);
    EXPECT_EQ(IsJobOutputPort(h), 0) << "the emulator's TCP/IP port goes through the service";
    info.portName = u"FILE:";
    ASSERT_EQ(platform::spoolerBackend().setPrinter(info), 0u);
    EXPECT_EQ(IsJobOutputPort(h), 1);
    info.portName = u"COM1:";
    info.attributes |= platform::PRINTER_ATTRIBUTE_SHARED | platform::PRINTER_ATTRIBUTE_NETWORK;
    ASSERT_EQ(platform::spoolerBackend().setPrinter(info), 0u);
    EXPECT_EQ(IsJobOutputPort(h), 1) << "a shared network printer";
    platform::closePrinter(h);

    store(u"JobSettingFlags", platform::REG_DWORD, dword(1));
    store(u"JobFilePath", platform::REG_SZ, wide(u"C:\\Jobs\\"));
    CMainApp app;
    ASSERT_EQ(platform::openPrinter(UtilityOnService::kPrinter, app.printer), 0u);
    app.fullAccess = 1;
    CLogSettingDlg page;
    page.mainApp = &app;
    ASSERT_TRUE(page.Create(143, nullptr));
    EXPECT_TRUE(page.offRadio()->isChecked()) << "capture off whatever is stored";
    EXPECT_FALSE(page.onRadio()->isEnabled());
    EXPECT_FALSE(page.offRadio()->isEnabled());
    EXPECT_TRUE(page.folderEdit()->text().isEmpty());
}

// A printer whose driver has no language monitor (run.sh's printer, a driver record made by hand) cannot save
// its jobs: the page says so and offers no capture, whatever is stored.
TEST_F(PrintJobPage, APrinterWithoutALanguageMonitorSaysSoAndOffersNoCapture) {
    store(u"JobSettingFlags", platform::REG_DWORD, dword(1));
    for (const char16_t* monitor : {u"", u"(no driver)"}) {
        ASSERT_EQ(platform::deletePrinterDriver(u"DNL KBX576VQ"), 0u);
        if (monitor[0] == u'\0') {
            ASSERT_EQ(platform::addPrinterDriver(driver(u"")), 0u);
        }
        onPage([&](CLogSettingDlg& page) {
            EXPECT_FALSE(page.noMonitorNote()->isHidden());
            EXPECT_NE(page.noMonitorNote()->text().indexOf(QStringLiteral("no language monitor")), -1);
            EXPECT_TRUE(page.offRadio()->isChecked());
            EXPECT_FALSE(page.onRadio()->isEnabled());
            EXPECT_FALSE(page.folderEdit()->isEnabled());
        });
    }
}

} // namespace
