/*
 * Runs the support window's two jobs: switching the debug log and packing the logs into an
 * archive. A switch adds a status line, tells a running application and writes the Tech value;
 * loggingOn_ and busy_ then decide which buttons work. A collection runs on worker_, which touches
 * no widget itself: it queues its lines and its end to the window's thread. busy_ stays set from
 * the click until the collection has ended, so two collections never overlap. closeEvent switches
 * the log off again.
 */
#include "CKBXTechSupportDlg.h"

#include "LanguageLibraryTexts.h"
#include "SupportArchive.h"

#include "platform/appmessage/AppMessage.h"
#include "platform/filedialog/FileDialog.h"
#include "platform/paths/KnownFolders.h"
#include "platform/registry/MachineValues.h"
#include "platform/registry/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>

namespace fs = std::filesystem;

namespace {

constexpr char16_t kKxcKey[] = u"SOFTWARE\\DNL\\KXC";
// How long a log-switch message may take to be answered.
constexpr std::uint32_t kNotifyTimeoutMs = 5000;

// Without autoDefault off, Enter in the dialog would press one of these buttons and could switch
// the log by accident.
QPushButton* button(QWidget* parent, int id, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Opening the window normally switches logging on. With an application to tell, that can hold up
// the constructor for the notify delay (1000 ms by default) plus up to 5000 ms for the answer.
CKBXTechSupportDlg::CKBXTechSupportDlg(QWidget* parent, const LanguageLibraryTexts* texts)
    : QDialog(parent), texts_(texts) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(text(kStrSupportCaption, "Technical Support for Kabrix Printer"));
    setWindowIcon(QIcon(QStringLiteral(":/KbxLog/128.png")));
    auto* layout = new QVBoxLayout(this);
    auto* statusBox = new QGroupBox(text(kStrSupportStatus, "Status"), this);
    auto* statusLayout = new QVBoxLayout(statusBox);
    status_ = new QListWidget(statusBox);
    status_->setObjectName(QStringLiteral("1000"));
    status_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    status_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    statusLayout->addWidget(status_);
    layout->addWidget(statusBox);
    auto* logBox = new QGroupBox(text(kStrSupportLogging, "Debug Logging"), this);
    auto* buttons = new QGridLayout(logBox);
    enable_ = button(logBox, 1001, text(kStrSupportEnable, "Enable Logging"));
    disable_ = button(logBox, 1002, text(kStrSupportDisable, "Disable Logging"));
    getLog_ = button(logBox, 1003, text(kStrSupportGetLog, "Get Debug Log"));
    close_ = button(this, 1004, text(kStrSupportClose, "Close"));
    buttons->addWidget(enable_, 0, 0);
    buttons->addWidget(disable_, 0, 1);
    buttons->addWidget(getLog_, 0, 2);
    layout->addWidget(logBox);
    layout->addWidget(close_, 0, Qt::AlignRight);
    connect(enable_, &QPushButton::clicked, this, [this] { OnEnableLogging(); });
    connect(disable_, &QPushButton::clicked, this, [this] { OnDisableLogging(); });
    connect(getLog_, &QPushButton::clicked, this, [this] { OnGetDebugLog(); });
    connect(close_, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    // The entry the window menu carries on Windows: a Linux window manager's menu is not the program's, so
    // the dialog's own context menu holds it.
    auto* about = new QAction(QStringLiteral("&About Technical Support for Kabrix Printer..."), this);
    about->setObjectName(QStringLiteral("16"));
    connect(about, &QAction::triggered, this, [this] { OnAbout(); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // A caller may replace this after construction; an empty result counts as a cancel in
    // OnGetDebugLog.
    chooseArchive = [](QWidget* owner) {
        // The user's documents, made when missing: a Linux desktop folder often does not exist, and Qt's
        // dialog then starts in the working folder.
        const std::filesystem::path documents = platform::knownFolderPath(platform::KnownFolder::Documents);
        platform::createFolders(documents);
        QFileDialog dialog(owner, QString(),
                           QString::fromStdString((documents / "KBXTechSupport.zip").string()),
                           platform::fileDialogFilters(QStringLiteral("Zip File (*.zip)|*.zip||"))
                               .join(QStringLiteral(";;")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets one: "printer" becomes "printer.zip".
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        platform::prepareFileDialog(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };

    logFolder_ = defaultSupportFolders().logFolder;

    platform::RegistryKey key;
    bool created = false;
    // Any failure to open the key lands here, not just a missing key. Tech is then written as 0
    // and the read below is skipped, because key was never opened.
    if (platform::RegistryKey::open(platform::RegistryHive::LocalMachine, kKxcKey, key) != ERROR_SUCCESS) {
        created = true;
        writeTech(0);
    }
    DWORD tech = 0;
    // A non-zero Tech is only reported: no message goes out and nothing is written. A zero or
    // unreadable one leads to OnEnableLogging, so logging counts as on after either branch.
    if (!created && key.queryDword(u"Tech", tech) == ERROR_SUCCESS && tech != 0) {
        loggingOn_ = true;
        addStatus(text(kStrSupportWasEnabled, "Debug logging was ENABLED."));
    } else {
        OnEnableLogging();
    }
    updateButtons();
}

CKBXTechSupportDlg::~CKBXTechSupportDlg() {
    // Destroying a joinable std::thread ends the program, so a collection still running is waited
    // for here, however long it takes.
    if (worker_.joinable())
        worker_.join();
}

QStringList CKBXTechSupportDlg::statusLines() const {
    QStringList lines;
    for (int i = 0; i < status_->count(); ++i)
        lines << status_->item(i)->text();
    return lines;
}

QString CKBXTechSupportDlg::text(unsigned id, const char* english) const {
    return texts_ ? texts_->text(id, english) : QString::fromUtf8(english);
}

// Touches the list, so it must run on the window's thread. Making the new line current keeps it
// scrolled into view.
void CKBXTechSupportDlg::addStatus(const QString& line) {
    status_->addItem(line);
    status_->setCurrentRow(status_->count() - 1);
}

// A failure is printed to stderr and not returned, so loggingOn_ follows the request and not the
// stored value.
void CKBXTechSupportDlg::writeTech(unsigned value) {
    std::string why;
    const DWORD rc = platform::setMachineDword(kKxcKey, u"Tech", value, &why);
    if (rc != ERROR_SUCCESS)
        std::fprintf(stderr, "KbxLog: Tech could not be set to %u (error %u: %s)\n", value, rc, why.c_str());
}

// While busy_ is set only Close works. After a finished collection loggingOn_ is false, which
// leaves Enable and Close.
void CKBXTechSupportDlg::updateButtons() {
    enable_->setEnabled(!loggingOn_ && !busy_);
    disable_->setEnabled(loggingOn_ && !busy_);
    getLog_->setEnabled(loggingOn_ && !busy_);
    close_->setEnabled(true);
}

void CKBXTechSupportDlg::NotifyLogSwitch(int on) {
    // Only a running application is told, after the wait it expects before the message.
    std::error_code ec;
    // is_empty returns false on an error such as a missing folder, so the test of ec is what
    // catches that case.
    if (fs::is_empty(platform::appMessageFolder(), ec) || ec)
        return;
    // Sleeps on the caller's thread, so the window does not repaint or react meanwhile.
    if (notifyDelayMs_ > 0)
        QThread::msleep(static_cast<unsigned long>(notifyDelayMs_));
    std::int64_t ignored = 0;
    platform::sendAppMessage({platform::kOutputLogSwitchMessage, on, 0}, &ignored, kNotifyTimeoutMs);
}

void CKBXTechSupportDlg::OnEnableLogging() {
    addStatus(text(kStrSupportEnabled, "Debug logging is ENABLED."));
    // The message goes out before Tech is written, so the new state travels in its argument.
    NotifyLogSwitch(1);
    writeTech(1);
    loggingOn_ = true;
    updateButtons();
}

void CKBXTechSupportDlg::OnDisableLogging() {
    addStatus(text(kStrSupportDisabled, "Debug logging is DISABLED."));
    NotifyLogSwitch(0);
    writeTech(0);
    loggingOn_ = false;
    updateButtons();
}

void CKBXTechSupportDlg::OnGetDebugLog() {
    if (busy_)
        return;
    // Set before the file dialog opens, because that dialog runs its own event loop, in which a
    // second call could arrive.
    busy_ = true;
    updateButtons();
    const QString chosen = chooseArchive ? chooseArchive(this) : QString();
    // Cancelled: no message was sent and Tech was not touched, so the buttons go back to the
    // logging-on state.
    if (chosen.isEmpty()) {
        busy_ = false;
        loggingOn_ = true;
        updateButtons();
        return;
    }
    // Logging is switched off before the worker starts, so the off message precedes the reading of
    // the logs. It stays off after the collection.
    loggingOn_ = false;
    addStatus(text(kStrSupportDisabled, "Debug logging is DISABLED."));
    NotifyLogSwitch(0);
    writeTech(0);
    // Paired with restoreOverrideCursor in collectionEnded; override cursors stack, so each set
    // needs its own restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Assigning to a std::thread that is still joinable would end the program.
    if (worker_.joinable())
        worker_.join();
    SupportFolders folders = defaultSupportFolders();
    folders.logFolder = logFolder_;
    const fs::path archive = chosen.toStdString();
    // folders and archive are captured by value because this method returns while the worker still
    // runs.
    worker_ = std::thread([this, folders, archive] {
        collectDebugLog(folders, archive, [this](const std::u16string& line) {
            const QString text = QString::fromStdU16String(line);
            QMetaObject::invokeMethod(
                this, [this, text] { addStatus(text); }, Qt::QueuedConnection);
        });
        // Queued after the last status line, and so handled after it: the list is complete when
        // busy_ falls.
        QMetaObject::invokeMethod(
            this, [this] { collectionEnded(); }, Qt::QueuedConnection);
    });
}

// Runs on the window's thread. The join is short, since queuing this call is the worker's last
// act.
void CKBXTechSupportDlg::collectionEnded() {
    if (worker_.joinable())
        worker_.join();
    busy_ = false;
    updateButtons();
    QApplication::restoreOverrideCursor();
}

bool CKBXTechSupportDlg::waitCollected(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Events must be processed here: busy_ falls in collectionEnded, a queued call that a plain
    // sleep would never let run.
    while (busy_ && timer.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return !busy_;
}

void CKBXTechSupportDlg::OnAbout() {
    QDialog box(this);
    box.setObjectName(QStringLiteral("100"));
    box.setWindowTitle(QStringLiteral("About Technical Support for Kabrix Printer"));
    auto* layout = new QVBoxLayout(&box);
    auto* icon = new QLabel(&box);
    icon->setObjectName(QStringLiteral("128"));
    icon->setPixmap(windowIcon().pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(
        new QLabel(QStringLiteral("Technical Support for Kabrix Printer, Version 1.0.2"), &box));
    layout->addWidget(new QLabel(QStringLiteral("Copyright (C) DNL"), &box));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.exec();
}

void CKBXTechSupportDlg::OnCloseButton() {
    NotifyLogSwitch(0);
    writeTech(0);
    close();
}

// The window frame's close button comes here without passing OnCloseButton, so the log has to be
// switched off here too.
void CKBXTechSupportDlg::closeEvent(QCloseEvent* event) {
    NotifyLogSwitch(0);
    writeTech(0);
    event->accept();
    QDialog::closeEvent(event);
}
