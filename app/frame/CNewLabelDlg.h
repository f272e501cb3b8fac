#pragma once
// CNewLabelDlg: Label > New's choice of label type, orientation and form, starting from the user's default
// label property. After OK the members hold what the new label is made of (orientation 1101/1102, form
// 1201/1202).

#include "app/frame/CLabelTypeDialog.h"

class CNewLabelDlg : public CLabelTypeDialog {
public:
    static constexpr std::uint32_t kTemplate = 1001;
    static const Ids kIds;

    explicit CNewLabelDlg(QWidget* parent = nullptr);

    // QDialog::Accepted or Rejected.
    int DoModal();
    bool OnInitDialog();
    void OnClickedOk();
    void OnClickedCancel();

protected:
    void reject() override { OnClickedCancel(); }
};
