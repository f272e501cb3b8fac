// The wizard dialogs offscreen, found by their control ids: the driver selection page's lists and Next
// button, the install wizard from its first page to the install on the selection page's port, Enter and
// Escape as ordinary keys, Cancel, and the uninstall dialog with and without installed drivers.

#include "CInstDrvApp.h"
#include "CSelDrvDlg.h"
#include "FakeSelPrnDlg.h"
#include "Install.h"
#include "SetupTexts.h"
#include "WizardRun.h"

#include "ShellRun.h"
#include "TempRoot.h"
#include "WhenModal.h"

#include "platform/process/Process.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/BuiltinSpooler.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;

namespace {

QStringList itemsOf(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Reads back the code that a run leaves under the Installer key. The start value 0xFFFFFFFF stands
// when the key cannot be opened, so a run that wrote nothing cannot pass for 0, 2 or 3, the
// results the tests expect.
DWORD resultValue() {
    platform::RegistryKey key;
    DWORD value = 0xFFFFFFFF;
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine,
                                    u"SOFTWARE\\DNL\\PrinterDriver\\Installer", key) == ERROR_SUCCESS)
        key.queryDword(u"Result", value);
    return value;
}

std::vector<std::u16string> printers() {
    std::vector<platform::PrinterInfo> all;
    platform::BuiltinSpooler().enumPrinters(all);
    std::vector<std::u16string> names;
    for (const auto& p : all)
        names.push_back(p.printerName + u" on " + p.portName);
    return names;
}

// Registers the port in the spooler, which has to happen before an install names it. The function
// returns void because ASSERT_EQ needs that; a failure leaves this helper but does not by itself
// end the calling test.
void addPort() {
    platform::PortInfo port;
    port.portName = u"IP_127.0.0.1";
    port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
    port.hostAddress = u"127.0.0.1";
    ASSERT_EQ(platform::BuiltinSpooler().setPort(port), ERROR_SUCCESS);
}

// Gives the tests English texts, the built programs' folder and a reset fake selection page. These
// are settings outside the fixture object, so they are set before each test and the setup ones are
// put back afterwards.
class Wizard : public ::testing::Test {
protected:
    Wizard() {
        setup::SetJapaneseTexts(0);
        setup::SetSetupProgramFolder(kbxtest::builtBinFolder());
        fakepage::port.clear();
        fakepage::createdKind = 0;
        fakepage::installPresses = 0;
    }
    ~Wizard() override {
        setup::SetSetupProgramFolder({});
        setup::SetJapaneseTexts(-1);
        setup::SetMessageBoxHook({});
    }
    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so both bodies run while the temporary root exists.
    kbxtest::TempRoot root;
};

