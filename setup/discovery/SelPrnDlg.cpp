/*
 * Runs the wizard page that lists printers or ports and turns the user's choice into a port name.
 * OnInitDialog picks one worker by interface kind and queues StartDetecting; the worker reports
 * through CallbackForUtilPort, which posts to the window thread, where OnAddItems and OnCreated do
 * the work. OnInstall takes the port name an entry already has or asks the worker to create a
 * port, and success ends in PostInstallDriver, which stores result_ and calls the host.
 * controlsEnabled_ and manualMode_ are shared state: a change to either must be followed by
 * EnableFoundList, EnableManualSettings and EnableInstallBtn.
 */
#include "SelPrnDlg.h"

#define KBX_LOG_SOURCE ".\\SelPrnDlg.cpp"
#include "DialogUnits.h"
#include "DiscoveryLog.h"

#include "SetupSettings.h"
#include "UtilBth.h"
#include "UtilCom.h"
#include "UtilNet.h"
#include "UtilTcp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

#include <chrono>
#include <future>

namespace {

// String ids for LoadString. Id 146 gives an empty text, so the LAN page has an example but no
// prompt, and the Bluetooth and serial pages have neither.
struct KindTexts {
    DWORD kind;
    int title, listLabel, prompt, example;
};
constexpr KindTexts kKindTexts[] = {
    {kInterfaceBluetooth, 133, 136, 146, 146},
    {kInterfaceLan, 133, 136, 146, 141},
    {kInterfaceSerial, 134, 137, 146, 146},
    {kInterfaceNetwork, 135, 138, 140, 142},
};

const KindTexts* textsOf(DWORD kind) {
    for (const auto& t : kKindTexts)
        if (t.kind == kind)
            return &t;
    return nullptr;
}

// Dialog units of the page's template, converted as the wizard frame converts its own.
QRect dlu(int x, int y, int w, int h) {
    return setup::dluRect(x, y, w, h);
}

template <typename W> W* control(QWidget* parent, int id, const QRect& r) {
    auto* w = new W(parent);
    w->setObjectName(QString::number(id));
    w->setGeometry(r);
    return w;
}

QString fromU16(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

} // namespace

QString CSelPrnHost::LoadString(int id) {
    switch (id) {
    case 130:
        return QStringLiteral("Specified printer name is invalid.");
    case 132:
        return QStringLiteral("Fail to create port.");
    case 133:
        return QStringLiteral("Choose the printer to be installed.");
    case 134:
        return QStringLiteral("Choose the port to be installed.");
    case 135:
        return QStringLiteral("Choose the network printer to be installed.");
    case 136:
        return QStringLiteral("Discovered printers");
    case 137:
        return QStringLiteral("Discovered ports");
    case 138:
        return QStringLiteral("Printers which port exists");
    case 139:
        return QStringLiteral("Enter &manually");
    case 140:
        return QStringLiteral("Enter network printer name.");
    case 141:
        return QStringLiteral("ex. \"%1\"").arg(fromU16(setupdisc::DefaultPrinterAddress()));
    case 142:
        return QStringLiteral("ex. \"\\\\ServerName\\PrinterName\"");
    case 144:
        return QStringLiteral("Failed to pairing with the bluetooth device.");
    case 145:
        return QStringLiteral("The Bluetooth device on this host is not found or not enabled.");
    case 151:
        return QStringLiteral("Internal error.");
    case 152:
        return QStringLiteral("Specified port name is invalid.");
    case 154:
        return QStringLiteral("Specified IP address is invalid.");
    case 166:
        return QStringLiteral("&Printer name:");
    case 167:
        return QStringLiteral("IP &address:");
    case 168:
        return QStringLiteral("&Port name:");
    default:
        return {};
    }
}

QString CSelPrnHost::ProgramTitle() {
    return QStringLiteral("Setup for DNL Thermal Printer Drivers");
}

QMessageBox::StandardButton CSelPrnHost::ShowMessage(const QString& text, QMessageBox::Icon icon,
                                                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, ProgramTitle(), text, buttons, QApplication::activeWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The order matters: the widgets exist before the signals are connected, and the signals are
// connected before OnInitDialog fills the fields, since the handlers touch several widgets at
// once. A null host makes a page without parent or worker.
CSelPrnDlg::CSelPrnDlg(CSelPrnHost* host, DWORD kind)
    : QWidget(host ? host->HostWindow() : nullptr), host_(host), kind_(kind) {
    KBX_DLOG(LOG_DEBUG, u"Constructing printer/port selection dialog.");
    setObjectName(QStringLiteral("104"));
    setGeometry(dlu(0, 0, 279, 153));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    title_ = control<QLabel>(this, 1013, dlu(7, 7, 220, 8));
    listLabel_ = control<QLabel>(this, 1019, dlu(16, 22, 140, 8));
    list_ = control<QListWidget>(this, 1001, dlu(16, 31, 255, 44));
    list_->setSortingEnabled(false);
    progress_ = control<QProgressBar>(this, 1003, dlu(16, 76, 255, 7));
    progress_->setTextVisible(false);
    manual_ = control<QCheckBox>(this, 1021, dlu(15, 88, 167, 8));
    prompt_ = control<QLabel>(this, 1017, dlu(16, 98, 156, 8));
    example_ = control<QLabel>(this, 1016, dlu(87, 106, 130, 8));
    ipLabel_ = control<QLabel>(this, 1020, dlu(17, 118, 68, 8));
    ip_ = control<QLineEdit>(this, 1011, dlu(87, 115, 81, 14));
    portLabel_ = control<QLabel>(this, 1018, dlu(17, 133, 68, 8));
    port_ = control<QLineEdit>(this, 1012, dlu(87, 130, 121, 14));
    printerLabel_ = control<QLabel>(this, 1015, dlu(17, 118, 68, 8));
    printer_ = control<QLineEdit>(this, 1014, dlu(87, 115, 120, 14));
    group_ = control<QGroupBox>(this, 1022, dlu(7, 92, 264, 54));
    group_->lower();
    group_->hide();
    group_->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(prompt_), static_cast<QWidget*>(example_)})
        w->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(prompt_), static_cast<QWidget*>(example_), static_cast<QWidget*>(ipLabel_),
          static_cast<QWidget*>(ip_), static_cast<QWidget*>(portLabel_), static_cast<QWidget*>(port_),
          static_cast<QWidget*>(printerLabel_), static_cast<QWidget*>(printer_)})
        w->setEnabled(false);
    ipLabel_->setBuddy(ip_);
    portLabel_->setBuddy(port_);
    printerLabel_->setBuddy(printer_);
    timer_ = new QTimer(this);

    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { EnableInstallBtn(); });
    connect(ip_, &QLineEdit::textChanged, this, [this] { OnIpAddressChanged(); });
    // A change of the port text counts as the user's edit even when setText made it, so code that
    // fills the field must put portNameEdited_ back to 0.
    connect(port_, &QLineEdit::textChanged, this, [this] {
        portNameEdited_ = 1;
        EnableInstallBtn();
    });
    connect(printer_, &QLineEdit::textChanged, this, [this] { EnableInstallBtn(); });
    connect(manual_, &QCheckBox::toggled, this, [this](bool on) { OnManualToggled(on); });
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });

    OnInitDialog();
    show();
}

