/*
 * Lets a second copy of the program bring this wizard window forward. The constructor starts a
 * listener under the wizard's pipe name, a QSocketNotifier wakes it from the Qt event loop, and an
 * activation message ends in comeForward. If listening fails, the listener is dropped and marked()
 * stays false.
 */
#include "WizardFrontDoor.h"

#include "CInstDrvApp.h"
#include "SetupLog.h"

#include "platform/appmessage/AppMessage.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace setup {

WizardFrontDoor::WizardFrontDoor(QWidget* window)
    : QObject(window), window_(window), listener_(std::make_unique<platform::AppMessageListener>()) {
    if (listener_->listen(kSetupWizardPipeName) != ERROR_SUCCESS) {
        SLOG_W(u"[war] The wizard cannot be found by another copy.");
        listener_.reset();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(listener_->descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        listener_->serveWaiting([this](const platform::AppMessage& m) -> std::int64_t {
            // The sender gets 1 when the window was brought forward and 0 for a message of another
            // name.
            if (m.name != kSetupWizardActivateMessage)
                return 0;
            comeForward();
            return 1;
        });
    });
}

WizardFrontDoor::~WizardFrontDoor() {
    // The notifier watches the listener's descriptor, so it must go before that descriptor is
    // closed.
    notifier_.reset();
    if (listener_)
        listener_->close();
}

bool WizardFrontDoor::marked() const {
    return listener_ && listener_->isListening();
}

void WizardFrontDoor::comeForward() {
    if (window_->isMinimized())
        window_->showNormal();
    // The last active pop-up: a message box over the wizard is what the user must answer first.
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = window_;
    front->raise();
    front->activateWindow();
}

} // namespace setup
