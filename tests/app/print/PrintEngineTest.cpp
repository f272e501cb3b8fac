// The print engine end to end in a private root: labels printed through the built-in spooler to a loopback
// listener, every job decoded as the printer reads it and compared with the label drawn apart from the
// engine; copies and records, failures, barcode refusals, serial numbers, turning, folding and trimming.

#include "LoopbackListener.h"
#include "PrintStreamDecoder.h"
#include "PrintTestSupport.h"
#include "TempRoot.h"

#include "Models/Common/KbxModelLog.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/render/CWinGroupLabelObject.h"
#include "app/render/DrawingObjectCreators.h"
#include "platform/paths/KnownFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace printtest;
using kbxfixture::Bitmap;
using kbxfixture::decodeCurrentSeriesJob;
using kbxfixture::decodeOlderFamilyJob;

namespace printtest {
// The log folder of the root the process started under (the logging library picks it when it is loaded);
// empty without a root.
extern std::filesystem::path startLogFolder;
} // namespace printtest

namespace {

// Prints labels through the public print calls, catches the bytes at a loopback listener, decodes
// them and compares the dots with an image drawn by a test helper. A test usually adds a printer,
// builds a label, scripts the answers of the fake user interface, prints, and then checks the
// return value, the jobs and what the interface was asked. Other tests call the job builder, the
// density calculation and the object count directly, without a spooler. The settings, the
// databases and the installed interface are process-wide, so setup gives them known values and
// teardown releases them. A derived fixture adds the label manager for printing from files.
class PrintEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = AppSettingManager::GetInstance();
        ASSERT_NE(settings, nullptr);
        // One copy, density step 0, no margin, no cut and country 0: a test changes just the
        // settings it is about.
        settings->userSettings.printPages = 1;
        settings->userSettings.printDensity = 0;
        settings->userSettings.printMargin = 0;
        settings->userSettings.paperFeedCut = 0;
        settings->userSettings.manufacturingCountry = 0;
        setPrintUi(&ui);
    }
    // Runs before the members are destroyed, so the engine lets go of the fake interface while it
    // still exists, and the singletons and the spooler go while the private root is still there.
    // Settings and databases changed by one test do not reach the next.
    void TearDown() override {
        setPrintUi(nullptr);
        OutputLogSwitch = 0;
        DatabaseManager::destroyInstance();
        AppSettingManager::DestroyInstance();
        platform::setSpoolerBackend(nullptr);
    }

    // A shipping label: two texts, a Code 128 and a QR code.
    static std::unique_ptr<Label> shippingLabel() {
        // The size is in millimetres. The objects lie apart from each other, so a difference in
        // the dots points to one of them.
        auto label = emptyLabel(72, 100);
        label->root->addObject(textObject(u"Order 000123-45", 16, 16, 300, 40, 14).get(), false);
        label->root->addObject(textObject(u"Ship to: 1234 Industrial Avenue", 16, 70, 340, 40, 9).get(),
                               false);
        label->root->addObject(barcodeObject(4, u"VQ-2024", 16, 120, 260, 90).get(), false);
        label->root->addObject(barcodeObject(13, u"kabrix label", 280, 120, 90, 90).get(), false);
        return label;
    }

    // Members are built in this order and destroyed in reverse: the root exists before the others
    // and outlives them.
    kbxtest::TempRoot root;
    FakePrintUi ui;
    AppSettingManager* settings = nullptr;
};

// Returns an empty string for equal images and otherwise a description of the first problem found.
// The width may be larger, because a label 575 dots wide arrives as 72 bytes or 576 dots; the
// height has to match exactly.
std::string compareImage(const Bitmap& expected, const Bitmap& decoded) {
    // The stream carries whole bytes: the dots beyond the label's width are white.
    if (decoded.width < expected.width || decoded.height != expected.height)
        return "decoded " + std::to_string(decoded.width) + " x " + std::to_string(decoded.height) +
               ", expected " + std::to_string(expected.width) + " x " + std::to_string(expected.height);
    const Bitmap inside = decoded.cropped(expected.width, expected.height);
    // The crop drops the padding columns, so equal ink counts before and after it mean that the
    // padding held no black dots.
    if (inkCount(inside) != inkCount(decoded))
        return "ink beyond the label's width";
    return kbxfixture::firstDifference(expected, inside);
}