// Builds the driver page alone for each row, without the wizard. A mask has one bit per interface
// kind: 1 Bluetooth, 2 Ethernet/Wireless LAN, 4 Serial, 8 Network Printer. Mask 5 is 1 + 4, so DNL
// A offers Bluetooth and Serial; DNL C with mask 0 offers nothing and is left out of the list. The
// expected models are in name order, not in file order.
TEST_F(Wizard, TheDriverPageOffersModelsWithInterfacesAndKeepsTheChosenInterface) {
    struct Case {
        std::vector<DWORD> masks; // of "DNL B", "DNL A", "DNL C" in file order
        const char16_t* targetModel;
        DWORD targetKind;
        QStringList models;
        QString model;
        QStringList interfaces;
        QString interface;
        bool next;
    } const cases[] = {
        {{0xFFFFFFFF, 5, 0},
         nullptr,
         0,
         {"DNL A", "DNL B"},
         "DNL A",
         {"Bluetooth", "Serial"},
         "Bluetooth",
         true},
        {{0xFFFFFFFF, 5, 0},
         u"DNL B",
         8,
         {"DNL A", "DNL B"},
         "DNL B",
         {"Bluetooth", "Ethernet/Wireless LAN", "Serial", "Network Printer"},
         "Network Printer",
         true},
        // A name that is not listed leaves the first; a kind the model lacks gives its first interface.
        {{0xFFFFFFFF, 5, 0},
         u"DNL C",
         2,
         {"DNL A", "DNL B"},
         "DNL A",
         {"Bluetooth", "Serial"},
         "Bluetooth",
         true},
        // The target name counts with its case.
        {{0xFFFFFFFF, 5, 0},
         u"dnl b",
         0,
         {"DNL A", "DNL B"},
         "DNL A",
         {"Bluetooth", "Serial"},
         "Bluetooth",
         true},
        // No model offers an interface: none is listed (the interface list then offers every kind) and Next
        // stays disabled.
        {{0, 0, 0},
         nullptr,
         0,
         {},
         "",
         {"Bluetooth", "Ethernet/Wireless LAN", "Serial", "Network Printer"},
         "Bluetooth",
         false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        setup::SetupInfo info;
        info.driver = std::make_unique<setup::InfInfo>();
        // The three names and the masks run in parallel: index 0 is DNL B with 0xFFFFFFFF, index 1
        // is DNL A with 5. A change to the order here has to be made in the masks of the table
        // too.
        info.driver->models = {u"DNL B", u"DNL A", u"DNL C"};
        info.driver->interfaceMasks = c.masks;
        info.driver->modelCount = 3;
        info.host = std::make_unique<setup::HostInfo>();
        setup::CSetupParam param;
        // A null target leaves the model name as CSetupParam sets it up, which is the case of a
        // run that asks for no particular model.
        if (c.targetModel)
            param.modelName = c.targetModel;
        param.interfaceType = c.targetKind;
        QWidget host;
        auto* next = new QPushButton(&host);
        next->setObjectName("1");
        // Declared after the host, the parameters and the setup info, so it is destroyed before
        // the objects whose addresses it was given.
        setup::CSelDrvDlg page(&host, &param, &info);
        auto* models = page.findChild<QComboBox*>("1007");
        auto* interfaces = page.findChild<QComboBox*>("1006");
        ASSERT_TRUE(models && interfaces) << "row " << i;
        EXPECT_EQ(itemsOf(models), c.models) << "row " << i;
        EXPECT_EQ(models->currentText(), c.model) << "row " << i;
        EXPECT_EQ(itemsOf(interfaces), c.interfaces) << "row " << i;
        EXPECT_EQ(interfaces->currentText(), c.interface) << "row " << i;
        EXPECT_EQ(next->isEnabled(), c.next) << "row " << i;
        EXPECT_EQ(page.findChild<QLabel*>("1004")->text(),
                  "A driver is to be installed by specifying the driver and the interface.");
        if (i == 0) {
            // Serial chosen on DNL A stays chosen on DNL B, which offers it too.
            interfaces->setCurrentIndex(1);
            // The interface list grows from two entries to four here, and Serial moves from index
            // 1 to index 2. Keeping the index instead of the kind would show Ethernet/Wireless
            // LAN.
            models->setCurrentIndex(1);
            EXPECT_EQ(interfaces->currentText(), "Serial");
            std::u16string model;
            DWORD kind = 0;
            EXPECT_TRUE(page.GetResult(&model, &kind));
            EXPECT_EQ(model, u"DNL B");
            EXPECT_EQ(kind, 4u);
        }
    }
}

TEST_F(Wizard, InstallsTheChosenModelOnThePortOfTheSelectionPage) {
    addPort();
    // The fake selection page hands out this port name. It matches the one addPort registered, so
    // the printer can be added to it.
    fakepage::port = u"IP_127.0.0.1";
    setup::CInstDrvApp app;
    app.setWizardRunner(setup::RunSetupWizard);
    // An ASSERT inside the lambda leaves only the lambda. The flag, set on its last line, shows
    // after the run that the steps were reached and carried through.
    bool checked = false;
    // Has to be set up before InitInstance, which returns only once the modal wizard has ended.
    kbxtest::whenModal([&checked](QWidget* wizard) {
        auto* next = wizard->findChild<QPushButton*>("1");
        auto* interfaces = wizard->findChild<QComboBox*>("1006");
        ASSERT_TRUE(next && interfaces);
        EXPECT_EQ(wizard->findChild<QComboBox*>("1007")->currentText(), "DNL KBX576VQ");
        EXPECT_TRUE(next->isEnabled());
        EXPECT_EQ(next->text(), "&Next");
        // Enter and Escape neither press Next nor cancel.
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // Sent straight to the dialog, since QDialog by default presses its default button on
            // Enter and rejects on Escape. Either would show below as a hidden wizard or a missing
            // page 103.
            QApplication::sendEvent(wizard, &press);
        }
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_NE(wizard->findChild<QWidget*>("103"), nullptr);
        interfaces->setCurrentIndex(interfaces->findText("Ethernet/Wireless LAN"));
        // Page 103 leaves the wizard within this click, and the interface list belongs to it, so
        // that pointer must not be used from here on. The Next button belongs to the wizard and
        // stays, with a new text.
        next->click();
        EXPECT_EQ(wizard->findChild<QWidget*>("103"), nullptr);
        EXPECT_NE(wizard->findChild<QWidget*>("104"), nullptr);
        EXPECT_EQ(next->text(), "&Install");
        next->click(); // the page makes its port ready, and the install starts
        QApplication::processEvents();
        EXPECT_FALSE(next->isEnabled());
        EXPECT_FALSE(wizard->findChild<QPushButton*>("2")->isEnabled());
        // Nothing more is clicked: the wizard closes by itself when the install is done, and
        // InitInstance then returns.
        checked = true;
    });
    app.InitInstance(u"");
    EXPECT_TRUE(checked);
    // Kind 2 is Ethernet/Wireless LAN, carried over from the driver page. The page counts one
    // press, because the first click on the same button was still for the driver page.
    EXPECT_EQ(fakepage::createdKind, 2u);
    EXPECT_EQ(fakepage::installPresses, 1);
    EXPECT_EQ(app.exitStatus(), 0);
    EXPECT_EQ(resultValue(), 0u);
    EXPECT_EQ(printers(), std::vector<std::u16string>{u"DNL KBX576VQ on IP_127.0.0.1"});
}