CSelPrnDlg::~CSelPrnDlg() {
    KBX_DLOG(LOG_DEBUG, u"Destructing printer/port selection dialog.");
    KBX_DLOG(LOG_DEBUG, u"Destroying printer/port selection child window.");
    // Set before Stop: a worker thread waiting in CallbackForUtilPort for the radio answer cannot
    // get it while this thread is in the destructor, and leaves only when it sees closing_.
    closing_ = true;
    timer_->stop();
    if (worker_)
        worker_->Stop();
    // The worker holds a bare pointer to this page, so it is destroyed here while the page's
    // members still exist.
    worker_.reset();
}

void CSelPrnDlg::OnInitDialog() {
    const KindTexts* texts = textsOf(kind_);
    if (!texts || !host_) {
        KBX_DASSERT();
        return;
    }
    switch (kind_) {
    case kInterfaceBluetooth:
        worker_ = std::make_unique<CUtilBth>(&CSelPrnDlg::CallbackForUtilPort, this);
        break;
    case kInterfaceLan:
        worker_ = std::make_unique<CUtilTcp>(&CSelPrnDlg::CallbackForUtilPort, this);
        break;
    case kInterfaceSerial:
        worker_ = std::make_unique<CUtilCom>(&CSelPrnDlg::CallbackForUtilPort, this);
        break;
    default:
        worker_ = std::make_unique<CUtilNet>(&CSelPrnDlg::CallbackForUtilPort, this);
        break;
    }
    title_->setText(host_->LoadString(texts->title));
    listLabel_->setText(host_->LoadString(texts->listLabel));
    prompt_->setText(host_->LoadString(texts->prompt));
    example_->setText(host_->LoadString(texts->example));
    manual_->setText(host_->LoadString(139));
    ipLabel_->setText(host_->LoadString(167));
    portLabel_->setText(host_->LoadString(168));
    printerLabel_->setText(host_->LoadString(166));

    // OnTimer moves the bar one step each 50 ms, so a sweep of 400 steps takes about 20 seconds;
    // it shows activity, not real progress.
    progress_->setRange(0, 400);
    progress_->setValue(0);
    timer_->start(50);
    const bool showProgress = worker_->ShowProgress() != 0;
    progress_->setEnabled(showProgress);
    progress_->setVisible(showProgress);

    const QString address = QString::fromStdU16String(setupdisc::DefaultPrinterAddress());
    // Setting the IP text also runs OnIpAddressChanged, and setting the port text can mark it as
    // edited. The flag is cleared last so that the port name follows the address until the user
    // types in it.
    ip_->setText(address);
    port_->setText(address);
    portNameEdited_ = 0;

    EnableFoundList();
    EnableManualSettings();
    EnableInstallBtn();
    list_->setFocus();
    // Queued, so that the constructor is done and the page shown before the worker can start.
    QMetaObject::invokeMethod(
        this, [this] { StartDetecting(); }, Qt::QueuedConnection);
    KBX_DLOG(LOG_DEBUG, u"OnInitDialog done.");
}

