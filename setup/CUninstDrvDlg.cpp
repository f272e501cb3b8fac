#include "CUninstDrvDlg.h"

#include "SetupLog.h"
#include "SetupTexts.h"
#include "WizardFrontDoor.h"
#include "WizardLayout.h"

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace setup {

CUninstDrvDlg::CUninstDrvDlg(CInstDrvApp& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("110");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(dluRect(0, 0, 279, 126).size());
    uninstall_ = new QPushButton("&Uninstall", this);
    uninstall_->setObjectName("1");
    uninstall_->setGeometry(dluRect(153, 106, 57, 13));
    uninstall_->setDefault(true);
    cancel_ = new QPushButton("&Cancel", this);
    cancel_->setObjectName("2");
    cancel_->setGeometry(dluRect(215, 106, 57, 13));
    heading_ = placeLabel(this, 1009, "Please choose the type  of driver install.", 7, 8, 258, 16);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(dluRect(7, 104, 265, 1));
    list_ = placeLabel(this, 1005, " ", 7, 35, 265, 67);
    list_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWindowTitle(QString::fromStdU16String(kSetupTitle));
    setWindowIcon(QIcon(QStringLiteral(":/SetupStep2/128.png")));
    new WizardFrontDoor(this);

    std::u16string names;
    if (const SetupInfo* info = app_.setupInfo())
        for (const std::u16string& d : info->host->drivers) {
            if (names.size() + d.size() + 2 > 1023)
                continue;
            names += d + u"\r\n";
        }
    if (!names.empty()) {
        heading_->setText(QString::fromStdU16String(LoadSetupString(170)));
        list_->setText(QString::fromStdU16String(names));
        uninstall_->setEnabled(true);
    } else {
        heading_->setText(QString());
        list_->setText(QString::fromStdU16String(LoadSetupString(159)));
        uninstall_->setEnabled(false);
    }
    connect(uninstall_, &QPushButton::clicked, this, [this] { onUninstall(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(2); });
}

CUninstDrvDlg::~CUninstDrvDlg() {
    if (thread_ && thread_->running()) {
        SLOG_D(u"Waiting for uninstall thread...");
        thread_->wait(INFINITE);
        SLOG_D(u"Detects the end of uninstall thread.");
    }
    thread_.reset();
}

void CUninstDrvDlg::reject() {
    if (cancel_->isEnabled())
        done(2);
}

void CUninstDrvDlg::onUninstall() {
    SLOG_D(u"Clicks uninstall button!!");
    // On the native window: a widget's flag change would hide the dialog and end its modal loop.
    if (QWindow* window = windowHandle())
        window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
    heading_->setText(QString::fromStdU16String(LoadSetupString(171)));
    uninstall_->setEnabled(false);
    cancel_->setEnabled(false);
    if (thread_) {
        SETUP_ASSERT_OUT();
        thread_.reset();
    }
    thread_ =
        MyAfxBeginThread([](void* self) { return InstallThread(static_cast<CUninstDrvDlg*>(self)); }, this);
    SLOG_D(u"Start uninstall thread.");
}

void CUninstDrvDlg::postClose(DWORD result) {
    QPointer<CUninstDrvDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, result] {
            if (self)
                self->done(result != 0 ? 3 : 0);
        },
        Qt::QueuedConnection);
}

} // namespace setup
