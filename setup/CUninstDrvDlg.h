#pragma once
// The uninstall dialog (dialog 110): the package's installed drivers, and the uninstall on the worker thread.

#include "CInstDrvApp.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace setup {

class CUninstDrvDlg : public QDialog, public WizardWindow {
public:
    explicit CUninstDrvDlg(CInstDrvApp& app, QWidget* parent = nullptr);
    ~CUninstDrvDlg() override;

    void postClose(DWORD result) override;

protected:
    void reject() override;

private:
    void onUninstall();

    CInstDrvApp& app_;
    QPushButton* uninstall_;
    QPushButton* cancel_;
    QLabel* heading_;
    QLabel* list_;
    std::unique_ptr<SetupThread> thread_;
};

} // namespace setup