QList<QWidget*> CSelPrnDlg::ManualControls(DWORD kind) const {
    if (kind == kInterfaceLan)
        return {example_, ipLabel_, ip_, portLabel_, port_};
    if (kind == kInterfaceNetwork)
        return {example_, printerLabel_, printer_, prompt_};
    return {};
}

void CSelPrnDlg::EnableFoundList() {
    const bool on = controlsEnabled_ == 1 && manualMode_ == 0;
    listLabel_->setEnabled(on);
    list_->setEnabled(on);
    progress_->setVisible(manualMode_ == 0 && worker_ && worker_->ShowProgress() != 0);
}

void CSelPrnDlg::EnableManualSettings() {
    manual_->setVisible(!ManualControls(kind_).isEmpty());
    QList<QWidget*> all = ManualControls(kInterfaceLan) + ManualControls(kInterfaceNetwork);
    for (QWidget* w : all)
        w->setEnabled(controlsEnabled_ == 1);
    const QList<QWidget*> mine = ManualControls(kind_);
    for (QWidget* w : all)
        w->setVisible(manualMode_ == 1 && mine.contains(w));
}

// Install needs controlsEnabled_ and a complete choice: on the LAN page both address and port
// name, on the network page the printer name, in list mode a selected row. Cancel follows
// controlsEnabled_ alone.
void CSelPrnDlg::EnableInstallBtn() {
    if (!host_)
        return;
    if (auto* cancel = host_->CancelButton())
        cancel->setEnabled(controlsEnabled_ == 1);
    bool filled = false;
    if (manualMode_ == 1) {
        if (kind_ == kInterfaceLan)
            filled = !port_->text().isEmpty() && !ip_->text().isEmpty();
        else if (kind_ == kInterfaceNetwork)
            filled = !printer_->text().isEmpty();
        else {
            KBX_DASSERT();
            filled = true;
        }
    } else {
        filled = list_->currentRow() >= 0 && !list_->selectedItems().isEmpty();
    }
    if (auto* install = host_->InstallButton())
        install->setEnabled(controlsEnabled_ == 1 && filled);
}

// Clears the list and rowsAdded_ together, because list row n must stay worker entry n: OnInstall
// passes the row number straight to the worker.
void CSelPrnDlg::StartDetecting() {
    KBX_DLOG(LOG_INFO, u"Start detecting.");
    setEnabled(true);
    list_->clear();
    rowsAdded_ = 0;
    if (auto* install = host_ ? host_->InstallButton() : nullptr)
        install->setEnabled(false);
    if (!worker_)
        return;
    worker_->StartThread();
}

void CSelPrnDlg::OnIpAddressChanged() {
    // 15 characters hold the longest dotted IPv4 address, 255.255.255.255.
    const QString address = ip_->text().left(15);
    if (portNameEdited_ == 0) {
        port_->setText(address);
        // setText has just run the textChanged handler, which set the flag to 1; without this line
        // the port name would follow only the first change of the address.
        portNameEdited_ = 0;
    }
    EnableInstallBtn();
}

void CSelPrnDlg::OnManualToggled(bool checked) {
    if (checked) {
        // The selection is dropped only on the way into manual mode. Back in list mode nothing is
        // selected, so Install stays off until the user picks a row or OnAddItems selects the
        // first.
        if (manualMode_ == 0) {
            list_->clearSelection();
            list_->setCurrentRow(-1);
        }
        manualMode_ = 1;
    } else {
        manualMode_ = 0;
    }
    EnableFoundList();
    EnableManualSettings();
    EnableInstallBtn();
}

