#pragma once
// The driver selection page of the install wizard (dialog 103): the package's models (those that offer an
// interface) and the chosen model's interface kinds.

#include "CSetupParam.h"
#include "SetupInfo.h"

#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace setup {

class CSelDrvDlg : public QWidget {
public:
    CSelDrvDlg(QWidget* host, CSetupParam* param, const SetupInfo* info);
    ~CSelDrvDlg() override;

    void SetModelList();
    void SelectTargetModelOnList();
    void SetInterfaceList();
    void SelectTargetInterfaceOnList();
    // The chosen model and interface kind; false when either is missing.
    bool GetResult(std::u16string* model, DWORD* kind) const;

private:
    void OnInitDialog();
    void onModelChanged();
    void setNextEnabled();

    QWidget* host_;
    CSetupParam* param_;
    const SetupInfo* info_;
    QPushButton* next_ = nullptr;
    QLabel* title_;
    QLabel* driverLabel_;
    QLabel* interfaceLabel_;
    QComboBox* models_;
    QComboBox* interfaces_;
};

} // namespace setup
