// Label > Print as a user runs it, with nothing faked on the road: the print dialog, the printer API library
// (which asks a current-series printer for its status through the SDK client library and the SDK service
// program) and the spooler's job, to a printer emulator of each family. The emulator's picture of the label
// must read back as the label's barcode and carry the text.

#include "ModalSupport.h"
#include "PrintStreamDecoder.h"
#include "PrivateCupsd.h"
#include "SdkServiceRun.h"
#include "ShellRun.h"
#include "ViewEditSupport.h"
#include "WaitUntil.h"

#include "Models/Common/KbxModelCodes.h"
#include "Models/core/Application/KbxLabelType.h"
#include "Models/core/Database/KbxDatabaseManager.h"
#include "Models/core/KbxAppSettingManager.h"
#include "Models/core/KbxLabelManager.h"
#include "Models/core/Label/LabelObject/KbxBarcodeLabelObject.h"
#include "Models/core/Label/LabelObject/KbxFieldLink.h"
#include "app/database/CDBCooperationDlg.h"
#include "app/database/CDBCooperationGrid.h"
#include "app/database/CDBGridRowHeader.h"
#include "app/database/CDatabaseGrid.h"
#include "app/database/CDatabasePane.h"
#include "app/database/CMiniGridColumnHeader.h"
#include "app/frame/CEditInputWnd.h"
#include "app/printdlg/CPrintDlg.h"
#include "app/printdlg/PrintDlgMessage.h"
#include "app/printdlg/PrintDlgText.h"
#include "app/render/CDC.h"
#include "app/render/CKbxLabelDrawer.h"
#include "app/render/CWinTextLabelObject.h"
#include "emulator/PrinterEmulator.h"
#include "platform/codepage/CodePage.h"
#include "platform/kernel/KernelObjects.h"
#include "platform/paths/KnownFolders.h"
#include "platform/process/Process.h"
#include "platform/spooler/Spooler.h"
#include "tools/kbxprinter/PrinterTool.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace frametest;

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kImportCommand = 33606; // Database > Import

// A printer emulator on an address of its own in 127/8, on the ports a printer of the series uses.
class RunningEmulator {
public:
    explicit RunningEmulator(const fs::path& labels) {
        static std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
        std::uniform_int_distribution<int> part(1, 254);
        for (int attempt = 0; attempt < 5 && !emulator_; ++attempt) {
            kbxfixture::PrinterEmulator::Options o;
            o.device.labelFolder = labels;
            o.bindAddress = "127." + std::to_string(part(random)) + "." + std::to_string(part(random)) + "." +
                            std::to_string(part(random));
            o.verbose = false;
            o.idleTimeoutMs = 5000;
            auto e = std::make_unique<kbxfixture::PrinterEmulator>(o);
            std::string error;
            if (e->listen(error)) {
                emulator_ = std::move(e);
                address_ = o.bindAddress;
            }
        }
        if (emulator_)
            thread_ = std::thread([this] { emulator_->run(stop_); });
    }
    ~RunningEmulator() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    bool listening() const { return emulator_ != nullptr; }
    const std::string& address() const { return address_; }
    int printed() const { return emulator_->finishedJobs(); }

private:
    std::unique_ptr<kbxfixture::PrinterEmulator> emulator_;
    std::string address_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Decoded {
    std::string text;
    ZXing::BarcodeFormat format = ZXing::BarcodeFormat::None;
};

Decoded decode(const QImage& picture) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result r =
        ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                            ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                           hints);
    return r.isValid() ? Decoded{r.text(), r.format()} : Decoded{};
}