void CSelPrnDlg::OnTimer() {
    progress_->setValue(progressPos_);
    progressPos_ = (progressPos_ + 1) % 400;
}

// Adds the entries from rowsAdded_ up to the worker's count, so one event may bring several rows
// and a late one none. With 1 row shown and a count of 3, entries 1 and 2 are added.
void CSelPrnDlg::OnAddItems() {
    if (!worker_)
        return;
    KBX_DLOG(LOG_INFO, u"Adding an item to printer/port list.");
    const DWORD count = worker_->Count();
    for (; rowsAdded_ < count; ++rowsAdded_) {
        const UtilPortEntry e = worker_->Entry(rowsAdded_);
        auto text = [](const std::optional<std::u16string>& t) {
            if (!t)
                KBX_DASSERT();
            return t ? fromU16(*t) : QString();
        };
        // arg with several texts replaces the markers in one pass, so a device name that itself
        // contains "%2" stays as it is.
        QString row;
        if (kind_ == kInterfaceBluetooth)
            row = QStringLiteral("%1\t [MAC:%2]").arg(text(e.DisplayName), text(e.MacText));
        else if (kind_ == kInterfaceLan)
            row = QStringLiteral("%1\t [MAC:%2][Addr:%3]")
                      .arg(text(e.DisplayName), text(e.MacText), text(e.AddressText));
        else
            row = QStringLiteral("%1\t").arg(text(e.DisplayName));
        row.truncate(511);
        list_->addItem(row);
        KBX_DLOG(LOG_DEBUG, u"Add device on list [%s]", row.toStdU16String().c_str());
    }
    if (manualMode_ == 0 && list_->selectedItems().isEmpty() && list_->count() > 0) {
        list_->setCurrentRow(0);
        EnableInstallBtn();
    }
}

// Locks the page, stops discovery and then goes one of three ways: an entry that has a PortName
// goes to PostInstallDriver at once, CreatePort is started and its outcome arrives later in
// OnCreated, or nothing could be started and the wizard is cancelled. After a failed creation
// OnCreated unlocks the page through Reenable.
void CSelPrnDlg::OnInstall() {
    KBX_DLOG(LOG_INFO, u"Check and install the port.");
    setEnabled(false);
    controlsEnabled_ = 0;
    EnableFoundList();
    EnableManualSettings();
    EnableInstallBtn();
    // CreatePort of the Bluetooth worker resets the stop event that its discovery loop also tests,
    // so discovery is stopped before.
    if (worker_)
        worker_->Stop();
    bool started = false;
    std::optional<std::u16string> existing;
    if (worker_ && manualMode_ == 1) {
        if (kind_ == kInterfaceLan) {
            const std::u16string address = ip_->text().left(15).toStdU16String();
            // Cut to 63 characters. This name stands only until success: PostInstallDriver then
            // replaces it with the PortName of the worker's selected entry.
            result_ = port_->text().left(kResultMax);
            const std::u16string name = result_.toStdU16String();
            started = true;
            worker_->CreatePort(address.c_str(), name.c_str());
        } else if (kind_ == kInterfaceNetwork) {
            result_ = printer_->text().left(kResultMax);
            const std::u16string name = result_.toStdU16String();
            started = true;
            worker_->CreatePort(name.c_str(), nullptr);
        } else {
            KBX_DASSERT();
        }
    } else if (worker_) {
        const int row = list_->currentRow();
        if (row >= 0 && static_cast<DWORD>(row) < worker_->Count()) {
            const UtilPortEntry e = worker_->Entry(static_cast<DWORD>(row));
            if (e.PortName) {
                existing = e.PortName;
            } else {
                started = true;
                worker_->CreatePort(static_cast<DWORD>(row));
            }
        }
    }
    // EnableFoundList goes by manualMode_ and the worker, not by controlsEnabled_, so in list mode
    // it has left the bar visible.
    progress_->hide();
    if (existing) {
        KBX_DLOG(LOG_DEBUG, u"After checking or creating port.");
        PostInstallDriver(existing);
    } else if (!started && host_) {
        QMetaObject::invokeMethod(
            this, [h = host_] { h->CancelWizard(); }, Qt::QueuedConnection);
    }
}

