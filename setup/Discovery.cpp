// The printer and port selection page of the wizard: the discovery library's page, hosted by the wizard
// dialog (its Install and Cancel buttons are the dialog's buttons "1" and "2").

#include "DiscoveryFacade.h"

#include "SetupTexts.h"
#include "setup/discovery/SelPrnDlg.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <utility>

namespace setup {

class CSelPrnDlg : public CSelPrnHost {
public:
    CSelPrnDlg(QWidget* host, std::function<void()> portReady)
        : host_(host), portReady_(std::move(portReady)) {}

    QWidget* HostWindow() override { return host_; }
    QAbstractButton* InstallButton() override { return button("1"); }
    QAbstractButton* CancelButton() override { return button("2"); }
    void InstallDriver() override {
        if (portReady_)
            portReady_();
    }
    void CloseWizard() override {
        if (host_)
            host_->close();
    }
    void CancelWizard() override {
        if (QAbstractButton* cancel = CancelButton())
            cancel->click();
    }
    QString LoadString(int id) override {
        const std::u16string text = LoadSetupString(UINT(id));
        return text.empty() ? CSelPrnHost::LoadString(id) : QString::fromStdU16String(text);
    }
    QString ProgramTitle() override { return host_ ? host_->windowTitle() : CSelPrnHost::ProgramTitle(); }

    QPointer<::CSelPrnDlg> page;

private:
    QAbstractButton* button(const char* name) const {
        return host_ ? host_->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    }

    QPointer<QWidget> host_;
    std::function<void()> portReady_;
};

CSelPrnDlg* CreateSelPrnDlg(QWidget* host, DWORD interfaceKind, std::function<void()> portReady) {
    auto wrapper = std::make_unique<CSelPrnDlg>(host, std::move(portReady));
    wrapper->page = new ::CSelPrnDlg(wrapper.get(), interfaceKind);
    return wrapper.release();
}

QWidget* SelPrnDlgWindow(CSelPrnDlg* page) {
    return page ? page->page.data() : nullptr;
}

void SelPrnDlgInstallPressed(CSelPrnDlg* page) {
    if (page && page->page)
        page->page->OnInstall();
}

bool SelPrnDlgGetResult(CSelPrnDlg* page, std::u16string& portName) {
    portName.clear();
    QString port;
    if (!page || !page->page || !page->page->GetResult(port))
        return false;
    portName = port.toStdU16String();
    return !portName.empty();
}

void DestroySelPrnDlg(CSelPrnDlg* page) {
    if (!page)
        return;
    delete page->page.data();
    delete page;
}

} // namespace setup
