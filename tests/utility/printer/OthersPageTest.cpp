// The Others page end to end: the printer's settings exported through the page, imported back, a tampered
// file refused with nothing applied, the export path rules, and the auxiliary function of the models that
// offer it.

#include "PageOnService.h"

#include "utility/printer/ImportExportDlg.h"
#include "utility/printer/MainApp.h"
#include "utility/printer/PrinterDataFileFunc.h"

#include "CommLib/ErrorCodes.h"
#include "CommLib/OEMDevmode.h"

#include "platform/paths/KnownFolders.h"
#include "platform/spooler/Spooler.h"

#include "TempRoot.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a DEVMODEW of 220 bytes followed by the driver's private part. Every byte is fill except
// three 16-bit little-endian fields: the structure's size at offset 68, the private part's size at
// 70 and the paper size at 78. Offset 100 keeps the fill value, so that one byte tells which
// settings the printer holds.
Bytes devMode(std::uint8_t fill) {
    Bytes dm(220 + kOEMDevmodeSize, fill);
    dm[68] = 220;
    dm[69] = 0;
    dm[70] = static_cast<std::uint8_t>(kOEMDevmodeSize & 0xFF);
    dm[71] = static_cast<std::uint8_t>(kOEMDevmodeSize >> 8);
    dm[78] = 1;
    dm[79] = 0;
    return dm;
}

// Each test starts with the 0x11 settings in the spooler and an existing C:\Settings folder. To
// prove an import, a test sets 0x55 after exporting: byte 100 returns to 0x11 only if the file was
// applied.
class OthersPage : public PageOnService {
protected:
    void SetUp() override {
        PageOnService::SetUp();
        setDevMode(devMode(0x11));
        std::filesystem::create_directories(platform::toNativePath(u"C:\\Settings"));
    }
    // Reads the printer's record first and replaces only its devMode, so the other fields go back
    // as they were found. A failed ASSERT leaves this helper, not the test that called it.
    void setDevMode(const Bytes& dm) {
        platform::PrinterInfo info;
        ASSERT_EQ(platform::spoolerBackend().findPrinter(UtilityOnService::kPrinter, info), 0u);
        info.devMode = dm;
        ASSERT_EQ(platform::spoolerBackend().setPrinter(info), 0u);
    }
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    Bytes printerDevMode() {
        platform::PrinterInfo info;
        EXPECT_EQ(platform::spoolerBackend().findPrinter(UtilityOnService::kPrinter, info), 0u);
        return info.devMode;
    }
    // Hides the base class's onPage and fixes the mode at 0. The cast to a reference throws if the
    // page is of another type. Without the check of ran, a page that was not created would skip
    // body and the test would pass unchecked.
    void onPage(const std::function<void(CImportExportDlg&)>& body, int model = 0) {
        const bool ran = PageOnService::onPage(
            kPageOthers, 0, [&](CUtilityPage& p) { body(dynamic_cast<CImportExportDlg&>(p)); }, model);
        EXPECT_TRUE(ran) << messages();
    }
    // Only a message equal to the whole text counts. shown_ grows through the test, so clear it
    // first when only the next action matters.
    bool shown(DWORD code) const {
        const std::u16string text = MyMessageText(code);
        return std::find(shown_.begin(), shown_.end(), text) != shown_.end();
    }
};