int inkIn(const QImage& image, QRect box) {
    box = box.intersected(image.rect());
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

class PrintRoadTest : public ViewEditTest {
protected:
    void addPrinter(const std::u16string& name, const std::u16string& driver, const std::string& address) {
        platform::PortInfo port;
        port.portName = u"IP_" + platform::utf8ToUtf16(address);
        port.monitorName = std::u16string(platform::kStandardTcpIpMonitor);
        port.hostAddress = platform::utf8ToUtf16(address);
        port.portNumber = 9100;
        ASSERT_EQ(platform::spoolerBackend().setPort(port), ERROR_SUCCESS);
        platform::PrinterInfo printer;
        printer.printerName = name;
        printer.driverName = driver;
        printer.portName = port.portName;
        printer.resolution = 203;
        ASSERT_EQ(platform::spoolerBackend().setPrinter(printer), ERROR_SUCCESS);
    }
    // Label > Print, the printer chosen in the dialog, OK.
    void printTo(const QString& printer) {
        whenModal([printer](QWidget* dialog) {
            auto* list = dialog->findChild<QComboBox*>(QString::number(CPrintDlg::IDC_PRINTER_LIST));
            ASSERT_NE(list, nullptr);
            const int index = list->findText(printer);
            ASSERT_GE(index, 0) << printer.toStdString() << " is offered";
            list->setCurrentIndex(index);
            emit list->activated(index);
            dialog->findChild<QPushButton*>(QString::number(CPrintDlg::IDC_OK))->click();
        });
        ASSERT_TRUE(choose(CKBXView::kPrintLabel));
    }
    // A text linked to the second field and a QR code linked to the first, as the pane's field drop leaves
    // them.
    void placeLinkedObjects() {
        RefPtr<LabelObject> text = makeObject(LabelObjectKind::Text, 10, 10, 130, 40);
        auto* words = dynamic_cast<CWinTextLabelObject*>(text.get());
        words->text.initialize(u"\u00A1");
        KBXStringAttribute mark;
        mark.faceName.assign(u"DejaVu Sans");
        mark.pointSize = 14;
        mark.fieldLinkMark = 1;
        words->text.setAttribute(0, 1, mark);
        words->Refresh();
        words->UpdateContents();
        ASSERT_EQ(words->HasFieldLinks(), 1);
        ASSERT_EQ(document->InsertObject(text.get(), -1, true), 1);
        RefPtr<LabelObject> code = makeObject(LabelObjectKind::Barcode, 150, 5, 80, 80);
        auto* qr = dynamic_cast<BarcodeLabelObject*>(code.get());
        qr->kindProperty()->barcodeKind = 13;
        qr->kindProperty()->data.assign(u"\u00A0");
        qr->kindProperty()->fieldLinks = {0};
        CWinLabelObject::from(code.get())->UpdateContents();
        ASSERT_EQ(document->InsertObject(code.get(), -1, true), 1);
    }
    // Label > Print to the printer with every question answered yes, until the emulator has printed count
    // labels in all.
    void printFromView(const QString& printer, const RunningEmulator& emulator, int count) {
        boxes.answers = {mb::IDYES, mb::IDYES};
        printdlg::setMessageBoxHook([](QWidget*, int, unsigned) { return printdlg::kIdYes; });
        printTo(printer);
        printdlg::setMessageBoxHook({});
        kbxtest::waitUntil([&] { return emulator.printed() >= count; });
        ASSERT_EQ(emulator.printed(), count);
    }
    // The current label saved as a label file under the root's C:\labels.
    fs::path saveLabelFile(const char* name) {
        const fs::path file = root.path() / "C" / "labels" / name;
        fs::create_directories(file.parent_path());
        EXPECT_EQ(LabelManager::GetInstance()->saveLabelCopy(platform::toWindowsPath(file).c_str(), true,
                                                             LabelSaveUser),
                  0u);
        return file;
    }
    // The example program kbxlabel prints the file on the printer, until the emulator has printed count
    // labels in all.
    void printWithKbxLabel(const fs::path& file, const char* printer, const RunningEmulator& emulator,
                           int count) {
        platform::ProcessStart how;
        how.program = kbxtest::builtBinFolder() / "kbxlabel";
        how.arguments = {"--printer", printer, file.string()};
        how.error = platform::StandardStream::toFile(root.path() / "kbxlabel.err");
        platform::Process program;
        ASSERT_EQ(platform::Process::start(how, program), ERROR_SUCCESS);
        ASSERT_EQ(program.wait(60000), WAIT_OBJECT_0);
        const auto err = kbxtest::readFileBytes(root.path() / "kbxlabel.err");
        EXPECT_EQ(program.exitCode(), 0) << std::string(err.begin(), err.end());
        kbxtest::waitUntil([&] { return emulator.printed() >= count; });
        ASSERT_EQ(emulator.printed(), count);
    }
    // The label service the printer API library started ends with the root's exit event.
    static void endLabelService() {
        platform::KernelHandle exitEvent;
        platform::createEvent(u"Local\\DnlSdkKxm_Exit", true, false, exitEvent);
        platform::setEvent(exitEvent);
    }
    // Label > Print to the printer with the print dialog's and the application's questions answered yes;
    // returns the messages shown on the way. "The printer cannot be connected." leaves the dialog open on
    // its printer: the dialog is then cancelled, so that the print ends.
    std::string printAnsweringYes(const QString& printer) {
        boxes.answers = {mb::IDYES, mb::IDYES};
        boxes.shown.clear();
        std::string message;
        printdlg::setMessageBoxHook([&message](QWidget* dialog, int id, unsigned) {
            message += "print dialog message " + std::to_string(id) + "; ";
            if (id == printdlg::kPrinterNotConnected && dialog)
                QTimer::singleShot(0, dialog->window(), [window = dialog->window()] {
                    if (auto* d = qobject_cast<QDialog*>(window))
                        d->reject();
                });
            return printdlg::kIdYes;
        });
        printTo(printer);
        printdlg::setMessageBoxHook({});
        for (const auto& box : boxes.shown)
            message += box.text.toStdString() + "; ";
        return message;
    }
};

// The emulator's files of one kind (.png pictures, .prn bytes), in the order it printed the labels.
std::vector<fs::path> filesEndingWith(const fs::path& folder, const char* extension) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The emulator's pictures of the labels it printed, in the order it printed them.
std::vector<QImage> pictures(const fs::path& folder) {
    std::vector<QImage> out;
    for (const fs::path& png : filesEndingWith(folder, ".png"))
        out.emplace_back(QString::fromStdString(png.string()));
    return out;
}

QImage lastPicture(const fs::path& folder) {
    const std::vector<QImage> all = pictures(folder);
    return all.empty() ? QImage() : all.back();
}

TEST_F(PrintRoadTest, ALabelPrintedFromTheViewArrivesAtEitherFamilysPrinterAsItsBarcodeAndText) {
    platform::setSpoolerBackend(nullptr);
    RunningEmulator current(root.path() / "current"), older(root.path() / "older");
    ASSERT_TRUE(current.listening() && older.listening());
    addPrinter(u"Kabrix VQ", u"DNL KBX576VQ", current.address());
    addPrinter(u"Kabrix 376", u"Kabrix Printer 376", older.address());
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");

    RefPtr<LabelObject> text = makeObject(LabelObjectKind::Text, 10, 10, 120, 40);
    dynamic_cast<CWinTextLabelObject*>(text.get())->text.initialize(u"SHIP TO");
    if (TextProperty* p = dynamic_cast<CWinTextLabelObject*>(text.get())->kindProperty())
        p->pointSize = 20;
    CWinLabelObject::from(text.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(text.get(), -1, true), 1);
    RefPtr<LabelObject> code = makeObject(LabelObjectKind::Barcode, 10, 70, 200, 60);
    dynamic_cast<BarcodeLabelObject*>(code.get())->kindProperty()->data.assign(u"KBX39");
    CWinLabelObject::from(code.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(code.get(), -1, true), 1);

    const struct {
        QString printer;
        fs::path labels;
        const RunningEmulator& emulator;
    } rows[] = {{QStringLiteral("Kabrix VQ"), root.path() / "current", current},
                {QStringLiteral("Kabrix 376"), root.path() / "older", older}};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        const auto& r = rows[row];
        boxes.answers = {mb::IDYES, mb::IDYES}; // printing on a printer of the other family
        boxes.shown.clear();
        std::string message;
        // The print dialog's own questions (a printer of the other family) are answered yes; a message
        // such as "the printer does not answer" ends the print and is named in the failure.
        printdlg::setMessageBoxHook([&message](QWidget*, int id, unsigned) {
            message += "print dialog message " + std::to_string(id) + "; ";
            return printdlg::kIdYes;
        });
        printTo(r.printer);
        printdlg::setMessageBoxHook({});
        for (const auto& box : boxes.shown)
            message += box.text.toStdString() + "; ";
        kbxtest::waitUntil([&] { return r.emulator.printed() >= 1; });
        ASSERT_EQ(r.emulator.printed(), 1) << "row " << row << ": " << message;
        const QImage picture = lastPicture(r.labels);
        ASSERT_FALSE(picture.isNull()) << "row " << row << ": the emulator read the job as a label";
        const Decoded d = decode(picture);
        EXPECT_EQ(d.text, "KBX39") << "row " << row;
        EXPECT_EQ(d.format, ZXing::BarcodeFormat::Code39) << "row " << row;
        // The text stands above the barcode on the label; whichever way the label runs on the paper, its
        // part of the picture holds ink outside the barcode's bars.
        EXPECT_GT(inkIn(picture, picture.rect()), 2000) << "row " << row;
    }
    EXPECT_TRUE(service.running()) << "the service served both prints";
}

