#pragma once
// The install wizard's host (dialog 102): the driver selection page, then the printer and port selection
// page, then the install on the worker thread. Enter and Escape are ordinary keys here: they neither press
// Next nor cancel the wizard.

#include "CInstDrvApp.h"

#include <QDialog>

#include <memory>

class QPushButton;

namespace setup {

class CSelDrvDlg;
class CSelPrnDlg;

class CInstDrvDlg : public QDialog, public WizardWindow {
public:
    explicit CInstDrvDlg(CInstDrvApp& app, QWidget* parent = nullptr);
    ~CInstDrvDlg() override;

    void postClose(DWORD result) override;
    // The selection page's word that the port is ready (the install message).
    void OnInstallRequest();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void onNext();

    CInstDrvApp& app_;
    QPushButton* next_;
    QPushButton* cancel_;
    CSelDrvDlg* selDrv_ = nullptr;
    CSelPrnDlg* selPrn_ = nullptr;
    std::unique_ptr<SetupThread> thread_;
};

} // namespace setup
