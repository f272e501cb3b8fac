// The printer and port selection page where no discovery is built in: it lists nothing and offers no port,
// so the wizard cannot install from it.

#include "DiscoveryFacade.h"

#include "SetupTexts.h"

#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace setup {

class CSelPrnDlg : public QWidget {
public:
    explicit CSelPrnDlg(QWidget* host) : QWidget(host) {
        setObjectName("104");
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(QString::fromStdU16String(LoadSetupString(134)), this);
        title->setObjectName("1013");
        auto* list = new QListWidget(this);
        list->setObjectName("1001");
        layout->addWidget(title);
        layout->addWidget(list);
    }
};

CSelPrnDlg* CreateSelPrnDlg(QWidget* host, DWORD, std::function<void()>) {
    auto* page = new CSelPrnDlg(host);
    page->show();
    return page;
}

QWidget* SelPrnDlgWindow(CSelPrnDlg* page) {
    return page;
}

void SelPrnDlgInstallPressed(CSelPrnDlg*) {}

bool SelPrnDlgGetResult(CSelPrnDlg*, std::u16string& portName) {
    portName.clear();
    return false;
}

void DestroySelPrnDlg(CSelPrnDlg* page) {
    delete page;
}

} // namespace setup