// The 58 mm liner-free continuous stock: Label > New, a word typed into the label's default text, Label >
// Print to the series' printer: the emulator's label holds the word's ink.
TEST_F(PrintRoadTest, ANewLabelOfContinuousStockPrintsItsText) {
    platform::setSpoolerBackend(nullptr);
    RunningEmulator emulator(root.path() / "continuous");
    ASSERT_TRUE(emulator.listening());
    addPrinter(u"Kabrix VQ", u"DNL KBX576VQ", emulator.address());
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");
    // The application object outlives the test: its saved printer would be the next test's.
    struct Restore {
        std::int32_t model;
        ~Restore() { frametest::app().SavedPrinterModel = model; }
    } restore{app().SavedPrinterModel};
    app().SavedPrinterModel = 0x1001; // the linerless stock is offered for the current series
    boxes.answers = {mb::IDNO};
    answerNewLabelDialog(48005);
    ASSERT_TRUE(choose(57600));
    ASSERT_EQ(currentLabel()->labelTypeId, 48005u);
    ASSERT_EQ(currentLabel()->root->objects().size(), 1u);
    LabelObject* text = currentLabel()->root->objects().front().get();
    ASSERT_EQ(view->EditTextObject(text), 1);
    QTest::keyClicks(view->inPlaceEditorWindow(), QStringLiteral("KBX 58"));
    ASSERT_EQ(view->EditTextObject(nullptr), 1);

    const std::string message = printAnsweringYes(QStringLiteral("Kabrix VQ"));
    for (int i = 0; i < 500 && emulator.printed() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(emulator.printed(), 1) << message;
    const QImage label = lastPicture(root.path() / "continuous");
    ASSERT_FALSE(label.isNull());
    EXPECT_GT(inkIn(label, label.rect()), 200) << "the typed text is on the printed label";
}

// Label > Print of two copies with each cut choice the print dialog offers, on die-cut and on continuous
// stock, to the series' printer: the bytes of every label the emulator printed end with the paper end of its
// stock and choice. Die-cut: fed to the next label (GS FF) and cut (GS V 0), the first copy uncut when only
// the last label is cut. Continuous: cut at the end (GS V 65 0), or fed on (ESC J 100) between copies cut
// only after the last.
TEST_F(PrintRoadTest, EachCutChoiceOfThePrintDialogEndsEveryLabelWithItsCut) {
    platform::setSpoolerBackend(nullptr);
    const fs::path labels = root.path() / "cuts";
    RunningEmulator emulator(labels);
    ASSERT_TRUE(emulator.listening());
    addPrinter(u"Kabrix VQ", u"DNL KBX576VQ", emulator.address());
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");
    struct Restore {
        std::int32_t model;
        std::int16_t cut, pages;
        ~Restore() {
            frametest::app().SavedPrinterModel = model;
            settings()->userSettings.paperFeedCut = cut;
            settings()->userSettings.printPages = pages;
        }
    } restore{app().SavedPrinterModel, settings()->userSettings.paperFeedCut,
              settings()->userSettings.printPages};
    app().SavedPrinterModel = 0x1001; // the liner-free stock is offered for the current series
    struct Row {
        int type;
        int choice; // in the dialog's cut list: cut each label, cut after the last label
        const char* first;
        const char* last;
    };
    const Row rows[] = {
        {40001, 0, "GS FF, GS V 0", "GS FF, GS V 0"}, // die-cut
        {40001, 1, "GS FF", "GS FF, GS V 0"},
        {47201, 0, "GS FF, GS V 0", "GS FF, GS V 0"}, // the 57 mm die-cut stock
        {48005, 0, "GS V 65 0", "GS V 65 0"},         // continuous, 58 mm
        {48005, 1, "ESC J 100", "GS V 65 0"},
        {48006, 0, "GS V 65 0", "GS V 65 0"}, // continuous, 40 mm
        {48006, 1, "ESC J 100", "GS V 65 0"},
    };
    int printed = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE("label type " + std::to_string(row.type) + ", cut choice " + std::to_string(row.choice));
        boxes.answers = {mb::IDNO};
        answerNewLabelDialog(row.type);
        ASSERT_TRUE(choose(57600));
        ASSERT_EQ(int(currentLabel()->labelTypeId), row.type);
        int offered = -1;
        std::string message;
        whenModal([&row, &offered, &message](QWidget* dialog) {
            auto* list = dialog->findChild<QComboBox*>(QString::number(CPrintDlg::IDC_PRINTER_LIST));
            auto* cut = dialog->findChild<QComboBox*>(QString::number(CPrintDlg::IDC_CUT_LIST));
            auto* copies = dialog->findChild<QLineEdit*>(QString::number(CPrintDlg::IDC_COPIES_EDIT));
            const int index = list ? list->findText(QStringLiteral("Kabrix VQ")) : -1;
            if (cut && copies && index >= 0) {
                list->setCurrentIndex(index);
                emit list->activated(index);
                offered = cut->count();
                cut->setCurrentIndex(row.choice);
                emit cut->activated(row.choice);
                copies->setText(QStringLiteral("2"));
                dialog->findChild<QPushButton*>(QString::number(CPrintDlg::IDC_OK))->click();
            }
            // A dialog that did not take OK (its printer not offered, or a message of its own) is closed,
            // so that the test fails with what it said instead of waiting.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the print dialog stayed open: " << message;
                dialog->close();
            }
        });
        printdlg::setMessageBoxHook([&message](QWidget*, int id, unsigned) {
            message += "print dialog message " + std::to_string(id) + "; ";
            return printdlg::kIdYes;
        });
        ASSERT_TRUE(choose(CKBXView::kPrintLabel));
        printdlg::setMessageBoxHook({});
        EXPECT_EQ(offered, 2) << "no delivered stock has marks: the marked-paper choices are not offered";
        printed += 2;
        kbxtest::waitUntil([&] { return emulator.printed() >= printed; });
        ASSERT_EQ(emulator.printed(), printed) << message;
        const std::vector<fs::path> pages = filesEndingWith(labels, ".prn");
        ASSERT_EQ(pages.size(), std::size_t(printed));
        for (int copy = 0; copy < 2; ++copy) {
            const fs::path& page = pages[std::size_t(printed - 2 + copy)];
            const kbxfixture::DecodedJob job =
                kbxfixture::decodeCurrentSeriesJob(kbxtest::readFileBytes(page));
            ASSERT_TRUE(job.ok()) << page << ": " << job.error;
            const std::size_t raster = job.find("GS v 0");
            ASSERT_LT(raster, job.commands.size()) << page;
            EXPECT_EQ(job.commandText(raster + 1), copy == 0 ? row.first : row.last) << page;
        }
    }
}