TEST_F(PrintEngineTest, CurrentSeriesCopiesArriveAsTheDrawnLabel) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    auto label = shippingLabel();
    // Drawn at 203 dpi without a record (-1) and turned clockwise (true). It is drawn before
    // printing, so nothing the run does to the label can slip into the expectation.
    const Bitmap expected = expectedImage(*label, 203, -1, true);
    // A nearly blank expected image would match a nearly blank job, so the comparison below needs
    // a good amount of ink to mean anything.
    ASSERT_GT(inkCount(expected), 1000);
    settings->userSettings.printPages = 3;
    settings->userSettings.paperFeedCut = kCutAfterLastLabel;
    // Switches on the dump of the print data that is read back at the end of this test; teardown
    // switches it off again.
    OutputLogSwitch = 1;

    EXPECT_EQ(PrintLabel(label.get()), 1);
    // Waits for the listener to receive the three jobs, since the print call's return alone does
    // not show what has arrived.
    const auto jobs = printer.waitForJobs(3);
    ASSERT_EQ(jobs.size(), 3u);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto decoded = decodeCurrentSeriesJob(jobs[i]);
        ASSERT_TRUE(decoded.ok()) << "job " << i << ": " << decoded.error;
        EXPECT_EQ(compareImage(expected, decoded.image), "") << "job " << i;
        // A command that is not in the stream is found at index commands.size(), so this has to
        // hold before the index is used.
        ASSERT_LT(decoded.find("DC2 ~"), decoded.commands.size());
        // Step 0 gives 100 percent. If a job's percent were taken as the next job's step, the
        // second job would reach 100 + 5 x 100 and be limited to 130.
        EXPECT_EQ(decoded.commands[decoded.find("DC2 ~")].args, std::vector<int>{100})
            << "job " << i << ": every job turns the dialog's step into a percent afresh";
        const bool cut = decoded.find("GS V") < decoded.commands.size();
        EXPECT_EQ(cut, i == 2) << "job " << i << ": only the run's last job cuts (" << decoded.commandText()
                               << ")";
    }
    ASSERT_EQ(ui.dialogRequests.size(), 1u);
    EXPECT_TRUE(ui.dialogRequests[0].currentSeries);
    EXPECT_EQ(ui.layoutUpdates, 0) << "the printer's model did not change";
    EXPECT_EQ(ui.inPlaceEnds, 4) << "before the dialog and at every job";
    // The first and the last job differ by the cut command, so a dump overwritten by a later job
    // would not match jobs[0].
    if (!startLogFolder.empty()) {
        const auto dump = kbxtest::readFileBytes(startLogFolder / "DrvPrintData.job");
        EXPECT_EQ(kbxtest::firstDifference(jobs[0], dump), "")
            << "the run's first job, replacing older dumps";
    }
}

TEST_F(PrintEngineTest, OlderFamilyJobCarriesTheDrawnLabel) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Older", printer.port());
    auto label = emptyLabel(40, 30);
    label->root->addObject(textObject(u"VQ 40 x 30", 10, 10, 140, 40, 16).get(), false);
    label->root->addObject(barcodeObject(4, u"A-17", 10, 50, 130, 50).get(), false);
    const Bitmap expected = expectedImage(*label, 203, -1, true);
    // The interface's current model and the one chosen in the dialog are both 0, so this run
    // involves no change of model; the next test covers that case.
    ui.modelCode = 0;
    ui.dialog = {true, u"Older", 0};

    EXPECT_EQ(PrintLabel(label.get()), 1);
    const auto jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    const auto decoded = decodeOlderFamilyJob(jobs[0], 384);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The older stream ends after the last printed row.
    Bitmap tail = expected.cropped(expected.width, decoded.image.height);
    // The expected image was cut to the decoded height, so this compares just the rows that were
    // sent.
    EXPECT_EQ(compareImage(tail, decoded.image), "");
    // Equal ink before and after the cut proves that the rows left out at the end were white and
    // that no part of the label was lost.
    EXPECT_EQ(inkCount(tail), inkCount(expected));
    EXPECT_FALSE(ui.dialogRequests.at(0).currentSeries);
}

TEST_F(PrintEngineTest, APrinterChangeRelaysTheLabelEvenWhenCancelled) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    auto label = shippingLabel();
    label->labelProperty.currentSeries = 1;
    // The dialog is cancelled (false) after a printer of model 0 was chosen. The new model is kept
    // all the same: the label leaves the current series and is laid out once more, while nothing
    // is printed.
    ui.dialog = {false, u"Engine", 0};
    EXPECT_EQ(PrintLabel(label.get()), 0);
    EXPECT_EQ(ui.modelCode, 0);
    EXPECT_EQ(label->labelProperty.currentSeries, 0);
    EXPECT_EQ(ui.layoutUpdates, 1);
    EXPECT_EQ(printer.jobsSeen(), 0u);
}

