// The utility start-up program: the checks before the utility, the printer choice, and the hand-over to the
// utility module of the driver folder (a stand-in that records the block it got); last, the built program
// with the SDK service of the test root.

#include "CDnlPosUtlApp.h"
#include "FrontendMessageBox.h"
#include "FrontendTexts.h"

#include "CommLib/Printer.h"
#include "CommLib/System/SysInfo.h"
#include "SdkServiceRun.h"
#include "TempRoot.h"
#include "WhenModal.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"
#include "platform/spooler/Spooler.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so comparing with "" also
// covers a utility that was not called and left no record.
std::string readText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StartupUtilityTest : public ::testing::Test {
protected:
    // FailuresBeforeTheUtility calls this again for each row, after creating a new TempRoot. The
    // spooler backend and the driver folder cache are therefore reset first, before setPort uses
    // the backend, so that nothing found under an earlier root is carried over.
    void SetUp() override {
        platform::setSpoolerBackend(nullptr);
        ResetDriverFolderCache();
        SetServiceStateQuery([this](std::u16string_view, DWORD& state) {
            state = serviceRunning ? kServiceRunning : kServiceStopped;
            return DWORD{ERROR_SUCCESS};
        });
        setFrontendBoxHook([this](QWidget*, const QString& caption, const QString& text) {
            boxes << caption + QStringLiteral(": ") + text;
        });
        setFrontendLanguage(FrontendLanguage::English);
        platform::PortInfo port;
        port.portName = u"FILE:";
        port.monitorName = std::u16string(platform::kLocalPortMonitor);
        ASSERT_EQ(platform::spoolerBackend().setPort(port), ERROR_SUCCESS);
    }
    // Both hooks capture this; they are removed here because the fixture object is gone after the
    // test.
    void TearDown() override {
        SetServiceStateQuery(nullptr);
        setFrontendBoxHook({});
        ResetDriverFolderCache();
    }

    // The default driver name makes the printer one of the series; another name gives a printer
    // the program must leave out. A failed ASSERT here ends only this helper, not the test that
    // called it.
    void addPrinter(const char16_t* name, const char16_t* driver = u"DNL KBX576VQ") {
        platform::PrinterInfo p;
        p.printerName = name;
        p.driverName = driver;
        p.portName = u"FILE:";
        ASSERT_EQ(platform::spoolerBackend().setPrinter(p), ERROR_SUCCESS);
    }

    // The stand-in utility where the driver's modules are installed.
    void installStandIn() {
        std::u16string windows;
        ASSERT_EQ(platform::getPrinterDriverDirectory(windows), ERROR_SUCCESS);
        const fs::path folder = platform::toNativePath(windows) / "3";
        fs::create_directories(folder);
        fs::copy_file(KBX_STANDIN_UTILITY, folder / "libKbxVqUtlPrn.so",
                      fs::copy_options::overwrite_existing);
    }

    std::string calls() const { return readText(root.path() / "utility-call.txt"); }

    kbxtest::TempRoot root;
    bool serviceRunning = true;
    QStringList boxes;
};

const QString kCaption = QStringLiteral("Startup Utility: ");

} // namespace

TEST_F(StartupUtilityTest, OnePrinterOpensTheUtilityAtOnce) {
    // The driver name differs only in case: listed and accepted.
    addPrinter(u"Front Desk", u"dnl kbx576vq");
    // This printer is left out of the choice. If it were listed there would be two, and the
    // selection dialog would open with no handler here to close it.
    addPrinter(u"Other Make", u"Another Driver");
    installStandIn();
    CDnlPosUtlApp app;
    EXPECT_EQ(app.InitInstance({QStringLiteral("KbxVqUtl"), QStringLiteral("/D")}), 0)
        << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(app.displayMode(), 0) << "\"/D\" is not the display switch";
    EXPECT_EQ(calls(), "Front Desk|page=0|mode=0|model=set|owner=null|reserved=0\n");
}

TEST_F(StartupUtilityTest, SeveralPrintersAreListedSortedAndEnterOpensTheSelected) {
    for (const char16_t* name : {u"Kitchen", u"Bar", u"Counter"})
        addPrinter(name);
    installStandIn();
    QStringList listed;
    // The handler is set before InitInstance, which does not return while the dialog is open. The
    // printers are added as Kitchen, Bar, Counter and row 2 must give Kitchen, so the row counts
    // in the sorted list, not in the order of adding.
    kbxtest::whenModal([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("1002"));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        EXPECT_EQ(list->currentRow(), 0) << "the first is preselected";
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Escape); // ignored
        QTest::keyClick(list, Qt::Key_Return);
    });
    CDnlPosUtlApp app;
    EXPECT_EQ(app.InitInstance({QStringLiteral("KbxVqUtl")}), 0);
    EXPECT_EQ(listed,
              QStringList({QStringLiteral("Bar"), QStringLiteral("Counter"), QStringLiteral("Kitchen")}));
    EXPECT_EQ(calls(), "Kitchen|page=0|mode=0|model=set|owner=null|reserved=0\n");
}

