// The whole road of the printing preferences with no fake on it: kbxprinter adds the printer (the plug-in
// gives it its UtilityGUID) and opens its preferences with the real KbxVqUi; a setting changed there and
// confirmed with OK is stored as the user's own device mode of the printer, and the user's next job through
// the filter and the back-end prints with it at the printer emulator, on the built-in spooler and through a
// private cupsd (whose filter runs as another user).

#include "EmulatorRun.h"
#include "PrivateCupsd.h"
#include "ShellRun.h"
#include "TempRoot.h"
#include "WhenModal.h"

#include "CommLib/OEMDevmode.h"
#include "platform/printdriver/EngineObjects.h"
#include "platform/spooler/BuiltinSpooler.h"
#include "platform/spooler/Spooler.h"
#include "tools/kbxprinter/PrinterTool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTabWidget>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kbxtest::runShell;

// Follows a preference from the dialog to the printed label: printers are set up and their dialogs
// opened through the kbxprinter tool inside the test process, while filter and back-end run as
// separate programs against a printer emulator. The PreferencesRoad fixture holds the shared
// temporary root, the emulator and the last output of the tool. Each test prints or filters one
// PDF, goes through the dialog, does the same again and compares the results. Dialogs are modal,
// so the action that answers one has to be registered before the command that opens it. The CUPS
// tests skip themselves when no private cupsd can be started.
std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// A 54 x 50 mm page with a box at its top left and a bar below it: its turn shows in the printed label.
std::filesystem::path writePdf(const std::filesystem::path& file) {
    // One unit is 1/720 inch, so a millimetre is 720 / 25.4, about 28.3 units, and the box 5 mm
    // from the edge starts near unit 142.
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QSizeF(54, 50), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(720);
    QPainter painter(&pdf);
    const double perMm = 720 / 25.4;
    painter.fillRect(QRectF(5 * perMm, 5 * perMm, 20 * perMm, 10 * perMm), Qt::black);
    painter.fillRect(QRectF(5 * perMm, 30 * perMm, 40 * perMm, 2 * perMm), Qt::black);
    // Ends the painting so that the PDF is written out before anyone reads it. The mode 0644 set
    // next lets a filter running as another user open the file.
    painter.end();
    ::chmod(file.c_str(), 0644);
    return file;
}

// In the preferences: Landscape on the Layout page, the device-font question answered with OK, then OK.
void turnToLandscapeAndConfirm(QWidget* sheet) {
    // The sheet's controls are found by their number as object name: 1233 is Landscape here, 1 is
    // OK and 2 is Cancel.
    auto* landscape = sheet->findChild<QAbstractButton*>("1233");
    ASSERT_NE(landscape, nullptr);
    // Qt gives the keyboard focus only to a widget in the active window, so the sheet is activated
    // before setFocus().
    QApplication::setActiveWindow(sheet);
    landscape->setFocus();
    // Has to be registered before landscape->click(), because that call does not return until the
    // question it opens has been answered.
    kbxtest::whenModal([](QWidget* box) {
        if (auto* question = qobject_cast<QMessageBox*>(box))
            question->button(QMessageBox::Ok)->click();
    });
    landscape->click();
    // If the question stayed unanswered or was declined, the choice would not hold, and the later
    // comparison of the print would fail for a less obvious reason.
    EXPECT_TRUE(landscape->isChecked()) << "the question was not answered";
    sheet->findChild<QAbstractButton*>("1")->click();
}