TEST_F(PrintEngineTest, CopiesTimesMarkedRecords) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    Database db;
    // Field numbers start at 1 and the indexes at 0, so index 0 holds the name of field 1.
    db.table.fieldIds.resize(22);
    for (int i = 0; i < 22; ++i)
        db.table.fieldIds[std::size_t(i)].assign(fieldNameOfNumber(i + 1).c_str());
    for (const char16_t* name : {u"Smith", u"Jones", u"Brown"}) {
        DatabaseRecord r;
        r.values[0].assign(name);
        r.printMark = 1;
        db.records.push_back(r);
    }
    // Leaves a gap between the marked records: the engine has to print indexes 0 and 2, and taking
    // the first two records instead would show.
    db.records[1].printMark = 0;
    DatabaseManager::GetInstance()->getDatabase()->databases.push_back(db);

    auto label = emptyLabel(40, 30);
    auto text = textObject(u"To: \u00A0", 10, 10, 140, 40, 16);
    markFieldLinks(*text, 16);
    ASSERT_EQ(text->HasFieldLinks(), 1);
    label->root->addObject(text.get(), false);
    // The third argument is the record's index in the database, not its place among the marked
    // ones, hence 0 and 2.
    const Bitmap first = expectedImage(*label, 203, 0, true);
    const Bitmap third = expectedImage(*label, 203, 2, true);
    // If the linked field did not change the picture, both images would be equal and the order of
    // the jobs could not be checked.
    ASSERT_NE(kbxfixture::firstDifference(first, third), "");
    settings->userSettings.printPages = 2;

    EXPECT_EQ(PrintLabel(label.get()), 1);
    const auto jobs = printer.waitForJobs(4);
    ASSERT_EQ(jobs.size(), 4u);
    // Two marked records times two copies make four jobs, with the copies of one record together:
    // 0, 0, 2, 2 and not 0, 2, 0, 2.
    const Bitmap* order[] = {&first, &first, &third, &third};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto decoded = decodeCurrentSeriesJob(jobs[i]);
        ASSERT_TRUE(decoded.ok()) << "job " << i << ": " << decoded.error;
        EXPECT_EQ(compareImage(*order[i], decoded.image), "") << "job " << i << ": marked records 0 and 2";
    }

    // With a serial number, several records and several copies are refused before any job.
    auto serial = textObject(u"No #", 10, 60, 140, 30);
    auto* p = dynamic_cast<TextProperty*>(serial->property.get());
    p->serialEnabled = 1;
    p->serialReplace.assign(u"#");
    label->root->addObject(serial.get(), false);
    // Two marked records and two copies are still in force, so adding the serial number is all it
    // takes for the run to be refused. The listener's count stays at 4.
    EXPECT_EQ(PrintLabel(label.get()), 0);
    EXPECT_EQ(ui.messages, std::vector<int>{kMsgSerialManyRecords});
    EXPECT_EQ(printer.jobsSeen(), 4u);

    // No marked record: the copies print without a record.
    for (auto& r : DatabaseManager::GetInstance()->getDatabase()->databases.front().records)
        r.printMark = 0;
    // The serial number is still on the label, but without marked records the refusal no longer
    // applies. Two copies bring the total from 4 to 6.
    EXPECT_EQ(PrintLabel(label.get()), 1);
    EXPECT_EQ(printer.waitForJobs(6).size(), 6u);
}

TEST_F(PrintEngineTest, FailedJobsAreReportedAsFailed) {
    kbxtest::LoopbackListener listening;
    struct Row {
        const char* name;
        // Run just before the row's print, because the rows change the one spooler and settings
        // they share.
        std::function<void()> setUp;
        bool jobsExpected;
    };
    // The order matters: the third row deletes the printer that the rows before it set up, and the
    // last one adds it again with a port that works.
    const Row rows[] = {
        {"nothing listens on the port", [] { addTcpPrinter(u"Engine", kbxtest::unusedLoopbackPort()); },
         false},
        {"the port's device cannot be written",
         [] {
             platform::PortInfo port;
             port.portName = u"FILE1:";
             port.monitorName = std::u16string(platform::kLocalPortMonitor);
             // On Linux this device can be opened, but every write to it fails as if the disk were
             // full, so the error comes while the data is written.
             port.device = u"/dev/full";
             ASSERT_EQ(platform::spoolerBackend().setPort(port), ERROR_SUCCESS);
             platform::PrinterInfo p;
             p.printerName = u"Engine";
             p.driverName = u"DNL KBX576VQ";
             p.portName = port.portName;
             ASSERT_EQ(platform::spoolerBackend().setPrinter(p), ERROR_SUCCESS);
         },
         false},
        {"no such printer", [] { platform::spoolerBackend().deletePrinter(u"Engine"); }, false},
        {"the encoder refuses the settings (a margin beyond the head)",
         [&] {
             addTcpPrinter(u"Engine", listening.port());
             // The printer is reachable in this row, so the failure can only come from making the
             // job, and the listener has to stay without one.
             settings->userSettings.printMargin = -10000;
         },
         false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        rows[i].setUp();
        auto label = shippingLabel();
        EXPECT_EQ(PrintLabel(label.get()), 0) << "row " << i << ": " << rows[i].name;
        // A failed job must not be mistaken for a refused barcode, which would put a question to
        // the user.
        EXPECT_EQ(ui.barcodeQuestions, 0) << "row " << i;
    }
    EXPECT_EQ(listening.jobsSeen(), 0u) << "a job the encoder cannot make is not sent";
}

TEST_F(PrintEngineTest, RefusedBarcodesAskAndSerialNumbersStillAdvance) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    auto label = emptyLabel(40, 30);
    auto serial = textObject(u"No #", 10, 10, 140, 30);
    auto* p = dynamic_cast<TextProperty*>(serial->property.get());
    p->serialEnabled = 1;
    p->serialReplace.assign(u"#");
    p->serialStart = 7;
    label->root->addObject(serial.get(), false);
    // By the EAN-13 sum the first twelve digits give 20 + 3 x 23 = 89 and so the check digit 1,
    // but the number ends in 2. The test counts on this barcode being refused.
    label->root->addObject(barcodeObject(8, u"4006381333932", 10, 50, 260, 90).get(), false);
    settings->userSettings.printPages = 3;

    EXPECT_EQ(PrintLabel(label.get()), 0);
    EXPECT_EQ(ui.barcodeQuestions, 1) << "without records the run ends at the first refusal";
    // Three copies were asked for, but the run stops after the first attempt, so the number goes
    // from 7 to 8 and not to 10.
    EXPECT_EQ(p->serialStart, 8u) << "the refused job still advanced the serial number";
    EXPECT_EQ(printer.jobsSeen(), 0u);
}

