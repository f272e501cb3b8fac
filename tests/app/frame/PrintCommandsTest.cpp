// The view's print commands in the started application: Print and File Print through the real print dialog
// (driven by control id) and the built-in spooler to a loopback printer, the jobs decoded as the printer
// reads them; the dialog's printer becoming the application's model code; File Print's record lines and the
// label left as it was.

#include "LabelTestSupport.h"
#include "LoopbackListener.h"
#include "ModalSupport.h"
#include "PrintStreamDecoder.h"
#include "TestPrinters.h"

#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/editing/property/CMsgBarcodeError.h"
#include "app/frame/CEditInputWnd.h"
#include "app/print/KbxPrintEngine.h"
#include "app/printdlg/CPrintDlg.h"
#include "app/render/CWinTextLabelObject.h"
#include "platform/spooler/Spooler.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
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

    // Label > New with the label type chosen in the dialog, the earlier label not saved.
    void newLabelOfType(int id) {
        boxes.answers = {mb::IDNO};
        answerNewLabelDialog(id);
        ASSERT_TRUE(app().router().execute(57600));
        ASSERT_EQ(int(currentLabel()->labelTypeId), id);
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

// A merge print whose second record is no EAN-13: the barcode error question comes once, and only its No
// ends the run; Yes, Escape and closing its window print the third record as well.
TEST_F(PrintCommandsTest, OnlyNoToTheBarcodeErrorQuestionEndsTheMergePrint) {
    kbxtest::LoopbackListener printer;
    addPrinter(u"Desk", printer.port());
    Database db;
    db.table.fieldIds.resize(kDatabaseFieldCount);
    for (int i = 0; i < int(kDatabaseFieldCount); ++i)
        db.table.fieldIds[std::size_t(i)].assign(fieldNameOfNumber(i + 1).c_str());
    for (const char16_t* value : {u"4006381333931", u"NOT-A-NUMBER", u"9780201379624"}) {
        DatabaseRecord r;
        r.values[0].assign(value);
        r.printMark = 1;
        db.records.push_back(r);
    }
    auto& current = DatabaseManager::GetInstance()->getDatabase()->databases;
    if (current.empty())
        current.push_back(db);
    else
        current.front() = db;
    RefPtr<LabelObject> code = makeObject(LabelObjectKind::Barcode, 10, 5, 150, 60);
    auto* ean = dynamic_cast<BarcodeLabelObject*>(code.get());
    ean->kindProperty()->barcodeKind = 8; // EAN-13
    ean->kindProperty()->data.assign(u"\u00A0");
    ean->kindProperty()->fieldLinks = {0};
    CWinLabelObject::from(code.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(code.get(), -1, true), 1);

    struct Row {
        const char* answer;
        std::function<void(QWidget*)> act;
        std::size_t jobs;
    };
    const auto click = [](int id) {
        return [id](QWidget* question) {
            if (auto* b = question->findChild<QPushButton*>(QString::number(id)))
                b->click();
        };
    };
    const Row rows[] = {
        {"Yes", click(CMsgBarcodeError::kYesId), 2},
        {"No", click(CMsgBarcodeError::kNoId), 1},
        {"Escape", [](QWidget* question) { QTest::keyClick(question, Qt::Key_Escape); }, 2},
        {"closed", [](QWidget* question) { question->close(); }, 2},
    };
    std::size_t seen = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        QString asked;
        whenModal([&](QWidget* dialog) {
            // The question comes after the print dialog.
            whenModal([&](QWidget* question) {
                asked = question->objectName();
                row.act(question);
            });
            dialog->findChild<QPushButton*>(QString::number(CPrintDlg::IDC_OK))->click();
        });
        ASSERT_TRUE(app().router().execute(CKBXView::kPrintLabel));
        EXPECT_EQ(asked, QString::number(CMsgBarcodeError::kTemplateId)) << "the question was asked";
        seen += row.jobs;
        EXPECT_EQ(printer.waitForJobs(seen).size(), seen);
    }
}