TEST_F(StartupUtilityTest, ExecuteWithoutASelectionAsksAndTheTitleBarEndsQuietly) {
    addPrinter(u"A");
    addPrinter(u"B");
    installStandIn();
    bool stillOpen = false;
    kbxtest::whenModal([&](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("1002"));
        // Clearing the selection leaves Qt's current row in place, so the program has to look at
        // the selection itself to know that nothing is chosen.
        list->clearSelection();
        dialog->findChild<QAbstractButton*>(QStringLiteral("1003"))->click();
        stillOpen = dialog->isVisible();
        dialog->close();
    });
    CDnlPosUtlApp app;
    EXPECT_EQ(app.InitInstance({QStringLiteral("KbxVqUtl")}), 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(boxes, QStringList({kCaption + QStringLiteral("Select printer.")}));
    EXPECT_EQ(calls(), "") << "closed from the title bar: no utility";
}

TEST_F(StartupUtilityTest, FailuresBeforeTheUtility) {
    // Rows: what is wrong, the arguments, and the boxes shown (the failure table).
    struct Row {
        const char* what;
        bool service;
        bool printer;
        bool module;
        QStringList arguments;
        QStringList expected;
    };
    const Row rows[] = {
        {"the SDK service stopped",
         false,
         true,
         true,
         {},
         {kCaption + "Couldn't boot because service stopped."}},
        {"no printer of the series", true, false, true, {}, {kCaption + "Printer driver is not installed."}},
        {"display mode with the one-row table",
         true,
         true,
         true,
         {"/x", "/d"},
         {kCaption + "Printer driver is not installed."}},
        {"the utility module missing", true, true, false, {}, {kCaption + "Lack of module."}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        kbxtest::TempRoot fresh;
        SetUp();
        serviceRunning = r.service;
        boxes.clear();
        if (r.printer)
            addPrinter(u"Front Desk");
        installStandIn();
        CDnlPosUtlApp app;
        if (!r.module)
            app.loadModule = [](const char16_t*) { return platform::Module(); };
        EXPECT_NE(app.InitInstance(QStringList{QStringLiteral("KbxVqUtl")} + r.arguments), 0)
            << "row " << i << ": " << r.what;
        EXPECT_EQ(boxes, r.expected) << "row " << i << ": " << r.what;
        EXPECT_EQ(readText(fresh.path() / "utility-call.txt"), "") << "row " << i;
    }
}

TEST_F(StartupUtilityTest, AUtilityThatFailsIsReported) {
    addPrinter(u"Refusing Printer");
    installStandIn();
    CDnlPosUtlApp app;
    EXPECT_NE(app.InitInstance({QStringLiteral("KbxVqUtl")}), 0);
    EXPECT_EQ(boxes, QStringList({kCaption + QStringLiteral("Utility start failure.")}));
    EXPECT_EQ(calls(), "Refusing Printer|page=0|mode=0|model=set|owner=null|reserved=0\n");
}

TEST_F(StartupUtilityTest, TheBuiltProgramWithTheSdkServiceOpensTheUtility) {
    addPrinter(u"Front Desk");
    installStandIn();
    // The hooks of SetUp act only in the test process. The started program has to ask a running
    // service, which stays up until this object leaves scope after the last check.
    kbxtest::SdkServiceRun service(root.path());
    ASSERT_EQ(service.failure(), "");
    platform::ProcessStart how;
    how.program = kbxtest::builtBinFolder() / "KbxVqUtl";
    how.searchPath = false;
    how.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
    how.output = platform::StandardStream::null();
    platform::Process program;
    ASSERT_EQ(platform::Process::start(how, program), ERROR_SUCCESS);
    // A message box or dialog in the started program would have nobody to close it and would show
    // here as a wait that runs out after 20 seconds.
    ASSERT_EQ(program.wait(20000), WAIT_OBJECT_0) << "the program ends when the utility returns";
    EXPECT_EQ(program.exitCode(), 0u);
    EXPECT_EQ(calls(), "Front Desk|page=0|mode=0|model=set|owner=null|reserved=0\n");
}