TEST_F(PrintEngineTest, BarcodeQuestionPerRecordUntilTicked) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    Database db;
    for (int i = 0; i < 3; ++i) {
        DatabaseRecord r;
        r.printMark = 1;
        db.records.push_back(r);
    }
    // All three records are marked. With two copies each there would be six jobs, and the barcode
    // added below makes each one fail.
    DatabaseManager::GetInstance()->getDatabase()->databases.push_back(db);
    auto label = emptyLabel(40, 30);
    auto text = textObject(u"To: \u00A0", 10, 10, 140, 40, 16);
    markFieldLinks(*text, 16);
    label->root->addObject(text.get(), false);
    label->root->addObject(barcodeObject(8, u"4006381333932", 10, 50, 260, 90).get(), false);
    settings->userSettings.printPages = 2;

    struct Row {
        // Each answer holds the Yes or No first and the state of the tick box second.
        std::deque<FakePrintUi::BarcodeAnswer> answers;
        int questions;
        const char* source;
    };
    const Row rows[] = {
        {{{true, false}, {true, false}, {true, false}}, 3, "asked once per record, copies skipped"},
        {{{true, true}}, 1, "the ticked box answers Yes for the rest of the run"},
        {{{false, false}}, 1, "No ends the run"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // The counter runs on between prints, so it is reset for each row. The third row asks
        // again although the second ticked the box: the tick lasts for one run.
        ui.barcodeQuestions = 0;
        ui.barcodeAnswers = rows[i].answers;
        // Yes means going on to the next record, not printing the refused barcode, so the result
        // is 0 for each set of answers.
        EXPECT_EQ(PrintLabel(label.get()), 0) << "row " << i;
        EXPECT_EQ(ui.barcodeQuestions, rows[i].questions) << "row " << i << ": " << rows[i].source;
    }
    EXPECT_EQ(printer.jobsSeen(), 0u);
}

TEST_F(PrintEngineTest, SerialStartPrompts) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    auto label = emptyLabel(40, 30);
    // These pointers are used after the loop's own references are gone, so they stay valid only
    // because the label keeps the objects.
    std::vector<TextProperty*> properties;
    for (float y : {10.0f, 50.0f}) {
        auto o = textObject(u"No #", 10, y, 140, 30);
        auto* p = dynamic_cast<TextProperty*>(o->property.get());
        p->serialEnabled = 1;
        p->serialReplace.assign(u"#");
        p->serialPrompt = 1;
        properties.push_back(p);
        label->root->addObject(o.get(), false);
    }

    // The first prompt is answered with 50 and the second is cancelled. The first text's start
    // number has to return to 1, so the numbers take effect together or not at all.
    ui.serialStarts = {50u, std::nullopt};
    EXPECT_EQ(PrintLabel(label.get()), 0);
    EXPECT_EQ(ui.serialPrompts, 2);
    EXPECT_EQ(properties[0]->serialStart, 1u) << "a cancel undoes the start numbers entered before it";
    EXPECT_EQ(ui.redraws, 0);

    ui.serialStarts = {50u, 60u};
    EXPECT_EQ(PrintLabel(label.get()), 1);
    // The accepted start numbers change what the label shows, so it is redrawn once for both
    // prompts together; the cancelled run above caused no redraw.
    EXPECT_EQ(ui.redraws, 1);
    EXPECT_EQ(properties[0]->serialStart, 51u) << "printed with 50, then advanced";
    // Each text advances from its own start number: one copy takes 60 to 61 while the other goes
    // from 50 to 51.
    EXPECT_EQ(properties[1]->serialStart, 61u);
    EXPECT_EQ(printer.waitForJobs(1).size(), 1u);
}

