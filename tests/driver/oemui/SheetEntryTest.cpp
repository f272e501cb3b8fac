// The property-sheet entry through the installed module in the UI core's sheets: the page table per model
// flag, the landscape preset reset, OK and Cancel, the stored device mode's version upgrade and the
// printer-initialize event.

#include "OemUiPrinter.h"

#include "driver/oemui/PropertySheetEntry.h"
#include "platform/printdriver/ui/UiHost.h"
#include "platform/spooler/BuiltinSpooler.h"

#include "TempRoot.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using namespace oemuitest;
using platform::PropertySheet;
using platform::UiHost;

// Gives a fresh copy on each call, so a test may change fields without touching another's. The
// model lookup is dereferenced unchecked and needs kDriver to be a known model.
OEMDevmode modelDefaults() {
    OEMDevmode dm;
    SetDefaultOEMDevmode(dm, *FindModelDefinition(kDriver));
    return dm;
}

class OemUiSheets : public ::testing::Test {
protected:
    // The printer must exist before it can be opened, and the handle is what the sheets later get
    // through setup.
    void SetUp() override {
        addPrinter();
        ASSERT_EQ(platform::openPrinter(kPrinter, handle), ERROR_SUCCESS);
        ASSERT_EQ(UiHost::load("KbxVqUi", host), ERROR_SUCCESS);
    }
    // The setup holds a pointer to the fixture's handle, not a copy, so the handle has to outlive
    // the sheet. Form sizes are in tenths of a millimetre: 58 x 40 mm is 580 by 400.
    platform::UiSheetSetup setup(std::vector<std::uint8_t> devMode = {}) {
        platform::UiSheetSetup s;
        s.printerName = kPrinter;
        s.driverName = kDriver;
        s.portName = u"COM1";
        s.printer = &handle;
        s.devMode = std::move(devMode);
        // The description's forms, by the names the description gives them.
        s.forms = {{u"58 x 40 mm", 580, 400, 256}, {u"80 x 100 mm", 800, 1000, 257}};
        s.paperSources = {u"Continuous", u"Label"};
        return s;
    }
    std::unique_ptr<PropertySheet> document(std::vector<std::uint8_t> devMode = {}) {
        std::unique_ptr<PropertySheet> sheet;
        // EXPECT is used because ASSERT cannot leave a function that returns a value. On failure
        // the sheet may be null.
        EXPECT_EQ(host.openDocumentSheet(setup(std::move(devMode)), sheet), ERROR_SUCCESS);
        return sheet;
    }

    // Members are destroyed in reverse order, so the host and then the handle go before the
    // temporary root.
    kbxtest::TempRoot root;
    platform::PrinterHandle handle;
    UiHost host;
};