// A missing name clears result_, but InstallDriver is still called; GetResult then returns false.
void CSelPrnDlg::PostInstallDriver(const std::optional<std::u16string>& portName) {
    if (!portName) {
        KBX_DASSERT();
        result_.clear();
    } else {
        result_ = fromU16(*portName).left(kResultMax);
    }
    QMetaObject::invokeMethod(
        this, [h = host_] { h->InstallDriver(); }, Qt::QueuedConnection);
}

// controlsEnabled_ comes first because the three methods after it read it. Discovery is not
// started again; the rows found so far stay in the list.
void CSelPrnDlg::Reenable() {
    controlsEnabled_ = 1;
    EnableFoundList();
    EnableManualSettings();
    EnableInstallBtn();
    setEnabled(true);
}

// The worker's answer to CreatePort. On success the port name is read from the entry Selected()
// names, so a worker must set the selection and that entry's PortName before it sends the event. A
// failure maps to a message text; an unknown code keeps 151, "Internal error."
void CSelPrnDlg::OnCreated(DWORD code) {
    KBX_DLOG(LOG_DEBUG, u"After checking or creating port.");
    if (code == kPortOk) {
        const int selected = worker_ ? worker_->Selected() : -1;
        if (selected < 0) {
            KBX_DASSERT();
            Reenable();
            return;
        }
        PostInstallDriver(worker_->Entry(static_cast<DWORD>(selected)).PortName);
        return;
    }
    int text = 151;
    QWidget* focus = nullptr;
    switch (code) {
    case kPortPairingFailed:
        text = 144, focus = ip_;
        break;
    case kPortBadAddress:
        text = 154, focus = ip_;
        break;
    case kPortBadPortName:
        text = 152, focus = port_;
        break;
    case kPortTcpFailed:
        text = 132, focus = ip_;
        break;
    case kPortBadPrinterName:
        text = 130, focus = printer_;
        break;
    case kPortLocalFailed:
        text = 132, focus = printer_;
        break;
    default:
        KBX_DASSERT();
        break;
    }
    // The box comes before Reenable so that the page is still locked while the box's event loop
    // runs. The focus is set last, since a disabled field cannot take it.
    host_->ShowMessage(host_->LoadString(text), QMessageBox::Critical, QMessageBox::Ok);
    Reenable();
    if (focus)
        focus->setFocus();
}

bool CSelPrnDlg::GetResult(QString& out) const {
    out = result_.left(1023);
    if (out.isEmpty()) {
        KBX_DASSERT();
        return false;
    }
    return true;
}

// May be called from a worker thread, so no widget is touched here directly: the work is queued to
// the page's thread. Events up to kEventInstallCheck return 0 at once; the radio question blocks
// the caller and so must not come from the window thread, whose event loop has to show the box.
DWORD CSelPrnDlg::CallbackForUtilPort(void* context, DWORD event, DWORD value) {
    auto* page = static_cast<CSelPrnDlg*>(context);
    if (event <= kEventInstallCheck) {
        KBX_DLOG(LOG_DEBUG, u"Posting message [%d,%d].", WM_SELPRN_ADDITEMS + static_cast<int>(event),
                 static_cast<int>(value));
        QMetaObject::invokeMethod(
            page,
            [page, event, value] {
                if (event == kEventListGrew)
                    page->OnAddItems();
                else if (event == kEventPortCreated)
                    page->OnCreated(value);
                else if (event == kEventInstallCheck)
                    page->OnInstall();
            },
            Qt::QueuedConnection);
        return 0;
    }
    if (event == kEventNoRadio) {
        // The question is asked in the window thread; this thread waits for the answer, or for the page to
        // close, which counts as Cancel.
        auto answer = std::make_shared<std::promise<DWORD>>();
        // The promise is shared with the queued call, so it is still there if this thread has
        // stopped waiting before the user answers.
        std::future<DWORD> pending = answer->get_future();
        QMetaObject::invokeMethod(
            page,
            [page, answer] {
                const auto button =
                    page->host_->ShowMessage(page->host_->LoadString(145), QMessageBox::Warning,
                                             QMessageBox::Retry | QMessageBox::Cancel);
                const DWORD a = button == QMessageBox::Retry ? kAnswerRetry : kAnswerCancel;
                // Queued, so the worker has its answer before the host begins to close the wizard.
                if (a == kAnswerCancel)
                    QMetaObject::invokeMethod(
                        page, [h = page->host_] { h->CloseWizard(); }, Qt::QueuedConnection);
                answer->set_value(a);
            },
            Qt::QueuedConnection);
        // Waits in steps of 100 ms, because a change of closing_ does not wake the future.
        while (pending.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (page->closing_)
                return kAnswerCancel;
        return pending.get();
    }
    KBX_DASSERT();
    return 0;
}