TEST_F(PrintEngineTest, JobNames) {
    struct Row {
        const char16_t* path;
        bool untitledText;
        const char16_t* expected;
        std::vector<int> messages;
    };
    // The name begins after the last separator of either kind, so the mixed path gives C.kx.
    // Without a path the untitled text is used, and if that is missing too, the name is empty and
    // a message is shown.
    const Row rows[] = {
        {u"C:\\labels\\A.kx", true, u"A.kx", {}},    {u"/home/user/labels/B.kx", true, u"B.kx", {}},
        {u"C:\\mixed/dir\\C.kx", true, u"C.kx", {}}, {u"", true, u"Untitled", {}},
        {u"", false, u"", {kMsgFileOpenFailed}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Messages pile up in the fake interface, so without this a row would also see those of
        // earlier rows.
        ui.messages.clear();
        ui.hasUntitled = rows[i].untitledText;
        Label label;
        label.filePath.assign(rows[i].path);
        EXPECT_TRUE(kbxprint::jobNameOf(label) == rows[i].expected) << "row " << i;
        EXPECT_EQ(ui.messages, rows[i].messages) << "row " << i;
    }
}

// Turning and folding as the label and its type ask, and continuous-paper trimming, read from the job.
TEST_F(PrintEngineTest, TurnFoldAndTrimTable) {
    struct Row {
        std::uint32_t typeId;
        int turnedType;
        int orientation;
        int form;
        // The expected turn, which is also used to work out the expected size. The image is turned
        // when exactly one of two things holds: the label is landscape (1101) or its type is a
        // turned one.
        bool turned;
        const char* source;
    };
    const Row rows[] = {
        {20001, 0, 1102, 1201, false, "portrait on a type without the turned flag: as rendered"},
        {20001, 0, 1101, 1201, true, "landscape on the same type: turned clockwise"},
        {20002, 1, 1101, 1201, false, "landscape on a turned type: as rendered"},
        {20002, 1, 1102, 1201, true, "portrait on a turned type: turned"},
        {20001, 0, 1102, 1202, false, "folded, not turned: twice the height"},
        {20001, 0, 1101, 1202, true, "folded and turned: twice the width"},
        {48100, 0, 1101, 1201, true, "continuous paper, nothing below row 100: 163 rows"},
    };
    // The types have to be registered before the jobs are built, because the turned flag and the
    // device records come from them.
    addLabelType(20001, 0);
    addLabelType(20002, 1);
    addLabelType(48100, 0);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        auto label = emptyLabel(40, 60, r.orientation);
        label->labelTypeId = r.typeId;
        label->labelProperty.labelTypeId = r.typeId;
        label->labelProperty.labelForm = r.form;
        // One small text near the top leaves the rest of the label white, which the
        // continuous-paper row needs for its trimming.
        label->root->addObject(textObject(u"Top", 4, 4, 60, 30, 10).get(), false);
        CKbxLabelDrawer sizes;
        // A separate drawer measures the print canvas, so the expected size does not come from the
        // drawer that builds the job.
        sizes.UpdateCanvas(nullptr, label.get(), 203, 1.0f, TRUE);
        int w = r.turned ? sizes.canvasHeight() : sizes.canvasWidth();
        int h = r.turned ? sizes.canvasWidth() : sizes.canvasHeight();
        // Folding adds a second copy below the image, or beside it when turned, so just one side
        // doubles.
        if (r.form == 1202)
            (r.turned ? w : h) *= 2;
        // Continuous paper is cut after the last inked row but not below 163 rows, whatever the
        // canvas height was.
        if (r.typeId == 48100)
            h = 163;

        CKbxLabelDrawer drawer;
        // Needs a new record for each row: building a job overwrites the density step with a
        // percent, which a second build would take as a step.
        PrintSettingRecord settings;
        std::vector<std::uint8_t> job;
        ASSERT_EQ(kbxprint::buildLabelJob(0, 203, 0x1001, *label, settings, -1, drawer, job),
                  kbxprint::BuildResult::Built)
            << "row " << i;
        const auto decoded = decodeCurrentSeriesJob(job);
        ASSERT_TRUE(decoded.ok()) << "row " << i << ": " << decoded.error;
        // The stream carries whole bytes, so the width is rounded up to a multiple of 8: 315 dots
        // would arrive as 320.
        EXPECT_EQ(decoded.image.width, (w + 7) / 8 * 8) << "row " << i << ": " << r.source;
        EXPECT_EQ(decoded.image.height, h) << "row " << i << ": " << r.source;
        EXPECT_GT(inkCount(decoded.image), 0) << "row " << i;
        // The job builder also fills in the settings from the label's type, here its code and the
        // feed value checked next.
        EXPECT_EQ(settings.labelTypeCode, std::int32_t(r.typeId)) << "row " << i;
        EXPECT_EQ(settings.reverseFeed, 60) << "row " << i << ": the label type's first device record";
    }
}