// A merge print: each marked record of the current database gives the label's text and QR code their values,
// one job a record through the spooler to the emulator, whose picture of each label reads back as that
// record's QR code.
TEST_F(PrintRoadTest, AMergePrintArrivesAsOneLabelPerMarkedRecordWithItsOwnQrCode) {
    platform::setSpoolerBackend(nullptr);
    RunningEmulator emulator(root.path() / "merged");
    ASSERT_TRUE(emulator.listening());
    addPrinter(u"Kabrix VQ", u"DNL KBX576VQ", emulator.address());
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");

    Database db;
    db.table.fieldIds.resize(kDatabaseFieldCount);
    for (int i = 0; i < int(kDatabaseFieldCount); ++i)
        db.table.fieldIds[std::size_t(i)].assign(fieldNameOfNumber(i + 1).c_str());
    const std::u16string values[] = {u"https://example.org/track/100001", u"https://example.org/track/100002",
                                     u"https://example.org/track/100003",
                                     u"https://example.org/track/100004"};
    for (const std::u16string& v : values) {
        DatabaseRecord r;
        r.values[0].assign(v.c_str());
        r.values[1].assign((u"Order " + v.substr(v.size() - 6)).c_str());
        r.printMark = 1;
        db.records.push_back(r);
    }
    db.records[2].printMark = 0;
    // The records in the application's current database, as an import leaves them.
    auto& current = DatabaseManager::GetInstance()->getDatabase()->databases;
    if (current.empty())
        current.push_back(db);
    else
        current.front() = db;

    placeLinkedObjects();

    const std::string message = printAnsweringYes(QStringLiteral("Kabrix VQ"));
    kbxtest::waitUntil([&] { return emulator.printed() >= 3; });
    ASSERT_EQ(emulator.printed(), 3) << message;
    const std::vector<QImage> labels = pictures(root.path() / "merged");
    ASSERT_EQ(labels.size(), 3u);
    const std::size_t marked[] = {0, 1, 3};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Decoded d = decode(labels[i]);
        EXPECT_EQ(d.format, ZXing::BarcodeFormat::QRCode) << "label " << i;
        EXPECT_EQ(d.text, platform::utf16ToUtf8(values[marked[i]]))
            << "label " << i << ": record " << marked[i];
    }
}