TEST_F(OemUiSheets, ThePagesFollowTheModelsWatermarkFlag) {
    std::unique_ptr<PropertySheet> sheet = document();
    ASSERT_TRUE(sheet);
    std::vector<std::u16string> titles;
    for (int i = 0; i < sheet->pageCount(); ++i)
        titles.push_back(sheet->pageTitle(i));
    // The model served has no watermark feature; its single head division gives no Advanced entry.
    EXPECT_EQ(titles, (std::vector<std::u16string>{u"Layout", u"Document Settings", u"Font"}));
    // One item follows the driver's own, at index driverItemCount. It carries a valid size but no
    // name and the id 0.
    ASSERT_EQ(sheet->itemCount(), sheet->driverItemCount() + 1);
    const OPTITEM& item = sheet->items()[sheet->driverItemCount()];
    EXPECT_EQ(item.cbSize, sizeof(OPTITEM));
    EXPECT_EQ(item.pName, nullptr);
    EXPECT_EQ(item.DMPubID, 0);
    // The paper source list offers its first entry only.
    for (DWORD i = 0; i < sheet->driverItemCount(); ++i)
        if (sheet->items()[i].DMPubID == DMPUB_DEFSOURCE) {
            // The setup offers two sources, Continuous and Label, and still the count is 1.
            EXPECT_EQ(sheet->items()[i].pOptType->Count, 1);
        }

    struct Case {
        DWORD flags;
        bool watermark;
    };
    // Flag 4 stands for a neighbouring bit: alone it gives no page, and beside the watermark bit
    // it must not hide it. A comparison for equality instead of a bit test would fail the last
    // row.
    const Case cases[] = {{0, false}, {kFeatureWatermark, true}, {4, false}, {kFeatureWatermark | 4, true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        OptionRecord option{};
        option.featureFlags = cases[i].flags;
        // Only the option record is filled in, so the answer has to come from its flags alone.
        const ModelDefinition model{nullptr, &option, nullptr};
        EXPECT_EQ(ModelHasWatermarkPage(&model), cases[i].watermark) << "row " << i;
    }
    EXPECT_FALSE(ModelHasWatermarkPage(nullptr));
}

TEST_F(OemUiSheets, ALandscapeJobOpensWithoutItsPaperPreset) {
    OEMDevmode oem = modelDefaults();
    // The same private part goes into both sheets; only the orientation differs. Portrait keeps
    // preset 54, landscape ends with -1.
    oem.paperId = 54;
    std::unique_ptr<PropertySheet> portrait = document(devMode(publicDefaults(DMORIENT_PORTRAIT), oem));
    ASSERT_TRUE(portrait->apply());
    EXPECT_EQ(privatePart(portrait->result()).paperId, 54);
    // The first sheet is closed before the next one opens on the same handle.
    portrait.reset();

    std::unique_ptr<PropertySheet> landscape = document(devMode(publicDefaults(DMORIENT_LANDSCAPE), oem));
    ASSERT_TRUE(landscape->apply()) << "nothing changed on the pages";
    EXPECT_EQ(privatePart(landscape->result()).paperId, -1);
}

TEST_F(OemUiSheets, OkWritesTheWholeWorkingCopyAndCancelNothing) {
    OEMDevmode oem = modelDefaults();
    oem.fitToWidth = 52;    // a 52 mm fit on the 58 mm form: the apply makes it a scale of 89 %
    oem.carried[40] = 0x5A; // a byte no field names
    // Written out and read back, so that the expected values are those found in the stored bytes,
    // including whatever the changed raw byte touches.
    oem = *OEMDevmode::read(oem.bytes());
    const std::vector<std::uint8_t> given = devMode(publicDefaults(), oem);

    std::unique_ptr<PropertySheet> cancelled = document(given);
    cancelled->dialog()->reject();
    EXPECT_FALSE(cancelled->applied());
    // Read through current rather than result, since a cancelled sheet has applied nothing.
    EXPECT_EQ(privatePart(cancelled->current()).scale, oem.scale) << "the private part is untouched";
    cancelled.reset();

    std::unique_ptr<PropertySheet> sheet = document(given);
    ASSERT_TRUE(sheet->apply());
    const OEMDevmode applied = privatePart(sheet->result());
    // 52 mm on 58 mm is 52000 / 580 = 89.6, cut to 89. The fit value itself stays 52 beside the
    // derived scale.
    EXPECT_EQ(applied.scale, 89);
    EXPECT_EQ(applied.fitToWidth, 52);
    // The private part begins right after the public one, so carried byte 40 lies at kDevModeSize
    // + 40. Its survival shows that the record is copied whole and not field by field.
    EXPECT_EQ(sheet->result()[kDevModeSize + 40], 0x5A);
}

TEST_F(OemUiSheets, EachInitializeEventGivesTheUtilityAGuidOfItsOwn) {
    // Raw values are gathered in a set, where a repeated GUID would fall together with the earlier
    // one and leave fewer than three.
    std::set<std::vector<std::uint8_t>> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(host.printerEvent(kPrinter, PRINTER_EVENT_INITIALIZE, 0), ERROR_SUCCESS);
        DWORD type = 0;
        std::vector<std::uint8_t> data;
        ASSERT_EQ(platform::getPrinterData(handle, u"UtilityGUID", type, data), ERROR_SUCCESS);
        EXPECT_EQ(type, 1u) << "REG_SZ";
        // Braces, 32 digits and four hyphens make 38 characters, each of two bytes, so 76. The
        // last character starts at byte 37 * 2 = 74.
        ASSERT_EQ(data.size(), 76u) << "38 characters without a terminator";
        EXPECT_EQ(data[0], '{');
        EXPECT_EQ(data[74], '}');
        seen.insert(data);
    }
    EXPECT_EQ(seen.size(), 3u);
    // Other events change nothing.
    ASSERT_EQ(host.printerEvent(kPrinter, PRINTER_EVENT_CONFIGURATION_CHANGE, 0), ERROR_SUCCESS);
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_EQ(platform::getPrinterData(handle, u"UtilityGUID", type, data), ERROR_SUCCESS);
    // The value is still one of the three seen, so the configuration event wrote no new one.
    EXPECT_EQ(seen.count(data), 1u);
    // A printer that does not exist is no error for the event.
    EXPECT_EQ(host.printerEvent(u"No Such Printer", PRINTER_EVENT_INITIALIZE, 0), ERROR_SUCCESS);
}

