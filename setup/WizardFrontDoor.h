#pragma once
// A wizard window's mark that a second copy of the program finds: while the window lives it answers on the
// user's program socket, and the second copy's call brings it (or the message box it shows) to the front.

#include <QObject>

#include <memory>

class QSocketNotifier;
class QWidget;

namespace platform {
class AppMessageListener;
}

namespace setup {

class WizardFrontDoor : public QObject {
public:
    // Starts answering for the window; a window that cannot listen (another copy does) stays unmarked.
    explicit WizardFrontDoor(QWidget* window);
    ~WizardFrontDoor() override;

    bool marked() const;

private:
    void comeForward();

    QWidget* window_;
    std::unique_ptr<platform::AppMessageListener> listener_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace setup