// Picks the item of that data in the next popup menu, with the keyboard, as a person would.
void whenPopup(int item) {
    auto* timer = new QTimer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QObject::connect(timer, &QTimer::timeout, [timer, item, end] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible()) {
            timer->stop();
            timer->deleteLater();
            for (QAction* action : menu->actions())
                if (action->data().toInt() == item) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
            return;
        }
        if (std::chrono::steady_clock::now() > end) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// Assigns a preview column to a field through its title's menu.
void assignColumn(CDBCooperationGrid* grid, int column, int field) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    whenPopup(field);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Qt's open dialog as a person drives it: the path typed into its name box and Enter, or the folder
// opened and the file double-clicked in its list.
void chooseInFileDialog(QFileDialog* dialog, const fs::path& file, bool typed, std::string& seen) {
    if (typed) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            seen += "no name box; ";
            return dialog->reject();
        }
        name->setText(QString::fromStdString(file.string()));
        QTest::keyClick(name, Qt::Key_Return);
        return;
    }
    dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!list) {
        seen += "no file list; ";
        return dialog->reject();
    }
    const QString wanted = QString::fromStdString(file.filename().string());
    QModelIndex item;
    const auto listed = [&] {
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root) && !item.isValid(); ++row)
            if (list->model()->index(row, 0, root).data().toString() == wanted)
                item = list->model()->index(row, 0, root);
        return item.isValid();
    };
    // The dialog's model reads the folder on a thread of its own: until its rows come, in the event loop,
    // however long that takes under load (the limit only guards against a hang).
    if (!listed()) {
        QEventLoop loop;
        const auto check = [&] {
            if (listed())
                loop.quit();
        };
        QAbstractItemModel* model = list->model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &loop, check);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &loop, check);
        QObject::connect(model, &QAbstractItemModel::modelReset, &loop, check);
        if (auto* files = qobject_cast<QFileSystemModel*>(model))
            QObject::connect(files, &QFileSystemModel::directoryLoaded, &loop, check);
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        loop.exec();
        // Found again once the model's pending work (its sort) is done, where the row stands then.
        QApplication::processEvents();
        item = QModelIndex();
        listed();
    }
    if (!item.isValid()) {
        seen += "the file is not listed; ";
        return dialog->reject();
    }
    list->scrollTo(item);
    const QPoint at = list->visualRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Database > Import of a CSV kept outside the mapped folders, its path typed or its file picked in the open