// The printer starts at the label's top edge and centres the image on its head: the margins the print canvas
// leaves out come back as white rows along the feed and as the difference of the side margins across the
// head, so that every dot lands where the label has it, turned or not.
TEST_F(PrintEngineTest, UnevenMarginsPrintWhereTheLabelHasThem) {
    addLabelType(20001, 0);
    for (const int orientation : {1102, 1101}) {
        auto label = emptyLabel(40, 60, orientation);
        label->labelTypeId = 20001;
        label->labelProperty.labelTypeId = 20001;
        // At 203 dpi these come to about 16, 32, 41 and 8 dots. All four differ, so values taken
        // for one another would move the image.
        label->m1 = 24, label->m2 = 48, label->m3 = 60, label->m4 = 12; // 1/300 inch
        label->root->addObject(textObject(u"Edge", 0, 0, 60, 30, 10).get(), false);
        label->root->addObject(barcodeObject(4, u"M-1", 20, 40, 120, 50).get(), false);
        const bool turned = orientation == 1101;
        const Bitmap expected = expectedImage(*label, 203, -1, turned);
        CKbxLabelDrawer whole; // the label as the screen holds it: print area inside the full label
        whole.UpdateCanvas(nullptr, label.get(), 203, 1.0f, FALSE);
        const RECT area = whole.printArea();
        // The print area's right and bottom are positions on the canvas, so the margins there are
        // what remains up to the canvas edge.
        const int left = int(area.left), top = int(area.top), right = whole.canvasWidth() - int(area.right),
                  bottom = whole.canvasHeight() - int(area.bottom);
        // With nearly equal margins a centred image and a shifted one would look alike, so the
        // test insists on a clear difference in both directions.
        ASSERT_GT(std::abs(left - right), 10) << orientation;
        ASSERT_GT(std::abs(top - bottom), 10) << orientation;

        CKbxLabelDrawer drawer;
        PrintSettingRecord settings;
        std::vector<std::uint8_t> job;
        ASSERT_EQ(kbxprint::buildLabelJob(0, 203, 0x1001, *label, settings, -1, drawer, job),
                  kbxprint::BuildResult::Built);
        const auto decoded = decodeCurrentSeriesJob(job);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        // Along the feed the whole label; across the head the print area and the side margins' difference.
        const int along = turned ? whole.canvasWidth() : whole.canvasHeight();
        // White columns are added on the side with the wider margin only. With 30 dots left, 10
        // right and a print area of 200, the image is 220 wide and the area starts at column 20;
        // with the margins exchanged it starts at 0.
        const int across = expected.width + (turned ? std::abs(top - bottom) : std::abs(left - right));
        EXPECT_EQ(decoded.image.height, along) << orientation;
        EXPECT_EQ(decoded.image.width, (across + 7) / 8 * 8) << orientation;
        // Turned clockwise, the canvas's left margin leads the feed and its bottom margin is the image's
        // left.
        const int x = turned ? std::max(0, bottom - top) : std::max(0, left - right), y = turned ? left : top;
        // Takes the window where the print area should lie out of the decoded image. Positions
        // outside that image are skipped and stay white, so a job that is too small shows up as
        // missing ink and not as a read beyond the bitmap.
        Bitmap placed(expected.width, expected.height);
        for (int yy = 0; yy < expected.height; ++yy)
            for (int xx = 0; xx < expected.width; ++xx)
                if (x + xx < decoded.image.width && y + yy < decoded.image.height)
                    placed.set(xx, yy, decoded.image.black(x + xx, y + yy));
        EXPECT_EQ(kbxfixture::firstDifference(expected, placed), "") << orientation;
        // The window alone would miss stray dots in the margins; equal ink counts rule them out.
        EXPECT_EQ(inkCount(placed), inkCount(decoded.image))
            << orientation << ": no ink outside the print area";
    }
}