// The setup and checks that the three roads have in common; each test gets a new root and a new
// emulator.
class PreferencesRoad : public ::testing::Test {
protected:
    // Runs the tool by a function call and not as a process, so its dialogs open in this process,
    // where the registered modal actions can reach them. Any status but 0 is a test failure, so it
    // suits only commands that must succeed; their output stays in lastOut.
    int tool(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = kbxprinter::run(args, out, err);
        EXPECT_EQ(status, 0) << args.front() << ": " << err.str();
        lastOut = out.str();
        return status;
    }
    void addPrinter() {
        // The port number is known only once the emulator runs, which is why the tests check
        // printPort() first. Port and driver come before the printer, whose command names both.
        tool({"add-port", "IP_127.0.0.1", "--tcp", "127.0.0.1:" + std::to_string(emulator.printPort())});
        tool({"add-driver", "DNL KBX576VQ", "--ui", "KbxVqUi", "--data", "KbxVq.gpd"});
        tool({"add-printer", "Label", "--driver", "DNL KBX576VQ", "--port", "IP_127.0.0.1"});
    }
    // The filter's stream for a job of the queue, as cupsd runs it.
    std::vector<unsigned char> filter(const std::filesystem::path& pdf) {
        const auto out = root.path() / "job.prn";
        // The arguments are those CUPS gives a filter: job number, user, title, copies, options
        // and file. The queue comes from PRINTER, and KBX_ROOT leads the separate process to this
        // test's settings. The user has to be the one running the test, because the preferences
        // are stored per user.
        const kbxtest::ShellRun r = runShell(
            "PRINTER=Label KBX_ROOT=" + quoted(root.path()) + " " + quoted(bin / "kbxvq-filter") + " 7 " +
            ::getpwuid(::geteuid())->pw_name + " Label 1 '' " + quoted(pdf) + " > " + quoted(out));
        EXPECT_EQ(r.status, 0) << r.output;
        return kbxtest::readFileBytes(out);
    }
    // Plays the back-end's part by hand: the destination comes from DEVICE_URI, and the stream
    // goes in as a file argument after the same five values.
    void send(const std::vector<unsigned char>& stream) {
        const auto file = root.path() / "send.prn";
        kbxtest::writeFileBytes(file, stream);
        const kbxtest::ShellRun r =
            runShell("DEVICE_URI=kbxvq://127.0.0.1:" + std::to_string(emulator.printPort()) +
                     " KBX_ROOT=" + quoted(root.path()) + " " + quoted(bin / "kbxvq") +
                     " 7 someone Label 1 '' " + quoted(file));
        EXPECT_EQ(r.status, 0) << r.output;
    }
    // Reads the built-in spooler's own record of the printer, in the CUPS test too, since
    // addPrinter() makes that record there as well.
    platform::PrinterInfo stored() {
        platform::PrinterInfo p;
        EXPECT_EQ(platform::BuiltinSpooler().findPrinter(u"Label", p), ERROR_SUCCESS);
        return p;
    }
    // An empty result stands for a user without settings of their own, which is what the Cancel
    // check looks for.
    std::vector<std::uint8_t> usersOwn() {
        std::vector<std::uint8_t> dm;
        platform::getUserDevMode(u"Label", dm);
        return dm;
    }
    // The printer's own device mode has to stay empty while the user's holds Landscape, so the
    // change reaches this user's jobs and not the printer's defaults.
    void expectLandscapeStored() {
        EXPECT_TRUE(stored().devMode.empty()) << "the preferences changed the printer's settings";
        const std::vector<std::uint8_t> dm = usersOwn();
        // Stops here on a wrong size, because the copy and the span below read both parts without
        // a further check: first the public device mode, then the private one right behind it.
        ASSERT_EQ(dm.size(), kDevModeSize + kOEMDevmodeSize);
        DEVMODEW pub{};
        std::memcpy(&pub, dm.data(), kDevModeSize);
        EXPECT_EQ(pub.dmOrientation, DMORIENT_LANDSCAPE);
        // The orientation is checked in the public part, the signature and the paper in the
        // private one, so both halves have to be stored together.
        const auto oem = OEMDevmode::read(std::span<const BYTE>(dm.data() + kDevModeSize, kOEMDevmodeSize));
        ASSERT_TRUE(oem);
        EXPECT_EQ(oem->signature, kOEMDevmodeSignature);
        EXPECT_EQ(oem->paperId, -1);
    }

    // Has to stay ahead of emulator: members are built in this order and the emulator's folder
    // lies in the root. They are destroyed in reverse, so the emulator ends before its folder
    // goes.
    kbxtest::TempRoot root;
    std::filesystem::path bin = kbxtest::builtBinFolder();
    kbxtest::EmulatorRun emulator{root.path() / "labels"};
    std::string lastOut;
};