// dialog: the import dialog shows the five rows and takes them, the pane opens tall enough to read them,
// and with a text and a QR code linked to fields, all records marked in the pane print one label each, each
// label's picture reading back as its own record.
TEST_F(PrintRoadTest, AnImportedCsvFromAnyFolderPrintsEachMarkedRecordAsItsOwnLabel) {
    platform::setSpoolerBackend(nullptr);
    RunningEmulator emulator(root.path() / "imported");
    ASSERT_TRUE(emulator.listening());
    addPrinter(u"Kabrix VQ", u"DNL KBX576VQ", emulator.address());
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");
    placeLinkedObjects();

    const fs::path folder = root.path() / "srv" / "Projekt Lager ü";
    fs::create_directories(folder);
    const fs::path csv = folder / "Sendungen 5.csv";
    ASSERT_EQ(platform::toWindowsPath(csv).substr(0, 3), u"Z:\\") << "outside the mapped folders";
    std::vector<std::string> codes, names;
    {
        std::ofstream out(csv, std::ios::binary);
        for (int i = 1; i <= 5; ++i) {
            codes.push_back("https://example.org/parcel/" + std::to_string(200000 + i));
            names.push_back("Parcel " + std::to_string(i));
            out << codes.back() << "," << names.back() << "\r\n";
        }
    }

    int printedBefore = 0;
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "picked");
        std::string seen;
        int rowsShown = -1;
        bool okBeforeSelect = true;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                seen += "not the open dialog: " + modal->objectName().toStdString() + "; ";
                return modal->close(), void();
            }
            whenModal([&](QWidget* import) {
                auto* grid = import->findChild<CDBCooperationGrid*>();
                rowsShown = grid ? grid->model()->rowCount() : -1;
                auto* ok = import->findChild<QPushButton*>(QString::number(CDBCooperationDlg::IdOk));
                auto* all = import->findChild<QPushButton*>(QString::number(CDBCooperationDlg::IdSelectAll));
                if (!ok || !all) {
                    seen += "no OK or Select All; ";
                    return import->close(), void();
                }
                okBeforeSelect = ok->isEnabled();
                // The first column holds the codes, the second the names: fields 1 and 2.
                assignColumn(grid, 1, 1);
                assignColumn(grid, 2, 2);
                all->click();
                QApplication::processEvents();
                ok->click();
                if (import->isVisible()) {
                    seen += "OK did not import; ";
                    qobject_cast<QDialog*>(import)->reject();
                }
            });
            chooseInFileDialog(dialog, csv, typed, seen);
        });
        boxes.shown.clear();
        boxes.answers = {mb::IDNO}; // the second import replaces the first unsaved
        ASSERT_TRUE(choose(kImportCommand));
        for (const auto& box : boxes.shown)
            seen += box.text.toStdString() + "; ";
        ASSERT_EQ(rowsShown, 5) << seen;
        EXPECT_FALSE(okBeforeSelect) << "nothing chosen yet";

        const Database* imported = DatabaseManager::GetInstance()->getDatabase()->databases.empty()
                                       ? nullptr
                                       : &DatabaseManager::GetInstance()->getDatabase()->databases.front();
        ASSERT_NE(imported, nullptr);
        ASSERT_EQ(imported->records.size(), 5u) << seen;
        EXPECT_EQ(platform::utf16ToUtf8(imported->records[4].values[1].view()), names[4]);

        // The pane is open and tall enough to read the rows.
        QApplication::processEvents();
        QDockWidget* dock = frame->findChild<QDockWidget*>(QString::number(CMainFrame::kDatabasePane));
        ASSERT_NE(dock, nullptr);
        EXPECT_TRUE(dock->isVisible());
        CDatabaseGrid* grid = frame->databasePane()->grid();
        ASSERT_EQ(grid->model()->rowCount(), 5);
        EXPECT_GE(grid->viewport()->height(), 3 * grid->rowHeight(0)) << "dock height " << dock->height();

        // All records marked from the pane's select-all box, then Label > Print.
        emit grid->databaseRowHeader()->GetHeaderCtrl()->itemStateIconClick(0, true);
        const std::string message = printAnsweringYes(QStringLiteral("Kabrix VQ"));
        kbxtest::waitUntil([&] { return emulator.printed() >= printedBefore + 5; });
        ASSERT_EQ(emulator.printed(), printedBefore + 5) << message;
        const std::vector<QImage> labels = pictures(root.path() / "imported");
        ASSERT_EQ(labels.size(), std::size_t(printedBefore + 5));
        for (std::size_t i = 0; i < 5; ++i) {
            const Decoded d = decode(labels[std::size_t(printedBefore) + i]);
            EXPECT_EQ(d.format, ZXing::BarcodeFormat::QRCode) << "label " << i;
            EXPECT_EQ(d.text, codes[i]) << "label " << i;
        }
        printedBefore += 5;
    }
}

} // namespace

