/*
 * Starts the printer utility for one chosen printer: InitInstance checks the service and the
 * spooler, has the dialog pick a printer name, resolves that printer's driver to a row of the
 * model table and calls the entry of a module loaded at run time. The display mode is shared by
 * dialog and application and changes both which printers are listed and how the row is looked up.
 * The dialog hands back a result code and a name; the name is then opened afresh in the spooler. A
 * failed step shows a message box and gives exit code 1, while closing the dialog without a choice
 * gives 0.
 */
#include "CDnlPosUtlApp.h"

#include "FrontendMessageBox.h"
#include "FrontendTexts.h"

#include "CommLib/Log.h"
#include "CommLib/ModelDefinition.h"
#include "CommLib/Printer.h"
#include "CommLib/System/SysInfo.h"
#include "platform/codepage/CodePage.h"
#include "platform/spooler/Spooler.h"
#include "platform/win32/CaseFold.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

const QString kCaption = QStringLiteral("Startup Utility");
constexpr char kSource[] = "DnlPosUtl";
constexpr char kFunction[] = "CDnlPosUtlApp::InitInstance";

void assertRecord(unsigned line) {
    OutputAssertLog(0, kSource, kFunction, line, static_cast<int>(GetLastError()));
}

} // namespace

const UtlModelRow* utlModelTable(std::size_t& count) {
    // Filled on the first call, so FindModelDefinition runs once and not before main. The
    // definition is tested for null where it is used.
    static const UtlModelRow rows[] = {{u"DNL KBX576VQ", FindModelDefinition(u"DNL KBX576VQ"), 0}};
    count = std::size(rows);
    return rows;
}

const UtlModelRow* findUtlModelRow(const std::u16string& driverName, int displayMode) {
    std::size_t count = 0;
    const UtlModelRow* rows = utlModelTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (displayMode ? rows[i].unitKind == 1 : platform::equalsNoCase(rows[i].driverName, driverName))
            return &rows[i];
    }
    return nullptr;
}

// The status alone counts: an empty printer list with ERROR_SUCCESS still means the spooler is
// running.
bool isSpoolerRunning() {
    std::vector<platform::PrinterInfo> printers;
    return platform::spoolerBackend().enumPrinters(printers) == ERROR_SUCCESS;
}

CDnlPosUtlDlg::CDnlPosUtlDlg(int displayMode, QWidget* parent) : QDialog(parent), displayMode_(displayMode) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Startup utility"));
    setWindowIcon(QIcon(QStringLiteral(":/KbxVqUtl/128.png")));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1002"));
    list_->setSortingEnabled(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    execute_ = new QPushButton(frontendLanguage() == FrontendLanguage::Japanese ? QStringLiteral("実行(&E)")
                                                                                : QStringLiteral("&Execute"),
                               this);
    execute_->setObjectName(QStringLiteral("1003"));
    execute_->setDefault(true);
    layout->addWidget(list_);
    layout->addWidget(execute_, 0, Qt::AlignRight);
    connect(execute_, &QPushButton::clicked, this, [this] { OnExecute(); });
    connect(list_, &QListWidget::itemActivated, this, [this] { OnExecute(); });
    // The version is packed one part per byte from the top: 0x01020300 gives "Ver.1.2.3", and the
    // lowest byte is not shown. Zero keeps the plain title set above.
    const DWORD version =
        GetFileVersion(platform::utf8ToUtf16((platform::programFolder() / "KbxVqUtl").string()).c_str());
    if (version != 0)
        setWindowTitle(QStringLiteral("Startup Utility %1Ver.%2.%3.%4")
                           .arg(displayMode_ ? QStringLiteral("[Display] ") : QString())
                           .arg(version >> 24)
                           .arg((version >> 16) & 0xFF)
                           .arg((version >> 8) & 0xFF));
}

void CDnlPosUtlDlg::fillList() {
    std::size_t count = 0;
    const UtlModelRow* rows = utlModelTable(count);
    std::vector<platform::PrinterInfo> printers;
    platform::spoolerBackend().enumPrinters(printers);
    for (const platform::PrinterInfo& p : printers) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!platform::equalsNoCase(rows[i].driverName, p.driverName))
                continue;
            // Display mode asks the model's option flags and so needs both a definition and an
            // option; printer mode looks at the unit kind alone.
            const bool takes =
                displayMode_ ? rows[i].definition && rows[i].definition->option &&
                                   (rows[i].definition->option->featureFlags & kFeatureCustomerDisplay) != 0
                             : rows[i].unitKind == 0;
            if (takes)
                list_->addItem(QString::fromStdU16String(p.printerName));
            // The first row with the driver's name decides, taken or not, so a printer enters the
            // list at most once.
            break;
        }
    }
}

