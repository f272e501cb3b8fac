/*
 * Runs the install wizard as two pages in one dialog that share the Next and Cancel buttons. The
 * first page, selDrv_, gives the model and interface, the second, selPrn_, gives the port, and
 * both results go into the application's CSetupParam. OnInstallRequest then starts InstallThread
 * on a worker, which reports back through postClose. The dialog ends with 0 for success, 1 when
 * the driver selection gave no result, 2 for cancel and 3 for a failed install.
 */
#include "CInstDrvDlg.h"

#include "CSelDrvDlg.h"
#include "DiscoveryFacade.h"
#include "SetupLog.h"
#include "SetupTexts.h"
#include "WizardFrontDoor.h"
#include "WizardLayout.h"

#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace setup {

CInstDrvDlg::CInstDrvDlg(CInstDrvApp& app, QWidget* parent) : QDialog(parent), app_(app) {
    SLOG_D(u"Constructing driver installing dialog.");
    setObjectName("102");
    // CustomizeWindowHint with only the title hint leaves the title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(dluRect(0, 0, 279, 174).size());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    next_ = new QPushButton(QString::fromStdU16String(LoadSetupString(158)), this);
    next_->setObjectName("1");
    next_->setGeometry(dluRect(153, 158, 57, 13));
    next_->setDefault(true);
    cancel_ = new QPushButton(QString::fromStdU16String(LoadSetupString(131)), this);
    cancel_->setObjectName("2");
    cancel_->setGeometry(dluRect(215, 158, 57, 13));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(dluRect(8, 154, 263, 1));
    for (QPushButton* b : {next_, cancel_})
        b->setAutoDefault(false);
    setWindowTitle(QString::fromStdU16String(kSetupTitle));
    setWindowIcon(QIcon(QStringLiteral(":/SetupStep2/128.png")));
    connect(next_, &QPushButton::clicked, this, [this] { onNext(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        SLOG_I(u"Cancelled.");
        done(2);
    });
    selDrv_ = new CSelDrvDlg(this, app_.setupParam(), app_.setupInfo());
    new WizardFrontDoor(this);
    // Puts the page beneath its siblings, so that it cannot cover the buttons and the line.
    selDrv_->lower();
    SLOG_D(u"OnInitDialog done.");
}

// The worker is joined before anything else is torn down, because it still calls postClose on this
// dialog.
CInstDrvDlg::~CInstDrvDlg() {
    SLOG_D(u"Destroying the window.");
    if (thread_ && thread_->running()) {
        SLOG_D(u"Waiting for install thread to be terminated...");
        thread_->wait(3000);
        SLOG_D(u"Detects install thread has terminated.");
    }
    // A thread still running after the wait is waited for to its end: it uses the application's records.
    thread_.reset();
    if (selPrn_) {
        SLOG_D(u"Destroying printer selection window.");
        DestroySelPrnDlg(selPrn_);
    }
    SLOG_D(u"Destructing driver installing dialog.");
}

// QDialog would press the default button on Return or Enter and reject on Escape. Passing these
// keys to QWidget skips that, so they do not move or end the wizard.
void CInstDrvDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

// OnInstallRequest disables Cancel, so a request to close during an install does nothing.
// postClose is not held up by this, since it calls done directly.
void CInstDrvDlg::reject() {
    // Only the Cancel button ends the wizard, while it is enabled.
    if (cancel_->isEnabled())
        done(2);
}

// The page that exists decides what the button does: with selDrv_ it moves on to the port page,
// afterwards it asks selPrn_ to install.
void CInstDrvDlg::onNext() {
    if (selDrv_) {
        SLOG_D(u"Hiding printer selection dialog.");
        selDrv_->hide();
        std::u16string model;
        DWORD kind = 0;
        if (!selDrv_->GetResult(&model, &kind)) {
            SLOG_E(u"Failed to get the result of driver selection.");
            done(1);
            return;
        }
        SLOG_I(u"Driver and interface is entered. ['%s',%d]", model.c_str(), int(kind));
        CSetupParam* param = app_.setupParam();
        param->SetModelName(&model);
        param->interfaceType = kind;
        // On the native window: a widget's flag change would hide the dialog and end its modal loop.
        if (QWindow* window = windowHandle())
            window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
        SLOG_D(u"Creating printer selection dialog.");
        QPointer<CInstDrvDlg> self(this);
        // The callback holds a guarded pointer, so a call that comes after the dialog is gone does
        // nothing.
        selPrn_ = CreateSelPrnDlg(this, kind, [self] {
            if (self)
                self->OnInstallRequest();
        });
        if (!selPrn_)
            SETUP_ASSERT_OUT();
        SLOG_D(u"Destroying driver selection window.");
        delete selDrv_;
        selDrv_ = nullptr;
        next_->setText(QString::fromStdU16String(LoadSetupString(147)));
        SLOG_D(u"Starting discovering printers/ports.");
        return;
    }
    if (selPrn_) {
        SLOG_I(u"Install button is pressed.");
        SelPrnDlgInstallPressed(selPrn_);
    }
}

void CInstDrvDlg::OnInstallRequest() {
    SLOG_D(u"Entering driver installation procedure.");
    std::u16string port;
    // Without a port the method returns before the buttons are disabled, so the user can choose
    // again or cancel.
    if (!selPrn_ || !SelPrnDlgGetResult(selPrn_, port)) {
        SLOG_E(u"Cancel the driver installation.");
        return;
    }
    // Stored before the thread starts, because InstallThread reads the port from the parameters
    // without a lock.
    app_.setupParam()->SetPortName(&port);
    SLOG_I(u"Start installing driver with specified port. ['%s']", port.c_str());
    next_->setEnabled(false);
    cancel_->setEnabled(false);
    if (thread_) {
        SETUP_ASSERT_OUT();
        SLOG_D(u"Waiting install thread to be finished.");
        thread_.reset();
    }
    SLOG_D(u"Starting driver installation thread.");
    // The void pointer is cast back to the exact type it was made from; only then may it convert
    // to WizardWindow*, whose address can differ within the object.
    thread_ =
        MyAfxBeginThread([](void* self) { return InstallThread(static_cast<CInstDrvDlg*>(self)); }, this);
}

// Called on the worker thread. The queued call moves done to the dialog's own thread, as Qt
// widgets require. The error code itself is not passed on: 112 ends the dialog with 3, as does any
// other failure.
void CInstDrvDlg::postClose(DWORD result) {
    QPointer<CInstDrvDlg> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, result] {
            if (!self)
                return;
            SLOG_D(u"Closing the window.");
            self->done(result != 0 ? 3 : 0);
        },
        Qt::QueuedConnection);
}

} // namespace setup