namespace {

// The ink's bounding box of a picture the emulator wrote (the paper as it came out).
QRect inkBoxOf(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

std::string notesOf(const fs::path& labels, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "label-%04d.txt", number);
    const auto bytes = kbxtest::readFileBytes(labels / name);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// One label, two roads: printed from the view through the spooler, and by the example program kbxlabel
// through the printer API library, the SDK service and the label rendering service. The printer puts both
// in the same place on the same length of paper, each job ending with the label's end command and its cut.
TEST_F(PrintRoadTest, ALabelPrintsInTheSamePlaceFromTheViewAndFromTheLabelProgram) {
    platform::setSpoolerBackend(nullptr);
    RunningEmulator emulator(root.path() / "both");
    ASSERT_TRUE(emulator.listening());
    addPrinter(u"Kabrix VQ", u"DNL KBX576VQ", emulator.address());
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");

    RefPtr<LabelObject> text = makeObject(LabelObjectKind::Text, 10, 10, 120, 40);
    dynamic_cast<CWinTextLabelObject*>(text.get())->text.initialize(u"SHIP TO");
    CWinLabelObject::from(text.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(text.get(), -1, true), 1);
    RefPtr<LabelObject> code = makeObject(LabelObjectKind::Barcode, 10, 60, 144, 43);
    dynamic_cast<BarcodeLabelObject*>(code.get())->kindProperty()->data.assign(u"KBX39");
    CWinLabelObject::from(code.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(code.get(), -1, true), 1);

    printFromView(QStringLiteral("Kabrix VQ"), emulator, 1);
    const QImage fromView = lastPicture(root.path() / "both");
    printWithKbxLabel(saveLabelFile("road1.kx"), "Kabrix VQ", emulator, 2);
    const QImage fromProgram = lastPicture(root.path() / "both");
    endLabelService();

    ASSERT_FALSE(fromView.isNull());
    ASSERT_FALSE(fromProgram.isNull());
    EXPECT_EQ(decode(fromView).text, "KBX39");
    EXPECT_EQ(decode(fromProgram).text, "KBX39");
    const QRect a = inkBoxOf(fromView), b = inkBoxOf(fromProgram);
    const std::string boxes = "view: " + std::to_string(a.x()) + "," + std::to_string(a.y()) + " " +
                              std::to_string(a.width()) + "x" + std::to_string(a.height()) + " of " +
                              std::to_string(fromView.height()) +
                              " rows; kbxlabel: " + std::to_string(b.x()) + "," + std::to_string(b.y()) +
                              " " + std::to_string(b.width()) + "x" + std::to_string(b.height()) + " of " +
                              std::to_string(fromProgram.height()) + " rows";
    EXPECT_EQ(a.x(), b.x()) << boxes;
    EXPECT_EQ(a.size(), b.size()) << boxes;
    // Along the feed the two differ only by their first feed: the print engine's forward feed of the label
    // type (5 dots when the type gives none) against the printer API's feed adjustment of the stock (3 dots
    // for this 28 x 89 mm label).
    EXPECT_LE(std::abs(a.y() - b.y()), 2) << boxes;
    EXPECT_EQ(fromView.height() - a.y(), fromProgram.height() - b.y())
        << "the same paper after the ink; " << boxes;
    EXPECT_EQ(fromView.width(), fromProgram.width());
    EXPECT_EQ(notesOf(root.path() / "both", 1), "") << "the view's job";
    EXPECT_EQ(notesOf(root.path() / "both", 2), "") << "kbxlabel's job";
}

// The printing preferences a user sets for a printer on its preference pages reach the labels the design
// application and kbxlabel print on it: with the scale at 50 % or a fit width, both draw the label smaller
// from its top-left, by the plug-in's factor. The label's own paper and orientation stay the label's.
TEST_F(PrintRoadTest, ThePrintersSavedReductionDrawsTheLabelSmallerFromTheViewAndFromTheLabelProgram) {
    platform::setSpoolerBackend(nullptr);
    RunningEmulator emulator(root.path() / "reduced");
    ASSERT_TRUE(emulator.listening());
    addPrinter(u"Kabrix VQ", u"DNL KBX576VQ", emulator.address());
    kbxtest::SdkServiceRun service;
    ASSERT_EQ(service.failure(), "");

    // A label of the 57 mm die-cut stock: wider across the head than the list's narrowest fit width.
    boxes.answers = {mb::IDNO};
    answerNewLabelDialog(47201);
    ASSERT_TRUE(choose(57600));
    ASSERT_EQ(currentLabel()->labelTypeId, 47201u);
    RefPtr<LabelObject> code = makeObject(LabelObjectKind::Barcode, 10, 10, 144, 60);
    dynamic_cast<BarcodeLabelObject*>(code.get())->kindProperty()->data.assign(u"KBX39");
    CWinLabelObject::from(code.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(code.get(), -1, true), 1);
    const fs::path file = saveLabelFile("reduced.kx");
    // The label's dots across the head as the paper runs: its height when the label is turned for it.
    int across = 0;
    {
        const Label* label = currentLabel();
        int turnedType = 0;
        for (const auto& type : AppSettingManager::GetInstance()->labelTypeList)
            if (type && type->labelTypeId == label->labelTypeId)
                turnedType = type->currentData.turned;
        const int orientation = label->labelProperty.orientation;
        const bool turn = (orientation == kbx::kOrientationLandscape && turnedType == 0) ||
                          (orientation == kbx::kOrientationPortrait && turnedType == 1);
        CKbxLabelDrawer drawer;
        CDC screen(1, 1, CDC::Depth::Color);
        drawer.UpdateCanvas(&screen, currentLabel(), 203, 1.0f, TRUE);
        across = drawer.DotsAcrossHead(turn);
    }
    ASSERT_GT(across, 203 * 36 / 25.4) << "the fit width of 36 mm (\"Fit 40mm Width\") reduces this label";

    int printed = 0;
    const auto printBoth = [&](QImage& fromView, QImage& fromProgram) {
        printFromView(QStringLiteral("Kabrix VQ"), emulator, ++printed);
        fromView = lastPicture(root.path() / "reduced");
        printWithKbxLabel(file, "Kabrix VQ", emulator, ++printed);
        fromProgram = lastPicture(root.path() / "reduced");
    };
    QImage plainView, plainProgram;
    printBoth(plainView, plainProgram);
    ASSERT_FALSE(plainView.isNull() || plainProgram.isNull());
    const QRect plain[] = {inkBoxOf(plainView), inkBoxOf(plainProgram)};

    // The printer's printing preferences as kbxprinter opens them, with the driver's UI plug-in: on the
    // Document Settings page's general settings the reduction is chosen from its list (and for Scale the
    // scale set on its track bar), the question about device fonts answered with OK, then OK.
    std::ostringstream toolOut, toolErr;
    ASSERT_EQ(kbxprinter::run({"add-driver", "DNL KBX576VQ", "--ui", "KbxVqUi", "--data", "KbxVq.gpd"},
                              toolOut, toolErr),
              0)
        << toolErr.str();
    const auto setOnThePages = [](int reduction, int scale) {
        whenModal([reduction, scale](QWidget* sheet) {
            auto* list = sheet->findChild<QComboBox*>(QStringLiteral("1129"));
            auto* ok = sheet->findChild<QAbstractButton*>(QStringLiteral("1"));
            if (!list || !ok) {
                ADD_FAILURE() << "the preferences have no reduction list or no OK";
                sheet->close();
                return;
            }
            const int index = list->findData(reduction);
            EXPECT_GE(index, 0) << "reduction " << reduction << " is offered";
            list->setCurrentIndex(index);
            // The question about device fonts, when the page asks it (in its own loop), is answered with OK.
            QTimer answer;
            answer.setInterval(5);
            QObject::connect(&answer, &QTimer::timeout, [] {
                auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (question && question->isVisible())
                    question->button(QMessageBox::Ok)->click();
            });
            answer.start();
            emit list->activated(index);
            answer.stop();
            if (scale != 0) {
                auto* bar = sheet->findChild<QSlider*>(QStringLiteral("1167"));
                EXPECT_TRUE(bar && bar->isEnabled()) << "the scale's track bar";
                if (bar)
                    bar->setValue(scale);
            }
            ok->click();
        });
        std::ostringstream out, err;
        EXPECT_EQ(kbxprinter::run({"preferences", "Kabrix VQ"}, out, err), 0) << err.str();
        EXPECT_EQ(out.str(), "saved\n");
    };
    const struct {
        const char* what;
        int reduction, scale;
        double factor;
    } rows[] = {{"Scale at 50 %", 0xFF, 50, 0.5}, {"Fit 40mm Width", 36, 0, 203 * 36 / 25.4 / across}};
    for (std::size_t row = 0; row < std::size(rows); ++row) {
        const auto& r = rows[row];
        setOnThePages(r.reduction, r.scale);
        QImage view, program;
        printBoth(view, program);
        const QRect reduced[] = {inkBoxOf(view), inkBoxOf(program)};
        for (int road = 0; road < 2; ++road) {
            const char* name = road == 0 ? "the view" : "kbxlabel";
            EXPECT_NEAR(reduced[road].width(), plain[road].width() * r.factor, 3)
                << "row " << row << " (" << r.what << "), " << name;
            EXPECT_NEAR(reduced[road].height(), plain[road].height() * r.factor, 3)
                << "row " << row << " (" << r.what << "), " << name;
        }
        EXPECT_LE(std::abs(reduced[0].width() - reduced[1].width()), 1)
            << "row " << row << ": both roads alike";
        EXPECT_LE(std::abs(reduced[0].height() - reduced[1].height()), 1) << "row " << row;
    }
    endLabelService();
}

// A printer another computer shares, installed by setup as "\\server:port\queue": Label > Print goes to the
// server's queue over IPP. A private cupsd on loopback plays the server, its queue made by lpadmin from the
// model's PPD with the driver's filter and back-end, to the printer emulator; the emulator's picture reads
// back as the label's barcode.
TEST_F(PrintRoadTest, ALabelPrintedFromTheViewToAPrinterSharedByAnotherComputerArrivesThroughItsServer) {
    platform::setSpoolerBackend(nullptr);
    RunningEmulator emulator(root.path() / "shared");
    ASSERT_TRUE(emulator.listening());
    const fs::path bin = kbxtest::builtBinFolder();
    kbxtest::PrivateCupsd server(kbxtest::driverCupsdOptions(root.path()));
    if (const std::string why = server.start(); !why.empty())
        GTEST_SKIP() << "CUPS test skipped: " << why;
    const auto queue =
        kbxtest::runShell("lpadmin -h " + server.server() + " -p labels -E -v kbxvq://" + emulator.address() +
                          ":9100 -P '" + (bin.parent_path() / "ppd" / "KBX576VQ.ppd").string() + "'");
    ASSERT_EQ(queue.status, 0) << queue.output;
    const std::string share = "\\\\" + server.server() + "\\labels";
    const auto install = kbxtest::runShell("'" + (bin / "SetupStep2").string() +
                                           "' /s /m \"DNL KBX576VQ\" /p '" + share + "'");
    ASSERT_EQ(install.status, 0) << install.output;
    // The server's back-end runs as CUPS's user, who reads the root's records.
    kbxtest::runShell("chmod -R a+rX '" + root.path().string() + "'");

    RefPtr<LabelObject> code = makeObject(LabelObjectKind::Barcode, 10, 10, 200, 60);
    dynamic_cast<BarcodeLabelObject*>(code.get())->kindProperty()->data.assign(u"KBX39");
    CWinLabelObject::from(code.get())->UpdateContents();
    ASSERT_EQ(document->InsertObject(code.get(), -1, true), 1);

    const std::string messages = printAnsweringYes(QStringLiteral("DNL KBX576VQ"));
    kbxtest::waitUntil([&] { return emulator.printed() >= 1; });
    ASSERT_EQ(emulator.printed(), 1) << messages << "\nthe server's log:\n" << server.log();
    const QImage picture = lastPicture(root.path() / "shared");
    ASSERT_FALSE(picture.isNull()) << "the emulator read the job as a label";
    const Decoded d = decode(picture);
    EXPECT_EQ(d.text, "KBX39");
    EXPECT_EQ(d.format, ZXing::BarcodeFormat::Code39);
}