TEST_F(Wizard, AFailedInstallShowsItsCodeAndEndsTheWizardWithThree) {
    // The page offers a port the spooler does not have: the printer cannot be added.
    fakepage::port = u"IP_192.0.2.1";
    setup::CInstDrvApp app;
    app.setWizardRunner(setup::RunSetupWizard);
    QString shown;
    // The error box opens a modal loop of its own, so a repeating timer has to find and close it
    // from within that loop. While the wizard is still the active modal widget the cast gives null
    // and the timer tries again 10 ms later.
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [&shown, watch] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            shown = box->text();
            watch->stop();
            box->accept();
        }
    });
    kbxtest::whenModal([watch](QWidget* wizard) {
        auto* next = wizard->findChild<QPushButton*>("1");
        next->click();
        next->click();
        watch->start(10);
    });
    app.InitInstance(u"");
    // The timer has no parent, and its handler refers to the local text, so it is deleted here
    // before that text goes out of scope.
    delete watch;
    EXPECT_EQ(shown, "The setup of printer driver failed.\n\r( error code : 1801 )");
    EXPECT_EQ(resultValue(), 3u);
    EXPECT_EQ(app.exitStatus(), 1);
    EXPECT_TRUE(printers().empty());
}

// Does not use the fixture, so it sets the language itself and puts it back. The second and third
// rows both have the top bit set, yet 0x80000000 appears as a signed decimal and 0x800B0100 in
// hex: the sign alone does not choose the format.
TEST(SetupTexts, FailureCodesAndPrinterCopyNames) {
    struct Case {
        DWORD result;
        const char16_t* text;
    } const cases[] = {
        {1802, u"The setup of printer driver failed.\n\r( error code : 1802 )"},
        {0x80000000u, u"The setup of printer driver failed.\n\r( error code : -2147483648 )"},
        {0x800B0100u, u"The setup of printer driver failed.\n\r( error code : 0x800b0100 )"},
    };
    setup::SetJapaneseTexts(0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(setup::SetupFailureText(cases[i].result), cases[i].text) << "row " << i;
    EXPECT_EQ(setup::PrinterCopyName(u"DNL KBX576VQ", 2), u"DNL KBX576VQ (Copy 2)");
    setup::SetJapaneseTexts(1);
    EXPECT_EQ(setup::PrinterCopyName(u"DNL KBX576VQ", 2), u"DNL KBX576VQ (2 コピー)");
    EXPECT_EQ(setup::LoadSetupString(159), u"プリンタードライバーはインストールされていません。");
    setup::SetJapaneseTexts(-1);
    EXPECT_EQ(setup::LoadSetupString(146), u"");
}

TEST_F(Wizard, CancelEndsTheWizardWithTwoAndInstallsNothing) {
    setup::CInstDrvApp app;
    app.setWizardRunner(setup::RunSetupWizard);
    // Control 2 is the Cancel button. Cancelling gives result 2, while a failed install gives 3;
    // the exit status is 1 for both.
    kbxtest::clickWhenModal(2);
    app.InitInstance(u"");
    EXPECT_EQ(resultValue(), 2u);
    EXPECT_EQ(app.exitStatus(), 1);
    EXPECT_TRUE(printers().empty());
}

TEST_F(Wizard, TheUninstallDialogListsTheInstalledDriversAndRemovesThem) {
    // Nothing installed: the dialog says so and cannot start.
    {
        setup::CInstDrvApp app;
        app.setWizardRunner(setup::RunSetupWizard);
        bool seen = false;
        kbxtest::whenModal([&seen](QWidget* dialog) {
            EXPECT_EQ(dialog->objectName(), "110");
            EXPECT_FALSE(dialog->windowIcon().isNull()) << "the program's icon 128";
            EXPECT_EQ(dialog->findChild<QLabel*>("1005")->text(),
                      "The printer driver has been not installed.");
            EXPECT_FALSE(dialog->findChild<QPushButton*>("1")->isEnabled());
            seen = true;
            dialog->findChild<QPushButton*>("2")->click();
        });
        app.InitInstance(u"/d");
        EXPECT_TRUE(seen);
        EXPECT_EQ(resultValue(), 2u);
    }
    addPort();
    // Installs through the separate SetupStep2 program, so the dialog below has to find the driver
    // from what another process left behind. The single quotes keep a program path with spaces in
    // one piece for the shell.
    const auto install = kbxtest::runShell("'" + (kbxtest::builtBinFolder() / "SetupStep2").string() +
                                           "' /s /m \"DNL KBX576VQ\" /p IP_127.0.0.1");
    ASSERT_EQ(install.status, 0) << install.output;
    setup::CInstDrvApp app;
    app.setWizardRunner(setup::RunSetupWizard);
    kbxtest::whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>("1009")->text(), "Deletes the following printer drivers.");
        EXPECT_EQ(dialog->findChild<QLabel*>("1005")->text(), "DNL KBX576VQ\r\n");
        dialog->findChild<QPushButton*>("1")->click();
        // Read straight after the click with no event loop run in between, so the dialog has to
        // change this text while it handles the click. It then ends without another press.
        EXPECT_EQ(dialog->findChild<QLabel*>("1009")->text(),
                  "A driver is installed by the plug and play or updating.");
    });
    app.InitInstance(u"/d");
    EXPECT_EQ(app.exitStatus(), 0);
    EXPECT_EQ(resultValue(), 0u);
    EXPECT_TRUE(printers().empty());
}