TEST_F(OthersPage, SettingsGoOutAndComeBackAndATamperedFileChangesNothing) {
    onPage([&](CImportExportDlg& page) {
        EXPECT_FALSE(page.importButton()->isEnabled());
        EXPECT_FALSE(page.auxButton()->isVisibleTo(&page)) << "the served model has no auxiliary function";
        page.exportEdit()->setText(QStringLiteral("C:\\Settings\\printer"));
        ASSERT_EQ(page.OnBnClickedIeExportBtn(), 0) << messages();
        EXPECT_TRUE(shown(1146)) << "the completion message";
        const auto file = kbxtest::readFileBytes(platform::toNativePath(u"C:\\Settings\\printer.sep"));
        ASSERT_GT(file.size(), 4u) << "the extension is added";
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "SEP\n");

        // A bare name goes beside the file exported last; a file name with another extension gets .sep too.
        page.exportEdit()->setText(QStringLiteral("second.txt"));
        ASSERT_EQ(page.OnBnClickedIeExportBtn(), 0) << messages();
        EXPECT_TRUE(std::filesystem::exists(platform::toNativePath(u"C:\\Settings\\second.txt.sep")));

        setDevMode(devMode(0x55));
        page.importEdit()->setText(QStringLiteral("C:\\Settings\\printer.sep"));
        ASSERT_EQ(page.OnBnClickedIeImportBtn(), 0) << messages();
        EXPECT_EQ(printerDevMode()[100], 0x11);

        // A bare name comes back as Export took it: from the folder Export wrote to, with its extension.
        page.exportEdit()->setText(QStringLiteral("settings"));
        // The import above put 0x11 back, so this export holds 0x11 again.
        ASSERT_EQ(page.OnBnClickedIeExportBtn(), 0) << messages();
        setDevMode(devMode(0x55));
        page.importEdit()->setText(QStringLiteral("settings"));
        ASSERT_EQ(page.OnBnClickedIeImportBtn(), 0) << messages();
        EXPECT_EQ(printerDevMode()[100], 0x11);

        auto tampered = file;
        // One flipped bit leaves the file's length and its "SEP\n" start unchanged, so the refusal
        // must come from a check of the content.
        tampered[300] ^= 0x01;
        kbxtest::writeFileBytes(platform::toNativePath(u"C:\\Settings\\tampered.sep"), tampered);
        setDevMode(devMode(0x55));
        // Drops the earlier messages, so that 112 found below belongs to this import.
        shown_.clear();
        page.importEdit()->setText(QStringLiteral("C:\\Settings\\tampered.sep"));
        EXPECT_EQ(page.OnBnClickedIeImportBtn(), 112);
        EXPECT_TRUE(shown(112)) << messages();
        EXPECT_EQ(printerDevMode()[100], 0x55) << "nothing applied";

        page.importEdit()->setText(QStringLiteral("C:\\Settings"));
        EXPECT_EQ(page.OnBnClickedIeImportBtn(), 244) << "a folder";
    });
}

TEST_F(OthersPage, AFileInAnyFolderTheDialogNamesGoesOutAndComesBack) {
    // The file dialog names folders outside the mapped drives by their Linux paths.
    char folderTemplate[] = "/tmp/kbx-others-XXXXXX";
    // mkdtemp writes the final name over the X characters, which is why the template is a writable
    // array.
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder = folderTemplate;
    const QString file = QString::fromStdString((folder / "printer.sep").string());
    onPage([&](CImportExportDlg& page) {
        page.exportEdit()->setText(file);
        ASSERT_EQ(page.OnBnClickedIeExportBtn(), 0) << messages();
        EXPECT_TRUE(std::filesystem::exists(folder / "printer.sep"));
        setDevMode(devMode(0x55));
        page.importEdit()->setText(file);
        ASSERT_EQ(page.OnBnClickedIeImportBtn(), 0) << messages();
        EXPECT_EQ(printerDevMode()[100], 0x11);
    });
    // Reached even when an ASSERT in the body fails, as that returns from the lambda only.
    std::filesystem::remove_all(folder);
}

TEST_F(OthersPage, TheAuxiliaryFunctionSendsItsCommand) {
    const Bytes command = {0x42, 0x8F, 0x5A, 0x32, 0x05, 0x05, 0x48, 0x57, 0x55, 0x75, 0x94, 0x11};
    onPage(
        [&](CImportExportDlg& page) {
            ASSERT_TRUE(page.auxButton()->isVisibleTo(&page));
            // Counting first keeps bytes received earlier out of the check: with 40 already there,
            // the wait is for 52, and only what follows the first 40 is searched for the 12-byte
            // command.
            const std::size_t before = env_.env().received().size();
            ASSERT_EQ(page.OnBnClickedIeAuxFuncBtn(), 0) << messages();
            ASSERT_TRUE(env_.env().waitForBytes(before + command.size()));
            EXPECT_TRUE(contains(env_.receivedSince(before), command));
        },
        1);
}

} // namespace