TEST_F(PreferencesRoad, ALandscapeSetOnTheBuiltInSpoolerChangesTheNextJob) {
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    addPrinter();
    DWORD type = 0;
    std::vector<std::uint8_t> guid;
    platform::PrinterHandle printer;
    ASSERT_EQ(platform::openPrinter(u"Label", printer), ERROR_SUCCESS);
    // Read before any dialog has opened, so the value must come from adding the printer.
    EXPECT_EQ(platform::getPrinterData(printer, u"UtilityGUID", type, guid), ERROR_SUCCESS);
    EXPECT_EQ(guid.size(), 76u);

    const auto pdf = writePdf(root.path() / "label.pdf");
    // The stream under the default settings. The same PDF is filtered again later, so the input
    // cannot explain a difference.
    const std::vector<unsigned char> before = filter(pdf);
    ASSERT_FALSE(before.empty());

    // Cancel stores nothing.
    kbxtest::clickWhenModal(2);
    tool({"preferences", "Label"});
    // The tool tells the two outcomes apart in its output: "unchanged" after Cancel, "saved" after
    // OK. Its status is 0 both times.
    EXPECT_EQ(lastOut, "unchanged\n");
    EXPECT_TRUE(usersOwn().empty());

    kbxtest::whenModal(turnToLandscapeAndConfirm);
    tool({"preferences", "Label"});
    EXPECT_EQ(lastOut, "saved\n");
    expectLandscapeStored();

    const std::vector<unsigned char> after = filter(pdf);
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after, before) << "the stored setting did not reach the job";
    // Filtering alone prints nothing, so this is the first stream to reach the emulator and its
    // label is number 1.
    send(after);
    EXPECT_FALSE(emulator.waitForLabel(1).empty()) << "the emulator printed no label";
    EXPECT_FALSE(emulator.waitForLabel(1, ".png").empty()) << "no picture of the label";

    // The printer properties open with the Utility page and leave the stored settings as they are.
    kbxtest::whenModal([](QWidget* sheet) {
        EXPECT_NE(sheet->findChild<QWidget*>("106"), nullptr) << "no Utility page";
        sheet->findChild<QAbstractButton*>("2")->click();
    });
    // Taken after the Landscape was saved, so the comparison covers real settings and not two
    // empty results.
    const std::vector<std::uint8_t> kept = usersOwn();
    tool({"properties", "Label"});
    EXPECT_EQ(usersOwn(), kept);
}