TEST_F(PrintEngineTest, DensityAndContentKind) {
    auto type = addLabelType(20001, 0);
    // Each set adds a further kind of object to a plain text. The highest kind present decides, so
    // the last set counts as barcode although it holds a text as well.
    ObjectKindCounts text{2, 0, 0}, other{1, 1, 0}, barcode{1, 1, 1};
    struct Row {
        int modelCode;
        const ObjectKindCounts* counts;
        int step, country;
        int density, kind;
        const char* source;
    };
    // Offsets of device record n: {n, 10 + n, 20 + n} for the first country, the negatives for country 1.
    const Row rows[] = {
        {0x1001, &text, 0, 0, 100, 0, "current series, plain text: record 0"},
        {0x1001, &barcode, 0, 0, 110, 1, "current series takes the 'others' column for barcodes"},
        {0x1001, &other, -5, 0, 85, 1, "five steps down"},
        {0x1001, &text, -5, 0, 75, 0, "current series"},
        {0x1001, &barcode, -5, 1, 70, 1, "country 1 takes the second entry; limited to 70"},
        {0, &barcode, 0, 0, 121, 2, "model 0: record 1, barcodes column"},
        {0, &other, -5, 1, 64, 1, "model 0: limit 50"},
        {1, &other, 5, 0, 130, 2, "model 1: record 3, barcodes column for others; limited to 130"},
        {2, &text, 0, 0, 102, 0, "model 2: record 2"},
        {3, &barcode, 0, 0, 120, 2, "model 3: record 0"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        settings->userSettings.manufacturingCountry = rows[i].country;
        PrintSettingRecord s;
        // The field is input and output at once: the step goes in and the percent comes out.
        s.density = rows[i].step;
        EXPECT_EQ(CalcPrintDensity(rows[i].modelCode, *type, s, *rows[i].counts), 1);
        // The percent is 100 plus the type's offset plus 5 for each step, then limited. Model 0
        // with others, step -5 and country 1 gives 100 - 11 - 25 = 64; the current series with
        // barcodes gives 100 - 10 - 25 = 65, raised to its limit of 70.
        EXPECT_EQ(s.density, rows[i].density) << "row " << i << ": " << rows[i].source;
        EXPECT_EQ(s.contentKind, rows[i].kind) << "row " << i;
    }

    // Without a label type the step still becomes a percent (both encoders take one).
    auto label = emptyLabel(40, 30);
    label->root->addObject(textObject(u"A", 4, 4, 60, 30).get(), false);
    CKbxLabelDrawer drawer;
    PrintSettingRecord s;
    // No type means no offset, so the result is 100 - 3 x 5 = 85.
    s.density = -3;
    std::vector<std::uint8_t> job;
    ASSERT_EQ(kbxprint::buildLabelJob(0, 203, 0x1001, *label, s, -1, drawer, job),
              kbxprint::BuildResult::Built);
    EXPECT_EQ(s.density, 85);
    const auto decoded = decodeCurrentSeriesJob(job);
    ASSERT_LT(decoded.find("DC2 ~"), decoded.commands.size());
    // The percent in the settings has to be the one the printer receives, so it is read from the
    // stream as well.
    EXPECT_EQ(decoded.commands[decoded.find("DC2 ~")].args, std::vector<int>{85});
}

TEST_F(PrintEngineTest, CountObjectKinds) {
    auto label = emptyLabel(40, 30);
    auto band = textObject(u"A", 0, 0, 50, 50);
    // The picture alone turns this text into a barcode for the count; its class stays that of a
    // text.
    band->barcodeMetafile = std::make_unique<platform::BarcodePicture>();
    auto group = RefPtr<CWinGroupLabelObject>::adopt(new CWinGroupLabelObject);
    group->addObject(textObject(u"B", 0, 0, 50, 50).get(), false);
    group->addObject(barcodeObject(4, u"X", 0, 0, 100, 50).get(), false);
    std::vector<RefPtr<LabelObject>> objects{textObject(u"C", 0, 0, 50, 50), band, group};
    // Starts at 1 and not at 0 to show that the function adds to the counts it is given instead of
    // resetting them.
    ObjectKindCounts counts{1, 1, 1};
    // Counts C, the text with the band, and B and X inside the group. The group is entered, but
    // adds nothing of its own.
    EXPECT_EQ(CountObjectKinds(objects, counts), 4) << "groups are not counted themselves";
    EXPECT_EQ(counts.plainText, 1 + 2);
    EXPECT_EQ(counts.barcodes, 1 + 2) << "a text showing a barcode band counts as a barcode";
    EXPECT_EQ(counts.others, 1);
}

TEST_F(PrintEngineTest, TextFilePrintsEachRecord) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    auto label = emptyLabel(40, 30);
    auto text = textObject(u"", 10, 10, 200, 40, 16);
    label->root->addObject(text.get(), false);
    settings->userSettings.printPages = 1;
    // The outer list holds the records and the inner ones their fields. The fields of a record are
    // joined into the one text object, so two records make two jobs and not three.
    EXPECT_EQ(PrintTextFile(label.get(), text.get(), {{u"AB", u"CD"}, {u"X"}}), kTextPrintLastSent);
    const auto jobs = printer.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    const auto a = decodeCurrentSeriesJob(jobs[0]), b = decodeCurrentSeriesJob(jobs[1]);
    ASSERT_TRUE(a.ok() && b.ok());
    // The images are not compared dot by dot here: four letters have to leave more ink than one,
    // which also shows that the order was kept.
    EXPECT_GT(inkCount(a.image), inkCount(b.image)) << "\"ABCD\" joined, then \"X\"";

    // A cancelled dialog has a result of its own, so the caller can tell it from a run that was
    // sent.
    ui.dialog.ok = false;
    EXPECT_EQ(PrintTextFile(label.get(), text.get(), {{u"A"}}), kTextPrintDialogCancelled);
}

} // namespace