// A second copy of the program while the wizard is open: the wizard comes to the front (restored from the
// task bar) and the second copy ends at once without a run of its own.
TEST_F(Wizard, ASecondCopyBringsTheOpenWizardForwardAndEnds) {
    setup::CInstDrvApp app;
    app.setWizardRunner(setup::RunSetupWizard);
    bool checked = false;
    kbxtest::whenModal([&checked](QWidget* wizard) {
        wizard->showMinimized();
        // Makes sure the window really is minimized first; otherwise the check further down that
        // it was restored would prove nothing.
        ASSERT_TRUE(wizard->isMinimized());
        platform::ProcessStart how;
        how.program = kbxtest::builtBinFolder() / "SetupStep2";
        how.searchPath = false;
        how.arguments = {"/s", "/m", "DNL KBX576VQ"};
        platform::Process second;
        ASSERT_EQ(platform::Process::start(how, second), ERROR_SUCCESS);
        // The wizard answers from this loop, so the loop runs while the second copy waits for it.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The 30 second limit keeps a second copy that gets no answer from hanging the test. In
        // that case the wait below times out and its assertion fails.
        while (second.running() && std::chrono::steady_clock::now() < guard)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(second.wait(1000), WAIT_OBJECT_0);
        EXPECT_EQ(second.exitCode(), 0u) << "the second copy handed over to the open wizard";
        EXPECT_FALSE(wizard->isMinimized());
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), wizard);
        checked = true;
        wizard->findChild<QPushButton*>("2")->click();
    });
    app.InitInstance(u"");
    EXPECT_TRUE(checked);
    EXPECT_EQ(resultValue(), 2u) << "the second copy's start wrote 0, the cancelled wizard then 2";
    EXPECT_TRUE(printers().empty()) << "the second copy installed nothing";
}

} // namespace
