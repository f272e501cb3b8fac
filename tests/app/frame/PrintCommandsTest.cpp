// The view's print commands in the started application: Print and File Print through the real print dialog
// (driven by control id) and the built-in spooler to a loopback printer, the jobs decoded as the printer
// reads them; the dialog's printer becoming the application's model code; File Print's record lines and the
// label left as it was.

#include "LabelTestSupport.h"
#include "LoopbackListener.h"
#include "ModalSupport.h"
#include "PrintStreamDecoder.h"
#include "TestPrinters.h"

#include "app/print/KbxPrintEngine.h"
#include "app/printdlg/CPrintDlg.h"
#include "platform/spooler/Spooler.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>

using namespace frametest;

namespace {

std::vector<std::u16string> g_records;
int g_selections = 0;
bool selectScripted(const std::u16string&, std::vector<std::u16string>& marked) {
    ++g_selections;
    marked = g_records;
    return true;
}

class PrintCommandsTest : public LabelAppTest {
protected:
    void SetUp() override {
        LabelAppTest::SetUp();
        if (HasFatalFailure())
            return; // the application did not start: nothing below may run
        platform::setSpoolerBackend(nullptr);
        settings()->userSettings.printPages = 1;
        settings()->userSettings.printDensity = 0;
        g_records.clear();
        g_selections = 0;
        CKBXView::setRecordSelectionDialog(&selectScripted);
    }
    void TearDown() override {
        CKBXView::setRecordSelectionDialog(nullptr);
        platform::setSpoolerBackend(nullptr);
        LabelAppTest::TearDown();
    }

    // A built-in printer of the older family (no printer API check) on a loopback port.
    static void addPrinter(const std::u16string& name, int port) {
        kbxtest::addTcpPrinter(name, port, u"Kabrix Printer 376");
    }

    static int ink(const kbxfixture::Bitmap& b) {
        int n = 0;
        for (auto d : b.dots)
            n += d;
        return n;
    }
};

TEST_F(PrintCommandsTest, PrintSendsOneDecodableJobPerCopyAndTakesTheDialogsModel) {
    kbxtest::LoopbackListener printer;
    addPrinter(u"Desk", printer.port());
    RefPtr<LabelObject> box = makeObject(LabelObjectKind::Illust, 20, 10, 60, 30, 2);
    ASSERT_EQ(document->InsertObject(box.get(), -1, true), 1);
    app().SavedPrinterModel = 3;

    QString dialogName;
    answerPrintDialog(2, true, &dialogName);
    ASSERT_TRUE(app().router().execute(CKBXView::kPrintLabel));
    EXPECT_EQ(dialogName, QStringLiteral("1012"));
    EXPECT_EQ(app().PrintRunning, 0);
    EXPECT_EQ(app().SavedPrinterModel, 0) << "the dialog's printer is the application's model from now on";

    const auto jobs = printer.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto decoded = kbxfixture::decodeOlderFamilyJob(jobs[i], 384);
        ASSERT_TRUE(decoded.ok()) << "job " << i << ": " << decoded.error;
        EXPECT_GT(ink(decoded.image), 100) << "job " << i << ": the rectangle is printed";
        EXPECT_EQ(jobs[i], jobs[0]) << "job " << i << ": copies are alike";
    }
    EXPECT_EQ(currentLabel()->root->objects().size(), 1u);
}

TEST_F(PrintCommandsTest, CancelInThePrintDialogSendsNothing) {
    kbxtest::LoopbackListener printer;
    addPrinter(u"Desk", printer.port());
    answerPrintDialog(1, false);
    ASSERT_TRUE(app().router().execute(CKBXView::kPrintLabel));
    EXPECT_EQ(printer.jobsSeen(), 0u);
    EXPECT_EQ(app().PrintRunning, 0);
}

TEST_F(PrintCommandsTest, FilePrintGivesCopiesTimesRecordsJobsAndLeavesTheLabelAlone) {
    kbxtest::LoopbackListener printer;
    addPrinter(u"Desk", printer.port());
    RefPtr<LabelObject> box = makeObject(LabelObjectKind::Illust, 4, 4, 20, 20, 2);
    ASSERT_EQ(document->InsertObject(box.get(), -1, true), 1);
    document->SetModifiedFlag(false);
    const std::string data = (root.path() / "records.txt").string();
    std::ofstream(data) << "Smith\nJones\nBrown\n";
    prompts.push_back(QString::fromStdString(data).toStdU16String());
    g_records = {u"Smith", u"Jones\r\nSenior", u"Brown"};
    const std::u16string pathBefore = currentLabel()->filePath.str();

    answerPrintDialog(2, true);
    ASSERT_TRUE(app().router().execute(CKBXView::kPrintDataFile));
    EXPECT_EQ(g_selections, 1);
    const auto jobs = printer.waitForJobs(6);
    ASSERT_EQ(jobs.size(), 6u) << "three records, two copies each";
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const auto decoded = kbxfixture::decodeOlderFamilyJob(jobs[i], 384);
        ASSERT_TRUE(decoded.ok()) << "job " << i << ": " << decoded.error;
    }
    EXPECT_EQ(jobs[0], jobs[1]);
    EXPECT_EQ(jobs[2], jobs[3]);
    EXPECT_EQ(jobs[4], jobs[5]);
    EXPECT_NE(jobs[0], jobs[2]) << "each record prints its own text";
    EXPECT_NE(jobs[2], jobs[4]);
    EXPECT_EQ(currentLabel()->root->objects().size(), 1u) << "the text added for the print stays in the copy";
    EXPECT_EQ(currentLabel()->filePath.str(), pathBefore) << "the label's path does not change";
    EXPECT_FALSE(document->IsModified());
}

TEST_F(PrintCommandsTest, FilePrintCancelledAtTheFileDialogPrintsNothing) {
    ASSERT_TRUE(app().router().execute(CKBXView::kPrintDataFile));
    EXPECT_EQ(promptsShown, 1);
    EXPECT_EQ(g_selections, 0);
}

TEST(PrintRecordLines, SplitAtEveryLineBreak) {
    struct Row {
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const Row rows[] = {
        {u"A\r\nB\r\n", {u"A\r", u"B\r", u""}},
        {u"A\nB", {u"A\r", u"B"}},
        {u"", {u""}},
        {u"A\rB\n\nC", {u"A\r", u"B\r", u"\r", u"C"}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(CKBXView::SplitRecordLines(rows[i].text), rows[i].lines) << "row " << i;
}

} // namespace