namespace {

// The label manager's current label, 30 x 40 mm on an installed label type, with one text.
class LabelManagerPrintTest : public PrintEngineTest {
protected:
    void SetUp() override {
        // The base goes first because the label manager and the label type are set up on its root
        // and settings.
        PrintEngineTest::SetUp();
        RegisterDrawingObjectCreators();
        labels = LabelManager::GetInstance();
        ASSERT_NE(labels, nullptr);
        addLabelType(20001, 0);
        // The manager owns this label; the pointer is no longer valid once teardown destroys the
        // manager.
        current = labels->getCurrentLabel();
        // Millimetres turned into 1/300 inch: 30 mm become about 354 units and the 40 mm below
        // about 472.
        current->width = 30 / 25.4f * 300;
        current->length = 40 / 25.4f * 300;
        current->labelTypeId = 20001;
    }
    void TearDown() override {
        // The reverse of setup: the manager and its labels go before the settings and databases
        // that the base releases.
        LabelManager::DestroyInstance();
        PrintEngineTest::TearDown();
    }
    LabelManager* labels = nullptr;
    Label* current = nullptr;
};

TEST_F(LabelManagerPrintTest, LabelFilesPrintCopiesAndSkipUnreadableOnes) {
    kbxtest::LoopbackListener printer;
    addTcpPrinter(u"Engine", printer.port());
    // Stored with 72 units per inch: the engine scales the objects to 96 before printing.
    current->coordinateResolution = 72;
    current->root->addObject(textObject(u"From a file", 12, 12, 150, 45, 14).get(), false);
    std::filesystem::create_directories(platform::toNativePath(u"C:\\labels"));
    // Saving to disk first makes the print read the label back from the file instead of using the
    // one in memory.
    ASSERT_EQ(labels->saveLabel(u"C:\\labels\\Files.kx", true, LabelSaveUser), 0u);

    auto same = emptyLabel(30, 40);
    same->labelTypeId = 20001;
    // The stored object in units of 96 per inch: 12 x 96 / 72 = 16, 150 becomes 200 and 45 becomes
    // 60. The font size stays 14.
    same->root->addObject(textObject(u"From a file", 16, 16, 200, 60, 14).get(), false);
    const Bitmap expected = expectedImage(*same, 203, -1, true);
    settings->userSettings.printPages = 2;

    // The result is 1 although the first file is missing: an unreadable file is reported and
    // passed over without ending the run.
    EXPECT_EQ(PrintLabelFiles({u"C:\\labels\\Missing.kx", u"C:\\labels\\Files.kx"}), 1);
    EXPECT_EQ(ui.messages, std::vector<int>{kMsgFileOpenFailed}) << "the missing file, then the next one";
    ASSERT_EQ(ui.dialogRequests.size(), 1u);
    // One dialog serves the whole list of files, so it is given no label.
    EXPECT_EQ(ui.dialogRequests[0].label, nullptr);
    const auto jobs = printer.waitForJobs(2);
    // One readable file times two copies; the missing file adds no job.
    ASSERT_EQ(jobs.size(), 2u);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto decoded = decodeCurrentSeriesJob(jobs[i]);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        EXPECT_EQ(compareImage(expected, decoded.image), "") << "job " << i;
    }
}

TEST_F(LabelManagerPrintTest, FilePrintCopyInTheWorkFolder) {
    current->root->addObject(textObject(u"Copy", 12, 12, 150, 45, 14).get(), false);
    ui.selectedRow = 3;
    std::u16string path;
    Label* copy = nullptr;
    // Returns the path and the copy through its arguments. The copy is a label of its own beside
    // the current one, and the test has to close it.
    ASSERT_EQ(PrepareFilePrint(path, copy), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(path.ends_with(u"\\Untitled")) << "a label without a path takes the untitled name";
    EXPECT_TRUE(std::filesystem::exists(platform::toNativePath(path)));
    EXPECT_EQ(copy->selectedRecordIndex, 2) << "the selected row less the header row";
    // Saving the copy under a new name must not rename the label being edited, or a later save
    // would go to the work folder.
    EXPECT_EQ(current->filePath.view(), u"") << "the current label keeps its own path";
    ASSERT_TRUE(copy->root);
    EXPECT_EQ(copy->root->objects().size(), 1u);
    // The copy is given back through the manager, which takes the pointer's address.
    EXPECT_EQ(labels->closeLabel(&copy), 0u);
}

} // namespace