TEST_F(OemUiSheets, TheDeviceSheetBringsAnOlderStoredDeviceModeUpToTheDriver) {
    struct Case {
        WORD storedVersion;
        bool stored;
        bool replaced;
    };
    // The driver's version is 4: 0 and 3 are replaced, 4 stays, and 9 stays too, so a newer record
    // is not taken back. In the last row nothing is stored, the version is not used, and the
    // defaults are written.
    const Case cases[] = {
        {0, true, true}, {3, true, true}, {4, true, false}, {9, true, false}, {0, false, true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        DEVMODEW pub = publicDefaults();
        pub.dmDriverVersion = cases[i].storedVersion;
        OEMDevmode oem = modelDefaults();
        // The defaults have scale 100, so 42 marks the old record: finding 100 afterwards proves
        // that the private part was replaced as well.
        oem.scale = 42;
        const std::vector<std::uint8_t> stored =
            cases[i].stored ? devMode(pub, oem) : std::vector<std::uint8_t>();
        addPrinter(u"COM1", u"KbxVq.gpd", stored);
        std::unique_ptr<PropertySheet> sheet;
        ASSERT_EQ(host.openDeviceSheet(setup(stored), sheet), ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(sheet->pageCount(), 2) << "row " << i << ": General and Utility";
        EXPECT_EQ(sheet->pageTitle(1), u"Utility") << "row " << i;
        const std::vector<std::uint8_t> now = storedDevMode();
        if (cases[i].replaced) {
            EXPECT_EQ(publicPart(now).dmDriverVersion, 4) << "row " << i;
            EXPECT_EQ(privatePart(now).scale, 100) << "row " << i;
        } else {
            // The whole record is compared, so a kept device mode must be unchanged byte for byte.
            EXPECT_EQ(now, stored) << "row " << i;
        }
    }
    // Without a printer to read, the page is left out.
    platform::UiSheetSetup none = setup();
    none.printer = nullptr;
    std::unique_ptr<PropertySheet> sheet;
    ASSERT_EQ(host.openDeviceSheet(none, sheet), ERROR_SUCCESS);
    EXPECT_EQ(sheet->pageCount(), 1);
}

// The built-in spooler, refusing to store a printer's record with the given error while refusing is set.
class RefusingSpooler : public platform::BuiltinSpooler {
public:
    DWORD setPrinter(const platform::PrinterInfo& printer) override {
        // ERROR_SUCCESS is zero, so with no refusal set the call goes through to the built-in
        // spooler.
        return refusal ? refusal : BuiltinSpooler::setPrinter(printer);
    }
    DWORD refusal = ERROR_SUCCESS;
};

TEST_F(OemUiSheets, AUserWhoMayNotStoreTheUpgradeGetsItOnTheHandleOnly) {
    struct Case {
        DWORD refusal;
        int pages;
        bool onHandle;
    };
    // Access denied: the driver's defaults go to the sheet's handle and the Utility page opens; any other
    // refusal leaves the page out.
    const Case cases[] = {{ERROR_ACCESS_DENIED, 2, true}, {ERROR_WRITE_FAULT, 1, false}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        DEVMODEW pub = publicDefaults();
        // Version 2 is below the driver's 4, so opening the sheet attempts the upgrade and meets
        // the refusal.
        pub.dmDriverVersion = 2;
        OEMDevmode oem = modelDefaults();
        oem.scale = 42;
        const std::vector<std::uint8_t> stored = devMode(pub, oem);
        addPrinter(u"COM1", u"KbxVq.gpd", stored);
        // Each row opens a handle of its own, so a device mode put on the handle in the first row
        // cannot show up in the second.
        platform::PrinterHandle sheetHandle;
        ASSERT_EQ(platform::openPrinter(kPrinter, sheetHandle), ERROR_SUCCESS);
        auto refusing = std::make_unique<RefusingSpooler>();
        // The plain pointer is taken before ownership moves to the platform; it is the way to
        // switch the refusal afterwards.
        RefusingSpooler* spooler = refusing.get();
        platform::setSpoolerBackend(std::move(refusing));
        spooler->refusal = cases[i].refusal;
        platform::UiSheetSetup s = setup(stored);
        s.printer = &sheetHandle;
        std::unique_ptr<PropertySheet> sheet;
        const DWORD opened = host.openDeviceSheet(s, sheet);
        // The refusal covers the opening alone and is lifted before the assertions, so they do not
        // run under it.
        spooler->refusal = ERROR_SUCCESS;
        ASSERT_EQ(opened, ERROR_SUCCESS) << "row " << i;
        EXPECT_EQ(sheet->pageCount(), cases[i].pages) << "row " << i;
        EXPECT_EQ(storedDevMode(), stored) << "row " << i << ": the stored record stays as it was";
        const std::vector<std::uint8_t> reset = platform::handleDevMode(sheetHandle);
        if (cases[i].onHandle) {
            // The size is checked first because both parts are read from these bytes next.
            ASSERT_GE(reset.size(), kDevModeSize + kOEMDevmodeSize) << "row " << i;
            EXPECT_EQ(publicPart(reset).dmDriverVersion, 4) << "row " << i;
            EXPECT_EQ(privatePart(reset).scale, 100) << "row " << i;
        } else {
            EXPECT_TRUE(reset.empty()) << "row " << i;
        }
        // The sheet closes while the spooler it was opened with is still installed; only then is
        // the backend replaced.
        sheet.reset();
        platform::setSpoolerBackend(nullptr);
    }
}

} // namespace
