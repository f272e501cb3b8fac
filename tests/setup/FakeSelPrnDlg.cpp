// The printer and port selection page for the wizard's tests: it offers the port the test names and, on
// Install, says at once (as a posted message would) that the port is ready.

#include "DiscoveryFacade.h"

#include "FakeSelPrnDlg.h"

#include <QTimer>
#include <QWidget>

namespace setup {

class CSelPrnDlg : public QWidget {
public:
    CSelPrnDlg(QWidget* host, DWORD kind, std::function<void()> ready)
        : QWidget(host), kind_(kind), ready_(std::move(ready)) {
        setObjectName("104");
    }
    DWORD kind_;
    std::function<void()> ready_;
};

CSelPrnDlg* CreateSelPrnDlg(QWidget* host, DWORD interfaceKind, std::function<void()> portReady) {
    fakepage::createdKind = interfaceKind;
    auto* page = new CSelPrnDlg(host, interfaceKind, std::move(portReady));
    page->show();
    return page;
}

QWidget* SelPrnDlgWindow(CSelPrnDlg* page) {
    return page;
}

void SelPrnDlgInstallPressed(CSelPrnDlg* page) {
    ++fakepage::installPresses;
    QTimer::singleShot(0, page, [page] { page->ready_(); });
}

bool SelPrnDlgGetResult(CSelPrnDlg*, std::u16string& portName) {
    portName = fakepage::port;
    return !portName.empty();
}

void DestroySelPrnDlg(CSelPrnDlg* page) {
    delete page;
}

} // namespace setup