// Every delivered label type, the continuous stock among them: Label > New gives a label whose default text
// lies on it, and the text printed on a printer of the series is ink inside the printed label.
TEST_F(PrintCommandsTest, EveryLabelTypeGivesANewLabelWhoseTextPrintsOnIt) {
    kbxtest::LoopbackListener printer;
    kbxtest::addTcpPrinter(u"Series", printer.port(), u"DNL KBX576VQ");
    std::vector<std::shared_ptr<KBXLabelType>> types = settings()->labelTypeList;
    ASSERT_EQ(types.size(), 54u);
    // The label types outlive the test: each one's chosen entry goes back as it was, with the printer.
    struct Restore {
        std::vector<std::pair<std::shared_ptr<KBXLabelType>, std::uint32_t>> entries;
        std::int32_t model;
        ~Restore() {
            for (auto& [type, entry] : entries) {
                type->selectedEntry = entry;
                if (entry < type->dataEntries.size())
                    type->currentData = type->dataEntries[entry];
            }
            frametest::app().SavedPrinterModel = model;
            // A printer of the series left behind would be the saved printer of the tests after this one.
            platform::spoolerBackend().deletePrinter(u"Series");
            platform::spoolerBackend().deletePort(u"IP_Series");
        }
    } restore{{}, app().SavedPrinterModel};
    for (const auto& type : types)
        restore.entries.emplace_back(type, type->selectedEntry);
    app().SavedPrinterModel = 0x1001; // the linerless stock is offered for the current series
    std::size_t jobs = 0;
    for (const auto& type : types) {
        const int id = int(type->labelTypeId);
        SCOPED_TRACE("label type " + std::to_string(id));
        newLabelOfType(id);
        Label* label = currentLabel();
        ASSERT_EQ(int(label->labelTypeId), id);
        ASSERT_EQ(label->root->objects().size(), 1u) << "the default text";
        auto* text = dynamic_cast<CWinTextLabelObject*>(label->root->objects().front().get());
        ASSERT_NE(text, nullptr);
        float maxX = 0, maxY = 0;
        CKBXDoc::placementLimits(*label, maxX, maxY);
        ASSERT_GT(maxX, 0);
        ASSERT_GT(maxY, 0);
        FloatPair at, size;
        text->GetPosition(at, 1.0f);
        text->GetSize(size, 1.0f);
        EXPECT_GE(at.x, 0);
        EXPECT_GE(at.y, 0);
        EXPECT_LE(at.x + size.x, maxX + 1) << "inside the label's print area";
        EXPECT_LE(at.y + size.y, maxY + 1);

        // Typed into the default text, as a user does.
        ASSERT_EQ(view->EditTextObject(text), 1);
        QTest::keyClicks(view->inPlaceEditorWindow(), QStringLiteral("KBX"));
        ASSERT_EQ(view->EditTextObject(nullptr), 1);
        ASSERT_NE(text->text.getText(), nullptr);
        ASSERT_EQ(std::u16string(text->text.getText()), u"KBX");
        PrintSettingRecord record;
        record.totalJobs = 1;
        int barcodeError = 0;
        EXPECT_EQ(PrintLabelJob(0, u"Series", 0x1001, label, record, &barcodeError, -1), 1);
        const auto sent = printer.waitForJobs(++jobs);
        ASSERT_EQ(sent.size(), jobs);
        const kbxfixture::DecodedJob job = kbxfixture::decodeCurrentSeriesJob(sent.back());
        ASSERT_TRUE(job.ok()) << job.error;
        EXPECT_GT(ink(job.image), 20)
            << "the text is printed; " << job.commandText() << " image " << job.image.width << "x"
            << job.image.height << " text at " << at.x << "," << at.y << " size " << size.x << "x" << size.y;
        // The raster is the label's print area, across the head as the stock runs.
        const float across = std::min(label->width, float(type->currentData.width)) * 203.0f / 300.0f;
        EXPECT_LE(job.image.width, int(std::max(across, label->length * 203.0f / 300.0f)) + 8);
    }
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