TEST_F(PreferencesRoad, ALandscapeSetForACupsQueueChangesItsNextJob) {
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    ::chmod(root.path().c_str(), 0755);
    // The private cupsd gets the freshly built filter and back-end, and KBX_ROOT in its
    // environment, so the programs it starts use this test's root.
    kbxtest::PrivateCupsdOptions options;
    options.programs = {{"filter", bin / "kbxvq-filter"}, {"backend", bin / "kbxvq"}};
    options.environment = {{"KBX_ROOT", root.path().string()}};
    kbxtest::PrivateCupsd cupsd(options);
    // start() returns the reason for a failure as text, empty on success, so a machine without a
    // usable CUPS skips the test and does not fail it.
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    addPrinter();
    // Adds the CUPS queue under the name, driver and port that addPrinter() has just set up in the
    // built-in spooler.
    tool({"--cups", "add-printer", "Label", "--driver", "DNL KBX576VQ", "--port", "IP_127.0.0.1"});
    // The filter runs as another user, and what the test's user created may be closed to it. The
    // same is done again after the preferences are saved, because that writes new files.
    runShell("chmod -R a+rwX " + quoted(root.path()));
    const auto pdf = writePdf(root.path() / "label.pdf");

    // label is the running number since the emulator started, not per job: the first print waits
    // for 1 and the second for 2.
    auto print = [&](int label) {
        const kbxtest::ShellRun lp = runShell("lp -h " + cupsd.server() + " -d Label " + quoted(pdf));
        EXPECT_EQ(lp.status, 0) << lp.output;
        const auto file = emulator.waitForLabel(label);
        // If the first wait ends without a label, 100 pauses of 100 ms give the queue 10 more
        // seconds before the label is asked for again.
        for (int i = 0; file.empty() && i < 100; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(emulator.waitForLabel(label).empty()) << cupsd.log();
        return kbxtest::readFileBytes(emulator.waitForLabel(label));
    };
    const std::vector<unsigned char> before = print(1);
    ASSERT_FALSE(before.empty());

    kbxtest::whenModal(turnToLandscapeAndConfirm);
    tool({"--cups", "preferences", "Label"});
    EXPECT_EQ(lastOut, "saved\n");
    // The CUPS dialog has to store in the same place as the built-in one: with the user, leaving
    // the printer's record alone.
    expectLandscapeStored();
    runShell("chmod -R a+rwX " + quoted(root.path()));

    const std::vector<unsigned char> after = print(2);
    ASSERT_FALSE(after.empty());
    // Compares what the emulator printed, so the setting has to pass through cupsd, the filter and
    // the back-end to show.
    EXPECT_NE(after, before) << "the stored setting did not reach the queue's job";
}

// A queue made by CUPS's own lpadmin from the model's PPD, with no record of the spooler layer: its
// preferences find the model from the queue's PPD and show the driver's pages; OK on the queue's own
// settings leaves what prints as it was.
TEST_F(PreferencesRoad, TheDriversPagesOfALpadminQueueAndItsOwnSettingsSavedPrintAsBefore) {
    ASSERT_GT(emulator.printPort(), 0) << "the emulator did not start";
    ::chmod(root.path().c_str(), 0755);
    kbxtest::PrivateCupsdOptions options;
    options.programs = {{"filter", bin / "kbxvq-filter"}, {"backend", bin / "kbxvq"}};
    options.environment = {{"KBX_ROOT", root.path().string()}};
    kbxtest::PrivateCupsd cupsd(options);
    if (const std::string why = cupsd.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    // lpadmin makes the queue straight from the PPD, and addPrinter() is not called. -E enables
    // the queue and lets it accept jobs; abort-job drops a failed job, where a stopped queue would
    // hold up the next one.
    const kbxtest::ShellRun made =
        runShell("lpadmin -h " + cupsd.server() +
                 " -p Label -E -v kbxvq://127.0.0.1:" + std::to_string(emulator.printPort()) + " -P " +
                 quoted(bin.parent_path() / "ppd" / "KBX576VQ.ppd") + " -o printer-error-policy=abort-job");
    // Without the queue every later step would fail for want of a printer, so the test ends here
    // with lpadmin's own message.
    ASSERT_EQ(made.status, 0) << made.output;
    runShell("chmod -R a+rwX " + quoted(root.path()));
    const auto pdf = writePdf(root.path() / "label.pdf");
    auto print = [&](int label) {
        const kbxtest::ShellRun lp = runShell("lp -h " + cupsd.server() + " -d Label " + quoted(pdf));
        EXPECT_EQ(lp.status, 0) << lp.output;
        EXPECT_FALSE(emulator.waitForLabel(label).empty()) << cupsd.log();
        return kbxtest::readFileBytes(emulator.waitForLabel(label));
    };
    const std::vector<unsigned char> before = print(1);
    ASSERT_FALSE(before.empty());

    // Filled inside the modal action, because the sheet exists only while it is open, and checked
    // after the tool has returned.
    QStringList tabs;
    kbxtest::whenModal([&](QWidget* sheet) {
        if (auto* pages = sheet->findChild<QTabWidget*>())
            for (int i = 0; i < pages->count(); ++i)
                tabs << pages->tabText(i);
        // OK with nothing changed. This still counts as saving, so the tool prints "saved", unlike
        // after Cancel.
        sheet->findChild<QAbstractButton*>("1")->click();
    });
    tool({"--cups", "preferences", "Label"});
    EXPECT_EQ(lastOut, "saved\n");
    EXPECT_TRUE(tabs.contains("Document Settings")) << tabs.join(", ").toStdString();
    EXPECT_TRUE(tabs.contains("Font")) << tabs.join(", ").toStdString();
    // Gives the last comparison its meaning: the second job runs with stored settings, so equal
    // labels show that these match the queue's own.
    EXPECT_FALSE(usersOwn().empty()) << "nothing saved where the filter reads it";
    runShell("chmod -R a+rwX " + quoted(root.path()));

    const std::vector<unsigned char> after = print(2);
    // The reverse of the Landscape tests: the labels must be equal byte for byte, so a single
    // setting stored differently from the queue's default would show if it affects the print.
    EXPECT_EQ(after, before) << "the queue's own settings, saved, changed what prints";
}

} // namespace