// Call it once per dialog: fillList appends without clearing, so a second call would list the
// printers twice.
int CDnlPosUtlDlg::run() {
    fillList();
    if (list_->count() == 0)
        return 110;
    if (list_->count() == 1) {
        chosen_ = list_->item(0)->text();
        return 0;
    }
    // Makes the first printer current and selected, so that OnExecute finds a choice without a
    // click.
    list_->setCurrentRow(0);
    int widest = 0;
    const QFontMetrics metrics(list_->font());
    for (int i = 0; i < list_->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list_->item(i)->text()));
    // A widest name of 300 pixels with a frame of 1 gives 307; very long names stop at 800 and
    // scroll sideways.
    list_->setMinimumWidth(std::min(widest + 5 + 2 * list_->frameWidth(), 800));
    return exec();
}

// Reached from the button, an activated item and the Enter key. The result 0 equals
// QDialog::Rejected, so callers must compare with 0 and not with Accepted.
void CDnlPosUtlDlg::OnExecute() {
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) {
        showFrontendBox(this, kCaption, utlText(displayMode_ ? 139 : 131));
        return;
    }
    chosen_ = item->text();
    done(0);
}

// Escape is swallowed because QDialog would reject with 0, which run's caller takes for a choice
// although chosen_ is still empty.
void CDnlPosUtlDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnExecute();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Ends with -1 for the same reason: the base class would reject with 0 here.
void CDnlPosUtlDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    done(-1);
}

CDnlPosUtlApp::CDnlPosUtlApp() : loadModule([](const char16_t* name) { return LoadDriverModule(name); }) {}

int CDnlPosUtlApp::InitInstance(const QStringList& arguments) {
    displayMode_ = 0;
    if (!IsRunService(u"KbxVqSrv") || !isSpoolerRunning()) {
        showFrontendBox(nullptr, kCaption, utlText(136));
        assertRecord(__LINE__);
        return 1;
    }
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QStringLiteral("/d"))
            displayMode_ = 1;

    CDnlPosUtlDlg dialog(displayMode_);
    const int end = dialog.run();
    if (end == 110) {
        showFrontendBox(nullptr, kCaption, utlText(137));
        return 1;
    }
    // The title bar close (-1) lands here; it is the user's decision and no error.
    if (end != 0)
        return 0;
    chosen_ = dialog.chosenPrinter();

    PrinterUtilityParam param;
    std::memset(&param, 0, sizeof param);
    // The block was zeroed above, so the copy adds no terminator; the cut to 259 units bounds it.
    // The cut name is also the one opened below.
    const std::u16string name = chosen_.toStdU16String().substr(0, 259);
    std::copy(name.begin(), name.end(), param.printerName);
    param.mode = displayMode_;

    platform::PrinterHandle printer;
    if (platform::openPrinter(name, printer) != ERROR_SUCCESS) {
        assertRecord(__LINE__);
        showFrontendBox(nullptr, kCaption, utlText(displayMode_ ? 138 : 132));
        showFrontendBox(nullptr, kCaption, utlText(134));
        return 1;
    }
    char16_t driver[260] = {};
    const BOOL haveDriver = Get_Driver_Name(&printer, driver, 260);
    // Closed before the result is tested, so that both outcomes release the printer.
    platform::closePrinter(printer);
    if (!haveDriver) {
        showFrontendBox(nullptr, kCaption, utlText(134));
        return 1;
    }
    const UtlModelRow* row = findUtlModelRow(driver, displayMode_);
    if (!row || !row->definition) {
        assertRecord(__LINE__);
        showFrontendBox(nullptr, kCaption, utlText(134));
        return 1;
    }
    param.modelDefinition = row->definition;

    platform::Module module = loadModule(u"KbxVqUtlPrn.dll");
    if (!module.isLoaded()) {
        showFrontendBox(nullptr, kCaption, utlText(133));
        return 1;
    }
    // A missing entry and a nonzero result are reported alike. Both param and module are locals
    // that last until the return, so they outlive the call.
    auto entry = module.function<DlgPrinterUtilityProc>("DlgPrinterUtility");
    if (!entry || entry(&param) != 0) {
        showFrontendBox(nullptr, kCaption, utlText(135));
        return 1;
    }
    return 0;
}
