// The UI core's host against a test plug-in written from the published interfaces: the life cycle in the
// published order, the device modes it builds and merges, the document sheet with the common items and the
// plug-in's item and page, the road of OK, Apply and Cancel, the device sheet and the printer event.

#include "platform/printdriver/ui/UiHost.h"
#include "platform/module/Module.h"
#include "platform/spooler/Spooler.h"

#include "TestUiPrivate.h"

#include "TempRoot.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::PropertySheet;
using platform::UiHost;
using platform::UiSheetSetup;

constexpr const char* kPlugin = "KbxTestUiPlugin";

class PluginLog {
public:
    PluginLog() {
        module_ =
            platform::Module::load(UiHost::pluginFolder() / platform::moduleFileName(kPlugin), nullptr, true);
    }
    void reset() { call<void (*)()>("KbxTestUiResetLog"); }
    void refuseLandscape(bool refuse) {
        if (auto f = module_.function<void (*)(int)>("KbxTestUiRefuseLandscape"))
            f(refuse ? 1 : 0);
    }
    std::vector<std::string> lines(std::string_view prefix = {}) const {
        auto f = module_.function<const char* (*)()>("KbxTestUiLog");
        std::vector<std::string> out;
        std::istringstream in(f ? f() : "");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(prefix))
                out.push_back(line);
        return out;
    }
    // Whether the lines appear in this order (others may come between).
    bool inOrder(const std::vector<std::string>& expected) const {
        std::size_t at = 0;
        for (const std::string& line : lines())
            if (at < expected.size() && line == expected[at])
                ++at;
        return at == expected.size();
    }

private:
    template <class F> void call(const char* name) {
        if (auto f = module_.function<F>(name))
            f();
    }
    platform::Module module_;
};

UiSheetSetup labelSetup() {
    UiSheetSetup setup;
    setup.printerName = u"Test Printer";
    setup.driverName = u"Test Driver";
    setup.portName = u"COM1";
    setup.forms = {{u"58mm x 40mm", 580, 400, 256}, {u"80mm x 100mm", 800, 1000, 257}};
    setup.paperSources = {u"Continuous", u"Label"};
    return setup;
}

const DEVMODEW& publicPart(const std::vector<std::uint8_t>& dm) {
    return *reinterpret_cast<const DEVMODEW*>(dm.data());
}

TestUiPrivate privatePart(const std::vector<std::uint8_t>& dm) {
    TestUiPrivate p{};
    if (dm.size() >= kDevModeSize + sizeof p)
        std::memcpy(&p, dm.data() + kDevModeSize, sizeof p);
    return p;
}

std::u16string formOf(const DEVMODEW& dm) {
    return std::u16string(dm.dmFormName);
}

class UiHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.reset();
        log.refuseLandscape(false);
        ASSERT_EQ(UiHost::load(kPlugin, host), ERROR_SUCCESS);
    }
    std::unique_ptr<PropertySheet> openDocument(const UiSheetSetup& setup = labelSetup()) {
        std::unique_ptr<PropertySheet> sheet;
        EXPECT_EQ(host.openDocumentSheet(setup, sheet), ERROR_SUCCESS);
        if (sheet)
            sheet->dialog()->show();
        return sheet;
    }
    template <class W> static W* control(PropertySheet& sheet, const char* name) {
        return sheet.dialog()->findChild<W*>(name);
    }
    static void click(PropertySheet& sheet, const char* button) {
        auto* b = control<QPushButton>(sheet, button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    PluginLog log;
    UiHost host;
};

TEST_F(UiHostTest, LoadsThePluginInThePublishedOrder) {
    EXPECT_EQ(host.signature(), 0x54455354u);
    EXPECT_EQ(host.version(), 7u);
    EXPECT_EQ(host.privateSize(), sizeof(TestUiPrivate));
    EXPECT_TRUE(log.inOrder({"GetInfo 1", "GetInfo 3", "PublishDriverInterface", "DevMode 1"}));
    host.unload();
    EXPECT_EQ(log.lines("Release").size(), 1u);

    UiHost missing;
    EXPECT_EQ(UiHost::load("KbxNoSuchUi", missing), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(UiHost::load("../KbxTestUiPlugin", missing), ERROR_MOD_NOT_FOUND);
    EXPECT_FALSE(missing.isLoaded());
}

TEST_F(UiHostTest, BuildsAndMergesDeviceModes) {
    std::vector<std::uint8_t> defaults;
    ASSERT_EQ(host.buildDevMode(labelSetup(), defaults), ERROR_SUCCESS);
    ASSERT_EQ(defaults.size(), kDevModeSize + sizeof(TestUiPrivate));
    EXPECT_EQ(publicPart(defaults).dmSize, kDevModeSize);
    EXPECT_EQ(publicPart(defaults).dmDriverExtra, sizeof(TestUiPrivate));
    EXPECT_EQ(publicPart(defaults).dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(publicPart(defaults).dmCopies, 1);
    EXPECT_EQ(formOf(publicPart(defaults)), u"58mm x 40mm");
    EXPECT_EQ(privatePart(defaults).darkness, 3u);

    std::vector<std::uint8_t> changed = defaults;
    auto* dm = reinterpret_cast<DEVMODEW*>(changed.data());
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmCopies = 4;
    std::memcpy(dm->dmFormName, u"80mm x 100mm", 26);
    TestUiPrivate p = privatePart(changed);
    p.darkness = 40; // the plug-in's merge keeps it in range
    std::memcpy(changed.data() + kDevModeSize, &p, sizeof p);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> in;
        SHORT orientation;
        SHORT copies;
        std::u16string form;
        DWORD darkness;
    };
    std::vector<std::uint8_t> wrongSize = changed;
    reinterpret_cast<DEVMODEW*>(wrongSize.data())->dmSize = 156;
    std::vector<std::uint8_t> shortPrivate(changed.begin(), changed.end() - 8);
    reinterpret_cast<DEVMODEW*>(shortPrivate.data())->dmDriverExtra = WORD(sizeof(TestUiPrivate) - 8);
    std::vector<std::uint8_t> cut(changed.begin(), changed.begin() + 100);
    std::vector<std::uint8_t> badOrientation = changed;
    reinterpret_cast<DEVMODEW*>(badOrientation.data())->dmOrientation = 7;
    reinterpret_cast<DEVMODEW*>(badOrientation.data())->dmCopies = -3;
    const Case cases[] = {
        {"merged", changed, DMORIENT_LANDSCAPE, 4, u"80mm x 100mm", 15},
        {"public size wrong", wrongSize, DMORIENT_PORTRAIT, 1, u"58mm x 40mm", 3},
        {"private part of another size", shortPrivate, DMORIENT_LANDSCAPE, 4, u"80mm x 100mm", 3},
        {"cut short", cut, DMORIENT_PORTRAIT, 1, u"58mm x 40mm", 3},
        {"values out of range", badOrientation, DMORIENT_PORTRAIT, 1, u"80mm x 100mm", 15},
    };
    for (const Case& c : cases) {
        UiSheetSetup setup = labelSetup();
        setup.devMode = c.in;
        std::vector<std::uint8_t> out;
        ASSERT_EQ(host.buildDevMode(setup, out), ERROR_SUCCESS) << c.what;
        ASSERT_EQ(out.size(), kDevModeSize + sizeof(TestUiPrivate)) << c.what;
        EXPECT_EQ(publicPart(out).dmOrientation, c.orientation) << c.what;
        EXPECT_EQ(publicPart(out).dmCopies, c.copies) << c.what;
        EXPECT_EQ(formOf(publicPart(out)), c.form) << c.what;
        EXPECT_EQ(privatePart(out).darkness, c.darkness) << c.what;
    }
}

TEST_F(UiHostTest, DocumentSheetCarriesTheCommonItemsAndThePluginsPage) {
    auto sheet = openDocument();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(
        log.inOrder({"CommonUIProp 1 count", "CommonUIProp 1 items", "DocumentPropertySheets 0",
                     "page CREATE title=Test Settings template=118", "added yes", "cb SETACTIVE dlg=yes"}));
    EXPECT_EQ(log.lines("cb SETACTIVE").size(), 1u);
    ASSERT_EQ(sheet->pageCount(), 3);
    EXPECT_EQ(sheet->pageTitle(0), u"Layout");
    EXPECT_EQ(sheet->pageTitle(1), u"Advanced");
    EXPECT_EQ(sheet->pageTitle(2), u"Test Settings");
    EXPECT_EQ(sheet->dialog()->windowTitle(), "Test Printer Printing Preferences");

    // The orientation item's first control is the group box of its radio buttons.
    ASSERT_GE(sheet->driverItemCount(), 4u);
    const OPTITEM& orientation = sheet->items()[0];
    EXPECT_EQ(orientation.DMPubID, DMPUB_ORIENTATION);
    ASSERT_NE(control<QGroupBox>(*sheet, "1230"), nullptr);
    EXPECT_EQ(orientation.pOptType->BegCtrlID, 1230);
    EXPECT_TRUE(control<QRadioButton>(*sheet, "1232")->isChecked());

    // The plug-in cut the paper sources to one; its own item shows on the Advanced page.
    EXPECT_EQ(control<QComboBox>(*sheet, "PaperSource")->count(), 1);
    EXPECT_EQ(control<QComboBox>(*sheet, "FormName")->count(), 2);
    auto* oem = control<QComboBox>(*sheet, "OemItem0");
    ASSERT_NE(oem, nullptr);
    EXPECT_EQ(oem->count(), 3);
    EXPECT_EQ(oem->itemText(1), "Fixed 2div.");
}

TEST_F(UiHostTest, OrientationGoesThroughTheCallbackIntoThePublicPart) {
    for (bool refuse : {false, true}) {
        log.reset();
        log.refuseLandscape(refuse);
        auto sheet = openDocument();
        ASSERT_TRUE(sheet);
        control<QRadioButton>(*sheet, "1233")->click();
        EXPECT_EQ(log.lines("cb SEL_CHANGED pub=1 sel=1 old=0").size(), 1u) << refuse;
        const SHORT expected = refuse ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
        EXPECT_EQ(publicPart(sheet->current()).dmOrientation, expected) << refuse;
        EXPECT_EQ(control<QRadioButton>(*sheet, "1232")->isChecked(), refuse);
        EXPECT_EQ(control<QRadioButton>(*sheet, "1233")->isChecked(), !refuse);

        // The plug-in's page sees the public part as the items left it; the Layout page is told when shown.
        sheet->showPage(2);
        EXPECT_EQ(log.lines("page SETACTIVE orientation=" + std::to_string(expected)).size(), 1u);
        log.reset();
        sheet->showPage(0);
        EXPECT_TRUE(log.inOrder({"page KILLACTIVE", "cb SETACTIVE dlg=yes"}));
    }
}

TEST_F(UiHostTest, OkAppliesPagesThenItemsThenTheResult) {
    auto sheet = openDocument();
    ASSERT_TRUE(sheet);
    const TestUiPrivate before = privatePart(sheet->current());
    control<QSpinBox>(*sheet, "1400")->setValue(9);
    control<QComboBox>(*sheet, "OemItem0")->setCurrentIndex(2);
    control<QSpinBox>(*sheet, "Copies")->setValue(3);
    // Nothing reaches the private part before OK.
    EXPECT_EQ(privatePart(sheet->current()).darkness, before.darkness);
    EXPECT_TRUE(control<QPushButton>(*sheet, "12321")->isEnabled());

    log.reset();
    click(*sheet, "1");
    EXPECT_TRUE(log.inOrder({"page APPLY darkness=9", "cb APPLYNOW", "DocumentPropertySheets 3"}));
    EXPECT_EQ(sheet->dialog()->result(), QDialog::Accepted);
    ASSERT_TRUE(sheet->applied());
    const TestUiPrivate after = privatePart(sheet->result());
    EXPECT_EQ(after.darkness, 9u);
    EXPECT_EQ(after.headDrive, 2u);
    EXPECT_EQ(after.applyCount, 1u);
    EXPECT_EQ(publicPart(sheet->result()).dmCopies, 3);

    log.reset();
    sheet.reset();
    EXPECT_TRUE(log.inOrder({"page RELEASE", "DocumentPropertySheets 2"}));
}

TEST_F(UiHostTest, CancelAndRefusedApplyLeaveTheResultAlone) {
    {
        auto sheet = openDocument();
        control<QSpinBox>(*sheet, "1400")->setValue(9);
        click(*sheet, "2");
        EXPECT_FALSE(sheet->applied());
        EXPECT_EQ(log.lines("page RESET").size(), 1u);
        EXPECT_TRUE(log.lines("DocumentPropertySheets 3").empty());
    }
    {
        // The page refuses a value above its range: no result, the sheet stays on that page.
        auto sheet = openDocument();
        control<QSpinBox>(*sheet, "1400")->setValue(18);
        log.reset();
        EXPECT_FALSE(sheet->apply());
        click(*sheet, "1");
        EXPECT_TRUE(sheet->dialog()->isVisible());
        EXPECT_FALSE(sheet->applied());
        EXPECT_TRUE(log.lines("DocumentPropertySheets 3").empty());
        EXPECT_EQ(sheet->pageTitle(sheet->dialog()->findChild<QTabWidget*>()->currentIndex()),
                  u"Test Settings");
        // Apply then Cancel keeps what was applied.
        control<QSpinBox>(*sheet, "1400")->setValue(5);
        EXPECT_TRUE(sheet->apply());
        click(*sheet, "2");
        EXPECT_TRUE(sheet->applied());
        EXPECT_EQ(privatePart(sheet->result()).darkness, 5u);
    }
}

TEST_F(UiHostTest, FlagsReachThePluginAndNoPermissionChangesNothing) {
    UiSheetSetup setup = labelSetup();
    setup.flags = DM_USER_DEFAULT;
    {
        auto sheet = openDocument(setup);
        EXPECT_EQ(log.lines("flags user-default=1 printer=Test Printer").size(), 1u);
    }
    setup.flags = DM_NOPERMISSION;
    auto sheet = openDocument(setup);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(control<QWidget>(*sheet, "LayoutPage")->isEnabled());
    EXPECT_FALSE(control<QSpinBox>(*sheet, "1400")->isEnabled());
    sheet->select(0, 1);
    EXPECT_EQ(publicPart(sheet->current()).dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_FALSE(sheet->apply());
    click(*sheet, "1");
    EXPECT_FALSE(sheet->applied());
    EXPECT_TRUE(log.lines("DocumentPropertySheets 3").empty());
}

TEST_F(UiHostTest, DeviceSheetShowsThePrinterAndThePluginsDevicePage) {
    std::unique_ptr<PropertySheet> sheet;
    ASSERT_EQ(host.openDeviceSheet(labelSetup(), sheet), ERROR_SUCCESS);
    EXPECT_TRUE(log.inOrder({"CommonUIProp 2 count", "DevicePropertySheets 0"}));
    ASSERT_EQ(sheet->pageCount(), 2);
    EXPECT_EQ(sheet->pageTitle(0), u"General");
    EXPECT_EQ(sheet->pageTitle(1), u"Utility"); // the page's own caption, as it set no title
    EXPECT_EQ(sheet->dialog()->windowTitle(), "Test Printer Properties");
    sheet->dialog()->show();
    click(*sheet, "1");
    EXPECT_TRUE(log.inOrder({"device APPLY", "DevicePropertySheets 3"}));
    sheet.reset();
    EXPECT_EQ(log.lines("DevicePropertySheets 2").size(), 1u);
}

TEST_F(UiHostTest, PrinterInitializeEventReachesThePlugin) {
    kbxtest::TempRoot root;
    platform::PrinterInfo printer;
    printer.printerName = u"Event Printer";
    printer.portName = u"FILE:";
    printer.driverName = u"Test Driver";
    ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
    ASSERT_EQ(host.printerEvent(u"Event Printer", PRINTER_EVENT_INITIALIZE, 0), ERROR_SUCCESS);
    EXPECT_EQ(log.lines("PrinterEvent 3 Event Printer").size(), 1u);
    DWORD type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_EQ(platform::spoolerBackend().getPrinterData(u"Event Printer", u"UtilityGUID", type, data),
              ERROR_SUCCESS);
    EXPECT_EQ(data.size(), 76u);
}

TEST(PropertySheetPages, HandlesAreCheckedAndOwnedOnce) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    EXPECT_EQ(CreatePropertySheetPageW(&page), nullptr); // no creation function
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    page.pfnCreatePage = [](IPropSheetSite*, QWidget*, const PROPSHEETPAGEW*) -> IPropSheetPage* {
        return nullptr;
    };
    page.dwSize = sizeof page - 1;
    EXPECT_EQ(CreatePropertySheetPageW(&page), nullptr);
    page.dwSize = sizeof page;
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(DestroyPropertySheetPage(handle));
    EXPECT_FALSE(DestroyPropertySheetPage(handle));
    EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
}

} // namespace
